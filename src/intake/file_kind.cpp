#include "intake/file_kind.h"

#include "tags/byte_io.h"

#include <cstring>
#include <string_view>
#include <system_error>

namespace quenda {

namespace fs = std::filesystem;

namespace {

// The longest magic compared; nothing more of a file is ever read.
constexpr std::size_t kHeadSize = 11;

// Classes a path by its extension: the part of the file name from its last
// "." on. All known extensions are four ASCII characters, so anything else is
// rejected before lower-casing.
template <typename CharT>
FileKind KindByExtension(std::basic_string_view<CharT> path) {
  const auto is_delimiter = [](CharT c) {
    return c == CharT('/') || c == CharT(fs::path::preferred_separator);
  };
  std::size_t dot = std::basic_string_view<CharT>::npos;
  for (std::size_t i = path.size(); i-- > 0;) {
    if (is_delimiter(path[i])) break;
    if (path[i] == CharT('.')) {
      dot = i;
      break;
    }
  }
  if (dot == std::basic_string_view<CharT>::npos || path.size() - dot != 4)
    return FileKind::Unknown;

  char ext[5] = {};
  for (std::size_t i = 0; i < 4; ++i) {
    const CharT c = path[dot + i];
    if (c < CharT(0x20) || c > CharT(0x7E)) return FileKind::Unknown;
    char a = static_cast<char>(c);
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    ext[i] = a;
  }
  const std::string_view e(ext, 4);
  if (e == ".m3u" || e == ".spl" || e == ".pls") return FileKind::Playlist;
  if (e == ".700" || e == ".7se") return FileKind::Spc700Named;
  if (e == ".spf") return FileKind::Spf;
  if (e == ".txt") return FileKind::TabText;
  return FileKind::Unknown;
}

bool StartsWith(const char* head, std::size_t got, std::string_view magic) {
  return got >= magic.size() && std::memcmp(head, magic.data(), magic.size()) == 0;
}


}  // namespace

FileKind ClassifyPath(const fs::path& path) {
  const auto& native = path.native();
  const FileKind by_name =
      KindByExtension(std::basic_string_view<fs::path::value_type>(native.data(), native.size()));
  if (by_name != FileKind::Unknown) return by_name;

  // One open answers both questions: whether it is a folder, and what the
  // first bytes are. Only regular files are opened for reading, so a FIFO or
  // a device in a scanned folder never blocks the load.
  OpenStatus status;
  const auto source = OpenFileSource(path, &status);
  if (!source) return status == OpenStatus::Folder ? FileKind::Folder : FileKind::Unreadable;
  std::uint8_t bytes[kHeadSize];
  const std::size_t got = source->ReadAt(0, bytes);
  const char* head = reinterpret_cast<const char*>(bytes);

  if (StartsWith(head, got, "SNES-SPC700")) return FileKind::Spc;
  if (StartsWith(head, got, "MSCF")) return FileKind::Cabinet;
  if (StartsWith(head, got, "Rar!")) return FileKind::Rar;
  if (StartsWith(head, got, "7z")) return FileKind::SevenZipOrZip;
  if (StartsWith(head, got, "PK")) return FileKind::SevenZipOrZip;
  if (StartsWith(head, got, "ZSNES Save")) return FileKind::ZsnesState;
  return FileKind::Unknown;
}

}  // namespace quenda
