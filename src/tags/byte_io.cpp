#include "tags/byte_io.h"

#include <algorithm>

namespace quenda {

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::size_t>(out.size(), bytes_.size() - offset);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
  return n;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
  const std::unique_ptr<ByteSource> source = OpenFileSource(path);
  if (!source) return false;
  constexpr std::size_t kChunk = 1 << 16;
  out.clear();
  for (;;) {
    const std::size_t had = out.size();
    out.resize(had + kChunk);
    const std::size_t got =
        source->ReadAt(had, std::span(reinterpret_cast<std::uint8_t*>(out.data() + had), kChunk));
    out.resize(had + got);
    if (got < kChunk) return true;
  }
}

bool ReplaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                 FileOps& ops) {
  std::unique_ptr<TempFile> temp = ops.CreateTempBeside(target);
  if (!temp) return false;
  const std::filesystem::path tempPath = temp->path();
  bool ok = temp->Write(bytes) && temp->FlushAndClose();
  temp.reset();  // closed before it is renamed or removed (Windows needs that)
  ok = ok && ops.CopyPermissions(target, tempPath) && ops.Rename(tempPath, target);
  if (!ok) ops.Remove(tempPath);
  return ok;
}

void ReplaceFiles(std::span<Replacement> group, FileOps& ops) {
  struct Pending {
    Replacement* file;
    std::unique_ptr<TempFile> temp;
    std::filesystem::path tempPath;
    bool ok = false;
  };
  std::vector<Pending> pending;
  pending.reserve(group.size());
  for (Replacement& r : group) {
    r.replaced = false;
    Pending p{&r, ops.CreateTempBeside(r.target), {}};
    if (!p.temp) continue;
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
    p.ok = p.ok && ops.CopyPermissions(p.file->target, p.tempPath);
  }
  std::vector<std::filesystem::path> folders;
  for (Pending& p : pending) {
    p.ok = p.ok && ops.RenameUnsynced(p.tempPath, p.file->target);
    if (!p.ok) {
      ops.Remove(p.tempPath);
      continue;
    }
    p.file->replaced = true;
    std::filesystem::path folder = p.file->target.parent_path();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  // A folder that cannot be flushed changes nothing: its files are replaced.
  for (const std::filesystem::path& folder : folders) ops.SyncFolder(folder);
}

}  // namespace quenda
