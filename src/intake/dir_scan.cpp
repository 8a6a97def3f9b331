#include "intake/dir_scan.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "platform/folder_list.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Wildcard match with backtracking to the last "*"; linear in practice.
// "?" stands for one character, so it takes a whole UTF-8 sequence.
bool WildcardMatch(std::string_view name, std::string_view mask) {
  std::size_t n = 0, m = 0;
  std::size_t star = std::string_view::npos, starName = 0;
  const auto skipChar = [&](std::size_t i) {
    ++i;
    while (i < name.size() && IsContinuationByte(name[i])) ++i;
    return i;
  };
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      starName = n;
    } else if (m < mask.size() && mask[m] == '?') {
      n = skipChar(n);
      ++m;
    } else if (m < mask.size() && AsciiLower(mask[m]) == AsciiLower(name[n])) {
      ++n;
      ++m;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = starName = skipChar(starName);
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool MatchesEverything(std::string_view mask) {
  return mask == "*" || mask == "*.*";
}

bool NameMatches(const fs::path& entry, std::string_view mask) {
  if (MatchesEverything(mask)) return true;
  const std::u8string name = entry.filename().u8string();
  return MatchesMask(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()),
                     mask);
}

struct Folder {
  fs::path path;
  // The folder's path with every link resolved; two entries with the same
  // one are the same folder. Empty when links are not followed for loops.
  fs::path resolved;
};

class Scanner {
 public:
  Scanner(std::string_view mask, bool recursive, std::vector<fs::path>& list,
          const std::function<bool(std::size_t)>& afterFolder, std::vector<bool>* listed)
      : mask_(mask),
        recursive_(recursive),
        list_(list),
        afterFolder_(afterFolder),
        listed_(listed) {}

  // Subfolders not entered because the scan is not recursive.
  std::size_t passedOver() const { return passedOver_; }

  void Run(const fs::path& folder) {
    Folder root{folder, {}};
    if (recursive_) {
      std::error_code ec;
      root.resolved = fs::canonical(folder, ec);
      if (ec) root.resolved = folder;
    }
    Visit(root);
  }

 private:
  void Visit(const Folder& folder) {
    std::vector<FolderEntry> files;
    std::vector<Folder> subfolders;
    if (!List(folder, files, subfolders)) return;

    for (FolderEntry& file : files) {
      list_.push_back(std::move(file.path));
      if (listed_) listed_->push_back(file.kind == FolderEntry::Kind::Regular);
    }
    if (afterFolder_ && !afterFolder_(list_.size())) stopped_ = true;
    if (!recursive_ || stopped_) return;

    ancestors_.push_back(&folder.resolved);
    for (const Folder& sub : subfolders) {
      const bool loops = std::any_of(ancestors_.begin(), ancestors_.end(), [&](const fs::path* a) {
        return a->native() == sub.resolved.native();
      });
      if (!loops) Visit(sub);
      if (stopped_) break;
    }
    ancestors_.pop_back();
  }

  // Reads one folder, sorted by name. False when it cannot be listed to the
  // end; a partial listing would be an arbitrary subset, so it is dropped.
  bool List(const Folder& folder, std::vector<FolderEntry>& files,
            std::vector<Folder>& subfolders) {
    std::vector<FolderEntry> entries;
    if (!ListFolder(folder.path, entries)) return false;
    files.reserve(entries.size());
    for (FolderEntry& entry : entries) {
      if (!NameMatches(entry.path, mask_)) continue;
      if (entry.kind == FolderEntry::Kind::Regular || entry.kind == FolderEntry::Kind::File) {
        files.push_back(std::move(entry));
      } else if (!recursive_) {
        ++passedOver_;
      } else {
        Folder sub{std::move(entry.path), {}};
        if (entry.kind == FolderEntry::Kind::Folder) {
          // A plain subfolder resolves under its parent without asking the
          // file system; only links (and junctions) need resolving.
          sub.resolved = folder.resolved / sub.path.filename();
        } else {
          std::error_code ec;
          sub.resolved = fs::canonical(sub.path, ec);
          // Without its target the link cannot be proved not to loop.
          if (ec) continue;
        }
        subfolders.push_back(std::move(sub));
      }
    }

    // All entries share the folder's prefix, so the whole paths compare as
    // their names do: byte order on POSIX.
    std::sort(files.begin(), files.end(), [](const FolderEntry& a, const FolderEntry& b) {
      return a.path.native() < b.path.native();
    });
    std::sort(subfolders.begin(), subfolders.end(),
              [](const Folder& a, const Folder& b) { return a.path.native() < b.path.native(); });
    return true;
  }

  std::string_view mask_;
  bool recursive_;
  std::vector<fs::path>& list_;
  const std::function<bool(std::size_t)>& afterFolder_;
  std::vector<bool>* listed_;
  bool stopped_ = false;
  std::vector<const fs::path*> ancestors_;
  std::size_t passedOver_ = 0;
};

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  // "*.*" takes names without a dot too, as on Windows.
  if (MatchesEverything(mask)) return true;
  return WildcardMatch(name, mask);
}

std::size_t cRecursiveDirScan::Scan(const fs::path& folder, std::string_view mask,
                                    std::vector<fs::path>& list,
                                    const std::function<bool(std::size_t)>& afterFolder,
                                    std::vector<bool>* listed) const {
  Scanner scanner(mask, recursive, list, afterFolder, listed);
  scanner.Run(folder);
  return scanner.passedOver();
}

}  // namespace quenda
