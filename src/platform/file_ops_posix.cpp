// File access on POSIX systems: plain descriptors, so a tag read costs one
// open and two reads, and a rewrite is flushed to the disk before the rename.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

#include "io/byte_source.h"
#include "io/file_ops.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

class FdSource : public ByteSource {
 public:
  FdSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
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

 private:
  int fd_;
  std::uint64_t size_;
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
// carrying the id of the process that made them, so a later write can tell
// a leftover of a dead process from a rewrite still under way.
constexpr std::string_view kTempMark = ".quenda-";
constexpr std::string_view kTempEnd = ".tmp";

std::string TempName(const fs::path& target, unsigned n, unsigned r) {
  // Cut long names so the temporary name stays within the name length limit.
  return "." + target.filename().string().substr(0, 120) + std::string(kTempMark) +
         std::to_string(::getpid()) + "-" + std::to_string(n) + "-" + std::to_string(r) +
         std::string(kTempEnd);
}

bool AllDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id in a temporary file's name; nullopt for any other name.
std::optional<pid_t> TempNamePid(std::string_view name) {
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTempEnd)) return std::nullopt;
  const std::size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark < 2) return std::nullopt;
  std::string_view numbers = name.substr(mark + kTempMark.size());
  numbers.remove_suffix(kTempEnd.size());
  const std::size_t dash1 = numbers.find('-');
  const std::size_t dash2 = dash1 == std::string_view::npos ? dash1 : numbers.find('-', dash1 + 1);
  if (dash2 == std::string_view::npos) return std::nullopt;
  const std::string_view pid = numbers.substr(0, dash1);
  if (!AllDigits(pid) || !AllDigits(numbers.substr(dash1 + 1, dash2 - dash1 - 1)) ||
      !AllDigits(numbers.substr(dash2 + 1)))
    return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
  (void)end;
  // 0 and values past pid_t would make kill() ask about a group or nothing.
  if (ec != std::errc() || value <= 0 || value > INT_MAX) return std::nullopt;
  return static_cast<pid_t>(value);
}

bool ProcessIsGone(pid_t pid) {
  // EPERM means it exists under another user: it stays.
  return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the leftovers of dead processes from folders that a write is about
// to use. A folder is listed before every write into it, except a large one:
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
      const auto pid = TempNamePid(entry->d_name);
      if (pid && ProcessIsGone(*pid)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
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
    static std::atomic<unsigned> counter{0};
    thread_local std::minstd_rand random{std::random_device{}()};
    sweeper_.BeforeCreate(FolderOf(target));
    for (int attempt = 0; attempt < 32; ++attempt) {
      const fs::path candidate =
          target.parent_path() / TempName(target, counter++, static_cast<unsigned>(random()));
      int fd;
      do fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      while (fd < 0 && errno == EINTR);
      if (fd >= 0) return std::make_unique<FdTempFile>(fd, candidate);
      if (errno != EEXIST) return nullptr;
    }
    return nullptr;
  }

  bool CopyPermissions(const fs::path& from, const fs::path& to) override {
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) return false;
    return ::chmod(to.c_str(), st.st_mode & 07777) == 0;
  }

  bool Rename(const fs::path& from, const fs::path& to) override {
    if (!RenameUnsynced(from, to)) return false;
    // Make the new directory entry durable too; a failure here changes nothing.
    SyncFolder(FolderOf(to));
    return true;
  }

  bool RenameUnsynced(const fs::path& from, const fs::path& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  bool SyncFolder(const fs::path& folder) override {
    const int dir = OpenRead(folder.empty() ? fs::path(".") : folder);
    if (dir < 0) return false;
    const bool synced = ::fsync(dir) == 0;
    ::close(dir);
    return synced;
  }

  bool Remove(const fs::path& path) override { return ::unlink(path.c_str()) == 0; }

 private:
  LeftoverSweeper sweeper_;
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
  return std::make_unique<FdSource>(fd, static_cast<std::uint64_t>(st.st_size));
}

FileOps& SystemFileOps() {
  static PosixFileOps ops;
  return ops;
}

bool IsRewriteTempName(const fs::path& fileName) {
  return TempNamePid(fileName.native()).has_value();
}

}  // namespace quenda
