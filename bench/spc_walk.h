// The folder walk of the whole-process readers: every SPC file below a
// folder, by the directory calls alone, so that the readers' own cost stays
// next to nothing beside the file operations they stand for.
#pragma once

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

namespace quenda::bench {

// Calls fn(path) for every file below folder whose name ends in ".spc" (any
// case), each folder's entries in the order the system lists them, its
// subfolders as they come. Links are not followed. Returns false when a
// folder cannot be listed or fn returns false.
template <typename Fn>
bool ForEachSpcFile(const std::string& folder, Fn&& fn) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool ok = true;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    const std::string path = folder + "/" + e->d_name;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      ok = ForEachSpcFile(path, fn);
    } else if (type == DT_REG) {
      const std::size_t n = std::strlen(e->d_name);
      if (n > 4 && ::strcasecmp(e->d_name + n - 4, ".spc") == 0) ok = fn(path);
    }
    if (!ok) break;
  }
  ::closedir(dir);
  return ok;
}

}  // namespace quenda::bench
