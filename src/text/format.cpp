#include "text/format.h"

namespace quenda {

std::u16string Decimal(std::int64_t value, int width) {
  std::u16string out;
  AppendDecimal(out, value, width);
  return out;
}

std::u16string DateText(std::int64_t year, std::int64_t month, std::int64_t day) {
  std::u16string out;
  out.reserve(10);
  AppendDecimal(out, year, 4);
  out.push_back(u'/');
  AppendDecimal(out, month, 2);
  out.push_back(u'/');
  AppendDecimal(out, day, 2);
  return out;
}

std::u16string TimeText(std::int64_t hours, std::int64_t minutes, std::int64_t seconds) {
  std::u16string out;
  out.reserve(8);
  AppendDecimal(out, hours, 2);
  out.push_back(u':');
  AppendDecimal(out, minutes, 2);
  out.push_back(u':');
  AppendDecimal(out, seconds, 2);
  return out;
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
  for (std::size_t k = 0; k < text.size() && k < kVoiceCount; ++k) {
    if (text[k] == kMutedVoice) mask |= 1u << k;
  }
  return mask;
}

}  // namespace quenda
