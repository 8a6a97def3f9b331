// The playlist import: adds a row for every SPC file a playlist names that is
// not listed yet. SPL, M3U and PLS lists are all read as bare paths in
// UTF-16LE, one per line, as the SPL export writes them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intake/open_driver.h"

namespace quenda {

// The lines of a list file: UTF-16LE, a leading byte-order mark FF FE
// skipped, an odd last byte ignored, the text ending at the first zero unit;
// split at CR LF, CR and LF, empty lines kept (a line break at the very end
// starts no further line). A list in any other encoding gives lines that
// name no file.
std::vector<std::u16string> PlaylistLines(std::string_view fileBytes);

// The file a list line names: PathFromWindowsText of the line resolved
// against folder (the list file's) and lexically normalised; nullopt when
// the line can name no file here.
std::optional<std::filesystem::path> PlaylistEntryPath(std::u16string_view line,
                                                       const std::filesystem::path& folder);

// Reads the list file and hands each line's file, in line order, to
// target.AddRow when ClassifyPath classes it as an SPC file and
// target.IsPathListed is false. A line is resolved against the list file's
// folder and lexically normalised; the process's current folder is neither
// used for that nor changed. Lines that name a folder, a playlist, a text
// file, a missing file or anything but an SPC file are skipped silently.
// Lists come from Windows, so outside Windows a backslash separates folders
// and a line beginning with a drive letter or a network share names nothing.
// Throws ImportError (a std::runtime_error) when the list file cannot be
// read or is larger than kMaxImportBytes, which is then not read at all;
// rows added by earlier lists stay.
void LoadPlaylist(const std::filesystem::path& listFile, OpenTarget& target);

}  // namespace quenda
