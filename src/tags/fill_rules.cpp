/*
 * Builds the one text a bulk fill writes into every chosen row. FillText picks a rule by the input
 * kind, reads the boxes with a fallback number and turns chosen item indices into names.
 * ThroughCodePage encodes a text into the code page and decodes it back, so the caller sees only
 * characters a file keeps.
 */
#include "tags/fill_rules.h"

#include "tags/id666.h"
#include "text/format.h"
#include "text/parse.h"

namespace quenda {

namespace {

// The amplification box holds the factor of 4096 that the tag stores.
constexpr std::int64_t kAmplificationUnit = 4096;
constexpr std::int32_t kDefaultAmplificationFactor = 16;

}  // namespace

std::u16string FillText(FillInput input, const FillInputs& in) {
  switch (input) {
    case FillInput::TagPresent:
      // Index 0, the first of kTagPresentChoices, writes the presence marker; every other index
      // leaves the cell empty.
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
      // Voice i sets bit i, so voices 0 and 3 muted give mask 9.
      std::uint32_t mask = 0;
      for (std::size_t voice = 0; voice < in.muted.size(); ++voice) {
        if (in.muted[voice]) mask |= 1u << voice;
      }
      return MuteText(mask);
    }
    case FillInput::Text:
      return in.text;
    case FillInput::Amplification:
      // The box holds the factor: "2" writes 8192, an empty or unreadable box 16 × 4096 = 65536.
      return Decimal(IntegerOr(in.text, kDefaultAmplificationFactor) * kAmplificationUnit);
    case FillInput::Time:
      return TimeText(IntegerOr(in.hours, 0), IntegerOr(in.minutes, 0), IntegerOr(in.seconds, 0));
    case FillInput::Seconds:
      return Decimal(IntegerOr(in.seconds, 0), 2);
    case FillInput::Date: {
      const std::int32_t y = IntegerOr(in.year, -1);
      const std::int32_t m = IntegerOr(in.month, -1);
      const std::int32_t d = IntegerOr(in.day, -1);
      // No calendar check: a row may hold 2019/13/40 until it is written.
      if (y < 1 || m < 1 || d < 1) return {};
      return DateText(y, m, d);
    }
  }
  return {};
}

std::u16string ThroughCodePage(std::u16string_view text, const CodePage& cp) {
  return cp.Decode(cp.Encode(text));
}

}  // namespace quenda
