// Collects the files below a folder, depth first.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace quenda {

class cRecursiveDirScan {
 public:
  // Whether subfolders are scanned too.
  bool recursive = true;

  // Appends the full paths of the files in folder that match mask ("*" and
  // "?" wildcards; "*.*" matches every name), then, when recursive, those of
  // each subfolder in turn. Entries are taken in byte order of their names so
  // loads are the same on every run. Links to folders are followed, but a
  // folder that is its own ancestor is not entered again. A folder that
  // cannot be listed adds nothing.
  // afterFolder, when given, is called after each folder's files were added,
  // with the length of the list; returning false ends the scan there, the
  // list holding what was found.
  // listed, when given, gets for each path added whether the listing showed
  // a regular file itself (not a link, not a special file).
  // Returns how many subfolders were passed over because the scan is not
  // recursive (only those of folder itself can be).
  std::size_t Scan(const std::filesystem::path& folder, std::string_view mask,
            std::vector<std::filesystem::path>& list,
            const std::function<bool(std::size_t)>& afterFolder = {},
            std::vector<bool>* listed = nullptr) const;
};

// Whether name matches a Windows-style mask.
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace quenda
