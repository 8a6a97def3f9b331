// The check's driver. The rows are shared out among the calling thread and
// helper threads by one counter: each thread checks a row's texts, opens its
// file and reads it whole at once when it is in memory; a file that is not
// is asked for from the disk and read once a few more have been asked for,
// so that a cold disk serves many reads at once. Only each sound image's
// hash is kept. Then the folders, the duplicates among files of equal
// hashes (read again to compare their bytes), and the order.
#include "check/check.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "check/check_kinds.h"
#include "check/duplicates.h"
#include "check/file_check.h"
#include "check/row_check.h"
#include "check/set_check.h"
#include "platform/path_text.h"
#include "platform/thread_priority.h"
#include "text/format.h"

namespace quenda {

namespace {

namespace fs = std::filesystem;
using check::Id;
using check::Raised;

// Files a thread has asked the disk for and not read yet.
constexpr std::size_t kFilesAsked = 16;
// How often the calling thread tells its progress and asks whether to stop.
constexpr auto kHookInterval = std::chrono::milliseconds(20);

const std::u16string& PathText(const TagList& list, std::size_t row) {
  return list.row(row).texts[kColFullPath];
}

// The threads besides the calling one: one less than there are
// processors, as the calling thread works too; at least one, for the disk.
std::size_t HelperCount() {
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(processors > 1 ? processors - 1 : 1, 1, 4);
}

Raised Unreadable(OpenStatus status) {
  return {Id::Unreadable,
          {},
          status == OpenStatus::Failed ? u"ファイルを開けません(なくなったか、読む権限がありません)"
                                       : u"ファイルではなくなっています(フォルダなど)"};
}

// What checking one row gave.
struct RowResult {
  std::vector<Raised> raised;
  std::uint64_t imageHash = 0;
  bool wholeImage = false;
  bool done = false;
};

// The rows' work, shared by the threads.
class Work {
 public:
  Work(const TagList& list, const CodePage& cp) : list_(list), cp_(cp), results_(list.size()) {}

  // Checks rows until none is left or Stop; between runs after each row
  // and may stop the work by returning false.
  void Run(const std::function<bool()>& between);
  void Stop() { stop_.store(true); }
  std::size_t Done() const { return done_.load(); }
  std::vector<RowResult>& results() { return results_; }

 private:
  // A file asked for from the disk.
  struct Asked {
    std::size_t row;
    std::unique_ptr<ByteSource> source;
  };

  // The row's texts, and its file when it is in memory; else asked.
  void Start(std::size_t row, std::uint8_t* buffer, std::deque<Asked>& asked);
  void Finish(Asked& file, std::uint8_t* buffer);
  void Checked(std::size_t row, std::span<const std::uint8_t> bytes, std::uint64_t size);
  void Completed(std::size_t row) {
    results_[row].done = true;
    done_.fetch_add(1);
  }
  // How many bytes of the file the check reads, and its size as opened
  // (nullopt where the source tells none: then what that read gives).
  static std::size_t Want(const ByteSource& source) {
    const std::optional<FileStamp> stamp = source.Stamp();
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(stamp ? stamp->size : check::kReadCap, check::kReadCap));
  }

  const TagList& list_;
  const CodePage& cp_;
  std::vector<RowResult> results_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> done_{0};
  std::atomic<bool> stop_{false};
};

void Work::Run(const std::function<bool()>& between) {
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(check::kReadCap);
  std::deque<Asked> asked;
  const std::size_t total = results_.size();
  while (!stop_.load()) {
    std::size_t row = total;
    if (asked.size() < kFilesAsked && next_.load() < total) row = next_.fetch_add(1);
    if (row < total) {
      Start(row, buffer.get(), asked);
    } else if (!asked.empty()) {
      Finish(asked.front(), buffer.get());
      asked.pop_front();
    } else {
      return;
    }
    if (between && !between()) Stop();
  }
}

void Work::Start(std::size_t row, std::uint8_t* buffer, std::deque<Asked>& asked) {
  const TagRow& r = list_.row(row);
  check::CheckRowTexts(r.texts, cp_, results_[row].raised);
  const std::u16string& path = r.texts[kColFullPath];
  if (!r.origin || path.empty()) {
    Completed(row);
    return;
  }
  // The file was a regular file when its row was read: opened without a
  // look at the path first, and checked once open as always.
  OpenStatus status = OpenStatus::Failed;
  std::unique_ptr<ByteSource> source = OpenListedFileSource(TextToPath(path), &status);
  if (!source) {
    results_[row].raised.push_back(Unreadable(status));
    Completed(row);
    return;
  }
  const std::size_t want = Want(*source);
  if (const auto got = source->ReadCachedAt(0, std::span(buffer, want))) {
    Checked(row, std::span(buffer, *got), source->Stamp() ? source->Stamp()->size : *got);
    Completed(row);
    return;
  }
  asked.push_back({row, std::move(source)});
}

void Work::Finish(Asked& file, std::uint8_t* buffer) {
  const std::size_t got = file.source->ReadAt(0, std::span(buffer, Want(*file.source)));
  const std::optional<FileStamp> stamp = file.source->Stamp();
  Checked(file.row, std::span(buffer, got), stamp ? stamp->size : got);
  file.source.reset();
  Completed(file.row);
}

void Work::Checked(std::size_t row, std::span<const std::uint8_t> bytes, std::uint64_t size) {
  check::FileFacts facts = check::CheckFileBytes(bytes, size);
  RowResult& result = results_[row];
  for (Raised& r : facts.raised) result.raised.push_back(std::move(r));
  result.wholeImage = facts.wholeImage;
  result.imageHash = facts.imageHash;
}

// Runs work on helper threads beside the calling thread. A helper's
// exception stops the work and is thrown by Rethrow.
class Threads {
 public:
  Threads(Work& work, std::size_t helpers) : work_(work) {
    for (std::size_t i = 0; i < helpers; ++i) {
      threads_.emplace_back([this] {
        LowerThreadPriority();
        try {
          work_.Run({});
        } catch (...) {
          const std::lock_guard lock(mutex_);
          if (!failure_) failure_ = std::current_exception();
          work_.Stop();
        }
      });
    }
  }
  // Stops the helpers where the calling thread's part threw.
  ~Threads() {
    if (!threads_.empty()) work_.Stop();
    Join();
  }
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;

  // Waits until the helpers ran out of rows, or were stopped.
  void Join() {
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }
  // After Join: the first helper's exception, if any.
  void Rethrow() {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  Work& work_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::exception_ptr failure_;
};

// A finding without its file, which the sorted findings get row by row.
Finding Make(std::size_t row, Raised raised) {
  const CheckKind& kind = check::KindOf(raised.id);
  std::sort(raised.columns.begin(), raised.columns.end());
  return {std::string(kind.code),    kind.severity, row, {}, std::move(raised.columns),
          std::move(raised.message)};
}

void FolderFindings(const TagList& list, std::vector<Finding>& out) {
  std::unordered_map<std::u16string_view, std::vector<check::FolderRow>> folders;
  for (std::size_t r = 0; r < list.size(); ++r) {
    const std::u16string& path = PathText(list, r);
    if (!path.empty()) folders[check::FolderOf(path)].push_back({r, &list.row(r).texts});
  }
  std::vector<std::pair<std::size_t, Raised>> raised;
  for (const auto& [folder, rows] : folders) {
    raised.clear();
    check::CheckFolder(rows, raised);
    for (auto& [i, r] : raised) out.push_back(Make(rows[i].row, std::move(r)));
  }
}

// The name of another file for a message: its name when it is in the same
// folder, else its full path.
std::u16string OtherName(const TagList& list, std::size_t row, std::size_t other) {
  const std::u16string& path = PathText(list, other);
  if (check::FolderOf(path) == check::FolderOf(PathText(list, row)))
    return FileNameText(TextToPath(path));
  return path;
}

void DuplicateFindings(const TagList& list, std::vector<check::ImageHash> hashes,
                       std::vector<Finding>& out) {
  const auto read = [&list](std::size_t row, std::vector<std::uint8_t>& image) {
    const auto source = OpenListedFileSource(TextToPath(PathText(list, row)));
    if (!source) return false;
    image.resize(check::kSoundImageEnd - check::kSoundImageFirst);
    return source->ReadAt(check::kSoundImageFirst, image) == image.size();
  };
  const auto sameFile = [&list](std::size_t a, std::size_t b) {
    return PathText(list, a) == PathText(list, b);
  };
  constexpr std::size_t kNamed = 3;
  for (const std::vector<std::size_t>& group :
       check::DuplicateGroups(std::move(hashes), read, sameFile)) {
    for (const std::size_t row : group) {
      std::u16string names;
      std::size_t named = 0;
      for (const std::size_t other : group) {
        if (other == row || named == kNamed) continue;
        names += (named++ == 0 ? u"" : u"、") + OtherName(list, row, other);
      }
      if (group.size() - 1 > named)
        names += u" ほか" + Decimal(static_cast<std::int64_t>(group.size() - 1 - named)) + u"件";
      out.push_back(Make(
          row, {Id::Duplicate, {}, u"サウンドイメージ(0x100〜0x101FF)が次のファイルと同じです: " + names}));
    }
  }
}

}  // namespace

std::vector<Finding> CheckList(const TagList& list, const CodePage& cp, const CheckHooks& hooks) {
  const std::size_t total = list.size();
  Work work(list, cp);
  bool stopped = false;
  {
    Threads helpers(work, total > 1 ? HelperCount() : 0);
    // The hooks are the calling thread's: now and then, and after its
    // first row.
    auto last = std::chrono::steady_clock::now() - kHookInterval;
    work.Run([&] {
      const auto now = std::chrono::steady_clock::now();
      if (now - last < kHookInterval) return true;
      last = now;
      if (hooks.progress) hooks.progress(work.Done(), total);
      stopped = hooks.stop && hooks.stop();
      return !stopped;
    });
    helpers.Join();
    helpers.Rethrow();
  }
  if (!stopped && hooks.progress) hooks.progress(total, total);

  std::vector<Finding> out;
  std::vector<check::ImageHash> hashes;
  std::vector<RowResult>& results = work.results();
  for (std::size_t r = 0; r < total; ++r) {
    RowResult& result = results[r];
    if (!result.done) continue;
    for (Raised& f : result.raised) out.push_back(Make(r, std::move(f)));
    if (result.wholeImage) hashes.push_back({result.imageHash, r});
  }
  if (!stopped) {
    FolderFindings(list, out);
    DuplicateFindings(list, std::move(hashes), out);
  }
  std::sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.row, a.code, a.columns, a.message) <
           std::tie(b.row, b.code, b.columns, b.message);
  });
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i].file = i > 0 && out[i - 1].row == out[i].row ? out[i - 1].file
                                                        : TextToPath(PathText(list, out[i].row));
  }
  return out;
}

std::u16string_view SeverityText(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return u"エラー";
    case Severity::Warning:
      return u"警告";
    case Severity::Note:
      break;
  }
  return u"注意";
}

std::span<const CheckKind> CheckKinds() {
  return check::kKinds;
}

}  // namespace quenda
