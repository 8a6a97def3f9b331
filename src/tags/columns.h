// The 34 columns of a tag list row, described once: the list view, the row
// builder, the write-back, the exports and the imports all read this table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// Columns 1 and 12 hold this when their tag block is present; any other text
// means absent.
inline constexpr std::u16string_view kPresenceMarker = u"○";
// A muted voice in the mute column; every other character is a voice that plays.
inline constexpr char16_t kMutedVoice = u'O';
inline constexpr char16_t kPlayingVoice = u'-';

enum class ColumnAlign : std::uint8_t { Left, Center };

// Which tag block a column belongs to; its cells are empty while the block is absent.
enum class ColumnBlock : std::uint8_t { None, Id666, Xid6 };

// How a column's text is formed from the record.
enum class ColumnForm : std::uint8_t {
  FileName,       // the part of the path after the last delimiter
  FullPath,       // the path exactly as it was handed to the row builder
  Marker,         // kPresenceMarker
  Text,           // a tag text in the code page
  Date,           // "yyyy/mm/dd"
  Decimal,        // a number in decimal
  EmulatorName,   // an emulator name of the name table
  TagFormatName,  // "Text", "Binary" or "Unknown"
  Character,      // the one track-suffix character
  Time,           // "hh:mm:ss" of a tick count
  FadeSeconds,    // "ss" of a tick count, 60 from one minute on
  Mute,           // eight characters, voice 0 first
};

// How the tab-separated import turns a field into the column's text.
enum class ImportRule : std::uint8_t {
  Never,       // the column is never imported
  Clip,        // cut to importWidth bytes, then decoded
  NameNumber,  // a decimal number naming an entry of the column's name list
};

struct ColumnInfo {
  std::u16string_view caption;
  ColumnAlign align;
  ColumnBlock block;
  ColumnForm form;
  ImportRule import;
  std::uint16_t importWidth;  // bytes, for ImportRule::Clip only
};

inline constexpr std::array<ColumnInfo, kColumnCount> kColumns{{
    {u"ファイル名", ColumnAlign::Left, ColumnBlock::None, ColumnForm::FileName, ImportRule::Never,
     0},
    {u"ID6:有効", ColumnAlign::Center, ColumnBlock::Id666, ColumnForm::Marker, ImportRule::Clip, 2},
    {u"ID6:曲名", ColumnAlign::Left, ColumnBlock::Id666, ColumnForm::Text, ImportRule::Clip, 32},
    {u"ID6:ゲーム名", ColumnAlign::Left, ColumnBlock::Id666, ColumnForm::Text, ImportRule::Clip,
     32},
    {u"ID6:作曲者", ColumnAlign::Left, ColumnBlock::Id666, ColumnForm::Text, ImportRule::Clip, 32},
    {u"ID6:SPC作成者", ColumnAlign::Left, ColumnBlock::Id666, ColumnForm::Text, ImportRule::Clip,
     16},
    {u"ID6:コメント", ColumnAlign::Left, ColumnBlock::Id666, ColumnForm::Text, ImportRule::Clip,
     32},
    {u"ID6:作成月日", ColumnAlign::Left, ColumnBlock::Id666, ColumnForm::Date, ImportRule::Clip,
     10},
    {u"ID6:時間", ColumnAlign::Left, ColumnBlock::Id666, ColumnForm::Decimal, ImportRule::Clip, 3},
    {u"ID6:フェード", ColumnAlign::Left, ColumnBlock::Id666, ColumnForm::Decimal, ImportRule::Clip,
     5},
    {u"ID6:SPC作成元", ColumnAlign::Left, ColumnBlock::Id666, ColumnForm::EmulatorName,
     ImportRule::NameNumber, 0},
    {u"ID6:タグ種別", ColumnAlign::Left, ColumnBlock::Id666, ColumnForm::TagFormatName,
     ImportRule::NameNumber, 0},
    {u"XID6有効", ColumnAlign::Center, ColumnBlock::Xid6, ColumnForm::Marker, ImportRule::Clip, 2},
    {u"XID6:曲名", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Text, ImportRule::Clip, 256},
    {u"XID6:ゲーム名", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Text, ImportRule::Clip,
     256},
    {u"XID6:作曲者", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Text, ImportRule::Clip, 256},
    {u"XID6:SPC作成者", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Text, ImportRule::Clip,
     256},
    {u"XID6:コメント", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Text, ImportRule::Clip,
     256},
    {u"XID6:作成月日", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Date, ImportRule::Clip,
     10},
    {u"XID6:SPC作成元", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::EmulatorName,
     ImportRule::NameNumber, 0},
    {u"XID6:サントラ名", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Text, ImportRule::Clip,
     256},
    {u"XID6:発売元", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Text, ImportRule::Clip, 256},
    {u"XID6:発売年", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Decimal, ImportRule::Clip,
     4},
    {u"XID6:ディスク", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Decimal, ImportRule::Clip,
     2},
    {u"XID6:トラック", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Decimal, ImportRule::Clip,
     2},
    {u"XID6:トラック(補足)", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Character,
     ImportRule::Clip, 1},
    {u"XID6:イントロ", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Time, ImportRule::Clip, 8},
    {u"XID6:ループ", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Time, ImportRule::Clip, 8},
    {u"XID6:ループ回数", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Decimal,
     ImportRule::Clip, 2},
    {u"XID6:終了", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Time, ImportRule::Clip, 8},
    {u"XID6:フェード", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::FadeSeconds,
     ImportRule::Clip, 2},
    {u"XID6:ミュート", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Mute, ImportRule::Clip, 8},
    {u"XID6:音量倍率", ColumnAlign::Left, ColumnBlock::Xid6, ColumnForm::Decimal, ImportRule::Clip,
     7},
    {u"フルパス", ColumnAlign::Left, ColumnBlock::None, ColumnForm::FullPath, ImportRule::Never, 0},
}};

// The name table as list texts: emulator codes 0 to 8, then 9 + tag format.
// Empty outside 0 to 11, so an unexpected code never reads past the table.
std::u16string_view TypeNameText(std::int32_t index);
// The emulator code (0-8) whose name equals text exactly; -1 for none.
std::int32_t EmulatorCodeOf(std::u16string_view text);
// The tag format (0 "Text", 1 "Binary", 2 "Unknown") named by text; -1 for none.
std::int32_t TagFormatOf(std::u16string_view text);

}  // namespace quenda
