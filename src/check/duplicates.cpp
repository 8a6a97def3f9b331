#include "check/duplicates.h"

#include <algorithm>

namespace quenda::check {

bool DuplicateImages::Matches(Group& group, std::span<const std::uint8_t> image) {
  if (!group.loaded) {
    group.loaded = true;
    group.readable = reread_(group.rows.front(), group.image) && group.image.size() == image.size();
  }
  return group.readable && std::equal(image.begin(), image.end(), group.image.begin());
}

void DuplicateImages::Add(std::size_t row, std::uint64_t hash, std::span<const std::uint8_t> image,
                          const std::function<bool(std::size_t other)>& sameFile) {
  const auto [at, isNew] = firstOfHash_.try_emplace(hash, groups_.size());
  if (isNew) {
    groups_.emplace_back().rows.push_back(row);
    return;
  }
  std::size_t last = kNone;
  for (std::size_t g = at->second; g != kNone; g = groups_[g].next) {
    last = g;
    Group& group = groups_[g];
    if (!Matches(group, image)) continue;
    const auto same = std::find_if(group.rows.begin(), group.rows.end(), sameFile);
    if (same == group.rows.end()) group.rows.push_back(row);
    return;
  }
  // The same hash, other bytes: a group of its own, whose bytes are at hand.
  Group fresh;
  fresh.rows.push_back(row);
  fresh.image.assign(image.begin(), image.end());
  fresh.loaded = fresh.readable = true;
  groups_[last].next = groups_.size();
  groups_.push_back(std::move(fresh));
}

std::vector<std::vector<std::size_t>> DuplicateImages::Groups() const {
  std::vector<std::vector<std::size_t>> out;
  for (const Group& group : groups_) {
    if (group.rows.size() > 1) out.push_back(group.rows);
  }
  return out;
}

}  // namespace quenda::check
