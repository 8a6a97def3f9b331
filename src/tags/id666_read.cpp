// Reading the ID666 tag and the xid6 chunk. Every length taken from the file
// is checked against the buffer before it is used.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "tags/id666.h"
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

struct ItemSpec {
  std::uint8_t id;
  enum Shape { Text, Date, Byte, Track, Word, Int } shape;
  // For Text items the target buffer and its length field.
  char* text;
  std::size_t textSize;
  std::int32_t* field;
};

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

bool cID666::ReadXID6(ByteSource& source) {
  // The search window; the size field of a chunk found near its end reads
  // zeros for the bytes past the window.
  std::uint8_t window[kChunkSearchSize + 4] = {};
  const std::size_t got = source.ReadAt(kImageSize, std::span(window, kChunkSearchSize));
  std::size_t p = 0;
  for (;; ++p) {
    if (p > kChunkSearchSize - 5) return false;
    if (std::memcmp(window + p, "xid6", 4) == 0) break;
  }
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
    source.ReadAt(kImageSize + p + inWindow, std::span<std::uint8_t>(chunk.data() + inWindow, e - inWindow));
  }
  const std::uint8_t* b = chunk.data();

  auto readText = [&](std::size_t& q, char* dest, std::size_t destSize, std::int32_t& len) {
    const std::size_t count = std::min<std::uint32_t>(GetLE16(b, q), 255);
    q += 2;
    len = static_cast<std::int32_t>(count);
    std::memcpy(dest, b + q, count);
    std::memset(dest + count, 0, destSize - count);
    q += count;
  };

  std::size_t q = 8;
  while (q < e) {
    const std::uint8_t id = b[q++];
    if (id == 0) continue;  // padding
    ++q;                    // type byte; the ID alone decides the item's shape
    std::size_t need;
    switch (id) {
      case 0x01: case 0x02: case 0x03: case 0x04: case 0x07: case 0x10: case 0x13:
        need = 2 + static_cast<std::size_t>(GetLE16(b, q));
        break;
      case 0x05: case 0x30: case 0x31: case 0x32: case 0x33: case 0x36:
        need = 6;
        break;
      case 0x06: case 0x11: case 0x34: case 0x35:
        need = 1;
        break;
      case 0x12: case 0x14:
        need = 2;
        break;
      default:
        return true;  // unknown ID: what was read so far stands
    }
    if (q + need > e) return true;

    switch (id) {
      case 0x01: readText(q, xid6_songtitle, sizeof xid6_songtitle, xid6_songtitle_len); break;
      case 0x02: readText(q, xid6_gametitle, sizeof xid6_gametitle, xid6_gametitle_len); break;
      case 0x03: readText(q, xid6_artist, sizeof xid6_artist, xid6_artist_len); break;
      case 0x04: readText(q, xid6_dumper, sizeof xid6_dumper, xid6_dumper_len); break;
      case 0x07: readText(q, xid6_comment, sizeof xid6_comment, xid6_comment_len); break;
      case 0x10: readText(q, xid6_osttitle, sizeof xid6_osttitle, xid6_osttitle_len); break;
      case 0x13: readText(q, xid6_publisher, sizeof xid6_publisher, xid6_publisher_len); break;
      case 0x05: {
        const std::uint32_t v = GetLE32(b, q + 2);
        xid6_dumpdate_y = static_cast<std::int32_t>(v >> 16);
        xid6_dumpdate_m = static_cast<std::int32_t>((v >> 8) & 0xFF);
        xid6_dumpdate_d = static_cast<std::int32_t>(v & 0xFF);
        q += 6;
        break;
      }
      case 0x06: xid6_emulator = b[q++]; break;
      case 0x11: xid6_ostdisc = b[q++]; break;
      case 0x34: xid6_channeldis = b[q++]; break;
      case 0x35: xid6_loopcount = b[q++]; break;
      case 0x12:
        xid6_osttrack_opt[0] = static_cast<char>(b[q]);
        xid6_osttrack_opt[1] = 0;
        xid6_osttrack = b[q + 1];
        q += 2;
        break;
      case 0x14:
        xid6_copyrightyear = static_cast<std::int32_t>(GetLE16(b, q));
        q += 2;
        break;
      default: {  // the 32-bit items; stored into the signed field as they stand
        const auto v = static_cast<std::int32_t>(GetLE32(b, q + 2));
        q += 6;
        if (id == 0x30) xid6_introduction_len = v;
        else if (id == 0x31) xid6_loop_len = v;
        else if (id == 0x32) xid6_end_len = v;
        else if (id == 0x33) xid6_fade_len = v;
        else xid6_amp = v;
        break;
      }
    }
    // Realign to four bytes over zero bytes only, never at or past the end.
    for (std::size_t skip = 4 - q % 4; q % 4 != 0 && skip > 0 && q < e && b[q] == 0; --skip) ++q;
  }
  return true;
}

}  // namespace quenda
