#include "intake/open_driver.h"

#include <any>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "intake/dir_scan.h"
#include "intake/file_kind.h"
#include "platform/read_ahead.h"
#include "tags/id666.h"
#include "tags/row_texts.h"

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

// What a read-ahead thread makes of a file whose bytes were in memory.
struct Prepared {
  FileKind kind;
  std::optional<RowTexts> row;  // an SPC file's row
};

void Deliver(const fs::path& path, Prepared& made, OpenTarget& target) {
  if (made.kind != FileKind::Spc) {
    Dispatch(path, made.kind, nullptr, target);
  } else if (!target.IsPathListed(path)) {
    if (made.row) {
      target.AddRowTexts(path, std::move(*made.row));
    } else {
      target.AddFileRow(path);
    }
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
  std::vector<bool> listed;
  cRecursiveDirScan scan;
  scan.recursive = recursive;
  bool stopped = false;
  scan.Scan(
      path, "*.*", list,
      [&](std::size_t found) {
        stopped = !target.Scanning(found);
        return !stopped;
      },
      &listed);
  if (stopped) return false;
  target.Expect(list.size());

  // Files whose name does not tell their kind are opened ahead, with the
  // bytes the tag reader takes first asked for, so that a folder on a disk
  // that is not in the cache loads with many reads under way at once.
  // Where the target allows it, the threads that open the files read their
  // rows too.
  ReadAhead::Prepare prepare;
  if (const CodePage* cp = target.RowCodePage()) {
    prepare = [cp](const fs::path& p, std::unique_ptr<ByteSource> source, OpenStatus status) {
      std::unique_ptr<ByteSource> spc;
      Prepared made{ClassifyOpened(std::move(source), status, spc), std::nullopt};
      if (made.kind == FileKind::Spc && spc) made.row = BuildRow(p, *spc, *cp);
      return std::any(std::move(made));
    };
  }
  ReadAhead ahead(
      list, [](const fs::path& p) { return !KindByName(p).has_value(); },
      {{0, kHeaderSize}, {kImageSize, kChunkSearchSize}}, ReadAhead::kDefaultDepth,
      std::move(prepare), &listed);

  const std::size_t total = list.size();
  std::any made;
  for (std::size_t i = 0; i < total; ++i) {
    FileKind kind;
    if (const auto by_name = KindByName(list[i])) {
      kind = *by_name;
    } else {
      OpenStatus status;
      std::unique_ptr<ByteSource> source = ahead.Take(i, &status, &made);
      if (made.has_value()) {
        Deliver(list[i], *std::any_cast<Prepared>(&made), target);
        made.reset();
        if (!target.Progress(i + 1, total)) return false;
        continue;
      }
      kind = ClassifyOpened(std::move(source), status, opened);
    }
    Dispatch(list[i], kind, std::move(opened), target);
    if (!target.Progress(i + 1, total)) return false;
  }
  return true;
}

}  // namespace quenda
