#include "platform/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quenda {

namespace fs = std::filesystem;

namespace {

// Two threads: opening a file costs several system calls, more than the
// reader spends on a file once its bytes are in memory.
constexpr std::size_t kThreads = 2;
constexpr std::size_t kBatchSize = 16;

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

 private:
  std::unique_ptr<ByteSource> file_;
  std::vector<Part> parts_;
};

}  // namespace

ReadAhead::ReadAhead(const std::vector<fs::path>& paths, std::function<bool(const fs::path&)> wanted,
                     std::vector<Region> regions, std::size_t depth)
    : paths_(paths),
      wanted_(std::move(wanted)),
      regions_(std::move(regions)),
      depthBatches_(std::max<std::size_t>(2, depth / kBatchSize)),
      slots_(paths.size()),
      batches_((paths.size() + kBatchSize - 1) / kBatchSize, Batch::Open) {
  const std::size_t threads = std::min(kThreads, batches_.size());
  for (std::size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { Run(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  readerMoved_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ReadAhead::Fill(std::size_t batch) {
  const std::size_t end = std::min(paths_.size(), (batch + 1) * kBatchSize);
  for (std::size_t i = batch * kBatchSize; i < end; ++i) {
    Slot& slot = slots_[i];
    try {
      if (!wanted_(paths_[i])) continue;
      std::unique_ptr<ByteSource> file = OpenFileSource(paths_[i], &slot.status);
      slot.opened = true;
      if (!file) continue;
      std::vector<PrefetchedSource::Part> parts;
      for (const Region& r : regions_) {
        PrefetchedSource::Part part{r.offset, r.size, std::vector<std::uint8_t>(r.size)};
        if (const auto got = file->ReadCachedAt(r.offset, part.bytes)) {
          part.bytes.resize(*got);
          parts.push_back(std::move(part));
        }
      }
      slot.source = std::make_unique<PrefetchedSource>(std::move(file), std::move(parts));
    } catch (...) {
      // Out of memory, most likely: the reader opens this one itself.
      slot = Slot{};
    }
  }
}

void ReadAhead::ClearBatch(std::size_t batch) {
  const std::size_t end = std::min(paths_.size(), (batch + 1) * kBatchSize);
  for (std::size_t i = batch * kBatchSize; i < end; ++i) slots_[i] = Slot{};
}

void ReadAhead::Run() {
  // Below the reader's thread, which in the window also takes the input
  // between files: on a busy machine it gets the processor first, and these
  // threads run while it would otherwise wait for them.
  YieldToOtherThreads();
  for (;;) {
    std::size_t batch;
    {
      std::unique_lock lock(mutex_);
      for (;;) {
        if (stop_ || nextBatch_ >= batches_.size()) return;
        if (batches_[nextBatch_] != Batch::Open) {
          ++nextBatch_;  // the reader took it over
          continue;
        }
        if (nextBatch_ < firstKept_ + depthBatches_) break;
        // Full: wait until the reader is through half of what is open.
        resumeAt_ = nextBatch_ + 1 - depthBatches_ / 2;
        ++threadsWaiting_;
        readerMoved_.wait(lock, [&] { return stop_ || firstKept_ >= resumeAt_; });
        --threadsWaiting_;
      }
      batch = nextBatch_++;
      batches_[batch] = Batch::Claimed;
    }
    Fill(batch);
    bool wake = false;
    bool passedOver = false;
    {
      std::lock_guard lock(mutex_);
      if (batch < firstKept_) {
        passedOver = true;
      } else {
        batches_[batch] = Batch::Ready;
        wake = readerWaiting_;
      }
    }
    // A batch the reader went past is closed here, not kept open.
    if (passedOver) ClearBatch(batch);
    if (wake) batchReady_.notify_one();
  }
}

std::unique_ptr<ByteSource> ReadAhead::Take(std::size_t index, OpenStatus* status) {
  if (index >= paths_.size()) {
    if (status) *status = OpenStatus::Failed;
    return nullptr;
  }
  const std::size_t batch = index / kBatchSize;
  if (batch != readerBatch_) {
    if (readerBatch_ != static_cast<std::size_t>(-1) && batch < readerBatch_) {
      // Taken out of order: what was opened ahead for it is gone.
      return OpenFileSource(paths_[index], status);
    }
    std::vector<std::size_t> toClear;
    {
      std::unique_lock lock(mutex_);
      // Everything before this batch is done with; batches still being
      // filled are closed by their thread.
      for (std::size_t b = firstKept_; b < batch; ++b) {
        if (batches_[b] == Batch::Ready || batches_[b] == Batch::Reader) toClear.push_back(b);
        if (batches_[b] == Batch::Open) batches_[b] = Batch::Reader;
      }
      firstKept_ = batch;
      if (batches_[batch] == Batch::Open) {
        // The threads have not come to it: the reader opens its files.
        batches_[batch] = Batch::Reader;
      } else if (batches_[batch] == Batch::Claimed) {
        readerWaiting_ = true;
        batchReady_.wait(lock, [&] { return batches_[batch] == Batch::Ready; });
        readerWaiting_ = false;
      }
      if (threadsWaiting_ > 0 && firstKept_ >= resumeAt_) readerMoved_.notify_all();
    }
    for (std::size_t b : toClear) ClearBatch(b);
    readerBatch_ = batch;
    readerNext_ = batch * kBatchSize;
  } else if (index < readerNext_) {
    return OpenFileSource(paths_[index], status);
  }
  // Files of this batch passed over are closed now.
  for (std::size_t i = readerNext_; i < index; ++i) slots_[i].source.reset();
  readerNext_ = index + 1;

  Slot slot = std::move(slots_[index]);
  if (!slot.opened) return OpenFileSource(paths_[index], status);
  if (status) *status = slot.status;
  return std::move(slot.source);
}

}  // namespace quenda
