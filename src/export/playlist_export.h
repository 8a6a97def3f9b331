// The SPL playlist export: the files of all rows, each as a path relative to
// the playlist's folder, for an SPC player and for the playlist import.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "io/file_ops.h"
#include "tags/tag_list.h"

namespace quenda {

// The line for one file: its path relative to folder. When the two have
// different roots (drive, network share), the file's path unchanged;
// otherwise one ".." for each folder of folder left after the folders they
// share, then the file's own remaining folders, then its name, joined by the
// system's separator. Both paths are lexically normalised first. Folder
// names are compared as the system compares them: without regard to letter
// case on Windows, exactly elsewhere.
std::u16string PlaylistLine(const std::filesystem::path& file, const std::filesystem::path& folder);

// The whole file: the byte-order mark FF FE, then for every row in list
// order, checked or not, PlaylistLine of its full path (column 33) against
// the playlist's folder in UTF-16LE, each followed by CR LF. A row whose
// line would not read back as its file is left out: a line break or a lone
// surrogate (a name that is not UTF-8) in the line, or a line the import
// resolves to another path (outside Windows, a backslash in a name). How
// many were left out goes to leftOut when it is given.
std::string PlaylistBytes(const TagList& list, const std::filesystem::path& playlistFile,
                          std::size_t* leftOut = nullptr);

// Writes PlaylistBytes to playlistFile through SaveFile; false when it could
// not be written (an existing file is then left as it was).
bool SavePlaylist(const std::filesystem::path& playlistFile, const TagList& list,
                  std::size_t* leftOut = nullptr, FileOps& ops = SystemFileOps());

}  // namespace quenda
