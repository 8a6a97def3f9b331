// Folder listing on POSIX systems: readdir, with the entry type it reports
// and a stat only where it reports none or a link.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/folder_list.h"

namespace quenda {

namespace {

namespace fs = std::filesystem;

// Owns the DIR stream, so every return from ListFolder closes it, including a read error partway
// through. Copying is deleted, so the stream is closed only once.
class FolderHandle {
 public:
  explicit FolderHandle(const char* path) : dir_(::opendir(path)) {}
  ~FolderHandle() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

}  // namespace

bool ListFolder(const fs::path& folder, std::vector<FolderEntry>& out) {
  FolderHandle dir(folder.c_str());
  if (dir.get() == nullptr) return false;
  std::string full = folder.native();
  // A separator is added only when the path lacks one, so "a" becomes "a/" and "a/" stays "a/",
  // and names join without a doubled slash.
  if (full.empty() || full.back() != '/') full += '/';
  const std::size_t prefix = full.size();
  for (;;) {
    // readdir returns null both at the end and on an error, and sets errno only on an error.
    // Clearing errno first is what tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) return errno == 0;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // Cuts the buffer back to the folder prefix, so one string is reused for every entry's path.
    full.resize(prefix);
    full += name;

    FolderEntry::Kind kind = FolderEntry::Kind::File;
    unsigned char type = entry->d_type;
    // Where readdir reports no type, lstat supplies it. lstat does not follow links, so a link
    // still reaches the link branch below.
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::lstat(full.c_str(), &st) == 0) {
        type = S_ISREG(st.st_mode)   ? DT_REG
               : S_ISDIR(st.st_mode) ? DT_DIR
               : S_ISLNK(st.st_mode) ? DT_LNK
                                     : DT_UNKNOWN;  // special files count as "other"
      }
    }
    if (type == DT_REG) {
      kind = FolderEntry::Kind::Regular;
    } else if (type == DT_DIR) {
      kind = FolderEntry::Kind::Folder;
    } else if (type == DT_LNK) {
      // stat follows the link. A missing target makes it fail, and the entry stays File.
      struct stat st;
      if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        kind = FolderEntry::Kind::FolderLink;
    }
    out.push_back(FolderEntry{fs::path(full), kind});
  }
}

}  // namespace quenda
