// What every quenda-cli command shares: checked output, reports on stderr,
// the command line's options, loading paths as the window's open command
// does, and the escaping of texts in TAB-separated lines.
#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_walk.h"
#include "intake/list_loader.h"
#include "io/journal.h"
#include "tags/tag_list.h"
#include "tags/write_back.h"
#include "text/codepage.h"

namespace quenda {

// Writes to standard output; the first failure is kept for CloseOutput.
void WriteOut(std::string_view text);
// "quenda-cli: message" on stderr.
void ReportError(std::string_view message);
// Flushes and closes standard output; false, reported, when anything
// written to it may be lost.
bool CloseOutput();

std::string PathUtf8(const std::filesystem::path& path);
// What became of a journal an interrupted write left.
void ReportRecovered(const RecoveredJournal& journal);
// Why a row was not written, for stderr.
const char* WriteFailureReason(WriteFailure failure);
// What an archive held that gave no row, or why it was not read to its
// end, for stderr: "ARCHIVE: ...".
std::string ArchiveReportLine(const ArchiveReport& report);
void ReportCannotOpen(const std::filesystem::path& path);
// "1 file", "2 files".
std::string Count(std::size_t n, const char* one, const char* many);
// A command-line path made absolute and lexically normal; links are kept
// as they are, so the list shows the paths the user named.
std::filesystem::path Normalise(const char* arg);
bool CanOpen(const std::filesystem::path& path);

// An argument as text, read as the system reads a path given: UTF-8 here
// (a byte that is not becomes U+DC80 + byte), the ANSI code page on Windows.
std::u16string ArgText(std::string_view arg);

// The command line after the command: its options and the rest.
struct Args {
  bool help = false;
  bool allowCountMismatch = false;
  bool dryRun = false;
  // --replace=C: the character that takes the place of those a file name
  // cannot hold.
  char16_t replacement = u'_';
  bool replacementGiven = false;
  std::vector<const char*> operands;
};

// Options may stand anywhere before "--"; every argument after it is an
// operand. nullopt, reported, for an unknown option (taken for a path, a
// mistyped option would let a command run without it) and for a --replace
// that is not one character a file name can hold.
std::optional<Args> ParseArgs(std::span<char* const> argv);

// Fills the list the way the window's open command does, and reports what
// it could not load.
class Loader {
 public:
  Loader(TagList& list, const CodePage& cp, bool allowCountMismatch);

  // Loads one command-line path; what cannot be loaded is reported, and
  // loading goes on.
  void Load(const std::filesystem::path& path);

  // Whether anything was reported.
  bool failed() const { return failed_; }
  // Whether tab-separated text was not applied for its line count.
  bool textRefused() const { return textRefused_; }

 private:
  void Report(std::string_view message);
  void CannotOpen(const std::filesystem::path& path);
  void ImportFailed(const std::filesystem::path& path, const std::exception& e);

  TagList& list_;
  const CodePage& cp_;
  bool allowCountMismatch_;
  ListLoader loader_;
  bool failed_ = false;
  bool textRefused_ = false;
};

// A text for a TAB-separated line in UTF-8: backslash as \\, TAB as \t,
// LF as \n, CR as \r.
std::string Escape(std::u16string_view text);
// The same, appended to out.
void AppendEscaped(std::string& out, std::u16string_view text);

}  // namespace quenda
