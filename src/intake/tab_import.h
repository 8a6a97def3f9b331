// The tab-separated text import: line i of a file written by the export (and
// perhaps edited since) replaces columns 1 to 32 of row i. No row is added.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda {

// Cuts 8-bit text to at most width bytes, keeping the longest prefix of
// whole characters, so a double-byte character is never halved.
std::string ClipField(std::string_view bytes, std::size_t width, const CodePage& cp);

// The lines the import splits text into, as decoded from the file: split
// at CR LF, CR and LF, a line break at the very end starting no further
// line.
std::size_t TabTextLineCount(std::u16string_view text);

// Applies the file's bytes to the rows by position. The whole file is decoded
// with cp and split into lines as TabTextLineCount counts them; line i goes
// to row i, lines past the last row are ignored and rows past the last line
// keep their texts.
//
// A line is split from the left: each of columns 1 to 31 is the text up to
// the next TAB, and column 32 is all the rest, tabs included. A line that
// runs out of tabs leaves the column being filled and all after it as they
// were, so an empty line changes nothing but still uses up its row. Each
// field is then unquoted: when it begins with a double quote, its first and
// last characters are dropped and every pair of double quotes becomes one.
// Columns 10 and 19 take emulator name n of a decimal number n (0-8), column
// 11 tag-format name n (0-2); any other field gives them the empty text.
// The other columns take the field encoded, cut by ClipField to the column's
// import width and decoded again. The file name, the full path and the check
// box are never changed.
void LoadTabText(std::string_view fileBytes, TagList& list, const CodePage& cp);

// What LoadTabTextFile does with a file whose line count is not the row
// count. Such a file was most likely written for other rows (a folder that
// gained a file since the export, a text holding a line break), and applied
// by position it would give rows the tags of their neighbours.
enum class LineCountMismatch { Refuse, Apply };

// Reads the file at path and applies it as above. An empty list is left
// alone without opening the file. Throws ImportError (a std::runtime_error),
// the list unchanged: CannotRead when the file cannot be read, TooLarge when
// it is larger than kMaxImportBytes (nothing of it is read then), and
// LineCountMismatch when onMismatch is Refuse and the file has lines, but
// not as many as the list has rows.
void LoadTabTextFile(const std::filesystem::path& path, TagList& list, const CodePage& cp,
                     LineCountMismatch onMismatch = LineCountMismatch::Refuse);

}  // namespace quenda
