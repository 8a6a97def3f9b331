// Opening the files of a long list ahead of the thread that reads them, one
// by one and in order. A file read after another waits for the disk each
// time, and each open and read is a system call the reader pays for; opened
// ahead by threads of their own, with the bytes the reader will want taken
// from the system's cache or asked for from the disk, the disk serves many
// requests at once and the reader finds most bytes in memory.
#pragma once

#include <any>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "io/byte_source.h"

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
  //
  // With prepare, a thread that found all the regions of a file in the cache
  // also runs prepare on it, with what Take would have given, and keeps the
  // result for the reader: files in memory are then handled on all the
  // processors while the reader keeps their order. prepare must be safe to
  // run on several threads at once.
  using Prepare = std::function<std::any(const std::filesystem::path&, std::unique_ptr<ByteSource>,
                                         OpenStatus)>;
  //
  // listed, when given, tells for each path whether a folder listing showed
  // it as a regular file (OpenListedFileSource); it must outlive this object.
  ReadAhead(const std::vector<std::filesystem::path>& paths,
            std::function<bool(const std::filesystem::path&)> wanted, std::vector<Region> regions,
            std::size_t depth = kDefaultDepth, Prepare prepare = {},
            const std::vector<bool>* listed = nullptr);
  // Stops the threads; files opened and not taken are closed.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // What OpenFileSource(paths[index], status) gives; reads of the regions
  // are answered from memory where the bytes were read ahead. Indices are
  // taken in increasing order; files opened for indices passed over are
  // closed. A path that was not wanted is opened now, by the caller's thread.
  // When prepared is given and a thread already ran prepare on the file,
  // its result goes there instead and nullptr is returned; otherwise
  // prepared is left empty and the file is the caller's to handle.
  std::unique_ptr<ByteSource> Take(std::size_t index, OpenStatus* status = nullptr,
                                   std::any* prepared = nullptr);

 private:
  // A file's way through: Open (nobody has it), Claimed (a thread opens it),
  // Ready (opened, or not wanted), Taken (the reader has it, opens it itself
  // or went past it). The reader owns a slot it moved out of Open or Ready;
  // a thread whose claim the reader gave up on closes what it opened.
  enum State : std::uint8_t { kOpen, kClaimed, kReady, kTaken };
  struct Slot {
    std::atomic<std::uint8_t> state{kOpen};
    std::unique_ptr<ByteSource> source;
    OpenStatus status = OpenStatus::Failed;
    bool opened = false;  // false: the taker opens it
    std::any prepared;    // what prepare made of it, when it ran
  };

  void Run();
  void Fill(std::size_t index);
  // The reader's way to the file at index: the slot when a thread finished
  // it, else nullptr and the file is the reader's to open.
  Slot* Arrive(std::size_t index);
  std::unique_ptr<ByteSource> Open(std::size_t index, OpenStatus* status) const;
  // Closes what was opened ahead for a file the reader went past, unless a
  // thread still works on it; that thread closes it then.
  void PassOver(std::size_t index);
  // Waits a little for the thread that claimed the file to finish it. False
  // when it did not: the file is then the reader's to open, and the thread
  // closes what it opened.
  bool AwaitReady(std::size_t index);
  // Lowers the calling thread's priority below the other threads' (one
  // definition per system).
  static void YieldToOtherThreads();

  const std::vector<std::filesystem::path>& paths_;
  std::function<bool(const std::filesystem::path&)> wanted_;
  std::vector<Region> regions_;
  std::size_t depth_;
  Prepare prepare_;
  const std::vector<bool>* listed_;
  std::unique_ptr<Slot[]> slots_;

  // Each file is claimed on its own: when the reader comes to a file no
  // thread has claimed yet it opens the file itself instead of waiting, so a
  // busy machine that starves the threads never holds the reader up.
  std::atomic<std::size_t> nextClaim_{0};
  std::atomic<std::size_t> readerAt_{0};  // the reader takes nothing below it
  std::atomic<bool> stop_{false};

  // Only the threads sleep, once they got depth files ahead; the reader
  // never does.
  std::mutex mutex_;
  std::condition_variable readerMoved_;
  std::atomic<int> threadsWaiting_{0};
  std::vector<std::thread> threads_;

  // The reader's own: the next index it has not yet dealt with.
  std::size_t readerNext_ = 0;
};

}  // namespace quenda
