// quenda-cli check: the tag check of the rows loaded, one line per finding.
#include <string>
#include <vector>

#include "check/check.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "tags/columns.h"
#include "tags/tag_list.h"
#include "text/codepage.h"

namespace quenda {

// The codes are those of CheckKinds(), in its order; a test holds the two
// together.
const char kCheckUsage[] =
    "Usage: quenda-cli check [--allow-count-mismatch] [--] PATH...\n"
    "\n"
    "Loads each PATH as 'list' does and checks the rows: their texts, and for\n"
    "each row read from an SPC file the file's bytes (read once); the rows of\n"
    "each folder against each other; and the files against each other.\n"
    "Prints one line per finding, by row in list order, then by code: the\n"
    "row's path, the code, the severity (error, warning or note), the numbers\n"
    "of the columns the finding concerns as 'list' numbers them (separated by\n"
    "commas, empty for none) and a message in Japanese, separated by TAB, in\n"
    "UTF-8, each escaped as 'list' escapes its texts. Every line ends with LF.\n"
    "Rows that are fine print nothing.\n"
    "\n"
    "Codes:\n"
    "  unreadable        error    the file cannot be opened, or is no SPC file\n"
    "  short-file        error    the file ends before the sound image does (0x10200)\n"
    "  presence-byte     error    the byte at 0x23 is neither 26 (tag) nor 27 (no tag)\n"
    "  text-number       error    a song length or fade of a text-layout ID666 tag\n"
    "                             that is no number\n"
    "  emulator-code     warning  an emulator code outside 0-8, in either block\n"
    "  bad-date          warning  a date that is no calendar date, in either block\n"
    "  no-length         warning  no song length in either block\n"
    "  no-fade           warning  no fade length in either block\n"
    "  text-cut          note     an ID666 text that is the start of the xid6 text\n"
    "  text-differs      warning  an ID666 text that differs from the xid6 text\n"
    "                             otherwise\n"
    "  date-differs      warning  the dates of the two blocks differ\n"
    "  emulator-differs  warning  the emulators of the two blocks differ\n"
    "  length-differs    warning  the ID666 song length (seconds) is not the xid6\n"
    "                             intro + loop x loop count + end\n"
    "  fade-differs      warning  the ID666 fade (milliseconds) is not the xid6 fade\n"
    "                             (seconds)\n"
    "  folder-differs    warning  game title, artist, dumper, publisher, copyright\n"
    "                             year or soundtrack title is not the value more than\n"
    "                             half the rows of the folder hold\n"
    "  default-length    note     a length of 0, or of 180 s with a fade of 10000 ms,\n"
    "                             where another row of the folder has a length of\n"
    "                             its own\n"
    "  xid6-size         error    the xid6 chunk's size field claims more bytes than\n"
    "                             the file has, or fewer than its items take\n"
    "  xid6-overrun      error    an xid6 item reaches past the end of the chunk\n"
    "  xid6-unknown-id   warning  an xid6 item of an unknown ID (the items from it\n"
    "                             on are not read into the list)\n"
    "  xid6-padding      warning  an xid6 item not padded to four bytes\n"
    "  extra-bytes       warning  bytes after the sound image that belong to no\n"
    "                             xid6 chunk\n"
    "  duplicate         warning  the same sound image (0x100-0x101FF) as another\n"
    "                             file, whatever the tags; the others are named\n"
    "The texts are compared as the columns show them, where both blocks are\n"
    "present and both cells hold something; a row not read from a file is\n"
    "checked by its texts alone. A folder is the rows whose paths share a\n"
    "parent folder.\n"
    "\n"
    "Loading reports what 'list' reports, on stderr.\n"
    "Exit status: 0; 1 when a finding is an error, when loading reported\n"
    "something, or when the output could not be written; 2 when the command\n"
    "line is wrong.\n";

namespace {

// Note leaves the switch for the trailing return, so any value the switch does not match also
// prints as note.
const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      break;
  }
  return "note";
}

}  // namespace

int RunCheck(const Args& args) {
  // One code page serves both loading and the check's view of ID666 bytes.
  const auto cp = CodePage::System();
  TagList list;
  Loader loader(list, *cp, args.allowCountMismatch);
  // Every operand goes into one list through one Loader; a path that fails to load is reported and
  // the rest still load.
  for (const char* path : args.operands) loader.Load(Normalise(path));

  bool error = false;
  std::string line;
  // finding.row indexes the whole list, so it also selects the path printed.
  for (const Finding& finding : CheckList(list, *cp)) {
    error = error || finding.severity == Severity::Error;
    // The path is escaped so a TAB or LF in it cannot split the line; a row without a path leaves
    // the field empty.
    line = Escape(list.row(finding.row).texts[kColFullPath]);
    line += '\t';
    line += finding.code;
    line += '\t';
    line += SeverityName(finding.severity);
    line += '\t';
    // The columns are joined by commas with no trailing one: {3, 7} gives "3,7", and an empty list
    // leaves the field empty.
    for (std::size_t i = 0; i < finding.columns.size(); ++i) {
      if (i != 0) line += ',';
      line += std::to_string(finding.columns[i]);
    }
    line += '\t';
    // The message is escaped like the path, so the line keeps exactly five TAB-separated fields.
    line += Escape(finding.message);
    line += '\n';
    // A failed write does not change this function's result; WriteOut keeps the failure for
    // CloseOutput and skips every later line.
    WriteOut(line);
  }
  // Warnings and notes alone give 0. Status 1 comes from an error-severity finding or from
  // anything the Loader reported while loading.
  return error || loader.failed() ? 1 : 0;
}

}  // namespace quenda
