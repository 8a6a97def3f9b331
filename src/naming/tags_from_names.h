// Tags read from the rows' file names by a pattern.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "naming/name_pattern.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda {

// What a row's file name gives its cells.
struct NameTags {
  std::size_t row = 0;
  bool matched = false;  // the name's stem matched the pattern
  // The cells to set, (column, text): the fields' columns in the order the
  // pattern names the fields, then the markers of blocks the row gains;
  // none when the name did not match. Cells that hold their text already
  // are given too: a view compares them with the row to show what changes.
  std::vector<std::pair<int, std::u16string>> cells;
};

// Reads the stem of each row's file name (the file-name column, without
// its extension) by pattern (MatchName). Each field read is written
//   - into its ID666 column, where it has one;
//   - into its xid6 column where the row has an xid6 block (its marker
//     column shows kPresenceMarker), or where the field has no ID666 column
//     (ost, publisher, year, disc, track).
// Where a cell is written into a block the row lacks, the block's marker
// is set too, so that a write stores the text (a file without an ID666 tag
// gains one, a file without an xid6 chunk gains one for an xid6-only field).
// A text is given as a write stores it: through cp, cut to its column's
// field on a character boundary (32 bytes for an ID666 title, 255 for an
// xid6 text), so the rows show what the files will hold.
std::vector<NameTags> TagsFromNames(const TagList& list, std::span<const std::size_t> rows,
                                    const NamePattern& pattern, const CodePage& cp);

// Sets the cells of the matched rows and ticks each row that changed, as
// an edit does, in one batch. The caller makes it one undoable step
// (TagList::Recording).
void ApplyNameTags(TagList& list, std::span<const NameTags> tags);

}  // namespace quenda
