#include "io/safe_replace.h"

#include "io/journal.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace quenda {

namespace fs = std::filesystem;

namespace {

// As many links in a row as the POSIX systems follow before giving up.
constexpr int kMaxLinkHops = 40;

// Writes bytes to a temporary file beside target, flushes it, gives it its
// permissions and renames it over target. On failure the temporary file is
// removed and target is untouched.
template <typename GivePermissions>
bool WriteThroughTemp(const fs::path& target, std::span<const std::uint8_t> bytes, FileOps& ops,
                      GivePermissions givePermissions) {
  std::unique_ptr<TempFile> temp = ops.CreateTempBeside(target);
  if (!temp) return false;
  const fs::path tempPath = temp->path();
  bool ok = temp->Write(bytes) && temp->FlushAndClose();
  temp.reset();  // closed before it is renamed or removed (Windows needs that)
  ok = ok && givePermissions(tempPath) && ops.Rename(tempPath, target);
  if (!ok) ops.Remove(tempPath);
  return ok;
}

// Where a save to path lands. Links are followed one by one rather than by
// canonical(), which needs the final file to exist: a link to a file not yet
// written must still be written through, not replaced by a regular file.
bool ResolveSaveTarget(const fs::path& path, FileOps& ops, fs::path& target, bool& exists) {
  fs::path at = path;
  for (int hops = 0;; ++hops) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(at, ec);
    switch (status.type()) {
      case fs::file_type::symlink: {
        if (hops == kMaxLinkHops) return false;
        const fs::path link = fs::read_symlink(at, ec);
        if (ec) return false;
        at = link.is_absolute() ? link : at.parent_path() / link;
        continue;
      }
      case fs::file_type::not_found: {
        if (!at.has_filename()) return false;
        const fs::path folder = at.parent_path().empty() ? fs::path(".") : at.parent_path();
        fs::path resolvedFolder;
        if (!ops.ResolveLinks(folder, resolvedFolder)) return false;
        exists = false;
        target = resolvedFolder / at.filename();
        return true;
      }
      case fs::file_type::regular:
        exists = true;
        return ops.ResolveLinks(at, target);
      default:
        // A folder, a device, a FIFO, or a path that cannot be looked at.
        return false;
    }
  }
}

}  // namespace

bool ReplaceFile(const fs::path& target, std::span<const std::uint8_t> bytes, FileOps& ops) {
  Replacement one{target, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
  ReplaceFiles(std::span(&one, 1), ops);
  return one.replaced;
}

void ReplaceFiles(std::span<Replacement> group, FileOps& ops) {
  struct Pending {
    Replacement* file;
    std::unique_ptr<TempFile> temp;
    fs::path tempPath;
    bool ok = false;
  };
  std::vector<Pending> pending;
  pending.reserve(group.size());
  // Files a new file cannot stand in for: their content is written into
  // them instead.
  std::vector<Replacement*> inPlace;
  for (Replacement& r : group) {
    r.replaced = false;
    if (!ops.ReplacementKeepsIdentity(r.target)) {
      inPlace.push_back(&r);
      continue;
    }
    Pending p{&r, ops.CreateTempBeside(r.target), {}};
    if (!p.temp) {
      // A folder that takes no new file, most likely.
      inPlace.push_back(&r);
      continue;
    }
    p.tempPath = p.temp->path();
    p.ok = p.temp->Write(r.bytes);
    if (p.ok) p.temp->StartFlush();
    pending.push_back(std::move(p));
  }
  // Flushed one by one, every file safe on the disk before anything is
  // renamed; the writes started above are under way meanwhile.
  for (Pending& p : pending) {
    p.ok = p.ok && p.temp->FlushAndClose();
    p.temp.reset();  // closed before it is renamed or removed (Windows needs that)
    if (p.ok && !ops.CopyPermissions(p.file->target, p.tempPath)) {
      // The new file could not be made the same file: the old one takes
      // the content itself.
      ops.Remove(p.tempPath);
      inPlace.push_back(p.file);
      p.file = nullptr;
    }
  }
  std::vector<fs::path> folders;
  for (Pending& p : pending) {
    if (!p.file) continue;
    p.ok = p.ok && ops.RenameUnsynced(p.tempPath, p.file->target);
    if (!p.ok) {
      ops.Remove(p.tempPath);
      continue;
    }
    p.file->replaced = true;
    fs::path folder = p.file->target.parent_path();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  // A folder that cannot be flushed changes nothing: its files are replaced.
  for (const fs::path& folder : folders) ops.SyncFolder(folder);

  for (Replacement* r : inPlace) {
    const std::optional<FileStamp> identity = ops.StampOf(r->target);
    r->replaced = identity && WriteInPlace(r->target, *identity, r->bytes, ops);
  }
}

bool SaveFile(const fs::path& path, std::string_view bytes, FileOps& ops) {
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  fs::path target;
  bool exists = false;
  if (!ResolveSaveTarget(path, ops, target, exists)) return false;
  if (!exists) {
    return WriteThroughTemp(target, data, ops,
                            [&](const fs::path& temp) { return ops.SetNewFilePermissions(temp); });
  }
  // A rename would replace a read-only file too; refuse it as opening it
  // for writing would.
  return ops.IsWritable(target) && ReplaceFile(target, data, ops);
}

}  // namespace quenda
