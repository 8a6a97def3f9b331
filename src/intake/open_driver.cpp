#include "intake/open_driver.h"

#include <memory>
#include <vector>

#include "intake/dir_scan.h"
#include "intake/file_kind.h"
#include "platform/read_ahead.h"
#include "tags/id666.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

// source is the open SPC file when kind is Spc, so the row is read from it.
void Dispatch(const fs::path& path, FileKind kind, std::unique_ptr<ByteSource> source,
              OpenTarget& target) {
  switch (kind) {
    case FileKind::Spc:
      if (target.IsPathListed(path)) break;
      if (source) {
        target.AddFileRow(path, *source);
      } else {
        target.AddFileRow(path);
      }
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
  std::unique_ptr<ByteSource> opened;
  const FileKind given = ClassifyPath(path, opened);
  if (given != FileKind::Folder) {
    // Already classed; a second look would see the same file.
    Dispatch(path, given, std::move(opened), target);
    return target.Progress(1, 1);
  }

  std::vector<fs::path> list;
  cRecursiveDirScan scan;
  scan.recursive = recursive;
  bool stopped = false;
  scan.Scan(path, "*.*", list, [&](std::size_t found) {
    stopped = !target.Scanning(found);
    return !stopped;
  });
  if (stopped) return false;
  target.Expect(list.size());

  // Files whose name does not tell their kind are opened ahead, with the
  // bytes the tag reader takes first asked for, so that a folder on a disk
  // that is not in the cache loads with many reads under way at once.
  ReadAhead ahead(
      list, [](const fs::path& p) { return !KindByName(p).has_value(); },
      {{0, kHeaderSize}, {kImageSize, kChunkSearchSize}});

  const std::size_t total = list.size();
  for (std::size_t i = 0; i < total; ++i) {
    FileKind kind;
    if (const auto by_name = KindByName(list[i])) {
      kind = *by_name;
    } else {
      OpenStatus status;
      std::unique_ptr<ByteSource> source = ahead.Take(i, &status);
      kind = ClassifyOpened(std::move(source), status, opened);
    }
    Dispatch(list[i], kind, std::move(opened), target);
    if (!target.Progress(i + 1, total)) return false;
  }
  return true;
}

}  // namespace quenda
