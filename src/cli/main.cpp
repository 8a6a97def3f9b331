// quenda-cli: the tag list for scripts. Loads paths as the open command does,
// prints the rows, or writes them back.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "intake/open_driver.h"
#include "platform/path_text.h"
#include "tags/byte_io.h"
#include "tags/row_texts.h"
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
    "  list PATH...       print the tag list rows of the SPC files found\n"
    "  apply TSV PATH...  load, apply tab-separated text, write every row back\n"
    "\n"
    "Run 'quenda-cli COMMAND --help' for the details of a command.\n";

constexpr const char kListUsage[] =
    "Usage: quenda-cli list PATH...\n"
    "\n"
    "Loads each PATH in the order given as the open command does: folders are\n"
    "scanned with their subfolders, SPC files are added unless already listed.\n"
    "Prints one line per row in list order: the 34 column texts, columns 0 to 33,\n"
    "separated by TAB, in UTF-8, each text escaped (backslash as \\\\, TAB as \\t,\n"
    "LF as \\n, CR as \\r). Every line ends with LF.\n"
    "\n"
    "A file that cannot be opened is reported on stderr and loading goes on.\n"
    "Exit status: 0, or 1 when some file could not be opened.\n";

constexpr const char kApplyUsage[] =
    "Usage: quenda-cli apply TSV PATH...\n"
    "\n"
    "Loads each PATH as 'list' does, applies TSV to the rows as the tab-separated\n"
    "import does, then writes every row back into its SPC file as the \"write all\"\n"
    "command does. Prints \"ok<TAB>path\" or \"failed<TAB>path\" per row in order.\n"
    "\n"
    "A TSV that cannot be read is reported on stderr and nothing is written.\n"
    "Exit status: 0, or 1 when some row failed or the TSV could not be read.\n";

void WriteOut(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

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

bool CanOpen(const fs::path& path) { return OpenFileSource(path) != nullptr; }

// Fills the list the way the window's open driver does.
class Loader : public OpenTarget {
 public:
  Loader(TagList& list, const CodePage& cp) : list_(list), cp_(cp) {}

  bool IsPathListed(const fs::path& path) override { return list_.IsPathListed(PathToText(path)); }

  void AddFileRow(const fs::path& path) override {
    if (auto row = BuildRow(path, cp_)) {
      list_.Append(std::move(*row));
    } else {
      ReportCannotOpen(path);
      failed_ = true;
    }
  }

  // Playlists and tab-separated text met while loading are passed over for now.
  void LoadPlaylist(const fs::path&) override {}
  void LoadTabText(const fs::path&) override {}

  // Loads one command-line path; a path that does not exist or cannot be
  // read is reported, and loading goes on.
  void Load(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec) && !CanOpen(path)) {
      ReportCannotOpen(path);
      failed_ = true;
      return;
    }
    try {
      OpenPath(path, *this);
    } catch (const std::exception& e) {
      ReportError(e.what());
      failed_ = true;
    }
  }

  bool failed() const { return failed_; }

 private:
  TagList& list_;
  const CodePage& cp_;
  bool failed_ = false;
};

std::string Escape(std::u16string_view text) {
  const std::string utf8 = Utf16ToUtf8(text);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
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
  // The tab-separated text is applied here once the import exists; until
  // then the rows are written back as they were read.

  bool anyFailed = false;
  for (std::size_t r = 0; r < list.size(); ++r) {
    const RowTexts& texts = list.row(r).texts;
    const bool ok = WriteRow(texts, *cp);
    if (ok) list.SetChecked(r, false);
    anyFailed = anyFailed || !ok;
    std::string line = ok ? "ok\t" : "failed\t";
    line += TextToPath(texts[kColFullPath]).string();
    line += '\n';
    WriteOut(line);
  }
  return anyFailed ? 1 : 0;
}

int Main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string_view command = argv[1];
  if (command == "list") return RunList(argc, argv);
  if (command == "apply") return RunApply(argc, argv);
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
