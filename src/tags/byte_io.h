// Byte sources for reading and the file operations behind a safe rewrite, as
// interfaces so that tests and fuzzers can run in memory or inject faults.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quenda {

// Random-access reading. Bytes past the end simply are not delivered.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to out.size() bytes at offset; returns how many were read.
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// What OpenFileSource found at a path.
enum class OpenStatus { Opened, Folder, NotRegular, Failed };

// Opens a regular file for reading in binary mode; nullptr when it cannot be
// opened or is no regular file (a folder, a FIFO, a device: those are never
// read, so nothing blocks). The file is closed when the source is destroyed.
std::unique_ptr<ByteSource> OpenFileSource(const std::filesystem::path& path,
                                           OpenStatus* status = nullptr);

// A temporary file being filled before it replaces its target.
class TempFile {
 public:
  virtual ~TempFile() = default;
  virtual const std::filesystem::path& path() const = 0;
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
  // Flushes to the disk and closes; the file must not be written after.
  virtual bool FlushAndClose() = 0;
};

// The file system as the safe rewrite sees it. Every call reports failure
// instead of throwing.
class FileOps {
 public:
  virtual ~FileOps() = default;
  // The file a path finally names, symbolic links followed.
  virtual bool ResolveLinks(const std::filesystem::path& path, std::filesystem::path& target) = 0;
  // Whether the file may be changed: it exists and opens for writing.
  virtual bool IsWritable(const std::filesystem::path& path) = 0;
  // Reads at most limit bytes from the start of the file.
  virtual bool ReadPrefix(const std::filesystem::path& path, std::size_t limit,
                          std::vector<std::uint8_t>& out) = 0;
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
  virtual bool Remove(const std::filesystem::path& path) = 0;
};

// The whole of a regular file; false when it cannot be opened.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);

// The real file system.
FileOps& SystemFileOps();

// Replaces the file at target (already resolved) with bytes: temporary file
// beside it, flushed, given the original's permission bits, renamed over it.
// On failure the target is untouched and the temporary file removed.
bool ReplaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                 FileOps& ops);

}  // namespace quenda
