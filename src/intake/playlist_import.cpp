#include "intake/playlist_import.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

#include "intake/file_kind.h"
#include "io/byte_source.h"
#include "platform/path_text.h"
#include "tags/row_texts.h"
#include "text/utf.h"

namespace quenda {

namespace fs = std::filesystem;

std::vector<std::u16string> PlaylistLines(std::string_view fileBytes) {
  return Utf16LeLines(fileBytes, /*stopAtZero=*/true);
}

void LoadPlaylist(const fs::path& listFile, OpenTarget& target) {
  std::string bytes;
  if (!ReadWholeFile(listFile, bytes))
    throw std::runtime_error(Utf16ToUtf8(PathToText(listFile)) + ": cannot read the playlist");

  std::error_code ec;
  fs::path absolute = fs::absolute(listFile, ec);
  if (ec) absolute = listFile;
  const fs::path folder = absolute.parent_path();

  for (const std::u16string& line : PlaylistLines(bytes)) {
    const std::optional<fs::path> named = PathFromWindowsText(line);
    if (!named) continue;
    const fs::path full = (folder / *named).lexically_normal();
    // The file stays open from its classing to its row: it is opened once.
    std::unique_ptr<ByteSource> opened;
    if (ClassifyPath(full, opened) == FileKind::Spc && !target.IsPathListed(full))
      target.AddRow(full, BuildRow(full, *opened, target.RowCodePage()));
  }
}

}  // namespace quenda
