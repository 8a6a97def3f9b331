// What kind of file a path names, decided by its extension and first bytes.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "io/byte_source.h"
#include "io/file_ops.h"

namespace quenda {

enum class FileKind : int {
  Unknown = 0,
  Unreadable = 1,
  Folder = 5,
  Spc = 10,
  Playlist = 11,  // .m3u .spl .pls
  Spf = 12,       // .spf, known but not handled
  Cabinet = 13,
  Rar = 14,
  SevenZipOrZip = 15,
  ZsnesState = 16,
  Spc700Named = 17,  // .700 .7se, known but not handled
  TabText = 22,      // .txt
};

// The extension tests come first, so a file's content is looked at only when
// its extension is none of the eleven known ones (archives by their
// extensions .rsn .rar .7z .zip; by their first bytes under any other). A rewrite's temporary file
// (IsRewriteTempName) is Unknown whatever it holds, so it never becomes a row.
FileKind ClassifyPath(const std::filesystem::path& path);

// The same, and when the path is an SPC file, the file stays open: its
// source goes to opened, for the tag reader (the first 256 bytes, read
// here, are not read again). opened is left empty for any other kind.
FileKind ClassifyPath(const std::filesystem::path& path, std::unique_ptr<ByteSource>& opened);

// The kind a path has by its name alone; nullopt when the file's first bytes
// decide. ClassifyPath opens the file only then.
std::optional<FileKind> KindByName(const std::filesystem::path& path);

// The rest of ClassifyPath for a path that KindByName left open: source and
// status are what OpenFileSource gave for it (source is empty unless status
// is Opened). An SPC file's source moves to opened.
FileKind ClassifyOpened(std::unique_ptr<ByteSource> source, OpenStatus status,
                        std::unique_ptr<ByteSource>& opened);

}  // namespace quenda
