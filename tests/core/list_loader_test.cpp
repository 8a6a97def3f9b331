/*
 * Tests how a ListLoader fills a TagList from folders, single files, playlists and tab-separated
 * text, and how WriteListRows puts edited rows back into their files. The fixture builds a folder
 * of two song images, an empty playlist and an empty text file, plus a second folder holding one
 * plain image. Each test loads through hooks that report progress, failures and questions, then
 * checks the list. The write tests then tick or edit rows, pick them with RowsToWrite, and check
 * both each WriteResult and what is on disk.
 */
#include "intake/list_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core_support.h"
#include "platform/path_text.h"
#include "spc_image.h"
#include "tags/row_texts.h"
#include "tags/write_back.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Cp932;
using test::SpcImage;
using test::TempDir;
using Names = std::vector<std::string>;

// Gives each row's file name column as a plain string, in list order, so a whole load can be
// compared at once.
Names FileNames(const TagList& list) {
  Names names;
  for (std::size_t r = 0; r < list.size(); ++r)
    names.push_back(TextToPath(list.row(r).texts[kColFileName]).string());
  return names;
}

class ListLoaderTest : public ::testing::Test {
 protected:
  // Of the four files under set, only the two images add rows; bad gets a broken playlist link in
  // one test.
  ListLoaderTest() {
    dir_.Write("set/a.spc", SpcImage().Text(0x2E, "A", 32).bytes);
    dir_.Write("set/b.m3u", "");  // lists nothing
    dir_.Write("set/c.spc", SpcImage().Text(0x2E, "C", 32).bytes);
    dir_.Write("set/d.txt", "");  // changes nothing
    dir_.Write("bad/y.spc", SpcImage().bytes);
    // Files as a collection holds them, written long ago: whatever changes
    // them now gives them another time.
    for (const char* name : {"set/a.spc", "set/c.spc"})
      fs::last_write_time(dir_.path() / name,
                          fs::last_write_time(dir_.path() / name) - std::chrono::hours(1));
  }

  TempDir dir_;
  // Starts empty in each test and is shared by every loader the test makes, so later loads see
  // earlier rows.
  TagList list_;
};

TEST_F(ListLoaderTest, RowsAreTheFilesOwnAndComeOnceEach) {
  ListLoader loader(list_, Cp932());
  EXPECT_TRUE(loader.Load(dir_.path() / "set"));
  // Loading the same folder again, and then one of its files, adds nothing: a path already listed
  // is passed over.
  EXPECT_TRUE(loader.Load(dir_.path() / "set"));
  EXPECT_TRUE(loader.Load(dir_.path() / "set" / "a.spc"));
  ASSERT_EQ(FileNames(list_), (Names{"a.spc", "c.spc"}));
  EXPECT_EQ(list_.row(1).texts, *BuildRow(dir_.path() / "set" / "c.spc", Cp932()));
}

TEST_F(ListLoaderTest, HooksHearOfProgressAndCanStop) {
  std::vector<std::size_t> found;
  int steps = 0;
  // Progress returns true on its first call and false on its second, so the load stops after two
  // calls. Scanning hears the four files found under set and agrees.
  ListLoader loader(list_, Cp932(),
                    {.progress = [&](std::size_t, std::size_t) { return ++steps < 2; },
                     .scanning =
                         [&](std::size_t n) {
                           found.push_back(n);
                           return true;
                         }});
  EXPECT_FALSE(loader.Load(dir_.path() / "set"));
  EXPECT_EQ(found, std::vector<std::size_t>{4});
  EXPECT_EQ(steps, 2);
  // Only a.spc got in before the stop, and Load returns false to tell of it.
  EXPECT_EQ(FileNames(list_), Names{"a.spc"});

  // Refusing at the scan stops the load before any row is added, so the one earlier row stays
  // alone.
  ListLoader scanStopped(list_, Cp932(), {.scanning = [](std::size_t) { return false; }});
  EXPECT_FALSE(scanStopped.Load(dir_.path() / "set"));
  EXPECT_EQ(list_.size(), 1u);
}

TEST_F(ListLoaderTest, AnUnreadableImportStopsTheLoadOrIsToldAndPassedOver) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a link to nowhere";
#else
  // A playlist that names nothing readable.
  fs::create_symlink(dir_.path() / "nowhere", dir_.path() / "bad" / "x.m3u");
#endif
  // With no importFailed hook an unreadable playlist throws out of Load. With one, the hook is
  // told the file and the load goes on and returns true.
  ListLoader strict(list_, Cp932());
  EXPECT_THROW(strict.Load(dir_.path() / "bad"), std::runtime_error);
  EXPECT_TRUE(list_.empty()) << "x.m3u comes before y.spc";

  Names told;
  ListLoader lenient(list_, Cp932(),
                     {.importFailed = [&](const fs::path& p, const std::exception&) {
                       told.push_back(p.filename().string());
                     }});
  EXPECT_TRUE(lenient.Load(dir_.path() / "bad"));
  EXPECT_EQ(told, Names{"x.m3u"});
  EXPECT_EQ(FileNames(list_), Names{"y.spc"});
}

TEST_F(ListLoaderTest, TabTextReplacesTextsOnlyWhereTheHookAgrees) {
  ListLoader loader(list_, Cp932());
  ASSERT_TRUE(loader.Load(dir_.path() / "set"));
  // The second tab-separated field of each line lands in that row's song title, so line two sets
  // row 1.
  const fs::path text = dir_.Write("titles.txt", "\tNew A\t\r\n\tNew C\t\r\n");
  // Refused first, so the agreed round starts from unchanged rows. The hook is asked once per
  // file, and a refusal leaves every row as it was.
  for (const bool agree : {false, true}) {
    SCOPED_TRACE(agree ? "agreed" : "refused");
    Names asked;
    ListLoader guarded(list_, Cp932(), {.replaceTexts = [&](const fs::path& p) {
                         asked.push_back(p.filename().string());
                         return agree;
                       }});
    EXPECT_TRUE(guarded.Load(text));
    EXPECT_EQ(asked, Names{"titles.txt"});
    EXPECT_EQ(list_.row(1).texts[kColId6SongTitle], agree ? u"New C" : u"C");
    EXPECT_EQ(list_.ChangedRows(), agree ? 2u : 0u);
  }
}

TEST_F(ListLoaderTest, AddFileTellsOfAFileThatCannotBeRead) {
  Names cannot;
  ListLoader loader(list_, Cp932(), {.cannotOpen = [&](const fs::path& p) {
                      cannot.push_back(p.filename().string());
                    }});
  EXPECT_TRUE(loader.AddFile(dir_.path() / "set" / "a.spc"));
  EXPECT_TRUE(loader.AddFile(dir_.path() / "set" / "a.spc")) << "listed already: nothing to do";
  // A missing file and a folder both make AddFile return false, tell cannotOpen, and add no row.
  EXPECT_FALSE(loader.AddFile(dir_.path() / "set" / "missing.spc"));
  EXPECT_FALSE(loader.AddFile(dir_.path() / "set"));
  EXPECT_EQ(cannot, (Names{"missing.spc", "set"}));
  EXPECT_EQ(FileNames(list_), Names{"a.spc"});
}

TEST_F(ListLoaderTest, WrittenRowsLoseTheirTicksAndFailedOnesKeepThem) {
  ListLoader(list_, Cp932()).Load(dir_.path() / "set");
  // A copy of row 0 pointed at a file that does not exist, appended with no origin.
  RowTexts gone = list_.row(0).texts.Unpack();
  gone[kColFullPath] = PathToText(dir_.path() / "set" / "gone.spc");
  list_.Append(gone);
  for (std::size_t r = 0; r < list_.size(); ++r) list_.SetChecked(r, true);
  list_.SetChecked(1, false);
  list_.SetText(0, kColId6SongTitle, u"new A");

  // Without the ticked-only flag every row is picked; with it only the ticked rows 0 and 2.
  EXPECT_EQ(RowsToWrite(list_, false), (std::vector<std::size_t>{0, 1, 2}));
  const std::vector<std::size_t> picked = RowsToWrite(list_, true);
  ASSERT_EQ(picked, (std::vector<std::size_t>{0, 2}));
  // The write clears the tick of the row it wrote, keeps it on the row that failed, and creates no
  // file for the missing path.
  const std::vector<WriteResult> results = WriteListRows(list_, picked, Cp932());
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].written);
  EXPECT_FALSE(results[0].unchanged);
  EXPECT_FALSE(results[1].written);
  EXPECT_EQ(results[1].failure, WriteFailure::CannotOpen);
  EXPECT_FALSE(list_.row(0).checked);
  EXPECT_TRUE(list_.row(2).checked);
  EXPECT_EQ((*BuildRow(dir_.path() / "set" / "a.spc", Cp932()))[kColId6SongTitle], u"new A");
  EXPECT_FALSE(fs::exists(dir_.path() / "set" / "gone.spc"));
}

// The state of a file as a write must leave it when it has nothing to do.
struct FileState {
  test::Bytes bytes;
  fs::file_time_type modified;
  bool operator==(const FileState&) const = default;
};

// Bytes plus modification time, so even rewriting identical bytes shows as a different state.
FileState StateOf(const fs::path& path) {
  return {test::ReadAll(path), fs::last_write_time(path)};
}

TEST_F(ListLoaderTest, RowsNobodyChangedAreNotWrittenButCountAsWritten) {
  ListLoader(list_, Cp932()).Load(dir_.path() / "set");
  const fs::path a = dir_.path() / "set" / "a.spc";
  const fs::path c = dir_.path() / "set" / "c.spc";
  const FileState before = StateOf(a);
  // Row 0 is ticked but not edited: it counts as written and unchanged, and a.spc keeps its bytes
  // and time.
  list_.SetChecked(0, true);
  list_.SetText(1, kColId6SongTitle, u"new C");

  const std::vector<WriteResult> first = WriteListRows(list_, RowsToWrite(list_, false), Cp932());
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(first[0].written && first[0].unchanged);
  EXPECT_TRUE(first[1].written && !first[1].unchanged);
  EXPECT_FALSE(list_.row(0).checked);
  EXPECT_EQ(StateOf(a), before) << "an unchanged row touched its file";
  EXPECT_EQ((*BuildRow(c, Cp932()))[kColId6SongTitle], u"new C");

  // Once written, the row is what its file holds: written again, nothing
  // happens to the file.
  const FileState written = StateOf(c);
  // After a write the row's texts are what its file holds, so the next write finds row 1 unchanged
  // and leaves c.spc alone.
  const std::vector<WriteResult> again = WriteListRows(list_, RowsToWrite(list_, false), Cp932());
  EXPECT_TRUE(again[1].written && again[1].unchanged);
  EXPECT_EQ(StateOf(c), written);

  // An unchanged row whose file is gone, or changed by someone else, is not
  // written either, and says why.
  const test::Bytes cBytes = test::ReadAll(c);
  fs::remove(c);
  EXPECT_EQ(WriteListRows(list_, RowsToWrite(list_, false), Cp932())[1].failure,
            WriteFailure::CannotOpen);
  // The same bytes in a new file still give ChangedSinceLoad, so the check does not rest on
  // contents alone, and the file is left untouched.
  dir_.Write("set/c.spc", cBytes);
  EXPECT_EQ(WriteListRows(list_, RowsToWrite(list_, false), Cp932())[1].failure,
            WriteFailure::ChangedSinceLoad);
  EXPECT_EQ(test::ReadAll(c), cBytes);

  // A row the tab-separated import changed is a changed row.
  // "○", then the title; an empty line for the second row, which keeps its texts.
  dir_.Write("set/t.txt", "\x81\x9b\tTSV title\t\n\n");
  // With no replaceTexts hook the import replaces row 0's title, and the write then puts it in
  // a.spc.
  ListLoader(list_, Cp932()).Load(dir_.path() / "set" / "t.txt");
  EXPECT_FALSE(WriteListRows(list_, RowsToWrite(list_, false), Cp932())[0].unchanged);
  EXPECT_EQ((*BuildRow(a, Cp932()))[kColId6SongTitle], u"TSV title");
}

TEST_F(ListLoaderTest, AFileChangedSinceLoadingIsNotOverwritten) {
  ListLoader(list_, Cp932()).Load(dir_.path() / "set");
  const fs::path a = dir_.path() / "set" / "a.spc";
  const fs::path c = dir_.path() / "set" / "c.spc";
  // Another program rewrites a.spc in place and puts c.spc's bytes in a
  // new file under its name.
  const test::Bytes otherA = SpcImage().Text(0x2E, "Other A", 32).bytes;
  {
    // a.spc gets other bytes in place. c.spc keeps its bytes but becomes a new file with a new
    // time, the old one having been set an hour back.
    std::ofstream out(a, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(otherA.data()),
              static_cast<std::streamsize>(otherA.size()));
  }
  const test::Bytes sameC = test::ReadAll(c);
  fs::remove(c);
  dir_.Write("set/c.spc", sameC);
  // Both rows carry real edits, so only the change on disk stops their writes.
  for (std::size_t r = 0; r < 2; ++r) list_.SetText(r, kColId6Comment, u"mine");

  const std::vector<WriteResult> results = WriteListRows(list_, RowsToWrite(list_, false), Cp932());
  for (const WriteResult& result : results) {
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.failure, WriteFailure::ChangedSinceLoad);
  }
  EXPECT_EQ(test::ReadAll(a), otherA);
  EXPECT_EQ(test::ReadAll(c), sameC);
  EXPECT_FALSE(WriteFailureText(WriteFailure::ChangedSinceLoad).empty());
}

TEST_F(ListLoaderTest, TwoRowsOfOneFileAreWrittenOneAfterTheOther) {
  ListLoader(list_, Cp932()).Load(dir_.path() / "set" / "a.spc");
  list_.Append(list_.row(0).texts, list_.row(0).origin);
  list_.SetText(0, kColId6Comment, u"first");
  list_.SetText(1, kColId6Comment, u"second");
  // The first write changes a.spc, yet the second row is not refused as changed since load, and
  // the file ends with its comment.
  const std::vector<WriteResult> results = WriteListRows(list_, RowsToWrite(list_, false), Cp932());
  EXPECT_TRUE(results[0].written);
  EXPECT_TRUE(results[1].written) << "the file changed by this write, not by anyone else";
  EXPECT_EQ((*BuildRow(dir_.path() / "set" / "a.spc", Cp932()))[kColId6Comment], u"second");
}

}  // namespace
}  // namespace quenda
