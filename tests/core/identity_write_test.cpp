// A rewrite leaves the file the same file: its other names, owner, group,
// permissions, access control lists and extended attributes are what they
// were, whichever way the new content gets in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_support.h"
#include "io/safe_replace.h"
#include "spc_image.h"
#include "tags/id666.h"
#include "unprivileged.h"

#ifndef _WIN32
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <ostream>

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::SpcImage;
using test::TempDir;

// What makes a file the file it is to its user; a new inode counts only
// where the file has other names, which keep the old one.
struct Identity {
  // Link count stands in for other names; a write that swapped the inode would drop it back to 1.
  nlink_t links;
  uid_t owner;
  gid_t group;
  mode_t mode;
  std::string acl;
  std::string xattr;
  // Defaulted equality compares every field, ACL text and attribute value included.
  bool operator==(const Identity&) const = default;
};

// gtest prints Identity through this in failure messages; the mode goes out in octal and the
// stream returns to decimal after it.
void PrintTo(const Identity& id, std::ostream* out) {
  *out << "links " << id.links << ", owner " << id.owner << ":" << id.group << ", mode " << std::oct
       << id.mode << std::dec << ", acl " << id.acl << ", xattr \"" << id.xattr << "\"";
}

// Returns "none" when no access ACL can be read, else its entries as comma-separated text; both
// the text and the ACL are freed.
std::string AclText(const fs::path& path) {
  const acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return "none";
  char* text = acl_to_any_text(acl, nullptr, ',', 0);
  std::string out = text ? text : "";
  acl_free(text);
  acl_free(acl);
  return out;
}

Identity IdentityOf(const fs::path& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  // One byte is kept spare; a missing attribute (n of -1) or an empty one gives an empty string.
  char value[64] = {};
  const ssize_t n = ::getxattr(path.c_str(), "user.quenda.test", value, sizeof value - 1);
  return {st.st_nlink,   st.st_uid,
          st.st_gid,     st.st_mode & 07777,
          AclText(path), n > 0 ? std::string(value, static_cast<std::size_t>(n)) : ""};
}

// Text-layout record that changes only the title.
cID666 NewTitle() {
  cID666 rec;
  rec.id666_exists = true;
  rec.id666_tagformat = 0;
  std::snprintf(rec.id666_songtitle, sizeof rec.id666_songtitle, "new title");
  return rec;
}

// Public: the table's set-up steps reach into it.
class IdentityTest : public ::testing::Test {
 public:
  IdentityTest() : song_(dir_.Write("song.spc", SpcImage().Text(0x2E, "old", 32).bytes)) {
    // Built from the file's starting bytes, so each case can compare the rewritten file with what
    // BuildFile gives.
    expected_ = NewTitle().BuildFile(test::ReadAll(song_));
  }

  // Records why a zero-failure setup step failed, so the loop skips that case instead of failing
  // it.
  bool Supports(const char* what, int result) {
    if (result == 0) return true;
    skipped_ = std::string(what) + " is not supported here";
    return false;
  }

  TempDir dir_;
  fs::path song_;
  Bytes expected_;
  std::string skipped_;
};

TEST_F(IdentityTest, EveryKindOfFileStaysTheSameFile) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* label;
    bool needsRoot;
    std::function<bool(IdentityTest&)> setUp;  // false: not possible here
    bool asNobody;
  } cases[] = {
      {"plain file with unusual bits", false,
       [](IdentityTest& t) { return ::chmod(t.song_.c_str(), 02640) == 0; }, false},
      {"a second name", false,
       [](IdentityTest& t) {
         return ::link(t.song_.c_str(), (t.dir_.path() / "other name.spc").c_str()) == 0;
       },
       false},
      {"access control list", false,
       [](IdentityTest& t) {
         const acl_t acl = acl_from_text("u::rw-,u:65534:r--,g::r--,m::rw-,o::---");
         const int done = acl ? acl_set_file(t.song_.c_str(), ACL_TYPE_ACCESS, acl) : -1;
         if (acl) acl_free(acl);
         return t.Supports("an access control list", done);
       },
       false},
      {"extended attribute", false,
       [](IdentityTest& t) {
         return t.Supports("an extended attribute",
                           ::setxattr(t.song_.c_str(), "user.quenda.test", "kept", 4, 0));
       },
       false},
      {"a file of another owner, written by root", true,
       [](IdentityTest& t) { return ::chown(t.song_.c_str(), 65534, 65534) == 0; }, false},
      {"a file of root that another user may write", true,
       [](IdentityTest& t) { return ::chmod(t.song_.c_str(), 0666) == 0; }, true},
      {"a folder that takes no new file", true,
       [](IdentityTest& t) {
         // The folder is opened for all here and closed to 0555 just before the write, so no new
         // file can be made beside the song.
         return ::chmod(t.song_.c_str(), 0666) == 0 && ::chmod(t.dir_.path().c_str(), 0777) == 0;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needsRoot && !root) continue;
    // Each case starts from a fresh file with no second name and no leftover skip reason.
    dir_.Write("song.spc", SpcImage().Text(0x2E, "old", 32).bytes);
    fs::remove(dir_.path() / "other name.spc");
    skipped_.clear();
    if (!c.setUp(*this)) {
      // A failure that set a skip reason means the system lacks the feature; any other failure is
      // an error.
      if (!skipped_.empty()) continue;
      FAIL() << "could not set up";
    }
    const bool closeFolder = std::string(c.label) == "a folder that takes no new file";
    if (c.asNobody) {
      // A writer that may change the file but make no file beside it keeps
      // its journal in its state folder.
      fs::create_directories(dir_.path() / "state");
      ::chmod((dir_.path() / "state").c_str(), 0777);
      ::setenv("XDG_STATE_HOME", (dir_.path() / "state").c_str(), 1);
    }
    if (closeFolder) ::chmod(dir_.path().c_str(), 0555);
    // The inode is kept so that a file with several names can be checked for in-place writing.
    struct stat was;
    ::stat(song_.c_str(), &was);
    const Identity before = IdentityOf(song_);
    // The unprivileged run passes its result back as a string, so the bool is encoded as "yes" or
    // "no".
    const bool written = c.asNobody ? test::RunUnprivileged([&] {
                        return NewTitle().WriteTag(song_) ? "yes" : "no";
                      }) == "yes"
                                    : NewTitle().WriteTag(song_);
    // Reopened before the checks so the listing and cleanup below can work in the folder.
    if (closeFolder) ::chmod(dir_.path().c_str(), 0755);
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_TRUE(written);
    EXPECT_EQ(test::ReadAll(song_), expected_);
    EXPECT_EQ(IdentityOf(song_), before);
    // Only with other names must the inode stay, and the other name must show the new content too.
    if (before.links > 1) {
      struct stat now;
      ::stat(song_.c_str(), &now);
      EXPECT_EQ(now.st_ino, was.st_ino);
      EXPECT_EQ(test::ReadAll(dir_.path() / "other name.spc"), expected_);
    }
    // No temporary file or journal stays behind.
    for (const std::string& name : test::ListFolder(dir_.path()))
      EXPECT_FALSE(IsRewriteTempName(name)) << name;
    if (c.asNobody) {
      EXPECT_TRUE(fs::is_empty(dir_.path() / "state" / "quenda" / "journal"));
    }
    // Removed per case so the next one starts without an old state folder or journal.
    fs::remove_all(dir_.path() / "state");
  }
}

}  // namespace
}  // namespace quenda

#endif
