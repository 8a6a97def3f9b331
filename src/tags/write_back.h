// A list row turned back into a tag record and written into its file.
#pragma once

#include <span>
#include <vector>

#include "io/file_ops.h"
#include "tags/columns.h"
#include "tags/id666.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda {

// Fills rec, which must be freshly cleared, from the texts of row. Texts are
// encoded with cp and cut to their field on a character boundary; values
// that do not convert leave their fields absent. A block counts as present
// only when its marker column holds the presence marker, and the xid6 block
// only when at least one of its columns holds something the file can store.
void RowToRecord(const RowTexts& row, const CodePage& cp, cID666& rec);

// Writes row into the file named by its full-path column. False when the
// file could not be rewritten; the row is never touched.
bool WriteRow(const RowTexts& row, const CodePage& cp, FileOps& ops = SystemFileOps());

// Writes each row as WriteRow does, in order, and tells for each whether it
// was written. The files are replaced in groups (ReplaceFiles): a flush to
// the disk per file is what a long write waits for, and a group shares it.
// A file named by several rows ends as the last of them wrote it, as when
// written one after another.
std::vector<bool> WriteRows(std::span<const RowTexts* const> rows, const CodePage& cp,
                            FileOps& ops = SystemFileOps());

// The rows the write commands write: the checked ones, or every row.
std::vector<std::size_t> RowsToWrite(const TagList& list, bool checkedOnly);

// Writes the list's rows at the given indices back into their files, as one
// batch (WriteRows), and unticks each row that was written; the texts are
// never touched. Tells for each index whether its row was written.
std::vector<bool> WriteListRows(TagList& list, std::span<const std::size_t> rows,
                                const CodePage& cp, FileOps& ops = SystemFileOps());

}  // namespace quenda
