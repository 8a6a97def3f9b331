// File names built from the rows' tags by a pattern: the plan of the
// renames, the renames on the disk, and taking them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_source.h"
#include "io/file_ops.h"
#include "naming/name_pattern.h"
#include "tags/tag_list.h"

namespace quenda {

// Why a planned rename is not to be made, in the order they are judged.
// Only None is renamed.
enum class RenameConflict : std::uint8_t {
  None,
  InArchive,  // the row was read from an archive member, which is never renamed
  Empty,      // the stem built is empty or only spaces
  TooLong,    // the new name takes more than kMaxFileNameBytes in UTF-8
  Unchanged,  // the new path is the old one exactly
  Duplicate,  // another row of the plan is to take the same path
  Exists,     // something else has the new name on the disk already
};

// The conflict as the window tells it (Japanese); empty for None.
std::u16string_view RenameConflictText(RenameConflict conflict);

struct RenamePlanItem {
  std::size_t row = 0;
  std::filesystem::path from;  // the row's full path
  std::filesystem::path to;    // in from's folder; empty for Empty and InArchive
  RenameConflict conflict = RenameConflict::None;
};

// The renames pattern gives the rows, one item per row in the order given.
// The new name is the stem BuildStem gives, made a name both Windows and
// POSIX systems hold (PortableFileName, characters replaced by
// replacement), then the old name's extension (".spc", ".sp1" ...). It
// stays in the row's folder. The first conflict that holds, in the order
// of RenameConflict:
//   - Duplicate marks every item not yet in conflict whose new path is the
//     same as another such item's: the same text, or on Windows the same
//     but for the case of ASCII letters (other letters that differ in case
//     alone are found when the second rename is refused, NameTaken);
//   - Exists when anything is at the new path (a file, a folder, a link,
//     also a dangling one, another name of the same file), unless the two
//     paths differ only in the case of ASCII letters and name the same
//     entry: on a file system that ignores letter case "a.spc" may become
//     "A.spc". A file that another item is to move away still holds its
//     name: renames run one by one and never replace.
// replacement must be IsValidReplacement; otherwise std::invalid_argument.
std::vector<RenamePlanItem> PlanRenames(const TagList& list, std::span<const std::size_t> rows,
                                        const NamePattern& pattern, char16_t replacement);

// A rename made, kept so that it can be taken back (RevertRenames) and made
// again (RunRenames of {row, from, to} as plan items without a conflict).
struct RenameRecord {
  std::size_t row = 0;  // the plan item's row
  std::filesystem::path from, to;
  FileStamp stamp;  // the file's, as it was just after the rename
};

enum class RenameFailure : std::uint8_t {
  None,
  Gone,       // no file has the name to rename (any more)
  NameTaken,  // something has the name to give already
  Changed,    // (taking back) the file changed since it was renamed
  Failed,     // the system refused (rights, a file in use)
};

struct RenameOutcome {
  std::size_t item = 0;  // index into the plan (or the records taken back)
  bool done = false;
  RenameFailure failure = RenameFailure::None;
  std::u16string error;  // Japanese, naming the file; empty when done
};

// Renames the files of the plan's items without a conflict, in plan order,
// each by FileOps::RenameNoReplace: a name taken meanwhile is refused and
// nothing is ever replaced. One outcome per item tried, in plan order; a
// failure does not stop the others. Each rename made is appended to done.
// The rows are not touched: the caller gives each renamed row its new path
// (TagList::SetPath). The folders renamed in are flushed once at the end.
std::vector<RenameOutcome> RunRenames(std::span<const RenamePlanItem> plan, FileOps& ops,
                                      std::vector<RenameRecord>& done);

// Takes renames back, the last first: each file gets its old name again,
// unless it changed since (its stamp differs: refused, Changed) or its old
// name was taken meanwhile (refused, NameTaken). One outcome per record, in
// the order tried, item being the index into done; a refusal does not stop
// the others. The rows are not touched.
std::vector<RenameOutcome> RevertRenames(std::span<const RenameRecord> done, FileOps& ops);

}  // namespace quenda
