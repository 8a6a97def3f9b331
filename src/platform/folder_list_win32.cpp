// Folder listing on Windows, through std::filesystem, whose entries carry
// what FindFirstFile reports.
#include <system_error>

#include "platform/folder_list.h"

namespace quenda {

namespace fs = std::filesystem;

bool ListFolder(const fs::path& folder, std::vector<FolderEntry>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    const fs::directory_entry& entry = *it;
    std::error_code type_ec;
    FolderEntry::Kind kind = FolderEntry::Kind::File;
    // Follows links and junctions; a broken one is not a folder.
    if (entry.is_regular_file(type_ec) && !entry.is_symlink(type_ec)) {
      kind = FolderEntry::Kind::Regular;
    } else if (entry.is_directory(type_ec)) {
      const fs::file_type own = entry.symlink_status(type_ec).type();
      kind = own == fs::file_type::directory && !type_ec ? FolderEntry::Kind::Folder
                                                         : FolderEntry::Kind::FolderLink;
    }
    out.push_back(FolderEntry{entry.path(), kind});
  }
  return !ec;
}

}  // namespace quenda
