// What kind of file a path names, decided by its extension and first bytes.
#pragma once

#include <filesystem>

namespace quenda {

enum class FileKind : int {
  Unknown = 0,
  Unreadable = 1,
  Folder = 5,
  Spc = 10,
  Playlist = 11,   // .m3u .spl .pls
  Spf = 12,        // .spf, known but not handled
  Cabinet = 13,
  Rar = 14,
  SevenZipOrZip = 15,
  ZsnesState = 16,
  Spc700Named = 17,  // .700 .7se, known but not handled
  TabText = 22,      // .txt
};

// The extension tests come first, so a file's content is looked at only when
// its extension is none of the seven known ones.
FileKind ClassifyPath(const std::filesystem::path& path);

}  // namespace quenda
