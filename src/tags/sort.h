// The order of the rows by one or more columns, as the list's sort command
// asks for it. Each column compares as its form reads: numbers, dates and
// times by value, everything else as text by the locale's collation.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "platform/collation.h"
#include "tags/tag_list.h"

namespace quenda {

// One column of a sort, and its direction.
struct SortColumn {
  int column = 0;
  bool descending = false;

  bool operator==(const SortColumn&) const = default;
};

// How a column's text reads for sorting: by value, or as text.
enum class SortForm { Text, Integer, Date, Time };
SortForm SortFormOf(int column);

// The permutation that sorts list by keys, the first key deciding first, for
// TagList::Reorder: element i is the index of the row that goes to position
// i. Within one column:
//   - In a column of numbers, dates or times, the cells that read as such
//     come first, by value; then the cells that do not (a typed "abc" in a
//     date column), by collation; then the empty cells. The values and the
//     texts each turn round for a descending key, but their places do not:
//     a column sorted either way shows its values together at the top.
//   - In any other column, the texts by collation, then the empty cells.
//   - Empty cells come last in both directions.
// Rows that compare equal by every key keep their order. Texts compare by
// their collator sort keys, made once per cell. A column outside 0 to
// kColumnCount - 1 throws std::invalid_argument; no keys leaves the order as
// it is.
std::vector<std::size_t> SortOrder(const TagList& list, std::span<const SortColumn> keys,
                                   const Collator& collator);
// The same with the collation of locale ("ja_JP"; "" for the user's).
std::vector<std::size_t> SortOrder(const TagList& list, std::span<const SortColumn> keys,
                                   std::string_view locale = {});

}  // namespace quenda
