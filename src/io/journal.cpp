/*
 * Turns a Journal into a marked, length-prefixed byte layout closed by a checksum, and parses it
 * back. WriteInPlace checks the target's identity, writes and flushes the journal and syncs its
 * folder, and only then overwrites the target and removes the journal. RecoverJournals replays
 * journals left behind: it completes those whose file keeps the recorded device and inode, and
 * discards those that are damaged or whose file has changed. ParseJournal rejects any byte run
 * that is short, has trailing bytes or fails the checksum, so a half-written journal never reaches
 * a file.
 */
#include "io/journal.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace quenda {

namespace fs = std::filesystem;

namespace {

// A journal: this mark, the file's device and inode, the length of its path
// and the path's bytes, the length of the content and the content, then
// the checksum of all before it. Numbers are 64-bit little-endian.
constexpr std::string_view kMark = "QUENDA-JOURNAL-1";

// Hashes every byte in turn and forms the journal's last eight bytes. An empty span returns the
// starting value unchanged.
std::uint64_t Checksum(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (std::uint8_t b : bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

void PutNumber(std::vector<std::uint8_t>& out, std::uint64_t value) {
  // Least significant byte first: 0x0102 is written as 02 01 followed by six zero bytes.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads the parts of a journal in order, never past its end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::uint64_t> Number() {
    const auto part = Take(8);
    if (!part) return std::nullopt;
    std::uint64_t value = 0;
    // Walks from the last byte to the first, so byte 0 ends up lowest; this is the inverse of
    // PutNumber.
    for (int i = 7; i >= 0; --i) value = value << 8 | (*part)[static_cast<std::size_t>(i)];
    return value;
  }
  std::optional<std::span<const std::uint8_t>> Take(std::uint64_t n) {
    // Compares against the remaining count instead of computing at_ + n, so a huge length read
    // from damaged bytes cannot overflow. at_ never passes the size, so the subtraction cannot go
    // negative.
    if (n > bytes_.size() - at_) return std::nullopt;
    const auto part = bytes_.subspan(at_, static_cast<std::size_t>(n));
    at_ += static_cast<std::size_t>(n);
    return part;
  }
  std::size_t at() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<std::uint8_t> JournalBytes(const Journal& journal) {
  const auto& native = journal.target.native();
  const auto* path = reinterpret_cast<const std::uint8_t*>(native.data());
  // The path is stored as raw native units, so the count is in bytes: a ten-unit path with
  // two-byte units gives 20.
  const std::size_t pathBytes = native.size() * sizeof(fs::path::value_type);
  std::vector<std::uint8_t> out(kMark.begin(), kMark.end());
  // The 40 is five 8-byte numbers: device, inode, path length, content length and checksum.
  out.reserve(out.size() + 40 + pathBytes + journal.content.size());
  PutNumber(out, journal.identity.device);
  PutNumber(out, journal.identity.inode);
  PutNumber(out, pathBytes);
  out.insert(out.end(), path, path + pathBytes);
  PutNumber(out, journal.content.size());
  out.insert(out.end(), journal.content.begin(), journal.content.end());
  // out already holds the mark and every field, so all of them are covered by the checksum.
  PutNumber(out, Checksum(out));
  return out;
}

std::optional<Journal> ParseJournal(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  const auto mark = in.Take(kMark.size());
  if (!mark || std::memcmp(mark->data(), kMark.data(), kMark.size()) != 0) return std::nullopt;
  Journal journal;
  const auto device = in.Number();
  const auto inode = in.Number();
  const auto pathBytes = in.Number();
  // A byte count that does not split into whole native units cannot be rebuilt into a path.
  if (!device || !inode || !pathBytes || *pathBytes % sizeof(fs::path::value_type) != 0)
    return std::nullopt;
  const auto path = in.Take(*pathBytes);
  // Each read runs only if the one before it succeeded, so the first missing part ends the parse.
  const auto contentBytes = path ? in.Number() : std::nullopt;
  const auto content = contentBytes ? in.Take(*contentBytes) : std::nullopt;
  if (!content) return std::nullopt;
  const std::size_t checked = in.at();
  const auto checksum = in.Number();
  // Bytes left after the checksum also reject the journal, so a longer file never passes as a
  // whole journal.
  if (!checksum || in.at() != bytes.size() || *checksum != Checksum(bytes.first(checked)))
    return std::nullopt;
  journal.identity.device = *device;
  journal.identity.inode = *inode;
  fs::path::string_type native(path->size() / sizeof(fs::path::value_type), 0);
  std::memcpy(native.data(), path->data(), path->size());
  journal.target = fs::path(std::move(native));
  journal.content.assign(content->begin(), content->end());
  return journal;
}

bool WriteInPlace(const fs::path& target, const FileStamp& identity,
                  std::span<const std::uint8_t> content, FileOps& ops) {
  // Only a file with the same device and inode is written: a file replaced since identity was
  // taken is left alone.
  const std::optional<FileStamp> now = ops.StampOf(target);
  if (!now || now->device != identity.device || now->inode != identity.inode) return false;
  std::unique_ptr<TempFile> journal = ops.CreateJournal(target);
  if (!journal) return false;
  const fs::path journalPath = journal->path();
  const std::vector<std::uint8_t> bytes =
      JournalBytes({target, identity, std::vector<std::uint8_t>(content.begin(), content.end())});
  // FlushAndClose runs only after a successful Write; either failing means the journal may be
  // incomplete.
  const bool kept = journal->Write(bytes) && journal->FlushAndClose();
  // The journal is closed before it is removed or its folder is synced.
  journal.reset();
  if (!kept) {
    // The file was not touched: nothing to recover.
    ops.Remove(journalPath);
    return false;
  }
  // The journal's entry must be durable before the target is touched; otherwise a crash could lose
  // the only full copy. A failed sync is not checked.
  ops.SyncFolder(journalPath.parent_path());
  // From here on the journal can finish what the overwrite starts. Should
  // the overwrite fail, it stays for the next recovery.
  if (!ops.OverwriteInPlace(target, content, identity)) return false;
  ops.Remove(journalPath);
  ops.SyncFolder(journalPath.parent_path());
  return true;
}

std::vector<RecoveredJournal> RecoverJournals(const fs::path& folder, FileOps& ops) {
  std::vector<RecoveredJournal> done;
  for (const fs::path& path : ops.ListJournals(folder)) {
    const std::optional<std::vector<std::uint8_t>> bytes = ops.ReadJournal(path);
    // A skipped journal stays as it is and is tried again by a later recovery.
    if (!bytes) continue;  // a writer holds it, or it cannot be read
    const std::optional<Journal> journal = ParseJournal(*bytes);
    if (!journal) {
      ops.Remove(path);
      // The target is left empty because an unparsed journal names no file.
      done.push_back({path, {}, Recovery::Discarded});
      continue;
    }
    // A missing file or a different device or inode means the content is not for this file, so the
    // journal is dropped.
    const std::optional<FileStamp> now = ops.StampOf(journal->target);
    const bool same =
        now && now->device == journal->identity.device && now->inode == journal->identity.inode;
    if (!same) {
      ops.Remove(path);
      done.push_back({path, journal->target, Recovery::Discarded});
      continue;
    }
    // The journal stays, and the next recovery tries again.
    if (!ops.OverwriteInPlace(journal->target, journal->content, journal->identity)) {
      done.push_back({path, journal->target, Recovery::Failed});
      continue;
    }
    ops.Remove(path);
    ops.SyncFolder(path.parent_path());
    done.push_back({path, journal->target, Recovery::Completed});
  }
  return done;
}

}  // namespace quenda
