// Reading the ID666 tag and the xid6 chunk. Every length taken from the file
// is checked against the buffer before it is used.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "tags/id666.h"
#include "tags/xid6_items.h"
#include "text/parse.h"

namespace quenda {

namespace {

// A chunk's end is capped here: the largest chunk the 16-bit text lengths
// could ever need, and a bound on what a hostile size field can make us read.
constexpr std::uint64_t kMaxChunkEnd = 65544;

bool HasMagic(const std::uint8_t* buf) {
  return std::memcmp(buf, kSpcSignature, kSpcMagicLength) == 0;
}

// Copies a fixed-width field; the destination is one byte longer and zeroed.
template <std::size_t N>
void CopyText(char (&dest)[N], const std::uint8_t* src, std::size_t width) {
  static_assert(N >= 1);
  const std::size_t n = std::min(width, N - 1);
  std::memcpy(dest, src, n);
  std::memset(dest + n, 0, N - n);
}

// The leading decimal digits of a text-layout number field; -1 when the
// first byte, taken as signed, is below '0'.
std::int32_t ReadDigits(const std::uint8_t* field, std::size_t width) {
  if (static_cast<std::int8_t>(field[0]) < '0') return -1;
  std::int32_t value = 0;
  for (std::size_t i = 0; i < width && field[i] >= '0' && field[i] <= '9'; ++i)
    value = value * 10 + (field[i] - '0');
  return value;
}

// The bytes an item takes after its type byte; a text's by its count as
// stored, before the cap.
std::size_t ItemLength(const xid6::Item& item, const std::uint8_t* at) {
  if (item.shape == xid6::Shape::Text) return 2 + static_cast<std::size_t>(cID666::GetLE16(at, 0));
  return xid6::IsInline(item) ? xid6::ValueSize(item.shape) : 2 + xid6::ValueSize(item.shape);
}

// Fills the item's fields from its bytes after the type byte; returns how far
// the parse moves on, which for a text is its count capped at 255.
std::size_t ReadItem(const xid6::Item& item, const std::uint8_t* at, cID666& rec) {
  std::int32_t& first = rec.*item.fields[0];
  if (item.shape == xid6::Shape::Text) {
    const std::size_t count = std::min<std::uint32_t>(cID666::GetLE16(at, 0), 255);
    const std::span<char> dest = item.chars.in(rec);
    first = static_cast<std::int32_t>(count);
    std::memcpy(dest.data(), at + 2, count);
    std::fill(dest.begin() + static_cast<std::ptrdiff_t>(count), dest.end(), 0);
    return 2 + count;
  }
  const std::uint8_t* bytes = xid6::IsInline(item) ? at : at + 2;
  std::uint32_t v = 0;
  for (std::size_t i = xid6::ValueSize(item.shape); i-- > 0;) v = v << 8 | bytes[i];
  switch (item.shape) {
    case xid6::Shape::Date:
      first = static_cast<std::int32_t>(v >> 16);
      rec.*item.fields[1] = static_cast<std::int32_t>((v >> 8) & 0xFF);
      rec.*item.fields[2] = static_cast<std::int32_t>(v & 0xFF);
      break;
    case xid6::Shape::Track: {
      const std::span<char> suffix = item.chars.in(rec);
      suffix[0] = static_cast<char>(v & 0xFF);
      std::fill(suffix.begin() + 1, suffix.end(), 0);
      first = static_cast<std::int32_t>(v >> 8);
      break;
    }
    default:  // 32-bit values go into the signed field as they stand
      first = static_cast<std::int32_t>(v);
      break;
  }
  return ItemLength(item, at);
}

}  // namespace

void cID666::ReadTag(ByteSource& source, const std::filesystem::path& path) {
  Reset();
  filePath = path;
  id666_exists = ReadID666(source);
  xid6_exists = ReadXID6(source);
}

bool cID666::ReadTag(const std::filesystem::path& path) {
  auto file = OpenFileSource(path);
  if (!file) return false;
  ReadTag(*file, path);
  return true;
}

bool cID666::ReadID666(ByteSource& source) {
  std::uint8_t buf[kHeaderSize] = {};
  source.ReadAt(0, buf);
  if (!HasMagic(buf)) return false;
  std::memcpy(header, buf, 33);
  header[33] = 0;
  if (buf[0x23] != 0 && buf[0x23] != 26) {
    id666_tagformat = 2;
    return false;
  }

  bool binary = buf[0xD2] < 0x30 && buf[0xAB] == 0 && buf[0xAF] == 0;
  for (std::size_t i = 0xA2; binary && i <= 0xA8; ++i) binary = buf[i] == 0;
  id666_tagformat = binary ? 1 : 0;

  version_minor = buf[0x24];
  CopyText(id666_songtitle, buf + 0x2E, 32);
  CopyText(id666_gametitle, buf + 0x4E, 32);
  CopyText(id666_dumper, buf + 0x6E, 16);
  CopyText(id666_comment, buf + 0x7E, 32);

  if (!binary) {
    const auto* date = reinterpret_cast<const char*>(buf + 0x9E);
    const std::string_view text(date, strnlen(date, 11));
    if (auto d = ParseDate(text, /*acceptDayCount=*/true)) {
      id666_dumpdate_y = d->year;
      id666_dumpdate_m = d->month;
      id666_dumpdate_d = d->day;
    } else {
      id666_dumpdate_y = id666_dumpdate_m = id666_dumpdate_d = -1;
    }
    id666_songtime = ReadDigits(buf + 0xA9, 3);
    id666_fadelength = ReadDigits(buf + 0xAC, 5);
    CopyText(id666_artist, buf + 0xB1, 32);
    id666_channeldis = buf[0xD1];
    id666_emulator = static_cast<std::int32_t>(buf[0xD2]) - 0x30;
  } else {
    id666_dumpdate_y = static_cast<std::int32_t>(GetLE16(buf, 0xA0));
    id666_dumpdate_m = buf[0x9F];
    id666_dumpdate_d = buf[0x9E];
    id666_songtime = static_cast<std::int32_t>(GetLE16(buf, 0xA9));
    id666_fadelength = static_cast<std::int32_t>(GetLE24(buf, 0xAC));
    CopyText(id666_artist, buf + 0xB0, 32);
    id666_channeldis = buf[0xD0];
    id666_emulator = buf[0xD1];
  }
  for (std::int32_t* part : {&id666_dumpdate_y, &id666_dumpdate_m, &id666_dumpdate_d})
    if (*part == 0) *part = -1;
  return true;
}

std::optional<std::size_t> FindXid6Signature(std::span<const std::uint8_t> afterImage) {
  // A signature may start at most this far in.
  constexpr std::size_t kLastStart = kChunkSearchSize - 5;
  for (std::size_t p = 0; p <= kLastStart && p + 4 <= afterImage.size(); ++p) {
    if (std::memcmp(afterImage.data() + p, "xid6", 4) == 0) return p;
  }
  return std::nullopt;
}

bool cID666::ReadXID6(ByteSource& source) {
  // The search window; the size field of a chunk found near its end reads
  // zeros for the bytes past the window.
  std::uint8_t window[kChunkSearchSize + 4] = {};
  const std::size_t got = source.ReadAt(kImageSize, std::span(window, kChunkSearchSize));
  const std::optional<std::size_t> found = FindXid6Signature(std::span(window, got));
  if (!found) return false;
  const std::size_t p = *found;
  const std::uint64_t n = GetLE32(window, p + 4);
  const std::size_t e = static_cast<std::size_t>(std::min<std::uint64_t>(n + 8, kMaxChunkEnd));

  // The parse may look at the four bytes after e (an item header that starts
  // just before the end); they stay zero, as bytes past the chunk do. Only
  // the part of the chunk beyond the window is read again, so nothing past
  // the chunk is ever read.
  std::vector<std::uint8_t> chunk(e + 4, 0);
  const std::size_t inWindow = std::min(e, got > p ? got - p : 0);
  std::copy_n(window + p, inWindow, chunk.begin());
  if (inWindow < e && got == kChunkSearchSize) {
    source.ReadAt(kImageSize + p + inWindow,
                  std::span<std::uint8_t>(chunk.data() + inWindow, e - inWindow));
  }
  const std::uint8_t* b = chunk.data();

  xid6_extent = {p, n, 8};
  std::size_t q = 8;
  while (q < e) {
    const std::size_t start = q;
    const std::uint8_t id = b[q++];
    if (id == 0) continue;  // padding
    ++q;                    // type byte; the ID alone decides the item's shape
    const xid6::Item* item = xid6::Find(id);
    // An unknown ID, or an item that would reach past the end, ends the
    // parse: what was read so far stands.
    if (item == nullptr || q + ItemLength(*item, b + q) > e) {
      xid6_extent.parsedEnd = start;
      return true;
    }
    q += ReadItem(*item, b + q, *this);
    // Realign to four bytes over zero bytes only, never at or past the end.
    for (std::size_t skip = 4 - q % 4; q % 4 != 0 && skip > 0 && q < e && b[q] == 0; --skip) ++q;
  }
  xid6_extent.parsedEnd = q;
  return true;
}

}  // namespace quenda
