#include "tags/fill_rules.h"

#include <cstdio>

#include "tags/id666.h"
#include "text/parse.h"

namespace quenda {

namespace {

// The amplification box holds the factor of 4096 that the tag stores.
constexpr std::int64_t kAmplificationUnit = 4096;
constexpr std::int32_t kDefaultAmplificationFactor = 16;

// The number in text, or fallback when there is none. ParseInteger gives -1
// for both "-1" and no number at all, so a real -1 is recognised by its
// spelling.
std::int32_t IntegerOr(std::u16string_view text, std::int32_t fallback) {
  const std::int32_t value = ParseInteger(text);
  if (value != -1) return value;
  if (text.empty() || text.front() != u'-') return fallback;
  text.remove_prefix(1);
  while (text.size() > 1 && text.front() == u'0') text.remove_prefix(1);
  return text == u"1" ? -1 : fallback;
}

// The formats give ASCII only.
template <typename... Args>
std::u16string Format(const char* format, Args... args) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  std::u16string out;
  for (int i = 0; i < n && i < static_cast<int>(sizeof buffer) - 1; ++i) {
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[i])));
  }
  return out;
}

}  // namespace

std::u16string FillText(FillInput input, const FillInputs& in) {
  switch (input) {
    case FillInput::TagPresent:
      return in.tagPresent == 0 ? std::u16string(kPresenceMarker) : std::u16string();
    case FillInput::Emulator:
      return in.emulator >= 0 && in.emulator < kEmulatorNameCount
                 ? std::u16string(TypeNameText(in.emulator))
                 : std::u16string();
    case FillInput::TagFormat:
      return in.tagFormat >= 0 && in.tagFormat < kTagFormatChoiceCount
                 ? std::u16string(TypeNameText(kTagFormatNameBase + in.tagFormat))
                 : std::u16string();
    case FillInput::Mute: {
      std::u16string out;
      for (bool muted : in.muted) out.push_back(muted ? kMutedVoice : kPlayingVoice);
      return out;
    }
    case FillInput::Text:
      return in.text;
    case FillInput::Amplification:
      return Format("%lld", static_cast<long long>(IntegerOr(in.text, kDefaultAmplificationFactor) *
                                                   kAmplificationUnit));
    case FillInput::Time:
      return Format("%02d:%02d:%02d", IntegerOr(in.hours, 0), IntegerOr(in.minutes, 0),
                    IntegerOr(in.seconds, 0));
    case FillInput::Seconds:
      return Format("%02d", IntegerOr(in.seconds, 0));
    case FillInput::Date: {
      const std::int32_t y = IntegerOr(in.year, -1);
      const std::int32_t m = IntegerOr(in.month, -1);
      const std::int32_t d = IntegerOr(in.day, -1);
      // No calendar check: a row may hold 2019/13/40 until it is written.
      if (y < 1 || m < 1 || d < 1) return {};
      return Format("%04d/%02d/%02d", y, m, d);
    }
  }
  return {};
}

std::u16string ThroughCodePage(std::u16string_view text, const CodePage& cp) {
  return cp.Decode(cp.Encode(text));
}

}  // namespace quenda
