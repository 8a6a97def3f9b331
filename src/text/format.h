// Numbers, dates, times and voice masks as the list and the tag fields show
// them. Formatted by hand rather than through printf: folder loads build
// tens of thousands of rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quenda {

// A muted voice in a mute text; every other character is a voice that plays.
inline constexpr char16_t kMutedVoice = u'O';
inline constexpr char16_t kPlayingVoice = u'-';
inline constexpr int kVoiceCount = 8;

// Appends value in decimal, with leading zeros up to width characters, as
// printf's "%0*d" does (a minus sign counts toward the width).
template <typename Text>
void AppendDecimal(Text& out, std::int64_t value, int width = 1) {
  using Char = typename Text::value_type;
  const bool negative = value < 0;
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  Char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<Char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) out.push_back(static_cast<Char>('-'));
  for (int i = n + (negative ? 1 : 0); i < width; ++i) out.push_back(static_cast<Char>('0'));
  while (n > 0) out.push_back(digits[--n]);
}

std::u16string Decimal(std::int64_t value, int width = 1);
// "yyyy/mm/dd": "%04d/%02d/%02d".
std::u16string DateText(std::int64_t year, std::int64_t month, std::int64_t day);
// "hh:mm:ss": "%02d:%02d:%02d"; hours above 99 take more digits.
std::u16string TimeText(std::int64_t hours, std::int64_t minutes, std::int64_t seconds);
// Eight characters, voice 0 first: kMutedVoice where bit k of mask is set,
// kPlayingVoice where it is clear.
std::u16string MuteText(std::uint32_t mask);
// Bit k set where character k of text (from 0) is kMutedVoice; characters
// after the eighth are ignored, missing ones play.
std::uint32_t VoiceMask(std::u16string_view text);

}  // namespace quenda
