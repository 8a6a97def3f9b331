// A file's new bytes, built whole in memory before they replace the old ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quenda {

// A growable in-memory file with a position, so a writer's steps can seek and
// write the way they would on a stream.
class MemFile {
 public:
  explicit MemFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  void Seek(std::size_t pos) { pos_ = pos; }
  void Skip(std::size_t n) { pos_ += n; }
  std::size_t Tell() const { return pos_; }
  // Writes at the position, growing the file (zero-filled) as needed.
  void Write(const void* data, std::size_t n);
  void WriteByte(std::uint8_t b) { Write(&b, 1); }
  void WriteZeros(std::size_t n);
  void WriteLE(std::uint32_t value, std::size_t width);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> Release() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace quenda
