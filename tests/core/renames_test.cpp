/*
 * Tests planning, running and taking back renames of SPC files after a name pattern filled from
 * their tags. Files are written to a temporary folder and loaded into list_ as the window loads
 * them. PlanRenames gives each row a RenamePlanItem with its source, target and conflict.
 * RunRenames acts only on items without a conflict, through a file-operations object: it returns
 * an outcome for each item it tries and fills done with a record for each rename made. Rows keep
 * their old paths until Follow sets them, and RevertRenames undoes the records, the last first.
 */
#include "naming/renames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core_support.h"
#include "failing_ops.h"
#include "intake/list_loader.h"
#include "platform/path_text.h"
#include "spc_image.h"
#include "tags/row_texts.h"
#include "tags/write_back.h"
#include "text/utf.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Cp932;
using test::ReadAll;
using test::SpcImage;
using test::TempDir;

// The title goes into the 32-byte field at 0x2E, which the %title% pattern reads in these tests.
Bytes Titled(std::string_view title) {
  return SpcImage().Text(0x2E, title, 32).bytes;
}

// A title longer than an ID666 field holds, in the xid6 chunk.
Bytes LongTitled(std::string_view title) {
  // For g's 251-character title the plan takes this text for the new name, as the check of g's
  // target file name shows.
  return SpcImage().Xid6(test::Xid6Text(0x01, title)).bytes;
}

// std::get throws std::bad_variant_access when the text does not parse, which fails the test at
// the call.
NamePattern Pattern(std::u16string_view text) {
  return std::get<NamePattern>(ParseNamePattern(text));
}

// Files loaded as the window loads them: rows that remember their files.
class RenamesTest : public testing::Test {
 protected:
  // Writes the bytes under the temporary folder and returns the path written.
  fs::path Write(const char* relative, const Bytes& bytes) { return dir_.Write(relative, bytes); }
  // relative has "/" between names; the path the system's own separator.
  fs::path Path(const char* relative) const { return (dir_.path() / relative).make_preferred(); }

  // Each call loads one folder into the same list_, so rows from several folders end up in one
  // plan.
  void Load(const char* relative = "set") {
    ListLoader loader(list_, Cp932());
    loader.Load(Path(relative));
  }

  // The row indices 0 to size-1, so every loaded row is planned.
  std::vector<std::size_t> AllRows() const {
    std::vector<std::size_t> rows(list_.size());
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = r;
    return rows;
  }

  // The plan item of the row whose file is at relative.
  const RenamePlanItem& ItemOf(const std::vector<RenamePlanItem>& plan, const char* relative) {
    // from is matched against Path's preferred form, so plan paths must be in that form too.
    // Throwing logic_error turns a missing item into a test error rather than a read of a bad
    // reference.
    for (const RenamePlanItem& item : plan) {
      if (item.from == Path(relative)) return item;
    }
    throw std::logic_error(std::string("no item for ") + relative);
  }

  // The outcome of the item whose file was at relative.
  const RenameOutcome& OutcomeOf(const std::vector<RenamePlanItem>& plan,
                                 const std::vector<RenameOutcome>& outcomes, const char* relative) {
    for (const RenameOutcome& outcome : outcomes) {
      // outcome.item indexes the plan, which leads back to the item's source path.
      if (plan[outcome.item].from == Path(relative)) return outcome;
    }
    throw std::logic_error(std::string("no outcome for ") + relative);
  }

  std::vector<RenamePlanItem> Plan(std::u16string_view pattern = u"%title%") {
    // Plans every row with the given pattern and '_' as the character argument.
    return PlanRenames(list_, AllRows(), Pattern(pattern), u'_');
  }

  // Gives the rows renamed their new paths, as the window does.
  void Follow(const std::vector<RenamePlanItem>& plan, const std::vector<RenameOutcome>& outcomes) {
    // Only outcomes with done set move their rows, so a refused or failed item keeps its row on
    // the old path.
    for (const RenameOutcome& outcome : outcomes) {
      if (outcome.done) list_.SetPath(plan[outcome.item].row, plan[outcome.item].to);
    }
  }

  TempDir dir_;
  TagList list_;
};

// set/ holds one file for each conflict kind, and other/l.spc is titled like a and b.
TEST_F(RenamesTest, ThePlanMarksEachConflict) {
  Write("set/a.spc", Titled("Same"));
  Write("set/b.spc", Titled("Same"));
  Write("set/c.spc", Titled("Taken"));
  dir_.Write("set/Taken.spc", "no SPC file, but a file all the same");
  Write("set/d.spc", Titled(""));
  Write("set/e.spc", Titled("e"));
  // 252 + ".spc" is one byte more than a name holds; 251 fits.
  Write("set/f.spc", LongTitled(std::string(252, 'x')));
  Write("set/g.spc", LongTitled(std::string(251, 'y')));
  Write("set/h.spc", Titled("New"));
  Write("set/i.spc", Titled("Link"));
  // A dangling link takes a name as a file does; where links cannot be
  // made (Windows without the privilege), a file takes it.
  std::error_code noLink;
  // The link points at a path that does not exist, and its name must still count as taken.
  fs::create_symlink(Path("nowhere"), Path("set/Link.spc"), noLink);
  if (noLink) dir_.Write("set/Link.spc", "a file where the link would be");
  Write("set/j.spc", Titled("Alias"));
  // Alias.spc is a second name for j's file. j's target is that name, so it conflicts although it
  // is the same file, while Alias.spc's own row, also titled "Alias", maps to its current name.
  fs::create_hard_link(Path("set/j.spc"), Path("set/Alias.spc"));
  Write("set/k.spc", Titled("   "));
  Write("other/l.spc", Titled("Same"));
  Load("set");
  Load("other");

  // The plan holds an item for every row, whether it has a conflict or not.
  const std::vector<RenamePlanItem> plan = Plan();
  ASSERT_EQ(plan.size(), list_.size());
  const struct {
    const char* from;
    RenameConflict conflict;
    const char* to;  // nullptr for none
  } cases[] = {
      {"set/a.spc", RenameConflict::Duplicate, "set/Same.spc"},
      {"set/b.spc", RenameConflict::Duplicate, "set/Same.spc"},
      {"set/c.spc", RenameConflict::Exists, "set/Taken.spc"},
      {"set/d.spc", RenameConflict::Empty, nullptr},
      {"set/k.spc", RenameConflict::Empty, nullptr},
      {"set/e.spc", RenameConflict::Unchanged, "set/e.spc"},
      {"set/f.spc", RenameConflict::TooLong, nullptr},
      {"set/g.spc", RenameConflict::None, nullptr},
      {"set/h.spc", RenameConflict::None, "set/New.spc"},
      {"set/i.spc", RenameConflict::Exists, "set/Link.spc"},
      {"set/j.spc", RenameConflict::Exists, "set/Alias.spc"},
      {"set/Alias.spc", RenameConflict::Unchanged, "set/Alias.spc"},
      // The same name in another folder: each stays in its own.
      {"other/l.spc", RenameConflict::None, "other/Same.spc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    const RenamePlanItem& item = ItemOf(plan, c.from);
    EXPECT_EQ(item.conflict, c.conflict);
    EXPECT_EQ(list_.row(item.row).texts[kColFullPath], PathToText(Path(c.from)));
    // Targets are left unchecked where the case gives none: d's is checked to be empty below, and
    // g's long path only by its file name.
    if (c.to) {
      EXPECT_EQ(item.to, Path(c.to));
    }
    // Each conflict except None has a text to show.
    EXPECT_EQ(RenameConflictText(c.conflict).empty(), c.conflict == RenameConflict::None);
  }
  EXPECT_EQ(ItemOf(plan, "set/d.spc").to, fs::path());
  EXPECT_EQ(ItemOf(plan, "set/g.spc").to.filename(), std::string(251, 'y') + ".spc");
  // '/' as the character argument must throw invalid_argument.
  EXPECT_THROW(PlanRenames(list_, AllRows(), Pattern(u"%title%"), u'/'), std::invalid_argument);

  // Only the items without a conflict are renamed; a name taken stays as it was.
  const Bytes taken = ReadAll(Path("set/Taken.spc"));
  std::vector<RenameRecord> done;
  // Of all the items only g, h and l have no conflict, so three outcomes come back, all done. c
  // stays in place and Taken.spc keeps its bytes.
  const std::vector<RenameOutcome> outcomes = RunRenames(plan, SystemFileOps(), done);
  EXPECT_EQ(outcomes.size(), 3u);
  for (const RenameOutcome& outcome : outcomes) EXPECT_TRUE(outcome.done);
  EXPECT_EQ(ReadAll(Path("set/Taken.spc")), taken);
  EXPECT_EQ(ReadAll(Path("set/c.spc")), Titled("Taken"));
  EXPECT_TRUE(fs::exists(Path("set/New.spc")));
  EXPECT_TRUE(fs::exists(Path("other/Same.spc")));
  // The Duplicate pair a and b both stay, so no Same.spc appears in set/, while l takes Same.spc
  // in other/.
  EXPECT_FALSE(fs::exists(Path("set/Same.spc")));
}

// The plan sees three free names, then Second.spc appears before the run. The run must refuse that
// rename rather than replace the intruder, and go on with the other two.
TEST_F(RenamesTest, ARenameNeverReplacesAFile) {
  const Bytes a = Titled("First"), b = Titled("Second"), c = Titled("Third");
  Write("set/a.spc", a);
  Write("set/b.spc", b);
  Write("set/c.spc", c);
  Load();
  const std::vector<RenamePlanItem> plan = Plan();
  for (const RenamePlanItem& item : plan) ASSERT_EQ(item.conflict, RenameConflict::None);
  // Another program takes one of the new names after the plan was made.
  const Bytes intruder = {'m', 'i', 'n', 'e'};
  Write("set/Second.spc", intruder);

  std::vector<RenameRecord> done;
  const std::vector<RenameOutcome> outcomes = RunRenames(plan, SystemFileOps(), done);
  ASSERT_EQ(outcomes.size(), 3u);
  const RenameOutcome& refused = OutcomeOf(plan, outcomes, "set/b.spc");
  EXPECT_FALSE(refused.done);
  EXPECT_EQ(refused.failure, RenameFailure::NameTaken);
  // The error names the taken file inside 「」 brackets; it is turned into UTF-8 only for the
  // failure message.
  EXPECT_NE(refused.error.find(u"「Second.spc」"), std::u16string::npos)
      << Utf16ToUtf8(refused.error);

  EXPECT_EQ(ReadAll(Path("set/Second.spc")), intruder);
  EXPECT_EQ(ReadAll(Path("set/b.spc")), b);
  EXPECT_EQ(ReadAll(Path("set/First.spc")), a);
  EXPECT_EQ(ReadAll(Path("set/Third.spc")), c);
  EXPECT_EQ(test::ListFolder(Path("set")),
            (std::vector<std::string>{"First.spc", "Second.spc", "Third.spc", "b.spc"}));
  // There are records only for the two renames made. Each holds the stamp its file has under the
  // new name, and RunRenames leaves the rows on their old paths.
  ASSERT_EQ(done.size(), 2u);
  for (const RenameRecord& record : done) {
    EXPECT_EQ(record.to.parent_path(), Path("set"));
    EXPECT_EQ(std::optional(record.stamp), SystemFileOps().StampOf(record.to));
    EXPECT_EQ(list_.row(record.row).texts[kColFullPath], PathToText(record.from))
        << "the rows are the caller's to change";
  }
}

TEST_F(RenamesTest, FailedRenamesLeaveTheFilesWhereTheyWere) {
  const Bytes a = Titled("First"), b = Titled("Second");
  Write("set/a.spc", a);
  Write("set/b.spc", b);
  Load();
  const std::vector<RenamePlanItem> plan = Plan();

  // FailingOps set to fail at the rename step makes every rename end as Failed with a message,
  // recording nothing and moving no file.
  test::FailingOps refusing(test::FailStep::Rename);
  std::vector<RenameRecord> done;
  std::vector<RenameOutcome> outcomes = RunRenames(plan, refusing, done);
  ASSERT_EQ(outcomes.size(), 2u);
  for (const RenameOutcome& outcome : outcomes) {
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.failure, RenameFailure::Failed);
    EXPECT_FALSE(outcome.error.empty());
  }
  EXPECT_TRUE(done.empty());
  EXPECT_EQ(test::ListFolder(Path("set")), (std::vector<std::string>{"a.spc", "b.spc"}));

  // A file gone since the plan was made is told, and the others go on.
  fs::remove(Path("set/a.spc"));
  // The same plan runs again on the real file system after a.spc is deleted: a is reported Gone, b
  // is still renamed, and done ends with one record.
  outcomes = RunRenames(plan, SystemFileOps(), done);
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(OutcomeOf(plan, outcomes, "set/a.spc").failure, RenameFailure::Gone);
  EXPECT_TRUE(OutcomeOf(plan, outcomes, "set/b.spc").done);
  EXPECT_EQ(test::ListFolder(Path("set")), (std::vector<std::string>{"Second.spc"}));
  EXPECT_EQ(ReadAll(Path("set/Second.spc")), b);
  EXPECT_EQ(done.size(), 1u);
}

// A renamed row is the same row of the same file: not changed, listed under
// its new path only, written there like any other row.
TEST_F(RenamesTest, RenamedRowsFollowTheirFilesWithoutChanging) {
  Write("set/a.spc", Titled("First"));
  Write("set/b.spc", Titled("Second"));
  Load();
  const std::vector<RenamePlanItem> plan = Plan();
  std::vector<RenameRecord> done;
  const std::vector<RenameOutcome> outcomes = RunRenames(plan, SystemFileOps(), done);
  ASSERT_EQ(done.size(), 2u);

  // Recording collects list changes into step while it is in scope, and Follow's SetPath calls
  // must add none.
  ListStep step;
  {
    TagList::Recording recording(list_, step);
    Follow(plan, outcomes);
  }
  EXPECT_TRUE(step.empty()) << "the window makes its own step of the renames";
  for (const RenamePlanItem& item : plan) {
    const TagRow& row = list_.row(item.row);
    EXPECT_EQ(row.texts[kColFullPath], PathToText(item.to));
    // SetPath updates both path columns and the path index, and the row still counts as unchanged,
    // so nothing is queued to write.
    EXPECT_EQ(row.texts[kColFileName], FileNameText(item.to));
    EXPECT_TRUE(list_.IsPathListed(PathToText(item.to)));
    EXPECT_FALSE(list_.IsPathListed(PathToText(item.from)));
    EXPECT_TRUE(row.Unchanged());
  }
  EXPECT_EQ(list_.ChangedRows(), 0u);
  EXPECT_TRUE(RowsToWrite(list_, true).empty()) << "a rename ticks no row";

  // Loading the folder again finds its files listed.
  Load();
  // The reloaded folder holds only the renamed files, which are already listed, so no row is
  // added.
  EXPECT_EQ(list_.size(), 2u);

  // The row remembers its file as it is: a write is not refused as if the
  // file had changed, and lands under the new name.
  const std::size_t first = ItemOf(plan, "set/a.spc").row;
  list_.SetText(first, kColId6SongTitle, u"Retitled");
  const std::vector<std::size_t> rows = {first};
  const std::vector<WriteResult> written = WriteListRows(list_, rows, Cp932());
  ASSERT_EQ(written.size(), 1u);
  // If the write is refused, the failure is printed as a number.
  EXPECT_TRUE(written[0].written) << static_cast<int>(written[0].failure);
  // Rereading from disk under the new name shows the write landed there.
  const auto reread = BuildRow(Path("set/First.spc"), Cp932());
  ASSERT_TRUE(reread.has_value());
  EXPECT_EQ((*reread)[kColId6SongTitle], u"Retitled");
}

// A path set again and again keeps the path index counting right.
TEST_F(RenamesTest, SetPathKeepsThePathIndex) {
  TagList list;
  RowTexts texts;
  texts[kColFullPath] = u"/set/a.spc";
  texts[kColFileName] = u"a.spc";
  // The same path is appended twice with no stamp, so the index must count the rows holding a
  // path, not just note it.
  list.AppendRead(texts, std::nullopt);
  list.AppendRead(texts, std::nullopt);  // the same file listed twice
  list.SetText(1, kColId6SongTitle, u"edited");
  ASSERT_EQ(list.ChangedRows(), 1u);

  list.SetPath(0, "/set/b.spc");
  EXPECT_TRUE(list.IsPathListed(u"/set/a.spc")) << "row 1 still holds it";
  EXPECT_TRUE(list.IsPathListed(u"/set/b.spc"));
  // Setting row 1 to b twice must count it once; otherwise b would stay listed after both rows are
  // removed at the end.
  list.SetPath(1, "/set/b.spc");
  EXPECT_FALSE(list.IsPathListed(u"/set/a.spc"));
  list.SetPath(1, "/set/b.spc");
  // Removing row 0 moves the edited row to index 0.
  list.RemoveRows(std::vector<std::size_t>{0});
  EXPECT_TRUE(list.IsPathListed(u"/set/b.spc"));
  EXPECT_EQ(list.ChangedRows(), 1u) << "the edit stays an edit";
  EXPECT_EQ(list.row(0).texts[kColId6SongTitle], u"edited");
  EXPECT_EQ(list.row(0).texts[kColFileName], u"b.spc");
  list.RemoveRows(std::vector<std::size_t>{0});
  EXPECT_FALSE(list.IsPathListed(u"/set/b.spc"));
}

// Two rounds of renames run: %title% takes a.spc to Middle.spc, Follow moves the row, then %game%
// takes Middle.spc to Last.spc, so done holds two records in that order.
TEST_F(RenamesTest, RenamesAreTakenBackTheLastFirst) {
  const Bytes a = SpcImage().Text(0x2E, "Middle", 32).Text(0x4E, "Last", 32).bytes;
  Write("set/a.spc", a);
  Load();
  std::vector<RenameRecord> done;
  for (const std::u16string_view pattern : {u"%title%", u"%game%"}) {
    const std::vector<RenamePlanItem> plan = Plan(pattern);
    // Without Follow, the second plan would start from the row's old path a.spc, which is gone by
    // then.
    Follow(plan, RunRenames(plan, SystemFileOps(), done));
  }
  ASSERT_EQ(done.size(), 2u);
  ASSERT_EQ(test::ListFolder(Path("set")), (std::vector<std::string>{"Last.spc"}));

  // RevertRenames works from the last record back: outcome 0 undoes record 1 (Last to Middle) and
  // outcome 1 undoes record 0 (Middle to a), with item indexing done.
  const std::vector<RenameOutcome> back = RevertRenames(done, SystemFileOps());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].item, 1u);
  EXPECT_EQ(back[1].item, 0u);
  EXPECT_TRUE(back[0].done && back[1].done);
  EXPECT_EQ(test::ListFolder(Path("set")), (std::vector<std::string>{"a.spc"}));
  EXPECT_EQ(ReadAll(Path("set/a.spc")), a);
}

// Three renames run to A2, B2 and C2. Then A2 is rewritten and b.spc is made anew, and taking back
// must refuse those two, each with its own failure and message, yet still restore c.
TEST_F(RenamesTest, TakingBackRefusesAChangedFileOrATakenNameAndGoesOn) {
  Write("set/a.spc", Titled("A2"));
  Write("set/b.spc", Titled("B2"));
  Write("set/c.spc", Titled("C2"));
  Load();
  const std::vector<RenamePlanItem> plan = Plan();
  std::vector<RenameRecord> done;
  RunRenames(plan, SystemFileOps(), done);
  ASSERT_EQ(done.size(), 3u);

  // A2 is written over since; B2's old name is taken by a new file.
  const Bytes changed = Titled("changed since");
  Write("set/A2.spc", changed);
  // Moving the write time an hour on makes it differ from the time before the rewrite, even where
  // the rewrite falls in the same clock tick.
  fs::last_write_time(Path("set/A2.spc"),
                      fs::last_write_time(Path("set/A2.spc")) + std::chrono::hours(1));
  const Bytes newcomer = {'n', 'e', 'w'};
  Write("set/b.spc", newcomer);

  const std::vector<RenameOutcome> back = RevertRenames(done, SystemFileOps());
  ASSERT_EQ(back.size(), 3u);
  for (const RenameOutcome& outcome : back) {
    SCOPED_TRACE(done[outcome.item].from.string());
    // Outcomes are matched to records through item, not by position, so the expected failure is
    // chosen by the old file name.
    const std::string old = done[outcome.item].from.filename().string();
    const RenameFailure expected = old == "a.spc"   ? RenameFailure::Changed
                                   : old == "b.spc" ? RenameFailure::NameTaken
                                                    : RenameFailure::None;
    EXPECT_EQ(outcome.failure, expected);
    EXPECT_EQ(outcome.done, expected == RenameFailure::None);
    EXPECT_EQ(outcome.error.empty(), expected == RenameFailure::None);
  }
  // A2 and B2 stay under their new names, only c goes back to c.spc, and b.spc is the newcomer's
  // file.
  EXPECT_EQ(test::ListFolder(Path("set")),
            (std::vector<std::string>{"A2.spc", "B2.spc", "b.spc", "c.spc"}));
  EXPECT_EQ(ReadAll(Path("set/A2.spc")), changed);
  EXPECT_EQ(ReadAll(Path("set/B2.spc")), Titled("B2"));
  EXPECT_EQ(ReadAll(Path("set/b.spc")), newcomer);
  EXPECT_EQ(ReadAll(Path("set/c.spc")), Titled("C2"));
}

}  // namespace
}  // namespace quenda
