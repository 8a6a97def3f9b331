// Files of a list whose sound images are the same, whatever their tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "check/check_kinds.h"

namespace quenda::check {

// Gathers the sound images of the rows' files one by one, keeping only a
// hash of each: the bytes of a file are kept once a second file has its
// hash, and then compared byte for byte with every file of that hash.
class DuplicateImages {
 public:
  // Reads the sound image of row's file again (the first file of a hash,
  // whose bytes were not kept); false when it can no longer be read whole.
  using Reread = std::function<bool(std::size_t row, std::vector<std::uint8_t>& image)>;

  explicit DuplicateImages(Reread reread) : reread_(std::move(reread)) {}

  // The sound image of row's file, its hash, and whether it is the file of
  // a row added before (the same file listed twice is no duplicate).
  void Add(std::size_t row, std::uint64_t hash, std::span<const std::uint8_t> image,
           const std::function<bool(std::size_t other)>& sameFile);

  // The rows whose images are the same, in groups of two or more, each in
  // the order added.
  std::vector<std::vector<std::size_t>> Groups() const;

 private:
  struct Group {
    std::vector<std::size_t> rows;
    std::vector<std::uint8_t> image;  // once a second file had the hash
    bool loaded = false;              // image holds the bytes, or can never
    bool readable = false;            // image holds the bytes
    std::size_t next = kNone;         // the next group of the same hash
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  bool Matches(Group& group, std::span<const std::uint8_t> image);

  Reread reread_;
  std::unordered_map<std::uint64_t, std::size_t> firstOfHash_;
  std::vector<Group> groups_;
};

}  // namespace quenda::check
