// Writing never loses a file: every failure leaves the original byte for
// byte and no temporary file behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "failing_ops.h"
#include "io/journal.h"
#include "spc_image.h"
#include "tags/id666.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::SpcImage;

using test::FailingOps;
using Step = test::FailStep;

cID666 TitleRecord() {
  cID666 rec;
  rec.id666_exists = true;
  rec.id666_tagformat = 0;
  std::strcpy(rec.id666_songtitle, "New title");
  rec.xid6_exists = true;
  std::strcpy(rec.xid6_songtitle, "abc");
  rec.xid6_songtitle_len = 3;
  return rec;
}

Bytes OriginalFile() {
  return SpcImage().Text(0x2E, "Old title", 32).Xid6(test::Xid6Text(1, "old")).bytes;
}

TEST(SafeWrite, SuccessReplacesTheFileExactly) {
  test::TempDir dir;
  const Bytes original = OriginalFile();
  const fs::path path = dir.Write("song.spc", original);
  const cID666 rec = TitleRecord();
  ASSERT_TRUE(rec.WriteTag(path));
  EXPECT_EQ(test::ReadAll(path), rec.BuildFile(original));
  EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"song.spc"});
}

TEST(SafeWrite, EveryFailingStepLeavesTheOriginal) {
  const struct {
    const char* label;
    Step step;
  } cases[] = {
      {"links cannot be resolved", Step::ResolveLinks},
      {"file not writable", Step::IsWritable},
      {"file cannot be read", Step::ReadPrefix},
      {"no temporary file", Step::CreateTemp},
      {"write fails halfway", Step::Write},
      {"flush fails", Step::Flush},
      {"rename refused", Step::Rename},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    const Bytes original = OriginalFile();
    const fs::path path = dir.Write("song.spc", original);
    FailingOps ops(c.step);
    EXPECT_FALSE(TitleRecord().WriteTag(path, ops));
    EXPECT_EQ(test::ReadAll(path), original);
    EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"song.spc"});
  }
}

// A file a new one cannot stand in for takes its content itself, through a
// journal; a failure at any step before the overwrite leaves it as it was
// and no journal, one of the overwrite leaves the journal to complete it.
TEST(SafeWrite, InPlaceWritesFailSafely) {
  const struct {
    const char* label;
    Step step;
    bool written;
    bool journalLeft;
  } cases[] = {
      {"all steps succeed", Step::None, true, false},
      {"permissions of a new file cannot be set: written in place", Step::Permissions, true, false},
      {"no journal", Step::Journal, false, false},
      {"journal written halfway", Step::Write, false, false},
      {"journal not flushed", Step::Flush, false, false},
      {"overwrite fails", Step::Overwrite, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    const Bytes original = OriginalFile();
    const fs::path path = dir.Write("song.spc", original);
    // A second name forces the write in place, except where the case
    // itself makes a new file unable to stand in.
    const bool linked = c.step != Step::Permissions;
    if (linked) fs::create_hard_link(path, dir.path() / "second name.spc");
    FailingOps ops(c.step);
    const cID666 rec = TitleRecord();
    EXPECT_EQ(rec.WriteTag(path, ops), c.written);
    const Bytes expected = c.written ? rec.BuildFile(original) : original;
    EXPECT_EQ(test::ReadAll(path), expected);
    if (linked) {
      EXPECT_EQ(test::ReadAll(dir.path() / "second name.spc"), expected);
    }
    std::vector<std::string> journals;
    for (const std::string& name : test::ListFolder(dir.path())) {
      if (IsRewriteTempName(name)) journals.push_back(name);
    }
    ASSERT_EQ(journals.size(), c.journalLeft ? 1u : 0u);
    if (c.journalLeft) {
      // Whole, so that the next recovery completes the write.
      const fs::path journal = dir.path() / journals[0];
      const std::optional<Journal> left = ParseJournal(test::ReadAll(journal));
      ASSERT_TRUE(left);
      EXPECT_EQ(left->content, rec.BuildFile(original));
      SystemFileOps().Remove(journal);
    }
  }
}

TEST(SafeWrite, RefusesFilesThatAreNotSpc) {
  const struct {
    const char* label;
    Bytes bytes;
  } cases[] = {
      {"text file", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
      {"empty file", Bytes{}},
      {"signature cut short", Bytes{'S', 'N', 'E', 'S', '-', 'S', 'P', 'C'}},
      {"zip archive", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    const fs::path path = dir.Write("song.spc", c.bytes);
    EXPECT_FALSE(TitleRecord().WriteTag(path));
    EXPECT_EQ(test::ReadAll(path), c.bytes);
    EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"song.spc"});
  }
}

TEST(SafeWrite, MissingFileOrFolder) {
  test::TempDir dir;
  EXPECT_FALSE(TitleRecord().WriteTag(dir.path() / "gone.spc"));
  EXPECT_FALSE(fs::exists(dir.path() / "gone.spc"));
  EXPECT_FALSE(TitleRecord().WriteTag(dir.path()));
  // A path under a regular file can be neither read nor created.
  const fs::path file = dir.Write("plain", "x");
  EXPECT_FALSE(TitleRecord().WriteTag(file / "song.spc"));
  EXPECT_EQ(test::ReadAll(file), Bytes{'x'});
}

#ifndef _WIN32
TEST(SafeWrite, KeepsPermissionBits) {
  test::TempDir dir;
  const fs::path path = dir.Write("song.spc", OriginalFile());
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(TitleRecord().WriteTag(path));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeWrite, WritesThroughASymbolicLink) {
  test::TempDir dir;
  const Bytes original = OriginalFile();
  const fs::path target = dir.Write("real/song.spc", original);
  fs::create_directory(dir.path() / "links");
  const fs::path link = dir.path() / "links" / "song.spc";
  fs::create_symlink(fs::path("..") / "real" / "song.spc", link);

  const cID666 rec = TitleRecord();
  ASSERT_TRUE(rec.WriteTag(link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::ReadAll(target), rec.BuildFile(original));
  EXPECT_EQ(test::ListFolder(dir.path() / "links"), std::vector<std::string>{"song.spc"});
  EXPECT_EQ(test::ListFolder(dir.path() / "real"), std::vector<std::string>{"song.spc"});
}

TEST(SafeWrite, NoDescriptorsLeft) {
  // With the descriptor limit at the number already open, neither the file
  // nor a temporary file can be opened; run it in a child so the test
  // process keeps its limit.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own to check calls";
#endif
  test::TempDir dir;
  const Bytes original = OriginalFile();
  const fs::path path = dir.Write("song.spc", original);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int lowestFree = 0;
    while (::fcntl(lowestFree, F_GETFD) != -1) ++lowestFree;
    struct rlimit lim = {static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    ::setrlimit(RLIMIT_NOFILE, &lim);
    const bool wrote = TitleRecord().WriteTag(path);
    ::_exit(wrote ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::ReadAll(path), original);
  EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"song.spc"});
}
#endif

}  // namespace
}  // namespace quenda
