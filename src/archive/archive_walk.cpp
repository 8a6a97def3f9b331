#include "archive/archive_walk.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstdint>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "archive/header_check.h"
#include "archive/member_names.h"
#include "platform/archive_locale.h"
#include "platform/path_text.h"
#include "tags/id666.h"
#include "text/utf.h"

namespace quenda {

namespace {

// The archive formats read, told by their first bytes.
enum class Format { Rar, Rar5, SevenZip, Zip, Cabinet, Unknown };

bool Begins(std::span<const std::uint8_t> head, std::string_view magic) {
  return head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
}

Format FormatOf(std::span<const std::uint8_t> head) {
  using namespace std::string_view_literals;
  if (Begins(head, "Rar!\x1A\x07\x01\x00"sv)) return Format::Rar5;
  if (Begins(head, "Rar!\x1A\x07\x00"sv)) return Format::Rar;
  if (Begins(head, "7z\xBC\xAF\x27\x1C"sv)) return Format::SevenZip;
  // A local file header, or the end record of an empty archive.
  if (Begins(head, "PK\x03\x04"sv) || Begins(head, "PK\x05\x06"sv)) return Format::Zip;
  if (Begins(head, "MSCF\0\0\0\0"sv)) return Format::Cabinet;
  return Format::Unknown;
}

// Only the formats of the first bytes, when they tell one: a ZIP stored
// inside a RAR would otherwise win libarchive's bidding by its directory at
// the file's end. ZIP is read as a stream of its local headers, so that an
// archive's central directory of a million entries is never held at once.
void SupportFormats(archive* a, Format format) {
  switch (format) {
    case Format::Rar:
      archive_read_support_format_rar(a);
      return;
    case Format::Rar5:
      archive_read_support_format_rar5(a);
      return;
    case Format::SevenZip:
      archive_read_support_format_7zip(a);
      return;
    case Format::Zip:
      archive_read_support_format_zip_streamable(a);
      return;
    case Format::Cabinet:
      archive_read_support_format_cab(a);
      return;
    case Format::Unknown:
      break;
  }
  // A self-extracting archive, or one whose start is damaged.
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_zip_streamable(a);
  archive_read_support_format_cab(a);
}

// libarchive reads the archive through the program's own byte source: a
// regular file opened without blocking, on every system.
struct Input {
  ByteSource& source;
  std::uint64_t size;
  std::uint64_t position = 0;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(std::size_t{64} << 10);
};

la_ssize_t ReadInput(archive*, void* data, const void** out) {
  auto& in = *static_cast<Input*>(data);
  // Never past size, which may end before the file does (HeaderCheck).
  const std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>(in.buffer.size(), in.size - std::min(in.position, in.size)));
  const std::size_t got =
      want == 0 ? 0 : in.source.ReadAt(in.position, std::span(in.buffer.data(), want));
  in.position += got;
  *out = in.buffer.data();
  return static_cast<la_ssize_t>(got);
}

la_int64_t SkipInput(archive*, void* data, la_int64_t request) {
  auto& in = *static_cast<Input*>(data);
  if (request <= 0) return 0;
  const std::uint64_t step = std::min<std::uint64_t>(static_cast<std::uint64_t>(request),
                                                     in.size - std::min(in.position, in.size));
  in.position += step;
  return static_cast<la_int64_t>(step);
}

la_int64_t SeekInput(archive*, void* data, la_int64_t offset, int whence) {
  auto& in = *static_cast<Input*>(data);
  const auto size = static_cast<la_int64_t>(in.size);
  la_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<la_int64_t>(in.position);
  if (whence == SEEK_END) base = size;
  // Offsets come from the archive's headers: kept within the file.
  la_int64_t to = base;
  if (offset > 0) to = offset > size - base ? size : base + offset;
  if (offset < 0) to = -offset > base ? -1 : base + offset;
  if (to < 0) return ARCHIVE_FATAL;
  in.position = static_cast<std::uint64_t>(to);
  return to;
}

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::string ErrorOf(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "";
}

// A wide name as UTF-16, whichever width wchar_t has here; a unit that is
// no character (beyond U+10FFFF, or a lone surrogate of UTF-32) becomes U+FFFD.
std::u16string FromWide(const wchar_t* wide) {
  std::u16string out;
  for (; *wide != L'\0'; ++wide) {
    const auto c = static_cast<std::uint32_t>(*wide);
    if constexpr (sizeof(wchar_t) == 2) {
      out.push_back(static_cast<char16_t>(c));
    } else if (c >= 0x10000 && c <= 0x10FFFF) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else if (c < 0x10000 && (c < 0xD800 || c > 0xDFFF)) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(u'\uFFFD');
    }
  }
  return out;
}

// The member's name as text: UTF-8 where libarchive can give it so, else
// the stored bytes in the names' code page, else (Windows, where libarchive
// keeps Unicode names wide and gives them in no other form) the wide name.
std::u16string NameOf(archive_entry* entry, const CodePage& namesCp) {
  if (const char* utf8 = archive_entry_pathname_utf8(entry); utf8 && IsUtf8(utf8))
    return Utf8ToUtf16(utf8);
  if (const char* bytes = archive_entry_pathname(entry)) return namesCp.Decode(bytes);
  if (const wchar_t* wide = archive_entry_pathname_w(entry)) return FromWide(wide);
  return {};
}

// Entries that are no regular files, and links of every kind: never read,
// never extracted.
bool IsSpecial(archive_entry* entry) {
  return archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr ||
         archive_entry_symlink(entry) != nullptr;
}

class Walk {
 public:
  Walk(const CodePage& namesCp, const FoundMemberFn& found, const ArchiveLimits& limits,
       ArchiveReport& report)
      : namesCp_(namesCp), found_(found), limits_(limits), report_(report) {}

  void Run(ByteSource& source, std::uint64_t size);

 private:
  enum class Next { Go, End };
  Next Entry(archive* a, archive_entry* entry, std::uint32_t index);
  void Stop(ArchiveStop why, archive* a) {
    report_.stop = why;
    if (a) report_.detail = ErrorOf(a);
  }

  ByteSource* source_ = nullptr;
  std::uint64_t size_ = 0;
  const CodePage& namesCp_;
  const FoundMemberFn& found_;
  const ArchiveLimits& limits_;
  ArchiveReport& report_;
  std::uint64_t bytes_ = 0;
  std::unordered_set<std::u16string> seen_;
  std::vector<std::uint8_t> data_;
};

void Walk::Run(ByteSource& source, std::uint64_t size) {
  // Names arrive as UTF-8 in every locale (see ArchiveNameLocale).
  const ArchiveNameLocale names;
  std::uint8_t head[8] = {};
  const std::size_t got = source.ReadAt(0, head);
  // What libarchive would allocate for the headers' claims, checked first.
  const HeaderCheck check = CheckArchiveHeaders(source, size, std::span(head, got), limits_);
  if (check.stop != ArchiveStop::None) {
    report_.stop = check.stop;
    report_.detail = check.detail;
    return;
  }
  // libarchive sees the archive end where a claim runs past the file's end.
  Input in{source, check.readable};
  source_ = &source;
  size_ = check.readable;
  const auto cutShort = [&] {
    report_.stop = ArchiveStop::Damaged;
    report_.detail = check.detail;
  };

  const std::unique_ptr<archive, ArchiveFree> owner(archive_read_new());
  archive* a = owner.get();
  if (!a) throw std::bad_alloc();
  SupportFormats(a, FormatOf(std::span(head, got)));
  archive_read_set_read_callback(a, ReadInput);
  archive_read_set_skip_callback(a, SkipInput);
  archive_read_set_seek_callback(a, SeekInput);
  archive_read_set_callback_data(a, &in);
  if (archive_read_open1(a) != ARCHIVE_OK) {
    // No format was chosen: libarchive must not be asked about encryption
    // then (it asks the format that is not there).
    Stop(ArchiveStop::NotArchive, a);
    return;
  }

  for (std::uint32_t index = 0;; ++index) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) {
      if (check.readable < size) cutShort();
      return;
    }
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      // Encrypted headers show only here, in 7z and RAR.
      Stop(
          archive_read_has_encrypted_entries(a) > 0 ? ArchiveStop::Encrypted : ArchiveStop::Damaged,
          a);
      if (check.readable < size && report_.stop == ArchiveStop::Damaged) cutShort();
      return;
    }
    if (index >= limits_.maxEntries) {
      Stop(ArchiveStop::TooManyEntries, nullptr);
      return;
    }
    if (Entry(a, entry, index) == Next::End) return;
  }
}

Walk::Next Walk::Entry(archive* a, archive_entry* entry, std::uint32_t index) {
  // Before anything unpacks the member or passes over it. The format is
  // the one libarchive took, known from the first header on.
  if ((archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP) {
    const HeaderCheck check = CheckZipMember(
        *source_, size_, static_cast<std::uint64_t>(archive_read_header_position(a)), limits_);
    if (check.stop != ArchiveStop::None) {
      report_.stop = check.stop;
      report_.detail = check.detail;
      return Next::End;
    }
  }
  if (archive_entry_filetype(entry) == AE_IFDIR && !archive_entry_hardlink(entry) &&
      !archive_entry_symlink(entry))
    return Next::Go;
  if (IsSpecial(entry)) {
    ++report_.special;
    return Next::Go;
  }
  const std::optional<std::u16string> path = SafeMemberPath(NameOf(entry, namesCp_));
  if (!path) {
    ++report_.unsafeNames;
    return Next::Go;
  }
  if (archive_entry_is_data_encrypted(entry)) {
    ++report_.encrypted;
    return Next::Go;
  }
  // A member claiming more than it may be is not read; in a solid archive
  // passing it over unpacks it all the same, so its claim counts.
  std::size_t expected = limits_.maxMemberBytes;
  if (archive_entry_size_is_set(entry)) {
    const auto claimed =
        static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(entry)));
    expected = static_cast<std::size_t>(std::min<std::uint64_t>(claimed, expected));
    if (claimed > limits_.maxMemberBytes) {
      ++report_.tooLarge;
      if (claimed > limits_.maxTotalBytes - std::min(bytes_, limits_.maxTotalBytes)) {
        Stop(ArchiveStop::TooManyBytes, nullptr);
        return Next::End;
      }
      bytes_ += claimed;
      return Next::Go;
    }
  }

  // Read up to one byte past the limit, to tell a member that claimed less
  // than it holds (or nothing). The buffer grows with what is read: an SPC
  // member of 66 kB never costs a megabyte of fresh memory.
  const std::size_t cap = limits_.maxMemberBytes + 1;
  if (data_.size() < expected + 1) data_.resize(expected + 1);
  std::size_t got = 0;
  while (got < cap) {
    if (got == data_.size()) data_.resize(std::min(cap, data_.size() * 2));
    const la_ssize_t n = archive_read_data(a, data_.data() + got, data_.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (archive_read_has_encrypted_entries(a) > 0 && n != ARCHIVE_FATAL) {
        ++report_.encrypted;
        return Next::Go;
      }
      Stop(ArchiveStop::Damaged, a);
      return Next::End;
    }
    got += static_cast<std::size_t>(n);
  }
  if (got > limits_.maxTotalBytes - std::min(bytes_, limits_.maxTotalBytes)) {
    Stop(ArchiveStop::TooManyBytes, nullptr);
    return Next::End;
  }
  bytes_ += got;
  if (got > limits_.maxMemberBytes) {
    ++report_.tooLarge;
    return Next::Go;
  }

  const std::span<const std::uint8_t> bytes(data_.data(), got);
  if (!Begins(bytes, std::string_view(kSpcSignature, kSpcMagicLength))) {
    const std::u16string_view name = *path;
    if (LooksLikeArchive(bytes) || HasArchiveExtension(name.substr(name.rfind(u'/') + 1)))
      ++report_.nested;
    else
      ++report_.notSpc;
    return Next::Go;
  }
  if (!seen_.insert(*path).second) {
    ++report_.duplicates;
    return Next::Go;
  }
  ++report_.spcMembers;
  return found_(FoundMember{*path, index, bytes}) ? Next::Go : Next::End;
}

std::u16string Count(std::size_t n) {
  return Utf8ToUtf16(std::to_string(n));
}

}  // namespace

bool ArchiveReport::PassedOverAny() const {
  return notSpc + nested + encrypted + tooLarge + special + unsafeNames + duplicates > 0 ||
         stop != ArchiveStop::None;
}

std::u16string ArchiveReportText(const ArchiveReport& report) {
  std::u16string text = PathToText(report.archive) + u": ";
  switch (report.stop) {
    case ArchiveStop::None:
      break;
    case ArchiveStop::CannotOpen:
      return text + u"アーカイブを開けません";
    case ArchiveStop::NotArchive:
      return text + u"読めるアーカイブではないか、壊れています";
    case ArchiveStop::Encrypted:
      text += u"暗号化されているため、そこから先は読めません";
      break;
    case ArchiveStop::Damaged:
      text += u"アーカイブが途中で壊れています。そこまでを読みました";
      break;
    case ArchiveStop::TooManyEntries:
      text += u"項目が多すぎるため、途中で読むのをやめました";
      break;
    case ArchiveStop::TooManyBytes:
      text += u"展開すると大きすぎるため、途中で読むのをやめました";
      break;
    case ArchiveStop::ClaimsTooMuch:
      text += u"ヘッダーがありえない大きさを示しているため、そこから先は読みませんでした";
      break;
  }
  std::u16string parts;
  const auto part = [&](std::size_t n, std::u16string_view what) {
    if (n == 0) return;
    if (!parts.empty()) parts += u"、";
    parts += what;
    parts += u" ";
    parts += Count(n);
    parts += u" 個";
  };
  part(report.notSpc, u"SPCファイルでないもの");
  part(report.nested, u"アーカイブ内のアーカイブ");
  part(report.encrypted, u"暗号化されたもの");
  part(report.tooLarge, u"1 MiB を超えるもの");
  part(report.special, u"リンクなどファイルでないもの");
  part(report.unsafeNames, u"安全でない名前のもの");
  part(report.duplicates, u"名前が重複するもの");
  if (!parts.empty()) {
    if (report.stop != ArchiveStop::None) text += u"。";
    text += parts + u"を読み飛ばしました";
  }
  return text;
}

ArchiveReport WalkArchive(ByteSource& source, std::uint64_t size, const CodePage& namesCp,
                          const FoundMemberFn& found, const ArchiveLimits& limits) {
  ArchiveReport report;
  Walk(namesCp, found, limits, report).Run(source, size);
  return report;
}

ArchiveReport WalkArchive(const std::filesystem::path& path, const CodePage& namesCp,
                          const FoundMemberFn& found, const ArchiveLimits& limits,
                          std::optional<FileStamp>* stamp) {
  ArchiveReport report;
  const std::unique_ptr<ByteSource> source = OpenFileSource(path);
  const std::optional<FileStamp> opened = source ? source->Stamp() : std::nullopt;
  if (stamp) *stamp = opened;
  if (!source || !opened) {
    report.stop = ArchiveStop::CannotOpen;
  } else {
    Walk(namesCp, found, limits, report).Run(*source, opened->size);
  }
  report.archive = path;
  return report;
}

bool LooksLikeArchive(std::span<const std::uint8_t> head) {
  return FormatOf(head) != Format::Unknown;
}

}  // namespace quenda
