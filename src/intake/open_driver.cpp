#include "intake/open_driver.h"

#include <vector>

#include "intake/dir_scan.h"
#include "intake/file_kind.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

void Dispatch(const fs::path& path, FileKind kind, OpenTarget& target) {
  switch (kind) {
    case FileKind::Spc:
      if (!target.IsPathListed(path)) target.AddFileRow(path);
      break;
    case FileKind::Playlist:
      target.LoadPlaylist(path);
      break;
    case FileKind::TabText:
      target.LoadTabText(path);
      break;
    default:
      // Folders met in a scan, archives, save states, unreadable and unknown
      // files are passed over without a word.
      break;
  }
}

}  // namespace

bool OpenPath(const fs::path& path, OpenTarget& target, bool recursive) {
  const FileKind given = ClassifyPath(path);
  if (given != FileKind::Folder) {
    // Already classed; a second look would see the same file.
    Dispatch(path, given, target);
    return target.Progress(1, 1);
  }

  std::vector<fs::path> list;
  cRecursiveDirScan scan;
  scan.recursive = recursive;
  scan.Scan(path, "*.*", list);

  const std::size_t total = list.size();
  for (std::size_t i = 0; i < total; ++i) {
    Dispatch(list[i], ClassifyPath(list[i]), target);
    if (!target.Progress(i + 1, total)) return false;
  }
  return true;
}

}  // namespace quenda
