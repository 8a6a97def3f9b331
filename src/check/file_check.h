// The tag check of one SPC file's bytes: what the row's texts cannot tell
// (the presence byte, the ID666 fields as they stand in the file, the
// structure of the xid6 chunk), and the hash of its sound image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "check/check_kinds.h"
#include "tags/id666.h"

namespace quenda::check {

// The largest xid6 chunk the tag reader reads, header included; its items
// past that are not checked either.
inline constexpr std::size_t kMaxCheckedChunk = 65544;
// The most of a file the check reads: the image, the window in which the
// reader looks for the chunk, and the largest chunk it reads.
inline constexpr std::size_t kReadCap = kImageSize + kChunkSearchSize + kMaxCheckedChunk;

// The sound image two files are compared by: the 64 KiB of RAM, the DSP
// registers and the extra RAM, 0x100 to 0x101FF.
inline constexpr std::size_t kSoundImageFirst = 0x100;
inline constexpr std::size_t kSoundImageEnd = kImageSize;

struct FileFacts {
  std::vector<Raised> raised;
  bool wholeImage = false;     // the file holds the whole sound image
  std::uint64_t imageHash = 0;  // of the sound image, while wholeImage
};

// Checks the first bytes of an SPC file: bytes holds the file's first
// min(fileSize, kReadCap) bytes (fewer when the file shrank meanwhile: the
// bytes then are the file). Nothing is read past bytes.
FileFacts CheckFileBytes(std::span<const std::uint8_t> bytes, std::uint64_t fileSize);

// A fast 64-bit hash for finding candidate duplicates, within one run;
// equal hashes are compared byte for byte afterwards.
std::uint64_t HashBytes(std::span<const std::uint8_t> bytes);

}  // namespace quenda::check
