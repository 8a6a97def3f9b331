#include "export/safe_save.h"

#include <cstdint>
#include <span>
#include <system_error>

namespace quenda {

namespace fs = std::filesystem;

namespace {

// As many links in a row as the POSIX systems follow before giving up.
constexpr int kMaxLinkHops = 40;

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

bool CreateNewFile(const fs::path& target, std::span<const std::uint8_t> bytes, FileOps& ops) {
  std::unique_ptr<TempFile> temp = ops.CreateTempBeside(target);
  if (!temp) return false;
  const fs::path tempPath = temp->path();
  bool ok = temp->Write(bytes) && temp->FlushAndClose();
  temp.reset();  // closed before it is renamed or removed (Windows needs that)
  ok = ok && ops.SetNewFilePermissions(tempPath) && ops.Rename(tempPath, target);
  if (!ok) ops.Remove(tempPath);
  return ok;
}

}  // namespace

bool SaveFile(const fs::path& path, std::string_view bytes, FileOps& ops) {
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  fs::path target;
  bool exists = false;
  if (!ResolveSaveTarget(path, ops, target, exists)) return false;
  if (!exists) return CreateNewFile(target, data, ops);
  // A rename would replace a read-only file too; refuse it as opening it
  // for writing would.
  return ops.IsWritable(target) && ReplaceFile(target, data, ops);
}

}  // namespace quenda
