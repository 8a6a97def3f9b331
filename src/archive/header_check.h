// The headers of 7z and RAR 4 archives, and the first bytes of ZIP members,
// checked before libarchive reads them. libarchive allocates what a header
// claims as it parses it, before any CRC can tell a forged claim: a 7z's
// counts of files, folders and streams, a decoder's dictionary or model, a
// RAR subblock's size. The checks here read the same headers through
// bounded readers and refuse claims that the file cannot hold or that would
// cost more than the walk allows.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "archive/archive_walk.h"
#include "io/byte_source.h"

namespace quenda {

// What the check of an archive's headers found.
struct HeaderCheck {
  // None: libarchive may read the archive. NotArchive: a header is cut
  // short, lies past the file's end, fails its CRC or is packed in a way
  // not read. TooManyEntries: more files than any archive read holds.
  // ClaimsTooMuch: a count, a header's size or a decoder's memory beyond
  // what the walk may spend (for a ZIP member: the walk ends before it).
  ArchiveStop stop = ArchiveStop::None;
  std::string detail;  // why (English), as ArchiveReport::detail
  // How much of the file libarchive may be given: a RAR 4 archive ends for
  // it before a block claiming more than the file holds. The file's size
  // otherwise.
  std::uint64_t readable = 0;
};

// Checks the 7z archive whose signature header is at start, in a source of
// size bytes: the start header and the next header within the file and
// matching their CRCs; every count within kMaxArchiveCount and the bytes
// that hold it; every decoder's dictionary or model within
// limits.maxDecoderBytes. A packed header (LZMA, LZMA2 or stored) is
// unpacked here for the check; an encrypted one is left to libarchive,
// which cannot unpack it and so allocates nothing its inside claims.
HeaderCheck CheckSevenZip(ByteSource& source, std::uint64_t size, std::uint64_t start,
                          const ArchiveLimits& limits);

// Walks the blocks of the RAR 4 archive whose marker is at start and finds
// the first whose claimed size runs past the file's end (libarchive reads a
// subblock or a link's target whole, as much as it claims); readable ends
// there. Encrypted block headers cannot be walked: they are left to
// libarchive, which refuses them.
HeaderCheck CheckRar(ByteSource& source, std::uint64_t size, std::uint64_t start);

// Checks the ZIP member whose local header is at offset, or right after the
// data descriptor there: a member packed with LZMA or XZ claims its
// dictionary in its first bytes, and libarchive allocates it, with no limit
// of its own, when it starts to unpack or to pass over the member. Only an
// XZ stream's first block is looked at.
HeaderCheck CheckZipMember(ByteSource& source, std::uint64_t size, std::uint64_t offset,
                           const ArchiveLimits& limits);

// The checks that apply to an archive whose first bytes are head: the
// format's own at the start, or, for a self-extracting program, those of
// every archive start libarchive could find inside its first bytes.
HeaderCheck CheckArchiveHeaders(ByteSource& source, std::uint64_t size,
                                std::span<const std::uint8_t> head, const ArchiveLimits& limits);

// The most files, folders or streams one archive may claim: ten times the
// walk's default limit of entries. libarchive allocates an entry of about
// a hundred bytes for each before it reads one.
inline constexpr std::uint64_t kMaxArchiveCount = std::uint64_t{1} << 20;

// The largest header a 7z archive may have, packed or unpacked: one for a
// hundred thousand files takes a few MiB.
inline constexpr std::uint64_t kMaxSevenZipHeaderBytes = std::uint64_t{64} << 20;

}  // namespace quenda
