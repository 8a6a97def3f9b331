// What many core tests need: the real CP932 code page, the row a file's
// bytes show, and a target that records what the open driver hands over.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "intake/open_driver.h"
#include "spc_image.h"
#include "tags/columns.h"
#include "text/codepage.h"

namespace quenda::test {

// Windows code page 932 through iconv, made once.
const CodePage& Cp932();

// The row that bytes give as an SPC file named "test.spc", read in CP932.
PackedTexts Shown(const Bytes& bytes);

// Records every call of the open driver. Paths in calls are relative to the
// root given (generic form); rows are kept by full path.
class RecordingTarget : public OpenTarget {
 public:
  explicit RecordingTarget(std::filesystem::path root = {}) : root_(std::move(root)) {}

  const CodePage& RowCodePage() const override { return Cp932(); }
  bool IsPathListed(const std::filesystem::path& path) override;
  void AddRow(const std::filesystem::path& path, PackedTexts texts,
              std::optional<FileStamp> stamp) override;
  // Recorded as "member ARCHIVE/MEMBER", as a row of that path.
  void AddArchiveRow(ArchiveMember member, PackedTexts texts,
                     std::optional<FileStamp> archiveStamp) override;
  // Recorded as "passed over ARCHIVE".
  void ArchivePassedOver(const ArchiveReport& report) override;
  // Recorded; followed through the playlist import when followPlaylists is
  // set; then throws when throwFromPlaylist is set.
  void LoadPlaylist(const std::filesystem::path& path) override;
  void LoadTabText(const std::filesystem::path& path) override;
  bool Progress(std::size_t done, std::size_t total) override;
  bool Scanning(std::size_t found) override;
  void Expect(std::size_t paths) override;

  // The paths of the rows added, in order, relative to the root.
  std::vector<std::string> Added() const;

  bool followPlaylists = false;
  bool throwFromPlaylist = false;
  std::size_t stopAfter = 0;  // stop at this Progress call; 0: never
  bool stopScan = false;

  std::vector<std::string> calls;      // "row a.spc", "playlist l.m3u", "text t.txt"
  std::vector<ArchiveMember> members;  // of the archive rows, in order
  std::vector<ArchiveReport> reports;
  std::vector<std::filesystem::path> order;  // rows added, in order
  std::map<std::filesystem::path, PackedTexts> rows;
  std::map<std::filesystem::path, std::optional<FileStamp>> stamps;
  std::vector<std::filesystem::path> playlists, texts;
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  std::vector<std::size_t> scanned, expected;

 private:
  std::string Rel(const std::filesystem::path& path) const;
  std::filesystem::path root_;
};

}  // namespace quenda::test
