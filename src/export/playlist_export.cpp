#include "export/playlist_export.h"

#include <optional>
#include <vector>

#include "intake/playlist_import.h"
#include "io/safe_replace.h"
#include "platform/path_text.h"
#include "text/utf.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

// The folder names below the root, without the empty name a trailing
// separator leaves or the "." of a folder given as ".".
std::vector<fs::path> Folders(const fs::path& path) {
  std::vector<fs::path> names;
  for (const fs::path& name : path.relative_path()) {
    if (!name.empty() && name != ".") names.push_back(name);
  }
  return names;
}

// Whether line, written to a playlist in folder, reads back as file: one
// line of well-formed UTF-16 (no line break, no zero unit that ends the
// list, no lone surrogate that stands for a byte of a name that is not
// UTF-8) that the import resolves to the same path. Outside Windows a
// backslash in a name fails here: the import takes it for a separator.
bool ReadsBackAs(std::u16string_view line, const fs::path& file, const fs::path& folder) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char16_t unit = line[i];
    if (unit == u'\r' || unit == u'\n' || unit == 0) return false;
    if (IsPairAt(line, i)) {
      ++i;
    } else if (IsSurrogate(unit)) {
      return false;
    }
  }
  std::error_code ec;
  fs::path absolute = fs::absolute(file, ec);
  if (ec) absolute = file;
  const std::optional<fs::path> entry = PlaylistEntryPath(line, folder);
  return entry && *entry == absolute.lexically_normal();
}

}  // namespace

std::u16string PlaylistLine(const fs::path& file, const fs::path& folder) {
  const fs::path f = file.lexically_normal();
  const fs::path p = folder.lexically_normal();
  if (!SameNameHere(f.root_name(), p.root_name()) || f.root_directory() != p.root_directory())
    return PathToText(file);

  const std::vector<fs::path> listFolders = Folders(p);
  const std::vector<fs::path> fileFolders = Folders(f.parent_path());
  std::size_t common = 0;
  while (common < listFolders.size() && common < fileFolders.size() &&
         SameNameHere(listFolders[common], fileFolders[common]))
    ++common;

  constexpr char16_t kSeparator = fs::path::preferred_separator;
  std::u16string line;
  for (std::size_t i = common; i < listFolders.size(); ++i) {
    line += u"..";
    line += kSeparator;
  }
  for (std::size_t i = common; i < fileFolders.size(); ++i) {
    line += PathToText(fileFolders[i]);
    line += kSeparator;
  }
  line += PathToText(f.filename());
  return line;
}

std::string PlaylistBytes(const TagList& list, const fs::path& playlistFile, std::size_t* leftOut) {
  std::error_code ec;
  fs::path absolute = fs::absolute(playlistFile, ec);
  if (ec) absolute = playlistFile;
  const fs::path folder = absolute.parent_path();

  std::string out(kUtf16LeMark);
  std::size_t skipped = 0;
  for (std::size_t r = 0; r < list.size(); ++r) {
    const fs::path file = TextToPath(list.row(r).texts[kColFullPath]);
    const std::u16string line = PlaylistLine(file, folder);
    if (!ReadsBackAs(line, file, folder)) {
      ++skipped;
      continue;
    }
    AppendUtf16Le(out, line);
    AppendUtf16Le(out, u"\r\n");
  }
  if (leftOut != nullptr) *leftOut = skipped;
  return out;
}

bool SavePlaylist(const fs::path& playlistFile, const TagList& list, std::size_t* leftOut,
                  FileOps& ops) {
  return SaveFile(playlistFile, PlaylistBytes(list, playlistFile, leftOut), ops);
}

}  // namespace quenda
