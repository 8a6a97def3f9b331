// quenda-cli: the tag list for scripts. Loads paths as the open command does,
// prints the rows, writes them back, exports them, or renames their files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/extract_command.h"
#include "cli/rename_command.h"
#include "export/playlist_export.h"
#include "export/tab_export.h"
#include "intake/file_kind.h"
#include "intake/import_file.h"
#include "intake/list_loader.h"
#include "intake/tab_import.h"
#include "io/byte_source.h"
#include "io/file_ops.h"
#include "io/journal.h"
#include "platform/command_line.h"
#include "platform/path_text.h"
#include "tags/columns.h"
#include "tags/tag_list.h"
#include "tags/write_back.h"
#include "text/codepage.h"
#include "text/utf.h"

namespace fs = std::filesystem;

namespace quenda {
namespace {

// Top-level help: written to stdout with status 0 for a leading -h or --help, and to stderr with
// status 2 when no command or an unknown command is given.
constexpr const char kUsage[] =
    "Usage: quenda-cli COMMAND [OPTION...] ARG...\n"
    "\n"
    "Commands:\n"
    "  list PATH...             print the tag list rows of the SPC files found\n"
    "  apply TSV PATH...        load, apply tab-separated text, write every row back\n"
    "  export-tsv OUT PATH...   load, write the rows to OUT as tab-separated text\n"
    "  export-spl OUT PATH...   load, write the rows' files to OUT as an SPL playlist\n"
    "  rename PATTERN PATH...   load, name the rows' files by a pattern of their tags\n"
    "  check PATH...            load, print what is wrong in the rows and their files\n"
    "  extract DEST PATH...     load, write the SPC files of archive rows into DEST\n"
    "\n"
    "Options, anywhere among the arguments before '--':\n"
    "  -h, --help               describe the command\n"
    "  --allow-count-mismatch   apply tab-separated text whose line count is not\n"
    "                           the number of rows (see 'apply --help')\n"
    "  --dry-run                apply and rename: print what would change, change\n"
    "                           nothing\n"
    "  --replace=C              rename only: the character that takes the place of\n"
    "                           those a file name cannot hold ('_' by default)\n"
    "  --                       end the options: every argument after it is a\n"
    "                           path, also one that begins with '-'\n"
    "An argument that begins with '-' and is no option is refused.\n"
    "\n"
    "Every command reports its failures on stderr, as its help describes.\n"
    "A write a crash interrupted (its journal left beside the file, or in the\n"
    "state folder when the file's folder took no new file) is finished before\n"
    "a command runs, or when its folder is loaded, and said on stderr.\n"
    "Exit status: 0 on success; 1 on a failure the command's help names, and\n"
    "whenever the standard output cannot be written (a full disk); 2 when the\n"
    "command line is wrong.\n"
    "\n"
    "Run 'quenda-cli COMMAND --help' for the details of a command.\n";

// Help of 'list'. The other helps refer back to it ("as 'list' does"), so its account of loading,
// escaping and reporting also describes every command here that builds a Loader.
constexpr const char kListUsage[] =
    "Usage: quenda-cli list [--allow-count-mismatch] [--] PATH...\n"
    "\n"
    "Loads each PATH in the order given as the open command does: folders are\n"
    "scanned with their subfolders, SPC files are added unless already listed,\n"
    "archives (.rsn .rar .7z .zip, or any file whose first bytes are one) add\n"
    "their SPC members in the archive's order, playlists (.spl .m3u .pls) add\n"
    "the SPC files they name, and tab-separated text (.txt) is applied to the\n"
    "rows loaded so far (see 'apply --help').\n"
    "A member's row names the archive's path, '/', the member's path inside it\n"
    "(column 33), and the member's file name (column 0); it is read-only: see\n"
    "'extract --help'.\n"
    "Prints one line per row in list order: the 34 column texts, columns 0 to 33,\n"
    "separated by TAB, in UTF-8, each text escaped (backslash as \\\\, TAB as \\t,\n"
    "LF as \\n, CR as \\r). Every line ends with LF.\n"
    "\n"
    "Tab-separated text that has lines, but not as many as rows were loaded\n"
    "before it, is not applied: line i goes to row i, and such a file would\n"
    "give rows the tags of other rows. --allow-count-mismatch applies it all\n"
    "the same, as 'apply --help' describes.\n"
    "\n"
    "Reported on stderr, the loading going on with the next file:\n"
    "  - a PATH that does not exist or cannot be opened, and a PATH that is no\n"
    "    folder, SPC file, archive, playlist or tab-separated text;\n"
    "  - a playlist or tab-separated text, given as PATH or met in a folder,\n"
    "    that cannot be read or is larger than 64 MiB (it is not read then);\n"
    "  - tab-separated text not applied for its line count;\n"
    "  - an archive that cannot be read to its end (damaged, encrypted, or\n"
    "    more than 100,000 entries or 256 MiB unpacked): its members read\n"
    "    before stay rows.\n"
    "Said on stderr without changing the status: an archive's members that\n"
    "give no row (no SPC files, archives inside it, encrypted members, links,\n"
    "members larger than 1 MiB, names that could leave their folder, a second\n"
    "member of a name), one line per archive.\n"
    "Passed over without a word, as the window does: the files in a folder,\n"
    "and the files a playlist names, that cannot be opened or are no SPC files\n"
    "(a playlist's lines that name nothing, too).\n"
    "\n"
    "Exit status: 0; 1 when something was reported or the output could not be\n"
    "written; 2 when the command line is wrong.\n";

// Help of 'apply'. Each refusal it names ends LoadAndApplyText with false, and the dry-run output
// it describes is what PrintChanges prints.
constexpr const char kApplyUsage[] =
    "Usage: quenda-cli apply [--allow-count-mismatch] [--dry-run] [--] TSV PATH...\n"
    "\n"
    "Loads each PATH as 'list' does, applies TSV to the rows as the tab-separated\n"
    "import does, then writes every row back into its SPC file as the \"write all\"\n"
    "command does. Prints \"ok<TAB>path\" or \"failed<TAB>path\" per row in order,\n"
    "the path escaped as 'list' escapes its texts; each failed row's reason\n"
    "goes to stderr. A row read from an archive is never written: it fails\n"
    "(extract it first).\n"
    "\n"
    "TSV is text in the system code page (CP932 unless QUENDA_CODEPAGE names\n"
    "another). Line i replaces columns 1 to 32 of row i; lines end with CR LF,\n"
    "CR or LF. Fields are separated by TAB: a line with fewer than 31 tabs\n"
    "leaves the remaining columns as they were, and column 32 takes the rest of\n"
    "the line. A field beginning with a double quote loses its first and last\n"
    "characters, then \"\" becomes \". Columns 10 and 19 take emulator name n of a\n"
    "number n (0-8), column 11 tag-format name n (0-2: Text, Binary, Unknown);\n"
    "other fields clear them. Every other field is cut to its tag field's width\n"
    "on a character boundary.\n"
    "\n"
    "TSV must have as many lines as rows were loaded: a file written for other\n"
    "rows (a folder that gained a file since the export, a text holding a line\n"
    "break) would give rows the tags of other rows. When the counts differ and\n"
    "TSV has lines, or a tab-separated text among PATH was not applied for its\n"
    "line count, the difference is reported and nothing is written.\n"
    "--allow-count-mismatch applies such text all the same: lines past the last\n"
    "row are ignored, and rows past the last line keep their texts.\n"
    "\n"
    "--dry-run loads and applies TSV the same way, refusals included, but writes\n"
    "nothing. It prints instead, for each row in order whose texts differ from\n"
    "its file, one line per column that differs, in column order: the row's\n"
    "path, the column's caption, the file's text and the new text, separated by\n"
    "TAB, each escaped as 'list' escapes its texts. Rows that would not change\n"
    "print nothing. Whether the files could be written is not tried.\n"
    "\n"
    "A TSV that cannot be read, or is larger than 64 MiB, is reported on stderr\n"
    "and nothing is written. Loading reports what 'list' reports.\n"
    "Exit status: 0; 1 when some row failed, when nothing was written for one\n"
    "of the reasons above, or when the output could not be written (the rows\n"
    "are written all the same then); 2 when the command line is wrong. What\n"
    "loading reported does not change the status.\n";

// Help of 'export-tsv'. The refusal of an existing OUT is OverwriteRefusal's work; the count of
// rows out of place is reported after saving and never reaches the exit status.
constexpr const char kExportTsvUsage[] =
    "Usage: quenda-cli export-tsv [--allow-count-mismatch] [--] OUT PATH...\n"
    "\n"
    "Loads each PATH as 'list' does and writes the rows to OUT as the\n"
    "tab-separated export does; 'apply' reads such a file back.\n"
    "\n"
    "OUT is text in the system code page (CP932 unless QUENDA_CODEPAGE names\n"
    "another), without a byte-order mark or header: one line per row in list\n"
    "order, each ending with CR LF, holding columns 1 to 32 separated by TAB.\n"
    "Columns 10 and 19 are written as the emulator's number (0-8), column 11 as\n"
    "the tag format's (0 Text, 1 Binary, 2 Unknown), empty when there is none.\n"
    "A field holding a comma or a double quote is enclosed in double quotes,\n"
    "with its double quotes doubled. An empty list gives an empty file.\n"
    "A text holding a line break (CR or LF), or a TAB in columns 1 to 31, is\n"
    "written as it is: such a row does not read back in place, and a line\n"
    "break moves every later row too. How many rows do so is reported on\n"
    "stderr; it does not change the status.\n"
    "\n"
    "OUT is replaced only once the new file is complete. An existing OUT that\n"
    "begins with \"SNES-SPC700\" (an SPC file), or that is one of the PATHs or\n"
    "the file of a row loaded, is refused and left untouched.\n"
    "Exit status: 0; 1 when loading reported something, OUT was refused or\n"
    "could not be written, or the output could not be written; 2 when the\n"
    "command line is wrong.\n";

// Help of 'export-spl'. Unlike export-tsv, rows left out make the status 1, which is the leftOut
// test at RunExport's end.
constexpr const char kExportSplUsage[] =
    "Usage: quenda-cli export-spl [--allow-count-mismatch] [--] OUT PATH...\n"
    "\n"
    "Loads each PATH as 'list' does and writes the rows' files to OUT as an SPL\n"
    "playlist, as the playlist export does; 'list OUT' reads it back.\n"
    "\n"
    "OUT is UTF-16LE text beginning with the byte-order mark FF FE: one line per\n"
    "row in list order, each ending with CR LF, holding the row's full path\n"
    "relative to OUT's folder (\"..\" for each folder up, then the folders down,\n"
    "then the file name); a file on another root keeps its full path. An empty\n"
    "list gives the byte-order mark alone.\n"
    "A row whose path cannot be written as one line that reads back as the\n"
    "same file is left out, and how many were is reported on stderr: a path\n"
    "holding CR or LF, a name that is not valid UTF-8, and outside Windows a\n"
    "name holding a backslash (playlists separate folders with it).\n"
    "\n"
    "OUT is replaced only once the new file is complete. An existing OUT that\n"
    "begins with \"SNES-SPC700\" (an SPC file), or that is one of the PATHs or\n"
    "the file of a row loaded, is refused and left untouched.\n"
    "Exit status: 0; 1 when loading reported something, rows were left out,\n"
    "OUT was refused or could not be written, or the output could not be\n"
    "written; 2 when the command line is wrong.\n";

// The line of a row as 'list' prints it.
void AppendListLine(const PackedTexts& texts, std::string& out) {
  // A TAB goes before every column but the first, so a row of 34 texts gives 33 separators.
  // Escaping keeps a text's own TAB or LF from splitting the line: texts "a<TAB>b" and "c" print
  // as a\tb, then TAB, then c, then LF.
  for (std::size_t c = 0; c < texts.size(); ++c) {
    if (c != 0) out += '\t';
    AppendEscaped(out, texts[c]);
  }
  out += '\n';
}

// Loads every operand, in the order given, into one list, then prints every row. Only a loading
// failure gives status 1 here; a failed stdout write is caught by CloseOutput in main.
int RunList(const Args& args) {
  const auto cp = CodePage::System();
  TagList list;
  Loader loader(list, *cp, args.allowCountMismatch);
  for (const char* path : args.operands) loader.Load(Normalise(path));

  // Lines go out in blocks: one write per row would cost more than the row.
  std::string out;
  // Rows are flushed once the buffer reaches 64 KiB; the extra 4096 reserved bytes let the row
  // that crosses the threshold usually fit without a reallocation. For example, 65,000 bytes plus
  // a 700-byte row gives 65,700, which is at least 65,536, so that block is written.
  constexpr std::size_t kBlock = 64 * 1024;
  out.reserve(kBlock + 4096);
  for (std::size_t r = 0; r < list.size(); ++r) {
    AppendListLine(list.row(r).texts, out);
    if (out.size() >= kBlock) {
      WriteOut(out);
      out.clear();
    }
  }
  // Writes whatever is left after the last full block, which is an empty string when the list has
  // no rows.
  WriteOut(out);
  return loader.failed() ? 1 : 0;
}

// Loads apply's paths into list and applies its TSV to the rows, so that a
// dry run sees exactly what a write would write. False, reported, when
// nothing may be written.
bool LoadAndApplyText(const Args& args, const CodePage& cp, TagList& list) {
  // Operand 0 is the TSV; the minimum of 2 operands for 'apply' guarantees both this and at least
  // one path after it.
  const fs::path tsv = Normalise(args.operands[0]);
  std::error_code ec;
  // The TSV is checked before any loading, so a missing file or a folder is reported without
  // loading the paths. Both cases return false, so nothing is written.
  if (fs::is_directory(tsv, ec) || !CanOpen(tsv)) {
    ReportCannotOpen(tsv);
    return false;
  }
  Loader loader(list, cp, args.allowCountMismatch);
  for (const char* path : std::span(args.operands).subspan(1)) loader.Load(Normalise(path));
  // A tab-separated text among the paths, refused for its line count, stops every write, even
  // though loading itself went on past it.
  if (loader.textRefused()) {
    ReportError("nothing was written");
    return false;
  }
  try {
    // The line-count policy follows --allow-count-mismatch; LoadTabTextFile reports a refusal by
    // throwing ImportError.
    LoadTabTextFile(tsv, list, cp,
                    args.allowCountMismatch ? LineCountMismatch::Apply : LineCountMismatch::Refuse);
  } catch (const ImportError& e) {
    // Only a line-count refusal gets the hint about the option, since the option changes nothing
    // for the other reasons.
    const bool count = e.reason() == ImportError::Reason::LineCountMismatch;
    ReportError(std::string(e.what()) + (count ? " (--allow-count-mismatch applies it)" : "") +
                "; nothing was written");
    return false;
  } catch (const std::exception& e) {
    // Any other std::exception from the import also returns false, so a dry run and a real run
    // refuse the same inputs.
    ReportError(std::string(e.what()) + "; nothing was written");
    return false;
  }
  return true;
}

// A dry run's output: per changed cell of the rows, path, caption, the
// file's text and the row's.
void PrintChanges(const TagList& list, std::span<const std::size_t> rows) {
  // One string is reused for every printed line, so it keeps its capacity from one cell to the
  // next.
  std::string line;
  for (std::size_t r : rows) {
    const TagRow& row = list.row(r);
    // A row whose texts match its file prints nothing at all, as the help promises.
    if (!row.Changed()) continue;
    // The path is escaped once per row and then copied into each changed cell's line.
    const std::string path = Escape(row.texts[kColFullPath]);
    for (const CellChange& change : ChangedCells(row)) {
      line = path;
      line += '\t';
      // change.column indexes kColumns, so the caption printed is the one that column carries in
      // the table.
      line += Escape(kColumns[static_cast<std::size_t>(change.column)].caption);
      line += '\t';
      line += Escape(change.before);
      line += '\t';
      line += Escape(change.after);
      line += '\n';
      WriteOut(line);
    }
  }
}

// Loads, applies the TSV, then either prints the differences or writes the rows. Any refusal from
// LoadAndApplyText ends the command with 1 before any row is chosen.
int RunApply(const Args& args) {
  const auto cp = CodePage::System();
  TagList list;
  if (!LoadAndApplyText(args, *cp, list)) return 1;
  const std::vector<std::size_t> rows = RowsToWrite(list, false);
  // A dry run stops before any write; once loading and applying have passed, its status is 0.
  if (args.dryRun) {
    PrintChanges(list, rows);
    return 0;
  }

  // The exit status tells about the writes alone; loading problems were
  // reported on stderr already.
  const std::vector<WriteResult> written = WriteListRows(list, rows, *cp);
  bool anyFailed = false;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    anyFailed = anyFailed || !written[k].written;
    std::string line = written[k].written ? "ok\t" : "failed\t";
    const std::string path = Escape(list.row(rows[k]).texts[kColFullPath]);
    // The reason goes to stderr before the "failed" line reaches stdout, and every row still gets
    // its stdout line.
    if (!written[k].written) ReportError(path + ": " + WriteFailureReason(written[k].failure));
    line += path;
    line += '\n';
    WriteOut(line);
  }
  return anyFailed ? 1 : 0;
}

// With the error_code overload, a path that does not exist or cannot be checked gives false
// instead of throwing.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// True only when the first 11 bytes spell the signature. A file that cannot be opened, or that
// yields fewer bytes than the signature (a 5-byte file, say), gives false.
bool IsSpcFile(const fs::path& path) {
  static constexpr std::string_view kSignature = "SNES-SPC700";
  const std::unique_ptr<ByteSource> source = OpenFileSource(path);
  if (!source) return false;
  std::uint8_t head[kSignature.size()];
  return source->ReadAt(0, head) == kSignature.size() &&
         std::string_view(reinterpret_cast<const char*>(head), kSignature.size()) == kSignature;
}

// Why an export must not replace out, if it must not: an SPC file, or a
// file the command read, is never an export's target, whatever the
// arguments' order says.
std::optional<std::string> OverwriteRefusal(const fs::path& out, std::span<const fs::path> paths,
                                            const TagList& list) {
  // An OUT that does not exist has nothing to protect, so it is always allowed.
  std::error_code ec;
  if (!fs::exists(out, ec)) return std::nullopt;
  // The checks run in a fixed order: the signature, then the operands, then every loaded row's
  // file, and the first match names the reason.
  if (IsSpcFile(out)) return "is an SPC file";
  for (const fs::path& path : paths) {
    if (SameFile(out, path)) return "is one of the paths loaded";
  }
  for (std::size_t r = 0; r < list.size(); ++r) {
    // The row's path is taken back from its full-path text, so it is the same file the row was
    // loaded from.
    if (SameFile(out, TextToPath(list.row(r).texts[kColFullPath])))
      return "is the file of a row loaded";
  }
  return std::nullopt;
}

// Chooses which saver RunExport calls, and whether the out-of-place report applies.
enum class ExportFormat { TabText, Playlist };

// Shared by both exports. The operands are kept as paths so that OverwriteRefusal can compare OUT
// with them after loading, once the rows' files are also known.
int RunExport(const Args& args, ExportFormat format) {
  const fs::path out = Normalise(args.operands[0]);
  const auto cp = CodePage::System();
  TagList list;
  Loader loader(list, *cp, args.allowCountMismatch);
  std::vector<fs::path> paths;
  for (const char* arg : std::span(args.operands).subspan(1)) {
    paths.push_back(Normalise(arg));
    loader.Load(paths.back());
  }

  // Refusal comes after loading on purpose: a row's file can only be compared once the row exists.
  if (const auto refusal = OverwriteRefusal(out, paths, list)) {
    ReportError(PathUtf8(out) + ": " + *refusal + "; not overwritten");
    return 1;
  }
  // Only SavePlaylist sets this; for tab text it stays 0.
  std::size_t leftOut = 0;
  const bool saved = format == ExportFormat::TabText ? SaveTabText(out, list, *cp)
                                                     : SavePlaylist(out, list, &leftOut);
  if (!saved) {
    ReportError(PathUtf8(out) + ": cannot write the file");
    return 1;
  }
  if (format == ExportFormat::TabText) {
    // A row that will not read back in place is reported, but the file is still kept and the
    // status is unchanged.
    if (const std::size_t rows = RowsOutOfPlace(list); rows > 0) {
      ReportError(PathUtf8(out) + ": " + Count(rows, "row holds", "rows hold") +
                  " a line break or a tab in a field, which will not read back in place");
    }
  }
  if (leftOut > 0) {
    ReportError(PathUtf8(out) + ": " + Count(leftOut, "row", "rows") +
                " left out, as a playlist line cannot name the file");
  }
  // A refusal or a failed save has already returned 1; what remains is loading failures and rows
  // left out.
  return loader.failed() || leftOut > 0 ? 1 : 0;
}

// One command's entry in the table Main searches. minOperands counts the operands left once
// options are removed, and run must be a plain function pointer, which is why the export entries
// below are captureless lambdas.
struct Command {
  std::string_view name;
  const char* usage;
  std::size_t minOperands;
  int (*run)(const Args&);
  // Whether it takes --dry-run; a command that would write all the same is
  // refused it.
  bool dryRun = false;
};

// The names must be unique: Main's lookup does not stop at the first match. RunRename's address
// doubles as the test for which command may take --replace.
const Command kCommands[] = {
    {"list", kListUsage, 1, RunList},
    {"apply", kApplyUsage, 2, RunApply, true},
    {"export-tsv", kExportTsvUsage, 2,
     [](const Args& args) { return RunExport(args, ExportFormat::TabText); }},
    {"export-spl", kExportSplUsage, 2,
     [](const Args& args) { return RunExport(args, ExportFormat::Playlist); }},
    {"rename", kRenameUsage, 2, RunRename, true},
    {"check", kCheckUsage, 1, RunCheck},
    {"extract", kExtractUsage, 2, RunExtract},
};

// The checks run in a fixed order: missing command, top-level help, unknown command, parse errors,
// command help, options the command does not take, then too few operands. Because --help is tested
// before the operand count, 'apply --help' works with no operands, and journals are recovered only
// once the command line is known to be valid.
int Main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The command must be the first argument; an option placed before it is taken as an unknown
  // command, except -h or --help alone.
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h") {
    WriteOut(kUsage);
    return 0;
  }
  const Command* command = nullptr;
  for (const Command& c : kCommands) {
    if (c.name == name) command = &c;
  }
  if (!command) {
    ReportError("unknown command '" + std::string(name) + "'");
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Only the arguments after the command are parsed; on failure only the command's own usage is
  // printed here, and the status is 2.
  const std::optional<Args> args =
      ParseArgs(std::span<char* const>(argv + 2, static_cast<std::size_t>(argc - 2)));
  if (!args) {
    std::fputs(command->usage, stderr);
    return 2;
  }
  if (args->help) {
    WriteOut(command->usage);
    return 0;
  }
  // --dry-run is refused for any command whose entry keeps dryRun false, so that command cannot
  // write while the user expects a dry run.
  if (args->dryRun && !command->dryRun) {
    ReportError("'--dry-run' is no option of '" + std::string(name) + "'");
    std::fputs(command->usage, stderr);
    return 2;
  }
  // The function pointer identifies rename, the one command that reads the replacement character.
  if (args->replacementGiven && command->run != RunRename) {
    ReportError("'--replace' is an option of 'rename' alone");
    std::fputs(command->usage, stderr);
    return 2;
  }
  // Checked after the option checks, so a misplaced option is named first even when operands are
  // also missing.
  if (args->operands.size() < command->minOperands) {
    std::fputs(command->usage, stderr);
    return 2;
  }
  // Writes a crash interrupted, whose journals wait in the state folder,
  // are finished before anything is read.
  for (const RecoveredJournal& journal : RecoverJournals({}, SystemFileOps()))
    ReportRecovered(journal);
  // The command's own status is returned as it is; main may still turn a 0 into a 1.
  return command->run(*args);
}

}  // namespace
}  // namespace quenda

// status starts at 2, so a std::exception escaping Main, which is reported on stderr, ends the
// process with 2.
int main(int argc, char** argv) {
  int status = 2;
  try {
    quenda::UseBinaryStandardOutput();
    // The strings live in arguments for the whole call to Main, so the pointers taken from them
    // stay valid. The trailing null follows argv's convention and is not counted in the argc
    // passed on.
    std::vector<std::string> arguments = quenda::ProgramArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    status = quenda::Main(static_cast<int>(arguments.size()), pointers.data());
  } catch (const std::exception& e) {
    quenda::ReportError(e.what());
  }
  // A failure to close stdout turns a success into 1, but never overrides a 1 or a 2 already set.
  if (!quenda::CloseOutput() && status == 0) status = 1;
  return status;
}
