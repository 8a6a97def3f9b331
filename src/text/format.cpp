/*
 * Builds the list's number, date, time and mute texts on AppendDecimal, so each result is one
 * string grown in place. DateText and TimeText share one three-field layout, and MuteText and
 * VoiceMask convert between an eight-character text and a voice bit mask.
 */
#include "text/format.h"

namespace quenda {

std::u16string Decimal(std::int64_t value, int width) {
  std::u16string out;
  AppendDecimal(out, value, width);
  return out;
}

namespace {

// Three numbers of the given widths with sep between them.
std::u16string ThreeFields(std::int64_t a, int aWidth, std::int64_t b, std::int64_t c,
                           char16_t sep) {
  std::u16string out;
  // Room for the first field, two separators and two two-digit fields; a wider or negative value
  // only grows the string.
  out.reserve(static_cast<std::size_t>(aWidth) + 6);
  AppendDecimal(out, a, aWidth);
  out.push_back(sep);
  AppendDecimal(out, b, 2);
  out.push_back(sep);
  AppendDecimal(out, c, 2);
  return out;
}

}  // namespace

std::u16string DateText(std::int64_t year, std::int64_t month, std::int64_t day) {
  return ThreeFields(year, 4, month, day, u'/');
}

std::u16string TimeText(std::int64_t hours, std::int64_t minutes, std::int64_t seconds) {
  return ThreeFields(hours, 2, minutes, seconds, u':');
}

std::u16string MuteText(std::uint32_t mask) {
  std::u16string out(kVoiceCount, kPlayingVoice);
  for (int voice = 0; voice < kVoiceCount; ++voice) {
    if (mask & (1u << voice)) out[static_cast<std::size_t>(voice)] = kMutedVoice;
  }
  return out;
}

std::uint32_t VoiceMask(std::u16string_view text) {
  std::uint32_t mask = 0;
  // Bit k follows character k, so "O-O" gives 0b101 = 5.
  for (std::size_t k = 0; k < text.size() && k < kVoiceCount; ++k) {
    if (text[k] == kMutedVoice) mask |= 1u << k;
  }
  return mask;
}

}  // namespace quenda
