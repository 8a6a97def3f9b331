// The check of a ZIP member's first bytes (header_check.h). A member packed
// with LZMA (method 14) starts with a version (2 bytes), the size of the
// properties (2, always 5) and LZMA's properties, the dictionary's size in
// their last four; one packed with XZ (method 95) starts with an XZ stream
// header (12 bytes) and its first block's header, which names the filters
// and their properties.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "archive/header_check.h"

namespace quenda {

namespace {

constexpr std::size_t kLocalHeaderBytes = 30;
constexpr unsigned kLzma = 14;
constexpr unsigned kXz = 95;
constexpr std::uint64_t kLzma2Filter = 0x21;

std::uint64_t Le(const std::uint8_t* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// An XZ variable-length number: seven bits a byte, the lowest first.
bool Vli(const std::vector<std::uint8_t>& b, std::size_t& at, std::size_t end,
         std::uint64_t& value) {
  value = 0;
  for (int i = 0; i < 9 && at < end; ++i) {
    const std::uint8_t byte = b[at++];
    value |= std::uint64_t{byte & 0x7Fu} << (7 * i);
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// The dictionary the first block of an XZ stream claims for LZMA2; 0 where
// the bytes tell none.
std::uint64_t XzDictionary(const std::vector<std::uint8_t>& b) {
  static constexpr std::uint8_t kMagic[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
  if (b.size() < 14 || !std::equal(kMagic, kMagic + 6, b.begin())) return 0;
  const std::size_t end = std::min(b.size(), 12 + (std::size_t{b[12]} + 1) * 4);
  const std::uint8_t flags = b[13];
  std::size_t at = 14;
  std::uint64_t value = 0;
  if ((flags & 0x40) && !Vli(b, at, end, value)) return 0;  // the packed size
  if ((flags & 0x80) && !Vli(b, at, end, value)) return 0;  // the unpacked size
  for (unsigned filter = 0; filter <= (flags & 0x03u); ++filter) {
    std::uint64_t id = 0, propsSize = 0;
    if (!Vli(b, at, end, id) || !Vli(b, at, end, propsSize) || propsSize > end - at) return 0;
    if (id == kLzma2Filter && propsSize == 1) {
      const unsigned bits = b[at] & 0x3Fu;
      return bits >= 40 ? 0xFFFFFFFFu : std::uint64_t{2u | (bits & 1u)} << (bits / 2 + 11);
    }
    at += static_cast<std::size_t>(propsSize);
  }
  return 0;
}

// Where libarchive's streaming reader finds the next local header from
// offset: the first "PK" and 3 4 it meets, unless the central directory (1
// 2) or its end (5 6, or 6 6 for ZIP64) comes first. Whatever lies between
// (a data descriptor, or anything) is passed over, as it passes it over.
// local gets the header's fixed part, read with it.
std::optional<std::uint64_t> NextLocalHeader(ByteSource& source, std::uint64_t size,
                                             std::uint64_t offset,
                                             std::uint8_t (&local)[kLocalHeaderBytes]) {
  // Most often the header is at offset: the first look is small.
  std::vector<std::uint8_t> chunk;
  std::size_t step = 64;
  for (std::uint64_t at = offset; at < size; step = std::min(step * 2, std::size_t{64} << 10)) {
    chunk.resize(step);
    chunk.resize(source.ReadAt(at, chunk));
    if (chunk.size() < 4) return std::nullopt;
    for (std::size_t i = 0; i + 4 <= chunk.size(); ++i) {
      if (chunk[i] != 'P' || chunk[i + 1] != 'K') continue;
      const unsigned kind = chunk[i + 2] << 8u | chunk[i + 3];
      if (kind == 0x0304) {
        if (chunk.size() - i >= kLocalHeaderBytes) {
          std::copy_n(chunk.begin() + static_cast<std::ptrdiff_t>(i), kLocalHeaderBytes, local);
        } else if (source.ReadAt(at + i, local) != kLocalHeaderBytes) {
          return std::nullopt;
        }
        return at + i;
      }
      if (kind == 0x0102 || kind == 0x0506 || kind == 0x0606) return std::nullopt;
    }
    at += chunk.size() - 3;  // a signature may straddle two chunks
  }
  return std::nullopt;
}

}  // namespace

HeaderCheck CheckZipMember(ByteSource& source, std::uint64_t size, std::uint64_t offset,
                           const ArchiveLimits& limits) {
  HeaderCheck check;
  check.readable = size;
  std::uint8_t local[kLocalHeaderBytes];
  const std::optional<std::uint64_t> header = NextLocalHeader(source, size, offset, local);
  if (!header) return check;
  // libarchive keeps the method in a char: only its low byte counts there
  // (0xAD5F unpacks as XZ), so only the low byte counts here.
  const auto method = static_cast<unsigned>(Le(local + 8, 2)) & 0xFFu;
  if (method != kLzma && method != kXz) return check;
  std::vector<std::uint8_t> start(12 + 1024);
  start.resize(
      source.ReadAt(*header + kLocalHeaderBytes + Le(local + 26, 2) + Le(local + 28, 2), start));
  std::uint64_t dictionary = 0;
  if (method == kLzma && start.size() >= 9 && start[2] == 5 && start[3] == 0)
    dictionary = Le(start.data() + 5, 4);
  if (method == kXz) dictionary = XzDictionary(start);
  if (dictionary > limits.maxDecoderBytes) {
    check.stop = ArchiveStop::ClaimsTooMuch;
    check.detail = "a ZIP member claims a dictionary of " + std::to_string(dictionary) + " bytes";
  }
  return check;
}

}  // namespace quenda
