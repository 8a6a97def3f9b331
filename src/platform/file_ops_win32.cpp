// File access on Windows: wide-character paths, a flush to the disk before
// the replacing move.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_source.h"
#include "io/file_ops.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

// Reads a file through a handle that it owns and closes when destroyed, so it is neither copied
// nor assigned.
class HandleSource : public ByteSource {
 public:
  explicit HandleSource(HANDLE h) : handle_(h) {}
  ~HandleSource() override { CloseHandle(handle_); }
  HandleSource(const HandleSource&) = delete;
  HandleSource& operator=(const HandleSource&) = delete;

  // Fills out with positioned reads, each at offset plus what is done, and stops at the end of the
  // file or on a failure, so the count returned can be short. Each read asks at most 1 GiB so the
  // size fits a DWORD. Example: offset 0x100000010 gives Offset 0x10 and OffsetHigh 1.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      OVERLAPPED ov = {};
      const std::uint64_t at = offset + done;
      ov.Offset = static_cast<DWORD>(at);
      ov.OffsetHigh = static_cast<DWORD>(at >> 32);
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
      if (!ReadFile(handle_, out.data() + done, want, &got, &ov) || got == 0) break;
      done += got;
    }
    return done;
  }

  // Read anew from the open handle at each call, and none when the information cannot be had. The
  // volume serial number takes the device's place and the file index the inode's.
  std::optional<FileStamp> Stamp() const override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle_, &info)) return std::nullopt;
    // Joins two 32-bit halves, high first: high 1 and low 2 give 0x100000002.
    const auto join = [](DWORD high, DWORD low) {
      return (std::uint64_t{high} << 32) | std::uint64_t{low};
    };
    // The write time counts 100 ns steps.
    return FileStamp{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                     join(info.nFileSizeHigh, info.nFileSizeLow),
                     static_cast<std::int64_t>(join(info.ftLastWriteTime.dwHighDateTime,
                                                    info.ftLastWriteTime.dwLowDateTime)) *
                         100};
  }

 private:
  HANDLE handle_;
};

// Others may still read and write the file while it is open. A folder fails to open here, and
// OpenFileSource then finds out why.
HANDLE OpenRead(const fs::path& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The two ends of work names: a temporary file for a replacing write, or a journal.
constexpr std::wstring_view kTempEnd = L".tmp";
constexpr std::wstring_view kJournalEnd = L".journal";

// "<name>.quenda-<pid>-<n>-<r><end>", as CreateWorkFile makes them.
bool IsWorkName(std::wstring_view name, std::wstring_view end) {
  constexpr std::wstring_view mark = L".quenda-";
  // The name must be longer than its end and finish with it.
  if (name.size() <= end.size() || name.substr(name.size() - end.size()) != end) return false;
  const std::size_t at = name.rfind(mark);
  // rfind takes the last mark, so a target name that itself holds ".quenda-" still matches; a mark
  // at position 0 leaves no target name before it.
  if (at == std::wstring_view::npos || at == 0) return false;
  std::wstring_view numbers = name.substr(at + mark.size());
  numbers.remove_suffix(end.size());
  // Counts dash-separated groups of digits; a dash with no digit before it, an empty last group or
  // any other character refuses the name. Example: "a.txt.quenda-12-3-456.tmp" leaves "12-3-456",
  // three groups, and matches, while "12--3" and "12-3-" do not.
  int groups = 1;
  bool digitSeen = false;
  for (const wchar_t c : numbers) {
    if (c == L'-') {
      if (!digitSeen) return false;
      ++groups;
      digitSeen = false;
    } else if (c >= L'0' && c <= L'9') {
      digitSeen = true;
    } else {
      return false;
    }
  }
  return groups == 3 && digitSeen;
}

// Owns the handle of a work file while it is written; FlushAndClose sets handle_ to
// INVALID_HANDLE_VALUE so that the destructor does not close it again.
class HandleTempFile : public TempFile {
 public:
  HandleTempFile(HANDLE h, fs::path path) : handle_(h), path_(std::move(path)) {}
  ~HandleTempFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HandleTempFile(const HandleTempFile&) = delete;
  HandleTempFile& operator=(const HandleTempFile&) = delete;

  const fs::path& path() const override { return path_; }
  // Writes at the handle's current position, after what earlier calls wrote, in pieces of at most
  // 1 GiB so each fits a DWORD; a call that writes nothing counts as a failure.
  bool Write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD wrote = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      if (!WriteFile(handle_, bytes.data() + done, want, &wrote, nullptr) || wrote == 0)
        return false;
      done += wrote;
    }
    return true;
  }
  // Closes the handle whether or not the flush worked; true only when both succeeded, and false on
  // any later call.
  bool FlushAndClose() override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(handle_) != 0;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return flushed && closed;
  }

 private:
  HANDLE handle_;
  fs::path path_;
};

// Has no members: each call opens what it needs and closes it before returning, except the handles
// held by the TempFile and ByteSource objects it returns.
class Win32FileOps : public FileOps {
 public:
  // Answers by opening for writing and closing at once; a read-only file, a folder, missing
  // rights, a missing file or an open handle that shares no writing all give false.
  bool IsWritable(const fs::path& path) override {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  }

  // In the target's parent folder; a target without a folder part gives a bare name, taken in the
  // current folder.
  std::unique_ptr<TempFile> CreateTempBeside(const fs::path& target) override {
    return CreateWorkFile(target, kTempEnd);
  }

  std::unique_ptr<TempFile> CreateJournal(const fs::path& target) override {
    // Beside the file only: a folder that takes no new file leaves the
    // file unwritten rather than its journal somewhere else.
    return CreateWorkFile(target, kJournalEnd);
  }

  // Opens the name itself, not what a reparse point leads to, and writes only when the volume and
  // file index match identity, so a file put in the target's place since it was read is left
  // alone.
  bool OverwriteInPlace(const fs::path& target, std::span<const std::uint8_t> bytes,
                        const FileStamp& identity) override {
    const HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok =
        GetFileInformationByHandle(h, &info) != 0 &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        info.dwVolumeSerialNumber == identity.device &&
        ((std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow) == identity.inode;
    // Writes from the start; SetEndOfFile then cuts the file after the last byte written, so a
    // shorter content leaves none of the old tail.
    LARGE_INTEGER start{};
    ok = ok && SetFilePointerEx(h, start, nullptr, FILE_BEGIN) != 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
      DWORD wrote = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      ok = WriteFile(h, bytes.data() + done, want, &wrote, nullptr) != 0 && wrote > 0;
      done += wrote;
    }
    ok = ok && SetEndOfFile(h) != 0 && FlushFileBuffers(h) != 0;
    // The handle is closed even after a failed step; true needs every step and the close to
    // succeed.
    return CloseHandle(h) != 0 && ok;
  }

  // Searches only the given folder, not its subfolders; entries that are folders are skipped even
  // when named like journals, and the list is sorted so journals come in a fixed order.
  std::vector<fs::path> ListJournals(const fs::path& folder) override {
    std::vector<fs::path> found;
    if (folder.empty()) return found;  // no state folder on Windows
    WIN32_FIND_DATAW entry;
    // FindExInfoBasic leaves out the short 8.3 name, which the match does not use.
    const HANDLE find = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, 0);
    // A folder that cannot be searched gives an empty list.
    if (find == INVALID_HANDLE_VALUE) return found;
    do {
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
          IsWorkName(entry.cFileName, kJournalEnd))
        found.push_back(folder / entry.cFileName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    std::sort(found.begin(), found.end());
    return found;
  }

  // Reads in 64 KiB chunks; a read failure, the end of the file, or a chunk that would take the
  // total past kMaxJournalBytes ends the loop, and the bytes read before it are returned.
  std::optional<std::vector<std::uint8_t>> ReadJournal(const fs::path& journal) override {
    // Shared with nobody: a journal its writer still has open refuses this.
    const HANDLE h = CreateFileW(journal.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(h, chunk, sizeof chunk, &got, nullptr) || got == 0 ||
          bytes.size() + got > kMaxJournalBytes)
        break;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    CloseHandle(h);
    return bytes;
  }

  // Only checks that both names exist.
  bool CopyPermissions(const fs::path& from, const fs::path& to) override {
    // Windows keeps no permission bits beyond the read-only attribute, and a
    // read-only file was refused before.
    return GetFileAttributesW(from.c_str()) != INVALID_FILE_ATTRIBUTES &&
           GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // Puts from in place of to. ReplaceFileW takes the file being replaced first and its replacement
  // second, and REPLACEFILE_IGNORE_MERGE_ERRORS lets the replacement go on when attributes or
  // lists cannot be merged.
  bool Rename(const fs::path& from, const fs::path& to) override {
    // ReplaceFileW keeps what makes the old file the file it is: its
    // creation time, access control lists, attributes and streams. A name
    // that holds no file yet simply takes the new one.
    if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                          nullptr, nullptr) != 0;
    }
    // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk; without
    // MOVEFILE_REPLACE_EXISTING, a file that took the name in between makes this fail.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  }

  // Opened with no access rights, only to read the file's information; a file that cannot be
  // opened, or whose information cannot be had, counts as having one name, so the answer is true.
  bool ReplacementKeepsIdentity(const fs::path& target) override {
    // A file with other names (hard links) would keep its old content under
    // them: written in place instead, where Windows can.
    const HANDLE h = CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    BY_HANDLE_FILE_INFORMATION info;
    const bool single = !GetFileInformationByHandle(h, &info) || info.nNumberOfLinks <= 1;
    CloseHandle(h);
    return single;
  }

  // True only when the file was deleted; a name that holds no file gives false.
  bool Remove(const fs::path& path) override { return DeleteFileW(path.c_str()) != 0; }

 private:
  // "<name>.quenda-<pid>-<n>-<r><end>" beside target, made new and shared
  // with nobody while it is written.
  static std::unique_ptr<TempFile> CreateWorkFile(const fs::path& target, std::wstring_view end) {
    // The counter and a per-thread random number give each try a new name; at most 32 tries, and
    // only a taken name leads to another.
    static std::atomic<unsigned> counter{0};
    thread_local std::minstd_rand random{std::random_device{}()};
    // The target's name is cut to 120 characters to keep the work name short. Example: "song.flac"
    // in process 4100 with the counter at 0 gives "song.flac.quenda-4100-0-<r>.tmp".
    const std::wstring stem = target.filename().wstring().substr(0, 120) + L".quenda-";
    for (int attempt = 0; attempt < 32; ++attempt) {
      const fs::path candidate =
          target.parent_path() /
          (stem + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) +
           L"-" + std::to_wstring(random()) + std::wstring(end));
      // CREATE_NEW fails on a taken name instead of opening it, and share mode 0 keeps every other
      // opener out while the handle is open.
      const HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) return std::make_unique<HandleTempFile>(h, candidate);
      // Any failure other than a taken name, such as missing rights, ends the tries.
      if (GetLastError() != ERROR_FILE_EXISTS) return nullptr;
    }
    return nullptr;
  }
};

}  // namespace

bool FileOps::SetNewFilePermissions(const fs::path& path) {
  // A file takes the folder's inherited access rights when it is created,
  // and the temporary file was created in the target's folder.
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

RenameResult FileOps::RenameNoReplace(const fs::path& from, const fs::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING a taken name is refused; without
  // MOVEFILE_COPY_ALLOWED the file is never copied, only renamed. Write
  // through, as Windows has no folder to flush afterwards.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0)
    return RenameResult::Renamed;
  // The error MoveFileExW left decides the result.
  switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return RenameResult::NameTaken;
    case ERROR_FILE_NOT_FOUND:
    // A missing folder on either path counts as the source gone too.
    case ERROR_PATH_NOT_FOUND:
      return RenameResult::SourceGone;
    default:
      return RenameResult::Failed;
  }
}

std::unique_ptr<ByteSource> OpenListedFileSource(const fs::path& path, OpenStatus* status) {
  // Opening is no quicker with what the listing knows.
  return OpenFileSource(path, status);
}

// status may be null, and the result then goes to dummy.
std::unique_ptr<ByteSource> OpenFileSource(const fs::path& path, OpenStatus* status) {
  OpenStatus dummy;
  OpenStatus& result = status ? *status : dummy;
  const HANDLE h = OpenRead(path);
  if (h == INVALID_HANDLE_VALUE) {
    // Folders do not open without backup semantics.
    const DWORD attrs = GetFileAttributesW(path.c_str());
    result = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)
                 ? OpenStatus::Folder
                 : OpenStatus::Failed;
    return nullptr;
  }
  // Only a handle of disk type passes; a pipe, console or other character device that opened is
  // closed and reported NotRegular.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    result = OpenStatus::NotRegular;
    return nullptr;
  }
  result = OpenStatus::Opened;
  return std::make_unique<HandleSource>(h);
}

// True for either kind of work name, a temporary file or a journal.
bool IsRewriteTempName(const fs::path& fileName) {
  const std::wstring_view name = fileName.native();
  return IsWorkName(name, kTempEnd) || IsWorkName(name, kJournalEnd);
}

// One Win32FileOps for the process, made on first use; a function-local static is initialized only
// once, even when threads call here at the same time.
FileOps& SystemFileOps() {
  static Win32FileOps ops;
  return ops;
}

}  // namespace quenda
