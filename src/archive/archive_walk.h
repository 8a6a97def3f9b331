// Walking the members of an archive (RSN, RAR, 7z, ZIP, CAB) through
// libarchive, one after another in the archive's order, with what a hostile
// archive may cost bounded, and an account of everything passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "io/byte_source.h"
#include "text/codepage.h"

namespace quenda {

// What one archive may cost, whatever its headers claim.
struct ArchiveLimits {
  // Entries looked at (folders and every other kind included); the walk
  // ends at the next one.
  std::size_t maxEntries = 100000;
  // A member larger than this is not read: an SPC file is 66 kB.
  std::size_t maxMemberBytes = std::size_t{1} << 20;
  // Member bytes unpacked, read or passed over (a member passed over counts
  // with its claimed size, as a solid archive unpacks it all the same); the
  // walk ends before a member that would pass this.
  std::uint64_t maxTotalBytes = std::uint64_t{256} << 20;
  // Memory one decoder may take as the archive's header claims it (an LZMA
  // dictionary, a PPMd model): libarchive allocates it before it unpacks a
  // byte. The largest preset of 7z's own packer takes 64 MiB.
  std::uint64_t maxDecoderBytes = std::uint64_t{256} << 20;
};

// Why a walk ended before the archive's end.
enum class ArchiveStop : std::uint8_t {
  None,
  CannotOpen,      // the file cannot be opened (gone, no regular file, no rights)
  NotArchive,      // no archive of a format read, or damaged from its start
  Damaged,         // an entry or its data cannot be read: cut short or broken
  Encrypted,       // encrypted headers, or a member whose end cannot be found without its key
  TooManyEntries,  // more entries than ArchiveLimits::maxEntries
  TooManyBytes,    // more bytes than ArchiveLimits::maxTotalBytes
  ClaimsTooMuch,   // a header claims more memory than may be given (header_check.h)
};

// What an archive held that was passed over, and why its walk ended early.
struct ArchiveReport {
  std::filesystem::path archive;
  std::size_t spcMembers = 0;   // SPC members found
  std::size_t notSpc = 0;       // members that are no SPC files
  std::size_t nested = 0;       // archives inside the archive
  std::size_t encrypted = 0;    // members whose data is encrypted
  std::size_t tooLarge = 0;     // members larger than maxMemberBytes
  std::size_t special = 0;      // links, devices and other entries that are no files
  std::size_t unsafeNames = 0;  // names that could leave a folder (SafeMemberPath)
  std::size_t duplicates = 0;   // SPC members named as an earlier one
  ArchiveStop stop = ArchiveStop::None;
  std::string detail;  // libarchive's words on a stop (English); may be empty

  // Whether anything was passed over or the walk ended early: a report is
  // worth telling then.
  bool PassedOverAny() const;
};

// The report as one message for the window (Japanese), naming the archive.
std::u16string ArchiveReportText(const ArchiveReport& report);

// An SPC member met by the walk.
struct FoundMember {
  std::u16string path;                  // SafeMemberPath of its name
  std::uint32_t entry = 0;              // its place among the archive's entries, from 0
  std::span<const std::uint8_t> bytes;  // the whole member; valid during the call
};

// Called for every SPC member in the archive's order; false ends the walk
// there (no stop is reported then).
using FoundMemberFn = std::function<bool(const FoundMember&)>;

// Walks the entries of the archive at path, whatever its extension: the
// format is told by the first bytes where they tell it, else by libarchive's
// look at the file. Reads each member that is a regular file, has a safe
// name and is not larger than the limit; an SPC file (the signature at its
// start) goes to found, unless a member of the same path came before. Member
// names that are not UTF-8 (ZIP and RAR archives made on Japanese systems)
// are decoded with namesCp. Folders are passed over without a count. Never
// throws for what the file holds; the archive is only read. stamp, when
// given, gets the archive's stamp as it was opened.
ArchiveReport WalkArchive(const std::filesystem::path& path, const CodePage& namesCp,
                          const FoundMemberFn& found, const ArchiveLimits& limits = {},
                          std::optional<FileStamp>* stamp = nullptr);

// The same over bytes of any source, of size bytes (a fuzzer's input).
ArchiveReport WalkArchive(ByteSource& source, std::uint64_t size, const CodePage& namesCp,
                          const FoundMemberFn& found, const ArchiveLimits& limits = {});

// Whether bytes begin as an archive of a format the walk reads does (RAR,
// 7z, ZIP, CAB); for telling an archive inside an archive.
bool LooksLikeArchive(std::span<const std::uint8_t> head);

}  // namespace quenda
