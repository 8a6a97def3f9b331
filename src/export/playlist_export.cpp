#include "export/playlist_export.h"

#include <vector>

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

std::string PlaylistBytes(const TagList& list, const fs::path& playlistFile) {
  std::error_code ec;
  fs::path absolute = fs::absolute(playlistFile, ec);
  if (ec) absolute = playlistFile;
  const fs::path folder = absolute.parent_path();

  std::string out(kUtf16LeMark);
  for (std::size_t r = 0; r < list.size(); ++r) {
    const std::u16string& path = list.row(r).texts[kColFullPath];
    AppendUtf16Le(out, PlaylistLine(TextToPath(path), folder));
    AppendUtf16Le(out, u"\r\n");
  }
  return out;
}

bool SavePlaylist(const fs::path& playlistFile, const TagList& list, FileOps& ops) {
  return SaveFile(playlistFile, PlaylistBytes(list, playlistFile), ops);
}

}  // namespace quenda
