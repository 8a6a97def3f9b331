/*
 * Support shared by the quenda-cli commands. Standard output goes through WriteOut, which
 * remembers the first failing errno in a file-level variable so that CloseOutput can report it
 * once at the end. Every message on stderr goes through ReportError with the program's prefix.
 * ParseArgs turns the arguments into Args. Loader wraps a ListLoader and turns its callbacks into
 * stderr reports and a failed flag. Escape and AppendEscaped turn UTF-16 texts into the UTF-8
 * fields of a TAB-separated line.
 */
#include "cli/cli_support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "intake/file_kind.h"
#include "intake/import_file.h"
#include "intake/tab_import.h"
#include "io/byte_source.h"
#include "naming/file_names.h"
#include "platform/command_line.h"
#include "platform/path_text.h"
#include "text/utf.h"

namespace fs = std::filesystem;

namespace quenda {
namespace {
// Standard output: every write is checked, and the first failure is kept
// for the end, when the command's status becomes 1.
int outputError = 0;

}  // namespace

void WriteOut(std::string_view text) {
  // After the first failure every later write is skipped, so the output stops there and has no gap
  // in the middle; an empty text writes nothing.
  if (outputError != 0 || text.empty()) return;
  // errno is cleared so a stale value is not kept; EIO stands in when fwrite fails without setting
  // errno.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
    outputError = errno != 0 ? errno : EIO;
}

void ReportError(std::string_view message) {
  std::fprintf(stderr, "quenda-cli: %.*s\n", static_cast<int>(message.size()), message.data());
}

// Flushes and closes standard output; false, reported, when anything
// written to it may be lost.
bool CloseOutput() {
  // Each step keeps only the first failure. ferror catches an error flag left by earlier buffered
  // writes even when the flush itself succeeds. stdout is closed afterwards, so nothing may write
  // to it later.
  errno = 0;
  if (std::fflush(stdout) != 0 && outputError == 0) outputError = errno != 0 ? errno : EIO;
  if (std::ferror(stdout) && outputError == 0) outputError = EIO;
  errno = 0;
  if (std::fclose(stdout) != 0 && outputError == 0) outputError = errno != 0 ? errno : EIO;
  if (outputError == 0) return true;
  ReportError(std::string("cannot write the output: ") + std::strerror(outputError));
  return false;
}

std::string PathUtf8(const fs::path& path) {
  return Utf16ToUtf8(PathToText(path));
}

// What became of a journal an interrupted write left; a journal cut short
// was written before its file was touched and is not worth a word.
void ReportRecovered(const RecoveredJournal& journal) {
  if (journal.target.empty()) return;
  switch (journal.outcome) {
    case Recovery::Completed:
      ReportError(PathUtf8(journal.target) + ": finished a write that was interrupted");
      break;
    case Recovery::Discarded:
      ReportError(PathUtf8(journal.target) +
                  ": an interrupted write was dropped, as the file changed since");
      break;
    case Recovery::Failed:
      ReportError(PathUtf8(journal.target) +
                  ": an interrupted write could not be finished; its journal " +
                  PathUtf8(journal.journal) + " stays");
      break;
  }
}

// Why a row was not written, for stderr.
const char* WriteFailureReason(WriteFailure failure) {
  // None falls through to the generic text, as any value the switch does not match would.
  switch (failure) {
    case WriteFailure::None:
      break;
    case WriteFailure::CannotOpen:
      return "not written: the file is gone or cannot be opened";
    case WriteFailure::ReadOnly:
      return "not written: the file may not be changed";
    case WriteFailure::NotSpc:
      return "not written: no SPC file";
    case WriteFailure::ChangedSinceLoad:
      return "not written: the file changed after it was loaded";
    case WriteFailure::CannotWrite:
      return "not written: the new content could not be stored (a full disk?)";
    case WriteFailure::InArchive:
      return "not written: the file is inside an archive (extract it first)";
  }
  return "not written";
}

// CannotOpen and NotArchive return at once, with no counts. Other stops append their text and then
// the counts. Example: Damaged with detail "CRC" and 2 nested archives gives "X: the archive is
// damaged (CRC); read up to there; passed over 2 archives inside the archive", and None with 3
// non-SPC members gives "X: passed over 3 members that are no SPC files".
std::string ArchiveReportLine(const ArchiveReport& report) {
  std::string line = PathUtf8(report.archive) + ": ";
  const std::string detail = report.detail.empty() ? "" : " (" + report.detail + ")";
  switch (report.stop) {
    case ArchiveStop::None:
      break;
    case ArchiveStop::CannotOpen:
      return line + "cannot open the archive";
    case ArchiveStop::NotArchive:
      return line + "no archive that can be read, or damaged" + detail;
    case ArchiveStop::Encrypted:
      line += "encrypted" + detail + "; the rest cannot be read";
      break;
    case ArchiveStop::Damaged:
      line += "the archive is damaged" + detail + "; read up to there";
      break;
    case ArchiveStop::TooManyEntries:
      line += "too many entries; the rest was not read";
      break;
    case ArchiveStop::TooManyBytes:
      line += "unpacks to too many bytes; the rest was not read";
      break;
    case ArchiveStop::ClaimsTooMuch:
      line += "a header claims impossible sizes" + detail + "; the rest was not read";
      break;
  }
  std::string parts;
  // Zero counts are left out; the others are joined with ", ".
  const auto part = [&](std::size_t n, const char* one, const char* many) {
    if (n == 0) return;
    parts += parts.empty() ? "" : ", ";
    parts += Count(n, one, many);
  };
  part(report.notSpc, "member that is no SPC file", "members that are no SPC files");
  part(report.nested, "archive inside the archive", "archives inside the archive");
  part(report.encrypted, "encrypted member", "encrypted members");
  part(report.tooLarge, "member larger than 1 MiB", "members larger than 1 MiB");
  part(report.special, "link or other entry that is no file",
       "links or other entries that are no files");
  part(report.unsafeNames, "member whose name could leave its folder",
       "members whose names could leave their folder");
  part(report.duplicates, "member named as an earlier one", "members named as earlier ones");
  if (!parts.empty())
    line += (report.stop == ArchiveStop::None ? "" : "; ") + ("passed over " + parts);
  return line;
}

void ReportCannotOpen(const fs::path& path) {
  ReportError(PathUtf8(path) + ": cannot open the file");
}

// The singular is used only for exactly 1, so 0 takes the plural: "0 files".
std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Command-line paths are made absolute and lexically normal; links are kept
// as they are, so the list shows the paths the user named.
fs::path Normalise(const char* arg) {
  std::error_code ec;
  fs::path p = fs::absolute(ArgumentPath(arg), ec);
  // If absolute() fails, the argument's path is used as given.
  if (ec) p = ArgumentPath(arg);
  p = p.lexically_normal();
  // A trailing separator leaves an empty file name ("/a/b/" stays "/a/b/" after normalising), so
  // parent_path gives "/a/b"; a root path is kept as it is.
  if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
  return p;
}

std::u16string ArgText(std::string_view arg) {
  return PathToText(ArgumentPath(arg));
}

bool CanOpen(const fs::path& path) {
  // The source is opened only to test it and is released at once.
  return OpenFileSource(path) != nullptr;
}

std::optional<Args> ParseArgs(std::span<char* const> argv) {
  static constexpr std::string_view kReplaceOption = "--replace=";
  Args args;
  bool options = true;
  for (const char* arg : argv) {
    const std::string_view a = arg;
    // Only the first "--" ends the options; a later "--" is taken as an operand.
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "-h" || a == "--help")) {
      // Help does not stop parsing, so an unknown option after it still fails.
      args.help = true;
    } else if (options && a == "--allow-count-mismatch") {
      args.allowCountMismatch = true;
    } else if (options && a == "--dry-run") {
      args.dryRun = true;
    } else if (options && a.starts_with(kReplaceOption)) {
      // The value must be exactly one UTF-16 unit, so a character outside the BMP, which takes two
      // units, is refused.
      const std::u16string c = ArgText(a.substr(kReplaceOption.size()));
      if (c.size() != 1 || !IsValidReplacement(c[0])) {
        ReportError("'" + std::string(kReplaceOption) +
                    "' takes one character a file name can hold on Windows and elsewhere, "
                    "not '" +
                    std::string(a.substr(kReplaceOption.size())) + "'");
        return std::nullopt;
      }
      args.replacement = c[0];
      args.replacementGiven = true;
    } else if (options && a.size() > 1 && a.front() == '-') {
      ReportError("unknown option '" + std::string(a) +
                  "' (put a path that begins with '-' after '--')");
      return std::nullopt;
    } else {
      // Operands keep argv's pointers, valid as long as argv is.
      args.operands.push_back(arg);
    }
  }
  return args;
}

// loader_ is declared after list_, cp_ and allowCountMismatch_, so these are set before it is
// built. The callbacks capture this and report through this Loader for as long as loader_ holds
// them.
Loader::Loader(TagList& list, const CodePage& cp, bool allowCountMismatch)
    : list_(list),
      cp_(cp),
      allowCountMismatch_(allowCountMismatch),
      loader_(list, cp,
              {.cannotOpen = [this](const fs::path& path) { CannotOpen(path); },
               .importFailed = [this](const fs::path& path,
                                      const std::exception& e) { ImportFailed(path, e); },
               .recovered = ReportRecovered,
               .archivePassedOver =
                   [this](const ArchiveReport& report) {
                     // Members that are no SPC files are how sets come; an
                     // archive not read to its end is a failure.
                     if (report.stop != ArchiveStop::None) {
                       // Report sets failed_ and ReportError does not, so only an archive that was
                       // not read to its end changes the exit status.
                       Report(ArchiveReportLine(report));
                     } else {
                       ReportError(ArchiveReportLine(report));
                     }
                   }}) {}

void Loader::Load(const fs::path& path) {
  std::error_code ec;
  // A directory goes straight to loader_. If is_directory fails, the path is treated as a file,
  // and CanOpen then reports a path that is missing.
  if (!fs::is_directory(path, ec)) {
    if (!CanOpen(path)) {
      CannotOpen(path);
      return;
    }
    // Only these kinds are passed to loader_; any other kind is reported and counts as a failure.
    switch (ClassifyPath(path)) {
      case FileKind::Spc:
      case FileKind::Playlist:
      case FileKind::TabText:
      case FileKind::Cabinet:
      case FileKind::Rar:
      case FileKind::SevenZipOrZip:
        break;
      default:
        Report(PathUtf8(path) +
               ": no SPC file, archive, playlist or tab-separated text; passed over");
        return;
    }
  }
  // An exception from loading is reported and marks the failure, and the caller goes on with its
  // next path.
  try {
    loader_.Load(path);
  } catch (const std::exception& e) {
    Report(e.what());
  }
}

void Loader::Report(std::string_view message) {
  ReportError(message);
  failed_ = true;
}

void Loader::CannotOpen(const fs::path& path) {
  ReportCannotOpen(path);
  failed_ = true;
}

void Loader::ImportFailed(const fs::path& path, const std::exception& e) {
  // The cast yields null for any other exception type, which is reported by its what() text.
  const auto* refused = dynamic_cast<const ImportError*>(&e);
  if (refused && refused->reason() == ImportError::Reason::LineCountMismatch) {
    if (allowCountMismatch_) {
      // A failure now (the file gone meanwhile) ends this PATH in Load.
      LoadTabTextFile(path, list_, cp_, LineCountMismatch::Apply);
      return;
    }
    // textRefused_ is set together with failed_, which Report also sets.
    textRefused_ = true;
    Report(std::string(e.what()) + " (--allow-count-mismatch applies it)");
    return;
  }
  Report(e.what());
}

std::string Escape(std::u16string_view text) {
  std::string out;
  // One byte is reserved per unit; escapes and non-ASCII text grow the string beyond it.
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

void AppendEscaped(std::string& out, std::u16string_view text) {
  // ASCII, most of a row, is escaped unit by unit; every other run goes
  // through the UTF-8 encoder whole (none of it needs escaping).
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t unit = text[i];
    // All units from 0x80 up, surrogates included, are gathered into one run, so a surrogate pair
    // is never split between two runs.
    if (unit >= 0x80) {
      std::size_t end = i + 1;
      while (end < text.size() && text[end] >= 0x80) ++end;
      AppendUtf8(out, text.substr(i, end - i));
      i = end;
      continue;
    }
    switch (unit) {
      case u'\\':
        out += "\\\\";
        break;
      case u'\t':
        out += "\\t";
        break;
      case u'\n':
        out += "\\n";
        break;
      case u'\r':
        out += "\\r";
        break;
      default:
        // Control characters other than these four pass through unescaped, as one byte each.
        out += static_cast<char>(unit);
    }
    ++i;
  }
}

}  // namespace quenda
