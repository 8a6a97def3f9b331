// The 34 columns of a tag list row, described once: for each, its caption,
// the record field(s) it shows and the form of its text, which says how the
// text is built from the record and stored back. The list view, the row
// builder, the write-back, the edit and fill rules, the exports and the
// imports all read this table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tags/record_fields.h"

namespace quenda {

inline constexpr int kColumnCount = 34;

inline constexpr int kColFileName = 0;
inline constexpr int kColId6Valid = 1;
inline constexpr int kColId6SongTitle = 2;
inline constexpr int kColId6GameTitle = 3;
inline constexpr int kColId6Artist = 4;
inline constexpr int kColId6Dumper = 5;
inline constexpr int kColId6Comment = 6;
inline constexpr int kColId6DumpDate = 7;
inline constexpr int kColId6SongTime = 8;
inline constexpr int kColId6FadeLength = 9;
inline constexpr int kColId6Emulator = 10;
inline constexpr int kColId6TagFormat = 11;
inline constexpr int kColXid6Valid = 12;
inline constexpr int kColXid6SongTitle = 13;
inline constexpr int kColXid6GameTitle = 14;
inline constexpr int kColXid6Artist = 15;
inline constexpr int kColXid6Dumper = 16;
inline constexpr int kColXid6Comment = 17;
inline constexpr int kColXid6DumpDate = 18;
inline constexpr int kColXid6Emulator = 19;
inline constexpr int kColXid6OstTitle = 20;
inline constexpr int kColXid6Publisher = 21;
inline constexpr int kColXid6CopyrightYear = 22;
inline constexpr int kColXid6OstDisc = 23;
inline constexpr int kColXid6OstTrack = 24;
inline constexpr int kColXid6OstTrackSuffix = 25;
inline constexpr int kColXid6Intro = 26;
inline constexpr int kColXid6Loop = 27;
inline constexpr int kColXid6LoopCount = 28;
inline constexpr int kColXid6End = 29;
inline constexpr int kColXid6Fade = 30;
inline constexpr int kColXid6Mute = 31;
inline constexpr int kColXid6Amp = 32;
inline constexpr int kColFullPath = 33;

// The texts of one row, indexed by column.
using RowTexts = std::array<std::u16string, kColumnCount>;

// A block's marker column holds this while the block is present; any other
// text means absent.
inline constexpr std::u16string_view kPresenceMarker = u"○";

enum class ColumnAlign : std::uint8_t { Left, Center };

// The tag block a column belongs to: its cells are empty while the block is
// absent, and they are stored back only while its marker says present.
enum class ColumnBlock : std::uint8_t { None, Id666, Xid6 };

// How a column's text is formed from its record field(s), and stored back:
// a text that is empty, or does not convert, leaves the field absent. In the
// xid6 block a stored value also counts as content, which the chunk needs to
// be written, except where said otherwise.
enum class ColumnForm : std::uint8_t {
  FileName,       // the part of the path after the last delimiter
  FullPath,       // the path exactly as it was handed to the row builder
  Marker,         // kPresenceMarker while the block is present
  Text,           // the tag text up to its first zero byte, in the code page;
                  // stored cut to width bytes on a character boundary (and
                  // its length where the field has one)
  Date,           // "yyyy/mm/dd" while year, month and day are at least 1;
                  // stored when it is a calendar date; never content
  Count,          // decimal, from 0; stored as any integer
  Number,         // decimal, from 1; stored as any integer
  EmulatorName,   // the name of emulator code 0 to 8 (9 to 11 show the tag
                  // format names); stored as the code of an equal name
  TagFormatName,  // "Text", "Binary" or "Unknown"; stored as its format
  Suffix,         // one visible ASCII character up to "z"; its first byte
                  // stored. Lost from the file without the track (partner)
  Time,           // "hh:mm:ss" of a tick count from 1; stored in ticks
  LoopCount,      // decimal from 1, shown only beside a loop (partner);
                  // stored from 2
  FadeSeconds,    // "ss" of a tick count from 1, 60 from one minute on;
                  // stored in ticks from one second
  Mute,           // eight voices, voice 0 first, while one is muted; stored
                  // as the mask of muted voices when there is one
  Amplification,  // decimal, from 1; stored as any integer, content from 1
};

struct ColumnInfo {
  std::u16string_view caption;
  ColumnAlign align = ColumnAlign::Left;
  ColumnBlock block = ColumnBlock::None;
  ColumnForm form = ColumnForm::FileName;
  // The record's fields: a text's buffer, and the number (a value, a code,
  // ticks, a mask, a text's length, a date's year) with a date's month and
  // day.
  CharsField chars = {};
  NumberField number = nullptr;
  NumberField month = nullptr;
  NumberField day = nullptr;
  // Texts: the bytes the tag field stores. Other forms: the characters a
  // text takes as typed into the edit and fill boxes.
  std::uint16_t width = 0;
  // The bytes the tab-separated import keeps of the column's field.
  std::uint16_t importWidth = 0;
  // The column this one is shown or stored with, -1 for none.
  std::int8_t partner = -1;
  // The bulk fill's caption, where it differs from the list's.
  std::u16string_view fillCaption = {};
};

namespace columns {

using A = ColumnAlign;
using B = ColumnBlock;
using F = ColumnForm;
using R = cID666;

constexpr ColumnInfo Id6(std::u16string_view caption, F form, std::uint16_t width,
                         NumberField number = nullptr, CharsField chars = {}) {
  return {caption, A::Left, B::Id666, form, chars, number, nullptr, nullptr, width, width};
}

constexpr ColumnInfo Xid6(std::u16string_view caption, F form, std::uint16_t width,
                          NumberField number, std::int8_t partner = -1) {
  return {caption, A::Left, B::Xid6, form, {}, number, nullptr, nullptr, width, width, partner};
}

// An xid6 text: 255 bytes in the chunk, 256 in the tab-separated text.
constexpr ColumnInfo Xid6Text(std::u16string_view caption, CharsField chars, NumberField length) {
  return {caption, A::Left, B::Xid6, F::Text, chars, length, nullptr, nullptr, 255, 256};
}

constexpr ColumnInfo Date(std::u16string_view caption, B block, NumberField y, NumberField m,
                          NumberField d) {
  return {caption, A::Left, block, F::Date, {}, y, m, d, 10, 10};
}

// The track's suffix: one byte, stored with the track number.
constexpr ColumnInfo Suffix(std::u16string_view caption, CharsField chars, std::int8_t track) {
  return {caption, A::Left, B::Xid6, F::Suffix, chars, nullptr, nullptr, nullptr, 1, 1, track};
}

// The file name and the full path, which belong to no tag block.
constexpr ColumnInfo Path(std::u16string_view caption, F form) {
  return {caption, A::Left, B::None, form};
}

// The marker's "○" is two bytes in the code page.
constexpr ColumnInfo Marker(std::u16string_view caption, B block,
                            std::u16string_view fillCaption = {}) {
  return {caption, A::Center, block, F::Marker, {}, nullptr,
          nullptr, nullptr,   0,     2,         -1, fillCaption};
}

}  // namespace columns

// clang-format off
inline constexpr std::array<ColumnInfo, kColumnCount> kColumns = [] {
  using namespace columns;
  return std::array<ColumnInfo, kColumnCount>{{
      Path(u"ファイル名", F::FileName),
      Marker(u"ID6:有効", B::Id666),
      Id6(u"ID6:曲名",         F::Text,          32, nullptr, kChars<&R::id666_songtitle>),
      Id6(u"ID6:ゲーム名",     F::Text,          32, nullptr, kChars<&R::id666_gametitle>),
      Id6(u"ID6:作曲者",       F::Text,          32, nullptr, kChars<&R::id666_artist>),
      Id6(u"ID6:SPC作成者",    F::Text,          16, nullptr, kChars<&R::id666_dumper>),
      Id6(u"ID6:コメント",     F::Text,          32, nullptr, kChars<&R::id666_comment>),
      Date(u"ID6:作成月日", B::Id666, &R::id666_dumpdate_y, &R::id666_dumpdate_m, &R::id666_dumpdate_d),
      Id6(u"ID6:時間",         F::Count,          3, &R::id666_songtime),
      Id6(u"ID6:フェード",     F::Count,          5, &R::id666_fadelength),
      Id6(u"ID6:SPC作成元",    F::EmulatorName,   0, &R::id666_emulator),
      Id6(u"ID6:タグ種別",     F::TagFormatName,  0, &R::id666_tagformat),
      Marker(u"XID6有効", B::Xid6, u"XID6:有効"),
      Xid6Text(u"XID6:曲名",       kChars<&R::xid6_songtitle>, &R::xid6_songtitle_len),
      Xid6Text(u"XID6:ゲーム名",   kChars<&R::xid6_gametitle>, &R::xid6_gametitle_len),
      Xid6Text(u"XID6:作曲者",     kChars<&R::xid6_artist>,    &R::xid6_artist_len),
      Xid6Text(u"XID6:SPC作成者",  kChars<&R::xid6_dumper>,    &R::xid6_dumper_len),
      Xid6Text(u"XID6:コメント",   kChars<&R::xid6_comment>,   &R::xid6_comment_len),
      Date(u"XID6:作成月日", B::Xid6, &R::xid6_dumpdate_y, &R::xid6_dumpdate_m, &R::xid6_dumpdate_d),
      Xid6(u"XID6:SPC作成元",      F::EmulatorName,   0, &R::xid6_emulator),
      Xid6Text(u"XID6:サントラ名", kChars<&R::xid6_osttitle>,  &R::xid6_osttitle_len),
      Xid6Text(u"XID6:発売元",     kChars<&R::xid6_publisher>, &R::xid6_publisher_len),
      Xid6(u"XID6:発売年",         F::Number,         4, &R::xid6_copyrightyear),
      Xid6(u"XID6:ディスク",       F::Number,         2, &R::xid6_ostdisc),
      Xid6(u"XID6:トラック",       F::Number,         2, &R::xid6_osttrack),
      Suffix(u"XID6:トラック(補足)", kChars<&R::xid6_osttrack_opt>, kColXid6OstTrack),
      Xid6(u"XID6:イントロ",       F::Time,           8, &R::xid6_introduction_len),
      Xid6(u"XID6:ループ",         F::Time,           8, &R::xid6_loop_len),
      Xid6(u"XID6:ループ回数",     F::LoopCount,      2, &R::xid6_loopcount, kColXid6Loop),
      Xid6(u"XID6:終了",           F::Time,           8, &R::xid6_end_len),
      Xid6(u"XID6:フェード",       F::FadeSeconds,    2, &R::xid6_fade_len),
      Xid6(u"XID6:ミュート",       F::Mute,           8, &R::xid6_channeldis),
      Xid6(u"XID6:音量倍率",       F::Amplification,  7, &R::xid6_amp),
      Path(u"フルパス", F::FullPath),
  }};
}();
// clang-format on

// What the rows must agree on, so that a slip in the table fails the build.
constexpr bool ColumnsAgree() {
  for (const ColumnInfo& c : kColumns) {
    const bool path = c.form == ColumnForm::FileName || c.form == ColumnForm::FullPath;
    if (path != (c.block == ColumnBlock::None)) return false;
    switch (c.form) {
      case ColumnForm::FileName:
      case ColumnForm::FullPath:
      case ColumnForm::Marker:
        break;
      case ColumnForm::Text:
        // Room for the terminator after the widest text.
        if (!c.chars || c.width >= c.chars.size) return false;
        break;
      case ColumnForm::Suffix:
        if (!c.chars || c.chars.size < 2 || c.partner < 0) return false;
        break;
      case ColumnForm::Date:
        if (!c.number || !c.month || !c.day) return false;
        break;
      case ColumnForm::LoopCount:
        if (!c.number || c.partner < 0) return false;
        break;
      default:
        if (!c.number) return false;
        break;
    }
  }
  return true;
}
static_assert(ColumnsAgree());

// The name table as list texts: emulator codes 0 to 8, then 9 + tag format.
// Empty outside 0 to 11, so an unexpected code never reads past the table.
std::u16string_view TypeNameText(std::int32_t index);
// The emulator code (0-8) whose name equals text exactly; -1 for none.
std::int32_t EmulatorCodeOf(std::u16string_view text);
// The tag format (0 "Text", 1 "Binary", 2 "Unknown") named by text; -1 for none.
std::int32_t TagFormatOf(std::u16string_view text);

// The column's entry; column must be 0 to kColumnCount - 1.
constexpr const ColumnInfo& Column(int column) {
  return kColumns[static_cast<std::size_t>(column)];
}

// The marker column of a tag block.
constexpr int MarkerColumn(ColumnBlock block) {
  return block == ColumnBlock::Id666 ? kColId6Valid : kColXid6Valid;
}

}  // namespace quenda
