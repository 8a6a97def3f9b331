// The open driver: expands a folder into the files below it, classes every
// path and hands it to whoever fills the list.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "archive/archive_walk.h"
#include "io/byte_source.h"
#include "io/journal.h"

#include "tags/columns.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda {

// Where the open driver delivers what it finds. ListLoader is the one that
// fills a tag list; tests put their own in to watch the driver.
class OpenTarget {
 public:
  virtual ~OpenTarget() = default;
  // The code page the rows of SPC files are read in (on several threads at
  // once during a folder load).
  virtual const CodePage& RowCodePage() const = 0;
  virtual bool IsPathListed(const std::filesystem::path& path) = 0;
  // The same for an SPC file read: pathText is its row's full path, which
  // the target may look up instead of the path.
  virtual bool IsRowListed(const std::filesystem::path& path, std::u16string_view pathText) {
    (void)pathText;
    return IsPathListed(path);
  }
  // The row of an SPC file that is not listed yet, and the stamp of the file
  // it was read from (nullopt where the system tells none).
  virtual void AddRow(const std::filesystem::path& path, PackedTexts texts,
                      std::optional<FileStamp> stamp) = 0;
  // The row of an SPC file inside an archive, not listed yet (its full path
  // is MemberPathText of member), and the stamp of the archive.
  virtual void AddArchiveRow(ArchiveMember member, PackedTexts texts,
                             std::optional<FileStamp> archiveStamp) = 0;
  // What an archive held that gave no row (members that are no SPC files,
  // archives inside it, encrypted members, links ...), or why it could not
  // be read to its end; told once per archive, when anything was passed
  // over.
  virtual void ArchivePassedOver(const ArchiveReport& report) { (void)report; }
  virtual void LoadPlaylist(const std::filesystem::path& path) = 0;
  virtual void LoadTabText(const std::filesystem::path& path) = 0;
  // Called after each path has been handled, with how many of how many;
  // returning false stops the load (rows added so far stay).
  virtual bool Progress(std::size_t done, std::size_t total) {
    (void)done;
    (void)total;
    return true;
  }
  // Called while a folder is scanned, after each folder listed, with how
  // many paths were found so far; returning false stops the load before any
  // path is handled.
  virtual bool Scanning(std::size_t found) {
    (void)found;
    return true;
  }
  // Called once a folder is scanned, before its paths are handled: up to
  // that many rows may follow, so room for them can be made at once.
  virtual void Expect(std::size_t paths) { (void)paths; }
  // A journal of an interrupted in-place write, met in a scanned folder and
  // completed or discarded before the folder's files are read.
  virtual void Recovered(const RecoveredJournal& journal) { (void)journal; }
  // A folder scanned without its subfolders had that many of them.
  virtual void SubfoldersPassedOver(std::size_t count) { (void)count; }
};

// Opens one path as the open dialog, the folder picker or a drop hands it
// over. A folder is scanned (its subfolders too when recursive); SPC files are
// added unless listed, playlists and tab-separated text go to their imports,
// the SPC members of archives (RSN, RAR, 7z, ZIP, CAB: by extension, or by
// their first bytes) are added unless listed, in the archive's order
// (ListArchive), everything else is passed over. Journals of interrupted in-place writes in
// a scanned folder are recovered first. Each file is opened once; during a folder
// load the files are opened and their rows read on several threads, and the
// rows arrive in order. Exceptions of the imports pass through. Returns false
// when the target stopped the load.
bool OpenPath(const std::filesystem::path& path, OpenTarget& target, bool recursive = true);

}  // namespace quenda
