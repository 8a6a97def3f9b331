/*
 * Converts between UTF-8, UTF-16 and UTF-16LE bytes without ever failing: malformed input turns
 * into U+FFFD rather than an error. Each conversion walks its input once and leaves the
 * per-character work (sequence lengths, code points, surrogate pairs, line splitting) to the
 * inline helpers of the header, so both directions judge well-formedness by the same rules.
 */
#include "text/utf.h"

#include <algorithm>
#include <cstddef>

namespace quenda {

namespace {

// Stands for each bad UTF-8 lead byte and each unpaired surrogate.
constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

std::u16string_view CutWhole(std::u16string_view text, std::size_t count) {
  if (text.size() <= count) return text;
  // A high surrogate as the last kept unit would lose its partner, so the cut moves back one: the
  // units a, D83D, DE00 cut at 2 give just a.
  if (count > 0 && IsHighSurrogate(text[count - 1])) --count;
  return text.substr(0, count);
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    // Any malformed or cut-short sequence ends the check at once; an empty text passes.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Each byte gives at most one unit (four bytes give a pair), so this covers all the output.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A byte below 0x80 is its own code unit, so the length lookup is skipped.
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      // Only the lead byte is dropped; its followers are looked at again, so
      // every byte of a bad sequence gives its own U+FFFD.
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    AppendUtf16(out, Utf8CodePoint(text, i, length));
    i += length;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendUtf8(out, text);
  return out;
}

void AppendUtf8(std::string& out, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (!IsSurrogate(unit)) {
      AppendUtf8(out, unit);
    } else if (IsPairAt(text, i)) {
      AppendUtf8(out, PairValue(unit, text[i + 1]));
      ++i;
    } else {
      // A low surrogate alone, or a high one not followed by a low, gives one U+FFFD; the next
      // unit is still looked at.
      AppendUtf8(out, kReplacement);
    }
  }
}

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

std::u16string WidenAscii(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');
  std::transform(bytes.begin(), bytes.end(), out.begin(),
                 [](char c) { return static_cast<char16_t>(c); });
  return out;
}

std::string NarrowAscii(std::u16string_view text) {
  std::string out(text.size(), '\0');
  std::transform(text.begin(), text.end(), out.begin(),
                 [](char16_t c) { return static_cast<char>(c); });
  return out;
}

void AppendUtf16Le(std::string& out, std::u16string_view text) {
  for (char16_t unit : text) {
    // Low byte first: the unit 0x00E9 gives the bytes E9 then 00.
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
}

std::string Utf16LeBytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  AppendUtf16Le(out, text);
  return out;
}

std::vector<std::u16string> Utf16LeLines(std::string_view bytes, bool stopAtZero) {
  std::vector<std::u16string> lines;
  // The views last only until the callback returns, so each line is copied into the vector.
  ForEachUtf16LeLine(bytes, stopAtZero,
                     [&lines](std::u16string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace quenda
