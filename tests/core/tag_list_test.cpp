/*
 * Tests TagList, a row store that keeps a per-path index in step with its rows, and the notices it
 * sends to a TagListObserver. Most tests build rows with RowFor and edit them through Append,
 * RemoveRows, Reorder, SetText, Clear or TakeContents. They then check row order through Titles
 * and check IsPathListed against the paths that should remain. One test makes random edits and
 * compares the index with a plain scan of the rows after each one. The observer tests attach a Log
 * and compare the exact notice lines each edit produces, including how a Batch merges notices and
 * when a reset replaces per-row notices.
 */
#include "tags/tag_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quenda {
namespace {

// Builds a row with only the file name, title and full path set. IsPathListed looks up the full
// path, and Titles reads back the title to tell rows apart.
RowTexts RowFor(std::u16string_view path, std::u16string_view title = u"") {
  RowTexts row;
  row[kColFileName] = u"name";
  row[kColId6SongTitle] = title;
  row[kColFullPath] = path;
  return row;
}

using TitleList = std::vector<std::u16string>;

// Lists the titles in row order, so one comparison checks both which rows remain and where they
// sit.
TitleList Titles(const TagList& list) {
  TitleList out;
  for (std::size_t i = 0; i < list.size(); ++i)
    out.emplace_back(list.row(i).texts[kColId6SongTitle]);
  return out;
}

TEST(TagListTest, AppendedRowsAreUncheckedAndListedByExactPath) {
  TagList list;
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(list.IsPathListed(u""));
  // Append returns the index of the new row, which is the end of the list.
  EXPECT_EQ(list.Append(RowFor(u"/a/Song.spc", u"one")), 0u);
  EXPECT_EQ(list.Append(RowFor(u"/a/other.spc", u"two")), 1u);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list.row(0).checked);
  EXPECT_EQ(list.row(1).texts[kColId6SongTitle], u"two");

  struct Case {
    std::u16string_view path;
    bool listed;
  };
  // The path lookup is an exact match: another case, a trailing space, a missing extension or a
  // doubled slash all count as unlisted.
  const Case cases[] = {{u"/a/Song.spc", true},
                        {u"/a/other.spc", true},
                        {u"/a/song.spc", false},
                        {u"/a/Song.spc ", false},
                        {u"/a/Song", false},
                        {u"/a//Song.spc", false},
                        {u"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.path)));
    EXPECT_EQ(list.IsPathListed(c.path), c.listed);
  }
  // Reading a row past the end throws rather than returning anything.
  EXPECT_THROW(list.row(2), std::out_of_range);
}

TEST(TagListTest, DuplicatePathStaysListedUntilItsLastRowGoes) {
  TagList list;
  list.Append(RowFor(u"/dup.spc", u"first"));
  list.Append(RowFor(u"/other.spc", u"other"));
  list.Append(RowFor(u"/dup.spc", u"second"));
  const std::size_t first[] = {0};
  list.RemoveRows(first);
  // The path still has one row, so removing one of two rows with the same path must not drop it
  // from the index.
  EXPECT_TRUE(list.IsPathListed(u"/dup.spc"));
  EXPECT_EQ(Titles(list), (TitleList{u"other", u"second"}));
  // After the first removal the later rows shift down, so the second "/dup.spc" row is now at
  // index 1.
  const std::size_t second[] = {1};
  list.RemoveRows(second);
  EXPECT_FALSE(list.IsPathListed(u"/dup.spc"));
  EXPECT_TRUE(list.IsPathListed(u"/other.spc"));
}

TEST(TagListTest, RemoveRowsTakesAnyOrderAndKeepsTheRestInOrder) {
  struct Case {
    const char* label;
    std::vector<std::size_t> indices;
    TitleList left;
  };
  // Indices name rows as they stood before the call. A repeated index counts once, and indices at
  // or past the size are ignored, so "past the end ignored" removes only row 4.
  const Case cases[] = {
      {"sorted", {1, 3}, {u"0", u"2", u"4"}},
      {"unsorted", {3, 0, 4}, {u"1", u"2"}},
      {"repeated", {2, 2, 2}, {u"0", u"1", u"3", u"4"}},
      {"past the end ignored", {4, 5, 100}, {u"0", u"1", u"2", u"3"}},
      {"nothing", {}, {u"0", u"1", u"2", u"3", u"4"}},
      {"everything", {4, 3, 2, 1, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TagList list;
    for (char16_t i = u'0'; i < u'5'; ++i) {
      const std::u16string n(1, i);
      list.Append(RowFor(u"/" + n, n));
      // Rows 1 and 3 are ticked, so the later check can tell whether ticks move with their rows.
      list.SetChecked(list.size() - 1, i == u'1' || i == u'3');
    }
    list.RemoveRows(c.indices);
    EXPECT_EQ(Titles(list), c.left);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::u16string_view title = list.row(i).texts[kColId6SongTitle];
      EXPECT_EQ(list.row(i).checked, title == u"1" || title == u"3") << "checks travel with rows";
      EXPECT_EQ(list.row(i).texts[kColFullPath], u"/" + std::u16string(title));
    }
    // The path of each removed row must leave the index, and the path of each kept row must stay.
    for (char16_t i = u'0'; i < u'5'; ++i) {
      const std::u16string n(1, i);
      const bool kept = std::find(c.left.begin(), c.left.end(), n) != c.left.end();
      EXPECT_EQ(list.IsPathListed(u"/" + n), kept) << "path /" << static_cast<char>(i);
    }
  }
}

TEST(TagListTest, ReorderTakesOnlyAPermutationOfTheRows) {
  struct Case {
    const char* label;
    std::vector<std::size_t> order;
    bool valid;
    TitleList titles;
  };
  // Only an order that names every row index exactly once is taken. An order that is shorter,
  // longer, repeating or out of range throws std::invalid_argument.
  const Case cases[] = {
      {"reversed", {3, 2, 1, 0}, true, {u"d", u"c", u"b", u"a"}},
      {"one pair swapped", {0, 2, 1, 3}, true, {u"a", u"c", u"b", u"d"}},
      {"as they are", {0, 1, 2, 3}, true, {u"a", u"b", u"c", u"d"}},
      {"a row left out", {3, 2, 1}, false, {}},
      {"a row too many", {3, 2, 1, 0, 0}, false, {}},
      {"a row twice, another missing", {0, 1, 1, 3}, false, {}},
      {"an index past the end", {0, 1, 2, 4}, false, {}},
      {"nothing for four rows", {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TagList list;
    for (const char16_t* name : {u"a", u"b", u"c", u"d"})
      list.AppendRead(RowFor(std::u16string(u"/") + name, name), std::nullopt);
    // Row "b" gets a tick and row "c" an edited artist, so after reordering the tick and the
    // change mark can be traced to their own rows.
    list.SetChecked(1, true);
    list.SetText(2, kColId6Artist, u"changed");
    const TitleList before = Titles(list);
    if (!c.valid) {
      EXPECT_THROW(list.Reorder(c.order), std::invalid_argument);
      // A refused order leaves the rows exactly as they were.
      EXPECT_EQ(Titles(list), before) << "nothing changes";
      continue;
    }
    list.Reorder(c.order);
    EXPECT_EQ(Titles(list), c.titles);
    // Each row carries its tick, its change and its path along.
    for (std::size_t r = 0; r < list.size(); ++r) {
      const TagRow& row = list.row(r);
      EXPECT_EQ(row.checked, row.texts[kColId6SongTitle] == u"b");
      EXPECT_EQ(row.Changed(), row.texts[kColId6SongTitle] == u"c");
      EXPECT_EQ(row.texts[kColFullPath], u"/" + std::u16string(row.texts[kColId6SongTitle]));
      EXPECT_TRUE(list.IsPathListed(row.texts[kColFullPath]));
    }
    // The one edit is still counted once after the rows have moved.
    EXPECT_EQ(list.ChangedRows(), 1u);
  }
  TagList empty;
  // An empty list takes an empty order as valid.
  empty.Reorder({});
  EXPECT_TRUE(empty.empty());
}

TEST(TagListTest, SetTextOnThePathColumnMovesTheIndexEntry) {
  TagList list;
  list.Append(RowFor(u"/old.spc"));
  list.Append(RowFor(u"/same.spc"));
  list.Append(RowFor(u"/same.spc"));

  // Changing the path text removes the old path from the index and adds the new one.
  list.SetText(0, kColFullPath, u"/new.spc");
  EXPECT_FALSE(list.IsPathListed(u"/old.spc"));
  EXPECT_TRUE(list.IsPathListed(u"/new.spc"));
  EXPECT_EQ(list.row(0).texts[kColFullPath], u"/new.spc");

  // Setting the text it already has changes nothing.
  list.SetText(0, kColFullPath, u"/new.spc");
  // If the repeated SetText had counted the path twice, removing this row would leave "/new.spc"
  // listed.
  const std::size_t first[] = {0};
  list.RemoveRows(first);
  EXPECT_FALSE(list.IsPathListed(u"/new.spc"));

  // One of two rows with the same path moves away; the other keeps it listed.
  list.SetText(0, kColFullPath, u"/moved.spc");
  EXPECT_TRUE(list.IsPathListed(u"/same.spc"));
  EXPECT_TRUE(list.IsPathListed(u"/moved.spc"));

  // Other columns leave the index alone.
  list.SetText(1, kColId6SongTitle, u"/same.spc2");
  // Path-like text in the title or file-name column is never added to the index.
  list.SetText(1, kColFileName, u"/x.spc");
  EXPECT_TRUE(list.IsPathListed(u"/same.spc"));
  EXPECT_FALSE(list.IsPathListed(u"/x.spc"));
  EXPECT_EQ(list.row(1).texts[kColId6SongTitle], u"/same.spc2");

  // Row 5 and column kColumnCount are both out of range. The call throws before the index changes,
  // as the unlisted "/z" shows.
  EXPECT_THROW(list.SetText(5, kColFullPath, u"/z"), std::out_of_range);
  EXPECT_THROW(list.SetText(0, kColumnCount, u"/z"), std::out_of_range);
  EXPECT_FALSE(list.IsPathListed(u"/z"));
}

TEST(TagListTest, ClearForgetsRowsAndPaths) {
  TagList list;
  list.Append(RowFor(u"/a.spc"));
  list.Append(RowFor(u"/a.spc"));
  list.Clear();
  EXPECT_EQ(list.size(), 0u);
  EXPECT_FALSE(list.IsPathListed(u"/a.spc"));
  // After Clear, a fresh row with an old path starts its count from zero, so one removal unlists
  // the path again.
  list.Append(RowFor(u"/a.spc"));
  const std::size_t only[] = {0};
  list.RemoveRows(only);
  EXPECT_FALSE(list.IsPathListed(u"/a.spc")) << "counts start again from zero after Clear";
}

TEST(TagListTest, ClearingALargeListForgetsEverythingAtOnce) {
  // Its contents can be taken out to be freed elsewhere; the list itself
  // is empty and usable at once.
  TagList list;
  list.Reserve(6000);  // room for half: the rest grows as usual
  for (int i = 0; i < 12000; ++i) {
    // Each path is "/set/", a letter chosen by i modulo 26, a slash, then i in decimal, so all
    // 12000 paths differ.
    std::u16string path = u"/set/" + std::u16string(1, u'a' + i % 26) + u"/";
    for (char c : std::to_string(i)) path += static_cast<char16_t>(c);
    list.Append(RowFor(path));
  }
  // TakeContents hands over the rows and leaves the list empty. The path index empties with them,
  // as the next check shows.
  const TagList::Contents taken = list.TakeContents();
  EXPECT_EQ(taken.rows.size(), 12000u);
  EXPECT_EQ(list.size(), 0u);
  EXPECT_FALSE(list.IsPathListed(u"/set/a/0"));
  list.Append(RowFor(u"/set/a/0"));
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(list.IsPathListed(u"/set/a/0"));
}

// Random edits, after each of which the index must agree with a plain scan
// of the rows.
TEST(TagListTest, IndexAgreesWithTheRowsAfterRandomEdits) {
  // A fixed seed makes every run perform the same edits.
  std::mt19937 rng(20190511);
  // Both "/a" and "/A" are used, so an index that folded case would disagree with the scan.
  const std::u16string paths[] = {u"/a", u"/b", u"/c", u"/A", u"/d"};
  // Returns a uniform index from 0 to n - 1.
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  TagList list;
  for (int step = 0; step < 2000; ++step) {
    // An empty list can only be appended to, since pick(1) is always 0. Otherwise the five
    // branches are equally likely, and path edits get two of them.
    switch (pick(list.empty() ? 1 : 5)) {
      case 0:
        list.Append(RowFor(paths[pick(5)]));
        break;
      case 1:
      case 2:
        list.SetText(pick(list.size()), kColFullPath, paths[pick(5)]);
        break;
      case 3: {
        std::vector<std::size_t> doomed;
        // Picks zero to two indices. Each can equal the size and so lie past the end, which
        // RemoveRows must ignore.
        for (std::size_t k = pick(3); k > 0; --k) doomed.push_back(pick(list.size() + 1));
        list.RemoveRows(doomed);
        break;
      }
      default:
        // Clears on about one in twenty of these steps, so the list grows between clears.
        if (pick(20) == 0) list.Clear();
        break;
    }
    for (const std::u16string& path : paths) {
      bool scanned = false;
      for (std::size_t i = 0; i < list.size(); ++i)
        scanned = scanned || list.row(i).texts[kColFullPath] == path;
      ASSERT_EQ(list.IsPathListed(path), scanned) << "step " << step;
    }
  }
}

// Writes down what the list tells its observer, one line per notice.
class Log : public TagListObserver {
 public:
  void RowsInserting(std::size_t first, std::size_t count) override {
    Add("inserting " + std::to_string(first) + "+" + std::to_string(count));
  }
  void RowsInserted() override { Add("inserted"); }
  void RowsRemoving(std::size_t first, std::size_t last) override {
    Add("removing " + std::to_string(first) + "-" + std::to_string(last));
  }
  void RowsRemoved() override { Add("removed"); }
  void Resetting() override { Add("resetting"); }
  void ResetDone() override { Add("reset"); }
  void TextsChanged(std::size_t firstRow, std::size_t lastRow, int firstColumn,
                    int lastColumn) override {
    Add("texts rows " + std::to_string(firstRow) + "-" + std::to_string(lastRow) + " columns " +
        std::to_string(firstColumn) + "-" + std::to_string(lastColumn));
  }
  void ChecksChanged(std::size_t firstRow, std::size_t lastRow) override {
    Add("checks " + std::to_string(firstRow) + "-" + std::to_string(lastRow));
  }

  // Returns the lines so far and empties the log, so each case sees only its own notices.
  std::vector<std::string> Take() { return std::exchange(lines_, {}); }

 private:
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  std::vector<std::string> lines_;
};

using Lines = std::vector<std::string>;

TEST(TagListObserverTest, EveryChangeIsToldOnceAndUnchangedCellsNotAtAll) {
  TagList list;
  Log log;
  list.SetObserver(&log);
  for (int i = 0; i < 5; ++i) list.Append(RowFor(u"/" + std::u16string(1, u'a' + i)));
  // Each append sends two notices, inserting then inserted, so five appends give ten lines.
  EXPECT_EQ(log.Take().size(), 10u);

  const struct {
    const char* label;
    std::function<void()> change;
    Lines told;
  } cases[] = {
      {"one text", [&] { list.SetText(1, kColId6Artist, u"x"); }, {"texts rows 1-1 columns 4-4"}},
      {"a tick", [&] { list.SetChecked(2, true); }, {"checks 2-2"}},
      {"the same tick again", [&] { list.SetChecked(2, true); }, {}},
      {"a row's texts, some changed",
       [&] {
         // The unpacked row changes in two columns. SetTexts sends one notice whose column range
         // runs from the first changed column to the last, not one notice per column.
         RowTexts texts = list.row(3).texts.Unpack();
         texts[kColId6GameTitle] = u"g";
         texts[kColXid6Amp] = u"65536";
         list.SetTexts(3, texts);
       },
       {"texts rows 3-3 columns 3-32"}},
      {"a row's texts as they are", [&] { list.SetTexts(3, list.row(3).texts.Unpack()); }, {}},
      {"a batch: one rectangle for texts, one for ticks",
       [&] {
         // While the Batch lives, notices are held. When it ends, texts are reported as one
         // rectangle covering every changed cell and ticks as one row range: rows 1 to 4 and rows
         // 0 to 3 here.
         TagList::Batch batch(list);
         list.SetText(4, kColId6Comment, u"c");
         list.SetText(1, kColXid6Mute, u"O-------");
         list.SetChecked(0, true);
         list.SetChecked(3, true);
       },
       {"texts rows 1-4 columns 6-31", "checks 0-3"}},
      {"a fill from row 2",
       [&] { list.FillColumn(2, kColId6Dumper, u"d"); },
       {"texts rows 2-4 columns 5-5", "checks 4-4"}},
      {"reordered, after a batch's texts so far",
       [&] {
         // A reorder inside a Batch first sends the text notice held so far, then a reset, so
         // nothing is left to send when the Batch ends.
         TagList::Batch batch(list);
         list.SetText(0, kColId6Comment, u"before");
         const std::size_t order[] = {4, 3, 2, 1, 0};
         list.Reorder(order);
       },
       {"texts rows 0-0 columns 6-6", "resetting", "reset"}},
      {"an order that moves nothing",
       [&] {
         // An order that leaves every row in place sends no notice.
         const std::size_t order[] = {0, 1, 2, 3, 4};
         list.Reorder(order);
       },
       {}},
      {"two runs removed, the lower one first",
       [&] {
         // Rows 3 and 4 form one run and row 0 another. The higher run is reported and removed
         // first, so the lower run's indices are still right when it is reported.
         const std::size_t rows[] = {0, 3, 4};
         list.RemoveRows(rows);
       },
       {"removing 3-4", "removed", "removing 0-0", "removed"}},
      {"cleared", [&] { list.Clear(); }, {"resetting", "reset"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    c.change();
    EXPECT_EQ(log.Take(), c.told);
  }
  EXPECT_EQ(list.size(), 0u);
}

TEST(TagListObserverTest, ManyScatteredRunsAreToldAsOneReset) {
  TagList list;
  for (int i = 0; i < 400; ++i) list.Append(RowFor(u"/" + std::u16string(1, u'a' + i % 26)));
  Log log;
  list.SetObserver(&log);
  std::vector<std::size_t> everyOther;
  // This makes 200 separate single-row runs. Rather than 200 removal pairs, the observer gets one
  // reset.
  for (std::size_t i = 0; i < 400; i += 2) everyOther.push_back(i);
  list.RemoveRows(everyOther);
  EXPECT_EQ(log.Take(), (Lines{"resetting", "reset"}));
  ASSERT_EQ(list.size(), 200u);
  // The even rows are gone, so the first row left has path "/b" and the last is the old row 399.
  EXPECT_EQ(list.row(0).texts[kColFullPath], u"/b");
  EXPECT_EQ(list.row(199).texts[kColFullPath], u"/" + std::u16string(1, u'a' + 399 % 26));
}

}  // namespace
}  // namespace quenda
