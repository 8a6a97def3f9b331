// Writing many rows at once gives each row the result, and each file the
// bytes, that writing the rows one after another gives; a file is only ever
// old or new, and the group's temporary files are all flushed before the
// first of them replaces its original.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "spc_image.h"
#include "tags/write_back.h"
#include "text/codepage.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::SpcImage;
using test::TempDir;

enum class Fail { None, Resolve, Writable, Read, CreateTemp, Write, Flush, Permissions, Rename };

// Logs what a group does and in which order.
struct Log {
  std::vector<std::string> calls;
};

class LoggingTemp : public TempFile {
 public:
  LoggingTemp(std::unique_ptr<TempFile> inner, Fail fail, Log& log)
      : inner_(std::move(inner)), fail_(fail), log_(log) {}
  const fs::path& path() const override { return inner_->path(); }
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (fail_ == Fail::Write) {
      // Only the first half of the bytes reaches the real temp file before failure is reported, so
      // a partly written temp exists on disk. The first test then checks that no such file is left
      // behind and that the target matches the row-by-row side.
      inner_->Write(bytes.first(bytes.size() / 2));
      return false;
    }
    return inner_->Write(bytes);
  }
  void StartFlush() override { inner_->StartFlush(); }
  bool FlushAndClose() override {
    log_.calls.push_back("flush");
    // The real flush and close always runs first, because && evaluates left to right. A Flush
    // failure is therefore reported only after the temp file is really closed.
    return inner_->FlushAndClose() && fail_ != Fail::Flush;
  }

 private:
  std::unique_ptr<TempFile> inner_;
  Fail fail_;
  Log& log_;
};

// The real file system, failing for chosen files (by name) at chosen steps.
// Its renames are the plain ones unless syncing is asked for, so that both
// the defaults and the real batch steps are used.
class ChoosyOps : public FileOps {
 public:
  // Failures are chosen by file name alone, so a name fails the same way in both the "one" and
  // "all" folders. The log is shared with every temp file this creates.
  ChoosyOps(std::map<std::string, Fail> fails, bool batchSteps, Log& log)
      : fails_(std::move(fails)), batchSteps_(batchSteps), log_(log) {}
  bool ResolveLinks(const fs::path& p, fs::path& t) override {
    // The chosen failure is checked before the real call, so a failing step never reaches the file
    // system.
    return FailFor(p) != Fail::Resolve && real_.ResolveLinks(p, t);
  }
  bool IsWritable(const fs::path& p) override {
    return FailFor(p) != Fail::Writable && real_.IsWritable(p);
  }
  bool ReadPrefix(const fs::path& p, std::size_t n, std::vector<std::uint8_t>& out,
                  std::optional<FileStamp>* stamp) override {
    return FailFor(p) != Fail::Read && real_.ReadPrefix(p, n, out, stamp);
  }
  std::unique_ptr<TempFile> CreateTempBeside(const fs::path& target) override {
    if (FailFor(target) == Fail::CreateTemp) return nullptr;
    auto inner = real_.CreateTempBeside(target);
    if (!inner) return nullptr;
    // The temp file gets the target's failure, so Write and Flush failures are keyed by the name
    // of the file being replaced.
    return std::make_unique<LoggingTemp>(std::move(inner), FailFor(target), log_);
  }
  bool CopyPermissions(const fs::path& from, const fs::path& to) override {
    // This is matched on the name of from, while the renames below match on to.
    return FailFor(from) != Fail::Permissions && real_.CopyPermissions(from, to);
  }
  bool Rename(const fs::path& from, const fs::path& to) override {
    log_.calls.push_back("rename");
    return FailFor(to) != Fail::Rename && real_.Rename(from, to);
  }
  bool RenameUnsynced(const fs::path& from, const fs::path& to) override {
    // Without batch steps, the base class's default is used, and nothing is logged here.
    if (!batchSteps_) return FileOps::RenameUnsynced(from, to);
    log_.calls.push_back("rename");
    return FailFor(to) != Fail::Rename && real_.RenameUnsynced(from, to);
  }
  bool SyncFolder(const fs::path& folder) override {
    if (!batchSteps_) return FileOps::SyncFolder(folder);
    // Only the folder's last name is logged, for example "sync a" for a folder ending in a.
    log_.calls.push_back("sync " + folder.filename().string());
    return real_.SyncFolder(folder);
  }
  bool Remove(const fs::path& p) override { return real_.Remove(p); }

 private:
  // Names not in the map, and so every "okN.spc", give None, which leaves the real file system to
  // decide.
  Fail FailFor(const fs::path& p) const {
    const auto it = fails_.find(p.filename().string());
    return it == fails_.end() ? Fail::None : it->second;
  }
  std::map<std::string, Fail> fails_;
  bool batchSteps_;
  Log& log_;
  // This is bound once to the system's file operations. Every call that does not fail is forwarded
  // to it.
  FileOps& real_ = SystemFileOps();
};

RowTexts RowFor(const fs::path& path, const std::string& title) {
  RowTexts row;
  row[kColFileName] = FileNameText(path);
  row[kColFullPath] = PathToText(path);
  row[kColId6Valid] = kPresenceMarker;
  // Each char is widened on its own, which gives the intended text only for single-byte titles
  // like the ones used here.
  row[kColId6SongTitle] = std::u16string(title.begin(), title.end());
  row[kColXid6Valid] = kPresenceMarker;
  row[kColXid6OstDisc] = u"2";
  return row;
}

// Rows without a file they were read from: each is written.
std::vector<RowToWrite> Batch(const std::vector<PackedTexts>& rows) {
  std::vector<RowToWrite> batch;
  // The batch holds pointers into rows, so rows must outlive the batch and must not grow while it
  // is in use.
  for (const PackedTexts& row : rows) batch.push_back({&row});
  return batch;
}

std::vector<bool> Written(const std::vector<WriteResult>& results) {
  std::vector<bool> written;
  for (const WriteResult& r : results) written.push_back(r.written);
  return written;
}

class BatchWriteTest : public ::testing::Test {
 protected:
  BatchWriteTest() : cp_(CodePage::Named("CP932")) {}

  // The same files in two folders: one written row by row, one as a batch.
  struct Setup {
    std::vector<PackedTexts> rowByRow, batch;
  };
  // Each file is written into both folders, "one" and "all". "spc" makes an SPC image holding
  // "old" at 0x2E in a 32-byte field, and any other content is written as raw bytes. Each row's
  // paths point into its own folder, so the two Setup lists differ only in folder.
  Setup Make(const std::vector<std::pair<std::string, std::string>>& files,
             const std::vector<std::pair<std::string, std::string>>& rows) {
    Setup s;
    for (const char* side : {"one", "all"}) {
      for (const auto& [name, content] : files) {
        const Bytes bytes = content == "spc" ? SpcImage().Text(0x2E, "old", 32).bytes
                                             : Bytes(content.begin(), content.end());
        dir_.Write(fs::path(side) / name, bytes);
      }
      for (const auto& [name, title] : rows) {
        (std::string(side) == "one" ? s.rowByRow : s.batch)
            .push_back(RowFor(dir_.path() / side / name, title));
      }
    }
    return s;
  }

  std::unique_ptr<CodePage> cp_;
  TempDir dir_;
};

TEST_F(BatchWriteTest, EachRowGetsTheResultAndBytesOfAWriteOnItsOwn) {
  const std::map<std::string, Fail> fails = {
      {"resolve.spc", Fail::Resolve},  {"writable.spc", Fail::Writable}, {"read.spc", Fail::Read},
      {"temp.spc", Fail::CreateTemp},  {"write.spc", Fail::Write},       {"flush.spc", Fail::Flush},
      {"perm.spc", Fail::Permissions}, {"rename.spc", Fail::Rename},
  };
  std::vector<std::pair<std::string, std::string>> files = {{"text.spc", "just text"}};
  std::vector<std::pair<std::string, std::string>> rows;
  // Every failing name exists as a real SPC file, so its failure comes from the chosen step and
  // not from a missing file.
  for (const auto& [name, fail] : fails) files.emplace_back(name, "spc");
  for (int i = 0; i < 140; ++i) {
    const std::string name = "ok" + std::to_string(i) + ".spc";
    files.emplace_back(name, "spc");
    rows.emplace_back(name, "new " + std::to_string(i));
    // The failing files among the good ones, in more than one group.
    if (i % 15 == 0) {
      auto it = fails.begin();
      std::advance(it, (i / 15) % fails.size());
      rows.emplace_back(it->first, "failing");
    }
  }
  rows.emplace_back("text.spc", "not an SPC file");
  // Make never creates this file, so the row names a path that does not exist.
  rows.emplace_back("missing.spc", "no file");
  const Setup s = Make(files, rows);

  // Both passes reuse the same folders. The second pass writes over the first, and both sides stay
  // comparable because they get the same rows.
  for (bool batchSteps : {true, false}) {
    SCOPED_TRACE(batchSteps ? "batch steps of the real file system" : "default batch steps");
    Log log;
    ChoosyOps ops(fails, batchSteps, log);
    std::vector<bool> expected;
    // The expected results come from writing the "one" side row by row through the same failing
    // ops.
    for (const PackedTexts& row : s.rowByRow) expected.push_back(WriteRow(row, *cp_, ops));
    EXPECT_EQ(Written(WriteRows(Batch(s.batch), *cp_, ops)), expected);

    for (const auto& [name, content] : files) {
      SCOPED_TRACE(name);
      EXPECT_EQ(test::ReadAll(dir_.path() / "all" / name),
                test::ReadAll(dir_.path() / "one" / name));
    }
    // No temporary file is left, whatever failed.
    EXPECT_EQ(test::ListFolder(dir_.path() / "all"), test::ListFolder(dir_.path() / "one"));
  }
}

TEST_F(BatchWriteTest, AFileNamedTwiceEndsAsTheLastRowWroteIt) {
  const Setup s = Make({{"same.spc", "spc"}, {"other.spc", "spc"}},
                       {{"same.spc", "first"}, {"other.spc", "middle"}, {"same.spc", "last"}});
  Log log;
  ChoosyOps ops({}, true, log);
  // All three rows report written, even though same.spc appears twice in one batch.
  EXPECT_EQ(Written(WriteRows(Batch(s.batch), *cp_, ops)), (std::vector<bool>{true, true, true}));
  // The row-by-row side is written last, in order, so "last" is the title its same.spc keeps.
  for (const PackedTexts& row : s.rowByRow) ASSERT_TRUE(WriteRow(row, *cp_, ops));
  EXPECT_EQ(test::ReadAll(dir_.path() / "all" / "same.spc"),
            test::ReadAll(dir_.path() / "one" / "same.spc"));
}

TEST_F(BatchWriteTest, EveryFlushComesBeforeTheFirstRenameAndEachFolderIsSyncedOnce) {
  std::vector<std::pair<std::string, std::string>> files, rows;
  for (int i = 0; i < 3; ++i) {
    for (const char* folder : {"a", "b"}) {
      const std::string name = std::string(folder) + "/" + std::to_string(i) + ".spc";
      files.emplace_back(name, "spc");
      rows.emplace_back(name, "new");
    }
  }
  const Setup s = Make(files, rows);
  Log log;
  ChoosyOps ops({}, true, log);
  const std::vector<RowToWrite> batch = Batch(s.batch);
  EXPECT_EQ(Written(WriteRows(batch, *cp_, ops)), std::vector<bool>(6, true));
  // All six temp files are flushed before any rename. Each folder is then synced once, a before b,
  // after every rename.
  const std::vector<std::string> expected = {"flush",  "flush",  "flush",  "flush",  "flush",
                                             "flush",  "rename", "rename", "rename", "rename",
                                             "rename", "rename", "sync a", "sync b"};
  EXPECT_EQ(log.calls, expected);
  for (const RowToWrite& row : batch) {
    const Bytes bytes = test::ReadAll(TextToPath((*row.texts)[kColFullPath]));
    // Make put "old" at 0x2E, so reading "new" there shows that each file was really replaced.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 0x2E, 3), "new");
  }
}

TEST_F(BatchWriteTest, NoRowsWriteNothing) {
  // This uses the overload that takes no file operations. An empty batch gives an empty result
  // list.
  EXPECT_TRUE(WriteRows({}, *cp_).empty());
}

}  // namespace
}  // namespace quenda
