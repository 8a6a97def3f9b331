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
constexpr std::size_t kFilesAsked = 64;
// How often the calling thread tells its progress and asks whether to stop.
constexpr auto kHookInterval = std::chrono::milliseconds(20);

std::u16string_view PathText(const TagList& list, std::size_t row) {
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
  std::vector<Finding> findings;  // raised, in order, once all are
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
  // How many bytes of the file the check reads: the whole file as it was
  // opened, up to kReadCap; kReadCap where the source tells no size (the
  // read then tells it).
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
  const std::u16string_view path = r.texts[kColFullPath];
  // A member of an archive is checked by its texts and its set alone: its
  // bytes are inside the archive, and its full path names no file.
  if (!r.origin || path.empty() || r.InArchive()) {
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
  if (const auto got = source->ReadCachedAt(0, std::span(buffer, Want(*source)))) {
    const std::optional<FileStamp> stamp = source->Stamp();
    Checked(row, std::span(buffer, *got), stamp ? stamp->size : *got);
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

// Runs a job (Work, ForEach) on helper threads beside the calling thread.
// A helper's exception stops the job and is thrown by Finish.
template <typename Job>
class Helpers {
 public:
  Helpers(Job& job, std::size_t count) : job_(job) {
    for (std::size_t i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        LowerThreadPriority();
        try {
          job_.Run({});
        } catch (...) {
          const std::lock_guard lock(mutex_);
          if (!failure_) failure_ = std::current_exception();
          job_.Stop();
        }
      });
    }
  }
  // Stops the helpers where the calling thread's part threw.
  ~Helpers() {
    if (!threads_.empty()) job_.Stop();
    Join();
  }
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

  // Waits until the helpers ran out of work, or were stopped; then throws
  // the first exception of a helper, if any.
  void Finish() {
    Join();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void Join() {
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  Job& job_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::exception_ptr failure_;
};

// body(0) to body(count - 1), shared out among the calling thread and
// helpers by one counter.
class ForEach {
 public:
  ForEach(std::size_t count, std::function<void(std::size_t)> body)
      : count_(count), body_(std::move(body)) {}

  void Run(const std::function<bool()>& /*between*/) {
    for (std::size_t i = next_.fetch_add(1); i < count_ && !stop_.load(); i = next_.fetch_add(1))
      body_(i);
  }
  void Stop() { stop_.store(true); }

 private:
  std::size_t count_;
  std::function<void(std::size_t)> body_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
};

void InParallel(std::size_t count, std::size_t helpers,
                const std::function<void(std::size_t)>& body) {
  ForEach work(count, body);
  Helpers<ForEach> threads(work, std::min(helpers, count > 0 ? count - 1 : 0));
  work.Run({});
  threads.Finish();
}

// The row's findings in order, each with the row's file.
void Finish(const TagList& list, std::size_t row, RowResult& result) {
  std::vector<Raised>& raised = result.raised;
  for (Raised& r : raised) std::sort(r.columns.begin(), r.columns.end());
  std::sort(raised.begin(), raised.end(), [](const Raised& a, const Raised& b) {
    return std::tie(check::KindOf(a.id).code, a.columns, a.message) <
           std::tie(check::KindOf(b.id).code, b.columns, b.message);
  });
  result.findings.reserve(raised.size());
  const fs::path file = raised.empty() ? fs::path() : TextToPath(PathText(list, row));
  for (Raised& r : raised) {
    const CheckKind& kind = check::KindOf(r.id);
    result.findings.push_back({std::string(kind.code), kind.severity, row, file,
                               std::move(r.columns), std::move(r.message)});
  }
  raised.clear();
}

// The name of another file for a message: its name when it is in the same
// folder, else its full path.
std::u16string OtherName(const TagList& list, std::size_t row, std::size_t other) {
  const std::u16string_view path = PathText(list, other);
  if (check::FolderOf(path) == check::FolderOf(PathText(list, row)))
    return FileNameText(TextToPath(path));
  return std::u16string(path);
}

void DuplicateFindings(const TagList& list, std::vector<check::ImageHash> hashes,
                       std::vector<std::pair<std::size_t, Raised>>& out) {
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
        if (named++ > 0) names += u'、';
        names += OtherName(list, row, other);
      }
      if (group.size() - 1 > named)
        names += u" ほか" + Decimal(static_cast<std::int64_t>(group.size() - 1 - named)) + u"件";
      out.push_back({row,
                     {Id::Duplicate,
                      {},
                      u"サウンドイメージ(0x100〜0x101FF)が次のファイルと同じです: " + names}});
    }
  }
}

// The rows of each folder against each other, in parallel with the
// files against each other: each row belongs to one folder, and the
// duplicates go aside until all are found.
void SetFindings(const TagList& list, std::vector<RowResult>& results, std::size_t helpers) {
  std::unordered_map<std::u16string_view, std::vector<check::FolderRow>> byFolder;
  std::vector<check::ImageHash> hashes;
  for (std::size_t r = 0; r < list.size(); ++r) {
    const std::u16string_view path = PathText(list, r);
    if (!path.empty()) byFolder[check::FolderOf(path)].push_back({r, &list.row(r).texts});
    if (results[r].wholeImage) hashes.push_back({results[r].imageHash, r});
  }
  std::vector<const std::vector<check::FolderRow>*> folders;
  for (const auto& [folder, rows] : byFolder) {
    if (rows.size() > 1) folders.push_back(&rows);
  }
  std::vector<std::pair<std::size_t, Raised>> duplicates;
  InParallel(folders.size() + 1, helpers, [&](std::size_t task) {
    if (task == 0) {
      DuplicateFindings(list, std::move(hashes), duplicates);
      return;
    }
    const std::vector<check::FolderRow>& rows = *folders[task - 1];
    std::vector<std::pair<std::size_t, Raised>> raised;
    check::CheckFolder(rows, raised);
    for (auto& [i, r] : raised) results[rows[i].row].raised.push_back(std::move(r));
  });
  for (auto& [row, r] : duplicates) results[row].raised.push_back(std::move(r));
}

}  // namespace

std::vector<Finding> CheckList(const TagList& list, const CodePage& cp, const CheckHooks& hooks) {
  const std::size_t total = list.size();
  const std::size_t helpers = total > 1 ? HelperCount() : 0;
  Work work(list, cp);
  // The hooks are the calling thread's: once before any row (the helpers
  // may take every row before this thread takes one), then now and then.
  if (hooks.progress) hooks.progress(0, total);
  bool stopped = hooks.stop && hooks.stop();
  if (!stopped) {
    Helpers<Work> threads(work, helpers);
    auto last = std::chrono::steady_clock::now();
    work.Run([&] {
      const auto now = std::chrono::steady_clock::now();
      if (now - last < kHookInterval) return true;
      last = now;
      if (hooks.progress) hooks.progress(work.Done(), total);
      stopped = hooks.stop && hooks.stop();
      return !stopped;
    });
    threads.Finish();
  }
  if (!stopped && hooks.progress) hooks.progress(total, total);

  std::vector<RowResult>& results = work.results();
  if (!stopped) SetFindings(list, results, helpers);
  InParallel(total, helpers, [&](std::size_t r) {
    if (results[r].done) Finish(list, r, results[r]);
  });
  std::size_t count = 0;
  for (const RowResult& result : results) count += result.findings.size();
  std::vector<Finding> out;
  out.reserve(count);
  for (RowResult& result : results) {
    for (Finding& f : result.findings) out.push_back(std::move(f));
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
