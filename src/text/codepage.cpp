#include "text/codepage.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "text/utf.h"

namespace quenda {

namespace {

// Longer than any character of any code page, so that decoding this many bytes
// past a cut sees the character the cut falls in whole.
constexpr std::size_t kLookahead = 16;

struct ExtraByte {
  unsigned char byte;
  char16_t unit;
};
constexpr ExtraByte kWindows932Extras[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
};

}  // namespace

char16_t Windows932ExtraUnit(unsigned char byte) {
  for (const ExtraByte& extra : kWindows932Extras) {
    if (extra.byte == byte) return extra.unit;
  }
  return 0;
}

int Windows932ExtraByte(char16_t unit) {
  for (const ExtraByte& extra : kWindows932Extras) {
    if (extra.unit == unit) return extra.byte;
  }
  return -1;
}

std::string CodePage::EncodeCut(std::u16string_view text, std::size_t maxBytes) const {
  std::string whole = Encode(text);
  if (whole.size() <= maxBytes) return whole;

  // Every character takes at least one byte, so a prefix of more than
  // maxBytes characters cannot fit. ends[k] is where the prefix of k whole
  // characters ends (a surrogate pair is one character).
  std::vector<std::size_t> ends{0};
  ends.reserve(std::min(text.size(), maxBytes) + 1);
  for (std::size_t i = 0; i < text.size() && ends.size() <= maxBytes;) {
    i += CharUnitsAt(text, i);
    ends.push_back(i);
  }

  // The encoded length only grows with the prefix: find the longest prefix
  // that fits. ends[lo] fits; ends[hi], where it exists, does not.
  std::size_t lo = 0;
  std::size_t hi = ends.back() == text.size() ? ends.size() - 1 : ends.size();
  std::string best;
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    std::string encoded = Encode(text.substr(0, ends[mid]));
    if (encoded.size() <= maxBytes) {
      lo = mid;
      best = std::move(encoded);
    } else {
      hi = mid;
    }
  }
  return best;
}

std::string CodePage::Cut(std::string_view bytes, std::size_t maxBytes) const {
  if (bytes.size() <= maxBytes) return std::string(bytes);

  // A cut lies on a character boundary exactly when the bytes before it decode
  // to the start of what the longer text decodes to: a cut through a character
  // turns that character into U+FFFD, while a bad byte is a character of its
  // own in both.
  const std::u16string reference =
      Decode(bytes.substr(0, std::min(bytes.size(), maxBytes + kLookahead)));
  for (std::size_t keep = maxBytes; keep > 0; --keep) {
    const std::u16string head = Decode(bytes.substr(0, keep));
    if (reference.starts_with(head)) return std::string(bytes.substr(0, keep));
  }
  return std::string();
}

}  // namespace quenda
