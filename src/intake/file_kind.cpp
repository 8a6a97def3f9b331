#include "intake/file_kind.h"

#include "tags/id666.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>

namespace quenda {

namespace fs = std::filesystem;

namespace {

// The longest magic compared; the plain test reads nothing more of a file.
constexpr std::size_t kHeadSize = 11;

// Classes a path by its extension: the part of the file name from its last
// "." on. All known extensions are three or four ASCII characters (".7z"),
// so anything else is rejected before lower-casing.
template <typename CharT>
FileKind KindByExtension(std::basic_string_view<CharT> path) {
  const auto isDelimiter = [](CharT c) {
    return c == CharT('/') || c == CharT(fs::path::preferred_separator);
  };
  std::size_t dot = std::basic_string_view<CharT>::npos;
  for (std::size_t i = path.size(); i-- > 0;) {
    if (isDelimiter(path[i])) break;
    if (path[i] == CharT('.')) {
      dot = i;
      break;
    }
  }
  if (dot == std::basic_string_view<CharT>::npos) return FileKind::Unknown;
  const std::size_t length = path.size() - dot;
  if (length != 4 && length != 3) return FileKind::Unknown;

  char ext[5] = {};
  for (std::size_t i = 0; i < length; ++i) {
    const CharT c = path[dot + i];
    if (c < CharT(0x20) || c > CharT(0x7E)) return FileKind::Unknown;
    char a = static_cast<char>(c);
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    ext[i] = a;
  }
  const std::string_view e(ext, length);
  if (e == ".m3u" || e == ".spl" || e == ".pls") return FileKind::Playlist;
  // An RSN file is a RAR archive of an SPC set under another name.
  if (e == ".rsn" || e == ".rar") return FileKind::Rar;
  if (e == ".zip" || e == ".7z") return FileKind::SevenZipOrZip;
  if (e == ".700" || e == ".7se") return FileKind::Spc700Named;
  if (e == ".spf") return FileKind::Spf;
  if (e == ".txt") return FileKind::TabText;
  return FileKind::Unknown;
}

bool StartsWith(const std::uint8_t* head, std::size_t got, std::string_view magic) {
  return got >= magic.size() && std::memcmp(head, magic.data(), magic.size()) == 0;
}

FileKind KindByHead(const std::uint8_t* head, std::size_t got) {
  if (StartsWith(head, got, "SNES-SPC700")) return FileKind::Spc;
  if (StartsWith(head, got, "MSCF")) return FileKind::Cabinet;
  if (StartsWith(head, got, "Rar!")) return FileKind::Rar;
  if (StartsWith(head, got, "7z")) return FileKind::SevenZipOrZip;
  if (StartsWith(head, got, "PK")) return FileKind::SevenZipOrZip;
  if (StartsWith(head, got, "ZSNES Save")) return FileKind::ZsnesState;
  return FileKind::Unknown;
}

// A file classed by its first bytes and kept open for the tag reader. The
// whole header is read at once, so the reader's read of it costs nothing.
class HeadSource : public ByteSource {
 public:
  explicit HeadSource(std::unique_ptr<ByteSource> file) : file_(std::move(file)) {
    size_ = file_->ReadAt(0, head_);
  }
  const std::uint8_t* head() const { return head_; }
  std::size_t size() const { return size_; }

  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // A header shorter than the buffer is the whole file.
    if (offset + out.size() <= size_ || (size_ < kHeaderSize && offset <= size_)) {
      const std::size_t n = std::min<std::size_t>(out.size(), size_ - offset);
      std::memcpy(out.data(), head_ + offset, n);
      return n;
    }
    return file_->ReadAt(offset, out);
  }
  std::optional<FileStamp> Stamp() const override { return file_->Stamp(); }

 private:
  std::unique_ptr<ByteSource> file_;
  std::uint8_t head_[kHeaderSize];
  std::size_t size_ = 0;
};

}  // namespace

std::optional<FileKind> KindByName(const fs::path& path) {
  using View = std::basic_string_view<fs::path::value_type>;
  const View native(path.native());
  // A rewrite's temporary file or journal holds a copy of an SPC file,
  // unfinished or left by a process that died; it is never a file of its
  // own. Those names end in ".tmp" or ".journal", which spares a folder load
  // taking every path apart.
  constexpr fs::path::value_type kTempEnd[] = {'.', 't', 'm', 'p', 0};
  constexpr fs::path::value_type kJournalEnd[] = {'.', 'j', 'o', 'u', 'r', 'n', 'a', 'l', 0};
  if ((native.ends_with(kTempEnd) || native.ends_with(kJournalEnd)) &&
      IsRewriteTempName(path.filename()))
    return FileKind::Unknown;
  const FileKind byName = KindByExtension(native);
  if (byName != FileKind::Unknown) return byName;
  return std::nullopt;
}

FileKind ClassifyPath(const fs::path& path) {
  if (const auto byName = KindByName(path)) return *byName;

  // One open answers both questions: whether it is a folder, and what the
  // first bytes are. Only regular files are opened for reading, so a FIFO or
  // a device in a scanned folder never blocks the load.
  OpenStatus status;
  const auto source = OpenFileSource(path, &status);
  if (!source) return status == OpenStatus::Folder ? FileKind::Folder : FileKind::Unreadable;
  std::uint8_t bytes[kHeadSize];
  return KindByHead(bytes, source->ReadAt(0, bytes));
}

FileKind ClassifyPath(const fs::path& path, std::unique_ptr<ByteSource>& opened) {
  opened.reset();
  if (const auto byName = KindByName(path)) return *byName;
  OpenStatus status;
  auto source = OpenFileSource(path, &status);
  return ClassifyOpened(std::move(source), status, opened);
}

FileKind ClassifyOpened(std::unique_ptr<ByteSource> source, OpenStatus status,
                        std::unique_ptr<ByteSource>& opened) {
  opened.reset();
  if (!source) return status == OpenStatus::Folder ? FileKind::Folder : FileKind::Unreadable;
  auto head = std::make_unique<HeadSource>(std::move(source));
  const FileKind kind = KindByHead(head->head(), head->size());
  if (kind == FileKind::Spc) opened = std::move(head);
  return kind;
}

}  // namespace quenda
