// A list row turned back into a tag record and written into its file.
#pragma once

#include <optional>
#include <span>
#include <string_view>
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
void RowToRecord(const PackedTexts& row, const CodePage& cp, cID666& rec);

// Writes row into the file named by its full-path column. False when the
// file could not be rewritten; the row is never touched.
bool WriteRow(const PackedTexts& row, const CodePage& cp, FileOps& ops = SystemFileOps());

// One row for WriteRows: its texts and, for a row read from a file, what it
// remembers of that file.
struct RowToWrite {
  const PackedTexts* texts = nullptr;
  const RowOrigin* origin = nullptr;
};

struct WriteResult {
  bool written = false;    // the file holds what the row shows
  bool unchanged = false;  // it already did: the row is what its file gave
  WriteFailure failure = WriteFailure::None;
  std::optional<FileStamp> stamp;  // the file's stamp after it was written
};

// Writes each row as WriteRow does, in order, and tells for each what came
// of it. A row read from an archive member is never written (InArchive),
// changed or not. A row that still shows what its file gave is not written: it
// counts as written, and its file is not touched (unless the file is gone
// or changed: that is told as for any row). A row whose file changed on
// the disk since the row was read is refused. The files are replaced in
// groups (ReplaceFiles): a flush to the disk per file is what a long write
// waits for, and a group shares it. A file named by several rows ends as
// the last of them wrote it, as when written one after another.
std::vector<WriteResult> WriteRows(std::span<const RowToWrite> rows, const CodePage& cp,
                                   FileOps& ops = SystemFileOps());

// Why a row was not written, as the window tells it.
std::u16string_view WriteFailureText(WriteFailure failure);

// The rows the write commands write: the checked ones, or every row.
std::vector<std::size_t> RowsToWrite(const TagList& list, bool checkedOnly);

// Writes the list's rows at the given indices back into their files, as one
// batch (WriteRows), and unticks each row written; the texts are never
// touched. A written row then remembers its file as it is now. Tells for
// each index what came of it.
std::vector<WriteResult> WriteListRows(TagList& list, std::span<const std::size_t> rows,
                                       const CodePage& cp, FileOps& ops = SystemFileOps());

}  // namespace quenda
