// A tag record as the texts of one list row.
#pragma once

#include <filesystem>
#include <optional>

#include "tags/columns.h"
#include "tags/id666.h"
#include "tags/packed_texts.h"
#include "text/codepage.h"

namespace quenda {

// The 34 texts of the row for rec. givenPath is the path as it was handed
// over: column 0 shows its file name, column 33 the path itself. Tag texts end
// at their first zero byte and are decoded with cp. A block that is absent
// gives empty texts in all its columns, and so does every value the row
// cannot show (below its range, or a code with no name).
PackedTexts RecordToRow(const cID666& rec, const CodePage& cp,
                        const std::filesystem::path& givenPath);

// Reads the file at path into the texts of its row; nullopt when the file
// cannot be opened.
std::optional<PackedTexts> BuildRow(const std::filesystem::path& path, const CodePage& cp);
// The same from a file already open as source (path is the row's path only).
PackedTexts BuildRow(const std::filesystem::path& path, ByteSource& source, const CodePage& cp);

}  // namespace quenda
