// Arbitrary bytes as an archive: walked as the open driver walks one, each
// SPC member found read into a row. Nothing may crash, read past the bytes or
// go past the limits, and every member found has a safe path and is an SPC
// file. The RAR seeds are libarchive's own test files (tests/data/README.md
// tells their origin and licence); the 7z and ZIP seeds were written by
// libarchive, with a duplicate and a climbing name among their members.
//
// Five seeds are forged from those, each with one claim for which
// libarchive would allocate 2 or 4 GiB before unpacking a byte: an LZMA
// dictionary (dictionary_2gib.7z), a count of folders (folders_20m.7z), a
// RAR subblock's size (subblock_2gib.rar), and the dictionaries of ZIP
// members packed with LZMA and XZ (lzma_2gib.zip, xz_4gib.zip). The
// target itself found found_lzma_after_junk.zip, such a member behind
// junk. The walk refuses them first (header_check.h), so this target runs
// within libFuzzer's default limit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "archive/archive_walk.h"
#include "archive/member_names.h"
#include "io/byte_source.h"
#include "tags/id666.h"
#include "tags/row_texts.h"
#include "text/codepage.h"

namespace {

using namespace quenda;

void Expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto cp = CodePage::Named("CP932");
  // Small limits keep each input quick; the walk's checks are the same.
  const ArchiveLimits limits{.maxEntries = 1000,
                             .maxMemberBytes = std::size_t{1} << 20,
                             .maxTotalBytes = std::uint64_t{8} << 20};
  MemorySource source(std::span(data, size));
  std::size_t found = 0;
  const ArchiveReport report = WalkArchive(
      source, size, *cp,
      [&](const FoundMember& member) {
        Expect(SafeMemberPath(member.path) == member.path, "a member found has an unsafe path");
        Expect(member.bytes.size() <= limits.maxMemberBytes, "a member found is too large");
        Expect(member.bytes.size() >= kSpcMagicLength &&
                   std::memcmp(member.bytes.data(), kSpcSignature, kSpcMagicLength) == 0,
               "a member found is no SPC file");
        MemorySource bytes(member.bytes);
        const PackedTexts row = BuildRow("set.rsn/member.spc", bytes, *cp);
        Expect(row[kColFileName] == u"member.spc", "a member's row lost its name");
        ++found;
        return true;
      },
      limits);
  Expect(report.spcMembers == found, "the report counts other members than were found");
  Expect(!ArchiveReportText(report).empty(), "a report says nothing");
  return 0;
}
