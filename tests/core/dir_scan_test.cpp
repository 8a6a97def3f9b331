#include "intake/dir_scan.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "spc_image.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class DirScanTest : public ::testing::Test {
 protected:
  // The scan's result relative to the test folder, with "/" between names.
  std::vector<std::string> Scan(const fs::path& folder, bool recursive = true,
                                std::string_view mask = "*.*") {
    std::vector<fs::path> list;
    cRecursiveDirScan scan;
    scan.recursive = recursive;
    scan.Scan(folder, mask, list);
    std::vector<std::string> names;
    for (const fs::path& p : list) names.push_back(test::Utf8(p.lexically_relative(dir_.path())));
    return names;
  }

  void File(const fs::path& relative) { dir_.Write(relative, "x"); }

  // Links need a privilege on some systems; the test is skipped there.
  bool Link(const fs::path& target, const fs::path& relative) {
    std::error_code ec;
    fs::create_directories((dir_.path() / relative).parent_path(), ec);
    fs::create_directory_symlink(target, dir_.path() / relative, ec);
    return !ec;
  }

  TempDir dir_;
};

TEST_F(DirScanTest, FilesFirstInByteOrderThenSubfoldersDepthFirst) {
  for (const char* name :
       {"b.spc", "a.spc", "C.spc", "_z.spc", "\xc3\xa9.spc", "z_last", "sub2/x.spc", "sub1/y.spc",
        "sub1/k.spc", "sub1/deep/z.spc", "sub10/w.spc"}) {
    File(test::U8(name));
  }
  fs::create_directories(dir_.path() / "empty");

  // Byte order puts capitals before small letters and "é" after ASCII; a
  // folder's own files come before its subfolders. (No two names differ in
  // case only: Windows takes them for one.)
  const std::vector<std::string> expected = {
      "C.spc",      "_z.spc",     "a.spc",           "b.spc",       "z_last",     "\xc3\xa9.spc",
      "sub1/k.spc", "sub1/y.spc", "sub1/deep/z.spc", "sub10/w.spc", "sub2/x.spc",
  };
  EXPECT_EQ(Scan(dir_.path()), expected);
}

TEST_F(DirScanTest, AppendsFolderSlashNameAfterWhatTheListHolds) {
  File("a.spc");
  File("sub/b.spc");
  std::vector<fs::path> list = {"kept"};
  cRecursiveDirScan().Scan(dir_.path(), "*.*", list);
  const std::vector<fs::path> expected = {"kept", dir_.path() / "a.spc",
                                          dir_.path() / "sub" / "b.spc"};
  EXPECT_EQ(list, expected);
}

TEST_F(DirScanTest, NotRecursiveTakesOnlyTheFolderOwnFilesAndCountsItsSubfolders) {
  File("a.spc");
  File("sub/b.spc");
  File("other/deep/d.spc");
  File("c.spc");
  EXPECT_EQ(Scan(dir_.path(), false), (std::vector<std::string>{"a.spc", "c.spc"}));
  std::vector<fs::path> list;
  cRecursiveDirScan flat;
  flat.recursive = false;
  EXPECT_EQ(flat.Scan(dir_.path(), "*.*", list), 2u) << "other/deep is not seen";
  EXPECT_EQ(cRecursiveDirScan().Scan(dir_.path(), "*.*", list), 0u);
}

TEST_F(DirScanTest, MaskFiltersNames) {
  File("a.spc");
  File("b.SPC");
  File("c.txt");
  File("noext");
  File("sub/d.spc");
  EXPECT_EQ(Scan(dir_.path(), false, "*.spc"), (std::vector<std::string>{"a.spc", "b.SPC"}));
  EXPECT_EQ(Scan(dir_.path(), false, "*.*"),
            (std::vector<std::string>{"a.spc", "b.SPC", "c.txt", "noext"}));
}

TEST_F(DirScanTest, LinksToFilesAndBrokenLinksAreFiles) {
  File("real.spc");
  std::error_code ec;
  fs::create_symlink("real.spc", dir_.path() / "to_file.spc", ec);
  if (ec) GTEST_SKIP() << "cannot create links here";
  fs::create_symlink("nowhere", dir_.path() / "broken.spc", ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(Scan(dir_.path()), (std::vector<std::string>{"broken.spc", "real.spc", "to_file.spc"}));
}

TEST_F(DirScanTest, TellsWhichPathsWereListedAsRegularFiles) {
  // Only a regular file itself may be opened without another look at it;
  // the flags follow the paths through the sorting and into subfolders.
  File("b.spc");
  File("sub/a.spc");
  std::error_code ec;
  fs::create_symlink("b.spc", dir_.path() / "a_link.spc", ec);
  if (ec) GTEST_SKIP() << "cannot create links here";
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((dir_.path() / "c_pipe.spc").c_str(), 0600), 0);
#endif
  std::vector<fs::path> list;
  std::vector<bool> listed;
  cRecursiveDirScan().Scan(dir_.path(), "*.*", list, {}, &listed);
  std::vector<std::pair<std::string, bool>> got;
  for (std::size_t i = 0; i < list.size() && i < listed.size(); ++i)
    got.emplace_back(list[i].lexically_relative(dir_.path()).generic_string(), listed[i]);
  std::vector<std::pair<std::string, bool>> expected = {{"a_link.spc", false}, {"b.spc", true}};
#ifndef _WIN32
  expected.emplace_back("c_pipe.spc", false);
#endif
  expected.emplace_back("sub/a.spc", true);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(listed.size(), list.size());
}

TEST_F(DirScanTest, LinkLoopsEnd) {
  File("top.spc");
  File("a/in_a.spc");
  // A link to the folder itself, one to the scanned folder, and a pair of
  // folders that link to each other.
  if (!Link(".", "a/self")) GTEST_SKIP() << "cannot create links here";
  ASSERT_TRUE(Link("..", "a/up"));
  File("x/in_x.spc");
  File("y/in_y.spc");
  ASSERT_TRUE(Link("../y", "x/to_y"));
  ASSERT_TRUE(Link("../x", "y/to_x"));

  const std::vector<std::string> expected = {
      "top.spc",         "a/in_a.spc",      "x/in_x.spc",
      "x/to_y/in_y.spc",  // y under x, but x is not entered again below it
      "y/in_y.spc",      "y/to_x/in_x.spc",
  };
  EXPECT_EQ(Scan(dir_.path()), expected);
}

TEST_F(DirScanTest, LoopThroughTheScannedFolderParentEnds) {
  // root/inner/out leads to root, whose subfolder inner is where the scan
  // started: the loop closes on a plain subfolder, not on the link.
  File("top.spc");
  File("inner/song.spc");
  if (!Link("..", "inner/out")) GTEST_SKIP() << "cannot create links here";
  const std::vector<std::string> expected = {"inner/song.spc", "inner/out/top.spc"};
  EXPECT_EQ(Scan(dir_.path() / "inner"), expected);
}

TEST_F(DirScanTest, SameFolderFromTwoPlacesIsScannedUnderBoth) {
  File("shared/s.spc");
  if (!Link("../shared", "one/link")) GTEST_SKIP() << "cannot create links here";
  ASSERT_TRUE(Link("../shared", "two/link"));
  const std::vector<std::string> expected = {"one/link/s.spc", "shared/s.spc", "two/link/s.spc"};
  EXPECT_EQ(Scan(dir_.path()), expected);
}

TEST_F(DirScanTest, FolderThatCannotBeListedAddsNothing) {
  File("file.spc");
  for (const char* name : {"missing", "file.spc", "file.spc/below"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Scan(dir_.path() / name).empty());
  }
}

TEST_F(DirScanTest, UnlistableSubfolderIsPassedOver) {
  File("a/a.spc");
  File("b/b.spc");
  File("c/c.spc");
  const fs::path locked = dir_.path() / "b";
  fs::permissions(locked, fs::perms::none);
  std::error_code ec;
  fs::directory_iterator probe(locked, ec);
  if (!ec) {
    fs::permissions(locked, fs::perms::owner_all);
    GTEST_SKIP() << "permission bits are not enforced for this user";
  }
  const std::vector<std::string> names = Scan(dir_.path());
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(names, (std::vector<std::string>{"a/a.spc", "c/c.spc"}));
}

TEST(MaskTest, WindowsStyleWildcards) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  };
  const Case cases[] = {
      {"a.spc", "*.*", true},
      {"noext", "*.*", true},
      {".hidden", "*", true},
      {"a.spc", "*.spc", true},
      {"a.SPC", "*.spc", true},
      {"a.spc.txt", "*.spc", false},
      {"a.spc", "?.spc", true},
      {"ab.spc", "?.spc", false},
      {".spc", "?.spc", false},
      {"\xc3\xa9.spc", "?.spc", true},  // one character of two bytes
      {"\xe6\x9b\xb2.spc", "?.spc", true},
      {"abcbc", "a*bc", true},  // the first "bc" is not the end
      {"abcb", "a*bc", false},
      {"abc", "a**c", true},
      {"song", "", false},
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.mask);
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches);
  }
}

}  // namespace
}  // namespace quenda
