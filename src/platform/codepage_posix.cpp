// The code page on top of iconv.
#include "text/codepage.h"
#include "text/utf.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quenda {

namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char* kDefaultCodePage = "CP932";
constexpr char16_t kReplacement = 0xFFFD;
constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

// Names of code page 932 as iconv knows it, compared without case, "-" and
// "_". IBM-943 is IBM's counterpart with the same double-byte table.
bool IsWindows932Name(const std::string& name) {
  std::string key;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  for (const char* alias : {"CP932", "MS932", "WINDOWS31J", "CSWINDOWS31J", "SJISOPEN", "SJISWIN",
                            "IBM943", "CSIBM943"}) {
    if (key == alias) return true;
  }
  return false;
}

// One iconv descriptor, opened once and reset before every conversion.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
  // Converts as much as fits; the pointers and counts move past what was
  // done. Returns false with errno set when it stopped early.
  bool Run(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
    return iconv(cd_, const_cast<char**>(&in), &inLeft, &out, &outLeft) != kFailed;
  }
  // Writes what a stateful conversion still holds back.
  bool Flush(char*& out, std::size_t& outLeft) {
    return iconv(cd_, nullptr, nullptr, &out, &outLeft) != kFailed;
  }

 private:
  iconv_t cd_;
};

class IconvCodePage final : public CodePage {
 public:
  static std::unique_ptr<IconvCodePage> Open(const std::string& name) {
    // A suffix such as "//IGNORE" would change how iconv reports bad input.
    if (name.empty() || name.find('/') != std::string::npos) return nullptr;
    std::unique_ptr<IconvCodePage> page(new IconvCodePage(name));
    if (!page->decoder_.ok() || !page->encoder_.ok()) return nullptr;
    page->asciiIdentical_ = page->ProbeAscii();
    return page;
  }

  std::u16string Decode(std::string_view bytes) const override {
    if (asciiIdentical_ && IsAscii(bytes)) return WidenAscii(bytes);
    if (windows932_) {
      std::call_once(tableMade_, [this] { MakeTable932(); });
      if (std::optional<std::u16string> text = DecodeByTable932(bytes)) return *std::move(text);
    }
    return DecodeSlow(bytes);
  }

  std::string Encode(std::u16string_view text) const override {
    if (asciiIdentical_ && IsAscii(text)) return NarrowAscii(text);
    std::vector<std::size_t> replaced;
    std::string out = EncodeRun(text, &replaced);
    // iconv tables carry one-way mappings (glibc's CP932 turns U+00A5 into
    // 0x5C, a backslash when read back; some tables put 0x7F for anything
    // unknown). The code page holds a character only when it reads back as
    // itself, so check the whole result once and go character by character
    // only when it does not read back.
    std::u16string expected;
    if (replaced.empty()) {
      if (DecodeSlow(out) == text) return out;
    } else {
      expected.reserve(text.size());
      std::size_t from = 0;
      for (std::size_t at : replaced) {
        expected.append(text.substr(from, at - from));
        expected.push_back(u'?');
        from = at + CharUnitsAt(text, at);
      }
      expected.append(text.substr(from));
      if (DecodeSlow(out) == expected) return out;
    }
    return EncodeEachChar(text);
  }

 private:
  explicit IconvCodePage(const std::string& name)
      : decoder_(kUtf16, name.c_str()),
        encoder_(name.c_str(), kUtf16),
        windows932_(IsWindows932Name(name)) {}

  // Whether ASCII text passes through unchanged both ways, so that it can
  // skip iconv. Not so for code pages that put other characters on ASCII
  // bytes (Shift_JIS reads 0x5C as the yen sign) or that switch state on
  // some of them (escape sequences, "+" in UTF-7, "~{" in HZ).
  bool ProbeAscii() const {
    std::string all(128, '\0');
    std::u16string allUnits(128, u'\0');
    for (std::size_t i = 0; i < 128; ++i) {
      all[i] = static_cast<char>(i);
      allUnits[i] = static_cast<char16_t>(i);
    }
    for (std::string_view probe : {std::string_view(all), std::string_view("+AGE-"),
                                   std::string_view("~{!!~}"), std::string_view("\x1b$B!!")}) {
      if (DecodeSlow(probe) != WidenAscii(probe)) return false;
    }
    return EncodeRun(allUnits, nullptr) == all;
  }

  std::u16string DecodeSlow(std::string_view bytes) const {
    std::lock_guard lock(decoderMutex_);
    decoder_.Reset();
    std::u16string out(bytes.size() + 8, u'\0');
    std::size_t produced = 0;  // in code units
    const char* in = bytes.data();
    std::size_t inLeft = bytes.size();
    bool flushed = false;
    while (!flushed) {
      auto* base = reinterpret_cast<char*>(out.data());
      char* outPtr = base + produced * sizeof(char16_t);
      std::size_t outLeft = (out.size() - produced) * sizeof(char16_t);
      const bool done = inLeft > 0 ? decoder_.Run(in, inLeft, outPtr, outLeft)
                                   : (flushed = decoder_.Flush(outPtr, outLeft));
      const int error = errno;
      produced = static_cast<std::size_t>(outPtr - base) / sizeof(char16_t);
      if (done) continue;
      if (error == E2BIG) {
        out.resize(out.size() * 2);
      } else if (inLeft > 0 && (error == EILSEQ || error == EINVAL)) {
        // A bad or cut-off sequence: one character for its first byte, then
        // go on with the next byte.
        const auto byte = static_cast<unsigned char>(*in);
        const char16_t extra = windows932_ ? Windows932ExtraUnit(byte) : 0;
        if (produced == out.size()) out.resize(out.size() * 2);
        out[produced++] = extra != 0 ? extra : kReplacement;
        ++in;
        --inLeft;
      } else {
        break;  // nothing more can come out
      }
    }
    out.resize(produced);
    return out;
  }

  // Converts text, putting "?" (or the extra byte of code page 932) for each
  // character iconv refuses; their offsets go to replaced when it is given.
  std::string EncodeRun(std::u16string_view text, std::vector<std::size_t>* replaced) const {
    std::lock_guard lock(encoderMutex_);
    encoder_.Reset();
    std::string out(text.size() * 2 + 8, '\0');
    std::size_t produced = 0;
    const auto* begin = reinterpret_cast<const char*>(text.data());
    const char* in = begin;
    std::size_t inLeft = text.size() * sizeof(char16_t);
    bool flushed = false;
    while (!flushed) {
      char* outPtr = out.data() + produced;
      std::size_t outLeft = out.size() - produced;
      const bool done = inLeft > 0 ? encoder_.Run(in, inLeft, outPtr, outLeft)
                                   : (flushed = encoder_.Flush(outPtr, outLeft));
      const int error = errno;
      produced = static_cast<std::size_t>(outPtr - out.data());
      if (done) continue;
      if (error == E2BIG) {
        out.resize(out.size() * 2);
      } else if (inLeft > 0 && (error == EILSEQ || error == EINVAL)) {
        const std::size_t at = static_cast<std::size_t>(in - begin) / sizeof(char16_t);
        const std::size_t units = CharUnitsAt(text, at);
        const int extra = windows932_ && units == 1 ? Windows932ExtraByte(text[at]) : -1;
        if (produced == out.size()) out.resize(out.size() * 2);
        if (extra >= 0) {
          out[produced++] = static_cast<char>(extra);
        } else {
          out[produced++] = '?';
          if (replaced != nullptr) replaced->push_back(at);
        }
        in += units * sizeof(char16_t);
        inLeft -= units * sizeof(char16_t);
      } else {
        break;
      }
    }
    out.resize(produced);
    return out;
  }

  // The careful way: each character on its own, kept only when it reads back
  // as itself.
  std::string EncodeEachChar(std::u16string_view text) const {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t units = CharUnitsAt(text, i);
      const std::u16string_view one = text.substr(i, units);
      const int extra = windows932_ && units == 1 ? Windows932ExtraByte(one[0]) : -1;
      if (extra >= 0) {
        out.push_back(static_cast<char>(extra));
      } else {
        std::vector<std::size_t> replaced;
        const std::string bytes = EncodeRun(one, &replaced);
        if (replaced.empty() && DecodeSlow(bytes) == one) {
          out.append(bytes);
        } else {
          out.push_back('?');
        }
      }
      i += units;
    }
    return out;
  }

  // Code page 932 from a table: a folder load decodes tens of thousands of
  // texts, and each call into iconv costs more than a short text. The table
  // is read off iconv itself, so it gives what iconv gives.
  static constexpr char32_t kNoChar = 0xFFFFFFFF;
  static bool IsLead932(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  }
  static std::size_t LeadIndex932(unsigned char b) {
    return b <= 0x9F ? b - 0x81u : b - 0xE0u + 31u;
  }

  void MakeTable932() const {
    single932_.fill(kNoChar);
    pairs932_.assign(60 * 256, kNoChar);
    // One byte alone: what it gives in any text, unless it leads a pair.
    for (unsigned b = 0; b < 256; ++b) {
      if (IsLead932(static_cast<unsigned char>(b))) continue;
      const std::u16string one = DecodeSlow(std::string(1, static_cast<char>(b)));
      if (one.size() == 1) single932_[b] = one[0];
    }
    // Every pair in one conversion, each followed by a line feed. A pair
    // iconv takes whole gives one character before its line feed; a bad one
    // gives more, and stays out of the table.
    std::string all;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsLead932(static_cast<unsigned char>(lead))) continue;
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        all += static_cast<char>(lead);
        all += static_cast<char>(trail);
        all += '\n';
      }
    }
    const std::u16string decoded = DecodeSlow(all);
    std::size_t at = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsLead932(static_cast<unsigned char>(lead))) continue;
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        const std::size_t end = decoded.find(u'\n', at);
        if (end == std::u16string::npos) return;  // the table stays partial: texts go slowly
        if (end == at + 1 && decoded[at] != kReplacement)
          pairs932_[LeadIndex932(static_cast<unsigned char>(lead)) * 256 + trail] = decoded[at];
        at = end + 1;
      }
    }
  }

  // nullopt unless every byte is part of a character the table holds.
  std::optional<std::u16string> DecodeByTable932(std::string_view bytes) const {
    std::u16string out(bytes.size(), u'\0');
    std::size_t n = 0;
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      char32_t c;
      if (IsLead932(b)) {
        if (i + 1 == bytes.size()) return std::nullopt;
        c = pairs932_[LeadIndex932(b) * 256 + static_cast<unsigned char>(bytes[i + 1])];
        i += 2;
      } else {
        c = single932_[b];
        ++i;
      }
      if (c == kNoChar) return std::nullopt;
      out[n++] = static_cast<char16_t>(c);
    }
    out.resize(n);
    return out;
  }

  // Conversion state changes with every call, the code page as a value does
  // not; each converter serves one call at a time, from whichever thread.
  mutable std::mutex decoderMutex_;
  mutable Converter decoder_;
  mutable std::mutex encoderMutex_;
  mutable Converter encoder_;
  bool windows932_;
  bool asciiIdentical_ = false;
  mutable std::once_flag tableMade_;
  mutable std::array<char32_t, 256> single932_{};
  mutable std::vector<char32_t> pairs932_;
};

}  // namespace

std::unique_ptr<CodePage> CodePage::Named(const std::string& name) {
  return IconvCodePage::Open(name);
}

std::unique_ptr<CodePage> CodePage::System() {
  const char* chosen = std::getenv("QUENDA_CODEPAGE");
  const std::string name = chosen != nullptr && *chosen != '\0' ? chosen : kDefaultCodePage;
  std::unique_ptr<CodePage> page = Named(name);
  if (page == nullptr) {
    if (chosen != nullptr && *chosen != '\0') {
      throw std::runtime_error("QUENDA_CODEPAGE names the code page \"" + name +
                               "\", which iconv does not know");
    }
    throw std::runtime_error("iconv does not know the code page " + name);
  }
  return page;
}

}  // namespace quenda
