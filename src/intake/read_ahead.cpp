#include "intake/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/thread_priority.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

// One thread less than there are processors, the reader's being one of them:
// more would take turns with the reader and with each other. At least one,
// for the disk's sake; a few are enough to keep the reader fed.
std::size_t ThreadCount() {
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(processors > 1 ? processors - 1 : 1, 1, 4);
}

// How many files in front of the reader the threads leave to it.
constexpr std::size_t kReaderMargin = 4;

// An opened file with some regions already read. A region shorter than asked
// for ended at the end of the file.
class PrefetchedSource : public ByteSource {
 public:
  struct Part {
    std::uint64_t offset;
    std::size_t asked;
    std::vector<std::uint8_t> bytes;
  };

  PrefetchedSource(std::unique_ptr<ByteSource> file, std::vector<Part> parts)
      : file_(std::move(file)), parts_(std::move(parts)) {}

  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    for (const Part& p : parts_) {
      if (offset < p.offset) continue;
      const std::uint64_t from = offset - p.offset;
      const bool inside = from + out.size() <= p.bytes.size();
      const bool toEnd = p.bytes.size() < p.asked && from <= p.bytes.size();
      if (!inside && !toEnd) continue;
      const std::size_t n =
          std::min<std::size_t>(out.size(), p.bytes.size() - static_cast<std::size_t>(from));
      if (n > 0) std::memcpy(out.data(), p.bytes.data() + from, n);
      return n;
    }
    return file_->ReadAt(offset, out);
  }

  std::optional<std::size_t> ReadCachedAt(std::uint64_t offset,
                                          std::span<std::uint8_t> out) override {
    return file_->ReadCachedAt(offset, out);
  }
  std::optional<FileStamp> Stamp() const override { return file_->Stamp(); }

 private:
  std::unique_ptr<ByteSource> file_;
  std::vector<Part> parts_;
};

}  // namespace

ReadAheadFiles::ReadAheadFiles(const std::vector<fs::path>& paths,
                               std::function<bool(const fs::path&)> wanted,
                               std::vector<Region> regions, std::size_t depth,
                               const std::vector<bool>* listed)
    : paths_(paths),
      wanted_(std::move(wanted)),
      regions_(std::move(regions)),
      depth_(std::max<std::size_t>(2, depth)),
      listed_(listed != nullptr && listed->size() == paths.size() ? listed : nullptr),
      slots_(std::make_unique<Slot[]>(paths.size())) {}

ReadAheadFiles::~ReadAheadFiles() {
  Stop();
}

void ReadAheadFiles::Start() {
  const std::size_t threads = std::min(ThreadCount(), paths_.size());
  for (std::size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { Run(); });
}

void ReadAheadFiles::Stop() {
  stop_.store(true);
  { std::lock_guard lock(mutex_); }
  readerMoved_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void ReadAheadFiles::Fill(std::size_t index) {
  Slot& slot = slots_[index];
  try {
    if (!wanted_(paths_[index])) return;
    OpenedFile opened = Open(index);
    slot.status = opened.status;
    slot.opened = true;
    std::unique_ptr<ByteSource> file = std::move(opened.source);
    if (!file) return;
    std::vector<PrefetchedSource::Part> parts;
    for (const Region& r : regions_) {
      PrefetchedSource::Part part{r.offset, r.size, std::vector<std::uint8_t>(r.size)};
      if (const auto got = file->ReadCachedAt(r.offset, part.bytes)) {
        part.bytes.resize(*got);
        parts.push_back(std::move(part));
      }
    }
    const bool allInMemory = parts.size() == regions_.size();
    slot.source = std::make_unique<PrefetchedSource>(std::move(file), std::move(parts));
    // Bytes still on their way from the disk are waited for by the reader,
    // not here: these threads go on opening files and asking for more.
    if (allInMemory) {
      PrepareAhead(index, {std::move(slot.source), slot.status});
      slot.prepared = true;
    }
  } catch (...) {
    // Out of memory, most likely: the reader opens this one itself.
    slot.source.reset();
    slot.opened = false;
  }
}

void ReadAheadFiles::Run() {
  // Below the reader's thread, which in the window also takes the input
  // between files: on a busy machine it gets the processor first, and opens
  // the files these threads did not come to.
  LowerThreadPriority();
  const std::size_t count = paths_.size();
  for (;;) {
    if (stop_.load()) return;
    const std::size_t next = nextClaim_.load();
    if (next >= count) return;
    if (next >= readerAt_.load() + depth_) {
      // Far enough ahead: sleep until the reader is through half of it.
      std::unique_lock lock(mutex_);
      threadsWaiting_.fetch_add(1);
      readerMoved_.wait(lock, [&] {
        return stop_.load() || nextClaim_.load() + depth_ / 2 < readerAt_.load() + depth_;
      });
      threadsWaiting_.fetch_sub(1);
      continue;
    }
    if (!ClaimAndFill()) return;
  }
}

bool ReadAheadFiles::ClaimAndFill() {
  const std::size_t index = nextClaim_.fetch_add(1);
  if (index >= paths_.size()) return false;
  // Files right in front of the reader are left to it: it would be there
  // before a thread was through with them.
  if (index < readerAt_.load() + kReaderMargin) return true;
  Slot& slot = slots_[index];
  // Busy before the claim: a reader that sees the claim sees this too.
  slot.busy.store(true);
  std::uint8_t state = kOpen;
  if (!slot.state.compare_exchange_strong(state, kClaimed)) {
    slot.busy.store(false);
    return true;  // the reader has it
  }
  Fill(index);
  state = kClaimed;
  if (!slot.state.compare_exchange_strong(state, kReady)) {
    // The reader went on without it.
    slot.source.reset();
    if (slot.prepared) DropPrepared(index);
  }
  slot.busy.store(false);
  return true;
}

bool ReadAheadFiles::HelpAhead() {
  const std::size_t next = nextClaim_.load();
  if (next >= paths_.size() || next >= readerAt_.load() + depth_) return false;
  return ClaimAndFill();
}

void ReadAheadFiles::PassOver(std::size_t index) {
  // A file still being opened is closed by its thread, which finds it Taken.
  Slot& slot = slots_[index];
  if (slot.state.exchange(kTaken) == kReady) {
    slot.source.reset();
    if (slot.prepared) DropPrepared(index);
  }
}

bool ReadAheadFiles::AwaitReady(std::size_t index) {
  std::atomic<std::uint8_t>& state = slots_[index].state;
  // Opening a file in the cache takes microseconds; a thread that takes
  // longer waits for the disk or for the processor, and the reader is
  // quicker opening the file itself.
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
  for (unsigned spin = 1; state.load() == kClaimed; ++spin) {
    // Rather than spin, the reader prepares a file further on, as the
    // threads do: with as many threads as processors, the one that waits
    // would otherwise leave its processor idle.
    const bool helped = HelpAhead();
    if ((helped || spin % 64 == 0) && std::chrono::steady_clock::now() >= until) {
      std::uint8_t claimed = kClaimed;
      if (state.compare_exchange_strong(claimed, kTaken)) return false;
    }
  }
  return true;
}

OpenedFile ReadAheadFiles::Open(std::size_t index) const {
  OpenedFile file;
  file.source = listed_ && (*listed_)[index] ? OpenListedFileSource(paths_[index], &file.status)
                                             : OpenFileSource(paths_[index], &file.status);
  return file;
}

ReadAheadFiles::Slot* ReadAheadFiles::Arrive(std::size_t index) {
  readerAt_.store(index);
  if (threadsWaiting_.load() > 0 && nextClaim_.load() + depth_ / 2 < index + depth_) {
    std::lock_guard lock(mutex_);
    readerMoved_.notify_all();
  }
  for (std::size_t i = readerNext_; i < index; ++i) PassOver(i);
  readerNext_ = index + 1;

  Slot& slot = slots_[index];
  std::uint8_t state = kOpen;
  // No thread came to it: quicker to open it here than to wait.
  if (slot.state.compare_exchange_strong(state, kTaken)) return nullptr;
  if (state == kClaimed && !AwaitReady(index)) return nullptr;
  slot.state.store(kTaken);
  return &slot;
}

ReadAheadFiles::Taken ReadAheadFiles::TakeFile(std::size_t index) {
  // Taken out of order: what was opened ahead for it is gone.
  if (index < readerNext_) return {Open(index), false};

  Slot* slot = Arrive(index);
  if (slot == nullptr || !slot->opened) return {Open(index), false};
  if (slot->prepared) return {{nullptr, slot->status}, true};
  return {{std::move(slot->source), slot->status}, false};
}

}  // namespace quenda
