// File access on POSIX systems: plain descriptors, so a tag read costs one
// open and two reads, and a rewrite is flushed to the disk before the rename.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#if QUENDA_HAVE_ACL_ATTR
#include <acl/libacl.h>
#include <attr/libattr.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/byte_source.h"
#include "io/file_ops.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

FileStamp StampOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
}

class FdSource : public ByteSource {
 public:
  FdSource(int fd, const struct stat& st)
      : fd_(fd), size_(static_cast<std::uint64_t>(st.st_size)), stamp_(StampOf(st)) {}
  ~FdSource() override { ::close(fd_); }
  FdSource(const FdSource&) = delete;
  FdSource& operator=(const FdSource&) = delete;

  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n =
          ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  std::optional<std::size_t> ReadCachedAt(std::uint64_t offset,
                                          std::span<std::uint8_t> out) override {
    // The end is taken as it was at opening: a file that grows later reads
    // as the file it was then.
    if (offset >= size_) return 0;
#ifdef RWF_NOWAIT
    iovec part{out.data(), out.size()};
    ssize_t n;
    do n = ::preadv2(fd_, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT);
    while (n < 0 && errno == EINTR);
    // A short read is the end of the file, or part of the bytes in memory.
    if (n >= 0 && (static_cast<std::size_t>(n) == out.size() ||
                   offset + static_cast<std::uint64_t>(n) >= size_))
      return static_cast<std::size_t>(n);
#endif
#ifdef POSIX_FADV_WILLNEED
    // Starts the disk reads and returns; a failure only loses the hint.
    (void)::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(out.size()),
                          POSIX_FADV_WILLNEED);
#endif
    return std::nullopt;
  }

  std::optional<FileStamp> Stamp() const override {
    return stamp_;
  }

 private:
  int fd_;
  std::uint64_t size_;
  FileStamp stamp_;
};

int OpenRead(const fs::path& path) {
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class FdTempFile : public TempFile {
 public:
  FdTempFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
  ~FdTempFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  FdTempFile(const FdTempFile&) = delete;
  FdTempFile& operator=(const FdTempFile&) = delete;

  const fs::path& path() const override { return path_; }
  bool Write(std::span<const std::uint8_t> bytes) override {
    return fd_ >= 0 && WriteAll(fd_, bytes);
  }
  void StartFlush() override {
#ifdef SYNC_FILE_RANGE_WRITE
    if (fd_ >= 0) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  }

  bool FlushAndClose() override {
    if (fd_ < 0) return false;
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return synced && closed;
  }

 private:
  int fd_;
  fs::path path_;
};

// Temporary files are named ".<name>.quenda-<pid>-<n>-<r>.tmp": hidden, and
// telling which file they were to become; journals of in-place writes end
// in ".journal" instead. Each is locked (an open-file-description lock) by
// its writer for as long as it exists, so that a leftover is known by a
// lock anyone can take, whatever process or machine wrote it.
constexpr std::string_view kTempMark = ".quenda-";
constexpr std::string_view kTempEnd = ".tmp";
constexpr std::string_view kJournalEnd = ".journal";

std::string WorkName(const fs::path& target, unsigned n, unsigned r, std::string_view end) {
  // Cut long names so the name stays within the name length limit.
  return "." + target.filename().string().substr(0, 120) + std::string(kTempMark) +
         std::to_string(::getpid()) + "-" + std::to_string(n) + "-" + std::to_string(r) +
         std::string(end);
}

bool AllDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether name is one that WorkName gives with the given end.
bool IsWorkName(std::string_view name, std::string_view end) {
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(end)) return false;
  const std::size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark < 2) return false;
  std::string_view numbers = name.substr(mark + kTempMark.size());
  numbers.remove_suffix(end.size());
  const std::size_t dash1 = numbers.find('-');
  const std::size_t dash2 = dash1 == std::string_view::npos ? dash1 : numbers.find('-', dash1 + 1);
  if (dash2 == std::string_view::npos) return false;
  return AllDigits(numbers.substr(0, dash1)) &&
         AllDigits(numbers.substr(dash1 + 1, dash2 - dash1 - 1)) &&
         AllDigits(numbers.substr(dash2 + 1));
}

// Takes the write lock of the whole file open at fd without waiting; false
// when another open file holds a lock on it.
bool LockWhole(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
#else
  // Without open-file-description locks, process locks: a process's own
  // leftovers are then never seen as abandoned, which only keeps them.
  return ::fcntl(fd, F_SETLK, &lock) == 0;
#endif
}

// Opens a new file exclusively, locked; -1 when it cannot be made.
int CreateLocked(const fs::path& path) {
  int fd;
  do fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  if (fd >= 0 && !LockWhole(fd)) {
    // Locks are not to be had here (some network file systems): the file
    // is made all the same, and only a sweep can never take it.
  }
  return fd;
}

// Opens a leftover to see whether its writer is gone: its lock can be
// taken. The descriptor is returned open (and locked), or -1.
int OpenAbandoned(int dirFd, const char* name) {
  int fd;
  do fd = ::openat(dirFd, name, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !LockWhole(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The user's state folder for journals: $XDG_STATE_HOME/quenda/journal, or
// ~/.local/state/quenda/journal.
fs::path StateJournalFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state == '/') return fs::path(state) / "quenda" / "journal";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return fs::path(home) / ".local" / "state" / "quenda" / "journal";
  return {};
}

// Removes the temporary files that no writer holds any more from folders
// that a write is about to use. A folder is listed before every write into it, except a large one:
// listing a folder of 100,000 files for each of its files would make a batch
// write quadratic, so a folder of a thousand entries or more is listed again
// only once ten times as long as its last listing took has passed. The sweep
// then costs at most a tenth of the time spent writing into it, and the
// first write of every process still lists it.
class LeftoverSweeper {
 public:
  void BeforeCreate(const fs::path& folder) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    {
      std::lock_guard lock(mutex_);
      const auto last = listed_.find(folder.native());
      if (last != listed_.end() && last->second.entries >= kLargeFolder &&
          start - last->second.at < 10 * last->second.cost)
        return;
    }
    const std::size_t entries = Sweep(folder);
    std::lock_guard lock(mutex_);
    listed_[folder.native()] = Listing{start, Clock::now() - start, entries};
  }

 private:
  static constexpr std::size_t kLargeFolder = 1000;

  struct Listing {
    std::chrono::steady_clock::time_point at;
    std::chrono::steady_clock::duration cost;
    std::size_t entries;
  };

  // Returns how many entries the folder has.
  static std::size_t Sweep(const fs::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    std::size_t entries = 0;
    while (const dirent* entry = ::readdir(dir)) {
      ++entries;
      if (!IsWorkName(entry->d_name, kTempEnd)) continue;
      const int fd = OpenAbandoned(::dirfd(dir), entry->d_name);
      if (fd < 0) continue;
      // Removed while locked, so no other sweep takes it meanwhile.
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
      ::close(fd);
    }
    ::closedir(dir);
    return entries;
  }

  std::mutex mutex_;
  std::unordered_map<std::string, Listing> listed_;
};

fs::path FolderOf(const fs::path& path) {
  return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

class PosixFileOps : public FileOps {
 public:
  bool IsWritable(const fs::path& path) override {
    // Only regular files are rewritten; a device is not even opened.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }

  std::unique_ptr<TempFile> CreateTempBeside(const fs::path& target) override {
    sweeper_.BeforeCreate(FolderOf(target));
    return CreateWorkFile(target.parent_path(), target, kTempEnd);
  }

  bool CopyPermissions(const fs::path& from, const fs::path& to) override {
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) return false;
    // The owner first: changing it clears the set-user and set-group bits
    // that the permissions then give back.
    struct stat now;
    if (::stat(to.c_str(), &now) != 0) return false;
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
        ::chown(to.c_str(), st.st_uid, st.st_gid) != 0)
      return false;
#if QUENDA_HAVE_ACL_ATTR
    // The permission bits with the access control lists, then the extended
    // attributes, as the system's own copy tools copy them; then the bits
    // again, for the set-user, set-group and sticky bits the lists leave out.
    return ::perm_copy_file(from.c_str(), to.c_str(), nullptr) == 0 &&
           ::attr_copy_file(from.c_str(), to.c_str(), nullptr, nullptr) == 0 &&
           ::chmod(to.c_str(), st.st_mode & 07777) == 0;
#else
    return ::chmod(to.c_str(), st.st_mode & 07777) == 0;
#endif
  }

  bool Rename(const fs::path& from, const fs::path& to) override {
    if (!RenameUnsynced(from, to)) return false;
    // Make the new directory entry durable too; a failure here changes nothing.
    SyncFolder(FolderOf(to));
    return true;
  }

  bool RenameUnsynced(const fs::path& from, const fs::path& to) override {
    const bool renamed = ::rename(from.c_str(), to.c_str()) == 0;
    Release(from);
    return renamed;
  }

  bool SyncFolder(const fs::path& folder) override {
    const int dir = OpenRead(folder.empty() ? fs::path(".") : folder);
    if (dir < 0) return false;
    const bool synced = ::fsync(dir) == 0;
    ::close(dir);
    return synced;
  }

  bool Remove(const fs::path& path) override {
    const bool removed = ::unlink(path.c_str()) == 0;
    Release(path);
    return removed;
  }

  bool ReplacementKeepsIdentity(const fs::path& target) override {
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) return true;
    // Other names of the file would keep the old content.
    if (st.st_nlink > 1) return false;
    const uid_t user = ::geteuid();
    if (user == 0) return true;
    // A new file can be given no other owner, and only a group of the
    // writer's own.
    if (st.st_uid != user) return false;
    if (st.st_gid == ::getegid()) return true;
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    return count >= 0 &&
           std::find(groups.begin(), groups.begin() + count, st.st_gid) != groups.begin() + count;
  }

  std::unique_ptr<TempFile> CreateJournal(const fs::path& target) override {
    if (auto beside = CreateWorkFile(target.parent_path(), target, kJournalEnd)) return beside;
    // The file's folder takes no new file: the user's state folder holds
    // the journal instead.
    const fs::path state = StateJournalFolder();
    std::error_code ec;
    if (state.empty() || (fs::create_directories(state, ec), ec)) return nullptr;
    return CreateWorkFile(state, target, kJournalEnd);
  }

  bool OverwriteInPlace(const fs::path& target, std::span<const std::uint8_t> bytes,
                        const FileStamp& identity) override {
    int fd;
    do fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::uint64_t>(st.st_dev) == identity.device &&
              static_cast<std::uint64_t>(st.st_ino) == identity.inode;
    for (std::size_t done = 0; ok && done < bytes.size();) {
      const ssize_t n =
          ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
  }

  std::vector<fs::path> ListJournals(const fs::path& folder) override {
    const fs::path where = folder.empty() ? StateJournalFolder() : folder;
    std::vector<fs::path> found;
    DIR* dir = where.empty() ? nullptr : ::opendir(where.c_str());
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
      if (IsWorkName(entry->d_name, kJournalEnd)) found.push_back(where / entry->d_name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
  }

  std::optional<std::vector<std::uint8_t>> ReadJournal(const fs::path& journal) override {
    const int dir = OpenRead(FolderOf(journal));
    if (dir < 0) return std::nullopt;
    const int fd = OpenAbandoned(dir, journal.filename().c_str());
    ::close(dir);
    if (fd < 0) return std::nullopt;  // its writer still holds it
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || bytes.size() + static_cast<std::size_t>(n) > kMaxJournalBytes) break;
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return bytes;
  }

 private:
  // A new work file (a temporary file or a journal) for target in folder,
  // locked for as long as it exists; its lock is held here, apart from the
  // descriptor the writer writes and closes, until it is renamed or removed.
  std::unique_ptr<TempFile> CreateWorkFile(const fs::path& folder, const fs::path& target,
                                           std::string_view end) {
    static std::atomic<unsigned> counter{0};
    thread_local std::minstd_rand random{std::random_device{}()};
    for (int attempt = 0; attempt < 32; ++attempt) {
      const fs::path candidate =
          folder / WorkName(target, counter++, static_cast<unsigned>(random()), end);
      const int fd = CreateLocked(candidate);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return nullptr;
      }
      const int writer = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (writer < 0) {
        ::unlink(candidate.c_str());
        ::close(fd);
        return nullptr;
      }
      std::lock_guard lock(mutex_);
      held_[candidate.native()] = fd;
      return std::make_unique<FdTempFile>(writer, candidate);
    }
    return nullptr;
  }

  // Lets go of the lock of a work file that was renamed or removed.
  void Release(const fs::path& path) {
    std::lock_guard lock(mutex_);
    const auto it = held_.find(path.native());
    if (it == held_.end()) return;
    ::close(it->second);
    held_.erase(it);
  }

  LeftoverSweeper sweeper_;
  std::mutex mutex_;
  std::unordered_map<std::string, int> held_;
};

// The process's file creation mask. Linux reports it without changing it;
// elsewhere it has to be set and put back.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    char* end = nullptr;
    const unsigned long mask = std::strtoul(line.c_str() + 6, &end, 8);
    if (end != line.c_str() + 6) return static_cast<mode_t>(mask & 0777);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

bool FileOps::SetNewFilePermissions(const fs::path& path) {
  return ::chmod(path.c_str(), 0666 & ~CurrentUmask()) == 0;
}

namespace {

RenameResult RenameFailure(int error) {
  switch (error) {
    case EEXIST:
    case ENOTEMPTY:
      return RenameResult::NameTaken;
    case ENOENT:
      return RenameResult::SourceGone;
    default:
      return RenameResult::Failed;
  }
}

}  // namespace

RenameResult FileOps::RenameNoReplace(const fs::path& from, const fs::path& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return RenameResult::Renamed;
  // A file system that does not know the flag (some network ones), or a
  // kernel without the call, takes the second way; any other refusal is final.
  if (errno != EINVAL && errno != ENOSYS) return RenameFailure(errno);
#endif
  // A second name that is refused when taken, then the first name goes: a
  // plain rename() would replace whatever took the new name meanwhile.
  // linkat without flags names a symbolic link itself, as a rename would.
  if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return RenameFailure(errno);
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    // The file keeps the one name it had.
    ::unlink(to.c_str());
    return error == ENOENT ? RenameResult::SourceGone : RenameResult::Failed;
  }
  return RenameResult::Renamed;
}

std::unique_ptr<ByteSource> OpenFileSource(const fs::path& path, OpenStatus* status) {
  OpenStatus dummy;
  OpenStatus& result = status ? *status : dummy;
  // Only a regular file is opened at all: opening a FIFO can block, and
  // opening a device can do something of its own (a tape rewinds, a
  // watchdog starts).
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    result = OpenStatus::Failed;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    result = S_ISDIR(st.st_mode) ? OpenStatus::Folder : OpenStatus::NotRegular;
    return nullptr;
  }
  return OpenListedFileSource(path, status);
}

std::unique_ptr<ByteSource> OpenListedFileSource(const fs::path& path, OpenStatus* status) {
  OpenStatus dummy;
  OpenStatus& result = status ? *status : dummy;
  // Non-blocking all the same, and checked again once open, in case the
  // file was replaced by a FIFO in between.
  struct stat st;
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    result = OpenStatus::Failed;
    return nullptr;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = S_ISDIR(st.st_mode) ? OpenStatus::Folder : OpenStatus::NotRegular;
    ::close(fd);
    return nullptr;
  }
  result = OpenStatus::Opened;
  return std::make_unique<FdSource>(fd, st);
}

FileOps& SystemFileOps() {
  static PosixFileOps ops;
  return ops;
}

bool IsRewriteTempName(const fs::path& fileName) {
  return IsWorkName(fileName.native(), kTempEnd) || IsWorkName(fileName.native(), kJournalEnd);
}

}  // namespace quenda
