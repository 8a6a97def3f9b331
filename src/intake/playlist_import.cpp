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
  std::size_t at = fileBytes.starts_with("\xFF\xFE") ? 2 : 0;
  std::vector<std::u16string> lines;
  std::u16string line;
  bool open = false;  // whether a line has begun since the last break
  bool afterCr = false;
  for (; at + 1 < fileBytes.size(); at += 2) {
    const char16_t unit =
        static_cast<char16_t>(static_cast<unsigned char>(fileBytes[at]) |
                              (static_cast<unsigned char>(fileBytes[at + 1]) << 8));
    if (unit == 0) break;
    if (unit == u'\n' && afterCr) {
      afterCr = false;  // the LF of a CR LF
      continue;
    }
    afterCr = unit == u'\r';
    if (unit == u'\r' || unit == u'\n') {
      lines.push_back(std::move(line));
      line.clear();
      open = false;
    } else {
      line += unit;
      open = true;
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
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
