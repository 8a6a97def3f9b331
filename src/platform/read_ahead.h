// Opening the files of a long list ahead of the thread that reads them, one
// by one and in order. A file read after another waits for the disk each
// time, and each open and read is a system call the reader pays for; opened
// ahead by threads of their own, with the bytes the reader will want taken
// from the system's cache or asked for from the disk, the disk serves many
// requests at once and the reader finds most bytes in memory.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tags/byte_io.h"

namespace quenda {

class ReadAhead {
 public:
  struct Region {
    std::uint64_t offset;
    std::size_t size;
  };

  // How many files may be open ahead of the reader: enough to keep a disk
  // busy, few enough to stay far below the limit of open files.
  static constexpr std::size_t kDefaultDepth = 128;

  // Starts threads that open, in list order, each path for which wanted is
  // true, as OpenFileSource does (regular files only, never blocking), and
  // read the regions of each file that are in the system's cache; the others
  // are asked for from the disk (ByteSource::ReadCachedAt). They stay at most
  // about depth paths ahead of the last one taken. paths must outlive this
  // object; wanted is called on those threads.
  ReadAhead(const std::vector<std::filesystem::path>& paths,
            std::function<bool(const std::filesystem::path&)> wanted, std::vector<Region> regions,
            std::size_t depth = kDefaultDepth);
  // Stops the threads; files opened and not taken are closed.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // What OpenFileSource(paths[index], status) gives; reads of the regions
  // are answered from memory where the bytes were read ahead. Indices are
  // taken in increasing order; files opened for indices passed over are
  // closed. A path that was not wanted is opened now, by the caller's thread.
  std::unique_ptr<ByteSource> Take(std::size_t index, OpenStatus* status = nullptr);

 private:
  struct Slot {
    std::unique_ptr<ByteSource> source;
    OpenStatus status = OpenStatus::Failed;
    bool opened = false;  // false: the taker opens it
  };
  // Files are handed over in batches, so that the threads and the reader
  // meet once per batch instead of once per file.
  enum class Batch : std::uint8_t { Open, Claimed, Ready, Reader };

  void Run();
  void Fill(std::size_t batch);
  // Lowers the calling thread's priority below the other threads' (one
  // definition per system).
  static void YieldToOtherThreads();
  void ClearBatch(std::size_t batch);

  const std::vector<std::filesystem::path>& paths_;
  std::function<bool(const std::filesystem::path&)> wanted_;
  std::vector<Region> regions_;
  std::size_t depthBatches_;
  std::vector<Slot> slots_;

  std::mutex mutex_;
  std::condition_variable batchReady_;   // a batch became Ready
  std::condition_variable readerMoved_;  // the reader got further, or stop
  std::vector<Batch> batches_;
  std::size_t nextBatch_ = 0;  // the next batch a thread fills
  std::size_t firstKept_ = 0;  // batches below this are done with
  // Wake-ups cost more than opening a file, so each side is woken only when
  // it waits: the threads once half the depth is free again, the reader
  // once its batch is ready.
  std::size_t resumeAt_ = 0;  // waiting threads go on once firstKept_ reaches it
  int threadsWaiting_ = 0;
  bool readerWaiting_ = false;
  bool stop_ = false;
  std::vector<std::thread> threads_;

  // The reader's own: the batch it is in, and the next index there.
  std::size_t readerBatch_ = static_cast<std::size_t>(-1);
  std::size_t readerNext_ = 0;
};

}  // namespace quenda
