// The tag check of the rows of one folder against each other: the values a
// set shares, and lengths left at a ripper's default.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/check_kinds.h"
#include "tags/columns.h"

namespace quenda::check {

// The folder a row's full path names: the text before its last path
// delimiter; empty for a row without a path.
std::u16string_view FolderOf(std::u16string_view fullPath);

// A row of a folder: its index in the list and its texts.
struct FolderRow {
  std::size_t row;
  const PackedTexts* texts;
};

// The fields a set of files shares: their ID666 column (-1 for none) and
// their xid6 column.
struct SetField {
  int id666;
  int xid6;
};
inline constexpr SetField kSetFields[] = {
    {kColId6GameTitle, kColXid6GameTitle}, {kColId6Artist, kColXid6Artist},
    {kColId6Dumper, kColXid6Dumper},       {-1, kColXid6Publisher},
    {-1, kColXid6CopyrightYear},           {-1, kColXid6OstTitle},
};

// Appends the findings of rows, all of one folder, against each other to
// out, each with its position in rows.
//
// A field's value in a row is its xid6 text, or its ID666 text where the
// xid6 cell is empty. The value most rows hold, when more than half of the
// rows hold it, is the folder's; an ID666 text that is its start counts as
// holding it (the xid6 text is the whole one). A row that holds another
// value, or none, is told the folder's value. A folder of one row, a field
// without a strict majority, and a majority of empty cells tell nothing.
//
// A length left at 0, or at the ripper's default of 180 seconds with a fade
// of 10000 ms, in the ID666 tag of a row whose xid6 block holds no length,
// is told when another row of the folder has a length of its own.
void CheckFolder(std::span<const FolderRow> rows,
                 std::vector<std::pair<std::size_t, Raised>>& out);

}  // namespace quenda::check
