// The tag check: what is wrong across the rows of a tag list, in their
// texts and in their files' bytes, for curating sets of SPC files. The
// window and quenda-cli both show what it finds.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda {

enum class Severity { Error, Warning, Note };

struct Finding {
  std::string code;            // stable ASCII id (CheckKinds), e.g. "presence-byte"
  Severity severity = Severity::Error;
  std::size_t row = 0;         // row of the TagList checked
  std::filesystem::path file;  // that row's file (its full path text); rows may move after a check
  std::vector<int> columns;    // the columns (kCol...) it concerns, ascending; may be empty
  std::u16string message;      // Japanese, for the window and the CLI

  bool operator==(const Finding&) const = default;
};

// Both are called on the calling thread only, about every 20 ms while the
// rows are checked (the first time before any row); neither may change
// the list.
struct CheckHooks {
  // Rows done, of the list's size; once more with both equal at the end,
  // unless stopped.
  std::function<void(std::size_t done, std::size_t total)> progress = {};  // may be empty
  // True ends the check.
  std::function<bool()> stop = {};  // may be empty
};

// Checks every row of list: its texts and, for rows with a file (read from
// one: TagRow::origin, and a full path), the file's bytes. Each file is
// opened once and read at once from its start to the end of its xid6 chunk
// (at most kImageSize plus the chunk's search window plus 64 KiB); files
// whose sound images have the same hash are read again to compare their
// bytes. The rows are shared among the calling thread and helper threads,
// so list must not change until CheckList returns. cp is the code page the
// rows were read in.
//
// What is checked, and on what:
// - the file's bytes: that the file is there and holds the whole sound
//   image, the tag-presence byte, the ID666 fields the texts cannot show
//   (a text-layout number or date that is none, an emulator code outside
//   0-8, in either block), the xid6 chunk's structure and any bytes after
//   the image that belong to no chunk;
// - the row's texts, as the columns show them: dates that are no calendar
//   dates, missing lengths and fades, and the ID666 block against the xid6
//   block (texts, date, emulator, length, fade) where both are present and
//   both cells hold something;
// - the rows of one folder (rows whose paths share a parent folder) against
//   each other: game title, artist, dumper, publisher, copyright year and
//   soundtrack title against the value a strict majority holds, and lengths
//   left at 0 or at the ripper's default (180 s with a fade of 10000 ms)
//   where another row of the folder has a length of its own;
// - the files against each other: identical sound images (0x100 to 0x101FF).
// A row without a file, and a row read from an archive member (whose
// folder is its archive), gets the findings of its texts and its folder
// only.
//
// Findings are sorted by row, then code, then columns. When stop answers
// true the check ends and returns what it found in the rows checked by then,
// without the findings that compare rows (folders, duplicates), which need
// every row. Never throws for what a file holds; std::bad_alloc may pass.
std::vector<Finding> CheckList(const TagList& list, const CodePage& cp,
                               const CheckHooks& hooks = {});

// "エラー", "警告", "注意".
std::u16string_view SeverityText(Severity severity);

// One line per code for help texts and the window: code, severity, Japanese
// title.
struct CheckKind {
  std::string_view code;
  Severity severity;
  std::u16string_view title;
};
// Every code CheckList may give, each once, in the order of the help text:
// the file, the ID666 tag, the texts, the folder, the xid6 chunk, the files
// against each other.
std::span<const CheckKind> CheckKinds();

}  // namespace quenda
