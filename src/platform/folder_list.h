// The entries of one folder, read the quickest way the system offers: a
// folder scan of tens of thousands of files spends more on building
// std::filesystem entries than on the system calls themselves.
#pragma once

#include <filesystem>
#include <vector>

namespace quenda {

struct FolderEntry {
  enum class Kind {
    Regular,     // a regular file itself
    File,        // anything else that is not a folder: links to files,
                 // special files, entries of unknown type
    Folder,      // a folder itself
    FolderLink,  // a link (or junction) that leads to a folder
  };
  std::filesystem::path path;  // the folder's path joined with the name
  Kind kind;
};

// Appends the entries of folder, "." and ".." left out, in the order the
// system gives them. A link whose target is missing counts as a file. False
// when the folder cannot be listed to its end; entries may have been
// appended then.
bool ListFolder(const std::filesystem::path& folder, std::vector<FolderEntry>& out);

}  // namespace quenda
