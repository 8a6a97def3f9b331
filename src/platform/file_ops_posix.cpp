// File access on POSIX systems: plain descriptors, so a tag read costs one
// open and two reads, and a rewrite is flushed to the disk before the rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "tags/byte_io.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  ~FdSource() override { ::close(fd_); }
  FdSource(const FdSource&) = delete;
  FdSource& operator=(const FdSource&) = delete;

  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

 private:
  int fd_;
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

class PosixFileOps : public FileOps {
 public:
  bool ResolveLinks(const fs::path& path, fs::path& target) override {
    std::error_code ec;
    target = fs::canonical(path, ec);
    return !ec;
  }

  bool IsWritable(const fs::path& path) override {
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }

  bool ReadPrefix(const fs::path& path, std::size_t limit, std::vector<std::uint8_t>& out) override {
    auto source = OpenFileSource(path);
    if (!source) return false;
    out.assign(limit, 0);
    out.resize(source->ReadAt(0, out));
    return true;
  }

  std::unique_ptr<TempFile> CreateTempBeside(const fs::path& target) override {
    static std::atomic<unsigned> counter{0};
    thread_local std::minstd_rand random{std::random_device{}()};
    // Cut long names so the temporary name stays within the name length limit.
    const std::string stem = "." + target.filename().string().substr(0, 120) + ".quenda-";
    for (int attempt = 0; attempt < 32; ++attempt) {
      const fs::path candidate =
          target.parent_path() /
          (stem + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(random()) + ".tmp");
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
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    // Make the new directory entry durable too; a failure here changes nothing.
    const int dir = OpenRead(to.parent_path().empty() ? fs::path(".") : to.parent_path());
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

  bool Remove(const fs::path& path) override { return ::unlink(path.c_str()) == 0; }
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
  // Non-blocking, so that opening a FIFO returns at once; it is refused below.
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    struct stat st;
    result = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? OpenStatus::Folder
                                                                     : OpenStatus::Failed;
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? OpenStatus::Folder
                                                          : OpenStatus::NotRegular;
    ::close(fd);
    return nullptr;
  }
  result = OpenStatus::Opened;
  return std::make_unique<FdSource>(fd);
}

FileOps& SystemFileOps() {
  static PosixFileOps ops;
  return ops;
}

}  // namespace quenda
