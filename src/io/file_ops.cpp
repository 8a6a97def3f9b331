/*
 * Supplies the default bodies of FileOps. Link resolution goes through std::filesystem::canonical.
 * Reading a file's leading bytes and its stamp goes through OpenFileSource. ReadJournal reuses
 * ReadPrefix, capped at kMaxJournalBytes. The in-place hooks answer yes, give no journal, or
 * refuse, so WriteInPlace returns false before anything is written.
 */
#include "io/file_ops.h"

#include <algorithm>
#include <system_error>

#include "io/byte_source.h"

namespace quenda {

// False whenever canonical reports an error, for example a path that does not exist.
bool FileOps::ResolveLinks(const std::filesystem::path& path, std::filesystem::path& target) {
  std::error_code ec;
  target = std::filesystem::canonical(path, ec);
  return !ec;
}

bool FileOps::ReadPrefix(const std::filesystem::path& path, std::size_t limit,
                         std::vector<std::uint8_t>& out, std::optional<FileStamp>* stamp) {
  auto source = OpenFileSource(path);
  if (!source) return false;
  // The stamp is taken from the same open source the bytes come from, so both describe one file.
  if (stamp) *stamp = source->Stamp();
  // Grown as the file goes on, so a limit far above the file's size costs
  // nothing.
  out.clear();
  // Read sizes start at 131072 bytes and double. For example, with limit 1000000 and a 300000-byte
  // file, 131072 bytes are read, then 168928 of the 262144 asked for, and the loop stops at
  // 300000.
  std::size_t step = std::size_t{1} << 17;
  while (out.size() < limit) {
    const std::size_t had = out.size();
    const std::size_t want = std::min(step, limit - had);
    out.resize(had + want);
    const std::size_t got = source->ReadAt(had, std::span(out).subspan(had));
    // Shrinking to what was actually read leaves no zero tail after a short read.
    out.resize(had + got);
    // A short read is taken as the end of the file.
    if (got < want) break;
    step *= 2;
  }
  return true;
}

std::optional<FileStamp> FileOps::StampOf(const std::filesystem::path& path) {
  const auto source = OpenFileSource(path);
  // Gives nullopt when the file cannot be opened; Stamp() itself may also give nullopt.
  return source ? source->Stamp() : std::nullopt;
}

bool FileOps::ReplacementKeepsIdentity(const std::filesystem::path& target) {
  (void)target;
  return true;
}

std::unique_ptr<TempFile> FileOps::CreateJournal(const std::filesystem::path& target) {
  (void)target;
  return nullptr;
}

bool FileOps::OverwriteInPlace(const std::filesystem::path& target,
                               std::span<const std::uint8_t> bytes, const FileStamp& identity) {
  (void)target;
  (void)bytes;
  (void)identity;
  return false;
}

std::vector<std::filesystem::path> FileOps::ListJournals(const std::filesystem::path& folder) {
  (void)folder;
  return {};
}

std::optional<std::vector<std::uint8_t>> FileOps::ReadJournal(
    const std::filesystem::path& journal) {
  std::vector<std::uint8_t> bytes;
  // A journal longer than the cap comes back cut short, and ParseJournal then rejects it.
  if (!ReadPrefix(journal, kMaxJournalBytes, bytes, nullptr)) return std::nullopt;
  return bytes;
}

}  // namespace quenda
