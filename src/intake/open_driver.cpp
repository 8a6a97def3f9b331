#include "intake/open_driver.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "archive/archive_rows.h"
#include "intake/dir_scan.h"
#include "intake/file_kind.h"
#include "intake/read_ahead.h"
#include "io/byte_source.h"
#include "io/file_ops.h"
#include "io/journal.h"
#include "platform/path_text.h"
#include "tags/id666.h"
#include "tags/row_texts.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

// A path classed, and an SPC file's row read.
struct Classed {
  FileKind kind = FileKind::Unknown;
  std::optional<PackedTexts> row;
  std::optional<FileStamp> stamp;
};

Classed ClassOpened(const fs::path& path, std::unique_ptr<ByteSource> source, OpenStatus status,
                    const CodePage& cp) {
  std::unique_ptr<ByteSource> spc;
  Classed made{ClassifyOpened(std::move(source), status, spc), std::nullopt, std::nullopt};
  if (made.kind == FileKind::Spc) {
    made.row = BuildRow(path, *spc, cp);
    made.stamp = spc->Stamp();
  }
  return made;
}

// The SPC members of an archive, read as the archive is walked.
void LoadArchive(const fs::path& path, OpenTarget& target) {
  // The stamp is known before the first member is.
  std::optional<FileStamp> stamp;
  const ArchiveReport report = ListArchive(
      path, target.RowCodePage(),
      [&](ArchiveRow row) {
        if (!target.IsPathListed(TextToPath(row.texts[kColFullPath])))
          target.AddArchiveRow(std::move(row.member), std::move(row.texts), stamp);
      },
      &stamp);
  if (report.PassedOverAny()) target.ArchivePassedOver(report);
}

void Deliver(const fs::path& path, Classed& made, OpenTarget& target) {
  switch (made.kind) {
    case FileKind::Spc:
      if (!target.IsRowListed(path, (*made.row)[kColFullPath]))
        target.AddRow(path, std::move(*made.row), made.stamp);
      break;
    case FileKind::Playlist:
      target.LoadPlaylist(path);
      break;
    case FileKind::TabText:
      target.LoadTabText(path);
      break;
    case FileKind::Cabinet:
    case FileKind::Rar:
    case FileKind::SevenZipOrZip:
      LoadArchive(path, target);
      break;
    default:
      // Folders met in a scan, save states, unreadable and unknown files are
      // passed over without a word.
      break;
  }
}

// Completes the journals that interrupted in-place writes left in the
// folders listed, so that their files are read wholly old or wholly new.
void RecoverJournalsIn(const std::vector<fs::path>& list, OpenTarget& target) {
  std::vector<fs::path> folders;
  for (const fs::path& p : list) {
    if (!IsRewriteTempName(p.filename()) || p.extension() != ".journal") continue;
    if (std::find(folders.begin(), folders.end(), p.parent_path()) == folders.end())
      folders.push_back(p.parent_path());
  }
  for (const fs::path& folder : folders) {
    for (const RecoveredJournal& journal : RecoverJournals(folder, SystemFileOps()))
      target.Recovered(journal);
  }
}

}  // namespace

bool OpenPath(const fs::path& path, OpenTarget& target, bool recursive) {
  const CodePage& cp = target.RowCodePage();
  std::unique_ptr<ByteSource> opened;
  const FileKind given = ClassifyPath(path, opened);
  if (given != FileKind::Folder) {
    // Already classed; a second look would see the same file.
    Classed made{given, std::nullopt, std::nullopt};
    if (given == FileKind::Spc) {
      made.row = BuildRow(path, *opened, cp);
      made.stamp = opened->Stamp();
    }
    Deliver(path, made, target);
    return target.Progress(1, 1);
  }

  std::vector<fs::path> list;
  std::vector<bool> listed;
  cRecursiveDirScan scan;
  scan.recursive = recursive;
  bool stopped = false;
  const std::size_t passedOver = scan.Scan(
      path, "*.*", list,
      [&](std::size_t found) {
        stopped = !target.Scanning(found);
        return !stopped;
      },
      &listed);
  if (stopped) return false;
  if (passedOver > 0) target.SubfoldersPassedOver(passedOver);
  RecoverJournalsIn(list, target);
  target.Expect(list.size());

  // Files whose name does not tell their kind are opened ahead, with the
  // bytes the tag reader takes first asked for, so that a folder on a disk
  // that is not in the cache loads with many reads under way at once; the
  // threads that open them read their rows too.
  ReadAhead<Classed> ahead(
      list, [](const fs::path& p) { return !KindByName(p).has_value(); },
      {{0, kHeaderSize}, {kImageSize, kChunkSearchSize}},
      [&cp](const fs::path& p, std::unique_ptr<ByteSource> source, OpenStatus status) {
        return ClassOpened(p, std::move(source), status, cp);
      },
      ReadAhead<Classed>::kDefaultDepth, &listed);

  // Each path goes once it is dealt with, so that the list's memory makes
  // room for the rows' as the load goes on; paths a read-ahead thread still
  // holds, or that were not taken yet, go later, in order.
  std::deque<std::size_t> held;
  const std::size_t total = list.size();
  for (std::size_t i = 0; i < total; ++i) {
    const std::optional<FileKind> byName = KindByName(list[i]);
    Classed made = byName ? Classed{*byName, std::nullopt, std::nullopt} : ahead.Take(i);
    Deliver(list[i], made, target);
    if (!target.Progress(i + 1, total)) return false;
    held.push_back(i);
    while (!held.empty() && ahead.Settled(held.front())) {
      list[held.front()] = fs::path();
      held.pop_front();
    }
  }
  return true;
}

}  // namespace quenda
