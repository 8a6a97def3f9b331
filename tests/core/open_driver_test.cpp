/*
 * Tests OpenPath, which walks a file or folder and hands each path it finds to a target according
 * to its kind. The fixture writes files into a temporary directory, and RecordingTarget logs each
 * call as its kind followed by the path relative to that directory. It also keeps progress pairs
 * and archive reports, and it can be set to stop after some paths or to throw from a playlist
 * import. The tests check scan order, the recursion flag, skipping paths already listed, which
 * kinds are handled, progress counting, stopping and exceptions passing through.
 */
#include "intake/open_driver.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core_support.h"
#include "spc_image.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::RecordingTarget;
using test::SpcImage;
using test::TempDir;

// target_ is built from dir_'s path, so dir_ must stay declared first: members are initialised in
// declaration order.
class OpenDriverTest : public ::testing::Test {
 protected:
  OpenDriverTest() : target_(dir_.path()) {}

  void Spc(const fs::path& relative) { dir_.Write(relative, SpcImage().bytes); }

  TempDir dir_;
  RecordingTarget target_;
};

using Calls = std::vector<std::string>;

// Files of a folder come before those of its subfolder, and a text file gets its own "text" call.
TEST_F(OpenDriverTest, FolderGivesRowsAndImportsInScanOrder) {
  Spc("music/a.spc");
  dir_.Write("music/b.txt", "tab text");
  Spc("music/sub/c.spc");
  EXPECT_TRUE(OpenPath(dir_.path() / "music", target_));
  EXPECT_EQ(target_.calls, (Calls{"row music/a.spc", "text music/b.txt", "row music/sub/c.spc"}));
}

TEST_F(OpenDriverTest, NotRecursiveLeavesSubfoldersOut) {
  Spc("music/a.spc");
  Spc("music/sub/c.spc");
  // The third argument false keeps OpenPath out of subfolders.
  EXPECT_TRUE(OpenPath(dir_.path() / "music", target_, false));
  EXPECT_EQ(target_.calls, (Calls{"row music/a.spc"}));
}

TEST_F(OpenDriverTest, ListedPathIsNotAddedAgain) {
  Spc("music/a.spc");
  Spc("music/b.spc");
  // operator[] inserts the key, which marks a.spc as already listed before the folder is opened.
  target_.rows[dir_.path() / "music" / "a.spc"];
  OpenPath(dir_.path() / "music", target_);
  EXPECT_EQ(target_.calls, (Calls{"row music/b.spc"}));

  // Opening the folder again, or one of its files, adds nothing.
  target_.calls.clear();
  OpenPath(dir_.path() / "music", target_);
  OpenPath(dir_.path() / "music" / "b.spc", target_);
  EXPECT_TRUE(target_.calls.empty());
}

// Archives are walked for their SPC members; these hold none and are no
// archives at all, which each one's report says.
TEST_F(OpenDriverTest, OnlySpcPlaylistsTextAndArchivesAreHandled) {
  // These archives have the right extensions but are no archives. Calls arrive in byte order
  // ("list.PLS" before "list.m3u"). named.700 and named.spf hold SPC images yet get no call while
  // renamed.sp5 does, so the extension decides what is handled.
  dir_.Write("in/archive.zip", "PK\x03\x04 spc files inside");
  dir_.Write("in/archive.cab", "MSCF");
  dir_.Write("in/archive.rar", "Rar!");
  dir_.Write("in/archive.7z", "7z");
  dir_.Write("in/game.zst", "ZSNES Save State");
  dir_.Write("in/empty", "");
  dir_.Write("in/notes.doc", "just words");
  Spc("in/named.700");
  Spc("in/named.spf");
  Spc("in/renamed.sp5");
  dir_.Write("in/list.m3u", "");
  dir_.Write("in/list.PLS", "");
  EXPECT_TRUE(OpenPath(dir_.path() / "in", target_));
  EXPECT_EQ(target_.calls,
            (Calls{"passed over in/archive.7z", "passed over in/archive.cab",
                   "passed over in/archive.rar", "passed over in/archive.zip",
                   "playlist in/list.PLS", "playlist in/list.m3u", "row in/renamed.sp5"}));
  for (const ArchiveReport& report : target_.reports)
    EXPECT_NE(report.stop, ArchiveStop::None) << report.archive;
  // Every file was looked at, even those passed over.
  ASSERT_FALSE(target_.progress.empty());
  // The last progress pair is (12, 12): all twelve files, handled or not.
  EXPECT_EQ(target_.progress.back(), std::make_pair(std::size_t{12}, std::size_t{12}));
}

// A path that does not exist still returns true, makes no call and reports one step of progress,
// (1, 1).
TEST_F(OpenDriverTest, SinglePathsGoWhereTheirKindSays) {
  struct Case {
    const char* label;
    const char* name;
    std::optional<std::string> content;  // none: nothing there
    Calls calls;
  };
  const test::Bytes image = SpcImage().bytes;
  const std::string spc(image.begin(), image.end());
  const Case cases[] = {
      {"spc", "one.spc", spc, {"row one.spc"}},  {"playlist", "one.spl", "", {"playlist one.spl"}},
      {"text", "one.TXT", "", {"text one.TXT"}}, {"zip", "one.zip", "PK", {"passed over one.zip"}},
      {"missing", "none.spc", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RecordingTarget target(dir_.path());
    if (c.content) dir_.Write(c.name, *c.content);
    EXPECT_TRUE(OpenPath(dir_.path() / c.name, target));
    EXPECT_EQ(target.calls, c.calls);
    EXPECT_EQ(target.progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 1}}));
  }
}

// Progress pairs are (paths done, paths in all), one per path.
TEST_F(OpenDriverTest, ProgressCountsEveryPathAndCanStop) {
  Spc("music/a.spc");
  Spc("music/b.spc");
  Spc("music/c.spc");
  EXPECT_TRUE(OpenPath(dir_.path() / "music", target_));
  EXPECT_EQ(target_.progress,
            (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));

  RecordingTarget stopping(dir_.path());
  // After two paths the target asks to stop: OpenPath returns false and only two rows and two
  // progress steps are recorded.
  stopping.stopAfter = 2;
  EXPECT_FALSE(OpenPath(dir_.path() / "music", stopping));
  EXPECT_EQ(stopping.calls, (Calls{"row music/a.spc", "row music/b.spc"}));
  EXPECT_EQ(stopping.progress.size(), 2u);
}

// An empty folder reports no progress at all, not even (0, 0).
TEST_F(OpenDriverTest, EmptyFolderReportsNoProgress) {
  fs::create_directories(dir_.path() / "empty");
  EXPECT_TRUE(OpenPath(dir_.path() / "empty", target_));
  EXPECT_TRUE(target_.calls.empty());
  EXPECT_TRUE(target_.progress.empty());
}

TEST_F(OpenDriverTest, ImportErrorEndsTheLoadAndPassesThrough) {
  Spc("music/a.spc");
  dir_.Write("music/b.m3u", "");
  Spc("music/c.spc");
  // The target's playlist import throws, and the exception leaves OpenPath unchanged.
  target_.throwFromPlaylist = true;
  EXPECT_THROW(OpenPath(dir_.path() / "music", target_), std::runtime_error);
  // The row added before stays; the path after the failing one is not handled.
  EXPECT_EQ(target_.calls, (Calls{"row music/a.spc", "playlist music/b.m3u"}));
}

}  // namespace
}  // namespace quenda
