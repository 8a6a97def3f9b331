// The file's own bytes. Every offset is checked against the bytes held
// before it is read, by subtraction where a length comes from the file.
#include "check/file_check.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#ifdef QUENDA_HAVE_XXH_DISPATCH
#include <xxh_x86dispatch.h>
#else
#include <xxhash.h>
#endif

#include "check/texts.h"
#include "tags/columns.h"
#include "tags/id666.h"
#include "tags/xid6_items.h"
#include "text/format.h"
#include "text/parse.h"

namespace quenda::check {

namespace {

constexpr std::size_t kPresenceByte = 0x23;
constexpr std::uint8_t kTagPresent = 26;
constexpr std::uint8_t kTagAbsent = 27;

// Text-layout fields: where they stand and how wide they are.
constexpr std::size_t kTextDate = 0x9E, kTextDateWidth = 11;
constexpr std::size_t kTextSongTime = 0xA9, kTextSongTimeWidth = 3;
constexpr std::size_t kTextFade = 0xAC, kTextFadeWidth = 5;
constexpr std::size_t kTextEmulator = 0xD2;
constexpr std::size_t kBinaryEmulator = 0xD1;

constexpr std::size_t kBinaryDate = 0x9E;  // day, month, year (16 bits)

constexpr std::uint8_t kXid6DateId = 0x05;
constexpr std::uint8_t kXid6EmulatorId = 0x06;

std::uint32_t LE16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

std::uint32_t LE32(std::span<const std::uint8_t> b, std::size_t at) {
  return LE16(b, at) | LE16(b, at + 2) << 16;
}

// A field up to its first zero byte.
std::span<const std::uint8_t> UpToZero(std::span<const std::uint8_t> field) {
  const auto zero = std::find(field.begin(), field.end(), std::uint8_t{0});
  return field.first(static_cast<std::size_t>(zero - field.begin()));
}

bool AllDigits(std::span<const std::uint8_t> text) {
  return std::all_of(text.begin(), text.end(), [](std::uint8_t c) { return c >= '0' && c <= '9'; });
}

class FileCheck {
 public:
  FileCheck(std::span<const std::uint8_t> bytes, std::uint64_t fileSize)
      : b_(bytes),
        // Fewer bytes than asked for: the file ended there.
        size_(bytes.size() < kReadCap ? bytes.size() : std::max<std::uint64_t>(fileSize, bytes.size())) {}

  FileFacts Run() {
    if (b_.size() < kSpcMagicLength || std::memcmp(b_.data(), kSpcSignature, kSpcMagicLength) != 0) {
      Raise(Id::Unreadable, {}, u"SPCファイルではありません(先頭に「SNES-SPC700」がありません)");
      return std::move(facts_);
    }
    if (size_ < kImageSize) {
      Raise(Id::ShortFile, {},
            u"ファイルが" + Decimal(static_cast<std::int64_t>(size_)) +
                u"バイトで終わっています。サウンドイメージは0x10200バイト目まで続くはずです");
    }
    if (b_.size() >= kHeaderSize) Header();
    if (size_ > kImageSize && b_.size() > kImageSize) Tail();
    if (b_.size() >= kSoundImageEnd) {
      facts_.wholeImage = true;
      facts_.imageHash = HashBytes(b_.subspan(kSoundImageFirst, kSoundImageEnd - kSoundImageFirst));
    }
    return std::move(facts_);
  }

 private:
  void Raise(Id id, std::vector<int> columns, std::u16string message) {
    facts_.raised.push_back({id, std::move(columns), std::move(message)});
  }

  void Header() {
    const std::uint8_t presence = b_[kPresenceByte];
    if (presence != kTagPresent && presence != kTagAbsent) {
      Raise(Id::PresenceByte, {kColId6Valid},
            u"0x23のバイトが" + Decimal(presence) + u"です。タグありは26、タグなしは27です");
    }
    // The reader decides whether there is a tag and its layout.
    MemorySource source(b_.first(kHeaderSize));
    cID666 rec;
    if (!rec.ReadID666(source)) return;
    if (rec.id666_tagformat == 0) {
      TextNumber(kTextSongTime, kTextSongTimeWidth, kColId6SongTime);
      TextNumber(kTextFade, kTextFadeWidth, kColId6FadeLength);
      const auto date = UpToZero(b_.subspan(kTextDate, kTextDateWidth));
      const std::string_view dateText(reinterpret_cast<const char*>(date.data()), date.size());
      if (!date.empty() && !ParseDate(dateText, /*acceptDayCount=*/true)) {
        Raise(Id::BadDate, {kColId6DumpDate},
              u"ID666の作成月日「" + BytesText(date) + u"」は日付として読めません");
      }
      // The text layout holds the code as a digit; a zero byte means none.
      const std::uint8_t code = b_[kTextEmulator];
      if (code != 0 && (code < '0' || code > '8')) {
        Raise(Id::EmulatorCode, {kColId6Emulator},
              u"ID666のSPC作成元(0xD2)が「" + BytesText(b_.subspan(kTextEmulator, 1)) +
                  u"」で、0〜8の数字ではありません");
      }
    } else {
      PartialDate(b_[kBinaryDate + 2] | b_[kBinaryDate + 3] << 8, b_[kBinaryDate + 1],
                  b_[kBinaryDate], kColId6DumpDate, u"ID666");
      const std::uint8_t code = b_[kBinaryEmulator];
      if (code > 8) {
        Raise(Id::EmulatorCode, {kColId6Emulator},
              u"ID666のSPC作成元(0xD1)が" + Decimal(code) + u"で、0〜8の範囲外です");
      }
    }
  }

  // A date with some of its parts 0, which the list shows as none; one
  // with every part from 1 shows, and its row's texts tell whether a
  // calendar holds it.
  void PartialDate(std::uint32_t year, std::uint32_t month, std::uint32_t day, int column,
                   std::u16string_view block) {
    const bool someZero = year == 0 || month == 0 || day == 0;
    if (!someZero || (year == 0 && month == 0 && day == 0)) return;
    Raise(Id::BadDate, {column},
          std::u16string(block) + u"の作成月日(" + Decimal(year) + u"年" + Decimal(month) + u"月" +
              Decimal(day) + u"日)は暦にない日付です。一覧には表示されません");
  }

  void TextNumber(std::size_t at, std::size_t width, int column) {
    const auto digits = UpToZero(b_.subspan(at, width));
    if (digits.empty() || AllDigits(digits)) return;
    const std::u16string_view name = ColumnName(column);
    Raise(Id::TextNumber, {column},
          u"ID666の" + std::u16string(name) + u"「" + BytesText(digits) +
              u"」が数値ではありません");
  }

  // The bytes after the image: the chunk where the reader looks for it, and
  // anything else.
  void Tail() {
    const std::size_t held = b_.size() - kImageSize;
    const std::uint64_t tail = size_ - kImageSize;
    const std::optional<std::size_t> found =
        FindXid6Signature(std::span(b_.data() + kImageSize, held));
    if (!found) {
      Raise(Id::ExtraBytes, {},
            u"サウンドイメージの後に" + Decimal(static_cast<std::int64_t>(tail)) +
                u"バイトありますが、xid6チャンクではありません");
      return;
    }
    const std::size_t p = *found;
    if (p > 0) {
      Raise(Id::ExtraBytes, {},
            u"xid6チャンクの前に" + Decimal(static_cast<std::int64_t>(p)) +
                u"バイトあります。チャンクはサウンドイメージの直後(0x10200)に置くものです");
    }
    Chunk(kImageSize + p);
  }

  void Chunk(std::size_t start) {
    const std::uint64_t inFile = size_ - start;  // the chunk's bytes and all after it
    if (inFile < 8) {
      Raise(Id::Xid6Size, {kColXid6Valid}, u"xid6チャンクのサイズ欄がファイルの終わりで切れています");
      return;
    }
    const std::uint32_t n = LE32(b_, start + 4);
    const std::uint64_t end = 8 + std::uint64_t{n};  // from start, as the size field says
    if (end > inFile) {
      Raise(Id::Xid6Size, {kColXid6Valid},
            u"xid6チャンクのサイズ欄は" + Decimal(n) + u"バイトですが、ファイルにはその後" +
                Decimal(static_cast<std::int64_t>(inFile - 8)) + u"バイトしかありません");
    }
    const std::span<const std::uint8_t> c = b_.subspan(start);  // what is held of it
    // The parse stops at the chunk's end, the file's end or the bytes held,
    // whichever comes first; items past the bytes held are not checked.
    const std::uint64_t stop = std::min<std::uint64_t>({end, inFile, c.size()});

    std::vector<std::uint8_t> unknownIds;
    std::size_t misaligned = 0;  // items that do not start on four bytes
    bool sizeTooSmall = false;
    std::size_t q = 8;
    while (q < stop) {
      const std::uint8_t id = c[q];
      if (id == 0) {  // padding, as the reader takes it
        ++q;
        continue;
      }
      if (q % 4 != 0) ++misaligned;
      const xid6::Item* item = xid6::Find(id);
      // The header's count: a text's length, an unknown item's data length.
      std::uint64_t length = 4;
      if (q + 4 <= c.size()) {
        const std::uint32_t count = LE16(c, q + 2);
        const std::uint8_t type = c[q + 1];
        if (item != nullptr) {
          length += item->shape == xid6::Shape::Text ? count
                    : xid6::IsInline(*item)          ? 0
                                                     : xid6::ValueSize(item->shape);
        } else {
          length += type == 0 ? 0 : count;
        }
      }
      const std::uint64_t itemEnd = q + length;
      if (itemEnd > end) {
        if (end < inFile && itemEnd <= inFile) {
          sizeTooSmall = true;
          Raise(Id::Xid6Size, {kColXid6Valid},
                u"xid6チャンクのサイズ欄は" + Decimal(n) +
                    u"バイトですが、項目(ID 0x" + Hex(id, 2) + u")はその先" +
                    Decimal(static_cast<std::int64_t>(itemEnd - end)) +
                    u"バイトまで続きます。この項目から後は読み込まれません");
        } else {
          Raise(Id::Xid6Overrun, {kColXid6Valid},
                u"xid6の項目(ID 0x" + Hex(id, 2) + u"、長さ" +
                    Decimal(static_cast<std::int64_t>(length - 4)) + u")がチャンクの終わりを" +
                    Decimal(static_cast<std::int64_t>(itemEnd - end)) +
                    u"バイト越えています。この項目から後は読み込まれません");
        }
        break;
      }
      // Cut off by the end of the file (said above) or of the bytes held.
      if (itemEnd > stop) break;
      if (item == nullptr) {
        if (std::find(unknownIds.begin(), unknownIds.end(), id) == unknownIds.end())
          unknownIds.push_back(id);
      } else if (id == kXid6EmulatorId && c[q + 2] > 8) {
        Raise(Id::EmulatorCode, {kColXid6Emulator},
              u"xid6のSPC作成元が" + Decimal(c[q + 2]) + u"で、0〜8の範囲外です");
      } else if (id == kXid6DateId) {
        const std::uint32_t date = LE32(c, q + 4);
        PartialDate(date >> 16, (date >> 8) & 0xFF, date & 0xFF, kColXid6DumpDate, u"xid6");
      }
      q = static_cast<std::size_t>(itemEnd);
      // Padded: zero bytes up to the next four, within the chunk.
      if (q % 4 != 0) {
        const std::size_t next = (q + 3) / 4 * 4;
        const bool padded = next <= stop && std::all_of(c.begin() + static_cast<std::ptrdiff_t>(q),
                                                        c.begin() + static_cast<std::ptrdiff_t>(next),
                                                        [](std::uint8_t v) { return v == 0; });
        if (padded) {
          q = next;
        } else if (q >= stop && stop == end) {
          ++misaligned;  // the chunk ends unpadded
        }
      }
    }

    if (!unknownIds.empty()) {
      std::u16string ids;
      for (std::uint8_t id : unknownIds) ids += (ids.empty() ? u"0x" : u"、0x") + Hex(id, 2);
      Raise(Id::Xid6UnknownId, {kColXid6Valid},
            u"xid6に不明なサブチャンクID(" + ids +
                u")があります。最初の不明な項目から後は一覧に読み込まれません");
    }
    if (misaligned > 0) {
      Raise(Id::Xid6Padding, {kColXid6Valid},
            u"xid6のサブチャンクのうち" + Decimal(static_cast<std::int64_t>(misaligned)) +
                u"か所が4バイトの区切りに揃っていません(詰め物のゼロがありません)");
    }
    if (end < inFile && !sizeTooSmall) {
      Raise(Id::ExtraBytes, {},
            u"xid6チャンクの後に" + Decimal(static_cast<std::int64_t>(inFile - end)) +
                u"バイトあります");
    }
  }

  std::span<const std::uint8_t> b_;
  std::uint64_t size_;
  FileFacts facts_;
};

}  // namespace

FileFacts CheckFileBytes(std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
  return FileCheck(bytes, fileSize).Run();
}

std::uint64_t HashBytes(std::span<const std::uint8_t> bytes) {
#ifdef QUENDA_HAVE_XXH_DISPATCH
  return XXH3_64bits_dispatch(bytes.data(), bytes.size());
#else
  return XXH3_64bits(bytes.data(), bytes.size());
#endif
}

}  // namespace quenda::check
