#include "tags/columns.h"

#include <gtest/gtest.h>

#include <string>

namespace quenda {
namespace {

// Every column as the header and the tab-separated import know it. Width 0
// marks a column that is not cut to a width.
struct Expected {
  std::u16string_view caption;
  ColumnBlock block;
  ImportRule import;
  int width;
};

constexpr Expected kExpected[kColumnCount] = {
    {u"ファイル名", ColumnBlock::None, ImportRule::Never, 0},
    {u"ID6:有効", ColumnBlock::Id666, ImportRule::Clip, 2},
    {u"ID6:曲名", ColumnBlock::Id666, ImportRule::Clip, 32},
    {u"ID6:ゲーム名", ColumnBlock::Id666, ImportRule::Clip, 32},
    {u"ID6:作曲者", ColumnBlock::Id666, ImportRule::Clip, 32},
    {u"ID6:SPC作成者", ColumnBlock::Id666, ImportRule::Clip, 16},
    {u"ID6:コメント", ColumnBlock::Id666, ImportRule::Clip, 32},
    {u"ID6:作成月日", ColumnBlock::Id666, ImportRule::Clip, 10},
    {u"ID6:時間", ColumnBlock::Id666, ImportRule::Clip, 3},
    {u"ID6:フェード", ColumnBlock::Id666, ImportRule::Clip, 5},
    {u"ID6:SPC作成元", ColumnBlock::Id666, ImportRule::NameNumber, 0},
    {u"ID6:タグ種別", ColumnBlock::Id666, ImportRule::NameNumber, 0},
    {u"XID6有効", ColumnBlock::Xid6, ImportRule::Clip, 2},
    {u"XID6:曲名", ColumnBlock::Xid6, ImportRule::Clip, 256},
    {u"XID6:ゲーム名", ColumnBlock::Xid6, ImportRule::Clip, 256},
    {u"XID6:作曲者", ColumnBlock::Xid6, ImportRule::Clip, 256},
    {u"XID6:SPC作成者", ColumnBlock::Xid6, ImportRule::Clip, 256},
    {u"XID6:コメント", ColumnBlock::Xid6, ImportRule::Clip, 256},
    {u"XID6:作成月日", ColumnBlock::Xid6, ImportRule::Clip, 10},
    {u"XID6:SPC作成元", ColumnBlock::Xid6, ImportRule::NameNumber, 0},
    {u"XID6:サントラ名", ColumnBlock::Xid6, ImportRule::Clip, 256},
    {u"XID6:発売元", ColumnBlock::Xid6, ImportRule::Clip, 256},
    {u"XID6:発売年", ColumnBlock::Xid6, ImportRule::Clip, 4},
    {u"XID6:ディスク", ColumnBlock::Xid6, ImportRule::Clip, 2},
    {u"XID6:トラック", ColumnBlock::Xid6, ImportRule::Clip, 2},
    {u"XID6:トラック(補足)", ColumnBlock::Xid6, ImportRule::Clip, 1},
    {u"XID6:イントロ", ColumnBlock::Xid6, ImportRule::Clip, 8},
    {u"XID6:ループ", ColumnBlock::Xid6, ImportRule::Clip, 8},
    {u"XID6:ループ回数", ColumnBlock::Xid6, ImportRule::Clip, 2},
    {u"XID6:終了", ColumnBlock::Xid6, ImportRule::Clip, 8},
    {u"XID6:フェード", ColumnBlock::Xid6, ImportRule::Clip, 2},
    {u"XID6:ミュート", ColumnBlock::Xid6, ImportRule::Clip, 8},
    {u"XID6:音量倍率", ColumnBlock::Xid6, ImportRule::Clip, 7},
    {u"フルパス", ColumnBlock::None, ImportRule::Never, 0},
};

TEST(ColumnsTest, EachColumnHasItsCaptionBlockAndImportWidth) {
  for (int col = 0; col < kColumnCount; ++col) {
    SCOPED_TRACE("column " + std::to_string(col));
    const ColumnInfo& info = kColumns[col];
    const Expected& want = kExpected[col];
    EXPECT_TRUE(info.caption == want.caption);
    EXPECT_EQ(info.block, want.block);
    EXPECT_EQ(info.import, want.import);
    if (want.import == ImportRule::Clip) {
      EXPECT_EQ(info.importWidth, want.width);
    }
    const bool centred = col == kColId6Valid || col == kColXid6Valid;
    EXPECT_EQ(info.align, centred ? ColumnAlign::Center : ColumnAlign::Left);
  }
}

TEST(ColumnsTest, NamedIndicesPointAtTheirColumns) {
  EXPECT_TRUE(kColumns[kColFileName].caption == u"ファイル名");
  EXPECT_TRUE(kColumns[kColId6TagFormat].caption == u"ID6:タグ種別");
  EXPECT_TRUE(kColumns[kColXid6OstTrackSuffix].caption == u"XID6:トラック(補足)");
  EXPECT_TRUE(kColumns[kColXid6Mute].caption == u"XID6:ミュート");
  EXPECT_TRUE(kColumns[kColFullPath].caption == u"フルパス");
  EXPECT_EQ(kColFullPath, kColumnCount - 1);
}

TEST(ColumnsTest, FormsTellNameColumnsAndMarkersApart) {
  EXPECT_EQ(kColumns[kColId6Emulator].form, ColumnForm::EmulatorName);
  EXPECT_EQ(kColumns[kColXid6Emulator].form, ColumnForm::EmulatorName);
  EXPECT_EQ(kColumns[kColId6TagFormat].form, ColumnForm::TagFormatName);
  EXPECT_EQ(kColumns[kColId6Valid].form, ColumnForm::Marker);
  EXPECT_EQ(kColumns[kColXid6Valid].form, ColumnForm::Marker);
  EXPECT_EQ(kColumns[kColXid6Intro].form, ColumnForm::Time);
  EXPECT_EQ(kColumns[kColXid6Fade].form, ColumnForm::FadeSeconds);
  EXPECT_EQ(kColumns[kColXid6Mute].form, ColumnForm::Mute);
  EXPECT_EQ(kPresenceMarker, std::u16string_view(u"\u25CB"));
}

TEST(ColumnsTest, NameTableTextsStayInsideTheTable) {
  struct Case {
    std::int32_t index;
    std::u16string_view text;
  };
  const Case cases[] = {{0, u"Unknown"}, {2, u"SNES9X"},   {6, u"ZSNES/W"},  {8, u"SNESGT"},
                        {9, u"Text"},    {10, u"Binary"},  {11, u"Unknown"}, {12, u""},
                        {-1, u""},       {INT32_MAX, u""}, {INT32_MIN, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_TRUE(TypeNameText(c.index) == c.text);
  }
}

TEST(ColumnsTest, NamesMapBackToCodesExactlyAndCaseSensitively) {
  struct Case {
    const char* label;
    std::u16string_view text;
    std::int32_t emulator;
    std::int32_t tagFormat;
  };
  const Case cases[] = {
      {"first emulator", u"Unknown", 0, 2},   {"emulator", u"SNES9X", 2, -1},
      {"last emulator", u"SNESGT", 8, -1},    {"lower case", u"snes9x", -1, -1},
      {"trailing space", u"SNES9X ", -1, -1}, {"text layout", u"Text", -1, 0},
      {"binary layout", u"Binary", -1, 1},    {"empty", u"", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(EmulatorCodeOf(c.text), c.emulator);
    EXPECT_EQ(TagFormatOf(c.text), c.tagFormat);
  }
}

}  // namespace
}  // namespace quenda
