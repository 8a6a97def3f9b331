/*
 * A byte vector with a cursor. Writing past the end grows it zero-filled, so seeking beyond the
 * end and then writing leaves zeros in the gap.
 */
#include "io/mem_file.h"

#include <algorithm>
#include <cstring>

namespace quenda {

void MemFile::Write(const void* data, std::size_t n) {
  // For example, with size 4, position 6 and 2 bytes written, the vector grows to 8 and bytes 4
  // and 5 become zero.
  if (bytes_.size() < pos_ + n) bytes_.resize(pos_ + n, 0);
  if (n != 0) std::memcpy(bytes_.data() + pos_, data, n);
  pos_ += n;
}

void MemFile::WriteZeros(std::size_t n) {
  if (bytes_.size() < pos_ + n) bytes_.resize(pos_ + n, 0);
  std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, std::uint8_t{0});
  pos_ += n;
}

// Writes the lowest width bytes, at most 4: 0x12345678 with width 2 gives 78 56.
void MemFile::WriteLE(std::uint32_t value, std::size_t width) {
  std::uint8_t b[4];
  for (std::size_t i = 0; i < width && i < 4; ++i)
    b[i] = static_cast<std::uint8_t>(value >> (8 * i));
  Write(b, std::min<std::size_t>(width, 4));
}

}  // namespace quenda
