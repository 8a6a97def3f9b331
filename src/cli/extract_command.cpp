/*
 * Implements the extract command. It checks that DEST is a folder, loads the remaining operands
 * into one list, picks out the rows read from archives in list order and hands them all to
 * ExtractListRows in one call. It then prints one line for each picked row and writes the reason
 * for each failure to stderr.
 */
#include "cli/extract_command.h"

#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "archive/extract.h"
#include "platform/path_text.h"
#include "tags/columns.h"
#include "tags/tag_list.h"

namespace quenda {

namespace fs = std::filesystem;

const char kExtractUsage[] =
    "Usage: quenda-cli extract [--allow-count-mismatch] [--] DEST PATH...\n"
    "\n"
    "Loads each PATH as 'list' does and writes the SPC file of every row read\n"
    "from an archive (.rsn .rar .7z .zip, or any file whose first bytes are\n"
    "one) into the folder DEST, which must exist: into DEST/NAME, NAME being\n"
    "the archive's file name without its extension, at the member's path\n"
    "inside the archive (its folders made as needed). Rows of SPC files of\n"
    "their own are left alone. Prints one line per archive row in list order:\n"
    "the row's path (the archive's path, '/', the member's path), the new\n"
    "file's path and a status, separated by TAB, the paths escaped as 'list'\n"
    "escapes its texts.\n"
    "\n"
    "Statuses:\n"
    "  extracted    written; nothing had the name before\n"
    "  failed       not written (the new path is empty): the reason goes to\n"
    "               stderr\n"
    "A file is never written over: a name taken fails, and whatever has it\n"
    "stays as it was. Each file is written under a temporary name, flushed,\n"
    "and only then given its name, so a failure leaves no file behind. A\n"
    "member whose name could leave its folder is never listed nor written,\n"
    "and no link on the way down from DEST is followed.\n"
    "\n"
    "Loading reports what 'list' reports; an archive's members that give no\n"
    "row (no SPC files, archives inside it, encrypted members, links) are\n"
    "said on stderr, once per archive.\n"
    "Exit status: 0; 1 when a member was not extracted, loading reported a\n"
    "failure, DEST is no folder, or the output could not be written; 2 when\n"
    "the command line is wrong.\n";

namespace {

// None and NotInArchive get the generic text, as any value the switch does not match would.
const char* FailureReason(ExtractFailure failure) {
  switch (failure) {
    case ExtractFailure::None:
    case ExtractFailure::NotInArchive:
      break;
    case ExtractFailure::CannotRead:
      return "not extracted: the archive cannot be opened or is damaged before the member";
    case ExtractFailure::MemberMissing:
      return "not extracted: the archive holds no such SPC file (changed since it was loaded?)";
    case ExtractFailure::UnsafeName:
      return "not extracted: the name could leave the folder or is no file name";
    case ExtractFailure::FolderFailed:
      return "not extracted: a folder cannot be made (a file or a link has its name)";
    case ExtractFailure::NameTaken:
      return "not extracted: something has the name already; it is left alone";
    case ExtractFailure::CannotWrite:
      return "not extracted: the file could not be written (a full disk?)";
  }
  return "not extracted";
}

}  // namespace

int RunExtract(const Args& args) {
  // Needs at least one operand: operands[0] is read without a check.
  const fs::path destination = Normalise(args.operands[0]);
  std::error_code ec;
  // DEST is checked before any loading, so a bad DEST loads nothing. An error from is_directory
  // counts as no folder.
  if (!fs::is_directory(destination, ec)) {
    ReportError(PathUtf8(destination) + ": no folder to extract into");
    return 1;
  }
  const auto cp = CodePage::System();
  TagList list;
  Loader loader(list, *cp, args.allowCountMismatch);
  for (const char* path : std::span(args.operands).subspan(1)) loader.Load(Normalise(path));

  std::vector<std::size_t> rows;
  std::vector<std::u16string> paths;
  // rows and paths are filled side by side; each path is copied before ExtractListRows runs.
  for (std::size_t r = 0; r < list.size(); ++r) {
    if (!list.row(r).InArchive()) continue;
    rows.push_back(r);
    paths.emplace_back(list.row(r).texts[kColFullPath]);
  }
  // The loop takes results[k] as the outcome for rows[k].
  const std::vector<Extracted> results = ExtractListRows(list, rows, destination, *cp);
  bool anyFailed = false;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    // Success is judged by a non-empty new path, not by the failure code.
    const bool done = !results[k].file.empty();
    anyFailed = anyFailed || !done;
    const std::string from = Escape(paths[k]);
    // The reason goes to stderr before the row's line is written to stdout.
    if (!done) ReportError(from + ": " + FailureReason(results[k].failure));
    std::string line = from;
    line += '\t';
    // A failure leaves the middle field empty, e.g. "ARCH/a.spc", TAB, TAB, "failed".
    line += done ? Escape(PathToText(results[k].file)) : std::string();
    line += done ? "\textracted\n" : "\tfailed\n";
    WriteOut(line);
  }
  // With no archive rows nothing is printed, and only the loading failures decide the status;
  // members that were merely passed over do not count as failures.
  return anyFailed || loader.failed() ? 1 : 0;
}

}  // namespace quenda
