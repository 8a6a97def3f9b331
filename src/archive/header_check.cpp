#include "archive/header_check.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace quenda {

namespace {

using namespace std::string_view_literals;

bool At(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view magic) {
  return offset <= bytes.size() && bytes.size() - offset >= magic.size() &&
         std::memcmp(bytes.data() + offset, magic.data(), magic.size()) == 0;
}

constexpr std::string_view kSevenZip = "7z\xBC\xAF\x27\x1C"sv;
constexpr std::string_view kRar4 = "Rar!\x1A\x07\x00"sv;

// Where in a self-extracting program libarchive looks for an archive: a 7z
// from 156 KiB to 384 KiB, a RAR 4 at 16-byte steps up to 128 KiB.
constexpr std::size_t kSevenZipSearchStart = 0x27000;
constexpr std::size_t kSevenZipSearchEnd = 0x60000;
constexpr std::size_t kRarSearchEnd = 0x20000;

// Whether a 7z start header at offset holds by its CRC.
bool StartHeaderHolds(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (bytes.size() - offset < 32) return false;
  const std::uint8_t* p = bytes.data() + offset;
  const std::uint32_t stored = p[8] | (p[9] << 8u) | (p[10] << 16u) | (std::uint32_t{p[11]} << 24u);
  return lzma_crc32(p + 12, 20, 0) == stored;
}

}  // namespace

HeaderCheck CheckArchiveHeaders(ByteSource& source, std::uint64_t size,
                                std::span<const std::uint8_t> head, const ArchiveLimits& limits) {
  HeaderCheck check;
  check.readable = size;
  if (At(head, 0, kSevenZip)) return CheckSevenZip(source, size, 0, limits);
  if (At(head, 0, kRar4)) return CheckRar(source, size, 0);
  if (!At(head, 0, "MZ"sv) && !At(head, 0,
                                  "\x7F"
                                  "ELF"sv))
    return check;

  // A self-extracting program: the start libarchive takes, the first it
  // finds where it looks; a 7z wins its bidding over a RAR. A 7z start
  // counts only where its start header's CRC holds.
  std::vector<std::uint8_t> program(
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kSevenZipSearchEnd + 32)));
  program.resize(source.ReadAt(0, program));
  for (std::size_t at = kSevenZipSearchStart; at + 32 <= program.size(); ++at) {
    if (At(program, at, kSevenZip) && StartHeaderHolds(program, at))
      return CheckSevenZip(source, size, at, limits);
  }
  for (std::size_t at = 0; at < kRarSearchEnd; at += 16) {
    if (At(program, at, kRar4)) return CheckRar(source, size, at);
  }
  return check;
}

}  // namespace quenda
