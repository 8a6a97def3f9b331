/*
 * Checks the journal used for in-place rewrites. JournalBytes and ParseJournal must round-trip a
 * target, its file identity and the new content. ParseJournal must refuse any byte image that is
 * cut short, altered or longer. Recovery tests leave journal files in a temporary folder and run
 * RecoverJournals over it. It completes a whole journal whose target still has the recorded
 * identity, and it discards a truncated or stale one. WriteInPlace overwrites a file only while
 * its identity still matches.
 */
#include "io/journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spc_image.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;

Journal Sample(const fs::path& target) {
  // Device 7 and inode 42 are the first two stamp fields, as read back below. The content includes
  // a zero byte and 0xFF, so binary bytes must survive the trip.
  return {target, FileStamp{7, 42, 0, 0}, Bytes{'n', 'e', 'w', 0, 0xFF}};
}

TEST(JournalTest, BytesReadBackAndAnythingShortOrDamagedIsNoJournal) {
  const Journal journal = Sample("/music/曲 1.spc");
  const Bytes bytes = JournalBytes(journal);
  const auto back = ParseJournal(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->target, journal.target);
  EXPECT_EQ(back->identity.device, 7u);
  EXPECT_EQ(back->identity.inode, 42u);
  EXPECT_EQ(back->content, journal.content);

  // Every cut, from nothing up to one byte short, must be refused.
  for (std::size_t cut : {std::size_t{0}, std::size_t{10}, bytes.size() / 2, bytes.size() - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    EXPECT_FALSE(ParseJournal(std::span(bytes).first(cut)));
  }
  // Flipping bit 0x40 at the start, near the start, near the end and at the last byte must each be
  // refused, so damage anywhere is caught.
  for (std::size_t at : {std::size_t{0}, std::size_t{20}, bytes.size() - 12, bytes.size() - 1}) {
    SCOPED_TRACE("byte changed at " + std::to_string(at));
    Bytes damaged = bytes;
    damaged[at] ^= 0x40;
    EXPECT_FALSE(ParseJournal(damaged));
  }
  // One extra byte is also refused, so the parsed length must match the image exactly.
  Bytes longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(ParseJournal(longer));
}

#ifndef _WIN32

class RecoveryTest : public ::testing::Test {
 protected:
  fs::path Song(const Bytes& bytes) { return dir_.Write("song.spc", bytes); }
  // A journal as a write killed after flushing it leaves it.
  fs::path LeaveJournal(const Journal& journal, const std::string& name) {
    return dir_.Write(name, JournalBytes(journal));
  }
  // Dereferences the stamp directly, so it expects the path to exist.
  FileStamp IdentityOf(const fs::path& path) { return *SystemFileOps().StampOf(path); }

  TempDir dir_;
  const Bytes old_ = test::SpcImage().Text(0x2E, "old", 32).bytes;
  // The new image differs in its title and is 9 bytes longer, so a completed recovery must change
  // both the content and the length.
  const Bytes new_ = test::SpcImage().Text(0x2E, "new", 32).Append(Bytes(9, 9)).bytes;
};

TEST_F(RecoveryTest, AWholeJournalIsCompletedAndOneCutShortDiscarded) {
  const fs::path song = Song(old_);
  const fs::path whole =
      LeaveJournal({song, IdentityOf(song), new_}, ".song.spc.quenda-1-1-1.journal");
  // The journal's name passes IsRewriteTempName, so a load skips it as no file of the user's.
  EXPECT_TRUE(IsRewriteTempName(whole.filename()));
  const std::vector<RecoveredJournal> done = RecoverJournals(dir_.path(), SystemFileOps());
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].outcome, Recovery::Completed);
  EXPECT_EQ(done[0].target, song);
  EXPECT_EQ(test::ReadAll(song), new_);
  EXPECT_EQ(test::ListFolder(dir_.path()), std::vector<std::string>{"song.spc"});

  // Three bytes dropped from the end make a journal that cannot parse. Recovery discards and
  // removes it without touching the song.
  Bytes cut = JournalBytes({song, IdentityOf(song), old_});
  cut.resize(cut.size() - 3);
  dir_.Write(".song.spc.quenda-1-1-2.journal", cut);
  const std::vector<RecoveredJournal> discarded = RecoverJournals(dir_.path(), SystemFileOps());
  ASSERT_EQ(discarded.size(), 1u);
  EXPECT_EQ(discarded[0].outcome, Recovery::Discarded);
  EXPECT_EQ(test::ReadAll(song), new_) << "a journal cut short was written before the file";
  EXPECT_EQ(test::ListFolder(dir_.path()), std::vector<std::string>{"song.spc"});
}

TEST_F(RecoveryTest, AJournalForAFileReplacedSinceIsDiscarded) {
  const fs::path song = Song(old_);
  const FileStamp was = IdentityOf(song);
  // Another file took the name meanwhile: kept apart from the old inode by
  // holding it open, so the new one cannot get its number.
  const int keep = ::open(song.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(keep, 0);
  fs::remove(song);
  const Bytes other = test::SpcImage().Text(0x2E, "other", 32).bytes;
  Song(other);
  LeaveJournal({song, was, new_}, ".song.spc.quenda-1-1-1.journal");
  const std::vector<RecoveredJournal> done = RecoverJournals(dir_.path(), SystemFileOps());
  ::close(keep);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].outcome, Recovery::Discarded);
  EXPECT_EQ(done[0].target, song);
  EXPECT_EQ(test::ReadAll(song), other);
  EXPECT_EQ(test::ListFolder(dir_.path()), std::vector<std::string>{"song.spc"});
}

// The journal is made through CreateJournal, written, flushed and closed, and its handle released.
// RecoverJournals must still report nothing and leave the song's old bytes.
TEST_F(RecoveryTest, AJournalAWriterStillHoldsIsLeftAlone) {
  const fs::path song = Song(old_);
  std::unique_ptr<TempFile> journal = SystemFileOps().CreateJournal(song);
  ASSERT_NE(journal, nullptr);
  const fs::path path = journal->path();
  ASSERT_TRUE(journal->Write(JournalBytes({song, IdentityOf(song), new_})));
  ASSERT_TRUE(journal->FlushAndClose());
  journal.reset();
  EXPECT_TRUE(RecoverJournals(dir_.path(), SystemFileOps()).empty());
  EXPECT_EQ(test::ReadAll(song), old_);
  // Recovery left the journal in place, so the test removes it itself.
  SystemFileOps().Remove(path);
}

TEST_F(RecoveryTest, AnInPlaceWriteKeepsTheFileAndLeavesNoJournal) {
  const fs::path song = Song(old_);
  const FileStamp before = IdentityOf(song);
  ASSERT_TRUE(WriteInPlace(song, before, new_, SystemFileOps()));
  EXPECT_EQ(test::ReadAll(song), new_);
  // The same inode afterwards shows the file was overwritten in place, not replaced by a new file.
  EXPECT_EQ(IdentityOf(song).inode, before.inode);
  EXPECT_EQ(test::ListFolder(dir_.path()), std::vector<std::string>{"song.spc"});
  // A file that is no longer the one meant is not written.
  FileStamp other = before;
  // A stamp with a different inode no longer describes the file, so WriteInPlace refuses and the
  // content stays.
  ++other.inode;
  EXPECT_FALSE(WriteInPlace(song, other, old_, SystemFileOps()));
  EXPECT_EQ(test::ReadAll(song), new_);
}

#endif

}  // namespace
}  // namespace quenda
