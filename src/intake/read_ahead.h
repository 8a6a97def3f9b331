// Opening the files of a long list ahead of the thread that reads them, one
// by one and in order. A file read after another waits for the disk each
// time, and each open and read is a system call the reader pays for; opened
// ahead by threads of their own, with the bytes the reader will want taken
// from the system's cache or asked for from the disk, the disk serves many
// requests at once and the reader finds most bytes in memory.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "io/byte_source.h"

namespace quenda {

// What opening a file gave: the source (empty unless status is Opened).
struct OpenedFile {
  std::unique_ptr<ByteSource> source;
  OpenStatus status = OpenStatus::Failed;
};

// The threads and the files they opened; ReadAhead below puts a result of
// the caller's type on top.
class ReadAheadFiles {
 public:
  struct Region {
    std::uint64_t offset;
    std::size_t size;
  };

  // How many files may be open ahead of the reader: enough to keep a disk
  // busy, few enough to stay far below the limit of open files.
  static constexpr std::size_t kDefaultDepth = 128;

  ReadAheadFiles(const ReadAheadFiles&) = delete;
  ReadAheadFiles& operator=(const ReadAheadFiles&) = delete;

 protected:
  ReadAheadFiles(const std::vector<std::filesystem::path>& paths,
                 std::function<bool(const std::filesystem::path&)> wanted,
                 std::vector<Region> regions, std::size_t depth, const std::vector<bool>* listed);
  virtual ~ReadAheadFiles();

  // Starts the threads; called once the derived object is whole, as the
  // threads call PrepareAhead.
  void Start();
  // Stops the threads; files opened and not taken are closed. Called before
  // the derived object goes, and again (doing nothing) by this destructor.
  void Stop();

  // Runs on a thread for a file whose regions were all in memory: what
  // Take would give for it, to be kept for the reader.
  virtual void PrepareAhead(std::size_t index, OpenedFile file) = 0;
  // The kept result of a file the reader went past.
  virtual void DropPrepared(std::size_t index) = 0;

  struct Taken {
    OpenedFile file;
    bool prepared = false;  // PrepareAhead ran: the result is kept instead
  };
  Taken TakeFile(std::size_t index);
  // Whether paths_[index] was taken and no thread uses it any more.
  bool Settled(std::size_t index) const {
    return index < readerNext_ && !slots_[index].busy.load();
  }

  const std::vector<std::filesystem::path>& paths_;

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
    bool opened = false;    // false: the taker opens it
    bool prepared = false;  // PrepareAhead ran on it
    // A thread may be using the path: from before its claim until it is
    // through with the file, whether the reader waited for it or not.
    std::atomic<bool> busy{false};
  };

  void Run();
  // Claims the next file no thread has claimed and opens it (Fill) unless it
  // is the reader's; false when every file was claimed.
  bool ClaimAndFill();
  // The reader's turn at ClaimAndFill while it waits: false, doing nothing,
  // when the threads went as far ahead as they may.
  bool HelpAhead();
  void Fill(std::size_t index);
  // The reader's way to the file at index: the slot when a thread finished
  // it, else nullptr and the file is the reader's to open.
  Slot* Arrive(std::size_t index);
  OpenedFile Open(std::size_t index) const;
  // Closes what was opened ahead for a file the reader went past, unless a
  // thread still works on it; that thread closes it then.
  void PassOver(std::size_t index);
  // Waits a little for the thread that claimed the file to finish it. False
  // when it did not: the file is then the reader's to open, and the thread
  // closes what it opened.
  bool AwaitReady(std::size_t index);

  std::function<bool(const std::filesystem::path&)> wanted_;
  std::vector<Region> regions_;
  std::size_t depth_;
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

// The files of paths opened ahead, each turned into a Result by prepare:
// on a read-ahead thread when the bytes the reader wants first (regions)
// were in the system's cache, else on the reader's thread when it takes the
// file. Either way the reader gets what prepare gives for the file, in the
// order it takes them.
template <typename Result>
class ReadAhead : private ReadAheadFiles {
 public:
  using ReadAheadFiles::kDefaultDepth;
  using ReadAheadFiles::Region;
  // Gets what OpenFileSource gives for the path (a source only when the
  // status is Opened); must be safe to run on several threads at once.
  using Prepare =
      std::function<Result(const std::filesystem::path&, std::unique_ptr<ByteSource>, OpenStatus)>;

  // Threads open, in list order, each path for which wanted is true, as
  // OpenFileSource does (regular files only, never blocking), and read the
  // regions of each file that are in the system's cache; the others are
  // asked for from the disk (ByteSource::ReadCachedAt). They stay at most
  // about depth paths ahead of the last one taken. paths must outlive this
  // object; wanted is called on those threads. listed, when given, tells
  // for each path whether a folder listing showed it as a regular file
  // (OpenListedFileSource); it must outlive this object too.
  ReadAhead(const std::vector<std::filesystem::path>& paths,
            std::function<bool(const std::filesystem::path&)> wanted, std::vector<Region> regions,
            Prepare prepare, std::size_t depth = kDefaultDepth,
            const std::vector<bool>* listed = nullptr)
      : ReadAheadFiles(paths, std::move(wanted), std::move(regions), depth, listed),
        prepare_(std::move(prepare)),
        results_(paths.size()) {
    Start();
  }
  ~ReadAhead() override { Stop(); }

  // Whether paths[index] was taken and is used by no thread any more: from
  // then on the caller may let the path go (a list of tens of thousands of
  // paths is a good part of a load's memory).
  using ReadAheadFiles::Settled;

  // What prepare gives for paths[index], which must be a path of the list.
  // Indices are taken in increasing order; files opened for indices passed
  // over are closed. A file that was not wanted, or taken out of order, is
  // opened now by the caller's thread.
  Result Take(std::size_t index) {
    Taken taken = TakeFile(index);
    if (taken.prepared) {
      Result result = std::move(*results_[index]);
      results_[index].reset();
      return result;
    }
    return prepare_(paths_[index], std::move(taken.file.source), taken.file.status);
  }

 private:
  void PrepareAhead(std::size_t index, OpenedFile file) override {
    results_[index].emplace(prepare_(paths_[index], std::move(file.source), file.status));
  }
  void DropPrepared(std::size_t index) override { results_[index].reset(); }

  Prepare prepare_;
  // Made on the threads and taken by the reader. Kept in place rather than
  // each in an allocation of its own: a block allocated on one thread and
  // freed on another makes the two take turns at the allocator's lock.
  std::vector<std::optional<Result>> results_;
};

}  // namespace quenda
