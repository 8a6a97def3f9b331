// A write killed at any moment never loses a file: a child process writes a
// batch of SPC files and is killed with SIGKILL, at every step of the
// rewrite in turn and after delays spread over the whole batch; each file is
// then entirely its old bytes or entirely its new ones. The temporary file a
// kill leaves behind is never taken for a file of the user's and is removed
// by the next write once its process is gone, but never while it lives.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core_support.h"
#include "intake/file_kind.h"
#include "intake/open_driver.h"
#include "spc_image.h"
#include "tags/id666.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::SpcImage;
using test::TempDir;

// The real file system, with a numbered kill point before and after every
// step of a rewrite and between the pieces of the temporary file's content.
// At the chosen point the process stops itself, so the parent can kill it
// exactly there.
class StoppingOps : public FileOps {
 public:
  explicit StoppingOps(int stopAt) : stopAt_(stopAt) {}

  void Point() {
    if (reached_++ == stopAt_) ::raise(SIGSTOP);
  }

  bool ResolveLinks(const fs::path& p, fs::path& t) override {
    Point();
    return real_.ResolveLinks(p, t);
  }
  bool IsWritable(const fs::path& p) override {
    Point();
    return real_.IsWritable(p);
  }
  bool ReadPrefix(const fs::path& p, std::size_t n, std::vector<std::uint8_t>& out,
                  std::optional<FileStamp>* stamp) override {
    Point();
    return real_.ReadPrefix(p, n, out, stamp);
  }
  std::unique_ptr<TempFile> CreateTempBeside(const fs::path& target) override;
  bool CopyPermissions(const fs::path& from, const fs::path& to) override {
    Point();
    return real_.CopyPermissions(from, to);
  }
  bool Rename(const fs::path& from, const fs::path& to) override {
    Point();
    const bool ok = real_.Rename(from, to);
    Point();
    return ok;
  }
  bool Remove(const fs::path& p) override {
    Point();
    return real_.Remove(p);
  }
  bool ReplacementKeepsIdentity(const fs::path& target) override {
    Point();
    return real_.ReplacementKeepsIdentity(target);
  }
  std::unique_ptr<TempFile> CreateJournal(const fs::path& target) override;
  // A kill in the middle of the overwrite leaves the file torn: its first
  // half new, cut there.
  bool OverwriteInPlace(const fs::path& target, std::span<const std::uint8_t> bytes,
                        const FileStamp& identity) override {
    Point();
    const bool half = real_.OverwriteInPlace(target, bytes.first(bytes.size() / 2), identity);
    Point();
    const bool ok = half && real_.OverwriteInPlace(target, bytes, identity);
    Point();
    return ok;
  }
  bool SyncFolder(const fs::path& folder) override {
    Point();
    return real_.SyncFolder(folder);
  }

 private:
  int stopAt_;
  int reached_ = 0;
  FileOps& real_ = SystemFileOps();
};

class StoppingTemp : public TempFile {
 public:
  StoppingTemp(std::unique_ptr<TempFile> inner, StoppingOps& ops)
      : inner_(std::move(inner)), ops_(ops) {}
  const fs::path& path() const override { return inner_->path(); }
  // The content goes in eight pieces, so a kill can leave a partial file.
  bool Write(std::span<const std::uint8_t> bytes) override {
    const std::size_t piece = bytes.size() / 8 + 1;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      ops_.Point();
      if (!inner_->Write(bytes.subspan(at, std::min(piece, bytes.size() - at)))) return false;
    }
    return true;
  }
  bool FlushAndClose() override {
    ops_.Point();
    const bool ok = inner_->FlushAndClose();
    ops_.Point();
    return ok;
  }

 private:
  std::unique_ptr<TempFile> inner_;
  StoppingOps& ops_;
};

std::unique_ptr<TempFile> StoppingOps::CreateTempBeside(const fs::path& target) {
  Point();
  auto inner = real_.CreateTempBeside(target);
  Point();
  if (!inner) return nullptr;
  return std::make_unique<StoppingTemp>(std::move(inner), *this);
}

std::unique_ptr<TempFile> StoppingOps::CreateJournal(const fs::path& target) {
  Point();
  auto inner = real_.CreateJournal(target);
  Point();
  if (!inner) return nullptr;
  return std::make_unique<StoppingTemp>(std::move(inner), *this);
}

// Counts the rows a load would add.

// Twelve files of different shapes, each with the record that rewrites it.
class KilledBatch : public ::testing::Test {
 protected:
  static constexpr int kFiles = 12;

  void SetUp() override {
    for (int i = 0; i < kFiles; ++i) {
      SpcImage image;
      image.Text(0x2E, "old title " + std::to_string(i), 32);
      if (i % 3 == 0) image.Xid6(test::Xid6Text(1, std::string(40 + i, 'x')));
      if (i % 4 == 1) image.Resize(60000);              // short files are padded by the rewrite
      if (i % 4 == 2) image.Append(Bytes(5000, 0xEE));  // a tail the rewrite keeps
      cID666 rec;
      rec.id666_exists = true;
      rec.id666_tagformat = i % 2;
      std::snprintf(rec.id666_songtitle, sizeof rec.id666_songtitle, "new title %d", i);
      rec.xid6_exists = i % 2 == 0;
      std::strcpy(rec.xid6_comment, "rewritten");
      rec.xid6_comment_len = 9;
      names_.push_back("song" + std::to_string(i) + (i == 5 ? " with space.spc" : ".spc"));
      old_.push_back(image.bytes);
      new_.push_back(rec.BuildFile(image.bytes));
      records_.push_back(rec);
    }
  }

  fs::path PathOf(int i) const { return dir_.path() / names_[i]; }

  void ResetFiles() const {
    for (int i = 0; i < kFiles; ++i) dir_.Write(names_[i], old_[i]);
  }

  // The files with a second name each, in another folder: a new file could
  // not stand in for them, so each is written in place through a journal.
  void ResetLinkedFiles() const {
    for (int i = 0; i < kFiles; ++i) {
      fs::remove(PathOf(i));
      dir_.Write(names_[i], old_[i]);
      const fs::path link = links_.path() / names_[i];
      fs::remove(link);
      fs::create_hard_link(PathOf(i), link);
    }
  }

  // Runs the batch in a child, with the file operations given by makeOps.
  template <typename MakeOps>
  pid_t StartBatch(MakeOps makeOps) const {
    const pid_t pid = ::fork();
    if (pid == 0) {
      auto ops = makeOps();
      for (int i = 0; i < kFiles; ++i) records_[i].WriteTag(PathOf(i), *ops);
      ::_exit(0);
    }
    return pid;
  }

  // Runs the batch up to its stopAt-th step and kills it there. Returns the
  // killed child, 0 when the batch ran to its end first, -1 on a failure.
  pid_t KillAtStep(int stopAt) const {
    const pid_t child = StartBatch([stopAt] { return std::make_unique<StoppingOps>(stopAt); });
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, WUNTRACED) != child) {
      ADD_FAILURE() << "the batch did not start";
      return -1;
    }
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      return 0;
    }
    EXPECT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(::kill(child, SIGKILL), 0);
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    return child;
  }

  // Every file holds its old bytes or its new ones, and nothing else is in
  // the folder but temporary files of the killed child. Returns those.
  std::vector<std::string> CheckAfterKill(pid_t child) const {
    for (int i = 0; i < kFiles; ++i) {
      const Bytes now = test::ReadAll(PathOf(i));
      EXPECT_TRUE(now == old_[i] || now == new_[i]) << names_[i] << " is neither old nor new";
    }
    std::vector<std::string> temps;
    const std::string ofChild = ".quenda-" + std::to_string(child) + "-";
    for (const std::string& name : test::ListFolder(dir_.path())) {
      if (std::find(names_.begin(), names_.end(), name) != names_.end()) continue;
      EXPECT_TRUE(IsRewriteTempName(name)) << name;
      EXPECT_NE(name.find(ofChild), std::string::npos) << name;
      temps.push_back(name);
    }
    return temps;
  }

  // A leftover is passed over by a load and removed by the next write of
  // its file, which then holds the new bytes.
  void CheckLeftoversGo(const std::vector<std::string>& temps) const {
    if (temps.empty()) return;
    test::RecordingTarget load(dir_.path());
    OpenPath(dir_.path(), load);
    std::vector<std::string> expected = names_;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(load.Added(), expected);
    for (const std::string& temp : temps) {
      EXPECT_EQ(ClassifyPath(dir_.path() / temp), FileKind::Unknown) << temp;
      // ".<name>.quenda-<pid>-<n>-<r>.tmp" names the file it was to become.
      const std::string target = temp.substr(1, temp.rfind(".quenda-") - 1);
      const auto i = std::find(names_.begin(), names_.end(), target) - names_.begin();
      ASSERT_LT(i, kFiles) << temp;
      ASSERT_TRUE(records_[i].WriteTag(PathOf(static_cast<int>(i))));
      EXPECT_FALSE(fs::exists(dir_.path() / temp)) << temp;
      EXPECT_EQ(test::ReadAll(PathOf(static_cast<int>(i))), new_[i]);
    }
  }

  TempDir dir_;
  TempDir links_;
  std::vector<std::string> names_;
  std::vector<Bytes> old_;
  std::vector<Bytes> new_;
  std::vector<cID666> records_;
};

TEST_F(KilledBatch, KillAtEveryStepLeavesEachFileOldOrNew) {
  int points = 0;
  int leftovers = 0;
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE("kill point " + std::to_string(stopAt));
    ResetFiles();
    const pid_t child = KillAtStep(stopAt);
    if (child < 0) break;
    if (child == 0) {
      // Past the last point: the batch ran to its end.
      for (int i = 0; i < kFiles; ++i) EXPECT_EQ(test::ReadAll(PathOf(i)), new_[i]) << names_[i];
      break;
    }
    ++points;

    const std::vector<std::string> temps = CheckAfterKill(child);
    leftovers += static_cast<int>(temps.size());
    CheckLeftoversGo(temps);
    if (HasFailure()) break;
  }
  // Per file: resolve, check, read, the identity check, two around the
  // temporary file's making, eight pieces, two around the flush,
  // permissions, two around the rename, the folder's flush.
  EXPECT_EQ(points, kFiles * 20);
  EXPECT_GT(leftovers, 0);
  RecordProperty("kill_points", points);
}

TEST_F(KilledBatch, KillInPlaceAtEveryStepRecoversEachFileOldOrNew) {
  int points = 0;
  int recovered = 0;
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE("kill point " + std::to_string(stopAt));
    ResetLinkedFiles();
    const pid_t child = KillAtStep(stopAt);
    if (child < 0) break;
    if (child == 0) {
      for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(test::ReadAll(PathOf(i)), new_[i]) << names_[i];
        EXPECT_EQ(test::ReadAll(links_.path() / names_[i]), new_[i]) << names_[i];
      }
      EXPECT_EQ(test::ListFolder(dir_.path()).size(), static_cast<std::size_t>(kFiles));
      break;
    }
    ++points;
    // A torn file is only ever one a journal can finish: recovered, every
    // file is old or new under both its names, and no journal is left.
    recovered += static_cast<int>(RecoverJournals(dir_.path(), SystemFileOps()).size());
    const std::vector<std::string> left = CheckAfterKill(child);
    for (const std::string& name : left) EXPECT_EQ(fs::path(name).extension(), ".tmp") << name;
    for (int i = 0; i < kFiles; ++i)
      EXPECT_EQ(test::ReadAll(links_.path() / names_[i]), test::ReadAll(PathOf(i))) << names_[i];
    if (HasFailure()) break;
  }
  EXPECT_GT(points, 6 * kFiles);
  EXPECT_GT(recovered, 0) << "no kill fell between a journal and its removal";
}

TEST_F(KilledBatch, KillAfterDelaysSpreadOverTheBatch) {
  // How long one batch takes, to spread the kills over it.
  ResetFiles();
  const auto start = std::chrono::steady_clock::now();
  const pid_t timing = StartBatch([] { return std::make_unique<StoppingOps>(-1); });
  ASSERT_GT(timing, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(timing, &status, 0), timing);
  const auto batch = std::chrono::steady_clock::now() - start;

  constexpr int kKills = 60;
  for (int k = 0; k < kKills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    ResetFiles();
    const pid_t child = StartBatch([] { return std::make_unique<StoppingOps>(-1); });
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(batch * k / kKills);
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    CheckLeftoversGo(CheckAfterKill(child));
    if (HasFailure()) break;
  }
}

// The temporary-file name test, next to the maker of the names.
TEST(RewriteTempName, TellsTemporaryFilesFromOthers) {
  const struct {
    const char* name;
    bool temp;
  } cases[] = {
      {".song.spc.quenda-1234-0-987654.tmp", true},
      {".a b \"c\".spc.quenda-1-22-333.tmp", true},
      {".x.quenda-1-2-3.tmp.quenda-4-5-6.tmp", true},
      {".曲.spc.quenda-77-0-1.tmp", true},
      {"song.spc", false},
      {"song.spc.quenda-1234-0-987654.tmp", false},  // not hidden
      {"..quenda-1-2-3.tmp", false},                 // no target name
      {".song.spc.quenda-1234-0.tmp", false},        // a number missing
      {".song.spc.quenda-12a4-0-1.tmp", false},
      {".song.spc.quenda-1234-0-1.tmp.spc", false},
      // The numbers only make the name unique: a lock, not the process id,
      // tells whether a writer still holds the file.
      {".song.spc.quenda-0-0-1.tmp", true},
      {".song.spc.quenda-99999999999-0-1.tmp", true},
      {".song.spc.quenda--0-1.tmp", false},
      {".song.spc.quenda-1-2-3.journal", true},  // a journal is no file of the user's either
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsRewriteTempName(c.name), c.temp);
  }
}

TEST(RewriteTempName, MadeNamesPassTheTest) {
  TempDir dir;
  for (const char* name : {"song.spc", "with space.spc", "\xff\xfe.spc", "曲.spc"}) {
    SCOPED_TRACE(name);
    auto temp = SystemFileOps().CreateTempBeside(dir.path() / name);
    ASSERT_NE(temp, nullptr);
    EXPECT_TRUE(IsRewriteTempName(temp->path().filename()));
    EXPECT_NE(temp->path().filename().string().find(std::to_string(::getpid())), std::string::npos);
    temp->FlushAndClose();
    SystemFileOps().Remove(temp->path());
  }
}

// Takes the lock a writer holds on its temporary file, on a descriptor of
// its own; -1 when it could not.
int HoldLikeAWriter(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) return -1;
  return fd;
}

// A temporary file holding a whole SPC image is no row, whichever road the
// load takes, and the next write removes only the leftovers no writer holds:
// whichever process, in whichever process namespace or on whichever machine,
// still writes a file holds its lock.
TEST(RewriteTempName, LeftoversNoWriterHoldsAreRemoved) {
  TempDir dir;
  const Bytes spc = SpcImage().bytes;
  const fs::path song = dir.Write("song.spc", spc);
  const auto tempOf = [](const std::string& name, int n) {
    return "." + name + ".quenda-1-" + std::to_string(n) + "-42.tmp";
  };
  const std::string abandoned = tempOf("song.spc", 1);
  const std::string abandonedOther = tempOf("other.spc", 2);
  const std::string heldHere = tempOf("song.spc", 3);
  const std::string heldElsewhere = tempOf("song.spc", 4);
  const std::string journal = ".song.spc.quenda-1-5-42.journal";
  for (const std::string& name : {abandoned, abandonedOther, heldHere, heldElsewhere, journal})
    dir.Write(name, spc);

  const int here = HoldLikeAWriter(dir.path() / heldHere);
  ASSERT_GE(here, 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t elsewhere = ::fork();
  if (elsewhere == 0) {
    const char held = HoldLikeAWriter(dir.path() / heldElsewhere) >= 0 ? '1' : '0';
    if (::write(ready[1], &held, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  // A child that dies before it reports ends the read instead of blocking it.
  ::close(ready[1]);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, '1');

  // The write sweeps leftovers, but never a journal: that is recovered.
  cID666 rec;
  rec.id666_exists = true;
  ASSERT_TRUE(rec.WriteTag(song));
  const std::vector<std::string> left = test::ListFolder(dir.path());

  // A load passes over every leftover, and discards a journal that is no
  // whole journal.
  test::RecordingTarget load(dir.path());
  OpenPath(dir.path(), load);
  EXPECT_EQ(load.Added(), std::vector<std::string>{"song.spc"});
  EXPECT_FALSE(fs::exists(dir.path() / journal));
  ::kill(elsewhere, SIGKILL);
  std::vector<std::string> expected = {heldElsewhere, heldHere, journal, "song.spc"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

}  // namespace
}  // namespace quenda

#endif
