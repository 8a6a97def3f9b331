// A small stand-in code page for tests that must not depend on iconv.
#pragma once

#include <string>
#include <string_view>

#include "text/codepage.h"

namespace quenda::test {

// One byte per character like Latin-1, except that 0x81 and 0x88 lead
// double-byte characters: 0x81 0x9B is "○" and 0x88 0x9F is "亜".
class FakeCodePage : public CodePage {
 public:
  std::u16string Decode(std::string_view bytes) const override {
    std::u16string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto lead = static_cast<unsigned char>(bytes[i]);
      if (lead != 0x81 && lead != 0x88) {
        out.push_back(lead);
        continue;
      }
      const auto trail = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
      if (lead == 0x81 && trail == 0x9B) {
        out.push_back(u'○');
        ++i;
      } else if (lead == 0x88 && trail == 0x9F) {
        out.push_back(u'亜');
        ++i;
      } else {
        out.push_back(u'\uFFFD');
      }
    }
    return out;
  }
  std::string Encode(std::u16string_view text) const override {
    std::string out;
    for (char16_t c : text) {
      if (c == u'○') {
        out += "\x81\x9B";
      } else if (c == u'亜') {
        out += "\x88\x9F";
      } else {
        out.push_back(c < 0x100 && c != 0x81 && c != 0x88 ? static_cast<char>(c) : '?');
      }
    }
    return out;
  }
};

}  // namespace quenda::test
