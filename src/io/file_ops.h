// The file operations behind a safe rewrite, as an interface so that tests
// can inject faults at every step.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace quenda {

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

// The file system as the safe rewrite sees it. Every call reports failure
// instead of throwing.
class FileOps {
 public:
  virtual ~FileOps() = default;
  // The file a path finally names, symbolic links followed.
  virtual bool ResolveLinks(const std::filesystem::path& path, std::filesystem::path& target);
  // Whether the file may be changed: it exists and opens for writing.
  virtual bool IsWritable(const std::filesystem::path& path) = 0;
  // Reads at most limit bytes from the start of the file; by default
  // through OpenFileSource.
  virtual bool ReadPrefix(const std::filesystem::path& path, std::size_t limit,
                          std::vector<std::uint8_t>& out);
  // A new, exclusively created file in the same folder as target.
  virtual std::unique_ptr<TempFile> CreateTempBeside(const std::filesystem::path& target) = 0;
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
};

// The real file system. Before it makes a temporary file in a folder, it
// removes the temporary files there that a rewrite left when its process
// died (killed, or the machine went down): those whose process is gone. A
// live process's temporary file is never touched. A folder of a thousand
// entries or more is looked through again only after ten times as long as
// its last listing took, so the sweep never makes a batch write into one
// folder quadratic; a smaller one before every write. (On POSIX systems; on
// Windows leftovers are only passed over, see below.)
FileOps& SystemFileOps();

// Whether a file name (without its folder) is that of a temporary file made
// by CreateTempBeside of SystemFileOps. Such a file holds a rewrite that was
// never finished or is still under way; it is no file of the user's.
bool IsRewriteTempName(const std::filesystem::path& fileName);

}  // namespace quenda
