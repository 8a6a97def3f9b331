// UTF-8 and UTF-16: conversions that never fail, whole-character cuts and
// the UTF-16LE bytes of playlists and the settings file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quenda {

constexpr bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
constexpr bool IsSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// Whether text[i] and text[i + 1] are a surrogate pair.
constexpr bool IsPairAt(std::u16string_view text, std::size_t i) {
  return i + 1 < text.size() && IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]);
}
// The code point of the pair at text[i] (IsPairAt).
constexpr char32_t PairValue(char16_t high, char16_t low) {
  return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}

// The code units of the character at text[i]: 2 for a surrogate pair, else 1.
constexpr std::size_t CharUnitsAt(std::u16string_view text, std::size_t i) {
  return IsPairAt(text, i) ? 2 : 1;
}

// The first count units of text, one less where the cut would halve a
// surrogate pair; text itself when it fits.
std::u16string_view CutWhole(std::u16string_view text, std::size_t count);

// The length of the well-formed UTF-8 sequence at text[i], 0 when the bytes
// there do not form one (overlong forms, encoded surrogates and values past
// U+10FFFF are not well-formed). Inline, as these run for every character
// of every path and text a folder load shows.
inline std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The second byte's range excludes overlongs, surrogates and code points
  // above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((at(k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The code point of the well-formed sequence of length bytes at text[i].
inline char32_t Utf8CodePoint(std::string_view text, std::size_t i, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (length == 1) return lead;
  char32_t c = lead & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  }
  return c;
}

// Appends code point c as UTF-8.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Appends code point c as UTF-16: one unit, or a surrogate pair.
inline void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Invalid UTF-8 becomes U+FFFD, one per bad byte.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// ASCII, the part every code page shares: a text of it converts unit by unit.
bool IsAscii(std::string_view bytes);
bool IsAscii(std::u16string_view text);
// ASCII bytes as code units and back, for text known to be ASCII.
std::u16string WidenAscii(std::string_view bytes);
std::string NarrowAscii(std::u16string_view text);

// The byte-order mark of UTF-16LE text.
inline constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
// Appends text as UTF-16LE bytes, two per unit.
void AppendUtf16Le(std::string& out, std::u16string_view text);
// text as UTF-16LE bytes.
std::string Utf16LeBytes(std::u16string_view text);
// The lines of UTF-16LE text: a leading mark skipped, an odd last byte
// ignored; split at CR LF, CR and LF, empty lines kept (a line break at the
// very end starts no further line). With stopAtZero the text ends at its
// first zero unit.
std::vector<std::u16string> Utf16LeLines(std::string_view bytes, bool stopAtZero);

}  // namespace quenda
