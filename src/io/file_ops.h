// The file operations behind a safe rewrite, as an interface so that tests
// can inject faults at every step.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "io/byte_source.h"

namespace quenda {

// The largest journal read back: a rewrite never holds a larger file.
inline constexpr std::size_t kMaxJournalBytes = std::size_t{80} << 20;

// A temporary file being filled before it replaces its target.
class TempFile {
 public:
  virtual ~TempFile() = default;
  virtual const std::filesystem::path& path() const = 0;
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
  // Flushes to the disk and closes; the file must not be written after.
  virtual bool FlushAndClose() = 0;
  // Starts writing the file to the disk without waiting, so that flushing
  // many files one after another overlaps their writes. A hint only; by
  // default nothing happens.
  virtual void StartFlush() {}
};

// What came of a rename that never replaces.
enum class RenameResult {
  Renamed,
  SourceGone,  // nothing has the old name (any more)
  NameTaken,   // something has the new name already; nothing changed
  Failed,      // refused for another reason (rights, a file in use); nothing changed
};

// The file system as the safe rewrite and the renames see it. Every call
// reports failure instead of throwing.
class FileOps {
 public:
  virtual ~FileOps() = default;
  // The file a path finally names, symbolic links followed.
  virtual bool ResolveLinks(const std::filesystem::path& path, std::filesystem::path& target);
  // Whether the file may be changed: it exists and opens for writing.
  virtual bool IsWritable(const std::filesystem::path& path) = 0;
  // Reads at most limit bytes from the start of the file, and the stamp of
  // the file they were read from when stamp is given (nullopt where the
  // system tells none); by default through OpenFileSource.
  virtual bool ReadPrefix(const std::filesystem::path& path, std::size_t limit,
                          std::vector<std::uint8_t>& out, std::optional<FileStamp>* stamp);
  // The stamp of the file at path as it is now; nullopt when there is none.
  virtual std::optional<FileStamp> StampOf(const std::filesystem::path& path);
  // A new, exclusively created file in the same folder as target.
  virtual std::unique_ptr<TempFile> CreateTempBeside(const std::filesystem::path& target) = 0;
  // Gives to what makes from the file it is beyond its content: the
  // permission bits, and where the system has them the owner and group,
  // access control lists and extended attributes. False when some could not
  // be given.
  virtual bool CopyPermissions(const std::filesystem::path& from,
                               const std::filesystem::path& to) = 0;
  // Gives path the permission bits a file newly created in its place would
  // get (on POSIX 0666 less the umask). The default is the real file
  // system's, so a fault-injecting wrapper that leaves this step alone need
  // not forward it.
  virtual bool SetNewFilePermissions(const std::filesystem::path& path);
  // Replaces to by from in one step.
  virtual bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // The same, where the folder's new entry may become durable only at the
  // next SyncFolder: a batch of renames into one folder pays for one flush
  // of it. By default simply Rename.
  virtual bool RenameUnsynced(const std::filesystem::path& from, const std::filesystem::path& to) {
    return Rename(from, to);
  }
  // Makes the entries renamed into folder by RenameUnsynced durable. By
  // default there is nothing left to do.
  virtual bool SyncFolder(const std::filesystem::path& folder) {
    (void)folder;
    return true;
  }
  virtual bool Remove(const std::filesystem::path& path) = 0;
  // Gives the file at from the name to, unless something has that name
  // already: never replaces a file, whatever the file system (one that
  // cannot rename so gets a second name made and the first one removed).
  // The new entry may become durable only at the next SyncFolder. The
  // default is the real file system's, so a fault-injecting wrapper that
  // leaves this step alone need not forward it.
  virtual RenameResult RenameNoReplace(const std::filesystem::path& from,
                                       const std::filesystem::path& to);

  // Whether a new file renamed over target can be the same file to its
  // user: no other names (hard links) keep the old one, and its owner and
  // group can be given to the new one. When not, the new content is written
  // into target itself, through a journal (WriteInPlace). By default yes.
  virtual bool ReplacementKeepsIdentity(const std::filesystem::path& target);
  // A new, exclusively created file for the journal of an in-place write of
  // target: beside it, or in the user's state folder where target's folder
  // takes no new file. No recovery touches it until it is removed. nullptr
  // where there is none; by default there is none.
  virtual std::unique_ptr<TempFile> CreateJournal(const std::filesystem::path& target);
  // Writes bytes over the file at target from its start, cuts it after
  // them and flushes it to the disk, provided it still is the file that
  // identity names (its device and inode). By default false.
  virtual bool OverwriteInPlace(const std::filesystem::path& target,
                                std::span<const std::uint8_t> bytes, const FileStamp& identity);
  // The journals left in folder; those of the state folder when folder is
  // empty. By default none.
  virtual std::vector<std::filesystem::path> ListJournals(const std::filesystem::path& folder);
  // The bytes of a journal, unless a writer still holds it; nullopt then,
  // or when it cannot be read. By default through ReadPrefix.
  virtual std::optional<std::vector<std::uint8_t>> ReadJournal(
      const std::filesystem::path& journal);
};

// The real file system. Before it makes a temporary file in a folder, it
// removes the temporary files there that a rewrite left when its writer
// died (killed, or the machine went down): those no writer holds locked.
// A writer's lock is seen from every process, in whatever process namespace
// and on whatever machine shares the folder, so a file still being written
// is never touched. A folder of a thousand entries or more is looked through
// again only after ten times as long as its last listing took, so the sweep
// never makes a batch write into one folder quadratic; a smaller one before
// every write. (On POSIX systems; on Windows leftovers are only passed
// over.)
FileOps& SystemFileOps();

// Whether a file name (without its folder) is that of a temporary file or a
// journal made by CreateTempBeside or CreateJournal of SystemFileOps. Such a
// file holds a rewrite that was never finished or is still under way; it is
// no file of the user's.
bool IsRewriteTempName(const std::filesystem::path& fileName);

}  // namespace quenda
