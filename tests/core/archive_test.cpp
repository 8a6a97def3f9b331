// SPC sets inside archives: their members listed as read-only rows, hostile
// archives passed over with one report each, extraction that never writes
// over a file or outside its folder, and the writes that leave such rows
// alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_rows.h"
#include "archive/archive_walk.h"
#include "archive/extract.h"
#include "archive/member_names.h"
#include "archive_maker.h"
#include "check/check.h"
#include "core_support.h"
#include "export/playlist_export.h"
#include "export/tab_export.h"
#include "failing_ops.h"
#include "intake/file_kind.h"
#include "intake/list_loader.h"
#include "naming/name_pattern.h"
#include "naming/renames.h"
#include "platform/path_text.h"
#include "spc_image.h"
#include "tags/columns.h"
#include "tags/row_texts.h"
#include "tags/write_back.h"
#include "text/utf.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::ArchiveFormat;
using test::ArchiveItem;
using test::ArchiveOptions;
using test::Bytes;
using test::Cp932;
using test::File;
using test::Folder;
using test::MakeArchive;
using test::SpcImage;
using test::Symlink;
using test::TempDir;

// Each test gives its songs distinct titles, so rows can be told apart by kColId6SongTitle.
Bytes Song(std::string_view title) {
  return SpcImage().Text(0x2E, title, 32).bytes;
}

// Raw bytes of text, for members that are no SPC file and for files that must stay as written.
Bytes Plain(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// The row a member's bytes give: as for a file, but named by the archive.
RowTexts MemberRow(const fs::path& archive, const std::string& member, const Bytes& bytes) {
  // The tag texts come from the bytes as for a loose file; only the two name columns are then
  // replaced.
  RowTexts texts = test::Shown(bytes).Unpack();
  const std::u16string path = Utf8ToUtf16(member);
  // With no '/', rfind gives npos and npos + 1 wraps to 0, so "a.spc" stays whole; "set/02.spc"
  // gives "02.spc".
  texts[kColFileName] = path.substr(path.rfind(u'/') + 1);
  // The full path is the archive's path with the member path after a '/', e.g. the archive path
  // followed by "/set/02.spc".
  texts[kColFullPath] = PathToText(archive) + u"/" + path;
  return texts;
}

// The counts of a report, in one line a table can name.
std::string Counts(const ArchiveReport& r) {
  // The SPC count is always written, the others only when nonzero, so a comma in the result means
  // something was passed over.
  std::string s = "spc " + std::to_string(r.spcMembers);
  const auto add = [&](const char* what, std::size_t n) {
    if (n > 0) s += std::string(", ") + what + " " + std::to_string(n);
  };
  add("not spc", r.notSpc);
  add("nested", r.nested);
  add("encrypted", r.encrypted);
  add("too large", r.tooLarge);
  add("special", r.special);
  add("unsafe", r.unsafeNames);
  add("duplicates", r.duplicates);
  return s;
}

std::vector<std::string> MemberPaths(const TagList& list) {
  std::vector<std::string> paths;
  for (std::size_t r = 0; r < list.size(); ++r) {
    const ArchiveMember* member = list.row(r).InArchive();
    // "(no member)" marks a row read from a loose file, so one vector compares both kinds in list
    // order.
    paths.push_back(member ? Utf16ToUtf8(member->member) : "(no member)");
  }
  return paths;
}

// A temporary folder, the list it loads into, and every passed-over report in the order the loader
// gave them.
class ArchiveTest : public testing::Test {
 protected:
  // Loads path as the open command does, keeping every report.
  void Load(const fs::path& path) {
    // Reports arrive only through this callback; the list and the reports carry over between loads
    // until a test clears them.
    ListLoader loader(list_, Cp932(), {.archivePassedOver = [this](const ArchiveReport& report) {
                        reports_.push_back(report);
                      }});
    loader.Load(path);
  }
  fs::path Archive(const char* name, ArchiveFormat format, const std::vector<ArchiveItem>& items,
                   const ArchiveOptions& options = {}) {
    // The archive is written under the temporary folder and its path returned for Load.
    return dir_.Write(name, MakeArchive(format, items, options));
  }

  TempDir dir_;
  TagList list_;
  std::vector<ArchiveReport> reports_;
};

// Each format under its own extension and under a name that does not tell it, so recognition by
// content is tested as well.
const struct {
  const char* label;
  ArchiveFormat format;
  const char* name;
} kFormats[] = {
    {"7z", ArchiveFormat::SevenZip, "set.7z"},
    {"zip", ArchiveFormat::Zip, "set.zip"},
    {"7z told by its bytes", ArchiveFormat::SevenZip, "set.bin"},
    {"zip told by its bytes", ArchiveFormat::Zip, "noext"},
};

TEST_F(ArchiveTest, SpcMembersBecomeReadOnlyRowsInTheArchivesOrder) {
  const Bytes second = test::FullTextTag().bytes;
  const Bytes first =
      SpcImage().Text(0x2E, "First", 32).Xid6(test::Xid6Text(0x01, "\x8B\xC8\x96\xBC")).bytes;
  for (const auto& f : kFormats) {
    SCOPED_TRACE(f.label);
    // Load adds to what is there, so each format starts from an empty list and no reports.
    list_.Clear();
    reports_.clear();
    const fs::path archive =
        Archive(f.name, f.format,
                {Folder("set"), File("set/02.spc", second), File("set/01.spc", first),
                 File("readme.txt", Plain("about the set"))});
    Load(archive);
    ASSERT_EQ(list_.size(), 2u);
    EXPECT_EQ(list_.row(0).texts, MemberRow(archive, "set/02.spc", second));
    EXPECT_EQ(list_.row(1).texts, MemberRow(archive, "set/01.spc", first));
    EXPECT_EQ(list_.row(1).texts[kColXid6SongTitle], u"曲名");
    for (std::size_t r = 0; r < 2; ++r) {
      const ArchiveMember* member = list_.row(r).InArchive();
      ASSERT_NE(member, nullptr);
      EXPECT_EQ(member->archive, archive);
      EXPECT_TRUE(list_.row(r).Unchanged());
      // The archive's stamp, so that a later look can tell it changed.
      EXPECT_EQ(list_.row(r).origin->stamp, SystemFileOps().StampOf(archive));
    }
    EXPECT_EQ(MemberPaths(list_), (std::vector<std::string>{"set/02.spc", "set/01.spc"}));
    // One report for the archive, for the member that is no SPC file.
    ASSERT_EQ(reports_.size(), 1u);
    // Only readme.txt is counted: the folder entry is neither an SPC file nor a "not spc" member.
    EXPECT_EQ(Counts(reports_[0]), "spc 2, not spc 1");
    EXPECT_EQ(reports_[0].stop, ArchiveStop::None);
    EXPECT_EQ(reports_[0].archive, archive);
    EXPECT_EQ(ArchiveReportText(reports_[0]),
              PathToText(archive) + u": SPCファイルでないもの 1 個を読み飛ばしました");

    // Opened again, it adds no row twice.
    Load(archive);
    EXPECT_EQ(list_.size(), 2u);
  }
}

// A folder's archives are loaded where the scan meets them, between its
// files, and the members of two archives keep apart.
TEST_F(ArchiveTest, AFolderScanLoadsTheArchivesItMeets) {
  dir_.Write("music/a.spc", Song("A"));
  Archive("music/b.7z", ArchiveFormat::SevenZip, {File("01.spc", Song("B1"))});
  Archive("music/c.zip", ArchiveFormat::Zip, {File("01.spc", Song("C1"))});
  dir_.Write("music/d.spc", Song("D"));
  Load(dir_.path() / "music");
  std::vector<std::u16string> titles;
  for (std::size_t r = 0; r < list_.size(); ++r)
    titles.emplace_back(list_.row(r).texts[kColId6SongTitle]);
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"A", u"B1", u"C1", u"D"}));
  // Both archives hold a member named "01.spc", yet each gives its own row.
  EXPECT_EQ(MemberPaths(list_),
            (std::vector<std::string>{"(no member)", "01.spc", "01.spc", "(no member)"}));
  // Every member here was an SPC file, so neither archive has anything to report.
  EXPECT_TRUE(reports_.empty());
}

// No free tool writes RAR: libarchive's own test archives stand in, under
// their names and as RSN files, for the recognition and the passing over.
TEST_F(ArchiveTest, RarAndRsnArchivesAreReadAndTheirOtherMembersPassedOver) {
  // libarchive's uuencoded test archives, decoded from the test data folder.
  const Bytes rar4 = test::DecodeUu(test::TestData() / "test_read_format_rar_unicode.rar.uu");
  const Bytes rar5 = test::DecodeUu(test::TestData() / "test_read_format_rar5_zip_in_rar.rar.uu");
  const struct {
    const char* label;
    const char* name;
    const Bytes& bytes;
    const char* counts;
  } cases[] = {
      {"rar", "set.rar", rar4, "spc 0, not spc 2"},
      {"rsn", "set.rsn", rar4, "spc 0, not spc 2"},
      {"rar told by its bytes", "set.dat", rar4, "spc 0, not spc 2"},
      // A ZIP stored whole inside: read as the RAR it is, its ZIP passed over.
      {"rar 5 holding a zip", "zip-inside.rsn", rar5, "spc 0, not spc 1, nested 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    reports_.clear();
    const fs::path path = dir_.Write(c.name, c.bytes);
    // Recognized as RAR whether the name says .rar, .rsn or neither.
    EXPECT_EQ(ClassifyPath(path), FileKind::Rar);
    Load(path);
    // Neither test archive holds an SPC member, so nothing is listed and each member is counted as
    // not spc.
    EXPECT_TRUE(list_.empty());
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].stop, ArchiveStop::None) << reports_[0].detail;
    EXPECT_EQ(Counts(reports_[0]), c.counts);
  }
}

// SafeMemberPath gives the member's path with '/' as the one separator, or nothing when any part
// could climb out, name a drive, a device or a stream, or end in a dot or a space.
TEST(MemberNamesTest, NamesThatCouldLeaveTheirFolderAreRefused) {
  const struct {
    std::u16string_view name;
    std::optional<std::u16string> path;
  } cases[] = {
      {u"a.spc", u"a.spc"},
      {u"set/曲 01.spc", u"set/曲 01.spc"},
      {u"set\\a.spc", u"set/a.spc"},
      {u"set//a.spc", u"set/a.spc"},
      {u"..a.spc", u"..a.spc"},
      {u"", std::nullopt},
      {u"/abs.spc", std::nullopt},
      {u"\\\\server\\share\\a.spc", std::nullopt},
      {u"../up.spc", std::nullopt},
      {u"set/../../up.spc", std::nullopt},
      {u"set/./a.spc", std::nullopt},
      {u"C:/win.spc", std::nullopt},
      {u"c:rel.spc", std::nullopt},
      {u"a.spc:stream", std::nullopt},
      {u"con.spc", std::nullopt},
      {u"set/LPT1", std::nullopt},
      {u"com\u00B9.spc", std::nullopt},
      {u"a.spc.", std::nullopt},
      {u"set /a.spc", std::nullopt},
      {u"a\u0001.spc", std::nullopt},
      {u"a?.spc", std::nullopt},
      {u"/", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    EXPECT_EQ(SafeMemberPath(c.name), c.path);
  }
  // The extension is matched case-insensitively and whole: ".RSN" counts, ".7zip" does not.
  EXPECT_TRUE(HasArchiveExtension(u"inner.RSN"));
  EXPECT_TRUE(HasArchiveExtension(u"inner.7z"));
  EXPECT_FALSE(HasArchiveExtension(u"inner.7zip"));
}

// Whatever a stranger put in an archive, its SPC members that are safe
// become rows and the rest is passed over with one report.
TEST_F(ArchiveTest, HostileMembersArePassedOverWithOneReport) {
  // Whole archives stored as members, to be counted as nested whether their names or only their
  // bytes tell them.
  const Bytes innerZip = MakeArchive(ArchiveFormat::Zip, {File("x.spc", Song("X"))});
  const Bytes inner7z = MakeArchive(ArchiveFormat::SevenZip, {File("x.spc", Song("X"))});
  const struct {
    const char* label;
    ArchiveFormat format;
    std::vector<ArchiveItem> items;
    ArchiveOptions options;
    std::vector<std::string> rows;
    const char* counts;
    ArchiveStop stop = ArchiveStop::None;
  } cases[] = {
      {"absolute names",
       ArchiveFormat::Zip,
       {File("/abs.spc", Song("1")), File("ok.spc", Song("2"))},
       {},
       {"ok.spc"},
       "spc 1, unsafe 1"},
      {"names that climb",
       ArchiveFormat::SevenZip,
       {File("../up.spc", Song("1")), File("set/../../up.spc", Song("2"))},
       {},
       {},
       "spc 0, unsafe 2"},
      {"drive letters and devices",
       ArchiveFormat::Zip,
       {File("C:/win.spc", Song("1")), File("c:rel.spc", Song("2")), File("nul.spc", Song("3")),
        File("a.spc.", Song("4"))},
       {},
       {},
       "spc 0, unsafe 4"},
      {"backslashes separate folders",
       ArchiveFormat::Zip,
       {File("set\\a.spc", Song("1"))},
       {},
       {"set/a.spc"},
       "spc 1"},
      {"links",
       ArchiveFormat::SevenZip,
       {Symlink("link.spc", "/etc/passwd"), Symlink("up", ".."), File("ok.spc", Song("1"))},
       {},
       {"ok.spc"},
       "spc 1, special 2"},
      // A ZIP read as a stream tells a link only in its central directory:
      // met first, the link is a small file holding its target's name, never
      // an SPC file, and never extracted as a link.
      {"links in a zip",
       ArchiveFormat::Zip,
       {Symlink("link.spc", "/etc/passwd"), File("ok.spc", Song("1"))},
       {},
       {"ok.spc"},
       "spc 1, not spc 1"},
      {"duplicate names",
       ArchiveFormat::Zip,
       {File("a.spc", Song("First")), File("a.spc", Song("Second"))},
       {},
       {"a.spc"},
       "spc 1, duplicates 1"},
      {"archives inside, by name and by bytes",
       ArchiveFormat::SevenZip,
       {File("inner.zip", innerZip), File("inner.bin", inner7z), File("inner.rsn", Plain("x"))},
       {},
       {},
       "spc 0, nested 3"},
      // The end of an encrypted member cannot be found without its key:
      // the walk ends there.
      {"encrypted members",
       ArchiveFormat::Zip,
       {File("a.spc", Song("1")), File("b.spc", Song("2"))},
       {.passphrase = "secret"},
       {},
       "spc 0, encrypted 1",
       ArchiveStop::Encrypted},
      {"a member larger than 1 MiB",
       ArchiveFormat::SevenZip,
       {File("big.spc", SpcImage().Append(Bytes(std::size_t{1} << 20)).bytes),
        File("ok.spc", Song("1"))},
       {},
       {"ok.spc"},
       "spc 1, too large 1"},
      {"no SPC files",
       ArchiveFormat::Zip,
       {File("notes.txt", Plain("notes")), File("cut.spc", Plain("SNES-SPC70")), Folder("empty")},
       {},
       {},
       "spc 0, not spc 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    list_.Clear();
    reports_.clear();
    const fs::path path = Archive(c.format == ArchiveFormat::Zip ? "hostile.zip" : "hostile.7z",
                                  c.format, c.items, c.options);
    Load(path);
    EXPECT_EQ(MemberPaths(list_), c.rows);
    // A report when anything was passed over, and only then.
    const bool passedOver = std::string_view(c.counts).find(',') != std::string_view::npos;
    ASSERT_EQ(reports_.size(), passedOver ? 1u : 0u);
    if (passedOver) {
      EXPECT_EQ(reports_[0].stop, c.stop) << reports_[0].detail;
      EXPECT_EQ(Counts(reports_[0]), c.counts);
    }
    // Each case writes its archive afresh under one of two names.
    fs::remove(path);
  }
  // The first of two members of one name is the one listed.
  list_.Clear();
  // Two members named alike: only the first becomes a row, as the duplicates count above already
  // shows.
  Load(Archive("twice.zip", ArchiveFormat::Zip,
               {File("a.spc", Song("First")), File("a.spc", Song("Second"))}));
  ASSERT_EQ(list_.size(), 1u);
  EXPECT_EQ(list_.row(0).texts[kColId6SongTitle], u"First");
}

// The window's one message per archive: why its walk ended, then what it
// passed over.
TEST(ArchiveReportTest, TheMessageSaysWhyAndWhatInOneLine) {
  // A report with only the fields the message reads set, for one archive named "set.rsn".
  const auto report = [](ArchiveStop stop, std::size_t notSpc, std::size_t encrypted) {
    ArchiveReport r;
    r.archive = "set.rsn";
    r.stop = stop;
    r.notSpc = notSpc;
    r.encrypted = encrypted;
    return r;
  };
  const struct {
    ArchiveReport report;
    std::u16string text;
  } cases[] = {
      {report(ArchiveStop::None, 2, 1),
       u"set.rsn: SPCファイルでないもの 2 個、暗号化されたもの 1 個を読み飛ばしました"},
      {report(ArchiveStop::Damaged, 1, 0),
       u"set.rsn: アーカイブが途中で壊れています。そこまでを読みました。"
       u"SPCファイルでないもの 1 個を読み飛ばしました"},
      {report(ArchiveStop::TooManyEntries, 0, 0),
       u"set.rsn: 項目が多すぎるため、途中で読むのをやめました"},
      {report(ArchiveStop::NotArchive, 0, 0), u"set.rsn: 読めるアーカイブではないか、壊れています"},
      {report(ArchiveStop::CannotOpen, 0, 0), u"set.rsn: アーカイブを開けません"},
      {report(ArchiveStop::ClaimsTooMuch, 0, 0),
       u"set.rsn: ヘッダーがありえない大きさを示しているため、そこから先は読みませんでした"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    // Every case here counts as passing something over, including a stop with no counts; only None
    // with zero counts does not.
    EXPECT_TRUE(c.report.PassedOverAny());
    EXPECT_EQ(ArchiveReportText(c.report), c.text);
  }
  EXPECT_FALSE(report(ArchiveStop::None, 0, 0).PassedOverAny());
}

// A member's size field, stored in the first local header of a ZIP whose
// members are stored as they are.
void ClaimSize(Bytes& zip, std::uint32_t size) {
  // The first local header starts at byte 0 and is at least 30 bytes; offset 22 is its
  // uncompressed size in the ZIP format.
  ASSERT_GE(zip.size(), 30u);
  ASSERT_EQ(std::memcmp(zip.data(), "PK\x03\x04", 4), 0);
  // Little-endian, low byte first.
  for (int i = 0; i < 4; ++i) zip[22 + i] = static_cast<std::uint8_t>(size >> (8 * i));
}

// A 7z whose start header claims a header of size bytes: the CRC of the
// start header mended, so that only the claim is wrong.
void ClaimHeaderSize(Bytes& archive, std::uint64_t size) {
  // The 7z start header: its CRC at offset 8 covers the 20 bytes from offset 12, which hold the
  // next header's offset and then, at 20, its size.
  ASSERT_GE(archive.size(), 32u);
  for (int i = 0; i < 8; ++i) archive[20 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  // Mended after the size is changed, so that only the claim is wrong.
  const std::uint32_t crc = test::Crc32(archive.data() + 12, 20);
  for (int i = 0; i < 4; ++i) archive[8 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// Damaged archives and bombs end their walk with a report saying why, in
// bounded time, and give the rows read before.
TEST_F(ArchiveTest, DamagedArchivesAndBombsStopWithOneReport) {
  const Bytes stored =
      MakeArchive(ArchiveFormat::Zip, {File("a.spc", Song("A")), File("b.spc", Song("B"))},
                  {.passphrase = std::nullopt, .store = true});
  const Bytes sevenZip = MakeArchive(ArchiveFormat::SevenZip, {File("a.spc", Song("A"))});
  // Three quarters of two stored members of the same size ends inside the second one, so the first
  // is still read.
  Bytes cutZip(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(stored.size() * 3 / 4));
  // A 7z keeps its header at the end, so half the file loses it; the walk may stop as no archive
  // or as damaged.
  Bytes cut7z(sevenZip.begin(),
              sevenZip.begin() + static_cast<std::ptrdiff_t>(sevenZip.size() / 2));
  Bytes claims4GiB = stored;
  // A stored member claiming almost 4 GiB ends the walk as too many bytes and is counted as too
  // large.
  ClaimSize(claims4GiB, 0xFFFFFFF0u);
  Bytes hugeHeader = sevenZip;
  // A claim of 1 TiB, far past the file's end, refused as no archive.
  ClaimHeaderSize(hugeHeader, std::uint64_t{1} << 40);
  const struct {
    const char* label;
    const char* name;
    const Bytes& bytes;
    std::vector<std::string> rows;
    std::vector<ArchiveStop> stops;  // any of these; none: no report
    const char* counts;
  } cases[] = {
      {"zip cut in its second member",
       "cut.zip",
       cutZip,
       {"a.spc"},
       {ArchiveStop::Damaged},
       "spc 1"},
      {"7z cut short",
       "cut.7z",
       cut7z,
       {},
       {ArchiveStop::NotArchive, ArchiveStop::Damaged},
       "spc 0"},
      {"no archive under an archive's name",
       "fake.rsn",
       Plain("Rar!\x1a\x07 and nothing"),
       {},
       {ArchiveStop::NotArchive},
       "spc 0"},
      {"empty file", "empty.zip", Plain(""), {}, {ArchiveStop::NotArchive}, "spc 0"},
      {"a member claiming 4 GiB",
       "claims.zip",
       claims4GiB,
       {},
       {ArchiveStop::TooManyBytes},
       "spc 0, too large 1"},
      // Refused before libarchive reads it (archive_header_test.cpp).
      {"a header claiming 1 TiB", "header.7z", hugeHeader, {}, {ArchiveStop::NotArchive}, "spc 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    list_.Clear();
    reports_.clear();
    const fs::path path = dir_.Write(c.name, c.bytes);
    const auto start = std::chrono::steady_clock::now();
    Load(path);
    // Bombs must not run the walk for long: each case gets at most five seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(MemberPaths(list_), c.rows);
    // An empty stops list would expect no report; each case here expects exactly one.
    ASSERT_EQ(reports_.size(), c.stops.empty() ? 0u : 1u);
    if (c.stops.empty()) continue;
    EXPECT_NE(std::find(c.stops.begin(), c.stops.end(), reports_[0].stop), c.stops.end())
        << static_cast<int>(reports_[0].stop) << " " << reports_[0].detail;
    EXPECT_EQ(Counts(reports_[0]), c.counts);
    EXPECT_FALSE(ArchiveReportText(reports_[0]).empty());
  }
}

TEST_F(ArchiveTest, TheWalkStopsAtItsLimits) {
  std::vector<ArchiveItem> items;
  // Thirty members s100 to s129, their names all of one length.
  for (int i = 0; i < 30; ++i)
    items.push_back(File("s" + std::to_string(100 + i) + ".spc", Song("S")));
  for (const auto format : {ArchiveFormat::Zip, ArchiveFormat::SevenZip}) {
    const fs::path path = Archive("many.bin", format, items);
    // found is reset on each walk, so each call counts only its own members.
    const auto walk = [&](const ArchiveLimits& limits, std::size_t& found) {
      found = 0;
      return WalkArchive(
          path, Cp932(),
          [&](const FoundMember&) {
            ++found;
            return true;
          },
          limits);
    };
    std::size_t found = 0;
    // The entry limit ends the walk after exactly ten members.
    ArchiveReport report = walk({.maxEntries = 10}, found);
    EXPECT_EQ(found, 10u);
    EXPECT_EQ(report.stop, ArchiveStop::TooManyEntries);
    // Eleven members' bytes pass the limit; ten do not.
    report = walk({.maxTotalBytes = Song("S").size() * 10 + 1}, found);
    EXPECT_EQ(found, 10u);
    EXPECT_EQ(report.stop, ArchiveStop::TooManyBytes);
    // A member limit below the size of one song refuses all thirty, each counted as too large, and
    // none is handed on.
    report = walk({.maxMemberBytes = 1000}, found);
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(report.tooLarge, 30u);
    // The default limits let all thirty through with nothing to report.
    report = walk({}, found);
    EXPECT_EQ(found, 30u);
    EXPECT_FALSE(report.PassedOverAny());
  }
}

// A hundred thousand and one entries: the walk ends at the default limit,
// without holding the archive's directory.
TEST_F(ArchiveTest, AnArchiveOfTooManyEntriesStopsAtTheDefaultLimit) {
  std::vector<ArchiveItem> items;
  // One SPC member before the hundred thousand folders and one after: the limit ends the walk
  // among the folders, so only the first is listed.
  items.push_back(File("first.spc", Song("First")));
  for (int i = 0; i < 100000; ++i) items.push_back(Folder("f" + std::to_string(i)));
  items.push_back(File("last.spc", Song("Last")));
  const fs::path path = Archive("many.zip", ArchiveFormat::Zip, items);
  Load(path);
  EXPECT_EQ(MemberPaths(list_), (std::vector<std::string>{"first.spc"}));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].stop, ArchiveStop::TooManyEntries);
}

// An archive of two members, one inside a folder, loaded into the list before each test.
class ExtractTest : public ArchiveTest {
 protected:
  ExtractTest() {
    // The archive's name has two extensions; only the last is dropped to name the folder it
    // extracts into.
    archive_ = Archive("in/My Set.rsn.7z", ArchiveFormat::SevenZip,
                       {File("01.spc", a_), Folder("disc 2"), File("disc 2/02.spc", b_)});
    fs::create_directories(dest_);
    Load(archive_);
  }

  // Each row's member copied out; every row must still belong to the archive, since InArchive is
  // dereferenced unchecked.
  std::vector<ArchiveMember> Members() const {
    std::vector<ArchiveMember> members;
    for (std::size_t r = 0; r < list_.size(); ++r) members.push_back(*list_.row(r).InArchive());
    return members;
  }

  // Declared before archive_, and the base's dir_ exists before them, so all are ready when the
  // constructor body writes and loads.
  const Bytes a_ = Song("A"), b_ = test::FullTextTag().bytes;
  fs::path archive_;
  const fs::path dest_ = dir_.path() / "out";
  const fs::path folder_ = dest_ / "My Set.rsn";
};

TEST_F(ExtractTest, MembersBecomeFilesAndTheirRowsWritable) {
  ASSERT_EQ(list_.size(), 2u);
  // The folder is the destination joined with the archive name minus its last extension.
  EXPECT_EQ(ExtractFolder(dest_, archive_), folder_);
  // An edit before the extraction stays an edit of the new file.
  list_.SetText(1, kColId6SongTitle, u"Edited");
  const std::vector<std::size_t> rows = {0, 1};
  // One Extracted per row asked for, in the same order.
  const std::vector<Extracted> done = ExtractListRows(list_, rows, dest_, Cp932());
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].file, folder_ / "01.spc");
  EXPECT_EQ(done[1].file, folder_ / "disc 2" / "02.spc");
  for (const Extracted& e : done)
    EXPECT_EQ(e.failure, ExtractFailure::None) << Utf16ToUtf8(e.error);
  EXPECT_EQ(test::ReadAll(folder_ / "01.spc"), a_);
  EXPECT_EQ(test::ReadAll(folder_ / "disc 2" / "02.spc"), b_);
  // Only the members were written, the second one inside its folder.
  EXPECT_EQ(test::ListFolder(folder_), (std::vector<std::string>{"01.spc", "disc 2"}));

  // An extracted row belongs to its new file, with the texts that file gives when loaded.
  EXPECT_EQ(list_.row(0).InArchive(), nullptr);
  EXPECT_EQ(list_.row(0).texts, *BuildRow(folder_ / "01.spc", Cp932()));
  EXPECT_TRUE(list_.row(0).Unchanged());
  // The edit made before extraction keeps the row changed, now against the file.
  EXPECT_TRUE(list_.row(1).Changed());
  EXPECT_EQ(list_.row(1).texts[kColFullPath], PathToText(folder_ / "disc 2" / "02.spc"));

  const std::vector<WriteResult> written = WriteListRows(list_, rows, Cp932());
  // The unedited row counts as written without any change.
  EXPECT_TRUE(written[0].written && written[0].unchanged);
  EXPECT_TRUE(written[1].written);
  // The edit reaches the extracted file.
  EXPECT_EQ((*BuildRow(folder_ / "disc 2" / "02.spc", Cp932()))[kColId6SongTitle], u"Edited");
}

TEST_F(ExtractTest, AFileInTheWayIsNeverReplaced) {
  fs::create_directories(folder_);
  // The user's own file stands where the first member would go.
  const fs::path taken = dir_.Write("out/My Set.rsn/01.spc", Plain("the user's own"));
  const std::vector<std::size_t> rows = {0, 1};
  const std::vector<Extracted> done = ExtractListRows(list_, rows, dest_, Cp932());
  EXPECT_EQ(done[0].failure, ExtractFailure::NameTaken);
  // A failed member gives no file but does give a message.
  EXPECT_TRUE(done[0].file.empty());
  EXPECT_FALSE(done[0].error.empty());
  // The user's file keeps its bytes.
  EXPECT_EQ(test::ReadAll(taken), Plain("the user's own"));
  // The other member is extracted all the same; no temporary file is left.
  EXPECT_EQ(done[1].failure, ExtractFailure::None);
  // The folder holds the user's file and the second member's folder, nothing more.
  EXPECT_EQ(test::ListFolder(folder_), (std::vector<std::string>{"01.spc", "disc 2"}));
  // The row that failed stays the archive's.
  EXPECT_NE(list_.row(0).InArchive(), nullptr);
  EXPECT_EQ(list_.row(1).InArchive(), nullptr);
}

TEST_F(ExtractTest, FailuresLeaveNothingBehind) {
#ifndef _WIN32
  // A folder outside the destination, the target of the link case; it must stay empty.
  const TempDir elsewhere;
#endif
  const struct {
    const char* label;
    std::function<void()> before;
    test::FailStep fail;
    ExtractFailure first, second;
  } cases[] = {
      {"the folder's name is a file's", [&] { dir_.Write("out/My Set.rsn", Plain("file")); },
       test::FailStep::None, ExtractFailure::FolderFailed, ExtractFailure::FolderFailed},
#ifndef _WIN32
      {"a subfolder is a link",
       [&] {
         fs::create_directories(folder_);
         fs::create_directory_symlink(elsewhere.path(), folder_ / "disc 2");
       },
       test::FailStep::None, ExtractFailure::None, ExtractFailure::FolderFailed},
#endif
      {"the archive changed",
       [&] {
         dir_.Write("in/My Set.rsn.7z",
                    MakeArchive(ArchiveFormat::SevenZip, {File("other.spc", a_)}));
       },
       test::FailStep::None, ExtractFailure::MemberMissing, ExtractFailure::MemberMissing},
      {"the archive is gone", [&] { fs::remove(archive_); }, test::FailStep::None,
       ExtractFailure::CannotRead, ExtractFailure::CannotRead},
      {"a full disk", [] {}, test::FailStep::Write, ExtractFailure::CannotWrite,
       ExtractFailure::CannotWrite},
      {"a flush that fails", [] {}, test::FailStep::Flush, ExtractFailure::CannotWrite,
       ExtractFailure::CannotWrite},
      {"no temporary file", [] {}, test::FailStep::CreateTemp, ExtractFailure::CannotWrite,
       ExtractFailure::CannotWrite},
  };
  // Saved once, so that each case starts from the archive as loaded before its own step changes
  // it.
  const Bytes original = test::ReadAll(archive_);
  // Taken before any case changes or removes the archive.
  const std::vector<ArchiveMember> members = Members();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    dir_.Write("in/My Set.rsn.7z", original);
    c.before();
    // The file operations fail at the step the case names, or never with FailStep::None.
    test::FailingOps ops(c.fail);
    const std::vector<Extracted> done = ExtractMembers(members, dest_, Cp932(), ops);
    EXPECT_EQ(done[0].failure, c.first) << Utf16ToUtf8(done[0].error);
    EXPECT_EQ(done[1].failure, c.second) << Utf16ToUtf8(done[1].error);
    // Nothing but what was extracted, and never a temporary file.
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(dest_)) {
      // symlink_status, so that a link is never counted as a regular file.
      if (fs::is_regular_file(fs::symlink_status(entry.path())))
        left.push_back(entry.path().lexically_relative(dest_).generic_string());
    }
    std::vector<std::string> expected;
    if (c.first == ExtractFailure::None) expected.push_back("My Set.rsn/01.spc");
    // In that case the file standing in the folder's place is left as it was.
    if (c.label == std::string("the folder's name is a file's")) expected.push_back("My Set.rsn");
    EXPECT_EQ(left, expected);
  }
#ifndef _WIN32
  EXPECT_TRUE(test::ListFolder(elsewhere.path()).empty());
#endif
}

TEST_F(ExtractTest, NamesAreCheckedBeforeAnythingIsWritten) {
  const struct {
    const char* label;
    ArchiveMember member;
  } cases[] = {
      {"a member that climbs", {archive_, u"../01.spc", 0}},
      {"an absolute member", {archive_, u"/tmp/01.spc", 0}},
      {"an archive named ..", {dir_.path() / "...7z", u"01.spc", 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<Extracted> done =
        ExtractMembers(std::span(&c.member, 1), dest_, Cp932(), SystemFileOps());
    EXPECT_EQ(done[0].failure, ExtractFailure::UnsafeName);
  }
  // Nothing was written, neither in the destination nor beside it.
  EXPECT_TRUE(test::ListFolder(dest_).empty());
  EXPECT_EQ(test::ListFolder(dir_.path()), (std::vector<std::string>{"in", "out"}));
}

// The rows of an archive are left out of every write with a failure of
// their own; edits are allowed, and the exports take them as other rows.
TEST_F(ArchiveTest, TheWritesLeaveArchiveRowsOutAndTheExportsTakeThem) {
  const fs::path archive = Archive("set.zip", ArchiveFormat::Zip, {File("a.spc", Song("A"))});
  const fs::path own = dir_.Write("own.spc", Song("Own"));
  Load(archive);
  Load(own);
  ASSERT_EQ(list_.size(), 2u);
  const Bytes before = test::ReadAll(archive);
  // Archive rows take edits like any other row.
  list_.SetText(0, kColId6SongTitle, u"Edited");
  list_.SetText(1, kColId6SongTitle, u"Edited");
  EXPECT_EQ(list_.row(0).texts[kColId6SongTitle], u"Edited");

  const std::vector<std::size_t> rows = {0, 1};
  const std::vector<WriteResult> results = WriteListRows(list_, rows, Cp932());
  // The archive's row is refused with a failure of its own; the loose file is written.
  EXPECT_FALSE(results[0].written);
  EXPECT_EQ(results[0].failure, WriteFailure::InArchive);
  EXPECT_FALSE(WriteFailureText(WriteFailure::InArchive).empty());
  EXPECT_TRUE(results[1].written);
  // The archive's bytes are untouched.
  EXPECT_EQ(test::ReadAll(archive), before);
  // The refused row keeps its edit and stays the archive's.
  EXPECT_TRUE(list_.row(0).Changed());
  EXPECT_NE(list_.row(0).InArchive(), nullptr);
  // Even a row that shows what its member holds is refused, not "written".
  list_.SetText(0, kColId6SongTitle, u"A");
  EXPECT_EQ(WriteListRows(list_, rows, Cp932())[0].failure, WriteFailure::InArchive);

  const auto pattern = std::get<NamePattern>(ParseNamePattern(u"%title%"));
  const std::vector<RenamePlanItem> plan = PlanRenames(list_, rows, pattern, u'_');
  // Renaming is refused for the archive's row, with no target name; the loose file can be renamed.
  EXPECT_EQ(plan[0].conflict, RenameConflict::InArchive);
  EXPECT_TRUE(plan[0].to.empty());
  EXPECT_EQ(plan[1].conflict, RenameConflict::None);

  // The exports: a line each, the playlist naming the member through its archive.
  TagList plain;
  // A list of the same member as a loose file: its tab line must equal the archive row's.
  plain.Append(test::Shown(Song("A")));
  const std::string tab = TabTextBytes(list_, Cp932());
  EXPECT_EQ(std::count(tab.begin(), tab.end(), '\n'), 2);
  EXPECT_EQ(tab.substr(0, tab.find('\n') + 1), TabTextBytes(plain, Cp932()));
  // Set to a nonzero value beforehand, so the check sees it reset to zero.
  std::size_t leftOut = 9;
  const std::string playlist = PlaylistBytes(list_, dir_.path() / "list.spl", &leftOut);
  EXPECT_EQ(leftOut, 0u);
  // The UTF-16LE mark, then one line per row ending in CR LF, the archive row named through its
  // full path.
  EXPECT_EQ(playlist, std::string("\xFF\xFE") +
                          Utf16LeBytes(PlaylistLine(TextToPath(list_.row(0).texts[kColFullPath]),
                                                    dir_.path()) +
                                       u"\r\n" + PlaylistLine(own, dir_.path()) + u"\r\n"));
  // Relative to the playlist's folder, the member is named as the archive's path followed by the
  // member's.
  EXPECT_EQ(PlaylistLine(TextToPath(list_.row(0).texts[kColFullPath]), dir_.path()),
            PathToText(fs::path("set.zip") / "a.spc"));

  // The check reads no file for it, and finds nothing missing.
  for (const Finding& f : CheckList(list_, Cp932())) EXPECT_NE(f.row, 0u) << f.code;
}

}  // namespace
}  // namespace quenda
