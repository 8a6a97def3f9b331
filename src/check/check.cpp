// The check's driver: the rows in order, their files read ahead on the
// read-ahead threads (each file opened once, read whole up to the end of its
// chunk and checked where it was read), then the folders and the duplicates.
#include "check/check.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "check/check_kinds.h"
#include "check/duplicates.h"
#include "check/file_check.h"
#include "check/row_check.h"
#include "check/set_check.h"
#include "check/texts.h"
#include "intake/read_ahead.h"
#include "platform/path_text.h"
#include "text/format.h"

namespace quenda {

namespace {

namespace fs = std::filesystem;
using check::Id;
using check::Raised;

// Buffers of kReadCap bytes, taken by the threads that read files and given
// back once their bytes are checked: a file of 66 kB read into fresh memory
// costs more in page faults than in the read.
class BufferPool {
 public:
  using Buffer = std::unique_ptr<std::uint8_t[]>;

  Buffer Take() {
    {
      const std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        Buffer b = std::move(free_.back());
        free_.pop_back();
        return b;
      }
    }
    return std::make_unique_for_overwrite<std::uint8_t[]>(check::kReadCap);
  }

  void Give(Buffer buffer) {
    if (!buffer) return;
    const std::lock_guard lock(mutex_);
    free_.push_back(std::move(buffer));
  }

 private:
  std::mutex mutex_;
  std::vector<Buffer> free_;
};

// What reading and checking one file gave.
struct FileRead {
  OpenStatus status = OpenStatus::Failed;
  check::FileFacts facts;
  BufferPool::Buffer bytes;  // the bytes read, while facts.wholeImage
};

FileRead ReadFile(std::unique_ptr<ByteSource> source, OpenStatus status, BufferPool& pool) {
  FileRead read;
  read.status = source ? OpenStatus::Opened : status;
  if (!source) return read;
  // The size as the file was opened; without it, what a read of the most
  // the check wants gives.
  const std::optional<FileStamp> stamp = source->Stamp();
  const std::uint64_t size = stamp ? stamp->size : check::kReadCap;
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, check::kReadCap));
  BufferPool::Buffer buffer = pool.Take();
  const std::size_t got = source->ReadAt(0, std::span(buffer.get(), want));
  read.facts = check::CheckFileBytes(std::span(buffer.get(), got), stamp ? size : got);
  if (read.facts.wholeImage) {
    read.bytes = std::move(buffer);
  } else {
    pool.Give(std::move(buffer));
  }
  return read;
}

Raised Unreadable(OpenStatus status) {
  return {Id::Unreadable,
          {},
          status == OpenStatus::Failed ? u"ファイルを開けません(なくなったか、読む権限がありません)"
                                       : u"ファイルではなくなっています(フォルダなど)"};
}

const std::u16string& PathText(const TagList& list, std::size_t row) {
  return list.row(row).texts[kColFullPath];
}

Finding Make(const TagList& list, std::size_t row, Raised raised) {
  const CheckKind& kind = check::KindOf(raised.id);
  std::sort(raised.columns.begin(), raised.columns.end());
  return {std::string(kind.code),         kind.severity,
          row,                            TextToPath(PathText(list, row)),
          std::move(raised.columns),      std::move(raised.message)};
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
    for (auto& [i, r] : raised) out.push_back(Make(list, rows[i].row, std::move(r)));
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

void DuplicateFindings(const TagList& list, const check::DuplicateImages& images,
                       std::vector<Finding>& out) {
  constexpr std::size_t kNamed = 3;
  for (const std::vector<std::size_t>& group : images.Groups()) {
    for (const std::size_t row : group) {
      std::u16string names;
      std::size_t named = 0;
      for (const std::size_t other : group) {
        if (other == row || named == kNamed) continue;
        names += (named++ == 0 ? u"" : u"、") + OtherName(list, row, other);
      }
      if (group.size() - 1 > named)
        names += u" ほか" + Decimal(static_cast<std::int64_t>(group.size() - 1 - named)) + u"件";
      out.push_back(
          Make(list, row,
               {Id::Duplicate, {}, u"サウンドイメージ(0x100〜0x101FF)が次のファイルと同じです: " + names}));
    }
  }
}

}  // namespace

std::vector<Finding> CheckList(const TagList& list, const CodePage& cp, const CheckHooks& hooks) {
  const std::size_t total = list.size();
  // The rows with a file, and their paths for the read-ahead threads.
  std::vector<fs::path> paths;
  std::vector<std::size_t> fileRows;
  for (std::size_t r = 0; r < total; ++r) {
    const TagRow& row = list.row(r);
    if (row.origin && !row.texts[kColFullPath].empty()) {
      paths.push_back(TextToPath(row.texts[kColFullPath]));
      fileRows.push_back(r);
    }
  }

  check::DuplicateImages images([&list](std::size_t row, std::vector<std::uint8_t>& image) {
    const auto source = OpenFileSource(TextToPath(PathText(list, row)));
    if (!source) return false;
    image.resize(check::kSoundImageEnd - check::kSoundImageFirst);
    return source->ReadAt(check::kSoundImageFirst, image) == image.size();
  });

  std::vector<Finding> out;
  bool stopped = false;
  {
    BufferPool pool;
    // The bytes the tag reader reads first are those asked for ahead, as in
    // a load; the rest of each file follows them on the disk.
    ReadAhead<FileRead> ahead(
        paths, [](const fs::path&) { return true; },
        {{0, kHeaderSize}, {kImageSize, kChunkSearchSize}},
        [&pool](const fs::path&, std::unique_ptr<ByteSource> source, OpenStatus status) {
          return ReadFile(std::move(source), status, pool);
        });

    std::size_t nextFile = 0;
    std::vector<Raised> raised;
    for (std::size_t r = 0; r < total && !stopped; ++r) {
      raised.clear();
      const TagRow& row = list.row(r);
      check::CheckRowTexts(row.texts, cp, raised);
      if (nextFile < fileRows.size() && fileRows[nextFile] == r) {
        FileRead read = ahead.Take(nextFile++);
        if (read.status != OpenStatus::Opened) raised.push_back(Unreadable(read.status));
        for (Raised& f : read.facts.raised) raised.push_back(std::move(f));
        if (read.facts.wholeImage) {
          const std::span<const std::uint8_t> image(
              read.bytes.get() + check::kSoundImageFirst,
              check::kSoundImageEnd - check::kSoundImageFirst);
          images.Add(r, read.facts.imageHash, image,
                     [&](std::size_t other) { return PathText(list, other) == PathText(list, r); });
          pool.Give(std::move(read.bytes));
        }
      }
      for (Raised& f : raised) out.push_back(Make(list, r, std::move(f)));
      if (hooks.progress) hooks.progress(r + 1, total);
      if (hooks.stop && hooks.stop()) stopped = true;
    }
  }

  if (!stopped) {
    FolderFindings(list, out);
    DuplicateFindings(list, images, out);
  }
  std::sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.row, a.code, a.columns, a.message) <
           std::tie(b.row, b.code, b.columns, b.message);
  });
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
