#include "intake/playlist_import.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

#include "intake/file_kind.h"
#include "intake/import_file.h"
#include "io/byte_source.h"
#include "platform/path_text.h"
#include "tags/row_texts.h"
#include "text/utf.h"

namespace quenda {

namespace fs = std::filesystem;

std::vector<std::u16string> PlaylistLines(std::string_view fileBytes) {
  return Utf16LeLines(fileBytes, /*stopAtZero=*/true);
}

std::optional<fs::path> PlaylistEntryPath(std::u16string_view line, const fs::path& folder) {
  const std::optional<fs::path> named = PathFromWindowsText(line);
  if (!named) return std::nullopt;
  return (folder / *named).lexically_normal();
}

void LoadPlaylist(const fs::path& listFile, OpenTarget& target) {
  const std::string bytes = ReadImportFile(listFile, "playlist");

  std::error_code ec;
  fs::path absolute = fs::absolute(listFile, ec);
  if (ec) absolute = listFile;
  const fs::path folder = absolute.parent_path();

  // Line by line: the lines of a large list are never all in memory at once.
  ForEachUtf16LeLine(bytes, /*stopAtZero=*/true, [&](std::u16string_view line) {
    // An empty line names the list's own folder, no SPC file; a list of
    // millions of them is passed over without asking the disk each time.
    if (line.empty()) return;
    const std::optional<fs::path> entry = PlaylistEntryPath(line, folder);
    if (!entry) return;
    const fs::path& full = *entry;
    // The file stays open from its classing to its row: it is opened once.
    std::unique_ptr<ByteSource> opened;
    if (ClassifyPath(full, opened) == FileKind::Spc && !target.IsPathListed(full))
      target.AddRow(full, BuildRow(full, *opened, target.RowCodePage()), opened->Stamp());
  });
}

}  // namespace quenda
