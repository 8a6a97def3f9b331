// Files of a list whose sound images are the same, whatever their tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quenda::check {

// A row's file and the hash of its sound image.
struct ImageHash {
  std::uint64_t hash;
  std::size_t row;
};

// The rows whose files hold the same sound image, in groups of two or more,
// each group and each row's place in it by row. Only rows of equal hashes
// are candidates: their images are read again (read gives false when one
// can no longer be read whole, which leaves that row out) and compared byte
// for byte. Two rows of the same file (sameFile) are one row of a group.
std::vector<std::vector<std::size_t>> DuplicateGroups(
    std::vector<ImageHash> hashes,
    const std::function<bool(std::size_t row, std::vector<std::uint8_t>& image)>& read,
    const std::function<bool(std::size_t a, std::size_t b)>& sameFile);

}  // namespace quenda::check
