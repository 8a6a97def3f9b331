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

// Whether every byte of text is part of a well-formed UTF-8 sequence.
bool IsUtf8(std::string_view text);

// Invalid UTF-8 becomes U+FFFD, one per bad byte.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// The same, appended to out.
void AppendUtf8(std::string& out, std::u16string_view text);

// ASCII, the part every code page shares: a text of it converts unit by unit.
bool IsAscii(std::string_view bytes);
bool IsAscii(std::u16string_view text);
// ASCII bytes as code units and back, for text known to be ASCII.
std::u16string WidenAscii(std::string_view bytes);
std::string NarrowAscii(std::u16string_view text);

// The byte-order marks of UTF-16LE and UTF-8 text.
inline constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// Appends text as UTF-16LE bytes, two per unit.
void AppendUtf16Le(std::string& out, std::u16string_view text);
// text as UTF-16LE bytes.
std::string Utf16LeBytes(std::u16string_view text);
// Hands each line of text to take, in order: split at CR LF, CR and LF,
// empty lines kept, a line break at the very end starting no further line.
// The views point into text.
template <typename Take>
void ForEachLine(std::u16string_view text, Take&& take) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    take(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) take(text.substr(start));
}

// The same for UTF-16LE text: a leading mark skipped, an odd last byte
// ignored; with stopAtZero the text ends at its first zero unit. Each line
// is decoded only when its turn comes, so a long text never lies in memory
// twice; the view lasts until take returns.
template <typename Take>
void ForEachUtf16LeLine(std::string_view bytes, bool stopAtZero, Take&& take) {
  std::size_t at = bytes.starts_with(kUtf16LeMark) ? kUtf16LeMark.size() : 0;
  std::u16string line;
  bool open = false;  // whether a line has begun since the last break
  bool afterCr = false;
  for (; at + 1 < bytes.size(); at += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                            (static_cast<unsigned char>(bytes[at + 1]) << 8));
    if (unit == 0 && stopAtZero) break;
    if (unit == u'\n' && afterCr) {
      afterCr = false;  // the LF of a CR LF
      continue;
    }
    afterCr = unit == u'\r';
    if (unit == u'\r' || unit == u'\n') {
      take(std::u16string_view(line));
      line.clear();
      open = false;
    } else {
      line += unit;
      open = true;
    }
  }
  if (open) take(std::u16string_view(line));
}

// ForEachUtf16LeLine's lines in a vector.
std::vector<std::u16string> Utf16LeLines(std::string_view bytes, bool stopAtZero);

}  // namespace quenda
