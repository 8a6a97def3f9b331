// The FRM file: the dialog's first values and the two line orders.
#include "export/frm_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "spc_image.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;

// Builds a row with a fixed ID666 dumper, date and game title, plus the given xid6 marker and
// texts, so each case varies only the xid6 side.
RowTexts Row(std::u16string xid6Marker, std::u16string xid6Dumper, std::u16string xid6Date,
             std::u16string xid6Game) {
  RowTexts t;
  t[kColId6Valid] = u"○";
  t[kColId6Dumper] = u"id6 dumper";
  t[kColId6DumpDate] = u"2001/02/03";
  t[kColId6GameTitle] = u"id6 game";
  t[kColXid6Valid] = std::move(xid6Marker);
  t[kColXid6Dumper] = std::move(xid6Dumper);
  t[kColXid6DumpDate] = std::move(xid6Date);
  t[kColXid6GameTitle] = std::move(xid6Game);
  t[kColFullPath] = u"/a.spc";
  return t;
}

// PrefillFrm takes the xid6 dumper and game title only when the xid6 marker is exactly "○" and the
// text is non-empty; otherwise it takes the ID666 ones. The xid6 date wins whenever it is
// non-empty, marked or not. The maker is always empty.
TEST(PrefillFrm, PrefersXid6TextsWhenTheBlockIsMarked) {
  const struct {
    const char* label;
    RowTexts row;
    std::u16string dumper, date, game;
  } cases[] = {
      {"xid6 marked and filled", Row(u"○", u"x dumper", u"2020/01/01", u"x game"), u"x dumper",
       u"2020/01/01", u"x game"},
      {"xid6 marked, texts empty", Row(u"○", u"", u"", u""), u"id6 dumper", u"2001/02/03",
       u"id6 game"},
      {"xid6 not marked: its date still counts", Row(u"", u"x dumper", u"2020/01/01", u"x game"),
       u"id6 dumper", u"2020/01/01", u"id6 game"},
      {"marker must be exact", Row(u"○ ", u"x dumper", u"", u"x game"), u"id6 dumper",
       u"2001/02/03", u"id6 game"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TagList list;
    // An empty first row puts the focused row at index 1, so the test cannot pass by reading row
    // 0.
    list.Append(RowTexts{});
    list.Append(c.row);
    const FrmFields f = PrefillFrm(list, 1);
    EXPECT_EQ(f.dumper, c.dumper);
    EXPECT_EQ(f.dumpdate, c.date);
    EXPECT_EQ(f.maker, u"");
    EXPECT_EQ(f.gametitle, c.game);
    // With two rows and row 1 focused, the song number is "2".
    EXPECT_EQ(f.songnum, u"2");
  }
}

TEST(PrefillFrm, CountsEveryRowAndNeedsTheFocusedOne) {
  TagList list;
  for (int i = 0; i < 12; ++i) list.Append(Row(u"", u"", u"", u""));
  // Twelve rows with the last one focused give "12". A focused index equal to the row count, or
  // any index into an empty list, throws std::out_of_range.
  EXPECT_EQ(PrefillFrm(list, 11).songnum, u"12");
  EXPECT_THROW(PrefillFrm(list, 12), std::out_of_range);
  EXPECT_THROW(PrefillFrm(TagList(), 0), std::out_of_range);
}

class FrmBytesTest : public testing::Test {
 protected:
  void SetUp() override {
    cp_ = CodePage::Named("CP932");
    ASSERT_NE(cp_, nullptr);
  }
  std::unique_ptr<CodePage> cp_;
};

// Each of the five fields becomes one CRLF-terminated line in the code page. kFrmJapaneseLayout
// keeps the field order and kFrmOriginalLayout reverses it. The emoji, which CP932 lacks, becomes
// one '?'. Any other layout number, here 2 and -1, throws std::invalid_argument.
TEST_F(FrmBytesTest, WritesFiveCrLfLinesInTheLayoutsOrder) {
  const FrmFields abcde{u"A", u"B", u"C", u"D", u"E"};
  const FrmFields japanese{u"作成者", u"2001/02/03", u"", u"ゲーム\U0001F600", u"12"};
  const struct {
    const char* label;
    FrmFields fields;
    int layout;
    std::string bytes;
  } cases[] = {
      {"first layout", abcde, kFrmJapaneseLayout, "A\r\nB\r\nC\r\nD\r\nE\r\n"},
      {"second layout reads from the bottom up", abcde, kFrmOriginalLayout,
       "E\r\nD\r\nC\r\nB\r\nA\r\n"},
      {"all empty", FrmFields{}, kFrmJapaneseLayout, "\r\n\r\n\r\n\r\n\r\n"},
      {"code page bytes, replacement for what it lacks", japanese, kFrmJapaneseLayout,
       "\x8d\xec\x90\xac\x8e\xd2\r\n2001/02/03\r\n\r\n\x83\x51\x81\x5b\x83\x80?\r\n12\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FrmBytes(c.fields, c.layout, *cp_), c.bytes);
  }
  EXPECT_THROW(FrmBytes(abcde, 2, *cp_), std::invalid_argument);
  EXPECT_THROW(FrmBytes(abcde, -1, *cp_), std::invalid_argument);
}

// An existing file is overwritten in full, so its "old" bytes are gone. A path inside a folder
// that does not exist makes SaveFrm return false.
TEST_F(FrmBytesTest, SaveReplacesTheFile) {
  test::TempDir dir;
  const fs::path path = dir.Write("set.frm", "old");
  ASSERT_TRUE(SaveFrm(path, FrmFields{u"A", u"B", u"C", u"D", u"E"}, kFrmOriginalLayout, *cp_));
  const std::string expected = "E\r\nD\r\nC\r\nB\r\nA\r\n";
  EXPECT_EQ(test::ReadAll(path), test::Bytes(expected.begin(), expected.end()));
  EXPECT_FALSE(SaveFrm(dir.path() / "no folder" / "set.frm", FrmFields{}, 0, *cp_));
}

}  // namespace
}  // namespace quenda
