/*
 * Gives core tests the CP932 code page, the row that SPC bytes produce, and RecordingTarget, which
 * logs each open-driver callback as a line in calls while keeping rows and stamps by full path and
 * their arrival in order.
 */
#include "core_support.h"

#include <stdexcept>

#include "archive/archive_rows.h"
#include "intake/playlist_import.h"
#include "io/byte_source.h"
#include "platform/path_text.h"
#include "tags/id666.h"
#include "tags/row_texts.h"

namespace quenda::test {

namespace fs = std::filesystem;

// Made on the first call and kept for the process, so every test shares one instance.
const CodePage& Cp932() {
  static const auto cp = CodePage::Named("CP932");
  return *cp;
}

PackedTexts Shown(const Bytes& bytes) {
  MemorySource source(bytes);
  return BuildRow("test.spc", source, Cp932());
}

bool RecordingTarget::IsPathListed(const fs::path& path) {
  return rows.count(path) != 0;
}

// A repeated path overwrites its entry in rows and stamps but is appended again to calls and
// order.
void RecordingTarget::AddRow(const fs::path& path, PackedTexts texts,
                             std::optional<FileStamp> stamp) {
  calls.push_back("row " + Rel(path));
  order.push_back(path);
  rows[path] = std::move(texts);
  stamps[path] = stamp;
}

void RecordingTarget::AddArchiveRow(ArchiveMember member, PackedTexts texts,
                                    std::optional<FileStamp> archiveStamp) {
  const fs::path path = TextToPath(MemberPathText(member));
  calls.push_back("member " + Rel(path));
  order.push_back(path);
  rows[path] = std::move(texts);
  stamps[path] = archiveStamp;
  members.push_back(std::move(member));
}

void RecordingTarget::ArchivePassedOver(const ArchiveReport& report) {
  calls.push_back("passed over " + Rel(report.archive));
  reports.push_back(report);
}

// Recorded before following, so rows from the playlist land after this line; the throw comes last,
// after anything the import added.
void RecordingTarget::LoadPlaylist(const fs::path& path) {
  calls.push_back("playlist " + Rel(path));
  playlists.push_back(path);
  if (followPlaylists) quenda::LoadPlaylist(path, *this);
  if (throwFromPlaylist) throw std::runtime_error("cannot read " + Rel(path));
}

void RecordingTarget::LoadTabText(const fs::path& path) {
  calls.push_back("text " + Rel(path));
  texts.push_back(path);
}

// Returns false exactly on the stopAfter-th call: with stopAfter 3 the calls return true, true,
// false. The count is at least 1 once recorded, so 0 never matches.
bool RecordingTarget::Progress(std::size_t done, std::size_t total) {
  progress.emplace_back(done, total);
  return progress.size() != stopAfter;
}

bool RecordingTarget::Scanning(std::size_t found) {
  scanned.push_back(found);
  return !stopScan;
}

void RecordingTarget::Expect(std::size_t paths) {
  expected.push_back(paths);
}

std::vector<std::string> RecordingTarget::Added() const {
  std::vector<std::string> out;
  for (const fs::path& p : order) out.push_back(Rel(p));
  return out;
}

// With root /t, the path /t/a/b.spc gives "a/b.spc"; an empty root keeps the full path, still in
// generic form.
std::string RecordingTarget::Rel(const fs::path& path) const {
  return Utf8(root_.empty() ? path : path.lexically_relative(root_));
}

}  // namespace quenda::test
