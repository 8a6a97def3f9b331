/*
 * Tests FindRows, which returns the indexes of the TagList rows that a FindQuery selects, along
 * with the column pairing used by the Differs mode. Rows builds a fixed six-row list in which each
 * row exercises one situation: agreeing blocks, a case-only difference, a missing ID666 tag or
 * xid6 chunk, and fade columns that are not paired. A query names a text, one column or
 * kAllColumns, and one of four modes.
 */
#include "tags/find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quenda {
namespace {

using Found = std::vector<std::size_t>;
using Cells = std::initializer_list<std::pair<int, std::u16string_view>>;

// Fills only the listed cells; a later pair for the same column overwrites an earlier one.
RowTexts Row(Cells cells) {
  RowTexts row;
  for (const auto& [column, text] : cells) row[static_cast<std::size_t>(column)] = text;
  return row;
}

// The marker text that shows a block as present, written into the Valid columns.
constexpr std::u16string_view kOn = kPresenceMarker;

// Rows that agree and disagree between their two blocks, and rows without
// one of them.
TagList Rows() {
  TagList list;
  // 0: both blocks, the artist differs only in letter case.
  list.Append(Row({{kColFileName, u"one.spc"},
                   {kColId6Valid, kOn},
                   {kColId6SongTitle, u"Song A"},
                   {kColId6Artist, u"Koji"},
                   {kColXid6Valid, kOn},
                   {kColXid6SongTitle, u"Song A"},
                   {kColXid6Artist, u"koji"}}));
  // 1: both blocks in agreement; the fades in their own units.
  list.Append(Row({{kColFileName, u"two.spc"},
                   {kColId6Valid, kOn},
                   {kColId6SongTitle, u"ゼルダの伝説"},
                   {kColId6DumpDate, u"2019/05/11"},
                   {kColId6FadeLength, u"10000"},
                   {kColXid6Valid, kOn},
                   {kColXid6SongTitle, u"ゼルダの伝説"},
                   {kColXid6DumpDate, u"2019/05/11"},
                   {kColXid6Fade, u"10"}}));
  // 2: no xid6 chunk.
  list.Append(Row({{kColFileName, u"three.spc"},
                   {kColId6Valid, kOn},
                   {kColId6SongTitle, u"song a"},
                   {kColId6Comment, u"note"}}));
  // 3: both blocks; a comment only in the chunk.
  list.Append(Row({{kColFileName, u"four.spc"},
                   {kColId6Valid, kOn},
                   {kColId6SongTitle, u"Ｓｏｎｇ"},
                   {kColXid6Valid, kOn},
                   {kColXid6SongTitle, u"Ｓｏｎｇ"},
                   {kColXid6Comment, u"note"}}));
  // 4: no ID666 tag.
  list.Append(
      Row({{kColFileName, u"five.spc"}, {kColXid6Valid, kOn}, {kColXid6SongTitle, u"Only xid6"}}));
  // 5: both blocks; emulator and date disagree.
  list.Append(Row({{kColFileName, u"six.spc"},
                   {kColId6Valid, kOn},
                   {kColId6Emulator, u"ZSNES"},
                   {kColId6DumpDate, u"2001/01/01"},
                   {kColXid6Valid, kOn},
                   {kColXid6Emulator, u"SNES9X"},
                   {kColXid6DumpDate, u"2001/01/02"}}));
  // Every row gets a full path of "/set/" plus its file name, e.g. "/set/four.spc", which the
  // all-column queries below also search.
  for (std::size_t r = 0; r < list.size(); ++r)
    list.SetText(r, kColFullPath, u"/set/" + std::u16string(list.row(r).texts[kColFileName]));
  return list;
}

// Results are row indexes in ascending order. Contains "/set/f" hits only four.spc and five.spc,
// rows 3 and 4. Differs over all columns finds rows 0, 3 and 5. It skips row 1, whose fades 10000
// and 10 form no pair, and rows 2 and 4, which each lack a block. Empty mode ignores the query
// text, and an empty Contains text is found in every cell.
TEST(FindTest, QueriesFindTheirRows) {
  const TagList list = Rows();
  const struct {
    const char* label;
    FindQuery query;
    Found found;
  } cases[] = {
      {"a whole cell, ASCII case aside", {u"song a", kColId6SongTitle, FindMode::Matches}, {0, 2}},
      {"part of a cell is no match", {u"Song", kColId6SongTitle, FindMode::Matches}, {}},
      {"a match in a column of the other block only",
       {u"Song A", kColXid6SongTitle, FindMode::Matches},
       {0}},
      {"a Japanese text", {u"ゼルダの伝説", kAllColumns, FindMode::Matches}, {1}},
      {"matching nothing finds the empty cells",
       {u"", kColId6SongTitle, FindMode::Matches},
       {4, 5}},
      {"a part of a cell, ASCII case aside",
       {u"ONG", kColId6SongTitle, FindMode::Contains},
       {0, 2}},
      {"a Japanese part", {u"の伝", kColXid6SongTitle, FindMode::Contains}, {1}},
      {"full-width letters are not half-width ones",
       {u"song", kAllColumns, FindMode::Contains},
       {0, 2}},
      {"full-width letters find themselves", {u"Ｓｏｎｇ", kAllColumns, FindMode::Contains}, {3}},
      {"every column, the path included", {u"/set/f", kAllColumns, FindMode::Contains}, {3, 4}},
      {"every column, any cell", {u"note", kAllColumns, FindMode::Contains}, {2, 3}},
      {"a text longer than every cell", {u"Song A and more", kAllColumns, FindMode::Contains}, {}},
      {"no text is in every cell", {u"", kColId6Comment, FindMode::Contains}, {0, 1, 2, 3, 4, 5}},
      {"empty cells of a column", {u"ignored", kColId6Comment, FindMode::Empty}, {0, 1, 3, 4, 5}},
      {"an empty cell anywhere", {u"", kAllColumns, FindMode::Empty}, {0, 1, 2, 3, 4, 5}},
      {"no empty path", {u"", kColFullPath, FindMode::Empty}, {}},
      {"any pair differs; not for a missing block, not for the fades",
       {u"", kAllColumns, FindMode::Differs},
       {0, 3, 5}},
      {"letter case differs", {u"", kColId6Artist, FindMode::Differs}, {0}},
      {"a pair found from its xid6 side", {u"", kColXid6Comment, FindMode::Differs}, {3}},
      {"a pair found from its ID666 side", {u"", kColId6Comment, FindMode::Differs}, {3}},
      {"dates", {u"", kColXid6DumpDate, FindMode::Differs}, {5}},
      {"emulators", {u"", kColId6Emulator, FindMode::Differs}, {5}},
      {"the text is not used", {u"anything", kColId6Emulator, FindMode::Differs}, {5}},
      {"a column of no pair", {u"", kColFileName, FindMode::Differs}, {}},
      {"the fades are no pair", {u"", kColId6FadeLength, FindMode::Differs}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FindRows(list, c.query), c.found);
  }
  // An empty list yields no rows; the query's column and mode are left at their defaults.
  EXPECT_TRUE(FindRows(TagList(), FindQuery{u"x"}).empty());
}

// Out-of-range columns throw std::invalid_argument in all four modes rather than yielding no rows.
TEST(FindTest, AColumnOutsideTheTableIsRefused) {
  const TagList list = Rows();
  for (const int column : {-2, kColumnCount, 1000}) {
    for (const FindMode mode :
         {FindMode::Matches, FindMode::Contains, FindMode::Empty, FindMode::Differs}) {
      EXPECT_THROW(FindRows(list, {u"x", column, mode}), std::invalid_argument) << column;
    }
  }
}

// kColumnPairs must hold these seven pairs in exactly this order. For each column, PairOf and the
// Differs mode accept it only if one of the pairs names it, while Contains fits every column.
TEST(FindTest, PairsAreTheItemsBothBlocksHoldAlike) {
  const ColumnPair expected[] = {
      {kColId6SongTitle, kColXid6SongTitle}, {kColId6GameTitle, kColXid6GameTitle},
      {kColId6Artist, kColXid6Artist},       {kColId6Dumper, kColXid6Dumper},
      {kColId6Comment, kColXid6Comment},     {kColId6DumpDate, kColXid6DumpDate},
      {kColId6Emulator, kColXid6Emulator},
  };
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), kColumnPairs.begin(),
                         kColumnPairs.end()));
  for (int c = 0; c < kColumnCount; ++c) {
    SCOPED_TRACE(c);
    const bool paired =
        std::any_of(std::begin(expected), std::end(expected),
                    [c](const ColumnPair& p) { return p.id666 == c || p.xid6 == c; });
    EXPECT_EQ(PairOf(c).has_value(), paired);
    EXPECT_EQ(FindColumnFits({u"", c, FindMode::Differs}), paired);
    EXPECT_TRUE(FindColumnFits({u"", c, FindMode::Contains}));
  }
  // kAllColumns fits Differs even though no pair names it.
  EXPECT_TRUE(FindColumnFits({u"", kAllColumns, FindMode::Differs}));
}

}  // namespace
}  // namespace quenda
