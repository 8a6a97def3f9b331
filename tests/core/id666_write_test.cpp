/*
 * Checks cID666::BuildFile, which turns a tag record and an original file's bytes into a new file.
 * The new file is the 0x10200-byte image with its header marks and ID666 area rewritten, then an
 * xid6 chunk if the record has one, then the trailing bytes that stay. Golden tests compare whole
 * byte vectors built with ExpectedBase and Put. Round-trip tests feed the output back through
 * ReadTag via Reread. The Xid6Items test walks every entry of xid6::kItems through member
 * pointers, so a new table entry is covered without edits here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "spc_image.h"
#include "tags/id666.h"
#include "tags/xid6_items.h"

namespace quenda {
namespace {

using test::Bytes;
using test::SpcImage;

// Size of the image; a written xid6 chunk starts exactly here, and TailOf and WithChunkSize depend
// on that offset.
constexpr std::size_t kTail = 0x10200;

// The file the writer should leave for an original: the image with the tag
// area cleared and the given header marks, nothing after the image.
Bytes ExpectedBase(const Bytes& original, bool id666) {
  Bytes out = original;
  // Shorter originals are padded with zeros and anything after the image is dropped.
  out.resize(kTail, 0);
  // The 33 signature bytes are copied without a terminator; 0x21 and 0x22 follow directly.
  std::memcpy(out.data(), "SNES-SPC700 Sound File Data v0.30", 33);
  out[0x21] = 0x1A;
  out[0x22] = 0x1A;
  // This byte alone tells whether an ID666 tag is present: 0x1A with one, 0x1B without.
  out[0x23] = id666 ? 0x1A : 0x1B;
  out[0x24] = 0x1E;
  // Clears 0x2C up to 0xFF; bytes 0x25 to 0x2B keep the original's values, which a later test
  // checks.
  std::fill(out.begin() + 0x2C, out.begin() + 0x100, 0);
  return out;
}

// Copies the text without its terminator, so the zeros left by ExpectedBase end each field.
void Put(Bytes& b, std::size_t at, std::string_view text) {
  std::memcpy(b.data() + at, text.data(), text.size());
}

void Put(Bytes& b, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

Bytes Build(const cID666& rec, const Bytes& original) {
  return rec.BuildFile(original);
}

// The file name is only a label here; the record reflects what the reader makes of the bytes
// alone.
cID666 Reread(const Bytes& bytes) {
  cID666 rec;
  MemorySource source(bytes);
  rec.ReadTag(source, "x.spc");
  return rec;
}

void SetText(char* dest, const char* text) {
  std::strcpy(dest, text);
}

// Fills every ID666 field with a distinct value; format 0 selects the text layout and any other
// value the binary one.
cID666 FullId666(int format) {
  cID666 rec;
  rec.id666_exists = true;
  rec.id666_tagformat = format;
  SetText(rec.id666_songtitle, "Song");
  SetText(rec.id666_gametitle, "Game");
  SetText(rec.id666_dumper, "Dumper");
  SetText(rec.id666_comment, "Comment");
  SetText(rec.id666_artist, "Artist");
  rec.id666_dumpdate_y = 2019;
  rec.id666_dumpdate_m = 5;
  rec.id666_dumpdate_d = 11;
  rec.id666_songtime = 300;
  rec.id666_fadelength = 10000;
  rec.id666_emulator = 2;
  rec.id666_channeldis = 0x55;  // never written
  rec.version_minor = 10;       // never written
  return rec;
}

// Text layout: the date as MM/DD/YYYY at 0x9E, song time and fade as decimal digits at 0xA9 and
// 0xAC, the artist at 0xB1 and the emulator as an ASCII digit at 0xD2.
TEST(TagWriter, TextLayoutGolden) {
  const Bytes original = SpcImage().bytes;
  Bytes expected = ExpectedBase(original, true);
  Put(expected, 0x2E, "Song");
  Put(expected, 0x4E, "Game");
  Put(expected, 0x6E, "Dumper");
  Put(expected, 0x7E, "Comment");
  Put(expected, 0x9E, "05/11/2019");
  Put(expected, 0xA9, "300");
  Put(expected, 0xAC, "10000");
  Put(expected, 0xB1, "Artist");
  expected[0xD2] = '2';
  EXPECT_EQ(Build(FullId666(0), original), expected);
}

// Binary layout: day, month, then the year as 16-bit little-endian (2019 = 0x07E3 gives E3 07),
// song time 300 = 0x012C in three bytes, fade 10000 = 0x2710 in four. The artist starts one byte
// earlier, at 0xB0, and the emulator is a raw byte at 0xD1.
TEST(TagWriter, BinaryLayoutGolden) {
  const Bytes original = SpcImage().bytes;
  Bytes expected = ExpectedBase(original, true);
  Put(expected, 0x2E, "Song");
  Put(expected, 0x4E, "Game");
  Put(expected, 0x6E, "Dumper");
  Put(expected, 0x7E, "Comment");
  Put(expected, 0x9E, {11, 5, 0xE3, 0x07});
  Put(expected, 0xA9, {0x2C, 0x01, 0x00});
  Put(expected, 0xAC, {0x10, 0x27, 0x00, 0x00});
  Put(expected, 0xB0, "Artist");
  expected[0xD1] = 2;
  // Formats 1, 2 and -1 all give the same bytes, so every nonzero format selects binary.
  for (int format : {1, 2, -1}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(Build(FullId666(format), original), expected);
  }
}

// Song time fills three characters (0xA9 to 0xAB) and fade five (0xAC to 0xB0), left-aligned with
// NUL padding. Longer numbers keep their leading digits: 1234 gives "123" and 123456 gives
// "12345". An emulator of -1 lands as 0x2F, one below '0'.
TEST(TagWriter, TextLayoutNumbers) {
  struct Case {
    const char* label;
    int songtime, fade, emulator;
    Bytes at_a9;  // 0xA9..0xB0
    std::uint8_t at_d2;
  } cases[] = {
      {"short song time", 5, 10000, 0, {'5', 0, 0, '1', '0', '0', '0', '0'}, '0'},
      {"long song time keeps 3 digits",
       1234,
       123456,
       8,
       {'1', '2', '3', '1', '2', '3', '4', '5'},
       '8'},
      {"absent values stay zero", -1, -1, -1, {0, 0, 0, 0, 0, 0, 0, 0}, 0x2F},
      {"zero is a value", 0, 0, 1, {'0', 0, 0, '0', 0, 0, 0, 0}, '1'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from the full record, so only song time, fade and emulator differ between
    // cases.
    cID666 rec = FullId666(0);
    rec.id666_songtime = c.songtime;
    rec.id666_fadelength = c.fade;
    rec.id666_emulator = c.emulator;
    const Bytes out = Build(rec, SpcImage().bytes);
    EXPECT_EQ(Bytes(out.begin() + 0xA9, out.begin() + 0xB1), c.at_a9);
    EXPECT_EQ(out[0xD2], c.at_d2);
  }
}

// A year of -1 leaves all 11 date bytes zero in both layouts, whatever day and month hold.
TEST(TagWriter, AbsentDateIsSkipped) {
  for (int format : {0, 1}) {
    SCOPED_TRACE(format);
    cID666 rec = FullId666(format);
    rec.id666_dumpdate_y = -1;
    const Bytes out = Build(rec, SpcImage().bytes);
    EXPECT_EQ(Bytes(out.begin() + 0x9E, out.begin() + 0xA9), Bytes(11, 0));
  }
  // Only the year decides: day and month are written as they stand.
  cID666 rec = FullId666(1);
  rec.id666_dumpdate_m = -1;
  const Bytes out = Build(rec, SpcImage().bytes);
  EXPECT_EQ(out[0x9E], 11);
  // Month -1 is stored as its low byte, 0xFF.
  EXPECT_EQ(out[0x9F], 0xFF);
}

// Unlike the text layout's 0x2F, an absent emulator in binary becomes the low byte of -1.
TEST(TagWriter, BinaryEmulatorAbsentIsFF) {
  cID666 rec = FullId666(1);
  rec.id666_emulator = -1;
  EXPECT_EQ(Build(rec, SpcImage().bytes)[0xD1], 0xFF);
}

// Text output with no date, short numbers and 0x2F at 0xD2 is read back as binary (format 1). The
// same record with emulator '0' reads back as text, so the reader's layout guess rests on these
// bytes.
TEST(TagWriter, TextLayoutReadsBackAsBinaryWhenItLooksBinary) {
  cID666 rec = FullId666(0);
  rec.id666_dumpdate_y = -1;
  rec.id666_songtime = 99;
  rec.id666_fadelength = 999;
  rec.id666_emulator = -1;
  EXPECT_EQ(Reread(Build(rec, SpcImage().bytes)).id666_tagformat, 1);
  rec.id666_emulator = 0;
  EXPECT_EQ(Reread(Build(rec, SpcImage().bytes)).id666_tagformat, 0);
}

// Without an ID666 tag, old text in the tag area is wiped and 0x23 becomes 0x1B, which makes the
// reader report no tag.
TEST(TagWriter, NoId666ClearsTheTagArea) {
  SpcImage original;
  original.Text(0x2E, "Old title", 32).Text(0xB1, "Old artist", 32);
  cID666 rec = FullId666(0);
  rec.id666_exists = false;
  const Bytes out = Build(rec, original.bytes);
  EXPECT_EQ(out, ExpectedBase(original.bytes, false));
  EXPECT_FALSE(Reread(out).id666_exists);
}

// The record has no xid6, so the original's 16-byte chunk at kTail is dropped and only what
// follows it stays. For 70000 bytes that is 70000 - 0x10210 = 3936 bytes.
TEST(TagWriter, ImageAndTheBytesAfterTheDroppedChunkAreKept) {
  struct Case {
    const char* label;
    std::size_t size;
    std::size_t kept;  // bytes after the image that stay, those after the chunk
  } cases[] = {{"longer file with old data", 70000, 70000 - (kTail + 16)},
               {"exactly the image", kTail, 0},
               {"shorter file", 60000, 0},
               {"tiny file", 20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SpcImage original;
    original.Xid6(test::Xid6Text(1, "old"));  // 16 bytes with its header
    // Resizing to kTail or less cuts off the chunk added above, so those cases keep nothing after
    // the image.
    original.Resize(c.size);
    cID666 rec;
    const Bytes out = Build(rec, original.bytes);
    Bytes expected = original.bytes;
    expected.resize(kTail, 0);  // shorter files are padded with zeros
    expected = ExpectedBase(expected, false);
    expected.insert(expected.end(), original.bytes.end() - static_cast<std::ptrdiff_t>(c.kept),
                    original.bytes.end());
    EXPECT_EQ(out, expected);
    // Only originals as long as the image still hold the test pattern to compare against.
    if (c.size >= kTail) {
      for (std::size_t i = 0x25; i < 0x2C; ++i) EXPECT_EQ(out[i], test::PatternByte(i));
      EXPECT_EQ(out[0x100], test::PatternByte(0x100));
      EXPECT_EQ(out[0x101FF], test::PatternByte(0x101FF));
    }
  }
}

// Builds an xid6 chunk: the signature, the body length as 32-bit little-endian, then the items
// concatenated. No items gives an 8-byte chunk of size 0.
Bytes Chunk(std::initializer_list<Bytes> items) {
  Bytes body = test::Concat(items);
  Bytes out = {'x', 'i', 'd', '6'};
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Precondition: the file is at least kTail bytes long.
Bytes TailOf(const Bytes& file) {
  return Bytes(file.begin() + kTail, file.end());
}

// A text item is ID, type 1 and a 16-bit count that includes the terminator ("abc" gives 4). Its
// data is padded to a multiple of 4: "abcd" has count 5 but takes 8 bytes, so the chunk size is
// 12.
TEST(Xid6Writer, TextItems) {
  cID666 rec;
  rec.xid6_exists = true;
  SetText(rec.xid6_songtitle, "abc");
  rec.xid6_songtitle_len = 3;
  EXPECT_EQ(TailOf(Build(rec, SpcImage().bytes)),
            (Bytes{'x', 'i', 'd', '6', 8, 0, 0, 0, 1, 1, 4, 0, 'a', 'b', 'c', 0}));
  SetText(rec.xid6_songtitle, "abcd");
  rec.xid6_songtitle_len = 4;
  EXPECT_EQ(TailOf(Build(rec, SpcImage().bytes)),
            (Bytes{'x', 'i', 'd', '6', 12, 0, 0, 0, 1, 1, 5, 0, 'a', 'b', 'c', 'd', 0, 0, 0, 0}));
}

// An xid6 record with no item over its threshold still writes the 8-byte chunk header.
TEST(Xid6Writer, EmptyChunk) {
  cID666 rec;
  rec.xid6_exists = true;
  rec.xid6_loopcount = 0;  // not written: only from 1 up
  rec.xid6_ostdisc = 0;
  EXPECT_EQ(TailOf(Build(rec, SpcImage().bytes)), (Bytes{'x', 'i', 'd', '6', 0, 0, 0, 0}));
}

// Emulator and channel mask are stored inline (ID, type 0, a 2-byte value); fade is a type-4 item
// with a 4-byte size and value. All three are written at zero.
TEST(Xid6Writer, ZeroValuesThatAreWritten) {
  cID666 rec;
  rec.xid6_exists = true;
  rec.xid6_emulator = 0;
  rec.xid6_fade_len = 0;
  rec.xid6_channeldis = 0;
  EXPECT_EQ(TailOf(Build(rec, SpcImage().bytes)),
            Chunk({{6, 0, 0, 0}, {0x33, 4, 4, 0, 0, 0, 0, 0}, {0x34, 0, 0, 0}}));
}

TEST(Xid6Writer, EveryItemInOrder) {
  cID666 rec;
  rec.xid6_exists = true;
  // Lengths exclude the terminator; the writer adds one to the stored count.
  auto text = [](char* buf, std::int32_t& len, const char* value) {
    std::strcpy(buf, value);
    len = static_cast<std::int32_t>(std::strlen(value));
  };
  text(rec.xid6_publisher, rec.xid6_publisher_len, "Pub");
  text(rec.xid6_osttitle, rec.xid6_osttitle_len, "OST");
  text(rec.xid6_comment, rec.xid6_comment_len, "C");
  text(rec.xid6_dumper, rec.xid6_dumper_len, "Du");
  text(rec.xid6_artist, rec.xid6_artist_len, "Ar");
  text(rec.xid6_gametitle, rec.xid6_gametitle_len, "Ga");
  text(rec.xid6_songtitle, rec.xid6_songtitle_len, "So");
  rec.xid6_dumpdate_y = 2019;
  rec.xid6_dumpdate_m = 5;
  rec.xid6_dumpdate_d = 11;
  rec.xid6_emulator = 2;
  rec.xid6_ostdisc = 1;
  rec.xid6_osttrack = 3;
  rec.xid6_osttrack_opt[0] = 'a';
  rec.xid6_copyrightyear = 1995;
  rec.xid6_introduction_len = 0x01020304;
  rec.xid6_loop_len = 2;
  rec.xid6_end_len = 3;
  rec.xid6_fade_len = 4;
  rec.xid6_channeldis = 0x81;
  rec.xid6_loopcount = 2;
  rec.xid6_amp = 0x10000;
  const Bytes expected = Chunk({
      {1, 1, 3, 0, 'S', 'o', 0, 0},
      {2, 1, 3, 0, 'G', 'a', 0, 0},
      {3, 1, 3, 0, 'A', 'r', 0, 0},
      {4, 1, 3, 0, 'D', 'u', 0, 0},
      {5, 4, 4, 0, 0x0B, 0x05, 0xE3, 0x07},
      {6, 0, 2, 0},
      {7, 1, 2, 0, 'C', 0, 0, 0},
      {0x10, 1, 4, 0, 'O', 'S', 'T', 0},
      {0x11, 0, 1, 0},
      {0x12, 0, 'a', 3},
      {0x13, 1, 4, 0, 'P', 'u', 'b', 0},
      {0x14, 0, 0xCB, 0x07},
      {0x30, 4, 4, 0, 4, 3, 2, 1},
      {0x31, 4, 4, 0, 2, 0, 0, 0},
      {0x32, 4, 4, 0, 3, 0, 0, 0},
      {0x33, 4, 4, 0, 4, 0, 0, 0},
      {0x34, 0, 0x81, 0},
      {0x35, 0, 2, 0},
      {0x36, 4, 4, 0, 0, 0, 1, 0},
  });
  const Bytes out = Build(rec, SpcImage().bytes);
  EXPECT_EQ(TailOf(out), expected);
  // No ID666 is set, so the image carries the 0x1B mark and a cleared tag area.
  EXPECT_EQ(Bytes(out.begin(), out.begin() + kTail), ExpectedBase(SpcImage().bytes, false));
}

// Suffix 0xB1 is stored as the raw byte with no sign extension, and the reader returns the same
// byte.
TEST(Xid6Writer, TrackSuffixIsAnUnsignedByte) {
  cID666 rec;
  rec.xid6_exists = true;
  rec.xid6_osttrack = 3;
  rec.xid6_osttrack_opt[0] = static_cast<char>(0xB1);
  EXPECT_EQ(TailOf(Build(rec, SpcImage().bytes)), Chunk({{0x12, 0, 0xB1, 3}}));
  cID666 back = Reread(Build(rec, SpcImage().bytes));
  EXPECT_EQ(back.xid6_osttrack, 3);
  EXPECT_EQ(static_cast<std::uint8_t>(back.xid6_osttrack_opt[0]), 0xB1);
}

// 255 characters plus the terminator fill exactly 256 bytes, so no padding follows: the chunk tail
// is 8 + 4 + 256 bytes.
TEST(Xid6Writer, LongestTextAndOverlongLength) {
  cID666 rec;
  rec.xid6_exists = true;
  std::memset(rec.xid6_comment, 'c', 255);
  rec.xid6_comment_len = 255;
  Bytes out = TailOf(Build(rec, SpcImage().bytes));
  ASSERT_EQ(out.size(), 8u + 4 + 256);
  EXPECT_EQ(out[10], 0x00);  // count 256 = 0x0100
  EXPECT_EQ(out[11], 0x01);
  EXPECT_EQ(out.back(), 0);
  // A length beyond the format's limit is held to it; nothing past the
  // record's buffer is read.
  rec.xid6_comment_len = 100000;
  EXPECT_EQ(TailOf(Build(rec, SpcImage().bytes)), out);
}

// Values at the edges of what each shape holds, for an item's fields in
// order; a text's first field is its length, a track's suffix comes second.
struct Sample {
  xid6::Shape shape;
  // Unset fields stay 0, so Samples for shapes with fewer fields leave the rest zero.
  std::int32_t first = 0, second = 0, third = 0;
};

// Writes the sample through the item's member pointers; the second and third pointers are null for
// items with fewer fields. A text item gets s.first letters cycling from A, so its buffer must
// hold that many.
void SetItem(cID666& rec, const xid6::Item& item, const Sample& s) {
  rec.*item.fields[0] = s.first;
  if (item.fields[1] != nullptr) rec.*item.fields[1] = s.second;
  if (item.fields[2] != nullptr) rec.*item.fields[2] = s.third;
  if (item.shape == xid6::Shape::Text) {
    const std::span<char> text = item.chars.in(rec);
    for (std::int32_t i = 0; i < s.first; ++i)
      text[static_cast<std::size_t>(i)] = static_cast<char>('A' + i % 26);
  } else if (item.shape == xid6::Shape::Track) {
    item.chars.in(rec)[0] = static_cast<char>(s.second);
  }
}

// Compares every field the items fill.
void ExpectSameItems(const cID666& got, const cID666& want) {
  for (const xid6::Item& item : xid6::kItems) {
    SCOPED_TRACE(static_cast<int>(item.id));
    for (NumberField field : item.fields) {
      if (field == nullptr) continue;
      EXPECT_EQ(got.*field, want.*field);
    }
    if (item.chars.size != 0) {
      const std::span<const char> a = item.chars.of(got), b = item.chars.of(want);
      EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
    }
  }
}

// Overwrites only the chunk's size field, so the reader sees a shorter chunk over unchanged bytes.
Bytes WithChunkSize(Bytes file, std::uint32_t size) {
  for (int i = 0; i < 4; ++i) file[kTail + 4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return file;
}

// Each item the writer stores alone comes back from the reader with the same
// value; one below its threshold it is not stored. A chunk that ends one byte
// inside the item reads nothing of it.
TEST(Xid6Items, WriterAndReaderAgree) {
  using xid6::Shape;
  const Sample samples[] = {
      {Shape::Text, 254},         {Shape::Text, 255},
      {Shape::Date, 2019, 5, 11}, {Shape::Date, 0xFFFF, 255, 255},
      {Shape::Byte, 255},         {Shape::Track, 3, 'a'},
      {Shape::Track, 255, 0xB1},  {Shape::Word, 0xFFFF},
      {Shape::Int, 0x7FFFFFFF},
  };
  const cID666 cleared;
  for (const xid6::Item& item : xid6::kItems) {
    SCOPED_TRACE(static_cast<int>(item.id));
    // An item's first case is its threshold: 1 for items written only when positive, 0 for the
    // rest.
    const std::int32_t threshold = item.writeIf == xid6::WriteIf::Positive ? 1 : 0;
    std::vector<Sample> cases = {{item.shape, threshold}};
    for (const Sample& s : samples)
      if (s.shape == item.shape) cases.push_back(s);
    for (const Sample& s : cases) {
      SCOPED_TRACE(s.first);
      cID666 rec;
      rec.xid6_exists = true;
      SetItem(rec, item, s);
      const Bytes file = Build(rec, SpcImage().bytes);
      const Bytes tail = TailOf(file);
      ASSERT_GT(tail.size(), 8u);
      // The lone item's ID sits directly after the 8-byte chunk header.
      EXPECT_EQ(tail[8], item.id);

      // The reader's text length counts the stored terminator, within its cap.
      cID666 want = rec;
      // For example, 254 letters read back as 255 and 255 letters also as 255.
      if (item.shape == Shape::Text) want.*item.fields[0] = std::min(s.first + 1, 255);
      ExpectSameItems(Reread(file), want);

      std::size_t length = 2 + xid6::ValueSize(item.shape);  // ID, type, then the inline value...
      if (item.shape == Shape::Text)
        length = 4 + cID666::GetLE16(tail.data(), 10);  // ...or a count and the text
      else if (!xid6::IsInline(item))
        length = 4 + xid6::ValueSize(item.shape);  // ...or a size field and the value
      const auto size = static_cast<std::uint32_t>(length);
      ExpectSameItems(Reread(WithChunkSize(file, size)), want);
      // One byte short of the item, the chunk still counts as present but no field is filled,
      // matching a default record.
      const cID666 cut = Reread(WithChunkSize(file, size - 1));
      EXPECT_TRUE(cut.xid6_exists);
      ExpectSameItems(cut, cleared);
    }

    cID666 rec;
    rec.xid6_exists = true;
    // One below the threshold (0 or -1), the item is skipped and the chunk stays empty.
    SetItem(rec, item, {item.shape, threshold - 1});
    EXPECT_EQ(TailOf(Build(rec, SpcImage().bytes)), Chunk({}));
  }
}

TEST(TagRoundTrip, ReadWriteRead) {
  SpcImage original = test::FullTextTag();
  // The date packs year, month and day into one value; the track item holds 2 with suffix 'a'
  // (0x61 in the low byte).
  original.Xid6(
      test::Concat({test::Xid6Text(1, "T"), test::Xid6Int(0x05, 2019u << 16 | 5 << 8 | 11),
                    test::Xid6Data(0x12, 0x0261), test::Xid6Int(0x33, 64000)}));
  const cID666 first = Reread(original.bytes);
  cID666 second = Reread(first.BuildFile(original.bytes));
  EXPECT_STREQ(second.id666_songtitle, "Song");
  EXPECT_STREQ(second.id666_artist, "Artist");
  EXPECT_EQ(second.id666_tagformat, 0);
  EXPECT_EQ(second.id666_dumpdate_y, 2019);
  EXPECT_EQ(second.id666_songtime, 180);
  EXPECT_EQ(second.id666_fadelength, 10000);
  EXPECT_EQ(second.id666_emulator, 1);
  EXPECT_STREQ(second.xid6_songtitle, "T");
  EXPECT_EQ(second.xid6_dumpdate_m, 5);
  EXPECT_EQ(second.xid6_osttrack, 2);
  EXPECT_STREQ(second.xid6_osttrack_opt, "a");
  EXPECT_EQ(second.xid6_fade_len, 64000);
}

// Bytes the row does not describe stay: those between the image and the
// chunk, the part of the chunk the reader did not understand (inside the new
// chunk, after its items), and those after the chunk. A second write of the
// same record leaves the file as the first did.
TEST(TagWriter, KeepsEveryByteTheRecordDoesNotDescribe) {
  // Stands for unrelated data after the chunk, which every case expects to survive unchanged.
  const Bytes trailer = test::Concat({Bytes{'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'}, Bytes(24, 7)});
  const Bytes title = test::Xid6Text(0x01, "T");  // the record's one item
  const Bytes old = test::Xid6Text(0x01, "old");
  const Bytes disc = test::Xid6Data(0x11, 3);
  // An unknown ID with bytes after it, and a comment that claims more bytes
  // than the chunk has.
  const Bytes unknown = {0x7F, 0x01, 0x02, 0x00, 0xAB, 0xCD, 0x00, 0x00};
  const Bytes overrun = {0x07, 0x01, 0xC8, 0x00, 'l', 'o', 'n', 'g'};
  // Past the 65544-byte parse limit: what lies beyond it is not read.
  Bytes huge = old;
  huge.resize(65536, 0);
  const Bytes beyond = {0xEE, 0x00, 0x01, 0x02, 0x11, 0x00, 0x09, 0x00};
  huge.insert(huge.end(), beyond.begin(), beyond.end());

  const struct {
    const char* label;
    Bytes after;  // the original's bytes after the image
    bool xid6;
    Bytes expected;  // the rewritten file's bytes after the image
  } cases[] = {
      {"no chunk, a trailer", trailer, true, test::Concat({Chunk({title}), trailer})},
      {"chunk and trailer", test::Concat({Chunk({old, disc}), trailer}), true,
       test::Concat({Chunk({title}), trailer})},
      {"unknown ID mid-chunk", test::Concat({Chunk({old, unknown, disc}), trailer}), true,
       test::Concat({Chunk({title, unknown, disc}), trailer})},
      {"an item reaching past the chunk", Chunk({old, overrun}), true, Chunk({title, overrun})},
      {"chunk past the parse limit", test::Concat({Chunk({huge}), trailer}), true,
       test::Concat({Chunk({title, beyond}), trailer})},
      {"bytes before the chunk", test::Concat({Bytes{1, 2, 3}, Chunk({old}), trailer}), true,
       test::Concat({Bytes{1, 2, 3}, Chunk({title}), trailer})},
      {"record without xid6", test::Concat({Bytes{1, 2, 3}, Chunk({old, unknown}), trailer}), false,
       test::Concat({Bytes{1, 2, 3}, trailer})},
      {"chunk size beyond the file", test::Concat({Bytes{'x', 'i', 'd', '6', 0xFF, 0, 0, 0}, old}),
       true, Chunk({title})},
      // Without its chunk the file would show the next one, with items the
      // row never showed: an empty chunk keeps its place.
      {"record without xid6, a second chunk behind the first",
       test::Concat({Chunk({old}), Chunk({disc}), trailer}), false,
       test::Concat({Chunk({}), Chunk({disc}), trailer})},
      {"record without xid6, a signature across the chunk's place",
       test::Concat({Bytes{'x', 'i'}, Chunk({old}), Bytes{'d', '6', 0, 0, 0, 0}}), false,
       test::Concat({Bytes{'x', 'i'}, Chunk({}), Bytes{'d', '6', 0, 0, 0, 0}})},
      {"record without xid6, a second chunk beyond the search",
       test::Concat({Chunk({old}), Bytes(300, 0), Chunk({disc})}), false,
       test::Concat({Bytes(300, 0), Chunk({disc})})},
  };
  // Without xid6 in the record, the old chunk becomes an empty one wherever dropping it would let
  // a signature be found in its place. That is a following chunk, or "xi" before and "d6" after
  // joining up; 300 zero bytes put the next chunk out of reach, so there the chunk is removed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes original = test::Concat({SpcImage().bytes, c.after});
    cID666 rec;
    rec.xid6_exists = c.xid6;
    SetText(rec.xid6_songtitle, "T");
    rec.xid6_songtitle_len = 1;
    const Bytes once = Build(rec, original);
    ASSERT_GE(once.size(), kTail);
    EXPECT_EQ(Bytes(once.begin(), once.begin() + kTail), ExpectedBase(original, false));
    EXPECT_EQ(TailOf(once), c.expected);
    // Writing the same record over its own output must change nothing.
    EXPECT_EQ(Build(rec, once), once) << "a second write changed the file";
  }
}

}  // namespace
}  // namespace quenda
