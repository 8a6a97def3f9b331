/*
 * Tests that a ListStep recorded under a TagList::Recording undoes and redoes list commands
 * exactly, and how rows track texts that differ from their files. Each case fills 200 file-backed
 * rows and records a command or a mix of them. It then compares a Snapshot before, after, and
 * through two rounds of Undo and Redo. A Mirror observer counts rows only from insert, remove and
 * reset notices, so those notices must agree with the list. Other tests cover a history of steps,
 * nested recordings and misuse, rows held by an undone step, and change marks across a write.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tags/tag_list.h"

namespace quenda {
namespace {

// Widens char by char, which works because the text is all ASCII: i = 12 gives u"/set/12.spc".
std::u16string Path(std::size_t i) {
  const std::string path = "/set/" + std::to_string(i) + ".spc";
  return std::u16string(path.begin(), path.end());
}

RowTexts RowFor(std::size_t i) {
  RowTexts row;
  // substr(5) drops the five characters of "/set/", leaving "12.spc" for i = 12.
  row[kColFileName] = Path(i).substr(5);
  row[kColId6SongTitle] = u"title " + Path(i);
  row[kColId6Artist] = u"artist";
  row[kColFullPath] = Path(i);
  return row;
}

// A list of rows read from files: every third ticked, row 7 changed already.
void Fill(TagList& list, std::size_t rows) {
  for (std::size_t i = 0; i < rows; ++i) {
    // Rows from AppendRead have file texts to differ from. i % 3 == 0 ticks rows 0, 3, 6 and so
    // on.
    list.AppendRead(RowFor(i), std::nullopt);
    list.SetChecked(i, i % 3 == 0);
  }
  // Row 7's artist now differs from its file text, so ChangedRows starts at one.
  list.SetText(7, kColId6Artist, u"changed before");
}

// Everything a step must give back, including what the list derives.
struct Snapshot {
  std::vector<RowTexts> texts;
  std::vector<bool> checked, changed;
  std::vector<bool> listed;  // whether each row's path is listed
  std::size_t changedRows = 0;

  bool operator==(const Snapshot&) const = default;
};

Snapshot Snap(const TagList& list) {
  Snapshot s;
  for (std::size_t r = 0; r < list.size(); ++r) {
    const TagRow& row = list.row(r);
    s.texts.push_back(row.texts.Unpack());
    s.checked.push_back(row.checked);
    s.changed.push_back(row.Changed());
  }
  // Paths 0 to 299 cover every path the cases load or set, so a path left listed or unlisted by
  // mistake shows up.
  for (std::size_t i = 0; i < 300; ++i) s.listed.push_back(list.IsPathListed(Path(i)));
  s.changedRows = list.ChangedRows();
  return s;
}

// Follows the notices as a view does and checks they fit the list.
class Mirror : public TagListObserver {
 public:
  // rows_ moves only with notices, so Check catches an insert or removal that was told wrongly or
  // not at all.
  explicit Mirror(const TagList& list) : list_(list), rows_(list.size()) {}

  void RowsInserting(std::size_t first, std::size_t count) override {
    EXPECT_LE(first, rows_);
    // Applied only in RowsInserted, as a view would apply it once told the insert is done.
    pending_ = count;
  }
  void RowsInserted() override { rows_ += pending_; }
  void RowsRemoving(std::size_t first, std::size_t last) override {
    EXPECT_LE(first, last);
    EXPECT_LT(last, rows_);
    // first to last is inclusive: removing rows 3 to 5 holds a count of three.
    pending_ = last - first + 1;
  }
  void RowsRemoved() override { rows_ -= pending_; }
  void Resetting() override {}
  void ResetDone() override { rows_ = list_.size(); }
  void TextsChanged(std::size_t, std::size_t lastRow, int, int) override {
    EXPECT_LT(lastRow, list_.size());
  }
  void ChecksChanged(std::size_t, std::size_t lastRow) override {
    EXPECT_LT(lastRow, list_.size());
  }
  void ChangedRowsCounted(std::size_t count) override { told_ = count; }

  void Check() const {
    EXPECT_EQ(rows_, list_.size());
    EXPECT_EQ(told_, list_.ChangedRows());
  }

 private:
  const TagList& list_;
  std::size_t rows_;
  std::size_t pending_ = 0;
  std::size_t told_ = 1;  // as Fill leaves it
};

std::vector<std::size_t> EveryThird(std::size_t rows) {
  std::vector<std::size_t> out;
  // Starts at 1 and steps by three, so no two picked rows touch and each is its own run: 200 rows
  // give 67 runs.
  for (std::size_t i = 1; i < rows; i += 3) out.push_back(i);
  return out;
}

// Orders of rows rows: as they are, the last first, or each run of three
// turned round (a cycle that is not its own inverse: 0 1 2 -> 1 2 0).
std::vector<std::size_t> Unmoved(std::size_t rows) {
  std::vector<std::size_t> order(rows);
  for (std::size_t i = 0; i < rows; ++i) order[i] = i;
  return order;
}
std::vector<std::size_t> Reversed(std::size_t rows) {
  std::vector<std::size_t> order;
  for (std::size_t i = rows; i-- > 0;) order.push_back(i);
  return order;
}
std::vector<std::size_t> Rotated(std::size_t rows) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < rows; ++i)
    order.push_back(i / 3 * 3 + 2 < rows ? i / 3 * 3 + (i + 1) % 3 : i);
  return order;
}

TEST(ListStepTest, EachCommandIsUndoneAndRedoneExactly) {
  const struct {
    const char* label;
    std::function<void(TagList&)> change;
  } cases[] = {
      {"an edit of a row, which ticks it",
       [](TagList& l) {
         RowTexts texts = l.row(4).texts.Unpack();
         texts[kColId6SongTitle] = u"new";
         texts[kColId6Artist] = u"someone";
         l.SetTexts(4, texts);
         l.SetChecked(4, true);
       }},
      {"a fill from row 5 on", [](TagList& l) { l.FillColumn(5, kColId6Artist, u"all"); }},
      {"a fill that puts back the file's text of row 7",
       [](TagList& l) { l.FillColumn(0, kColId6Artist, u"artist"); }},
      {"one cell twice",
       [](TagList& l) {
         l.SetText(2, kColId6SongTitle, u"first");
         l.SetText(2, kColId6SongTitle, u"second");
       }},
      {"a path changed", [](TagList& l) { l.SetText(3, kColFullPath, Path(299)); }},
      {"a few runs removed",
       [](TagList& l) {
         const std::size_t rows[] = {40, 1, 2, 3, 7, 99};
         l.RemoveRows(rows);
       }},
      {"more runs removed than are told one by one",
       [](TagList& l) { l.RemoveRows(EveryThird(l.size())); }},
      {"the list cleared", [](TagList& l) { l.Clear(); }},
      {"rows loaded",
       [](TagList& l) {
         for (std::size_t i = 200; i < 210; ++i) l.AppendRead(RowFor(i), std::nullopt);
       }},
      {"rows loaded, then one edited and another removed",
       [](TagList& l) {
         for (std::size_t i = 200; i < 205; ++i) l.AppendRead(RowFor(i), std::nullopt);
         // Row 201 is the second row just loaded. After 0 and 202 are removed, row 0 is what was
         // row 1.
         l.SetText(201, kColId6SongTitle, u"imported");
         const std::size_t doomed[] = {0, 202};
         l.RemoveRows(doomed);
         l.AppendRead(RowFor(250), std::nullopt);
         l.SetChecked(0, true);
       }},
      {"nothing changed", [](TagList& l) { l.SetText(0, kColId6Artist, u"artist"); }},
      {"rows sorted", [](TagList& l) { l.Reorder(Rotated(l.size())); }},
      {"an order that moves nothing", [](TagList& l) { l.Reorder(Unmoved(l.size())); }},
      {"an edit, a sort, the same row number edited, a removal, a load and a sort",
       [](TagList& l) {
         l.SetText(3, kColId6SongTitle, u"before the sort");
         l.SetChecked(3, true);
         l.Reorder(Rotated(l.size()));
         // Row 3 now holds another row than before the sort, so each edit must be undone on the
         // row it was made on.
         l.SetText(3, kColId6SongTitle, u"after the sort");
         l.SetText(7, kColId6Artist, u"artist");
         const std::size_t doomed[] = {0, 4, 5};
         l.RemoveRows(doomed);
         for (std::size_t i = 200; i < 203; ++i) l.AppendRead(RowFor(i), std::nullopt);
         l.Reorder(Reversed(l.size()));
         l.SetText(0, kColFullPath, Path(298));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TagList list;
    Fill(list, 200);
    Mirror mirror(list);
    list.SetObserver(&mirror);
    const Snapshot before = Snap(list);
    ListStep step;
    {
      TagList::Recording recording(list, step);
      c.change(list);
    }
    const Snapshot after = Snap(list);
    // A step records something exactly when the list ended up different.
    EXPECT_EQ(step.empty(), after == before);
    for (int round = 0; round < 2; ++round) {
      step.Undo(list);
      EXPECT_TRUE(Snap(list) == before) << "undone, round " << round;
      mirror.Check();
      step.Redo(list);
      EXPECT_TRUE(Snap(list) == after) << "redone, round " << round;
      mirror.Check();
    }
    // mirror, declared after list, is destroyed first, so the list must stop pointing at it.
    list.SetObserver(nullptr);
  }
}

TEST(ListStepTest, AHistoryUndoneAndRedoneInOrderComesBackWhole) {
  TagList list;
  Fill(list, 100);
  std::vector<Snapshot> states{Snap(list)};
  std::vector<ListStep> history;
  const std::function<void(TagList&)> changes[] = {
      [](TagList& l) { l.FillColumn(0, kColId6SongTitle, u"filled"); },
      [](TagList& l) { l.RemoveRows(EveryThird(l.size())); },
      [](TagList& l) {
        for (std::size_t i = 200; i < 220; ++i) l.AppendRead(RowFor(i), std::nullopt);
      },
      [](TagList& l) { l.SetText(10, kColId6Artist, u"edited"); },
      [](TagList& l) { l.Reorder(Rotated(l.size())); },
      [](TagList& l) { l.Clear(); },
      [](TagList& l) { l.AppendRead(RowFor(299), std::nullopt); },
  };
  for (const auto& change : changes) {
    // Each recording ends with its iteration, before the next emplace_back may move the steps.
    history.emplace_back();
    TagList::Recording recording(list, history.back());
    change(list);
    states.push_back(Snap(list));
  }
  // Undoing step k must give back states[k], the state before it; redoing it gives states[k + 1].
  for (std::size_t k = history.size(); k-- > 0;) {
    history[k].Undo(list);
    EXPECT_TRUE(Snap(list) == states[k]) << "undone to " << k;
  }
  for (std::size_t k = 0; k < history.size(); ++k) {
    history[k].Redo(list);
    EXPECT_TRUE(Snap(list) == states[k + 1]) << "redone to " << k + 1;
  }
}

TEST(ListStepTest, StepsOutOfOrderAndNestedRecordingsAreHandled) {
  TagList list;
  Fill(list, 10);
  ListStep outer, inner;
  {
    TagList::Recording recording(list, outer);
    list.SetText(1, kColId6SongTitle, u"outer");
    {
      TagList::Recording nested(list, inner);
      list.SetText(2, kColId6SongTitle, u"inner");
      // While any recording is open, undoing a step or taking the list's contents throws
      // std::logic_error.
      EXPECT_THROW(outer.Undo(list), std::logic_error);
      EXPECT_THROW(list.TakeContents(), std::logic_error);
    }
    EXPECT_TRUE(list.recording());
  }
  EXPECT_FALSE(list.recording());
  // The nested recording took nothing: the edit made inside it went to outer, whose undo restores
  // both rows.
  EXPECT_TRUE(inner.empty());
  // A step is redone only after an undo and undone only once in a row; each misuse throws.
  EXPECT_THROW(outer.Redo(list), std::logic_error);
  outer.Undo(list);
  EXPECT_EQ(list.row(1).texts[kColId6SongTitle], RowFor(1)[kColId6SongTitle]);
  EXPECT_EQ(list.row(2).texts[kColId6SongTitle], RowFor(2)[kColId6SongTitle]);
  EXPECT_THROW(outer.Undo(list), std::logic_error);
}

TEST(ListStepTest, UndoneRowsAreHeldByTheStepAndCounted) {
  TagList list;
  Fill(list, 10);
  ListStep load;
  {
    TagList::Recording recording(list, load);
    for (std::size_t i = 100; i < 150; ++i) list.AppendRead(RowFor(i), std::nullopt);
  }
  // While done, the loaded rows live in the list. Undone, the step holds all 50, and Bytes grows
  // by at least their TagRow storage.
  EXPECT_EQ(load.HeldRows(), 0u);
  const std::size_t done = load.Bytes();
  load.Undo(list);
  EXPECT_EQ(list.size(), 10u);
  EXPECT_EQ(load.HeldRows(), 50u);
  EXPECT_GE(load.Bytes(), done + 50 * sizeof(TagRow));
  load.Redo(list);
  EXPECT_EQ(load.HeldRows(), 0u);
  EXPECT_EQ(list.size(), 60u);
}

// ---- What changed since the file ----

TEST(RowChangesTest, CellsKnowTheirFileTextsUntilAWriteMakesTheRowsNew) {
  TagList list;
  list.AppendRead(RowFor(0), std::nullopt);
  list.Append(RowFor(1));  // no file behind it
  EXPECT_EQ(list.ChangedRows(), 0u);

  list.SetText(0, kColId6SongTitle, u"new");
  list.SetText(1, kColId6SongTitle, u"new");
  const TagRow& row = list.row(0);
  EXPECT_TRUE(row.Changed());
  EXPECT_TRUE(row.CellChanged(kColId6SongTitle));
  EXPECT_FALSE(row.CellChanged(kColId6Artist));
  EXPECT_EQ(row.FileTextOf(kColId6SongTitle), RowFor(0)[kColId6SongTitle]);
  EXPECT_EQ(row.FileTextOf(kColId6Artist), u"artist");
  list.SetText(0, kColId6Artist, u"other");
  list.SetText(0, kColId6Artist, u"artist");
  // Each cell is compared with its file text, so the artist set away and back again is no change.
  const std::vector<CellChange> changes = ChangedCells(row);
  ASSERT_EQ(changes.size(), 1u) << "a cell set back is no change";
  EXPECT_EQ(changes[0].column, kColId6SongTitle);
  EXPECT_EQ(changes[0].before, RowFor(0)[kColId6SongTitle]);
  EXPECT_EQ(changes[0].after, u"new");
  EXPECT_FALSE(list.row(1).Changed()) << "a row without a file is never marked";
  EXPECT_FALSE(list.row(1).Unchanged()) << "but always written";
  EXPECT_EQ(list.ChangedRows(), 1u);

  // Back to the file's text: no longer changed.
  list.SetText(0, kColId6SongTitle, RowFor(0)[kColId6SongTitle]);
  EXPECT_TRUE(list.row(0).Unchanged());
  EXPECT_EQ(list.ChangedRows(), 0u);

  // A write: the row's file now holds what it shows; an undo after it makes
  // the row differ from that.
  ListStep edit;
  {
    TagList::Recording recording(list, edit);
    list.SetText(0, kColId6Artist, u"written");
  }
  EXPECT_EQ(list.ChangedRows(), 1u);
  // A RowOrigin set as after a write takes the row's texts as its file's, so nothing counts as
  // changed.
  list.SetOrigin(0, RowOrigin{});
  EXPECT_EQ(list.ChangedRows(), 0u);
  EXPECT_FALSE(list.row(0).CellChanged(kColId6Artist));
  // The undo puts back "artist", which now differs from the file text "written", so the row is
  // changed again.
  edit.Undo(list);
  EXPECT_TRUE(list.row(0).CellChanged(kColId6Artist));
  EXPECT_EQ(list.row(0).FileTextOf(kColId6Artist), u"written");
  EXPECT_EQ(list.ChangedRows(), 1u);
  list.RemoveRows(std::vector<std::size_t>{0});
  EXPECT_EQ(list.ChangedRows(), 0u);
}

}  // namespace
}  // namespace quenda
