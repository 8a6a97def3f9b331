/*
 * Converts POSIX path bytes to UTF-16 text and back. Valid UTF-8 sequences decode to code points,
 * and every other byte becomes the unit U+DC80 + byte, which TextToPath turns back into that same
 * byte. FileNameText decodes only the part after the last slash. SameNameHere compares bytes.
 * PathFromWindowsText rejects drive and share paths before it turns backslashes into slashes.
 */
#include "platform/path_text.h"

#include <cstdint>

#include "text/utf.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

// Bytes that are not valid UTF-8 are carried in the lone low surrogates
// U+DC80..U+DCFF, which valid UTF-8 never decodes to, so no name is lost or
// merged with another.
constexpr char16_t kEscapeBase = 0xDC00;

std::u16string BytesToText(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    // Names are mostly ASCII: a run of it is copied as it is.
    std::size_t ascii = i;
    while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      out.append(s.begin() + static_cast<std::ptrdiff_t>(i),
                 s.begin() + static_cast<std::ptrdiff_t>(ascii));
      i = ascii;
      continue;
    }
    // A length of 0 means no valid sequence starts at i. That single byte is at least 0x80, since
    // ASCII runs were taken above, and it is escaped: a lone 0xE9 becomes U+DCE9.
    const std::size_t length = Utf8SequenceLength(s, i);
    if (length == 0) {
      out += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(s[i]));
      ++i;
      continue;
    }
    AppendUtf16(out, Utf8CodePoint(s, i, length));
    i += length;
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
    if (IsPairAt(text, i)) {
      AppendUtf8(out, PairValue(u, text[i + 1]));
      ++i;
    } else if (u >= 0xDC80 && u <= 0xDCFF) {
      out += static_cast<char>(u - kEscapeBase);
    } else if (IsSurrogate(u)) {
      // Other unpaired surrogates, such as high ones or low ones below U+DC80, have no UTF-8 form
      // and become U+FFFD, so such text does not come back unchanged.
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
  // For example, "C:\x" and "\\host\share" give nullopt, while "music\a.mp3" becomes
  // "music/a.mp3".
  if (drive || text.starts_with(u"\\\\")) return std::nullopt;
  std::u16string path(text);
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  return TextToPath(path);
}

}  // namespace quenda
