// The code page on top of the Windows conversion functions.
#include "text/codepage.h"
#include "text/utf.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quenda {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 is the native wide text");

constexpr char16_t kReplacement = 0xFFFD;
// The longest character of any Windows code page (GB18030 and UTF-8).
constexpr int kMaxCharBytes = 4;

int ToInt(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long to convert");
  return static_cast<int>(size);
}

// Code pages for which WideCharToMultiByte takes neither flags nor a default
// character.
bool TakesNoEncodeOptions(UINT id) {
  return id == 42 || id == 50220 || id == 50221 || id == 50222 || id == 50225 || id == 50227 ||
         id == 50229 || id == 54936 || (id >= 57002 && id <= 57011) || id == CP_UTF7 ||
         id == CP_UTF8;
}

class WindowsCodePage final : public CodePage {
 public:
  // page is what the conversion calls get (CP_ACP for the system's code
  // page), id the number it stands for.
  WindowsCodePage(UINT page, UINT id) : page_(page) {
    CPINFO info{};
    // Table code pages of up to two bytes a character hold nothing outside
    // the basic plane.
    basicPlaneOnly_ = GetCPInfo(page_, &info) && info.MaxCharSize <= 2;
    noEncodeOptions_ = TakesNoEncodeOptions(id);
    windows932_ = id == 932;
    asciiIdentical_ = ProbeAscii();
  }

  std::u16string Decode(std::string_view bytes) const override {
    if (bytes.empty()) return std::u16string();
    if (asciiIdentical_ && IsAscii(bytes)) return WidenAscii(bytes);
    // The whole text at once; it fails only when some sequence is bad.
    const int size = ToInt(bytes.size());
    std::u16string out(bytes.size(), u'\0');
    const int written = MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS, bytes.data(), size,
                                            Wide(out), ToInt(out.size()));
    if (written > 0) {
      out.resize(static_cast<std::size_t>(written));
      return out;
    }
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
      const int needed =
          MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
      if (needed > 0) {
        out.assign(static_cast<std::size_t>(needed), u'\0');
        MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS, bytes.data(), size, Wide(out), needed);
        return out;
      }
    }
    return DecodeEachChar(bytes);
  }

  std::string Encode(std::u16string_view text) const override {
    if (text.empty()) return std::string();
    if (asciiIdentical_ && IsAscii(text)) return NarrowAscii(text);
    // Characters the code page cannot hold in any case become "?" here, so
    // that a surrogate pair gives one "?" and an unpaired surrogate never
    // reaches the conversion (which would make U+FFFD of it in UTF-8).
    std::u16string clean;
    clean.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t unit = text[i];
      if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        if (basicPlaneOnly_) {
          clean.push_back(u'?');
        } else {
          clean.push_back(unit);
          clean.push_back(text[i + 1]);
        }
        ++i;
      } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
        clean.push_back(u'?');
      } else {
        clean.push_back(unit);
      }
    }
    if (!windows932_) return EncodeRun(clean);
    // The bytes of their own 932 has, written here whatever the system's
    // table holds; the runs between them go to the conversion.
    std::string out;
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
      const int extra = Windows932ExtraByte(clean[i]);
      if (extra < 0) continue;
      out += EncodeRun(std::u16string_view(clean).substr(runStart, i - runStart));
      out.push_back(static_cast<char>(extra));
      runStart = i + 1;
    }
    out += EncodeRun(std::u16string_view(clean).substr(runStart));
    return out;
  }

 private:
  // Text free of unpaired surrogates to bytes.
  std::string EncodeRun(std::u16string_view clean) const {
    if (clean.empty()) return std::string();
    // No best fit: a character is held only when it reads back as itself
    // (no "e" for "é").
    const DWORD flags = noEncodeOptions_ ? DWORD{0} : DWORD{WC_NO_BEST_FIT_CHARS};
    const char* defaultChar = noEncodeOptions_ ? nullptr : "?";
    const int size = ToInt(clean.size());
    const int needed =
        WideCharToMultiByte(page_, flags, Wide(clean), size, nullptr, 0, defaultChar, nullptr);
    if (needed <= 0) return std::string(clean.size(), '?');
    std::string out(static_cast<std::size_t>(needed), '\0');
    const int written = WideCharToMultiByte(page_, flags, Wide(clean), size, out.data(), needed,
                                            defaultChar, nullptr);
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
  }

  static wchar_t* Wide(std::u16string& text) { return reinterpret_cast<wchar_t*>(text.data()); }
  static const wchar_t* Wide(std::u16string_view text) {
    return reinterpret_cast<const wchar_t*>(text.data());
  }

  // Whether ASCII text passes through unchanged both ways, so that it can
  // skip the conversion calls (not so for EBCDIC or 7-bit code pages).
  bool ProbeAscii() const {
    std::string bytes(128, '\0');
    std::u16string units(128, u'\0');
    for (std::size_t i = 0; i < 128; ++i) {
      bytes[i] = static_cast<char>(i);
      units[i] = static_cast<char16_t>(i);
    }
    std::u16string decoded(128, u'\0');
    if (MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS, bytes.data(), 128, Wide(decoded), 128) !=
            128 ||
        decoded != units) {
      return false;
    }
    std::string encoded(128, '\0');
    return WideCharToMultiByte(page_, 0, Wide(units), 128, encoded.data(), 128, nullptr, nullptr) ==
               128 &&
           encoded == bytes;
  }

  // After a failure on the whole text: each character on its own, the
  // shortest run of bytes that converts; a byte that starts none gives U+FFFD
  // and decoding goes on with the next byte.
  std::u16string DecodeEachChar(std::string_view bytes) const {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
      wchar_t units[4];
      int taken = 0;
      int written = 0;
      const int most = static_cast<int>(std::min<std::size_t>(kMaxCharBytes, bytes.size() - i));
      for (int length = 1; length <= most && written <= 0; ++length) {
        written =
            MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS, bytes.data() + i, length, units, 4);
        taken = length;
      }
      const char16_t extra =
          windows932_ ? Windows932ExtraUnit(static_cast<unsigned char>(bytes[i])) : 0;
      if (written > 0 && !(extra != 0 && taken == 1)) {
        out.append(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(written));
        i += static_cast<std::size_t>(taken);
      } else if (extra != 0) {
        out.push_back(extra);
        ++i;
      } else {
        out.push_back(kReplacement);
        ++i;
      }
    }
    return out;
  }

  UINT page_;
  bool windows932_ = false;
  bool basicPlaneOnly_ = false;
  bool noEncodeOptions_ = false;
  bool asciiIdentical_ = false;
};

}  // namespace

std::unique_ptr<CodePage> CodePage::System() {
  // The same override as on other systems, for scripts and tests that must
  // not depend on the machine's settings.
  const char* chosen = std::getenv("QUENDA_CODEPAGE");
  if (chosen != nullptr && *chosen != '\0') {
    std::unique_ptr<CodePage> page = Named(chosen);
    if (page == nullptr) {
      throw std::runtime_error(std::string("QUENDA_CODEPAGE names the code page \"") + chosen +
                               "\", which Windows does not know");
    }
    return page;
  }
  const UINT id = GetACP();
  if (!IsValidCodePage(id))
    throw std::runtime_error("the system's ANSI code page is not available");
  return std::make_unique<WindowsCodePage>(CP_ACP, id);
}

std::unique_ptr<CodePage> CodePage::Named(const std::string& name) {
  // "CP" (any case) and a decimal number.
  if (name.size() < 3 || name.size() > 7 || (name[0] != 'C' && name[0] != 'c') ||
      (name[1] != 'P' && name[1] != 'p')) {
    return nullptr;
  }
  UINT id = 0;
  for (std::size_t i = 2; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return nullptr;
    id = id * 10 + static_cast<UINT>(name[i] - '0');
  }
  // 0 to 3 and 42 are stand-ins (the thread's or the system's code page,
  // symbols), not code pages of their own.
  if (id <= CP_THREAD_ACP || id == CP_SYMBOL || !IsValidCodePage(id)) return nullptr;
  return std::make_unique<WindowsCodePage>(id, id);
}

}  // namespace quenda
