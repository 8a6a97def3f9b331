/*
 * Runs the rename command: it parses PATTERN before anything is loaded, so a bad pattern ends with
 * status 2 and no file is touched. It then loads the other operands into one TagList, asks
 * PlanRenames for a plan covering every row, and either prints that plan (with --dry-run or on any
 * conflict) or passes it to RunRenames. It then prints one line per plan item, merging in the
 * outcomes. The three text helpers turn the pattern, conflict and failure enums into the wording
 * the usage text promises, and PrintLine gives every stdout line the same three-column shape.
 */
#include "cli/rename_command.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "io/file_ops.h"
#include "naming/name_pattern.h"
#include "naming/renames.h"
#include "platform/path_text.h"
#include "text/utf.h"

namespace quenda {

// Help of 'rename'. The statuses listed here are the texts ConflictText returns, plus "renamed"
// and "failed" from RunRename itself.
const char kRenameUsage[] =
    "Usage: quenda-cli rename [--dry-run] [--replace=C] [--allow-count-mismatch] [--]\n"
    "                         PATTERN PATH...\n"
    "\n"
    "Loads each PATH as 'list' does and gives the file of every row the name\n"
    "PATTERN builds from the row's tags, in the file's own folder, with the\n"
    "file's extension kept (.spc, .sp1 ...). Prints one line per row in list\n"
    "order: the old path, the new path and a status, separated by TAB, the\n"
    "paths escaped as 'list' escapes its texts.\n"
    "\n"
    "PATTERN is text with fields in it: %name%, or for a number %name:N%, zero\n"
    "padded to N digits (1 to 9); %% is a percent sign. A field takes the row's\n"
    "xid6 text, or the ID666 one where the xid6 text is empty; an empty field\n"
    "gives nothing.\n"
    "  %title% %game% %artist% %dumper% %comment%\n"
    "               the song title, game title, artist, dumper and comment\n"
    "  %date%       the dump date, as yyyy-mm-dd\n"
    "  %ost% %publisher%\n"
    "               the xid6 soundtrack title and publisher\n"
    "  %year% %disc% %track%\n"
    "               the xid6 copyright year, soundtrack disc and track\n"
    "  %abbr%       the file's name up to its first '-', or the name of its\n"
    "               folder when it has none (\"%abbr%-%track:2%\" names abc-01.spc)\n"
    "  %skip%       nothing\n"
    "What a file name cannot hold on Windows or elsewhere becomes C ('_' unless\n"
    "--replace=C gives another character): / \\ : * ? \" < > | and control\n"
    "characters, dots and spaces at the name's end, and a name that is a device\n"
    "of Windows (CON, NUL, COM1 ...; CON.spc becomes CON_.spc).\n"
    "\n"
    "Statuses:\n"
    "  ok           to be renamed (--dry-run)\n"
    "  renamed      renamed\n"
    "  failed       not renamed: the reason goes to stderr\n"
    "  unchanged    the file has the name already\n"
    "  in-archive   the row was read from an archive, whose members are never\n"
    "               renamed (the new path is empty); the row is left alone\n"
    "  empty        the name built is empty, or only spaces (the new path is empty)\n"
    "  too-long     the name takes more than 255 bytes in UTF-8\n"
    "  duplicate    another row's file is to take the same name\n"
    "  exists       something else in the folder has the name\n"
    "When any row is empty, too-long, duplicate or exists, nothing is renamed:\n"
    "the lines show the plan, and how many rows conflict goes to stderr. A\n"
    "rename never replaces a file: a name taken after the plan was made fails.\n"
    "\n"
    "--dry-run prints the plan and renames nothing.\n"
    "\n"
    "Exit status: 0; 1 when a row conflicts (with --dry-run too), a rename\n"
    "failed, or the output could not be written; 2 when the command line or\n"
    "PATTERN is wrong. What loading reported does not change the status.\n";

namespace {

// Explains why the pattern was refused. It is appended after the quoted pattern, so every text
// reads as the end of a sentence; a value outside the enumerators gets the fallback text.
const char* ProblemText(PatternProblem problem) {
  switch (problem) {
    case PatternProblem::Empty:
      return "is empty";
    case PatternProblem::Unclosed:
      return "has a '%' that is not closed (a percent sign is written %%)";
    case PatternProblem::UnknownField:
      return "names no field known (a percent sign is written %%)";
    case PatternProblem::DigitsOnNonNumber:
      return "gives digits to a field that is no number (only %year%, %disc% and %track% "
             "take them)";
    case PatternProblem::BadDigits:
      return "gives digits that are not 1 to 9 (as in %track:2%)";
    case PatternProblem::RepeatedField:
      return "names a field twice";
    case PatternProblem::NoField:
      return "has no field (such as %title%)";
    case PatternProblem::ForbiddenCharacter:
      return "holds '/', '\\' or a control character, which no file name holds";
    case PatternProblem::TooLong:
      return "is longer than 1000 characters";
  }
  return "cannot be read";
}

// The third column of a plan line. None prints "ok" because a plan is printed only with --dry-run
// or when another row conflicts, so such a row was to be renamed.
const char* ConflictText(RenameConflict conflict) {
  switch (conflict) {
    case RenameConflict::None:
      return "ok";
    case RenameConflict::InArchive:
      return "in-archive";
    case RenameConflict::Unchanged:
      return "unchanged";
    case RenameConflict::Empty:
      return "empty";
    case RenameConflict::TooLong:
      return "too-long";
    case RenameConflict::Duplicate:
      return "duplicate";
    case RenameConflict::Exists:
      return "exists";
  }
  return "?";
}

// Gone and NameTaken get their own wording; None, Changed and Failed share the generic refusal
// text.
const char* FailureText(RenameFailure failure) {
  switch (failure) {
    case RenameFailure::Gone:
      return "not renamed: the file is gone or cannot be opened";
    case RenameFailure::NameTaken:
      return "not renamed: something has the new name already";
    case RenameFailure::None:
    case RenameFailure::Changed:
    case RenameFailure::Failed:
      break;
  }
  return "not renamed: the system refused (rights to the folder, a file in use?)";
}

// One stdout line per plan item: old path, new path and status. An item with an empty target
// (in-archive, empty) leaves the middle column empty.
void PrintLine(const RenamePlanItem& item, std::string_view status) {
  std::string line = Escape(PathToText(item.from));
  line += '\t';
  line += Escape(PathToText(item.to));
  line += '\t';
  line += status;
  line += '\n';
  WriteOut(line);
}

}  // namespace

int RunRename(const Args& args) {
  // Operand 0 always exists, because the command table requires at least 2 operands for 'rename'.
  const std::string_view patternArg = args.operands[0];
  const std::u16string patternText = ArgText(patternArg);
  auto parsed = ParseNamePattern(patternText);
  if (const auto* error = std::get_if<PatternError>(&parsed)) {
    // Counted in characters from 1, as a terminal shows them.
    std::size_t at = 1;
    for (std::size_t i = 0; i < error->position && i < patternText.size(); ++i)
      at += IsLowSurrogate(patternText[i]) ? 0 : 1;
    ReportError("the pattern '" + std::string(patternArg) + "' " + ProblemText(error->problem) +
                " (at character " + std::to_string(at) + ")");
    // Status 2, as for a wrong command line, and nothing has been loaded yet.
    return 2;
  }
  const NamePattern& pattern = std::get<NamePattern>(parsed);

  const auto cp = CodePage::System();
  TagList list;
  Loader loader(list, *cp, args.allowCountMismatch);
  for (const char* path : std::span(args.operands).subspan(1)) loader.Load(Normalise(path));

  // The plan covers every loaded row, in list order.
  std::vector<std::size_t> rows(list.size());
  for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = r;
  const std::vector<RenamePlanItem> plan = PlanRenames(list, rows, pattern, args.replacement);
  // Only the statuses that block the whole plan are counted.
  const std::size_t conflicts =
      static_cast<std::size_t>(std::count_if(plan.begin(), plan.end(), [](const auto& item) {
        // Rows left alone hold no other rename back.
        return item.conflict != RenameConflict::None &&
               item.conflict != RenameConflict::Unchanged &&
               item.conflict != RenameConflict::InArchive;
      }));
  // With a conflict nothing is renamed, even without --dry-run. The stderr summary is left out in
  // a dry run, but a conflict still gives status 1 there.
  if (args.dryRun || conflicts > 0) {
    for (const RenamePlanItem& item : plan) PrintLine(item, ConflictText(item.conflict));
    if (conflicts > 0 && !args.dryRun)
      ReportError(Count(conflicts, "row conflicts", "rows conflict") + "; nothing was renamed");
    return conflicts > 0 ? 1 : 0;
  }

  std::vector<RenameRecord> done;
  const std::vector<RenameOutcome> outcomes = RunRenames(plan, SystemFileOps(), done);
  bool anyFailed = false;
  // Outcomes are merged by index with the plan. This relies on RunRenames giving at most one
  // outcome per item, in ascending item order. Items with no outcome print their planned status
  // instead.
  auto outcome = outcomes.begin();
  for (std::size_t k = 0; k < plan.size(); ++k) {
    if (outcome == outcomes.end() || outcome->item != k) {
      PrintLine(plan[k], ConflictText(plan[k].conflict));
      continue;
    }
    if (!outcome->done) {
      anyFailed = true;
      ReportError(Escape(PathToText(plan[k].from)) + ": " + FailureText(outcome->failure));
    }
    PrintLine(plan[k], outcome->done ? "renamed" : "failed");
    ++outcome;
  }
  return anyFailed ? 1 : 0;
}

}  // namespace quenda
