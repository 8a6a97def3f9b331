/*
 * Checks how cID666 reads SPC tags: a new record's cleared fields, the tick-to-time and
 * little-endian helpers, the fixed-offset tag in its text and binary layouts, how the layout is
 * chosen, and the search for and parsing of the extended chunk that follows the 0x10200-byte
 * image. Most tests build a file with SpcImage, which places bytes at given offsets, and read it
 * from memory through Read; the disk tests call ReadTag with a path instead. Fields that were not
 * read keep -1 for numbers and an empty string for texts, and most expectations rest on those
 * values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "spc_image.h"
#include "tags/id666.h"

namespace quenda {
namespace {

using test::Bytes;
using test::SpcImage;
using test::Xid6Data;
using test::Xid6Int;
using test::Xid6Text;

// Reads through a MemorySource named "mem.spc", which becomes the record's filePath; the result of
// ReadTag is ignored, so every test goes by the fields alone.
cID666 Read(const Bytes& bytes) {
  cID666 rec;
  MemorySource source(bytes);
  rec.ReadTag(source, "mem.spc");
  return rec;
}

// A text-layout tag with every field set.
SpcImage TextLayout() {
  // Starts from the full text tag and puts 3 at 0xD1 and the digit '2' at 0xD2, which the
  // text-layout test reads as channel disable 3 and emulator 2.
  SpcImage img = test::FullTextTag();
  img.Byte(0xD1, 0x03).Byte(0xD2, '2');
  return img;
}

// A binary-layout tag with every field set.
SpcImage BinaryLayout() {
  // The date is stored as numbers, not text: day 11 at 0x9E, month 5 at 0x9F and year 2019 in two
  // little-endian bytes at 0xA0. The song time is 300 in two bytes, the fade 10000 in three,
  // channel disable 0x81 is at 0xD0 and emulator 1 at 0xD1.
  SpcImage img;
  img.Text(0x2E, "Song", 32)
      .Text(0xB0, "Artist", 32)
      .Byte(0x9E, 11)
      .Byte(0x9F, 5)
      .LE(0xA0, 2019, 2)
      .LE(0xA9, 300, 2)
      .LE(0xAC, 10000, 3)
      .Byte(0xD0, 0x81)
      .Byte(0xD1, 1);
  return img;
}

TEST(TagRecord, NewRecordIsCleared) {
  cID666 rec;
  // -1 means no tag format has been decided yet; after a read, 0 is text, 1 is binary and 2 is a
  // tag that is not present.
  EXPECT_EQ(rec.id666_tagformat, -1);
  EXPECT_FALSE(rec.id666_exists);
  EXPECT_FALSE(rec.xid6_exists);
  EXPECT_EQ(rec.version_minor, 0);
  EXPECT_EQ(rec.id666_channeldis, 0);
  for (std::int32_t v :
       {rec.id666_dumpdate_y, rec.id666_songtime, rec.id666_fadelength, rec.id666_emulator,
        rec.xid6_songtitle_len, rec.xid6_publisher_len, rec.xid6_ostdisc, rec.xid6_osttrack,
        rec.xid6_copyrightyear, rec.xid6_introduction_len, rec.xid6_fade_len, rec.xid6_channeldis,
        rec.xid6_loopcount, rec.xid6_amp})
    EXPECT_EQ(v, -1);
  EXPECT_STREQ(rec.id666_songtitle, "");
  EXPECT_STREQ(rec.xid6_osttrack_opt, "");
  // The name table has entries 0 through 11; TypeName gives nullptr for 12 and for -1.
  EXPECT_STREQ(rec.typeNames[0], "Unknown");
  EXPECT_STREQ(rec.typeNames[8], "SNESGT");
  EXPECT_STREQ(rec.typeNames[10], "Binary");
  EXPECT_STREQ(rec.typeNames[11], "Unknown");
  EXPECT_EQ(rec.TypeName(12), nullptr);
  EXPECT_EQ(rec.TypeName(-1), nullptr);
  EXPECT_TRUE(rec.filePath.empty());
}

// A second is 64,000 ticks. For example, 3661.5 × 64000 gives 1 h 1 min 1 s 500 ms; 63999 ticks
// are 999 ms, because the fraction is dropped; and 2147483647 ticks are 33554.43 s, which is 9 h
// 19 min 14 s 431 ms.
TEST(TagRecord, TicksToTime) {
  struct Case {
    double ticks;
    int h, m, s, ms;
  } cases[] = {
      {64000, 0, 0, 1, 0},          {63999, 0, 0, 0, 999},          {60 * 64000, 0, 1, 0, 0},
      {3600 * 64000.0, 1, 0, 0, 0}, {3661.5 * 64000, 1, 1, 1, 500}, {1, 0, 0, 0, 0},
      {75 * 64000, 0, 1, 15, 0},    {2147483647, 9, 19, 14, 431},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    std::int32_t h, m, s, ms;
    cID666::TicksToTime(c.ticks, h, m, s, ms);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(ms, c.ms);
  }
}

TEST(TagRecord, LittleEndianNumbers) {
  // With these bytes, GetLE16 at 0 reads 0x2710 = 10000, GetLE24 adds the 0x00 and stays 10000,
  // GetLE32 adds 0x80 as its top byte, and GetLE16 at 3 uses the last two bytes, 0x80 and 0xFF.
  const std::uint8_t b[] = {0x10, 0x27, 0x00, 0x80, 0xFF};
  EXPECT_EQ(cID666::GetLE16(b, 0), 10000u);
  EXPECT_EQ(cID666::GetLE24(b, 0), 10000u);
  EXPECT_EQ(cID666::GetLE32(b, 0), 0x80002710u);
  EXPECT_EQ(cID666::GetLE16(b, 3), 0xFF80u);
}

TEST(TagReader, TextLayout) {
  cID666 rec = Read(TextLayout().bytes);
  EXPECT_TRUE(rec.id666_exists);
  EXPECT_EQ(rec.id666_tagformat, 0);
  EXPECT_STREQ(rec.header, "SNES-SPC700 Sound File Data v0.30");
  // The minor version comes from the "v0.30" at the end of the header text.
  EXPECT_EQ(rec.version_minor, 30);
  EXPECT_STREQ(rec.id666_songtitle, "Song");
  EXPECT_STREQ(rec.id666_gametitle, "Game");
  EXPECT_STREQ(rec.id666_dumper, "Dumper");
  EXPECT_STREQ(rec.id666_comment, "Comment");
  EXPECT_EQ(rec.id666_dumpdate_y, 2019);
  EXPECT_EQ(rec.id666_dumpdate_m, 5);
  EXPECT_EQ(rec.id666_dumpdate_d, 11);
  EXPECT_EQ(rec.id666_songtime, 180);
  EXPECT_EQ(rec.id666_fadelength, 10000);
  EXPECT_STREQ(rec.id666_artist, "Artist");
  EXPECT_EQ(rec.id666_channeldis, 3);
  EXPECT_EQ(rec.id666_emulator, 2);
  EXPECT_FALSE(rec.xid6_exists);
  EXPECT_EQ(rec.filePath, "mem.spc");
}

TEST(TagReader, BinaryLayout) {
  cID666 rec = Read(BinaryLayout().bytes);
  EXPECT_TRUE(rec.id666_exists);
  EXPECT_EQ(rec.id666_tagformat, 1);
  EXPECT_STREQ(rec.id666_songtitle, "Song");
  EXPECT_EQ(rec.id666_dumpdate_y, 2019);
  EXPECT_EQ(rec.id666_dumpdate_m, 5);
  EXPECT_EQ(rec.id666_dumpdate_d, 11);
  EXPECT_EQ(rec.id666_songtime, 300);
  EXPECT_EQ(rec.id666_fadelength, 10000);
  EXPECT_STREQ(rec.id666_artist, "Artist");
  EXPECT_EQ(rec.id666_channeldis, 0x81);
  EXPECT_EQ(rec.id666_emulator, 1);
}

// Per the cases: all-zero bytes give the binary layout; the digit '0' at 0xD2 gives text, but 0x2F
// there does not; any non-zero byte at 0xA2, 0xA8, 0xAB or 0xAF gives text; a non-zero 0xA9 alone
// stays binary.
TEST(TagReader, LayoutDecision) {
  struct Case {
    const char* label;
    std::size_t offset;
    std::uint8_t value;
    int format;
  } cases[] = {
      {"all zero, 0xD2 zero", 0xD2, 0x00, 1},
      {"0xD2 is the digit 0", 0xD2, '0', 0},
      {"0xD2 just below the digit 0", 0xD2, 0x2F, 1},
      {"0xA2 set", 0xA2, 1, 0},
      {"0xA8 set", 0xA8, 1, 0},
      {"0xAB set", 0xAB, 1, 0},
      {"0xAF set", 0xAF, 1, 0},
      {"0xA9 set (binary song time)", 0xA9, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SpcImage img;
    img.Byte(c.offset, c.value);
    cID666 rec = Read(img.bytes);
    EXPECT_EQ(rec.id666_tagformat, c.format);
  }
  // In the text layout the digit '0' at 0xD2 reads as emulator 0.
  cID666 rec = Read(SpcImage().Byte(0xD2, '0').bytes);
  EXPECT_EQ(rec.id666_emulator, 0);
}

// Only 0x00 and 0x1A at 0x23 mark a tag as present. For any other value, format 2 is chosen and
// the title is not read even though it is set, yet the header is still read.
TEST(TagReader, TagPresenceByte) {
  for (std::uint8_t b : {0x00, 0x1A}) {
    cID666 rec = Read(SpcImage().Byte(0x23, b).bytes);
    EXPECT_TRUE(rec.id666_exists) << int(b);
  }
  for (std::uint8_t b : {0x1B, 0x01, 0xFF}) {
    cID666 rec = Read(SpcImage().Byte(0x23, b).Text(0x2E, "Song", 32).bytes);
    EXPECT_FALSE(rec.id666_exists) << int(b);
    EXPECT_EQ(rec.id666_tagformat, 2);
    EXPECT_STREQ(rec.id666_songtitle, "");
    EXPECT_STREQ(rec.header, "SNES-SPC700 Sound File Data v0.30");
  }
}

TEST(TagReader, NoSignature) {
  Bytes bytes = TextLayout().Xid6(Xid6Text(0x01, "abc")).bytes;
  // Changes one byte of the signature, so the header text is rejected and no tag field is read.
  bytes[3] = 'X';
  cID666 rec = Read(bytes);
  EXPECT_FALSE(rec.id666_exists);
  EXPECT_EQ(rec.id666_tagformat, -1);
  EXPECT_STREQ(rec.header, "");
  EXPECT_STREQ(rec.id666_songtitle, "");
  // The chunk search runs all the same.
  EXPECT_TRUE(rec.xid6_exists);
  EXPECT_STREQ(rec.xid6_songtitle, "abc");
}

// Month-first, year-first and dotted dates all parse, and so does the bare number 43596; an empty
// field, an impossible day, a two-digit year or text give -1 for all three parts.
TEST(TagReader, TextLayoutDates) {
  struct Case {
    const char* text;
    int y, m, d;
  } cases[] = {
      {"05/11/2019", 2019, 5, 11},
      {"2019/05/11", 2019, 5, 11},
      {"2019-5-1", 2019, 5, 1},
      {"1.2.2003", 2003, 1, 2},
      {"", -1, -1, -1},
      {"02/30/2019", -1, -1, -1},
      {"hello", -1, -1, -1},
      {"43596", 2019, 5, 11},
      {"05/11/19", -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SpcImage img = TextLayout();
    img.Text(0x9E, c.text, 11);
    cID666 rec = Read(img.bytes);
    EXPECT_EQ(rec.id666_tagformat, 0);
    EXPECT_EQ(rec.id666_dumpdate_y, c.y);
    EXPECT_EQ(rec.id666_dumpdate_m, c.m);
    EXPECT_EQ(rec.id666_dumpdate_d, c.d);
    EXPECT_EQ(rec.id666_songtime, 180);  // the rest reads normally
  }
}

// Leading digits are read up to the first non-digit, so "4x9" gives 4 and "12k3" gives 12. A
// letter first gives 0, while a space, a zero byte or a byte of 0x80 or higher first gives -1.
TEST(TagReader, TextLayoutNumbers) {
  struct Case {
    const char* label;
    Bytes song;  // 3 bytes at 0xA9
    Bytes fade;  // 5 bytes at 0xAC
    int songtime, fadelength;
  } cases[] = {
      {"digits", {'1', '8', '0'}, {'1', '0', '0', '0', '0'}, 180, 10000},
      {"short numbers", {'5', 0, 0}, {'7', '5', 0, 0, 0}, 5, 75},
      {"leading space", {' ', '1', '2'}, {' ', '1', 0, 0, 0}, -1, -1},
      {"zero bytes", {0, 0, 0}, {0, 0, 0, 0, 0}, -1, -1},
      {"letter first", {'a', '1', 0}, {'x', 0, 0, 0, 0}, 0, 0},
      {"digits then letter", {'4', 'x', '9'}, {'1', '2', 'k', '3', 0}, 4, 12},
      {"high byte first", {0x82, '1', 0}, {0xFF, 0, 0, 0, 0}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SpcImage img = TextLayout();
    for (std::size_t i = 0; i < 3; ++i) img.Byte(0xA9 + i, c.song[i]);
    for (std::size_t i = 0; i < 5; ++i) img.Byte(0xAC + i, c.fade[i]);
    cID666 rec = Read(img.bytes);
    // These bytes must not switch the layout, or the numbers would be read as binary.
    ASSERT_EQ(rec.id666_tagformat, 0);
    EXPECT_EQ(rec.id666_songtime, c.songtime);
    EXPECT_EQ(rec.id666_fadelength, c.fadelength);
  }
}

// In the binary layout a zero date part reads as -1; setting the day to 3 alone gives day 3 while
// the month stays -1, so each part is judged on its own.
TEST(TagReader, ZeroDatePartsAreAbsent) {
  SpcImage img = BinaryLayout();
  img.Byte(0x9E, 0).Byte(0x9F, 0).LE(0xA0, 0, 2);
  cID666 rec = Read(img.bytes);
  EXPECT_EQ(rec.id666_dumpdate_y, -1);
  EXPECT_EQ(rec.id666_dumpdate_m, -1);
  EXPECT_EQ(rec.id666_dumpdate_d, -1);
  img.Byte(0x9E, 3);
  rec = Read(img.bytes);
  EXPECT_EQ(rec.id666_dumpdate_d, 3);
  EXPECT_EQ(rec.id666_dumpdate_m, -1);
}

TEST(TagReader, TextFieldsUseTheWholeWidth) {
  const std::string title(32, 'T');
  SpcImage img = TextLayout();
  // Both fields fill their whole width with no terminator, and the check on the game title shows
  // that the song title did not run into the next field.
  img.Text(0x2E, title, 32).Text(0x6E, std::string(16, 'D'), 16);
  cID666 rec = Read(img.bytes);
  EXPECT_EQ(std::string(rec.id666_songtitle), title);
  EXPECT_EQ(std::string(rec.id666_dumper), std::string(16, 'D'));
  EXPECT_STREQ(rec.id666_gametitle, "Game");  // no spill into the next field
}

// id666_exists is true for each listed size of 11 or more and false for 0 and 5; the text tag has
// no extended chunk, so xid6_exists is always false.
TEST(TagReader, ShortFiles) {
  for (std::size_t size : {0u, 5u, 11u, 0x30u, 0xA0u, 0xFFu, 0x10200u, 0x10203u}) {
    SCOPED_TRACE(size);
    Bytes bytes = TextLayout().bytes;
    bytes.resize(size);
    cID666 rec = Read(bytes);
    EXPECT_EQ(rec.id666_exists, size >= 11);
    EXPECT_FALSE(rec.xid6_exists);
  }
  // A cut inside the tag reads the missing bytes as zero.
  Bytes bytes = TextLayout().bytes;
  // A cut at 0x50 leaves "Ga" of the game title, and the zeroed layout bytes make the decision
  // binary (format 1).
  bytes.resize(0x50);
  cID666 rec = Read(bytes);
  EXPECT_STREQ(rec.id666_songtitle, "Song");
  EXPECT_STREQ(rec.id666_gametitle, "Ga");
  EXPECT_EQ(rec.id666_tagformat, 1);
}

TEST(TagReader, MissingFileLeavesRecordAsItWas) {
  test::TempDir dir;
  cID666 rec;
  rec.id666_songtime = 42;
  // ReadTag with a path returns false for a missing file and leaves the fields it would have set
  // untouched.
  EXPECT_FALSE(rec.ReadTag(dir.path() / "missing.spc"));
  EXPECT_EQ(rec.id666_songtime, 42);
}

TEST(TagReader, ReadsFromDisk) {
  test::TempDir dir;
  const auto path = dir.Write("a.spc", TextLayout().Xid6(Xid6Text(0x02, "Game X")).bytes);
  cID666 rec;
  ASSERT_TRUE(rec.ReadTag(path));
  EXPECT_EQ(rec.filePath, path);
  EXPECT_STREQ(rec.id666_songtitle, "Song");
  EXPECT_STREQ(rec.xid6_gametitle, "Game X");
  // "Game X" is 6 characters, and the stored terminator makes the count 7.
  EXPECT_EQ(rec.xid6_gametitle_len, 7);
}

TEST(Xid6Reader, EverySubChunk) {
  const Bytes body = test::Concat({
      Xid6Text(0x01, "Title"),
      Xid6Text(0x02, "Game"),
      Xid6Text(0x03, "Artist"),
      Xid6Text(0x04, "Dumper"),
      Xid6Int(0x05, 2019u * 65536 + 5 * 256 + 11),
      Xid6Data(0x06, 2),
      Xid6Text(0x07, "Comment"),
      Xid6Text(0x10, "OST"),
      Xid6Data(0x11, 3),
      Xid6Data(0x12, 0x0361),
      Xid6Text(0x13, "Publisher"),
      Xid6Data(0x14, 1995),
      Xid6Int(0x30, 64000 * 75),
      Xid6Int(0x31, 64000 * 30),
      Xid6Int(0x32, 64000),
      Xid6Int(0x33, 64000 * 5),
      Xid6Data(0x34, 0x05),
      Xid6Data(0x35, 2),
      Xid6Int(0x36, 0x10000),
  });
  cID666 rec = Read(SpcImage().Xid6(body).bytes);
  ASSERT_TRUE(rec.xid6_exists);
  EXPECT_STREQ(rec.xid6_songtitle, "Title");
  EXPECT_EQ(rec.xid6_songtitle_len, 6);  // the count includes the stored terminator
  EXPECT_STREQ(rec.xid6_gametitle, "Game");
  EXPECT_STREQ(rec.xid6_artist, "Artist");
  EXPECT_STREQ(rec.xid6_dumper, "Dumper");
  EXPECT_EQ(rec.xid6_dumpdate_y, 2019);
  EXPECT_EQ(rec.xid6_dumpdate_m, 5);
  EXPECT_EQ(rec.xid6_dumpdate_d, 11);
  EXPECT_EQ(rec.xid6_emulator, 2);
  EXPECT_STREQ(rec.xid6_comment, "Comment");
  EXPECT_STREQ(rec.xid6_osttitle, "OST");
  EXPECT_EQ(rec.xid6_ostdisc, 3);
  EXPECT_EQ(rec.xid6_osttrack, 3);
  EXPECT_STREQ(rec.xid6_osttrack_opt, "a");
  EXPECT_STREQ(rec.xid6_publisher, "Publisher");
  EXPECT_EQ(rec.xid6_publisher_len, 10);
  EXPECT_EQ(rec.xid6_copyrightyear, 1995);
  EXPECT_EQ(rec.xid6_introduction_len, 64000 * 75);
  EXPECT_EQ(rec.xid6_loop_len, 64000 * 30);
  EXPECT_EQ(rec.xid6_end_len, 64000);
  EXPECT_EQ(rec.xid6_fade_len, 64000 * 5);
  EXPECT_EQ(rec.xid6_channeldis, 5);
  EXPECT_EQ(rec.xid6_loopcount, 2);
  EXPECT_EQ(rec.xid6_amp, 0x10000);
}

TEST(Xid6Reader, ChunkPlacementAndEnd) {
  struct Case {
    const char* label;
    Bytes file;
    bool exists;
    const char* title;
  } cases[] = {
      {"exactly the image", SpcImage().bytes, false, ""},
      {"chunk 4 bytes after the image", SpcImage().Xid6(Xid6Text(1, "abc"), 4).bytes, true, "abc"},
      {"chunk at the last searched position", SpcImage().Xid6(Xid6Text(1, "abc"), 251).bytes, true,
       "abc"},
      {"chunk past the search window", SpcImage().Xid6(Xid6Text(1, "abc"), 252).bytes, false, ""},
      {"empty chunk", SpcImage().Xid6({}).bytes, true, ""},
      {"garbage after the image", SpcImage().Append({'n', 'o', 'p', 'e'}).bytes, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    cID666 rec = Read(c.file);
    EXPECT_EQ(rec.xid6_exists, c.exists);
    EXPECT_STREQ(rec.xid6_songtitle, c.title);
  }
}

TEST(Xid6Reader, SizeFieldNearTheWindowEndReadsZeros) {
  // "xid6" at position 251 puts the size field at 255..258; only byte 255 is
  // inside the 256-byte window, the rest count as zero whatever the file holds.
  SpcImage img;
  img.Resize(0x10200 + 251);
  img.Append({'x', 'i', 'd', '6', 12, 0xFF, 0xFF, 0xFF});
  img.Append(Xid6Text(1, "abcdefg"));
  // The size reads as 12 rather than 0xFFFFFF0C, so this item lies past the chunk's end and the
  // disc stays -1.
  img.Append(Xid6Data(0x11, 9));  // past a 12-byte chunk
  cID666 rec = Read(img.bytes);
  EXPECT_TRUE(rec.xid6_exists);
  EXPECT_STREQ(rec.xid6_songtitle, "abcdefg");
  EXPECT_EQ(rec.xid6_ostdisc, -1);
}

// An unknown ID ends the parse but keeps the items read before it; an item or a text whose count
// needs more bytes than remain is not read; and zero bytes between items are skipped.
TEST(Xid6Reader, ParseStops) {
  struct Case {
    const char* label;
    Bytes body;
    const char* title;
    int disc;
    int amp;
  } cases[] = {
      {"unknown ID 0x08 stops, earlier items stay",
       test::Concat({Xid6Text(1, "abc"), Xid6Data(0x08, 1), Xid6Data(0x11, 4)}), "abc", -1, -1},
      {"item reaching past the end", test::Concat({Xid6Data(0x11, 4), Bytes{0x36, 4, 4, 0, 1, 0}}),
       "", 4, -1},
      {"text count past the end", test::Concat({Xid6Data(0x11, 4), Bytes{1, 1, 9, 0, 'a', 'b'}}),
       "", 4, -1},
      {"padding bytes between items",
       test::Concat({Bytes{0, 0, 0, 0}, Xid6Data(0x11, 4), Bytes{0, 0, 0, 0}, Xid6Int(0x36, 7)}),
       "", 4, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    cID666 rec = Read(SpcImage().Xid6(c.body).bytes);
    EXPECT_TRUE(rec.xid6_exists);
    EXPECT_STREQ(rec.xid6_songtitle, c.title);
    EXPECT_EQ(rec.xid6_ostdisc, c.disc);
    EXPECT_EQ(rec.xid6_amp, c.amp);
  }
}

TEST(Xid6Reader, PaddingSkipStopsAtNonZeroByte) {
  // A one-byte item leaves q one short of the boundary; a non-zero byte there
  // is read as the next ID (0x11 again, the disc).
  Bytes body = {0x11, 0, 4, 0x11, 0, 9, 0, 0};
  cID666 rec = Read(SpcImage().Xid6(body).bytes);
  EXPECT_EQ(rec.xid6_ostdisc, 9);
}

TEST(Xid6Reader, LongTextIsClamped) {
  // A 300-byte text: 255 bytes are kept and the parse goes on 255 bytes after
  // the text's start, where this text happens to hold a zero and a disc item.
  std::string text(255, 'x');
  text += std::string("\0\x11\0\x06\0", 5);
  text += std::string(40, '\0');
  ASSERT_EQ(text.size(), 300u);
  // The length 300 is stored little-endian as 0x2C 0x01.
  Bytes item = {0x01, 1, 300 & 0xFF, 300 >> 8};
  item.insert(item.end(), text.begin(), text.end());
  cID666 rec = Read(SpcImage().Xid6(item).bytes);
  EXPECT_EQ(rec.xid6_songtitle_len, 255);
  EXPECT_EQ(std::string(rec.xid6_songtitle), std::string(255, 'x'));
  EXPECT_EQ(rec.xid6_ostdisc, 6);

  // The needed-bytes test uses the full count: a chunk that ends after 255
  // bytes of text reads nothing.
  Bytes cut(item.begin(), item.begin() + 4 + 255);
  rec = Read(SpcImage().Xid6(cut).bytes);
  EXPECT_TRUE(rec.xid6_exists);
  // The title was not read, so the length stays -1.
  EXPECT_EQ(rec.xid6_songtitle_len, -1);
}

// 32-bit values are kept as signed numbers: 0x80000000 reads negative, and 0xFFFFFFFF reads as -1.
TEST(Xid6Reader, NegativeThirtyTwoBitValues) {
  Bytes body = test::Concat({Xid6Int(0x30, 0x80000000u), Xid6Int(0x36, 0xFFFFFFFFu)});
  cID666 rec = Read(SpcImage().Xid6(body).bytes);
  EXPECT_LT(rec.xid6_introduction_len, 0);
  EXPECT_EQ(rec.xid6_amp, -1);
}

TEST(Xid6Reader, HugeSizeFieldStaysInBounds) {
  // Sizes far beyond any chunk: the parse is bounded and reads zeros beyond
  // the file.
  for (std::uint32_t size : {9465u, 65536u, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    SpcImage img;
    img.Resize(0x10200);
    img.Append({'x', 'i', 'd', '6'});
    img.LE(0x10204, size, 4);
    img.Append(Xid6Text(0x01, "abc"));
    // Zero padding that the parser skips to reach the disc item, and only a size large enough
    // covers it.
    img.Append(Bytes(20000, 0));
    img.Append(Xid6Data(0x11, 7));
    cID666 rec = Read(img.bytes);
    EXPECT_TRUE(rec.xid6_exists);
    EXPECT_STREQ(rec.xid6_songtitle, "abc");
    // The disc item lies 20,000 zero bytes later: inside the capped end.
    EXPECT_EQ(rec.xid6_ostdisc, size > 20020 ? 7 : -1);
  }
}

TEST(Xid6Reader, ChunkLongerThanTheFirstRead) {
  // Items beyond the first 4096 bytes after the image need the second read.
  Bytes body;
  // Thirty comments of 200 bytes each, all with the same text, push the disc item past the first
  // 4096 bytes; the comment field then holds that text.
  for (int i = 0; i < 30; ++i) body = test::Concat({body, Xid6Text(0x07, std::string(200, 'c'))});
  body = test::Concat({body, Xid6Data(0x11, 5)});
  ASSERT_GT(body.size(), 4096u);
  // The second argument of Xid6 places the chunk 8 bytes after the image.
  cID666 rec = Read(SpcImage().Xid6(body, 8).bytes);
  EXPECT_EQ(rec.xid6_ostdisc, 5);
  EXPECT_EQ(std::string(rec.xid6_comment), std::string(200, 'c'));
}

}  // namespace
}  // namespace quenda
