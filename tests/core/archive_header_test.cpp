// Archives whose headers claim more than the file holds or than the walk may
// spend: refused before libarchive reads them, since libarchive allocates
// what a header claims as it parses it. Each forged archive is a real one
// with one claim changed and its CRCs mended, so that only the claim is
// wrong; the first two rows are the allocations of 2 GiB a fuzzer found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_walk.h"
#include "archive/header_check.h"
#include "archive_maker.h"
#include "core_support.h"
#include "io/byte_source.h"
#include "spc_image.h"
#include "text/utf.h"

namespace quenda {
namespace {

using test::ArchiveFormat;
using test::Bytes;
using test::File;
using test::MakeArchive;

Bytes Song(std::string_view title) {
  return test::SpcImage().Text(0x2E, title, 32).bytes;
}

void PutLe(Bytes& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLe(const Bytes& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
  return value;
}

// bytes with the only occurrence of from replaced by to.
Bytes Replaced(Bytes bytes, const Bytes& from, const Bytes& to) {
  const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  EXPECT_NE(at, bytes.end()) << "the bytes to forge are not there";
  if (at == bytes.end()) return bytes;
  EXPECT_EQ(std::search(at + 1, bytes.end(), from.begin(), from.end()), bytes.end());
  const auto offset = at - bytes.begin();
  bytes.erase(at, at + static_cast<std::ptrdiff_t>(from.size()));
  bytes.insert(bytes.begin() + offset, to.begin(), to.end());
  return bytes;
}

// A 7z with its header (at the end, after the packed data) changed by
// forge, and the start header's sizes and CRCs mended to match.
template <typename Forge>
Bytes ForgedSevenZip(const Bytes& archive, Forge forge, std::uint64_t claimedSize = 0) {
  const std::size_t start = 32 + static_cast<std::size_t>(GetLe(archive, 12, 8));
  Bytes out(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(start));
  const Bytes header =
      forge(Bytes(archive.begin() + static_cast<std::ptrdiff_t>(start), archive.end()));
  out.insert(out.end(), header.begin(), header.end());
  PutLe(out, 20, claimedSize ? claimedSize : header.size(), 8);
  PutLe(out, 28, test::Crc32(header.data(), header.size()), 4);
  PutLe(out, 8, test::Crc32(out.data() + 12, 20), 4);
  return out;
}

Bytes Unchanged(Bytes header) {
  return header;
}

// LZMA properties as libarchive's writer gives them: lc 3, lp 0, pb 2 and
// a dictionary of 8 MiB; forged to 2 GiB.
const Bytes kDict8MiB = {0x5D, 0x00, 0x00, 0x80, 0x00};
const Bytes kDict2GiB = {0x5D, 0x00, 0x00, 0x00, 0x80};

// The offsets of a RAR 4 archive's blocks after its marker.
std::vector<std::size_t> RarBlocks(const Bytes& rar) {
  std::vector<std::size_t> blocks;
  for (std::size_t at = 7; at + 7 <= rar.size();) {
    blocks.push_back(at);
    const std::uint8_t type = rar[at + 2];
    const auto flags = GetLe(rar, at + 3, 2);
    std::size_t size = GetLe(rar, at + 5, 2);
    if (type == 0x74 || (flags & 0x8000)) size += GetLe(rar, at + 7, 4);
    if (type == 0x7B) break;
    at += size;
  }
  return blocks;
}

// A subblock (as archivers keep a comment) claiming data bytes of which
// stored follow it.
Bytes Subblock(std::uint32_t data, const Bytes& stored) {
  Bytes block(7 + 25 + 3, 0);
  block[2] = 0x7A;
  PutLe(block, 3, 0x8000, 2);
  PutLe(block, 5, block.size(), 2);
  PutLe(block, 7, data, 4);
  PutLe(block, 11, stored.size(), 4);
  block[24] = 29;    // version to unpack
  block[25] = 0x30;  // stored
  PutLe(block, 26, 3, 2);
  std::memcpy(block.data() + 32, "CMT", 3);
  PutLe(block, 0, test::Crc32(block.data() + 2, block.size() - 2) & 0xFFFF, 2);
  block.insert(block.end(), stored.begin(), stored.end());
  return block;
}

// The RAR 4 archive of two text files, with a block inserted before its
// third block (after the main header and the first file).
Bytes RarWith(const Bytes& block) {
  Bytes rar = test::DecodeUu(test::TestData() / "test_read_format_rar_unicode.rar.uu");
  const std::size_t at = RarBlocks(rar).at(2);
  rar.insert(rar.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
  return rar;
}

// A stored ZIP of two songs whose second member is made one packed by
// method, starting with head: the claim of a decoder forged, the rest left.
Bytes ZipWithSecondMember(std::uint16_t method, const Bytes& head, std::size_t junk = 0) {
  Bytes zip = MakeArchive(ArchiveFormat::Zip, {File("a.spc", Song("A")), File("b.spc", Song("B"))},
                          {.passphrase = std::nullopt, .store = true});
  const auto dataOf = [&](std::size_t local) {
    return local + 30 + GetLe(zip, local + 26, 2) + GetLe(zip, local + 28, 2);
  };
  // After the first member's data and its data descriptor.
  const Bytes local = {'P', 'K', 3, 4};
  const std::size_t second = static_cast<std::size_t>(
      std::search(zip.begin() + static_cast<std::ptrdiff_t>(dataOf(0) + GetLe(zip, 18, 4)),
                  zip.end(), local.begin(), local.end()) -
      zip.begin());
  PutLe(zip, second + 8, method, 2);
  std::copy(head.begin(), head.end(), zip.begin() + static_cast<std::ptrdiff_t>(dataOf(second)));
  // libarchive passes over whatever lies before a local header.
  zip.insert(zip.begin() + static_cast<std::ptrdiff_t>(second), junk, 0);
  return zip;
}

// An XZ stream's header and its first block's header, with their CRCs,
// naming LZMA2 with the dictionary of properties byte dictionary.
Bytes XzStart(std::uint8_t dictionary) {
  Bytes b = {0xFD, '7', 'z', 'X', 'Z', 0x00, 0x00, 0x01, 0, 0, 0, 0};
  PutLe(b, 8, test::Crc32(b.data() + 6, 2), 4);
  const Bytes block = {0x02, 0x00, 0x21, 0x01, dictionary, 0x00, 0x00, 0x00};
  b.insert(b.end(), block.begin(), block.end());
  b.resize(b.size() + 4);
  PutLe(b, 20, test::Crc32(block.data(), block.size()), 4);
  return b;
}

// Bytes in memory, with the furthest byte ever read.
class RecordingSource : public ByteSource {
 public:
  explicit RecordingSource(const Bytes& bytes) : bytes_(bytes) {}
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    const std::size_t got = bytes_.ReadAt(offset, out);
    if (got > 0) furthest = std::max<std::uint64_t>(furthest, offset + got);
    return got;
  }
  std::uint64_t furthest = 0;

 private:
  MemorySource bytes_;
};

struct Walked {
  ArchiveReport report;
  std::size_t found = 0;
  std::size_t members = 0;     // every member met, SPC or not
  std::uint64_t furthest = 0;  // the furthest byte read by the walk, check and libarchive
};

Walked WalkBytes(const Bytes& bytes) {
  RecordingSource source(bytes);
  Walked w;
  w.report = WalkArchive(source, bytes.size(), test::Cp932(), [&](const FoundMember&) {
    ++w.found;
    return true;
  });
  w.members = w.report.spcMembers + w.report.notSpc;
  w.furthest = source.furthest;
  return w;
}

// What the window says for each way a forged archive ends.
std::u16string Said(ArchiveStop stop) {
  switch (stop) {
    case ArchiveStop::ClaimsTooMuch:
      return u"ヘッダーがありえない大きさを示しているため、そこから先は読みませんでした";
    case ArchiveStop::NotArchive:
      return u"読めるアーカイブではないか、壊れています";
    case ArchiveStop::TooManyEntries:
      return u"項目が多すぎるため";
    case ArchiveStop::Damaged:
      return u"アーカイブが途中で壊れています。そこまでを読みました";
    default:
      return u"(no message expected)";
  }
}

TEST(ArchiveHeaderTest, ForgedClaimsAreRefusedBeforeLibarchiveAllocatesThem) {
  // Two members: the header is packed (LZMA); one: it is stored as it is.
  const Bytes packed =
      MakeArchive(ArchiveFormat::SevenZip, {File("a.spc", Song("A")), File("b.spc", Song("B"))});
  const Bytes plain = MakeArchive(ArchiveFormat::SevenZip, {File("a.spc", Song("A"))});
  Bytes badStartCrc = plain;
  badStartCrc[8] ^= 0xFF;
  Bytes selfExtracting(0x27000, 0);
  selfExtracting[0] = 'M';
  selfExtracting[1] = 'Z';
  const Bytes forgedDictionary =
      ForgedSevenZip(packed, [](Bytes h) { return Replaced(h, kDict8MiB, kDict2GiB); });
  selfExtracting.insert(selfExtracting.end(), forgedDictionary.begin(), forgedDictionary.end());
  const Bytes link = MakeArchive(ArchiveFormat::SevenZip, {test::Symlink("l.spc", "target.spc")});
  // The count of files, stored as one byte after FilesInfo (5): 2^20 + 1 in
  // three bytes instead.
  const auto manyFiles = [](Bytes h) {
    return Replaced(h, {0x05, 0x01, 0x11}, {0x05, 0xD0, 0x01, 0x00, 0x11});
  };

  const struct {
    const char* label;
    Bytes bytes;
    ArchiveStop stop;
    std::size_t members;  // read before the stop
    const char* detail;   // a part of the report's detail
  } cases[] = {
      {"the packed header's dictionary claims 2 GiB", forgedDictionary, ArchiveStop::ClaimsTooMuch,
       0, "2147483648 bytes"},
      {"20 million folders claimed by the packed header",
       ForgedSevenZip(packed,
                      [](Bytes h) {
                        return Replaced(h, {0x07, 0x0B, 0x01, 0x00},
                                        {0x07, 0x0B, 0xE1, 0x00, 0x2D, 0x31, 0x00});
                      }),
       ArchiveStop::ClaimsTooMuch, 0, "20000000 folders"},
      {"the members' dictionary claims 2 GiB",
       ForgedSevenZip(plain, [](Bytes h) { return Replaced(h, kDict8MiB, kDict2GiB); }),
       ArchiveStop::ClaimsTooMuch, 0, "2147483648 bytes"},
      {"a million and one files", ForgedSevenZip(plain, manyFiles), ArchiveStop::TooManyEntries, 0,
       "1048577 files"},
      // libarchive reads a link's target whole into memory as it unpacks
      // it, a packed bomb as much as it claims: the unpack size of ten
      // bytes after CodersUnpackSize (0x0C), forged to 2 GiB.
      {"a link whose target claims 2 GiB",
       ForgedSevenZip(link,
                      [](Bytes h) {
                        return Replaced(h, {0x0C, 0x0A, 0x00, 0x08},
                                        {0x0C, 0xF0, 0x00, 0x00, 0x00, 0x80, 0x00, 0x08});
                      }),
       ArchiveStop::ClaimsTooMuch, 0, "2147483648 bytes"},
      {"a header claiming 2 GiB", ForgedSevenZip(plain, Unchanged, std::uint64_t{1} << 31),
       ArchiveStop::NotArchive, 0, "past the file's end"},
      {"a start header failing its CRC", badStartCrc, ArchiveStop::NotArchive, 0, "CRC"},
      {"a self-extracting program around a forged 7z", selfExtracting, ArchiveStop::ClaimsTooMuch,
       0, "2147483648 bytes"},
      // The members before are read.
      {"a ZIP member whose LZMA dictionary claims 2 GiB",
       ZipWithSecondMember(14, {9, 20, 5, 0, 0x5D, 0x00, 0x00, 0x00, 0x80}),
       ArchiveStop::ClaimsTooMuch, 1, "2147483648 bytes"},
      // As the fuzzer found it, after junk the walk's look did not reach.
      {"the same after 100 bytes of junk",
       ZipWithSecondMember(14, {9, 20, 5, 0, 0x5D, 0x00, 0x00, 0x00, 0x80}, 100),
       ArchiveStop::ClaimsTooMuch, 1, "2147483648 bytes"},
      {"a ZIP member whose XZ dictionary claims 4 GiB", ZipWithSecondMember(95, XzStart(40)),
       ArchiveStop::ClaimsTooMuch, 1, "4294967295 bytes"},
      // libarchive reads only the method's low byte: 0xAD5F is XZ to it.
      {"the same with XZ's number in the method's low byte",
       ZipWithSecondMember(0xAD5F, XzStart(40)), ArchiveStop::ClaimsTooMuch, 1,
       "4294967295 bytes"},
      // The members before the subblock are read; libarchive would first
      // allocate the 2 GiB.
      {"a RAR subblock claiming 2 GiB", RarWith(Subblock(0x7FFFFF00, {})), ArchiveStop::Damaged, 1,
       "2147483392 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Walked w = WalkBytes(c.bytes);
    EXPECT_EQ(w.report.stop, c.stop) << w.report.detail;
    EXPECT_EQ(w.members, c.members);
    EXPECT_NE(w.report.detail.find(c.detail), std::string::npos) << w.report.detail;
    EXPECT_NE(ArchiveReportText(w.report).find(Said(c.stop)), std::u16string::npos)
        << Utf16ToUtf8(ArchiveReportText(w.report));
  }

  // libarchive is never given the forged subblock: it would allocate its
  // claim at once. Only the check reads the block's header.
  const Bytes forgedRar = RarWith(Subblock(0x7FFFFF00, {}));
  const std::size_t block =
      RarBlocks(test::DecodeUu(test::TestData() / "test_read_format_rar_unicode.rar.uu")).at(2);
  EXPECT_LE(WalkBytes(forgedRar).furthest, block + 36);
}

// The checks pass every archive a packer writes (packed and stored headers,
// links, subblocks) and the same claims within their bounds to libarchive.
TEST(ArchiveHeaderTest, SoundClaimsPassToLibarchive) {
  const Bytes packed =
      MakeArchive(ArchiveFormat::SevenZip, {File("a.spc", Song("A")), File("b.spc", Song("B"))});
  const Bytes plain = MakeArchive(ArchiveFormat::SevenZip, {File("a.spc", Song("A"))});
  const Bytes rar = test::DecodeUu(test::TestData() / "test_read_format_rar_unicode.rar.uu");
  const struct {
    const char* label;
    Bytes bytes;
    std::size_t found, members;
    ArchiveStop stop;
  } cases[] = {
      {"a packed header", packed, 2, 2, ArchiveStop::None},
      {"a stored header", plain, 1, 1, ArchiveStop::None},
      {"a link", MakeArchive(ArchiveFormat::SevenZip, {test::Symlink("l.spc", "target.spc")}), 0, 0,
       ArchiveStop::None},
      {"an empty 7z", MakeArchive(ArchiveFormat::SevenZip, {}), 0, 0, ArchiveStop::None},
      {"RAR 4", rar, 0, 2, ArchiveStop::None},
      {"a RAR comment subblock", RarWith(Subblock(3, {'a', 'b', 'c'})), 0, 2, ArchiveStop::None},
      // Dictionaries of 8 MiB pass; libarchive then finds the member's
      // bytes no LZMA or XZ.
      {"a ZIP member of LZMA", ZipWithSecondMember(14, {9, 20, 5, 0, 0x5D, 0, 0, 0x80, 0}), 1, 1,
       ArchiveStop::Damaged},
      {"a ZIP member of XZ", ZipWithSecondMember(95, XzStart(22)), 1, 1, ArchiveStop::Damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Walked w = WalkBytes(c.bytes);
    EXPECT_EQ(w.report.stop, c.stop) << w.report.detail;
    EXPECT_EQ(w.found, c.found);
    EXPECT_EQ(w.members, c.members);
  }

  // A dictionary is refused only past the limit that applies.
  MemorySource source(packed);
  EXPECT_EQ(CheckSevenZip(source, packed.size(), 0, {}).stop, ArchiveStop::None);
  EXPECT_EQ(CheckSevenZip(source, packed.size(), 0, {.maxDecoderBytes = 8u << 20}).stop,
            ArchiveStop::None);
  EXPECT_EQ(CheckSevenZip(source, packed.size(), 0, {.maxDecoderBytes = (8u << 20) - 1}).stop,
            ArchiveStop::ClaimsTooMuch);
}

}  // namespace
}  // namespace quenda
