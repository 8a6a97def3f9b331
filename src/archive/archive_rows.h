// The rows of the SPC files inside an archive, as the list shows them.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "archive/archive_walk.h"
#include "tags/columns.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda {

// The full path of a member's row: the archive's path, '/', the member's
// path inside it.
std::u16string MemberPathText(const ArchiveMember& member);

// One SPC member's row: every tag column read as for a file; the file-name
// column shows the member's file name, the full-path column
// MemberPathText.
struct ArchiveRow {
  ArchiveMember member;
  PackedTexts texts;
};

// Reads the SPC members of the archive at path (WalkArchive) into rows,
// handing each to take in the archive's order, as soon as it is read. Tags
// and member names that are not UTF-8 are decoded with cp. stamp, when
// given, gets the archive's stamp before the first row is handed on.
// Returns what was passed over.
ArchiveReport ListArchive(const std::filesystem::path& path, const CodePage& cp,
                          const std::function<void(ArchiveRow)>& take,
                          std::optional<FileStamp>* stamp = nullptr,
                          const ArchiveLimits& limits = {});

}  // namespace quenda
