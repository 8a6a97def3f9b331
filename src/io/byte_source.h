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

// The whole of a regular file; false when it cannot be opened.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);

}  // namespace quenda
