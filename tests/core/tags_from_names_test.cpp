/*
 * Tests TagsFromNames, which matches each requested row against a NamePattern and returns (column,
 * text) cells to set, and ApplyNameTags, which writes those cells and ticks into a TagList. The
 * first test checks which ID666 and xid6 columns a title and a track go into, depending on which
 * block markers the row already holds, and how texts are encoded and cut through the CP932 code
 * page. The second applies the cells inside a Recording and undoes them as one ListStep.
 */
#include "naming/tags_from_names.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core_support.h"

namespace quenda {
namespace {

using test::Cp932;
using Cells = std::vector<std::pair<int, std::u16string>>;
constexpr std::u16string_view kOn = kPresenceMarker;
const std::u16string kMark(kPresenceMarker);

// Sets the file name, a full path under "/set/" built from it, and any extra cells given as column
// and text pairs.
RowTexts Row(std::u16string_view name,
             std::initializer_list<std::pair<int, std::u16string_view>> cells) {
  RowTexts row;
  row[kColFileName] = name;
  row[kColFullPath] = u"/set/" + std::u16string(name);
  for (const auto& [column, text] : cells) row[static_cast<std::size_t>(column)] = text;
  return row;
}

// std::get throws std::bad_variant_access if the text does not parse as a pattern, which fails the
// test.
NamePattern Pattern(std::u16string_view text) {
  return std::get<NamePattern>(ParseNamePattern(text));
}

std::vector<std::size_t> AllRows(const TagList& list) {
  std::vector<std::size_t> rows(list.size());
  for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = r;
  return rows;
}

// Which block a field read from a name goes into, by what the row holds.
TEST(TagsFromNamesTest, FieldsGoIntoTheBlocksTheRowHasOrNeeds) {
  const struct {
    const char* label;
    RowTexts row;
    Cells cells;
  } cases[] = {
      {"both blocks: a field of both goes into both",
       Row(u"03 Song.spc", {{kColId6Valid, kOn}, {kColXid6Valid, kOn}}),
       {{kColXid6OstTrack, u"3"}, {kColId6SongTitle, u"Song"}, {kColXid6SongTitle, u"Song"}}},
      {"no xid6 block: the title into ID666 alone, the track makes the block",
       Row(u"03 Song.spc", {{kColId6Valid, kOn}}),
       {{kColXid6OstTrack, u"3"}, {kColId6SongTitle, u"Song"}, {kColXid6Valid, kMark}}},
      {"no tag at all: an ID666 tag is made for the title",
       Row(u"03 Song.spc", {}),
       {{kColXid6OstTrack, u"3"},
        {kColId6SongTitle, u"Song"},
        {kColId6Valid, kMark},
        {kColXid6Valid, kMark}}},
      {"xid6 block alone: the title into both, ID666 made",
       Row(u"03 Song.spc", {{kColXid6Valid, kOn}}),
       {{kColXid6OstTrack, u"3"},
        {kColId6SongTitle, u"Song"},
        {kColXid6SongTitle, u"Song"},
        {kColId6Valid, kMark}}},
      // 40 bytes in CP932: the ID666 title holds 32, cut on a character.
      {"texts as a write stores them",
       Row(u"01 あいうえおかきくけこさしすせそたちつてと.spc",
           {{kColId6Valid, kOn}, {kColXid6Valid, kOn}}),
       {{kColXid6OstTrack, u"1"},
        {kColId6SongTitle, u"あいうえおかきくけこさしすせそた"},
        {kColXid6SongTitle, u"あいうえおかきくけこさしすせそたちつてと"}}},
      {"a character the code page lacks",
       Row(u"01 Café.spc", {{kColId6Valid, kOn}, {kColXid6Valid, kOn}}),
       {{kColXid6OstTrack, u"1"}, {kColId6SongTitle, u"Caf?"}, {kColXid6SongTitle, u"Caf?"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TagList list;
    list.Append(c.row);
    const std::vector<NameTags> tags =
        TagsFromNames(list, AllRows(list), Pattern(u"%track:2% %title%"), Cp932());
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_TRUE(tags[0].matched);
    // The comparison covers the order of the cells as well as their columns. A marker cell appears
    // only where the row lacked that block.
    EXPECT_EQ(tags[0].cells, c.cells);
  }
}

TEST(TagsFromNamesTest, MatchedRowsAreSetAndTickedInOneUndoableStep) {
  TagList list;
  // 0 matches and changes; 1 does not match; 2 matches and holds it all
  // already; 3 is not asked for.
  list.Append(Row(u"abc-05.spc", {{kColId6Valid, kOn}, {kColXid6Valid, kOn}}));
  list.Append(Row(u"readme.spc", {{kColId6Valid, kOn}}));
  list.Append(Row(u"abc-07.spc", {{kColXid6Valid, kOn}, {kColXid6OstTrack, u"7"}}));
  list.Append(Row(u"abc-09.spc", {{kColXid6Valid, kOn}}));
  // Row 3 is not requested, so it must stay untouched.
  const std::vector<std::size_t> rows = {0, 1, 2};
  const std::vector<NameTags> tags =
      TagsFromNames(list, rows, Pattern(u"%abbr%-%track:2%"), Cp932());
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[1].row, 1u);
  EXPECT_FALSE(tags[1].matched);
  EXPECT_TRUE(tags[1].cells.empty());

  // A copy of the list before the step, compared against after applying and again after undoing.
  const TagList before(list);
  ListStep step;
  {
    // The Recording collects every change ApplyNameTags makes into step until the scope ends, so
    // one Undo reverts them all.
    TagList::Recording recording(list, step);
    ApplyNameTags(list, tags);
  }
  EXPECT_EQ(list.row(0).texts[kColXid6OstTrack], u"5");
  EXPECT_TRUE(list.row(0).checked);
  EXPECT_EQ(list.row(1).texts, before.row(1).texts);
  EXPECT_FALSE(list.row(1).checked);
  EXPECT_EQ(list.row(2).texts, before.row(2).texts);
  EXPECT_FALSE(list.row(2).checked) << "a row the name does not change is not ticked";
  EXPECT_EQ(list.row(3).texts[kColXid6OstTrack], u"");

  // Undo restores every text and clears the ticks that applying set.
  step.Undo(list);
  for (std::size_t r = 0; r < list.size(); ++r) {
    EXPECT_EQ(list.row(r).texts, before.row(r).texts) << r;
    EXPECT_FALSE(list.row(r).checked) << r;
  }
}

}  // namespace
}  // namespace quenda
