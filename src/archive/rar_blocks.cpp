// The check of a RAR 4 archive's blocks (header_check.h). Each block starts
// with a CRC (2 bytes), its type (1), flags (2) and the size of its header
// (2); a long block, and every file header and subblock, follows that with
// the size of the data after the header (4, and 4 more at offset 32 for a
// large file).
#include <algorithm>
#include <string>

#include "archive/header_check.h"

namespace quenda {

namespace {

constexpr std::uint8_t kMainHead = 0x73;
constexpr std::uint8_t kFileHead = 0x74;
constexpr std::uint8_t kSubblock = 0x7A;  // a comment, a recovery record
constexpr std::uint8_t kEndOfArchive = 0x7B;
constexpr unsigned kLongBlock = 0x8000;
constexpr unsigned kLargeFile = 0x0100;
constexpr unsigned kEncryptedHeaders = 0x0080;  // in the main header's flags
constexpr std::uint64_t kMarkerBytes = 7;

unsigned Le16(const std::uint8_t* p) {
  return p[0] | (p[1] << 8u);
}

std::uint64_t Le32(const std::uint8_t* p) {
  return std::uint64_t{p[0]} | (std::uint64_t{p[1]} << 8) | (std::uint64_t{p[2]} << 16) |
         (std::uint64_t{p[3]} << 24);
}

}  // namespace

HeaderCheck CheckRar(ByteSource& source, std::uint64_t size, std::uint64_t start) {
  HeaderCheck check;
  check.readable = size;
  if (start > size || size - start < kMarkerBytes) return check;
  for (std::uint64_t at = start + kMarkerBytes; size - at >= 7;) {
    std::uint8_t b[36] = {};
    const std::size_t got = source.ReadAt(at, b);
    const std::uint8_t type = b[2];
    const unsigned flags = Le16(b + 3);
    const unsigned headerBytes = Le16(b + 5);
    // A header libarchive refuses itself ends the walk here.
    if (headerBytes < 7 || type == kEndOfArchive) break;
    if (type == kMainHead && (flags & kEncryptedHeaders)) break;
    std::uint64_t data = 0;
    if (type == kFileHead || type == kSubblock || (flags & kLongBlock)) {
      if (got < 11) break;
      data = Le32(b + 7);
      if ((type == kFileHead || type == kSubblock) && (flags & kLargeFile)) {
        if (got < 36) break;
        data |= Le32(b + 32) << 32;
      }
    }
    // libarchive reads some blocks whole into memory, header and data, as
    // much as they claim, before it finds the file shorter: a subblock, a
    // link's stored target. A block claiming more than the file holds ends
    // the archive for libarchive there; the members before it are read.
    const std::uint64_t left = size - at;
    if (headerBytes > left || data > left - headerBytes) {
      check.readable = at;
      check.detail = "a RAR block claims " + std::to_string(data) +
                     " bytes, more than the file holds after it";
      break;
    }
    at += headerBytes + data;
  }
  return check;
}

}  // namespace quenda
