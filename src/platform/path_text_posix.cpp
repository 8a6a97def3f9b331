#include "platform/path_text.h"

#include <cstdint>

namespace quenda {

namespace fs = std::filesystem;

namespace {

// Bytes that are not valid UTF-8 are carried in the lone low surrogates
// U+DC80..U+DCFF, which valid UTF-8 never decodes to, so no name is lost or
// merged with another.
constexpr char16_t kEscapeBase = 0xDC00;

bool IsCont(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at s[i], or 0 when the byte there does
// not start one (overlong forms, encoded surrogates and values past U+10FFFF
// are invalid).
std::size_t ValidSequenceLength(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const std::size_t left = s.size() - i;
  const unsigned char b0 = at(0);
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) return (left >= 2 && IsCont(at(1))) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 3) return 0;
    const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
    return (at(1) >= lo && at(1) <= hi && IsCont(at(2))) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left < 4) return 0;
    const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
    return (at(1) >= lo && at(1) <= hi && IsCont(at(2)) && IsCont(at(3))) ? 4 : 0;
  }
  return 0;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::u16string BytesToText(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t len = ValidSequenceLength(s, i);
    const auto b = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]));
    };
    char32_t c;
    switch (len) {
      case 1:
        c = b(0);
        break;
      case 2:
        c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        break;
      case 3:
        c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        break;
      case 4:
        c = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
        break;
      default:
        out += static_cast<char16_t>(kEscapeBase + b(0));
        ++i;
        continue;
    }
    i += len;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace

std::u16string PathToText(const fs::path& path) {
  return BytesToText(path.native());
}

fs::path TextToPath(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      AppendUtf8(out,
                 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xDC80 && u <= 0xDCFF) {
      out += static_cast<char>(u - kEscapeBase);
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return fs::path(std::move(out));
}

std::u16string FileNameText(const fs::path& path) {
  const std::string& native = path.native();
  const std::size_t slash = native.rfind('/');
  return BytesToText(slash == std::string::npos ? std::string_view(native)
                                                : std::string_view(native).substr(slash + 1));
}

bool SameNameHere(const fs::path& a, const fs::path& b) {
  return a.native() == b.native();
}

std::optional<fs::path> PathFromWindowsText(std::u16string_view text) {
  const bool drive = text.size() >= 2 && text[1] == u':' &&
                     ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z'));
  if (drive || text.starts_with(u"\\\\")) return std::nullopt;
  std::u16string path(text);
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  return TextToPath(path);
}

}  // namespace quenda
