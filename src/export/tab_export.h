// The tab-separated text export: one line per row, fields 1 to 32 of the
// row in the code page, for editing in a spreadsheet and reading back with
// the tab-separated import.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "io/file_ops.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda {

// The whole file: for every row, in list order and checked or not, columns
// 1 to 32 separated by TAB and followed by CR LF; no byte-order mark, no
// header. Columns 10 and 19 are written as the emulator's position (0-8) in
// the name table and column 11 as the tag format's (0-2), empty when the
// text names none. A field whose bytes hold a comma or a double quote is
// enclosed in double quotes with every double quote in it doubled; no other
// field is quoted, and tabs or line breaks inside a text are written as they
// are. A character the code page cannot hold becomes its replacement.
std::string TabTextBytes(const TagList& list, const CodePage& cp);

// How many rows the import will not read back in place: those with CR or LF
// in a field TabTextBytes writes as text, which splits the row's line (and
// moves every later row down), or TAB in one of columns 1 to 31, which
// moves the row's later fields right. The window and the command-line tool
// tell the user after an export.
std::size_t RowsOutOfPlace(const TagList& list);

// Writes TabTextBytes to path through SaveFile; false when it could not be
// written (an existing file is then left as it was).
bool SaveTabText(const std::filesystem::path& path, const TagList& list, const CodePage& cp,
                 FileOps& ops = SystemFileOps());

}  // namespace quenda
