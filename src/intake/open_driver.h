// The open driver: expands a folder into the files below it, classes every
// path and hands it to whoever fills the list.
#pragma once

#include <cstddef>
#include <filesystem>

#include "io/byte_source.h"
#include "tags/columns.h"
#include "text/codepage.h"

namespace quenda {

class OpenTarget {
 public:
  virtual ~OpenTarget() = default;
  virtual bool IsPathListed(const std::filesystem::path& path) = 0;
  virtual void AddFileRow(const std::filesystem::path& path) = 0;
  // The same for an SPC file the driver has open already from classing it:
  // reading the row from source opens the file once instead of twice. The
  // default reads it by path.
  virtual void AddFileRow(const std::filesystem::path& path, ByteSource& source) {
    (void)source;
    AddFileRow(path);
  }
  // A target whose rows are what BuildRow(path, source, cp) gives may name
  // that code page: a folder load then reads files on several threads and
  // hands their rows over in order through AddRowTexts, in place of
  // AddFileRow. nullptr (the default): every row goes through AddFileRow.
  virtual const CodePage* RowCodePage() const { return nullptr; }
  virtual void AddRowTexts(const std::filesystem::path& path, RowTexts texts) {
    (void)path;
    (void)texts;
  }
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
};

// Opens one path as the open dialog, the folder picker or a drop hands it
// over. A folder is scanned (its subfolders too when recursive); SPC files are
// added unless listed, playlists and tab-separated text go to their imports,
// everything else is passed over. Exceptions of the imports pass through.
// Returns false when the target stopped the load.
bool OpenPath(const std::filesystem::path& path, OpenTarget& target, bool recursive = true);

}  // namespace quenda
