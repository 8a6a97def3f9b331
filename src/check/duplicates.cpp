/*
 * Finds rows whose files hold byte-identical sound images. DuplicateGroups sorts the hashes so
 * equal ones stand together, and hands each run of two or more to GroupRun, which reads every
 * row's image again through read and groups the rows by their bytes. A hash only picks candidates,
 * so two different images that share a hash end up in separate groups.
 */
#include "check/duplicates.h"

#include <algorithm>
#include <span>
#include <tuple>

namespace quenda::check {

namespace {

struct Group {
  std::vector<std::size_t> rows;
  std::vector<std::uint8_t> image;
};

// The groups among rows of one hash, by their bytes.
void GroupRun(std::span<const ImageHash> run,
              const std::function<bool(std::size_t, std::vector<std::uint8_t>&)>& read,
              const std::function<bool(std::size_t, std::size_t)>& sameFile,
              std::vector<std::vector<std::size_t>>& out) {
  std::vector<Group> groups;
  std::vector<std::uint8_t> image;
  for (const ImageHash& h : run) {
    if (!read(h.row, image)) continue;
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [&](const Group& g) { return g.image == image; });
    if (group == groups.end()) {
      groups.push_back({{h.row}, image});
    } else if (std::none_of(group->rows.begin(), group->rows.end(),
                            [&](std::size_t other) { return sameFile(other, h.row); })) {
      // A row of the same file as a row already in the group is left out, so one file read through
      // two rows never makes a group on its own.
      group->rows.push_back(h.row);
    }
  }
  for (Group& g : groups) {
    if (g.rows.size() > 1) out.push_back(std::move(g.rows));
  }
}

}  // namespace

std::vector<std::vector<std::size_t>> DuplicateGroups(
    std::vector<ImageHash> hashes,
    const std::function<bool(std::size_t row, std::vector<std::uint8_t>& image)>& read,
    const std::function<bool(std::size_t a, std::size_t b)>& sameFile) {
  std::sort(hashes.begin(), hashes.end(), [](const ImageHash& a, const ImageHash& b) {
    return std::tie(a.hash, a.row) < std::tie(b.hash, b.row);
  });
  std::vector<std::vector<std::size_t>> out;
  for (std::size_t first = 0; first < hashes.size();) {
    std::size_t end = first + 1;
    while (end < hashes.size() && hashes[end].hash == hashes[first].hash) ++end;
    if (end - first > 1) GroupRun(std::span(hashes).subspan(first, end - first), read, sameFile, out);
    first = end;
  }
  // Rows ascend within each group because each run is sorted by row, and no row is in two groups,
  // so this orders the groups by their first row.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace quenda::check
