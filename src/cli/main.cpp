// quenda-cli: the tag list for scripts. Loads paths as the open command does,
// prints the rows, writes them back, or exports them.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/playlist_export.h"
#include "export/tab_export.h"
#include "intake/list_loader.h"
#include "intake/tab_import.h"
#include "io/byte_source.h"
#include "platform/path_text.h"
#include "tags/tag_list.h"
#include "tags/write_back.h"
#include "text/codepage.h"
#include "text/utf.h"

namespace fs = std::filesystem;

namespace quenda {
namespace {

constexpr const char kUsage[] =
    "Usage: quenda-cli COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  list PATH...             print the tag list rows of the SPC files found\n"
    "  apply TSV PATH...        load, apply tab-separated text, write every row back\n"
    "  export-tsv OUT PATH...   load, write the rows to OUT as tab-separated text\n"
    "  export-spl OUT PATH...   load, write the rows' files to OUT as an SPL playlist\n"
    "\n"
    "Run 'quenda-cli COMMAND --help' for the details of a command.\n";

constexpr const char kListUsage[] =
    "Usage: quenda-cli list PATH...\n"
    "\n"
    "Loads each PATH in the order given as the open command does: folders are\n"
    "scanned with their subfolders, SPC files are added unless already listed,\n"
    "playlists (.spl .m3u .pls) add the SPC files they name, and tab-separated\n"
    "text (.txt) is applied to the rows loaded so far (see 'apply --help').\n"
    "Prints one line per row in list order: the 34 column texts, columns 0 to 33,\n"
    "separated by TAB, in UTF-8, each text escaped (backslash as \\\\, TAB as \\t,\n"
    "LF as \\n, CR as \\r). Every line ends with LF.\n"
    "\n"
    "A file that cannot be opened is reported on stderr and loading goes on;\n"
    "a playlist or text file that cannot be read ends the loading of that PATH.\n"
    "Exit status: 0, or 1 when some file could not be opened.\n";

constexpr const char kApplyUsage[] =
    "Usage: quenda-cli apply TSV PATH...\n"
    "\n"
    "Loads each PATH as 'list' does, applies TSV to the rows as the tab-separated\n"
    "import does, then writes every row back into its SPC file as the \"write all\"\n"
    "command does. Prints \"ok<TAB>path\" or \"failed<TAB>path\" per row in order.\n"
    "\n"
    "TSV is text in the system code page (CP932 unless QUENDA_CODEPAGE names\n"
    "another). Line i replaces columns 1 to 32 of row i; lines end with CR LF,\n"
    "CR or LF, and lines past the last row are ignored. Fields are separated by\n"
    "TAB: a line with fewer than 31 tabs leaves the remaining columns as they\n"
    "were, and column 32 takes the rest of the line. A field beginning with a\n"
    "double quote loses its first and last characters, then \"\" becomes \".\n"
    "Columns 10 and 19 take emulator name n of a number n (0-8), column 11\n"
    "tag-format name n (0-2: Text, Binary, Unknown); other fields clear them.\n"
    "Every other field is cut to its tag field's width on a character boundary.\n"
    "\n"
    "A TSV that cannot be read is reported on stderr and nothing is written.\n"
    "Exit status: 0, or 1 when some row failed or the TSV could not be read\n"
    "(files that could not be opened while loading are reported on stderr but\n"
    "do not change the status).\n";

constexpr const char kExportTsvUsage[] =
    "Usage: quenda-cli export-tsv OUT PATH...\n"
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
    "\n"
    "OUT is replaced only once the new file is complete.\n"
    "Exit status: 0, or 1 when some file could not be opened while loading or\n"
    "OUT could not be written.\n";

constexpr const char kExportSplUsage[] =
    "Usage: quenda-cli export-spl OUT PATH...\n"
    "\n"
    "Loads each PATH as 'list' does and writes the rows' files to OUT as an SPL\n"
    "playlist, as the playlist export does; 'list OUT' reads it back.\n"
    "\n"
    "OUT is UTF-16LE text beginning with the byte-order mark FF FE: one line per\n"
    "row in list order, each ending with CR LF, holding the row's full path\n"
    "relative to OUT's folder (\"..\" for each folder up, then the folders down,\n"
    "then the file name); a file on another root keeps its full path. An empty\n"
    "list gives the byte-order mark alone.\n"
    "\n"
    "OUT is replaced only once the new file is complete.\n"
    "Exit status: 0, or 1 when some file could not be opened while loading or\n"
    "OUT could not be written.\n";

void WriteOut(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void ReportCannotOpen(const fs::path& path) {
  const std::string message = Utf16ToUtf8(FileNameText(path) + u"を開けません") + "\n";
  std::fwrite(message.data(), 1, message.size(), stderr);
}

void ReportError(std::string_view message) {
  std::fprintf(stderr, "quenda-cli: %.*s\n", static_cast<int>(message.size()), message.data());
}

// Command-line paths are made absolute and lexically normal; links are kept
// as they are, so the list shows the paths the user named.
fs::path Normalise(const char* arg) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(arg), ec);
  if (ec) p = fs::path(arg);
  p = p.lexically_normal();
  if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
  return p;
}

bool CanOpen(const fs::path& path) {
  return OpenFileSource(path) != nullptr;
}

// Fills the list the way the window's open command does, and remembers
// whether anything could not be opened.
class Loader {
 public:
  Loader(TagList& list, const CodePage& cp)
      : loader_(list, cp,
                {.cannotOpen = [this](const fs::path& path) { CannotOpen(path); },
                 // A list file that cannot be read is reported like
                 // an SPC file, and loading goes on.
                 .importFailed = [this](const fs::path& path,
                                        const std::exception&) { CannotOpen(path); }}) {}

  // Loads one command-line path; a path that does not exist or cannot be
  // read is reported, and loading goes on.
  void Load(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec) && !CanOpen(path)) {
      CannotOpen(path);
      return;
    }
    try {
      loader_.Load(path);
    } catch (const std::exception& e) {
      ReportError(e.what());
      failed_ = true;
    }
  }

  bool failed() const { return failed_; }

 private:
  void CannotOpen(const fs::path& path) {
    ReportCannotOpen(path);
    failed_ = true;
  }

  ListLoader loader_;
  bool failed_ = false;
};

std::string Escape(std::u16string_view text) {
  const std::string utf8 = Utf16ToUtf8(text);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool WantsHelp(int argc, char** argv, int from) {
  for (int i = from; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

int RunList(int argc, char** argv) {
  if (WantsHelp(argc, argv, 2)) {
    WriteOut(kListUsage);
    return 0;
  }
  if (argc < 3) {
    std::fputs(kListUsage, stderr);
    return 2;
  }
  const auto cp = CodePage::System();
  TagList list;
  Loader loader(list, *cp);
  for (int i = 2; i < argc; ++i) loader.Load(Normalise(argv[i]));

  std::string line;
  for (std::size_t r = 0; r < list.size(); ++r) {
    line.clear();
    const RowTexts& texts = list.row(r).texts;
    for (std::size_t c = 0; c < texts.size(); ++c) {
      if (c != 0) line += '\t';
      line += Escape(texts[c]);
    }
    line += '\n';
    WriteOut(line);
  }
  return loader.failed() ? 1 : 0;
}

int RunApply(int argc, char** argv) {
  if (WantsHelp(argc, argv, 2)) {
    WriteOut(kApplyUsage);
    return 0;
  }
  if (argc < 4) {
    std::fputs(kApplyUsage, stderr);
    return 2;
  }
  const fs::path tsv = Normalise(argv[2]);
  std::error_code ec;
  if (fs::is_directory(tsv, ec) || !CanOpen(tsv)) {
    ReportCannotOpen(tsv);
    return 1;
  }
  const auto cp = CodePage::System();
  TagList list;
  Loader loader(list, *cp);
  for (int i = 3; i < argc; ++i) loader.Load(Normalise(argv[i]));
  try {
    LoadTabTextFile(tsv, list, *cp);
  } catch (const std::exception& e) {
    ReportError(e.what());
    return 1;
  }

  // The exit status tells about the writes alone; loading problems were
  // reported on stderr already.
  const std::vector<std::size_t> rows = RowsToWrite(list, false);
  const std::vector<bool> written = WriteListRows(list, rows, *cp);
  bool anyFailed = false;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    anyFailed = anyFailed || !written[k];
    std::string line = written[k] ? "ok\t" : "failed\t";
    line += TextToPath(list.row(rows[k]).texts[kColFullPath]).string();
    line += '\n';
    WriteOut(line);
  }
  return anyFailed ? 1 : 0;
}

enum class ExportFormat { TabText, Playlist };

int RunExport(int argc, char** argv, ExportFormat format) {
  const char* usage = format == ExportFormat::TabText ? kExportTsvUsage : kExportSplUsage;
  if (WantsHelp(argc, argv, 2)) {
    WriteOut(usage);
    return 0;
  }
  if (argc < 4) {
    std::fputs(usage, stderr);
    return 2;
  }
  const fs::path out = Normalise(argv[2]);
  const auto cp = CodePage::System();
  TagList list;
  Loader loader(list, *cp);
  for (int i = 3; i < argc; ++i) loader.Load(Normalise(argv[i]));

  const bool saved =
      format == ExportFormat::TabText ? SaveTabText(out, list, *cp) : SavePlaylist(out, list);
  if (!saved) ReportError(Utf16ToUtf8(PathToText(out)) + ": cannot write the file");
  return loader.failed() || !saved ? 1 : 0;
}

int Main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string_view command = argv[1];
  if (command == "list") return RunList(argc, argv);
  if (command == "apply") return RunApply(argc, argv);
  if (command == "export-tsv") return RunExport(argc, argv, ExportFormat::TabText);
  if (command == "export-spl") return RunExport(argc, argv, ExportFormat::Playlist);
  ReportError("unknown command '" + std::string(command) + "'");
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace
}  // namespace quenda

int main(int argc, char** argv) {
  try {
    return quenda::Main(argc, argv);
  } catch (const std::exception& e) {
    quenda::ReportError(e.what());
    return 2;
  }
}
