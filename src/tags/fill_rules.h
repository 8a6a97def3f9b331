// The bulk fill: which fields can be filled over many rows, what the user is
// offered for each, and the one text a fill writes into every row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tags/columns.h"
#include "text/codepage.h"

namespace quenda {

// What the user is offered for a field, and so how its text is built.
enum class FillInput : std::uint8_t {
  TagPresent,     // present or absent: the presence marker or nothing
  Emulator,       // one of the emulator names
  TagFormat,      // "Text" or "Binary"
  Mute,           // eight voice boxes
  Text,           // a line of text, written as typed
  Amplification,  // a line of text read as a factor of 4096
  Time,           // hours, minutes, seconds
  Seconds,        // seconds alone
  Date,           // year, month, day
};

// Whether the input is the one line of text (with a maximum length per field).
constexpr bool UsesTextLine(FillInput input) {
  return input == FillInput::Text || input == FillInput::Amplification;
}

struct FillField {
  std::u16string_view caption;
  FillInput input;
  int maxLength;  // characters of the text line; 0 when there is none
};

inline constexpr int kFillFieldCount = 32;

// The amplification is typed as a factor of 4096, of two digits at most.
inline constexpr int kAmplificationFactorDigits = 2;

// What the user is offered for a column of this form.
constexpr FillInput FillInputOf(ColumnForm form) {
  switch (form) {
    case ColumnForm::Marker:
      return FillInput::TagPresent;
    case ColumnForm::EmulatorName:
      return FillInput::Emulator;
    case ColumnForm::TagFormatName:
      return FillInput::TagFormat;
    case ColumnForm::Mute:
      return FillInput::Mute;
    case ColumnForm::Amplification:
      return FillInput::Amplification;
    case ColumnForm::Time:
      return FillInput::Time;
    case ColumnForm::FadeSeconds:
      return FillInput::Seconds;
    case ColumnForm::Date:
      return FillInput::Date;
    default:
      return FillInput::Text;
  }
}

// Field k fills column k + 1: every column but the file name and the path.
// A text line takes what the tab-separated import takes of the column.
inline constexpr std::array<FillField, kFillFieldCount> kFillFields = [] {
  std::array<FillField, kFillFieldCount> fields{};
  for (int k = 0; k < kFillFieldCount; ++k) {
    const ColumnInfo& col = Column(k + 1);
    const FillInput input = FillInputOf(col.form);
    fields[static_cast<std::size_t>(k)] = {
        col.fillCaption.empty() ? col.caption : col.fillCaption, input,
        input == FillInput::Text            ? col.importWidth
        : input == FillInput::Amplification ? kAmplificationFactorDigits
                                            : 0};
  }
  return fields;
}();

constexpr int FillColumn(int field) {
  return field + 1;
}

// The choices offered for TagPresent, in order. Emulator offers the emulator
// names of the name table and TagFormat its first kTagFormatChoiceCount tag
// format names ("Text", "Binary"; never "Unknown").
inline constexpr std::array<std::u16string_view, 2> kTagPresentChoices{u"有効", u"無効"};
inline constexpr int kTagFormatChoiceCount = 2;

// What the inputs hold when the user fills: the texts of the boxes as they
// stand and the indices of the chosen items.
struct FillInputs {
  std::u16string text;
  std::u16string hours, minutes, seconds;
  std::u16string year, month, day;
  int tagPresent = 0;           // index into kTagPresentChoices
  int emulator = 0;             // emulator code
  int tagFormat = 0;            // 0 "Text", 1 "Binary"
  std::array<bool, 8> muted{};  // voice 0 first
};

// The text of the row cell, in the column's own form. Boxes are not
// validated: a text line is written as typed; a number that is missing or
// unreadable counts as -1 in a date (which then stays empty), 0 in a time and
// 16 as the amplification factor.
std::u16string FillText(FillInput input, const FillInputs& in);

// text as it comes back from a file: a character the code page cannot hold
// is replaced, so the rows show what a write will store.
std::u16string ThroughCodePage(std::u16string_view text, const CodePage& cp);

}  // namespace quenda
