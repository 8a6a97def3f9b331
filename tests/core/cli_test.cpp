// quenda-cli as scripts meet it: the built program run with arguments in a
// folder of its own, its standard output, standard error and exit status.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "archive_maker.h"
#include "check/check.h"
#include "naming/name_pattern.h"
#include "spc_image.h"
#include "tags/columns.h"
#include "text/utf.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::SpcImage;
using test::TempDir;

// Outcome of one run of the program. status stays -1 and both texts stay empty when the child did
// not exit normally, because RunCli then returns early; out also stays empty whenever standard
// output went to a caller-given path.
struct CliRun {
  int status = -1;
  std::string out, err;
  long peakKib = 0;  // the most memory the program held at once
};

// Reads the whole file in binary mode, so "\r" and other bytes arrive as written. A file that
// cannot be opened gives an empty string, since the iterator range on a failed stream is empty.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs quenda-cli with args in the folder cwd. Its standard output goes to
// outPath when given (/dev/full), else it is captured like its standard
// error. Unprivileged, it runs as "nobody" when the test runs as root.
CliRun RunCli(const fs::path& cwd, const std::vector<std::string>& args,
              const char* outPath = nullptr, bool unprivileged = false) {
  // Each run captures into a folder of its own, so runs never read one another's output or error
  // text.
  TempDir captured;
  const fs::path out = outPath ? fs::path(outPath) : captured.path() / "out";
  const fs::path err = captured.path() / "err";
  // execv takes char* const[], hence the const_casts; the pointers point into args and the literal
  // path, which both outlive the execv call. execv needs the closing nullptr.
  std::vector<char*> argv{const_cast<char*>(QUENDA_CLI_PATH)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // From here the child only rewires its descriptors, changes folder, maybe drops root, and then
  // replaces itself with the program.
  const pid_t child = ::fork();
  if (child == 0) {
    // Standard input comes from /dev/null, so a command that reads input meets end of file at once
    // instead of waiting on the test's terminal.
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Any failed open, dup2 or chdir ends the child with 127. _exit skips the atexit handlers and
    // buffer flushes the child inherited from the test process. The parent then sees 127 as an
    // ordinary status, and the test's expectations on it fail.
    if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
        ::chdir(cwd.c_str()) != 0)
      ::_exit(127);
    // The group is dropped before the user, because after setuid gives up root the process could
    // no longer change its group. When the test does not run as root, the flag changes nothing and
    // the program runs as the current user.
    if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Parent side: this waits for the child and collects what it left.
  CliRun run;
  int status = 0;
  rusage usage{};
  // wait4 returns the exit status together with the child's resource usage. A failed fork, a
  // failed wait or death by a signal is all recorded as a test failure, and the run is returned
  // with status -1.
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) {
    ADD_FAILURE() << "quenda-cli did not run to its end";
    return run;
  }
  run.status = WEXITSTATUS(status);
  // ru_maxrss is the child's peak resident set size, which Linux reports in kilobytes.
  run.peakKib = usage.ru_maxrss;
  // Output sent to outPath is not read back; /dev/full, for one, holds nothing to read.
  if (!outPath) run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

// Splits on '\n' alone, so a "\r" before it stays at the line's end. A trailing newline adds no
// empty line: "a\nb\n" gives {"a", "b"}, and "a\nb" gives the same.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The field of a list line, by column.
std::string Field(const std::string& line, std::size_t column) {
  // Column 0 starts at index 0, and each further column starts just past the next tab. For
  // "x\ty\tz", column 1 starts at 2 and ends at the tab at 3, giving "y". The last column runs to
  // the end of the line, because substr clamps the npos-based length.
  std::size_t start = 0;
  for (std::size_t c = 0; c < column; ++c) start = line.find('\t', start) + 1;
  return line.substr(start, line.find('\t', start) - start);
}

// Substring test, used to match error messages without pinning their full wording.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A dry run's line: path, caption, the file's text, the new text.
std::string Change(const std::string& path, int column, const std::string& before,
                   const std::string& after) {
  // The column is an index into kColumns, and its caption is turned from UTF-16 into the UTF-8 the
  // program prints. The before and after texts must already be escaped the way the program escapes
  // them.
  return path + "\t" + Utf16ToUtf8(kColumns[static_cast<std::size_t>(column)].caption) + "\t" +
         before + "\t" + after;
}

// The presence marker as printed, which is what a dry run shows as the old value of kColId6Valid
// when the file carries the marker.
const std::string kMarker = Utf16ToUtf8(kPresenceMarker);

// A file's bytes and modification time.
struct FileState {
  // The full contents of the file.
  Bytes bytes;
  // Comparing this time as well as the bytes catches a rewrite that happens to leave the bytes the
  // same.
  fs::file_time_type modified;
  // Defaulted equality: equal only when both the bytes and the time match.
  bool operator==(const FileState&) const = default;
};

// A snapshot to compare after a command; taken alone, it misses a write made in the same clock
// tick, which is what AgedState is for.
FileState StateOf(const fs::path& path) {
  return {test::ReadAll(path), fs::last_write_time(path)};
}

// The state of a file whose time is set an hour back first, so that a
// write in the same clock tick still shows.
FileState AgedState(const fs::path& path) {
  // This changes the file's own time, so it must run before the command under test and never in
  // between the command and the check.
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
  return StateOf(path);
}

// A folder of SPC files whose song titles are their names' first letters.
class CliTest : public testing::Test {
 protected:
  // Both files are written into the fixture's folder before each test; a_ and b_ keep the paths
  // Write returns, which the tests compare against the program's printed paths.
  CliTest() {
    a_ = dir_.Write("set/a.spc", SpcImage().Text(0x2E, "A", 32).bytes);
    b_ = dir_.Write("set/b.spc", SpcImage().Text(0x2E, "B", 32).bytes);
  }

  // Joins a path to the fixture's folder, giving the full path the program prints for files it was
  // given by relative name.
  fs::path Path(const char* relative) const { return dir_.path() / relative; }
  // The program runs inside the fixture's folder, so relative arguments such as "set" resolve
  // there.
  CliRun Cli(const std::vector<std::string>& args, const char* outPath = nullptr) const {
    return RunCli(dir_.path(), args, outPath);
  }

  TempDir dir_;
  fs::path a_, b_;
};

// Each command runs twice. The first time its output goes to /dev/full, where every write fails
// for lack of space, and it must exit 1 with the message. The second time its output goes to a
// normal file and it must exit 0, which shows that the 1 came from the output alone.
TEST_F(CliTest, OutputThatCannotBeWrittenFailsTheCommand) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  dir_.Write("one.txt", "\tNew\t\r\n");
  const std::vector<std::vector<std::string>> commands = {
      {"list", "set"},
      {"apply", "one.txt", "set/a.spc"},
      {"apply", "--dry-run", "one.txt", "set/a.spc"},
      {"--help"},
      {"list", "--help"},
      {"check", "set"},  // its two files share a sound image: a warning each
  };
  for (const auto& args : commands) {
    // For one-argument commands such as {"--help"}, 1 % 1 is 0, so the label repeats args[0]
    // instead of reading past the end.
    SCOPED_TRACE(args[0] + " " + args[1 % args.size()]);
    const CliRun full = Cli(args, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(Has(full.err, "quenda-cli: cannot write the output: ")) << full.err;
    EXPECT_EQ(Cli(args).status, 0);
  }
}

TEST_F(CliTest, DoubleDashEndsTheOptions) {
  // A file really named "-h". Before "--" the word is taken as the help option; after "--" it is a
  // path, so the row shows the name in field 0 and the title in field 2.
  dir_.Write("-h", SpcImage().Text(0x2E, "Dash", 32).bytes);
  const CliRun help = Cli({"list", "-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: quenda-cli list")) << help.out;

  const CliRun listed = Cli({"list", "--", "-h"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  ASSERT_EQ(Lines(listed.out).size(), 1u);
  EXPECT_EQ(Field(listed.out, 0), "-h");
  EXPECT_EQ(Field(listed.out, 2), "Dash");

  // Taken for a path, a mistyped option would let the command run without it.
  const CliRun unknown = Cli({"apply", "--allow-count-missmatch", "t.txt", "set"});
  // An unknown option is a usage error, with status 2 rather than the 1 of a failed file, and the
  // file's bytes stay as they were.
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(Has(unknown.err, "unknown option '--allow-count-missmatch'")) << unknown.err;
  EXPECT_EQ(test::ReadAll(a_), SpcImage().Text(0x2E, "A", 32).bytes);

  // After "--", "-x" is a path that does not exist, so the run fails with 1 instead of rejecting
  // an option with 2.
  const CliRun missing = Cli({"list", "--", "-x"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Has(missing.err, "-x: cannot open the file")) << missing.err;
}

TEST_F(CliTest, ApplyEscapesItsPathsAsListDoes) {
  // The name holds a tab, a newline and a backslash. list prints them as \t, \n and \\, which is
  // the expected text in the C++ literal on the check below.
  const fs::path odd = dir_.Write("odd/a\tb\nc\\d.spc", SpcImage().bytes);
  const fs::path plain = dir_.Write("odd/plain.spc", SpcImage().bytes);
  // Two lines for the two rows, so the line count matches and the text is applied.
  dir_.Write("two.txt", "\tOne\t\r\n\tTwo\t\r\n");
  const CliRun listed = Cli({"list", odd.string(), plain.string()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const std::vector<std::string> rows = Lines(listed.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Field(rows[0], 33), Path("odd").string() + "/a\\tb\\nc\\\\d.spc");

  // apply's "ok" lines must carry exactly list's field 33 for the same files, in the order the
  // paths were given.
  const CliRun applied = Cli({"apply", "two.txt", odd.string(), plain.string()});
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(Lines(applied.out),
            (std::vector<std::string>{"ok\t" + Field(rows[0], 33), "ok\t" + Field(rows[1], 33)}));
}

// Only the rows that differ from their files print, a line per changed cell,
// escaped as list escapes; no file is touched.
TEST_F(CliTest, ADryRunPrintsTheChangedCellsAndWritesNothing) {
  // The odd name needs the same escaping as in the apply test; it shows that a dry run prints
  // escaped paths too.
  const fs::path odd = dir_.Write("odd/c\td\ne\\f.spc", SpcImage().bytes);
  const std::vector<std::string> paths = {a_.string(), b_.string(), odd.string()};
  std::vector<std::string> exportArgs = {"export-tsv", "exported.txt"};
  exportArgs.insert(exportArgs.end(), paths.begin(), paths.end());
  ASSERT_EQ(Cli(exportArgs).status, 0);
  // a.spc's line as exported, so a.spc would not change; b.spc's title and
  // game title (holding a backslash) replaced; the odd file's marker cleared
  // and a title given.
  std::vector<std::string> lines = Lines(ReadText(Path("exported.txt")));
  // One exported line per path, in argument order.
  ASSERT_EQ(lines.size(), 3u);
  // b.spc's title "B" followed by an empty field. It becomes "New B" and the literal text Game\x,
  // whose backslash the dry run then prints doubled.
  const std::string title = "\tB\t\t";
  ASSERT_TRUE(Has(lines[1], title)) << lines[1];
  lines[1].replace(lines[1].find(title), title.size(), "\tNew B\tGame\\x\t");
  // A short line for the odd file: as the expected output shows, it clears the presence marker and
  // sets the title "New", while its other cells were already empty.
  lines[2] = "\tNew\t\r";
  // Lines dropped each "\n" but kept any "\r", so the joined text keeps the exported line ends.
  dir_.Write("dry.txt", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");

  std::vector<FileState> before;
  // Aged before the run, so any write the dry run made would show in the time even if the bytes
  // came out the same.
  for (const std::string& path : paths) before.push_back(AgedState(path));
  std::vector<std::string> args = {"apply", "--dry-run", "dry.txt"};
  args.insert(args.end(), paths.begin(), paths.end());
  const CliRun run = Cli(args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string oddOut = Path("odd").string() + "/c\\td\\ne\\\\f.spc";
  EXPECT_EQ(run.out, Change(b_.string(), kColId6SongTitle, "B", "New B") + "\n" +
                         Change(b_.string(), kColId6GameTitle, "", "Game\\\\x") + "\n" +
                         Change(oddOut, kColId6Valid, kMarker, "") + "\n" +
                         Change(oddOut, kColId6SongTitle, "", "New") + "\n");
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    // Equality of bytes and time for every path proves that no file was written.
    EXPECT_TRUE(StateOf(paths[i]) == before[i]);
  }
}

TEST_F(CliTest, ApplySaysWhyARowWasNotWritten) {
  // A file its user may not change, in a folder open to all.
  fs::permissions(dir_.path(), fs::perms::all, fs::perm_options::add);
  fs::permissions(Path("set"), fs::perms::all, fs::perm_options::add);
  fs::permissions(a_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(b_, fs::perms::all, fs::perm_options::add);
  const fs::path tsv = dir_.Write("two.txt", "\tNew A\t\r\n\tNew B\t\r\n");
  fs::permissions(tsv, fs::perms::others_read, fs::perm_options::add);
  const Bytes before = test::ReadAll(a_);

  // Run unprivileged: as root the program would be allowed to write a.spc despite its permissions.
  const CliRun run = RunCli(dir_.path(), {"apply", "two.txt", "set/a.spc", "set/b.spc"}, nullptr,
                            /*unprivileged=*/true);
  // One refused row makes the whole run exit 1, while the other row is still written and reported
  // "ok".
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"failed\t" + a_.string(),
                                                      "ok\t" + b_.string()}));
  EXPECT_TRUE(Has(run.err, a_.string() + ": not written: the file may not be changed"))
      << run.err;
  EXPECT_EQ(test::ReadAll(a_), before);
}

TEST_F(CliTest, AnExportNeverReplacesAnSpcFileOrAFileItRead) {
  // other.spc is an SPC file outside the loaded set, all.spl is a UTF-16LE playlist naming a.spc,
  // and link.spc is a link to a.spc.
  const fs::path other = dir_.Write("other.spc", SpcImage().Text(0x2E, "Other", 32).bytes);
  dir_.Write("set/all.spl", "\xFF\xFE" + Utf16LeBytes(u"a.spc\r\n"));
  fs::create_symlink(a_, Path("link.spc"));
  const fs::path notes = dir_.Write("notes.txt", "not an SPC file, read by no command");
  const struct {
    const char* label;
    const char* command;
    fs::path out;
    std::string says;  // empty: written
  } cases[] = {
      {"a row's file", "export-tsv", a_, "is an SPC file"},
      {"a row's file as a playlist", "export-spl", b_, "is an SPC file"},
      {"an SPC file not loaded", "export-tsv", other, "is an SPC file"},
      {"a link to a row's file", "export-spl", Path("link.spc"), "is an SPC file"},
      {"the playlist loaded", "export-spl", Path("set/all.spl"), "is one of the paths loaded"},
      {"any other file is replaced", "export-tsv", notes, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Taken first, so both outcomes can be judged: unchanged when refused, changed when written.
    const Bytes before = test::ReadAll(c.out);
    // Every case loads the same three paths; only the output target and the command differ.
    const CliRun run = Cli({c.command, c.out.string(), "set/a.spc", "set/b.spc", "set/all.spl"});
    if (c.says.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(test::ReadAll(c.out), before);
    } else {
      EXPECT_EQ(run.status, 1);
      // A refusal names the target, then the reason, then "not overwritten", and exits 1.
      EXPECT_TRUE(Has(run.err, c.out.string() + ": " + c.says + "; not overwritten")) << run.err;
      EXPECT_EQ(test::ReadAll(c.out), before);
    }
  }
}

TEST_F(CliTest, ThePlaylistExportLeavesOutWhatAPlaylistCannotName) {
  // Four names holding a line break, a carriage return, a backslash and raw non-text bytes, all
  // written beside a.spc and b.spc.
  for (const char* name :
       {"set/line\nbreak.spc", "set/car\rriage.spc", "set/back\\slash.spc", "set/\xff\xfe.spc"})
    dir_.Write(name, SpcImage().bytes);
  const CliRun run = Cli({"export-spl", "out.spl", "set"});
  EXPECT_EQ(run.status, 1);
  // The count of left-out rows is reported and makes the run exit 1, but the playlist is still
  // written with the rows it can name.
  EXPECT_TRUE(Has(run.err, "out.spl: 4 rows left out")) << run.err;

  // What it holds reads back as the files it names.
  const CliRun read = Cli({"list", "out.spl"});
  EXPECT_EQ(read.status, 0) << read.err;
  const std::vector<std::string> rows = Lines(read.out);
  ASSERT_EQ(rows.size(), 2u);
  // Read back through list, the playlist yields just the two nameable files, in their order.
  EXPECT_EQ(Field(rows[0], 0), "a.spc");
  EXPECT_EQ(Field(rows[1], 0), "b.spc");
}

TEST_F(CliTest, TheTextExportSaysWhichRowsWillNotReadBackInPlace) {
  // A title holding a newline; an exported line for it would break the row in two.
  dir_.Write("set/c.spc", SpcImage().Text(0x2E, "two\nlines", 32).bytes);
  const CliRun run = Cli({"export-tsv", "out.txt", "set"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Only a warning: the status stays 0.
  EXPECT_TRUE(Has(run.err, "out.txt: 1 row holds a line break or a tab in a field")) << run.err;
  // The file is written all the same: four lines for three rows.
  EXPECT_EQ(Lines(ReadText(Path("out.txt"))).size(), 4u);
}

// Tab-separated text of another line count is not applied, nor anything
// written, unless the user lets it through.
TEST_F(CliTest, TextOfAnotherLineCountIsAppliedOnlyWhenAllowed) {
  // two.txt has two lines and one.txt one, against one row (a.spc) or two.
  dir_.Write("two.txt", "\tOne\t\r\n\tTwo\t\r\n");
  dir_.Write("one.txt", "\tOne\t\r\n");
  const Bytes a = test::ReadAll(a_);
  const struct {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::string says;  // on stderr
    bool aChanged;     // a.spc written or listed with the new title
  } cases[] = {
      {"apply", {"apply", "two.txt", "set/a.spc"}, 1, "has 2 lines for 1 row", false},
      {"apply with a text among the paths",
       {"apply", "one.txt", "set/a.spc", "two.txt"},
       1,
       "nothing was written",
       false},
      {"apply, allowed", {"apply", "--allow-count-mismatch", "two.txt", "set/a.spc"}, 0, "", true},
      {"list", {"list", "set/a.spc", "two.txt"}, 1, "(--allow-count-mismatch applies it)", false},
      {"list, allowed", {"list", "set/a.spc", "two.txt", "--allow-count-mismatch"}, 0, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // a.spc is restored before each case, so a title written by an allowed case does not carry
    // over into the next one.
    dir_.Write("set/a.spc", a);
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.says.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_TRUE(Has(run.err, c.says)) << run.err;
    }
    const bool listing = c.args[0] == "list";
    // list applies the text to its rows too, so for list "changed" means row one's title field
    // reads "One"; for apply it means the file's bytes differ.
    const bool changed = listing ? Field(run.out, 2) == "One" : test::ReadAll(a_) != a;
    EXPECT_EQ(changed, c.aChanged);
    // A refused apply prints no row lines at all.
    if (!listing && !c.aChanged) {
      EXPECT_EQ(run.out, "");
    }
  }
}

// A dry run takes apply's options in any order and refuses what apply
// refuses; a command that would write all the same refuses --dry-run.
TEST_F(CliTest, ADryRunRefusesWhatApplyRefuses) {
  dir_.Write("two.txt", "\tOne\t\r\n\tTwo\t\r\n");
  dir_.Write("one.txt", "\tOne\t\r\n");
  // two.txt's first line applied to a.spc clears the marker and turns the title "A" into "One";
  // both allowed dry runs must print exactly these two lines.
  const std::string changes = Change(a_.string(), kColId6Valid, kMarker, "") + "\n" +
                              Change(a_.string(), kColId6SongTitle, "A", "One") + "\n";
  const struct {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string says;  // on stderr
  } cases[] = {
      {"allowed, dry run first",
       {"apply", "--dry-run", "--allow-count-mismatch", "two.txt", "set/a.spc"},
       0,
       changes,
       ""},
      {"allowed, dry run last",
       {"apply", "--allow-count-mismatch", "two.txt", "set/a.spc", "--dry-run"},
       0,
       changes,
       ""},
      {"not allowed",
       {"apply", "--dry-run", "two.txt", "set/a.spc"},
       1,
       "",
       "has 2 lines for 1 row"},
      {"a text among the paths",
       {"apply", "one.txt", "--dry-run", "set/a.spc", "two.txt"},
       1,
       "",
       "nothing was written"},
      {"a TSV that cannot be opened",
       {"apply", "--dry-run", "none.txt", "set/a.spc"},
       1,
       "",
       "none.txt: cannot open the file"},
      {"export",
       {"export-tsv", "--dry-run", "out.txt", "set"},
       2,
       "",
       "'--dry-run' is no option of 'export-tsv'"},
      {"list", {"list", "set", "--dry-run"}, 2, "", "'--dry-run' is no option of 'list'"},
  };
  // Aged once, before all the cases: none of them, the allowed dry runs included, may change
  // a.spc's bytes or time.
  const FileState a = AgedState(a_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    if (c.says.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_TRUE(Has(run.err, c.says)) << run.err;
    }
    EXPECT_TRUE(StateOf(a_) == a);
  }
  // The refused export-tsv --dry-run must not have created its output file either.
  EXPECT_FALSE(fs::exists(Path("out.txt")));
}

// 2 GiB playlists and texts, sparse so that they cost no disk: refused
// unread, given or met in a folder, the program staying small.
TEST_F(CliTest, ListsOverTheLimitAreRefusedUnread) {
  // 2 << 30 is 2147483648 bytes, 2 GiB, grown from an empty file.
  fs::resize_file(dir_.Write("set/big.txt", ""), std::uintmax_t{2} << 30);
  fs::resize_file(dir_.Write("set/big.spl", ""), std::uintmax_t{2} << 30);
  const Bytes a = test::ReadAll(a_);
  const struct {
    const char* label;
    std::vector<std::string> args;
    std::vector<std::string> says;
  } cases[] = {
      {"apply", {"apply", "set/big.txt", "set/a.spc"}, {"big.txt: the tab-separated text file"}},
      {"list", {"list", "set/a.spc", "set/big.spl"}, {"big.spl: the playlist"}},
      {"a folder", {"list", "set"}, {"big.spl: the playlist", "big.txt: the tab-separated text"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> err = Lines(run.err);
    // Exactly one stderr line per refused file, with nothing else on stderr.
    ASSERT_EQ(err.size(), c.says.size()) << run.err;
    for (std::size_t i = 0; i < err.size(); ++i) {
      EXPECT_TRUE(Has(err[i], c.says[i])) << err[i];
      EXPECT_TRUE(Has(err[i], "is larger than 64 MiB, the most an import reads")) << err[i];
    }
    // 300 * 1024 KiB is 300 MiB, well under the files' 2 GiB, so a file read whole would push the
    // peak past this bound.
    EXPECT_LT(run.peakKib, 300 * 1024);
  }
  EXPECT_EQ(test::ReadAll(a_), a);
}

TEST_F(CliTest, PathsThatGiveNoRowAreReportedButNotTheFilesOfAFolder) {
  // notes.bin is given by path and so is reported; readme.bin is met only inside the folder and is
  // skipped without a word.
  dir_.Write("notes.bin", "no SPC file");
  dir_.Write("set/readme.bin", "passed over in a folder, as the window does");
  const CliRun run = Cli({"list", "missing.spc", "notes.bin", "set"});
  EXPECT_EQ(run.status, 1);
  // Each message starts with "quenda-cli: " and the full path, in the order the paths were given.
  EXPECT_EQ(Lines(run.err),
            (std::vector<std::string>{
                "quenda-cli: " + Path("missing.spc").string() + ": cannot open the file",
                "quenda-cli: " + Path("notes.bin").string() +
                    ": no SPC file, archive, playlist or tab-separated text; passed over",
            }));
  // The two rows come from set's a.spc and b.spc; the reported paths add none.
  EXPECT_EQ(Lines(run.out).size(), 2u);

  const CliRun folder = Cli({"list", "set"});
  // A folder alone gives status 0 and silence: files skipped inside a folder are no failure.
  EXPECT_EQ(folder.status, 0);
  EXPECT_EQ(folder.err, "");
}

// A line of rename's output: the old path, the new one, the status.
std::string RenameLine(const fs::path& from, const fs::path& to, const std::string& status) {
  // For a row with no new name, to is an empty path, so the line holds two tabs in a row.
  return from.string() + "\t" + to.string() + "\t" + status;
}

TEST_F(CliTest, RenameShowsItsPlanThenRenames) {
  const Bytes a = test::ReadAll(a_), b = test::ReadAll(b_);
  const FileState aState = AgedState(a_);
  const fs::path newA = Path("set/A x.spc"), newB = Path("set/B x.spc");
  // The pattern makes "A x" from title "A", and the extension ".spc" is kept.
  const CliRun dry = Cli({"rename", "--dry-run", "%title% x", "set"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(Lines(dry.out),
            (std::vector<std::string>{RenameLine(a_, newA, "ok"), RenameLine(b_, newB, "ok")}));
  EXPECT_TRUE(StateOf(a_) == aState);
  // A dry run renames nothing: a.spc keeps its time and the folder keeps its names.
  EXPECT_EQ(test::ListFolder(Path("set")), (std::vector<std::string>{"a.spc", "b.spc"}));

  const CliRun run = Cli({"rename", "%title% x", "set"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{RenameLine(a_, newA, "renamed"),
                                                      RenameLine(b_, newB, "renamed")}));
  EXPECT_EQ(test::ListFolder(Path("set")), (std::vector<std::string>{"A x.spc", "B x.spc"}));
  // Renaming moves the files; their bytes stay the same.
  EXPECT_EQ(test::ReadAll(newA), a);
  EXPECT_EQ(test::ReadAll(newB), b);

  // Names already matching the pattern report "unchanged" with the same old and new path, and
  // still exit 0.
  const CliRun again = Cli({"rename", "%title% x", "set"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Lines(again.out), (std::vector<std::string>{RenameLine(newA, newA, "unchanged"),
                                                        RenameLine(newB, newB, "unchanged")}));
}

// One conflict stops every rename, with a dry run or without.
TEST_F(CliTest, RenameChangesNothingWhileARowConflicts) {
  // c.spc shares a.spc's title, so both aim at A.spc; d.spc has no title, so its name would be
  // empty; e.spc aims at Taken.spc, which a non-SPC file already holds.
  const fs::path c = dir_.Write("set/c.spc", SpcImage().Text(0x2E, "A", 32).bytes);
  const fs::path d = dir_.Write("set/d.spc", SpcImage().bytes);
  const fs::path e = dir_.Write("set/e.spc", SpcImage().Text(0x2E, "Taken", 32).bytes);
  dir_.Write("set/Taken.spc", "no SPC file, but a name taken all the same");
  // The conflicting rows are a, c, d and e, four in all, which is the count in the error; b alone
  // is "ok", yet it is not renamed either.
  const std::vector<std::string> plan = {
      RenameLine(a_, Path("set/A.spc"), "duplicate"), RenameLine(b_, Path("set/B.spc"), "ok"),
      RenameLine(c, Path("set/A.spc"), "duplicate"),  RenameLine(d, fs::path(), "empty"),
      RenameLine(e, Path("set/Taken.spc"), "exists"),
  };
  const std::vector<std::string> files = {"Taken.spc", "a.spc", "b.spc", "c.spc", "d.spc", "e.spc"};
  for (const bool dryRun : {false, true}) {
    SCOPED_TRACE(dryRun ? "dry run" : "run");
    std::vector<std::string> args = {"rename", "%title%", "set"};
    if (dryRun) args.push_back("--dry-run");
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.out), plan);
    // A dry run also exits 1 on a conflict, but only the real run explains on stderr.
    EXPECT_EQ(run.err, dryRun ? "" : "quenda-cli: 4 rows conflict; nothing was renamed\n");
    EXPECT_EQ(test::ListFolder(Path("set")), files);
  }
}

TEST_F(CliTest, RenameReplacesWhatNoFileNameHolds) {
  // The title holds three characters no file name may hold, and the extension ".sp1" is kept as it
  // is.
  const fs::path odd = dir_.Write("odd/x.sp1", SpcImage().Text(0x2E, "A/B:C*", 32).bytes);
  // "con" is a name Windows reserves for a device; the expected result gets the replacement
  // character appended after it.
  const fs::path device = dir_.Write("odd/y.spc", SpcImage().Text(0x2E, "con", 32).bytes);
  const struct {
    const char* option;  // nullptr for none
    const char* name;
    const char* device;
  } cases[] = {
      {nullptr, "A_B_C_.sp1", "con_.spc"},
      {"--replace=-", "A-B-C-.sp1", "con-.spc"},
      {"--replace=＿", "A＿B＿C＿.sp1", "con＿.spc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option ? c.option : "default");
    std::vector<std::string> args = {"rename", "--dry-run", "%title%", "odd"};
    // The option goes right after "rename", so it also comes before --dry-run.
    if (c.option) args.insert(args.begin() + 1, c.option);
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                  RenameLine(odd, Path("odd") / c.name, "ok"),
                                  RenameLine(device, Path("odd") / c.device, "ok"),
                              }));
  }
}

TEST_F(CliTest, RenameRefusesAWrongPatternOrReplacement) {
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"rename", "%titel%", "set"},
       "quenda-cli: the pattern '%titel%' names no field known (a percent sign is written %%) "
       "(at character 2)"},
      {{"rename", "曲 %title% 50%", "set"},
       "quenda-cli: the pattern '曲 %title% 50%' has a '%' that is not closed (a percent sign is "
       "written %%) (at character 13)"},
      {{"rename", "%title:2%", "set"}, "gives digits to a field that is no number"},
      {{"rename", "--replace=/", "%title%", "set"},
       "'--replace=' takes one character a file name can hold"},
      {{"rename", "--replace=ab", "%title%", "set"}, "not 'ab'"},
      {{"rename", "--replace=\xFF", "%title%", "set"}, "'--replace=' takes one character"},
      {{"list", "--replace=-", "set"}, "'--replace' is an option of 'rename' alone"},
      {{"rename", "%title%"}, "Usage: quenda-cli rename"},
  };
  for (const auto& c : cases) {
    // Every case has a second argument, which labels the case.
    SCOPED_TRACE(c.args[1]);
    const CliRun run = Cli(c.args);
    // Every refusal here is a usage error: status 2, nothing on stdout, and the folder keeps its
    // two names.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Has(run.err, c.says)) << run.err;
    EXPECT_EQ(test::ListFolder(Path("set")), (std::vector<std::string>{"a.spc", "b.spc"}));
  }
}

TEST_F(CliTest, RenameHelpNamesEveryField) {
  const CliRun help = Cli({"rename", "--help"});
  EXPECT_EQ(help.status, 0);
  // Each field's name appears in the help as %name%, converted from UTF-16.
  for (const NameField& field : NameFields()) {
    const std::string name = "%" + Utf16ToUtf8(field.name) + "%";
    EXPECT_TRUE(Has(help.out, name)) << name;
  }
}

// A file whose sound image is its own by seed, with a binary-layout tag of
// zeros (a length and fade of 0): nothing to find in it alone.
Bytes Plain(std::uint32_t seed) {
  // Equal seeds give equal bytes, which is how the two files under dup/ share a sound image.
  return SpcImage().LE(0x1000, seed, 4).bytes;
}

TEST_F(CliTest, CheckPrintsAFindingALineAndFailsOnErrors) {
  const fs::path good = dir_.Write("chk/good.spc", Plain(1));
  // Like Plain(2), but with a zero written at 0x23, which check reports as a presence-byte error.
  const fs::path bad = dir_.Write("chk/bad.spc", SpcImage().LE(0x1000, 2, 4).Byte(0x23, 0).bytes);
  const fs::path odd = dir_.Write(
      "odd/t\tab.spc", SpcImage()
                           .LE(0x1000, 3, 4)
                           .Text(0x2E, "a\tb", 32)
                           .Xid6(test::Xid6Text(0x01, "c"))
                           .bytes);
  dir_.Write("dup/a.spc", Plain(4));
  dir_.Write("dup/b.spc", Plain(4));
  // The tab in the folder entry's name is printed as \t.
  const std::string oddOut = Path("odd").string() + "/t\\tab.spc";
  const std::string same = "サウンドイメージ(0x100〜0x101FF)が次のファイルと同じです: ";
  const struct {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string says;  // on stderr
  } cases[] = {
      {"a clean file", {"check", good.string()}, 0, "", ""},
      {"an error",
       {"check", "chk"},
       1,
       bad.string() + "\tpresence-byte\terror\t1\t0x23のバイトが0です。タグありは26、タグなしは27です\n",
       ""},
      {"warnings only, without columns",
       {"check", "dup"},
       0,
       Path("dup/a.spc").string() + "\tduplicate\twarning\t\t" + same + "b.spc\n" +
           Path("dup/b.spc").string() + "\tduplicate\twarning\t\t" + same + "a.spc\n",
       ""},
      {"path and message escaped, columns by commas",
       {"check", odd.string()},
       0,
       oddOut + "\ttext-differs\twarning\t2,13\tID666の曲名「a\\tb」とxid6の曲名「c」が異なります\n",
       ""},
      {"a path that cannot be opened", {"check", good.string(), "none.spc"}, 1, "",
       "none.spc: cannot open the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    if (c.says.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_TRUE(Has(run.err, c.says)) << run.err;
    }
  }
}

// The help lists the codes the core has, each with its severity, in its
// order.
TEST_F(CliTest, CheckHelpListsEveryCodeWithItsSeverity) {
  const CliRun run = Cli({"check", "--help"});
  ASSERT_EQ(run.status, 0);
  std::vector<std::string> listed;
  for (const std::string& line : Lines(run.out)) {
    // Only lines indented by exactly two spaces can name a code; more deeply indented text is
    // skipped.
    if (!line.starts_with("  ") || line.size() < 3 || line[2] == ' ') continue;
    std::istringstream words(line);
    std::string code, severity;
    // The first word is taken as the code and the second as the severity; indented lines whose
    // second word is no severity are ignored.
    words >> code >> severity;
    if (severity == "error" || severity == "warning" || severity == "note")
      listed.push_back(code + " " + severity);
  }
  std::vector<std::string> kinds;
  for (const CheckKind& kind : CheckKinds()) {
    // Any severity other than Error or Warning is printed as "note".
    const char* severity = kind.severity == Severity::Error     ? "error"
                           : kind.severity == Severity::Warning ? "warning"
                                                                : "note";
    kinds.push_back(std::string(kind.code) + " " + severity);
  }
  // Same codes, same severities, same order as CheckKinds.
  EXPECT_EQ(listed, kinds);
  EXPECT_TRUE(Has(Cli({"--help"}).out, "  check PATH...")) << "the commands' list names it";
}

// An archive of a set: its SPC member, and a text that is none.
fs::path WriteSetArchive(const TempDir& dir, const char* name) {
  // A 7z archive holding one SPC member in a subfolder and one text file, info.txt, that is no SPC
  // file.
  return dir.Write(name, test::MakeArchive(test::ArchiveFormat::SevenZip,
                                           {test::File("disc/01.spc",
                                                       SpcImage().Text(0x2E, "Arc", 32).bytes),
                                            test::File("info.txt", Bytes{'h', 'i'})}));
}

TEST_F(CliTest, ListShowsAnArchivesMembersAndSaysOnceWhatItPassedOver) {
  const fs::path archive = WriteSetArchive(dir_, "set.rsn.7z");
  const CliRun run = Cli({"list", "set.rsn.7z", "set/a.spc"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = Lines(run.out);
  ASSERT_EQ(rows.size(), 2u);
  // A member's row gives the member's base name in field 0 and, in field 33, the archive's path
  // followed by the member's path inside it.
  EXPECT_EQ(Field(rows[0], 0), "01.spc");
  EXPECT_EQ(Field(rows[0], 2), "Arc");
  EXPECT_EQ(Field(rows[0], 33), archive.string() + "/disc/01.spc");
  EXPECT_EQ(Field(rows[1], 33), a_.string());
  // Passing over info.txt is told once on stderr, and the status stays 0.
  EXPECT_EQ(run.err, "quenda-cli: " + archive.string() +
                         ": passed over 1 member that is no SPC file\n");

  // An archive that cannot be read to its end is a failure; the others'
  // rows come all the same.
  dir_.Write("broken.zip", "PK\x03\x04 and no more");
  // The broken archive comes first, yet set.rsn.7z still gives its one row.
  const CliRun broken = Cli({"list", "broken.zip", "set.rsn.7z"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(Lines(broken.out).size(), 1u);
  const std::vector<std::string> err = Lines(broken.err);
  // Two stderr lines: first the broken archive's failure, then the passed-over notice for
  // set.rsn.7z.
  ASSERT_EQ(err.size(), 2u) << broken.err;
  EXPECT_TRUE(err[0].starts_with("quenda-cli: " + Path("broken.zip").string() + ": ")) << err[0];
  // The wording for the broken file may be either "damaged" or "no archive", so both are accepted.
  EXPECT_TRUE(Has(err[0], "damaged") || Has(err[0], "no archive")) << err[0];
}

TEST_F(CliTest, ApplyLeavesTheRowsOfAnArchiveUnwritten) {
  const fs::path archive = WriteSetArchive(dir_, "set.7z");
  const Bytes before = test::ReadAll(archive);
  // Row one is the archive's member and row two is a.spc, so the counts match.
  dir_.Write("two.txt", "\tNew\t\r\n\tNew A\t\r\n");
  const CliRun run = Cli({"apply", "two.txt", "set.7z", "set/a.spc"});
  EXPECT_EQ(run.status, 1);
  const std::string member = archive.string() + "/disc/01.spc";
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"failed\t" + member, "ok\t" + a_.string()}));
  EXPECT_TRUE(Has(run.err, member + ": not written: the file is inside an archive (extract it first)"))
      << run.err;
  EXPECT_EQ(test::ReadAll(archive), before);
  // a.spc was written even though the member's row failed.
  EXPECT_NE(test::ReadAll(a_), SpcImage().Text(0x2E, "A", 32).bytes);
}

// A member is never renamed, and holds no other row's rename back.
TEST_F(CliTest, RenameLeavesTheRowsOfAnArchiveAlone) {
  const fs::path archive = WriteSetArchive(dir_, "set.7z");
  const Bytes before = test::ReadAll(archive);
  const CliRun run = Cli({"rename", "%title%", "set.7z", "set/a.spc"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The member's line has an empty target and the status "in-archive", and the run still exits 0.
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{archive.string() + "/disc/01.spc\t\tin-archive",
                                      RenameLine(a_, Path("set/A.spc"), "renamed")}));
  EXPECT_TRUE(fs::exists(Path("set/A.spc")));
  EXPECT_EQ(test::ReadAll(archive), before);
}

TEST_F(CliTest, ExtractWritesTheMembersAndNeverOverAFile) {
  // The archive's name holds a backslash, and its last extension, ".7z", is dropped to name the
  // folder it extracts into.
  const fs::path archive = WriteSetArchive(dir_, "odd\\name.zip.7z");
  fs::create_directory(Path("out"));
  const fs::path extracted = Path("out") / "odd\\name.zip" / "disc" / "01.spc";

  // a.spc, which is no archive, yields no output line.
  const CliRun run = Cli({"extract", "out", archive.string(), "set/a.spc"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The archive's name holds a backslash: escaped as list escapes it.
  const std::string escapedMember = Path("odd\\\\name.zip.7z").string() + "/disc/01.spc";
  const std::string escapedFile =
      (Path("out") / "odd\\\\name.zip" / "disc" / "01.spc").string();
  EXPECT_EQ(run.out, escapedMember + "\t" + escapedFile + "\textracted\n");
  EXPECT_EQ(test::ReadAll(extracted), SpcImage().Text(0x2E, "Arc", 32).bytes);
  // The extracted file reads back as an SPC file with the member's title.
  EXPECT_EQ(Field(Lines(Cli({"list", extracted.string()}).out)[0], 2), "Arc");

  // Again: the file has the name, and stays as it is.
  dir_.Write(extracted.lexically_relative(dir_.path()), "the user's own");
  // The second extract finds the file in the way: status 1, an empty target field, and the file
  // left as it is.
  const CliRun again = Cli({"extract", "out", archive.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, escapedMember + "\t\tfailed\n");
  EXPECT_TRUE(Has(again.err, escapedMember + ": not extracted: something has the name already"))
      << again.err;
  EXPECT_EQ(test::ReadAll(extracted), Bytes(std::string_view("the user's own").begin(),
                                            std::string_view("the user's own").end()));
  // No second file or leftover sits beside the kept file.
  EXPECT_EQ(test::ListFolder(extracted.parent_path()), (std::vector<std::string>{"01.spc"}));

  // A missing destination folder is a failure, with status 1, and it is not created.
  const CliRun noFolder = Cli({"extract", "missing", archive.string()});
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_TRUE(Has(noFolder.err, "no folder to extract into")) << noFolder.err;
  EXPECT_FALSE(fs::exists(Path("missing")));
  // No PATH after the destination is a usage error, status 2.
  EXPECT_EQ(Cli({"extract", "out"}).status, 2);
  const CliRun help = Cli({"extract", "--help"});
  EXPECT_TRUE(help.out.starts_with("Usage: quenda-cli extract")) << help.out;
  EXPECT_TRUE(Has(Cli({"--help"}).out, "  extract DEST PATH..."));
}

}  // namespace
}  // namespace quenda

#endif  // _WIN32
