// The rules of the tag edit dialog, on a plain copy of its fields: how a
// row's texts are loaded into the fields and stored back, the check of the
// xid6 lengths, the copies between the two tag blocks and the small
// calculators. The dialog keeps its fields in widgets and runs these on what
// the widgets hold, so every rule can be tested without a window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tags/columns.h"
#include "tags/packed_texts.h"
#include "text/codepage.h"
#include "text/format.h"
#include "text/parse.h"

namespace quenda {

// The dialog's edit boxes, in column order: one for each column of a
// one-box form, three for a date (year, month, day) and a length (hours,
// minutes, seconds); the marker, name and mute columns have other controls.
enum class EditBox : std::uint8_t {
  Id6SongTitle,
  Id6GameTitle,
  Id6Artist,
  Id6Dumper,
  Id6Comment,
  Id6Year,
  Id6Month,
  Id6Day,
  Id6SongTime,
  Id6FadeLength,
  Xid6SongTitle,
  Xid6GameTitle,
  Xid6Artist,
  Xid6Dumper,
  Xid6Comment,
  Xid6Year,
  Xid6Month,
  Xid6Day,
  Xid6OstTitle,
  Xid6Publisher,
  Xid6CopyrightYear,
  Xid6OstDisc,
  Xid6OstTrack,
  Xid6OstTrackSuffix,
  Xid6IntroH,
  Xid6IntroM,
  Xid6IntroS,
  Xid6LoopH,
  Xid6LoopM,
  Xid6LoopS,
  Xid6LoopCount,
  Xid6EndH,
  Xid6EndM,
  Xid6EndS,
  Xid6Fade,
  Xid6Amp,
};
inline constexpr int kEditBoxCount = 36;

constexpr std::size_t Index(EditBox box) {
  return static_cast<std::size_t>(box);
}

// How many boxes a column of this form takes.
constexpr int BoxCount(ColumnForm form) {
  switch (form) {
    case ColumnForm::Date:
    case ColumnForm::Time:
      return 3;
    case ColumnForm::Text:
    case ColumnForm::Count:
    case ColumnForm::Number:
    case ColumnForm::Suffix:
    case ColumnForm::LoopCount:
    case ColumnForm::FadeSeconds:
    case ColumnForm::Amplification:
      return 1;
    default:
      return 0;
  }
}

// The first box of a column (of the columns before it, how many boxes).
constexpr int FirstBox(int column) {
  int box = 0;
  for (int c = 0; c < column; ++c) box += BoxCount(Column(c).form);
  return box;
}
static_assert(FirstBox(kColumnCount) == kEditBoxCount);
static_assert(FirstBox(kColId6DumpDate) == static_cast<int>(EditBox::Id6Year));
static_assert(FirstBox(kColXid6SongTitle) == static_cast<int>(EditBox::Xid6SongTitle));
static_assert(FirstBox(kColXid6OstTitle) == static_cast<int>(EditBox::Xid6OstTitle));
static_assert(FirstBox(kColXid6LoopCount) == static_cast<int>(EditBox::Xid6LoopCount));
static_assert(FirstBox(kColXid6Amp) == static_cast<int>(EditBox::Xid6Amp));

// The most a box holds, counted in the bytes its text takes in the code page,
// as the tag field it fills counts them: a column's width, or the width of
// a date's or a length's part.
inline constexpr std::array<std::uint16_t, kEditBoxCount> kEditBoxMaxLength = [] {
  constexpr std::uint16_t kDateParts[] = {4, 2, 2};
  constexpr std::uint16_t kTimeParts[] = {2, 2, 2};
  std::array<std::uint16_t, kEditBoxCount> widths{};
  for (int c = 0; c < kColumnCount; ++c) {
    const ColumnInfo& col = Column(c);
    const auto first = static_cast<std::size_t>(FirstBox(c));
    for (int part = 0; part < BoxCount(col.form); ++part) {
      widths[first + part] = col.form == ColumnForm::Date   ? kDateParts[part]
                             : col.form == ColumnForm::Time ? kTimeParts[part]
                                                            : col.width;
    }
  }
  return widths;
}();

// The boxes whose changes run the time check: the lengths, the loop count
// and the xid6 fade.
constexpr bool IsXid6TimeBox(EditBox box) {
  return box >= EditBox::Xid6IntroH && box <= EditBox::Xid6Fade;
}

// The hold boxes, one per column from 1 to 32 but the track's suffix, which
// is held with its track: a held field keeps what it shows when another row
// is loaded.
enum class EditHold : std::uint8_t {
  Id666,  // the ID666 "absent" box
  Id6SongTitle,
  Id6GameTitle,
  Id6Artist,
  Id6Dumper,
  Id6Comment,
  Id6DumpDate,
  Id6SongTime,
  Id6FadeLength,
  Id6Emulator,
  Id6TagFormat,
  Xid6,  // the xid6 "absent" box
  Xid6SongTitle,
  Xid6GameTitle,
  Xid6Artist,
  Xid6Dumper,
  Xid6Comment,
  Xid6DumpDate,
  Xid6Emulator,
  Xid6OstTitle,
  Xid6Publisher,
  Xid6CopyrightYear,
  Xid6OstDisc,
  Xid6OstTrack,  // the track and its suffix
  Xid6Intro,
  Xid6Loop,
  Xid6LoopCount,
  Xid6End,
  Xid6Fade,
  Xid6Mute,
  Xid6Amp,
};
inline constexpr int kEditHoldCount = 31;

// The hold of a column's field(s).
constexpr EditHold HoldOf(int column) {
  if (Column(column).form == ColumnForm::Suffix) return HoldOf(Column(column).partner);
  int hold = 0;
  for (int c = kColId6Valid; c < column; ++c) hold += Column(c).form == ColumnForm::Suffix ? 0 : 1;
  return static_cast<EditHold>(hold);
}
static_assert(HoldOf(kColXid6Valid) == EditHold::Xid6);
static_assert(HoldOf(kColXid6OstTrackSuffix) == EditHold::Xid6OstTrack);
static_assert(HoldOf(kColXid6Amp) == EditHold::Xid6Amp);

// The column whose text a box shows.
constexpr int ColumnOfBox(EditBox box) {
  int column = 0;
  while (column + 1 < kColumnCount && FirstBox(column + 1) <= static_cast<int>(box)) ++column;
  return column;
}
static_assert(ColumnOfBox(EditBox::Id6SongTitle) == kColId6SongTitle);
static_assert(ColumnOfBox(EditBox::Id6Day) == kColId6DumpDate);
static_assert(ColumnOfBox(EditBox::Xid6OstTrackSuffix) == kColXid6OstTrackSuffix);
static_assert(ColumnOfBox(EditBox::Xid6LoopS) == kColXid6Loop);
static_assert(ColumnOfBox(EditBox::Xid6Amp) == kColXid6Amp);

// The hold of the field a box belongs to.
constexpr EditHold HoldOfBox(EditBox box) {
  return HoldOf(ColumnOfBox(box));
}
static_assert(HoldOfBox(EditBox::Id6Month) == EditHold::Id6DumpDate);
static_assert(HoldOfBox(EditBox::Xid6OstTrackSuffix) == EditHold::Xid6OstTrack);
static_assert(HoldOfBox(EditBox::Xid6LoopCount) == EditHold::Xid6LoopCount);
static_assert(HoldOfBox(EditBox::Xid6EndH) == EditHold::Xid6End);

class EditHolds {
 public:
  bool operator[](EditHold hold) const { return held_[static_cast<std::size_t>(hold)]; }
  void Set(EditHold hold, bool held = true) { held_[static_cast<std::size_t>(hold)] = held; }

 private:
  std::array<bool, kEditHoldCount> held_{};
};

inline constexpr int kMuteVoices = kVoiceCount;
inline constexpr int kEmulatorItems = 9;
// "テキスト" and "バイナリ": the group has no item for "Unknown".
inline constexpr int kTagFormatItems = 2;

// What the dialog's controls hold, hold boxes aside.
struct EditFields {
  bool id666Absent = false;
  bool xid6Absent = false;
  std::array<std::u16string, kEditBoxCount> boxes;
  // The chosen radio item; -1 for none.
  std::int32_t id666Emulator = -1;
  std::int32_t id666TagFormat = -1;
  std::int32_t xid6Emulator = -1;
  std::array<bool, kMuteVoices> mute{};  // voice 0 first

  // Whether a tag block is marked absent.
  bool& Absent(ColumnBlock block) { return block == ColumnBlock::Id666 ? id666Absent : xid6Absent; }
  // The radio item chosen for a name column.
  std::int32_t& Choice(int column) {
    return column == kColId6Emulator    ? id666Emulator
           : column == kColId6TagFormat ? id666TagFormat
                                        : xid6Emulator;
  }

  std::u16string& operator[](EditBox box) { return boxes[Index(box)]; }
  const std::u16string& operator[](EditBox box) const { return boxes[Index(box)]; }
  // The three consecutive boxes of a date or a length, from its first box.
  std::span<std::u16string, 3> Three(EditBox first) {
    return std::span<std::u16string, 3>(boxes.data() + Index(first), 3);
  }

  bool operator==(const EditFields&) const = default;
};

// --- Load rules: a column's text into the fields. ---

// Year with four digits, month and day without leading zeros (2019, 5, 11).
std::array<std::u16string, 3> DateBoxTexts(const Date& date);
// The date rule: the boxes of a calendar date; also of a "yyyy/mm/dd" text
// that is none but that the store writes (year above 1900, month and day
// above 0, as 2019/13/45), so a load and a store keep it; three empty texts
// for anything else.
std::array<std::u16string, 3> DateBoxesOf(std::u16string_view column);
// The time rule: hours, minutes and seconds of an "hh:mm:ss" text without
// leading zeros; false, with the boxes untouched, when the text is no time.
bool TimeBoxesOf(std::u16string_view column, std::span<std::u16string, 3> boxes);
// The name rules: the radio item a name chooses, -1 for none. "Unknown" in
// the tag-format column falls on the last item, "バイナリ".
std::int32_t EmulatorItemOf(std::u16string_view column);
std::int32_t TagFormatItemOf(std::u16string_view column);
// The mute rule: voice i is muted when byte i of the text in the code page is
// the letter O; positions past the end of a short text stay unmuted.
std::array<bool, kMuteVoices> MuteBoxesOf(std::u16string_view column, const CodePage& cp);

// Loads the row's columns into the fields, leaving held fields as they are.
// Every unheld radio group is cleared first, so a row naming no item shows
// none rather than the item of the row shown before. A loop length that is
// no time empties the loop boxes and the loop count, held or not.
void LoadFields(const PackedTexts& row, const EditHolds& holds, const CodePage& cp, EditFields& f);

// --- Store rules: the fields into a column's text. Each box is read as an
// integer, -1 when it holds none; a value a rule refuses leaves the column
// empty and empties the boxes the rule names. ---

// Year above 1900, month and day above 0: "yyyy/mm/dd" (no upper bounds).
// Otherwise empty, and the three boxes are emptied.
std::u16string StoreDate(std::span<std::u16string, 3> boxes);
// n >= 0 in decimal; otherwise empty and the box emptied.
std::u16string StoreCount(std::u16string& box);
// "hh:mm:ss" when one part is above 0, negative parts as 0; otherwise empty.
// Every part that reads negative is emptied either way.
std::u16string StoreTime(std::span<std::u16string, 3> boxes);
// n >= 2 in decimal; otherwise empty and the box emptied.
std::u16string StoreLoopCount(std::u16string& box);
// n >= 0 with two digits at least; otherwise empty and the box emptied.
std::u16string StoreFade(std::u16string& box);
// Eight characters, "O" for a muted voice and "-" for the others, also when
// none is muted.
std::u16string StoreMute(const std::array<bool, kMuteVoices>& mute);
// n >= 4096 in decimal; otherwise empty and the box emptied.
std::u16string StoreAmp(std::u16string& box);

// The row as the fields store it: columns 1 to 32 rebuilt (a block marked
// absent stays empty and its fields untouched), columns 0 and 33 kept. The
// fields get the boxes the rules emptied.
RowTexts StoreFields(EditFields& f, RowTexts row);

// --- The time check. ---

struct Xid6Seconds {
  std::int32_t play;  // intro + loop × count + end
  std::int32_t fade;
};

// Reads the xid6 lengths, correcting the boxes: a part that reads negative
// (or not at all) is emptied, a length longer than an xid6 field holds
// (2^31 - 1 ticks of 1/64000 s) becomes the longest it holds, 9:19:14, and
// a fade above 60 becomes 60. Every length a row loads from a file is left
// as it is. A loop count below 2 counts once.
Xid6Seconds CheckXid6Times(EditFields& f);
// "hh:mm:ss" of a number of seconds; the hours are not capped.
std::u16string TotalTimeText(std::int64_t seconds);

// --- Copies between the blocks. ---

// The ID666 texts, date and emulator into the xid6 fields, unchanged.
void CopyId666ToXid6(EditFields& f);
// The xid6 texts and date cut to the ID666 lengths, the play time (at most
// 999 seconds) and fade in milliseconds from the time check, and the emulator.
void CopyXid6ToId666(EditFields& f);
// source laid over the start of target: a longer source replaces the target,
// a shorter one keeps the target's tail, which passes through the code page
// on the way.
std::u16string OverlayText(std::u16string_view source, std::u16string_view target,
                           const CodePage& cp);
// The five texts of one block laid over those of the other.
void OverlayId666OntoXid6(EditFields& f, const CodePage& cp);
void OverlayXid6OntoId666(EditFields& f, const CodePage& cp);

// --- Small calculators and the length limit. ---

// The volume offered for an amplification box: its value (65536 when below
// 4096 or no number) divided by 4096.
std::u16string AmpDefaultAnswer(std::u16string_view ampBox);
// The amplification for a volume answer: answer × 4096, 16 × 4096 when the
// answer is no number. Not range-checked.
std::u16string AmpFromAnswer(std::u16string_view answer);

// The first maxChars characters of text (UTF-16 units, as the boxes count
// them), never half of a surrogate pair: also a text that fits loses a
// first half left alone at its end.
std::u16string CutToBoxLength(std::u16string_view text, std::size_t maxChars);

}  // namespace quenda
