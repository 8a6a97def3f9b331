// The tag check: each code raised by a file made to have that one fault and
// by no other, clean files and sets raising nothing, a folder's majority,
// duplicate sound images, rows without files, the order and the hooks.
#include "check/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check/file_check.h"
#include "core_support.h"
#include "intake/list_loader.h"
#include "platform/path_text.h"
#include "spc_image.h"
#include "tags/columns.h"
#include "tags/tag_list.h"
#include "text/utf.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Concat;
using test::Cp932;
using test::SpcImage;
using test::TempDir;
using test::Xid6Data;
using test::Xid6Int;
using test::Xid6Text;

using Codes = std::vector<std::string>;

// Lengths in xid6 items count these ticks per second, so the 60 s intro below is stored as 60 ×
// 64000 = 3,840,000.
constexpr std::uint32_t kSecond = 64000;  // xid6 ticks

// A text-layout tag of a set: title, game "Game", dumper "Dumper", comment
// "Comment", dumped 2019/05/11, 95 seconds with a fade of 8000 ms, artist
// "Artist", emulator 2 (SNES9X); the sound image its own by seed.
SpcImage Id666Only(std::uint32_t seed, std::string_view title = "Song") {
  // The seed goes into four little-endian bytes at 0x1000, which lies inside the sound image
  // (0x100 to 0x101FF, as the duplicate messages show). Files built with the same seed therefore
  // share an image, and files with different seeds do not. The duplicate tests rely on this.
  SpcImage img;
  // The emulator at 0xD2 is the ASCII digit '2', as the text layout keeps it. The binary layout
  // below stores the number 2 at 0xD1 instead.
  img.Text(0x2E, title, 32)
      .Text(0x4E, "Game", 32)
      .Text(0x6E, "Dumper", 16)
      .Text(0x7E, "Comment", 32)
      .Text(0x9E, "2019/05/11", 11)
      .Text(0xA9, "95", 3)
      .Text(0xAC, "8000", 5)
      .Text(0xB1, "Artist", 32)
      .Byte(0xD2, '2')
      .LE(0x1000, seed, 4);
  return img;
}

// The xid6 items of the same tags and the chunk's own: publisher, copyright
// year and soundtrack title; an intro of 60 s and a loop of 35 s (95 s), a
// fade of 8 s.
std::vector<Bytes> SetItems(std::string_view title = "Song") {
  // Every item agrees with Id666Only, so a Clean file raises nothing. The date packs year, month
  // and day into one number: 2019/05/11 gives (2019 << 16) | (5 << 8) | 11 = 0x07E3050B. The intro
  // of 60 s plus the loop of 35 s matches the ID666 "95", and 8 × kSecond matches the fade of
  // "8000" ms.
  return {Xid6Text(0x01, title),
          Xid6Text(0x02, "Game"),
          Xid6Text(0x03, "Artist"),
          Xid6Text(0x04, "Dumper"),
          Xid6Int(0x05, (2019u << 16) | (5u << 8) | 11u),
          Xid6Data(0x06, 2),
          Xid6Text(0x07, "Comment"),
          Xid6Text(0x10, "Soundtrack"),
          Xid6Text(0x13, "Publisher"),
          Xid6Data(0x14, 1995),
          Xid6Int(0x30, 60 * kSecond),
          Xid6Int(0x31, 35 * kSecond),
          Xid6Int(0x33, 8 * kSecond)};
}

// Joins the items in their given order into one body. The chunk's name and size field are added
// when the body is handed to SpcImage::Xid6.
Bytes Body(const std::vector<Bytes>& items) {
  Bytes body;
  for (const Bytes& item : items) body.insert(body.end(), item.begin(), item.end());
  return body;
}

// The items with the one of id replaced (or, for an empty item, left out).
std::vector<Bytes> Replaced(std::vector<Bytes> items, std::uint8_t id, Bytes item) {
  // Items are matched by their first byte, the id, and only the first match is touched. If no item
  // has the id, the list comes back unchanged. A replacement keeps the old item's place, so the
  // chunk's order stays as SetItems gives it.
  for (auto it = items.begin(); it != items.end(); ++it) {
    if ((*it)[0] != id) continue;
    if (item.empty()) {
      items.erase(it);
    } else {
      *it = std::move(item);
    }
    // The break is needed after erase, because erase invalidates the iterator the loop would go on
    // to increment.
    break;
  }
  return items;
}

// Both blocks holding the same tags.
Bytes Clean(std::uint32_t seed, std::string_view title = "Song") {
  // The same title goes to both blocks, so neither text-differs nor text-cut can fire unless a
  // caller changes one side.
  return Id666Only(seed, title).Xid6(Body(SetItems(title))).bytes;
}

// The binary layout of the same ID666 tag.
SpcImage BinaryId666(std::uint32_t seed) {
  // Clears 0x9E through 0xD2 first, so no byte of the text-layout date, length, fade, artist or
  // emulator survives into the binary fields written over them.
  SpcImage img = Id666Only(seed);
  for (std::size_t k = 0x9E; k < 0xD3; ++k) img.Byte(k, 0);
  // The values are the same as in the text layout: day 11, month 5, a 2-byte year of 2019, a
  // 2-byte length of 95 and a 3-byte fade of 8000. Only their encoding changes.
  img.Byte(0x9E, 11).Byte(0x9F, 5).LE(0xA0, 2019, 2).LE(0xA9, 95, 2).LE(0xAC, 8000, 3);
  // In this layout the artist starts one byte earlier, at 0xB0, and the emulator is the number 2
  // at 0xD1.
  img.Text(0xB0, "Artist", 32).Byte(0xD1, 2);
  return img;
}

// A text item as some writers leave it: no padding after it.
Bytes UnpaddedText(std::uint8_t id, std::string_view text) {
  // The count byte includes the terminating zero. For "ab" the count is 3 and the item is 4 + 3 =
  // 7 bytes long, with nothing appended after it.
  Bytes b = {id, 1, static_cast<std::uint8_t>(text.size() + 1), 0};
  for (const char c : text) b.push_back(static_cast<std::uint8_t>(c));
  b.push_back(0);
  return b;
}

// Writes the chunk's little-endian size field at 0x10204..0x10207, right after the four name bytes
// at 0x10200. The file must already be at least 0x10208 bytes long, because indexing is unchecked.
Bytes WithSizeField(Bytes file, std::uint32_t size) {
  for (int i = 0; i < 4; ++i) file[0x10204 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return file;
}

std::uint32_t SizeField(const Bytes& file) {
  // Reads back the same four little-endian bytes that WithSizeField writes, with the same length
  // precondition.
  return file[0x10204] | file[0x10205] << 8 | file[0x10206] << 16 | file[0x10207] << 24;
}

// The set removes repeated codes and sorts the rest, so a file that raises one code twice compares
// equal to a single expected code. Expected lists must be written in sorted order, for example
// {"bad-date", "date-differs"}.
Codes CodesOf(const std::vector<Finding>& findings) {
  std::set<std::string> codes;
  for (const Finding& f : findings) codes.insert(f.code);
  return Codes(codes.begin(), codes.end());
}

// Builds the text gtest shows after a failed expectation: one line per finding with its row, code
// and UTF-8 message.
std::string Describe(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) {
    out += "\n  row " + std::to_string(f.row) + " " + f.code + ": " + Utf16ToUtf8(f.message);
  }
  return out;
}

// A file, or a folder of files, with one fault each, named after its code.
struct Crafted {
  // The only code the check may raise for these files. Any other code fails the test.
  const char* code;
  const char* label;
  // Each entry becomes one row of the loaded list. A folder of several files lets the folder-level
  // and duplicate checks take part.
  std::vector<Bytes> files;  // a folder of them, named 0.spc, 1.spc, ...
  // Done after the load, before the check.
  std::function<void(const fs::path& folder)> afterLoad = {};
  // The rows the findings fall on; empty: every row.
  std::vector<std::size_t> rows = {};
};

// The cases below are built from Clean(1) with one field or byte range changed, so each one
// differs from a clean file in one way only.
std::vector<Crafted> CraftedFiles() {
  const Bytes clean = Clean(1);
  Bytes trailing = clean;
  // Adds eight bytes after the end of the chunk that no size field counts.
  trailing.insert(trailing.end(), {1, 2, 3, 4, 5, 6, 7, 8});
  // The chunk's last item, a text of 8 bytes ("Publisher" is the 9th item),
  // reaching past the chunk: its count says 200.
  std::vector<Bytes> overrun = SetItems();
  overrun.push_back(Xid6Text(0x07, "Comment"));
  // The erase runs after the push_back, so it removes the original comment at index 6 and the copy
  // stays last.
  overrun.erase(overrun.begin() + 6);  // the comment is now the last item
  Bytes overrunBody = Body(overrun);
  // The last item is 12 bytes: a 4-byte header plus "Comment" and its zero. Offset 2 in that item
  // is the low count byte, now 200 against the 8 bytes that follow.
  overrunBody[overrunBody.size() - 12 + 2] = 200;
  // The size field counting the last item's header only; the file holds it all.
  const Bytes tooSmall = WithSizeField(clean, SizeField(clean) - 4);
  // An afterLoad case changes the file after its row is read, so the row keeps good texts while
  // the file itself is gone or broken. A rows list such as {2} limits the findings to that file.
  // In the folder and default-length cases only the third file differs from the other two. In the
  // duplicate case files 0 and 1 share seed 7, and file 2's seed 8 leaves it out.
  return {
      {"unreadable", "the file is gone", {clean}, [](const fs::path& f) { fs::remove(f / "0.spc"); }},
      {"unreadable",
       "the file is no SPC file any more",
       {clean},
       [](const fs::path& f) { std::ofstream(f / "0.spc", std::ios::trunc) << "text"; }},
      {"short-file", "cut inside the image", {SpcImage(Id666Only(1)).Resize(0x8000).bytes}},
      {"presence-byte", "a zero presence byte", {SpcImage(Id666Only(1)).Byte(0x23, 0).bytes}},
      {"presence-byte",
       "presence byte 5, with a chunk",
       {SpcImage(Id666Only(1)).Byte(0x23, 5).Xid6(Body(SetItems())).bytes}},
      {"text-number", "a song length of letters", {Id666Only(1).Text(0xA9, "9x5", 3).bytes}},
      {"text-number", "a fade with a letter O", {Id666Only(1).Text(0xAC, "8O00", 5).bytes}},
      {"text-number",
       "a song length after a space, which shows none",
       {Id666Only(1).Text(0xA9, " 95", 3).Xid6(Body(SetItems())).bytes}},
      {"emulator-code", "a letter for the ID666 emulator", {Id666Only(1).Byte(0xD2, 'A').bytes}},
      {"emulator-code", "binary-layout emulator 20", {BinaryId666(1).Byte(0xD1, 20).bytes}},
      {"emulator-code",
       "xid6 emulator 12",
       {Id666Only(1).Xid6(Body(Replaced(SetItems(), 0x06, Xid6Data(0x06, 12)))).bytes}},
      {"bad-date",
       "binary-layout 2019/13/45",
       {BinaryId666(1).Byte(0x9E, 45).Byte(0x9F, 13).bytes}},
      {"bad-date",
       "xid6 2019/02/30 beside no ID666 date",
       {Id666Only(1)
            .Text(0x9E, "", 11)
            .Xid6(Body(Replaced(SetItems(), 0x05, Xid6Int(0x05, (2019u << 16) | (2u << 8) | 30u))))
            .bytes}},
      {"bad-date", "a text-layout date that is none", {Id666Only(1).Text(0x9E, "2019/02/30", 11).bytes}},
      {"bad-date", "binary-layout month 0, shown as no date", {BinaryId666(1).Byte(0x9F, 0).bytes}},
      {"bad-date",
       "xid6 day 0, shown as no date",
       {Id666Only(1)
            .Xid6(Body(Replaced(SetItems(), 0x05, Xid6Int(0x05, (2019u << 16) | (5u << 8)))))
            .bytes}},
      {"no-length", "no ID666 length, no chunk", {Id666Only(1).Text(0xA9, "", 3).bytes}},
      {"no-fade",
       "no ID666 fade, a chunk without one",
       {Id666Only(1).Text(0xAC, "", 5).Xid6(Body(Replaced(SetItems(), 0x33, {}))).bytes}},
      {"text-cut", "the ID666 title the start of the xid6 one",
       {Id666Only(1, "Song").Xid6(Body(Replaced(SetItems(), 0x01, Xid6Text(0x01, "Song (long)")))).bytes}},
      {"text-cut",
       "a title too long for ID666, cut to 32 bytes",
       {Id666Only(1, "A title of forty bytes, which is").Xid6(Body(SetItems("A title of forty bytes, which is long"))).bytes}},
      {"text-cut",
       "cut through a double-byte character",
       {Id666Only(1, std::string(31, 'a') + "\x83")
            .Xid6(Body(SetItems(std::string(31, 'a') + "\x83\x5E\x83\x43\x83\x67")))
            .bytes}},
      {"text-differs",
       "the titles differ",
       {Id666Only(1, "Song A").Xid6(Body(SetItems("Song B"))).bytes}},
      {"date-differs",
       "a day apart",
       {Id666Only(1).Xid6(Body(Replaced(SetItems(), 0x05, Xid6Int(0x05, (2019u << 16) | (5u << 8) | 12u)))).bytes}},
      {"emulator-differs", "ZSNES and SNES9X", {Id666Only(1).Byte(0xD2, '1').Xid6(Body(SetItems())).bytes}},
      {"length-differs", "120 s against 95 s", {Id666Only(1).Text(0xA9, "120", 3).Xid6(Body(SetItems())).bytes}},
      {"length-differs",
       "93 s against 95 s",
       {Id666Only(1).Text(0xA9, "93", 3).Xid6(Body(SetItems())).bytes}},
      {"fade-differs", "3000 ms against 8 s", {Id666Only(1).Text(0xAC, "3000", 5).Xid6(Body(SetItems())).bytes}},
      {"folder-differs",
       "one game title of three differs",
       {Clean(1), Clean(2),
        Id666Only(3).Text(0x4E, "Other", 32).Xid6(Body(Replaced(SetItems(), 0x02, Xid6Text(0x02, "Other")))).bytes},
       {},
       {2}},
      {"default-length",
       "180 s and 10000 ms beside timed files",
       {Clean(1), Clean(2),
        Id666Only(3)
            .Text(0xA9, "180", 3)
            .Text(0xAC, "10000", 5)
            .Xid6(Body(Replaced(Replaced(Replaced(SetItems(), 0x30, {}), 0x31, {}), 0x33, {})))
            .bytes},
       {},
       {2}},
      {"xid6-size",
       "the size field claims 100 bytes more than the file has",
       {WithSizeField(clean, SizeField(clean) + 100)}},
      {"xid6-size", "the size field counts too few bytes", {tooSmall}},
      {"xid6-size", "the file ends inside the size field", {SpcImage(Id666Only(1)).Append({'x', 'i', 'd', '6', 8, 0}).bytes}},
      {"xid6-overrun", "a text's count reaches past the chunk", {Id666Only(1).Xid6(overrunBody).bytes}},
      {"xid6-unknown-id",
       "an item 0x20 at the end",
       {Id666Only(1).Xid6(Concat({Body(SetItems()), Bytes{0x20, 1, 4, 0, 'a', 'b', 'c', 0}})).bytes}},
      {"xid6-padding",
       "a comment of two letters unpadded before the next item",
       {Id666Only(1, "Song")
            .Text(0x7E, "ab", 32)
            .Xid6(Body(Replaced(SetItems(), 0x07, UnpaddedText(0x07, "ab"))))
            .bytes}},
      {"xid6-padding",
       "an unpadded last item",
       {Id666Only(1).Text(0x7E, "ab", 32).Xid6(Concat({Body(Replaced(SetItems(), 0x07, {})), UnpaddedText(0x07, "ab")})).bytes}},
      {"extra-bytes", "bytes after the chunk", {trailing}},
      {"extra-bytes", "bytes after the image and no chunk", {Id666Only(1).Append({0, 0, 0, 1}).bytes}},
      {"extra-bytes", "the chunk four bytes after the image", {Id666Only(1).Xid6(Body(SetItems()), 4).bytes}},
      {"duplicate",
       "the same image under other tags",
       {Clean(7, "First"), Clean(7, "Second"), Clean(8, "Third")},
       {},
       {0, 1}},
  };
}


// Writes files into a fresh folder "set" of dir as 0.spc, 1.spc, ... and
// loads it.
fs::path WriteSet(const TempDir& dir, const std::vector<Bytes>& files, TagList& list) {
  // Files are named by their index, so FileNumbers can map a finding back to its file whatever
  // order the loader gives the rows.
  for (std::size_t i = 0; i < files.size(); ++i)
    dir.Write(fs::path("set") / (std::to_string(i) + ".spc"), files[i]);
  // Cp932 is the text codec the loader reads tag texts with, and CheckList is given the same one.
  ListLoader(list, Cp932()).Load(dir.path() / "set");
  return dir.path() / "set";
}

// The files the findings fall on, by their number.
std::vector<std::size_t> FileNumbers(const std::vector<Finding>& findings) {
  // Parses the stem "2" of "2.spc" with stoul and keeps each number once, in ascending order. A
  // stem that is not a number would make stoul throw.
  std::set<std::size_t> numbers;
  for (const Finding& f : findings) numbers.insert(std::stoul(f.file.stem().string()));
  return std::vector<std::size_t>(numbers.begin(), numbers.end());
}

// Each crafted case runs in its own temporary folder and list, so findings from one case cannot
// leak into the next.
TEST(CheckTest, EachCodeIsRaisedByItsFileAndNothingElse) {
  for (const Crafted& c : CraftedFiles()) {
    SCOPED_TRACE(std::string(c.code) + ": " + c.label);
    TempDir dir;
    TagList list;
    const fs::path folder = WriteSet(dir, c.files, list);
    // The list size is asserted before afterLoad runs, so even the removed or overwritten file
    // still has a row for the check to open.
    ASSERT_EQ(list.size(), c.files.size());
    if (c.afterLoad) c.afterLoad(folder);
    const std::vector<Finding> findings = CheckList(list, Cp932());
    // Exactly one distinct code is expected. A crafted file that also raised a second kind would
    // fail here.
    EXPECT_EQ(CodesOf(findings), Codes{c.code}) << Describe(findings);
    // all holds 0..n-1, the expected file numbers when a case does not name its rows.
    std::vector<std::size_t> all(c.files.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    EXPECT_EQ(FileNumbers(findings), c.rows.empty() ? all : c.rows) << Describe(findings);
  }
}

// Together with the unique codes checked in SeveritiesAndKindsAreDescribedOnce, this makes the
// crafted codes and the kinds' codes the same set. Every kind is crafted, and the equal sizes
// leave no crafted code that is not a kind.
TEST(CheckTest, EveryCodeHasACraftedFile) {
  std::set<std::string> crafted;
  for (const Crafted& c : CraftedFiles()) crafted.insert(c.code);
  for (const CheckKind& kind : CheckKinds()) EXPECT_TRUE(crafted.count(std::string(kind.code))) << kind.code;
  // Since every kind's code is in the crafted set, equal sizes mean the crafted set has no code
  // that is not a kind.
  EXPECT_EQ(crafted.size(), CheckKinds().size());
}

// Repeats the 28-byte phrase until the comment reaches 240 bytes or more. Nine repeats give 252
// bytes.
TEST(CheckTest, CleanFilesAndSetsRaiseNothing) {
  std::string comment;
  while (comment.size() < 240) comment += "Loop points checked by ear. ";
  // The ID666 comment is emptied so that only the long xid6 comment exists, and a text on one side
  // only is not compared. The ID666 length becomes 135 s instead of 95 so that it agrees with the
  // chunk's timing once these extra items join it; otherwise length-differs would fire.
  const Bytes everyItem =
      Id666Only(1)
          .Text(0x7E, "", 32)
          .Text(0xA9, "135", 3)
          .Xid6(Concat({Body(Replaced(SetItems(), 0x07, Xid6Text(0x07, comment))),
                        Xid6Data(0x11, 1), Xid6Data(0x12, (3 << 8) | 'a'),
                        Xid6Int(0x32, 5 * kSecond), Xid6Data(0x34, 0x05), Xid6Data(0x35, 2),
                        Xid6Int(0x36, 65536)}))
          .bytes;
  // Each case must load into one row per file and raise no finding at all.
  const struct {
    const char* label;
    std::vector<Bytes> files;
  } cases[] = {
      {"both blocks", {Clean(1)}},
      {"a binary-layout tag and a chunk", {BinaryId666(1).Xid6(Body(SetItems())).bytes}},
      {"an ID666 tag alone", {Id666Only(1).bytes}},
      {"a chunk alone", {SpcImage().Byte(0x23, 27).LE(0x1000, 1, 4).Xid6(Body(SetItems())).bytes}},
      {"every item, and a chunk longer than the search window", {everyItem}},
      {"a set of four", {Clean(1, "One"), Clean(2, "Two"), Clean(3, "Three"), Clean(4, "Four")}},
      {"a set all at the ripper's default",
       {Id666Only(1).Text(0xA9, "180", 3).Text(0xAC, "10000", 5).bytes,
        Id666Only(2).Text(0xA9, "180", 3).Text(0xAC, "10000", 5).bytes}},
      {"a Shift-JIS title",
       {Id666Only(1, "\x83\x5E\x83\x43\x83\x67\x83\x8B")
            .Xid6(Body(SetItems("\x83\x5E\x83\x43\x83\x67\x83\x8B")))
            .bytes}},
  };
  // A fresh folder per case keeps the folder-level checks from seeing the files of another case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    TagList list;
    WriteSet(dir, c.files, list);
    ASSERT_EQ(list.size(), c.files.size());
    const std::vector<Finding> findings = CheckList(list, Cp932());
    EXPECT_TRUE(findings.empty()) << Describe(findings);
  }
}

// What a finding says besides its code, for a few codes.
TEST(CheckTest, FindingsTellTheirSeverityColumnsAndWhat) {
  // File 0 has presence byte 0, no fade in either block, and titles "Song A" against "Song B".
  // File 1 is clean. File 2 has only an ID666 tag with game title "Other". Together they give
  // three findings on row 0 and four folder findings on row 2.
  TempDir dir;
  TagList list;
  WriteSet(dir,
           {SpcImage(Id666Only(1, "Song A")).Byte(0x23, 0).Text(0xAC, "", 5).Xid6(Body(Replaced(SetItems("Song B"), 0x33, {}))).bytes,
            Clean(2), Id666Only(3).Text(0x4E, "Other", 32).bytes},
           list);
  const std::vector<Finding> findings = CheckList(list, Cp932());
  // 3 + 4 = 7. Any further finding, such as a folder finding on row 0's title, would break this
  // count.
  ASSERT_EQ(findings.size(), 7u) << Describe(findings);
  // Row by row, then by code.
  EXPECT_EQ(findings[0].code, "no-fade");
  EXPECT_EQ(findings[0].severity, Severity::Warning);
  EXPECT_EQ(findings[0].columns, (std::vector<int>{kColId6FadeLength, kColXid6Fade}));
  EXPECT_EQ(findings[1].code, "presence-byte");
  EXPECT_EQ(findings[1].severity, Severity::Error);
  // The message names the expected values 26 and 27, but the finding marks only the presence
  // column.
  EXPECT_EQ(findings[1].columns, std::vector<int>{kColId6Valid});
  EXPECT_EQ(findings[1].message, u"0x23のバイトが0です。タグありは26、タグなしは27です");
  EXPECT_EQ(findings[2].code, "text-differs");
  EXPECT_EQ(findings[2].columns, (std::vector<int>{kColId6SongTitle, kColXid6SongTitle}));
  EXPECT_EQ(findings[2].message, u"ID666の曲名「Song A」とxid6の曲名「Song B」が異なります");
  // The first three findings all belong to file 0, and the path is compared exactly.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(findings[i].row, 0u);
    EXPECT_EQ(findings[i].file, dir.path() / "set" / "0.spc");
  }
  // The third file has no chunk: its game title is the ID666 one, and it
  // lacks the chunk's own fields the other two hold.
  const struct {
    std::vector<int> columns;
    std::u16string message;
  } folder[] = {
      {{kColId6GameTitle}, u"ゲーム名「Other」は多数と異なります。このフォルダの3件中2件は「Game」です"},
      {{kColXid6OstTitle}, u"サントラ名がありません。このフォルダの3件中2件は「Soundtrack」です"},
      {{kColXid6Publisher}, u"発売元がありません。このフォルダの3件中2件は「Publisher」です"},
      {{kColXid6CopyrightYear}, u"発売年がありません。このフォルダの3件中2件は「1995」です"},
  };
  // Row 2's folder findings start at index 3, right after row 0's three. Each says how many of the
  // folder's 3 rows hold the majority value (2).
  for (std::size_t i = 0; i < std::size(folder); ++i) {
    const Finding& f = findings[3 + i];
    EXPECT_EQ(f.code, "folder-differs");
    EXPECT_EQ(f.severity, Severity::Warning);
    EXPECT_EQ(f.row, 2u);
    EXPECT_EQ(f.columns, folder[i].columns);
    EXPECT_EQ(f.message, folder[i].message);
  }
}

// The severities' texts are fixed. Each kind's code must be unique and its title non-empty.
TEST(CheckTest, SeveritiesAndKindsAreDescribedOnce) {
  EXPECT_EQ(SeverityText(Severity::Error), u"エラー");
  EXPECT_EQ(SeverityText(Severity::Warning), u"警告");
  EXPECT_EQ(SeverityText(Severity::Note), u"注意");
  std::set<std::string_view> codes;
  for (const CheckKind& kind : CheckKinds()) {
    // insert(...).second is false for a repeated code, which names the duplicate in the failure.
    EXPECT_TRUE(codes.insert(kind.code).second) << kind.code;
    EXPECT_FALSE(kind.title.empty()) << kind.code;
  }
}


// Rows of texts alone (no file): a path, and cells by column.
using Cells = std::vector<std::pair<int, std::u16string>>;

// Cells are written in order, so a later cell for the same column overwrites an earlier one.
// Columns not given stay at RowTexts' default.
RowTexts TextRow(std::u16string path, const Cells& cells) {
  RowTexts row;
  row[kColFullPath] = std::move(path);
  for (const auto& [column, text] : cells) row[static_cast<std::size_t>(column)] = text;
  return row;
}

// A text row with both blocks and lengths, so that only what a test sets
// can be told.
RowTexts SetRow(std::u16string path, Cells cells) {
  // Both presence markers, a 95 s length and an 8000 ms fade keep no-length and no-fade away. The
  // caller's cells come after these four, so through TextRow they override any of them.
  Cells all = {{kColId6Valid, std::u16string(kPresenceMarker)},
               {kColXid6Valid, std::u16string(kPresenceMarker)},
               {kColId6SongTime, u"95"},
               {kColId6FadeLength, u"8000"}};
  all.insert(all.end(), cells.begin(), cells.end());
  return TextRow(std::move(path), all);
}

// The defaulted == lets EXPECT_EQ compare whole vectors of Told, and PrintTo below lets gtest
// print one on failure.
struct Told {
  std::size_t row;
  std::vector<int> columns;
  std::u16string message;
  bool operator==(const Told&) const = default;
};

void PrintTo(const Told& told, std::ostream* out) {
  *out << "row " << told.row << " columns";
  for (int c : told.columns) *out << " " << c;
  *out << ": " << Utf16ToUtf8(told.message);
}

// Keeps only findings of the given code, in the order CheckList returns them.
std::vector<Told> ToldOf(const std::vector<Finding>& findings, const std::string& code) {
  std::vector<Told> told;
  for (const Finding& f : findings) {
    if (f.code == code) told.push_back({f.row, f.columns, f.message});
  }
  return told;
}

// A value is told only against a strict majority of the rows in the same folder, taken from the
// path's parent. In the cut-text case the ID666 title, 32 characters long, is a prefix of the
// 41-character xid6 one and counts as the same. The majority text is then shown cut to 40
// characters plus "…".
TEST(CheckTest, AFolderTellsTheRowsThatLeaveItsStrictMajority) {
  const std::u16string pub = u"東京ソフト";
  const struct {
    const char* label;
    std::vector<RowTexts> rows;
    std::vector<Told> told;
  } cases[] = {
      {"three of four hold it",
       {SetRow(u"/a/1.spc", {{kColXid6Publisher, pub}}), SetRow(u"/a/2.spc", {{kColXid6Publisher, pub}}),
        SetRow(u"/a/3.spc", {{kColXid6Publisher, u"Other"}}), SetRow(u"/a/4.spc", {{kColXid6Publisher, pub}})},
       {{2, {kColXid6Publisher}, u"発売元「Other」は多数と異なります。このフォルダの4件中3件は「東京ソフト」です"}}},
      {"a row without it",
       {SetRow(u"/a/1.spc", {{kColXid6Publisher, pub}}), SetRow(u"/a/2.spc", {}),
        SetRow(u"/a/3.spc", {{kColXid6Publisher, pub}})},
       {{1, {kColXid6Publisher}, u"発売元がありません。このフォルダの3件中2件は「東京ソフト」です"}}},
      {"two against two: no majority",
       {SetRow(u"/a/1.spc", {{kColXid6Publisher, pub}}), SetRow(u"/a/2.spc", {{kColXid6Publisher, u"B"}}),
        SetRow(u"/a/3.spc", {{kColXid6Publisher, pub}}), SetRow(u"/a/4.spc", {{kColXid6Publisher, u"B"}})},
       {}},
      {"two of three empty: the one that has it is not told",
       {SetRow(u"/a/1.spc", {}), SetRow(u"/a/2.spc", {{kColXid6Publisher, pub}}), SetRow(u"/a/3.spc", {})},
       {}},
      {"a folder of one row", {SetRow(u"/a/1.spc", {{kColXid6Publisher, pub}})}, {}},
      {"other folders do not count",
       {SetRow(u"/a/1.spc", {{kColXid6Publisher, pub}}), SetRow(u"/b/1.spc", {{kColXid6Publisher, u"B"}}),
        SetRow(u"/b/2.spc", {{kColXid6Publisher, u"B"}}), SetRow(u"/a/2.spc", {{kColXid6Publisher, u"C"}})},
       {}},
      {"the xid6 text stands for the row, the ID666 one where it has none",
       {SetRow(u"/a/1.spc", {{kColXid6GameTitle, u"Game"}}),
        SetRow(u"/a/2.spc", {{kColId6GameTitle, u"Game"}}),
        SetRow(u"/a/3.spc", {{kColId6GameTitle, u"Other"}})},
       {{2, {kColId6GameTitle}, u"ゲーム名「Other」は多数と異なります。このフォルダの3件中2件は「Game」です"}}},
      {"an ID666 text cut from the folder's holds it",
       {SetRow(u"/a/1.spc", {{kColXid6GameTitle, u"A game title longer than thirty-two bytes"}}),
        SetRow(u"/a/2.spc", {{kColId6GameTitle, u"A game title longer than thirty-"}}),
        SetRow(u"/a/3.spc", {{kColId6GameTitle, u"Another game"}})},
       {{2, {kColId6GameTitle},
         u"ゲーム名「Another game」は多数と異なります。このフォルダの3件中2件は「A game title longer than thirty-two byte…」です"}}},
      {"a missing field of both blocks names both columns",
       {SetRow(u"/a/1.spc", {{kColId6Artist, u"Koji"}}), SetRow(u"/a/2.spc", {}),
        SetRow(u"/a/3.spc", {{kColXid6Artist, u"Koji"}})},
       {{1, {kColId6Artist, kColXid6Artist}, u"作曲者がありません。このフォルダの3件中2件は「Koji」です"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TagList list;
    // Rows are appended from texts alone, with no file read, so only the texts can raise findings.
    for (const RowTexts& row : c.rows) list.Append(row);
    const std::vector<Finding> findings = CheckList(list, Cp932());
    EXPECT_EQ(ToldOf(findings, "folder-differs"), c.told) << Describe(findings);
    // The size check ensures the rows raise no other code besides folder-differs.
    EXPECT_EQ(findings.size(), c.told.size()) << Describe(findings);
  }
}

TEST(CheckTest, LengthsLeftAtTheDefaultAreToldBesideTimedRows) {
  // These rows hold only an ID666 block, so their length and fade come from its two columns alone.
  const auto id666 = [](std::u16string path, std::u16string length, std::u16string fade) {
    return TextRow(std::move(path), {{kColId6Valid, std::u16string(kPresenceMarker)},
                                     {kColId6SongTime, std::move(length)},
                                     {kColId6FadeLength, std::move(fade)}});
  };
  // The shared start of the message. The count of timed rows follows it.
  const std::u16string kDefault = u"曲の長さが既定の180秒、フェードが10000ミリ秒のままです。このフォルダのほかの";
  // The "0 and the default" case tells rows 1 and 2. A 180 s length counts as timed when its fade
  // is not 10000. A length held in the chunk counts as timed even at 3:00 and 10 s. When every row
  // sits at the default, nothing is told.
  const struct {
    const char* label;
    std::vector<RowTexts> rows;
    std::vector<std::size_t> told;
  } cases[] = {
      {"0 and the default beside a timed row",
       {id666(u"/a/1.spc", u"95", u"8000"), id666(u"/a/2.spc", u"180", u"10000"),
        id666(u"/a/3.spc", u"0", u"8000")},
       {1, 2}},
      {"180 s with another fade is a length",
       {id666(u"/a/1.spc", u"180", u"8000"), id666(u"/a/2.spc", u"180", u"10000")},
       {1}},
      {"every row at the default", {id666(u"/a/1.spc", u"180", u"10000"), id666(u"/a/2.spc", u"180", u"10000")}, {}},
      {"a length in the chunk is a length of its own",
       {id666(u"/a/1.spc", u"95", u"8000"),
        TextRow(u"/a/2.spc", {{kColId6Valid, std::u16string(kPresenceMarker)},
                              {kColId6SongTime, u"180"},
                              {kColId6FadeLength, u"10000"},
                              {kColXid6Valid, std::u16string(kPresenceMarker)},
                              {kColXid6Loop, u"00:03:00"},
                              {kColXid6Fade, u"10"}})},
       {}},
      {"timed rows of another folder do not count",
       {id666(u"/a/1.spc", u"95", u"8000"), id666(u"/b/2.spc", u"0", u"8000"), id666(u"/b/3.spc", u"0", u"8000")},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TagList list;
    for (const RowTexts& row : c.rows) list.Append(row);
    const std::vector<Finding> findings = CheckList(list, Cp932());
    std::vector<std::size_t> told;
    for (const Finding& f : findings) {
      if (f.code != "default-length") continue;
      told.push_back(f.row);
      EXPECT_EQ(f.columns, (std::vector<int>{kColId6SongTime, kColId6FadeLength}));
      EXPECT_EQ(f.severity, Severity::Note);
    }
    EXPECT_EQ(told, c.told) << Describe(findings);
  }
  // Rebuilds the first case to check the texts. In both messages the count is 1, because only the
  // 95 s row holds a length of its own; the 0 s row and the default row do not count.
  TagList list;
  list.Append(id666(u"/a/1.spc", u"95", u"8000"));
  list.Append(id666(u"/a/2.spc", u"180", u"10000"));
  list.Append(id666(u"/a/3.spc", u"0", u"8000"));
  const std::vector<Finding> findings = CheckList(list, Cp932());
  ASSERT_EQ(findings.size(), 2u) << Describe(findings);
  EXPECT_EQ(findings[0].message, kDefault + u"1件には別の長さがあります");
  // A 0 s length is told under the same code, but with a message of its own.
  EXPECT_EQ(findings[1].message, u"曲の長さが0秒です。このフォルダのほかの1件には別の長さがあります");
}

// The two blocks compared as the columns show them.
TEST(CheckTest, TheBlocksAreComparedAsTheColumnsShowThem) {
  // Each case adds cells to a row whose blocks agree by default. The comment on the cut-length
  // case works its numbers. Fades are compared after rounding milliseconds to the whole seconds
  // the xid6 column shows, so 8400 and 7600 ms both equal 8.
  const struct {
    const char* label;
    Cells cells;
    Codes codes;
  } cases[] = {
      {"equal dates written two ways", {{kColId6DumpDate, u"2019/5/1"}, {kColXid6DumpDate, u"2019/05/01"}}, {}},
      {"a length cut to seconds in each part",
       {{kColXid6Intro, u"00:00:30"}, {kColXid6Loop, u"00:00:20"}, {kColXid6LoopCount, u"3"}, {kColXid6End, u"00:00:01"}},
       {}},  // 95 s in 30 + 20 x 3 + 1 = 91 and up to 5 more
      {"a length past what the cut parts leave",
       {{kColXid6Intro, u"00:00:30"}, {kColXid6Loop, u"00:00:20"}, {kColXid6End, u"00:00:01"}},
       {"length-differs"}},  // 95 s against 51 s and up to 3 more
      {"hours of three digits", {{kColXid6Loop, u"100:00:00"}}, {"length-differs"}},
      {"a fade of 8.4 s shown as 8", {{kColId6FadeLength, u"8400"}, {kColXid6Fade, u"8"}}, {}},
      {"a fade of 7.6 s rounds to 8", {{kColId6FadeLength, u"7600"}, {kColXid6Fade, u"8"}}, {}},
      {"a fade of a minute and more", {{kColId6FadeLength, u"75000"}, {kColXid6Fade, u"60"}}, {}},
      {"a fade under the minute against 60", {{kColId6FadeLength, u"30000"}, {kColXid6Fade, u"60"}}, {"fade-differs"}},
      {"a text on one side only is not compared", {{kColId6Comment, u"note"}}, {}},
      {"letter case differs", {{kColId6Artist, u"Koji"}, {kColXid6Artist, u"koji"}}, {"text-differs"}},
      {"texts the xid6 side ends earlier than", {{kColId6Artist, u"Koji K"}, {kColXid6Artist, u"Koji"}}, {"text-differs"}},
      {"emulator names", {{kColId6Emulator, u"ZSNES"}, {kColXid6Emulator, u"SNES9X"}}, {"emulator-differs"}},
      {"a date no calendar holds, and the other", {{kColId6DumpDate, u"2019/13/45"}, {kColXid6DumpDate, u"2019/05/01"}},
       {"bad-date", "date-differs"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // These defaults give the chunk the same 95 s loop and 8 s fade as SetRow's ID666 "95" and
    // "8000", so a case starts with no finding.
    Cells cells = {{kColXid6Fade, u"8"}, {kColXid6Loop, u"00:01:35"}};
    for (const auto& [column, text] : c.cells) {
      // A case's own cell replaces the default of the same column instead of being added next to
      // it.
      const auto same = std::find_if(cells.begin(), cells.end(), [&](const auto& p) { return p.first == column; });
      if (same != cells.end()) cells.erase(same);
      cells.emplace_back(column, text);
    }
    TagList list;
    list.Append(SetRow(u"/a/1.spc", cells));
    const std::vector<Finding> findings = CheckList(list, Cp932());
    EXPECT_EQ(CodesOf(findings), c.codes) << Describe(findings);
  }
}

// A row whose block is absent compares nothing; a row of texts alone gets
// no finding of a file.
TEST(CheckTest, RowsWithoutAFileAreCheckedByTheirTextsAlone) {
  // This file on disk has a zero presence byte and only 0x100 bytes. Row 0 does not open it, which
  // shows that a row made of texts gets no file finding.
  TempDir dir;
  const fs::path broken = dir.Write("broken.spc", SpcImage().Byte(0x23, 0).Resize(0x100).bytes);
  TagList list;
  // Row 0's artists differ, but it has no xid6 presence marker, so the blocks are not compared and
  // no text-differs appears.
  list.Append(TextRow(PathToText(broken), {{kColId6Valid, std::u16string(kPresenceMarker)},
                                           {kColId6SongTime, u"95"},
                                           {kColId6FadeLength, u"8000"},
                                           {kColId6Artist, u"Koji"},
                                           {kColXid6Artist, u"Other"}}));
  // Row 1 has no presence marker or length, yet its xid6 date is still checked and gives bad-date.
  // Row 2, with an empty path and no cells, gets only no-fade and no-length.
  list.Append(TextRow(PathToText(dir.path() / "missing.spc"), {{kColXid6DumpDate, u"2019/02/30"}}));
  list.Append(TextRow(u"", {}));
  // An empty list gives an empty result.
  EXPECT_TRUE(CheckList(TagList(), Cp932()).empty());
  const std::vector<Finding> findings = CheckList(list, Cp932());
  std::vector<std::pair<std::size_t, std::string>> got;
  for (const Finding& f : findings) got.emplace_back(f.row, f.code);
  // The findings come sorted by row and then by code.
  EXPECT_EQ(got, (std::vector<std::pair<std::size_t, std::string>>{
                     {1, "bad-date"}, {1, "no-fade"}, {1, "no-length"}, {2, "no-fade"}, {2, "no-length"}}))
      << Describe(findings);
}


TEST(CheckTest, FilesOfTheSameSoundImageNameEachOther) {
  TempDir dir;
  Bytes lastDsp = Clean(7, "Last DSP byte");
  // Flips the last byte inside the image, so d must not match a, b or c. This shows the image's
  // upper end takes part in the comparison.
  lastDsp[0x101FF] ^= 1;
  Bytes firstRam = Clean(7, "First RAM byte");
  // Flips the first byte of the image at 0x100, so e differs too. This covers the lower end.
  firstRam[0x100] ^= 1;
  // Header and tail are no part of the image: tags, chunk and trailing
  // bytes may differ.
  Bytes trailing = Clean(7, "Trailing");
  // Four extra bytes after the chunk change only the tail, so c is still a duplicate, even from
  // another folder.
  trailing.insert(trailing.end(), {9, 9, 9, 9});
  const std::vector<fs::path> paths = {
      dir.Write("set/a.spc", Clean(7, "First")), dir.Write("set/b.spc", Id666Only(7, "Second").bytes),
      dir.Write("other/c.spc", trailing),        dir.Write("set/d.spc", lastDsp),
      dir.Write("set/e.spc", firstRam),          dir.Write("set/f.spc", Clean(8, "Own"))};
  TagList list;
  ListLoader loader(list, Cp932());
  // Files are loaded one by one, so rows 0..5 follow the order of paths.
  for (const fs::path& p : paths) loader.Load(p);
  // The same file listed twice is no duplicate of itself.
  list.AppendRead(list.row(5).texts, std::nullopt);
  ASSERT_EQ(list.size(), 7u);

  const std::vector<Finding> findings = CheckList(list, Cp932());
  const std::u16string same = u"サウンドイメージ(0x100〜0x101FF)が次のファイルと同じです: ";
  // A file in the same folder is named by its file name alone. One in another folder, like c, is
  // named by its full path.
  const std::u16string c = PathToText(paths[2]);
  EXPECT_EQ(ToldOf(findings, "duplicate"), (std::vector<Told>{{0, {}, same + u"b.spc、" + c},
                                                              {1, {}, same + u"a.spc、" + c},
                                                              {2, {}, same + PathToText(paths[0]) + u"、" + PathToText(paths[1])}}))
      << Describe(findings);
  for (const Finding& f : findings) {
    if (f.code == "duplicate") {
      EXPECT_EQ(f.severity, Severity::Warning);
    }
  }
}

// Each of the six files has five others. The first three are named and the other two are counted
// as "ほか2件", in file order and leaving out the row's own file.
TEST(CheckTest, AGroupOfManyNamesThreeAndCountsTheRest) {
  TempDir dir;
  TagList list;
  std::vector<Bytes> files;
  for (int i = 0; i < 6; ++i) files.push_back(Clean(7, "Song " + std::to_string(i)));
  WriteSet(dir, files, list);
  const std::vector<Finding> findings = CheckList(list, Cp932());
  const std::vector<Told> told = ToldOf(findings, "duplicate");
  ASSERT_EQ(told.size(), 6u) << Describe(findings);
  EXPECT_EQ(told[0].message, u"サウンドイメージ(0x100〜0x101FF)が次のファイルと同じです: 1.spc、2.spc、3.spc ほか2件");
  EXPECT_EQ(told[5].message, u"サウンドイメージ(0x100〜0x101FF)が次のファイルと同じです: 0.spc、1.spc、2.spc ほか2件");
}

// The bytes in memory of their own, so that a read one past them is caught
// by the address sanitizer.
check::FileFacts CheckExactly(const Bytes& bytes, std::uint64_t fileSize) {
  // A file bigger than check::kReadCap is handed over cut to the cap, while fileSize still gives
  // its full size.
  const std::size_t n = std::min<std::size_t>(bytes.size(), check::kReadCap);
  // Allocates exactly n bytes, and one byte when n is 0 so the pointer stays valid. The span still
  // covers only n bytes.
  const std::unique_ptr<std::uint8_t[]> own(new std::uint8_t[n == 0 ? 1 : n]);
  std::copy_n(bytes.begin(), n, own.get());
  return check::CheckFileBytes(std::span<const std::uint8_t>(own.get(), n), fileSize);
}

// Maps each raised id to its kind's code, then sorts and removes repeats like the finding-based
// overload.
Codes CodesOf(const check::FileFacts& facts) {
  std::set<std::string> codes;
  for (const check::Raised& r : facts.raised) codes.insert(std::string(check::KindOf(r.id).code));
  return Codes(codes.begin(), codes.end());
}

TEST(CheckTest, HostileFilesAreCheckedWithinTheirBytes) {
  const Bytes image = Id666Only(1).bytes;
  const auto after = [&image](const Bytes& tail) { return Concat({image, tail}); };
  // With 251 zeros the name "xid6" starts at offset 251 after the image and is still found. One
  // more zero moves it to 252, past the search, and only extra-bytes is left.
  Bytes window(251, 0);
  const Bytes atWindowEnd = after(Concat({window, Bytes{'x', 'i', 'd', '6'}}));
  window.push_back(0);
  const Bytes pastWindowEnd = after(Concat({window, Bytes{'x', 'i', 'd', '6'}}));
  // 300000 bytes after the image, more than check::kReadCap. The message below must count them
  // from fileSize, not from the bytes read.
  Bytes big = after(Bytes(300000, 0xAB));
  const struct {
    const char* label;
    Bytes bytes;
    std::uint64_t fileSize;  // 0: the bytes' size
    Codes codes;
  } cases[] = {
      {"empty", {}, 0, {"unreadable"}},
      {"the magic alone", Bytes(kSpcSignature, kSpcSignature + kSpcMagicLength), 0, {"short-file"}},
      {"the header alone", SpcImage().Resize(0x100).bytes, 0, {"short-file"}},
      {"a chunk name alone", after({'x', 'i', 'd', '6'}), 0, {"xid6-size"}},
      {"a chunk of 4 GiB", after({'x', 'i', 'd', '6', 0xFF, 0xFF, 0xFF, 0xFF}), 0, {"xid6-size"}},
      {"an empty chunk", after({'x', 'i', 'd', '6', 0, 0, 0, 0}), 0, {}},
      {"a text item's header alone", after({'x', 'i', 'd', '6', 4, 0, 0, 0, 0x01, 1, 0xFF, 0xFF}), 0,
       {"xid6-overrun"}},
      {"an item header cut by the chunk's end", after({'x', 'i', 'd', '6', 2, 0, 0, 0, 0x30, 4}), 0,
       {"xid6-overrun"}},
      {"an item header cut by the file's end", after({'x', 'i', 'd', '6', 8, 0, 0, 0, 0x30, 4}), 0,
       {"xid6-size"}},
      {"a text of no bytes", after({'x', 'i', 'd', '6', 4, 0, 0, 0, 0x01, 1, 0, 0}), 0, {}},
      {"an unknown item held in its header", after({'x', 'i', 'd', '6', 4, 0, 0, 0, 0xEE, 0, 1, 2}), 0,
       {"xid6-unknown-id"}},
      {"a chunk at the end of the search window", atWindowEnd, 0, {"extra-bytes", "xid6-size"}},
      {"a chunk name past the search window", pastWindowEnd, 0, {"extra-bytes"}},
      {"300 kB after the image, more than is read", big, big.size(), {"extra-bytes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fileSize of 0 in a case stands for the size of the case's bytes.
    const check::FileFacts facts = CheckExactly(c.bytes, c.fileSize ? c.fileSize : c.bytes.size());
    EXPECT_EQ(CodesOf(facts), c.codes);
    // wholeImage is set exactly when the bytes reach kImageSize.
    EXPECT_EQ(facts.wholeImage, c.bytes.size() >= kImageSize);
  }
  const check::FileFacts facts = CheckExactly(big, big.size());
  ASSERT_EQ(facts.raised.size(), 1u);
  EXPECT_EQ(facts.raised[0].message, u"サウンドイメージの後に300000バイトありますが、xid6チャンクではありません");
}

// Clean files changed at random, cut short and lengthened: whatever they
// hold, the check stays within their bytes and tells a file cut inside the
// image.
TEST(CheckTest, MangledFilesAreCheckedWithinTheirBytes) {
  // A fixed seed makes every run build the same 3000 files, so a failing round can be repeated by
  // its number.
  std::mt19937 random(16);
  const std::vector<Bytes> bases = {
      Clean(1), BinaryId666(1).Xid6(Body(SetItems())).bytes,
      Id666Only(1).Xid6(Concat({Body(SetItems()), Bytes{0x20, 1, 4, 0, 'a', 'b', 'c', 0}})).bytes};
  for (int round = 0; round < 3000; ++round) {
    Bytes bytes = bases[static_cast<std::size_t>(round) % bases.size()];
    const int changes = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < changes; ++k) {
      // The header's tag, or the chunk and what follows.
      const bool header = random() % 2 == 0;
      // Every base holds a chunk, so bytes.size() is greater than 0x10200 and the modulo never
      // divides by zero. The changes come before any resize.
      const std::size_t at = header ? 0x20 + random() % 0xE0
                                    : 0x10200 + random() % (bytes.size() - 0x10200);
      bytes[at] = static_cast<std::uint8_t>(random());
    }
    // A quarter of the rounds cut the file to a random length from 0 to its full size. A quarter
    // add up to 63 random bytes. The other half keep the length.
    switch (random() % 4) {
      case 0:
        bytes.resize(random() % (bytes.size() + 1));
        break;
      case 1:
        for (std::uint32_t n = random() % 64; n > 0; --n) bytes.push_back(static_cast<std::uint8_t>(random()));
        break;
      default:
        break;
    }
    const check::FileFacts facts = CheckExactly(bytes, bytes.size());
    const Codes codes = CodesOf(facts);
    // Files shorter than the magic are left out, since an empty file gives unreadable rather than
    // short-file.
    const bool cut = bytes.size() >= kSpcMagicLength && bytes.size() < kImageSize;
    if (cut) {
      EXPECT_TRUE(std::find(codes.begin(), codes.end(), "short-file") != codes.end()) << round;
    }
    for (const check::Raised& r : facts.raised) {
      // Every raised column must fall inside 0..kColumnCount-1, and every message must be
      // non-empty. Out-of-bounds reads are left to the address sanitizer.
      for (int column : r.columns) EXPECT_TRUE(column >= 0 && column < kColumnCount) << round;
      EXPECT_FALSE(r.message.empty()) << round;
    }
  }
}

TEST(CheckTest, HooksHearOfProgressAndCanStop) {
  // A folder whose last row leaves its majority, and rows of bad dates.
  TagList list;
  // Each row's impossible xid6 date raises one bad-date, and the last row's publisher one
  // folder-differs. That makes 3000 + 1 findings.
  const std::size_t total = 3000;
  for (std::size_t i = 0; i < total; ++i) {
    list.Append(SetRow(u"/a/" + Utf8ToUtf16(std::to_string(i)) + u".spc",
                       {{kColXid6Publisher, i + 1 == total ? u"Other" : u"Publisher"},
                        {kColXid6DumpDate, u"2019/13/45"},
                        {kColXid6Fade, u"8"},
                        {kColXid6Loop, u"00:01:35"}}));
  }
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  const std::vector<Finding> all = CheckList(
      list, Cp932(), {.progress = [&](std::size_t done, std::size_t of) { progress.emplace_back(done, of); }});
  EXPECT_EQ(all.size(), total + 1);
  ASSERT_FALSE(progress.empty());
  // The last report must be (3000, 3000), with done never going down and the total the same each
  // time.
  EXPECT_EQ(progress.back(), std::make_pair(total, total));
  for (std::size_t i = 1; i < progress.size(); ++i) {
    EXPECT_LE(progress[i - 1].first, progress[i].first);
    EXPECT_EQ(progress[i].second, total);
  }

  // Stopped at once: asked before any row, so nothing is checked, and the
  // folder's finding, which needs every row, is not given either.
  int asked = 0;
  progress.clear();
  const std::vector<Finding> some =
      CheckList(list, Cp932(),
                {.progress = [&](std::size_t done, std::size_t of) { progress.emplace_back(done, of); },
                 .stop = [&] { return ++asked > 0; }});
  EXPECT_EQ(asked, 1);
  // Told once before the stop, and not again after it.
  ASSERT_EQ(progress.size(), 1u);
  // The one report comes before any row, as (0, 3000).
  EXPECT_EQ(progress.front(), std::make_pair(std::size_t{0}, total));
  EXPECT_TRUE(some.empty());
}

}  // namespace
}  // namespace quenda
