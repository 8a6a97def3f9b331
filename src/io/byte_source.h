// Random-access reading of bytes from a file or from memory, as an interface
// so that tests and fuzzers can run without a disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace quenda {

// What tells a file and its state apart from any other: a write refuses a
// file whose stamp changed since its row was read.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // modification time in nanoseconds

  bool operator==(const FileStamp&) const = default;
};

// Random-access reading. Bytes past the end simply are not delivered.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to out.size() bytes at offset; returns how many were read.
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // Reads like ReadAt when the bytes are in memory already (in the system's
  // file cache), returning how many; when they would have to come from the
  // disk, asks the system to fetch them and returns nullopt without waiting.
  // By default nothing is known to be in memory.
  virtual std::optional<std::size_t> ReadCachedAt(std::uint64_t offset,
                                                  std::span<std::uint8_t> out) {
    (void)offset;
    (void)out;
    return std::nullopt;
  }
  // The stamp of the file as it was opened; nullopt for bytes that are no
  // file (memory).
  virtual std::optional<FileStamp> Stamp() const { return std::nullopt; }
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
// The same for a path a folder listing has just reported as a regular file
// (not a link): the look at the path before opening it is left out, as the
// listing took it a moment ago. Once open, the file is checked as always.
std::unique_ptr<ByteSource> OpenListedFileSource(const std::filesystem::path& path,
                                                 OpenStatus* status = nullptr);

enum class WholeFile { Read, CannotOpen, TooLarge };
// The whole of a regular file of at most maxBytes. A larger one is refused
// before any of it is read when the system tells its size, and as soon as
// the read passes maxBytes otherwise (a file that grows meanwhile); out is
// then empty. Memory beyond the file's own size is never taken.
WholeFile ReadWholeFile(const std::filesystem::path& path, std::string& out,
                        std::uint64_t maxBytes);

}  // namespace quenda
