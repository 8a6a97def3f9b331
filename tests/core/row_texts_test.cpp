/*
 * Tests how RecordToRow and BuildRow turn an SPC file's ID666 and xid6 tag data into the texts of
 * one list row. RecordToRowTest fills a cID666 record by hand: Start resets it with both blocks
 * present, each case changes one field, and the row is built with a fake code page for kPath.
 * BuildRowTest reads whole files written with SpcImage into a temporary folder, so reading the
 * record is covered too. Which values leave a cell empty differs by field: a song time of 0 shows
 * "0", while a year of 0 shows nothing.
 */
#include "tags/row_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_codepage.h"
#include "platform/path_text.h"
#include "spc_image.h"

namespace quenda {
namespace {

using test::SpcImage;
using test::TempDir;
using test::Xid6Data;
using test::Xid6Int;
using test::Xid6Text;

using test::FakeCodePage;

// A path with a space and nested folders, from which the two path columns are filled.
const std::filesystem::path kPath = "/music/Disc 1/track.spc";

class RecordToRowTest : public ::testing::Test {
 protected:
  RecordToRowTest() { Start(); }
  // A cleared record that has both blocks.
  void Start() {
    rec.Reset();
    rec.id666_exists = true;
    rec.id666_tagformat = 1;
    rec.xid6_exists = true;
  }
  // Each call builds a fresh row from the current rec.
  PackedTexts Row() const { return RecordToRow(rec, cp, kPath); }

  cID666 rec;
  FakeCodePage cp;
};

// Zeros the whole buffer, then copies at most N bytes, so text of N bytes or more fills the buffer
// with no zero at its end.
template <std::size_t N>
void SetText(char (&buffer)[N], std::string_view text) {
  std::memset(buffer, 0, N);
  std::memcpy(buffer, text.data(), std::min(text.size(), N));
}

void SetId6Date(cID666& r, std::int32_t y, std::int32_t m, std::int32_t d) {
  r.id666_dumpdate_y = y;
  r.id666_dumpdate_m = m;
  r.id666_dumpdate_d = d;
}

void SetXid6Date(cID666& r, std::int32_t y, std::int32_t m, std::int32_t d) {
  r.xid6_dumpdate_y = y;
  r.xid6_dumpdate_m = m;
  r.xid6_dumpdate_d = d;
}

// The length field is set apart from the text, so a case can pair text with a length of 0 or -1.
// When text is present, the cases pass its byte count plus one.
template <std::size_t N>
void SetXid6Text(char (&buffer)[N], std::int32_t& length, std::string_view text,
                 std::int32_t lengthField) {
  SetText(buffer, text);
  length = lengthField;
}

// The loop count is shown only together with a loop length; with a length of -1 the count cell is
// empty.
void SetLoop(cID666& r, std::int32_t length, std::int32_t count) {
  r.xid6_loop_len = length;
  r.xid6_loopcount = count;
}

// set changes the cleared record, column is the cell read, and expected is its text.
struct FieldCase {
  const char* label;
  void (*set)(cID666&);
  int column;
  std::u16string_view expected;
};

// Each case changes the cleared record in one respect and looks at one cell.
const FieldCase kFieldCases[] = {
    {"ID6 marker", [](cID666&) {}, kColId6Valid, u"○"},
    {"ID6 title", [](cID666& r) { SetText(r.id666_songtitle, "Song"); }, kColId6SongTitle, u"Song"},
    {"title ends at its first zero byte",
     [](cID666& r) { SetText(r.id666_songtitle, std::string_view("Ab\0Cd", 5)); }, kColId6SongTitle,
     u"Ab"},
    {"title decoded with the code page",
     [](cID666& r) { SetText(r.id666_songtitle, "\x81\x9B\x88\x9Fz"); }, kColId6SongTitle, u"○亜z"},
    {"a full buffer without terminator is read to its end",
     [](cID666& r) { std::memset(r.id666_dumper, 'x', sizeof r.id666_dumper); }, kColId6Dumper,
     u"xxxxxxxxxxxxxxxxx"},
    {"ID6 game", [](cID666& r) { SetText(r.id666_gametitle, "Game"); }, kColId6GameTitle, u"Game"},
    {"ID6 artist", [](cID666& r) { SetText(r.id666_artist, "Art"); }, kColId6Artist, u"Art"},
    {"ID6 comment", [](cID666& r) { SetText(r.id666_comment, "Hi"); }, kColId6Comment, u"Hi"},
    {"ID6 empty title", [](cID666&) {}, kColId6SongTitle, u""},
    {"ID6 date", [](cID666& r) { SetId6Date(r, 2019, 5, 1); }, kColId6DumpDate, u"2019/05/01"},
    {"ID6 date of an early year", [](cID666& r) { SetId6Date(r, 7, 12, 31); }, kColId6DumpDate,
     u"0007/12/31"},
    {"ID6 date without day", [](cID666& r) { SetId6Date(r, 2019, 5, 0); }, kColId6DumpDate, u""},
    {"ID6 date without year", [](cID666& r) { SetId6Date(r, -1, 5, 1); }, kColId6DumpDate, u""},
    {"song time 0", [](cID666& r) { r.id666_songtime = 0; }, kColId6SongTime, u"0"},
    {"song time", [](cID666& r) { r.id666_songtime = 180; }, kColId6SongTime, u"180"},
    {"song time absent", [](cID666& r) { r.id666_songtime = -1; }, kColId6SongTime, u""},
    {"fade 0 ms", [](cID666& r) { r.id666_fadelength = 0; }, kColId6FadeLength, u"0"},
    {"fade ms", [](cID666& r) { r.id666_fadelength = 10000; }, kColId6FadeLength, u"10000"},
    {"largest fade ms", [](cID666& r) { r.id666_fadelength = INT32_MAX; }, kColId6FadeLength,
     u"2147483647"},
    {"emulator 0", [](cID666& r) { r.id666_emulator = 0; }, kColId6Emulator, u"Unknown"},
    {"emulator 2", [](cID666& r) { r.id666_emulator = 2; }, kColId6Emulator, u"SNES9X"},
    {"emulator 9 names a tag format", [](cID666& r) { r.id666_emulator = 9; }, kColId6Emulator,
     u"Text"},
    {"emulator 11", [](cID666& r) { r.id666_emulator = 11; }, kColId6Emulator, u"Unknown"},
    {"emulator 12 has no name", [](cID666& r) { r.id666_emulator = 12; }, kColId6Emulator, u""},
    {"emulator absent", [](cID666& r) { r.id666_emulator = -1; }, kColId6Emulator, u""},
    {"emulator of a text byte below 0", [](cID666& r) { r.id666_emulator = 0x20 - 0x30; },
     kColId6Emulator, u""},
    {"text layout", [](cID666& r) { r.id666_tagformat = 0; }, kColId6TagFormat, u"Text"},
    {"binary layout", [](cID666& r) { r.id666_tagformat = 1; }, kColId6TagFormat, u"Binary"},
    {"layout 3 has no name", [](cID666& r) { r.id666_tagformat = 3; }, kColId6TagFormat, u""},
    {"layout undetermined", [](cID666& r) { r.id666_tagformat = -1; }, kColId6TagFormat, u""},

    {"XID6 marker", [](cID666&) {}, kColXid6Valid, u"○"},
    {"XID6 title",
     [](cID666& r) { SetXid6Text(r.xid6_songtitle, r.xid6_songtitle_len, "Song", 5); },
     kColXid6SongTitle, u"Song"},
    {"XID6 title of length 0 is empty",
     [](cID666& r) { SetXid6Text(r.xid6_songtitle, r.xid6_songtitle_len, "Song", 0); },
     kColXid6SongTitle, u""},
    {"XID6 title absent",
     [](cID666& r) { SetXid6Text(r.xid6_songtitle, r.xid6_songtitle_len, "Song", -1); },
     kColXid6SongTitle, u""},
    {"XID6 game",
     [](cID666& r) { SetXid6Text(r.xid6_gametitle, r.xid6_gametitle_len, "\x88\x9F", 3); },
     kColXid6GameTitle, u"亜"},
    {"XID6 artist", [](cID666& r) { SetXid6Text(r.xid6_artist, r.xid6_artist_len, "A", 2); },
     kColXid6Artist, u"A"},
    {"XID6 dumper", [](cID666& r) { SetXid6Text(r.xid6_dumper, r.xid6_dumper_len, "D", 2); },
     kColXid6Dumper, u"D"},
    {"XID6 comment", [](cID666& r) { SetXid6Text(r.xid6_comment, r.xid6_comment_len, "C", 2); },
     kColXid6Comment, u"C"},
    {"XID6 soundtrack",
     [](cID666& r) { SetXid6Text(r.xid6_osttitle, r.xid6_osttitle_len, "O", 2); }, kColXid6OstTitle,
     u"O"},
    {"XID6 publisher",
     [](cID666& r) { SetXid6Text(r.xid6_publisher, r.xid6_publisher_len, "P", 2); },
     kColXid6Publisher, u"P"},
    {"XID6 date", [](cID666& r) { SetXid6Date(r, 2019, 11, 5); }, kColXid6DumpDate, u"2019/11/05"},
    {"XID6 date without month", [](cID666& r) { SetXid6Date(r, 2019, 0, 5); }, kColXid6DumpDate,
     u""},
    {"XID6 emulator", [](cID666& r) { r.xid6_emulator = 8; }, kColXid6Emulator, u"SNESGT"},
    {"XID6 emulator 12", [](cID666& r) { r.xid6_emulator = 12; }, kColXid6Emulator, u""},
    {"XID6 emulator absent", [](cID666& r) { r.xid6_emulator = -1; }, kColXid6Emulator, u""},
    {"year", [](cID666& r) { r.xid6_copyrightyear = 1995; }, kColXid6CopyrightYear, u"1995"},
    {"year 0", [](cID666& r) { r.xid6_copyrightyear = 0; }, kColXid6CopyrightYear, u""},
    {"disc 1", [](cID666& r) { r.xid6_ostdisc = 1; }, kColXid6OstDisc, u"1"},
    {"disc 0", [](cID666& r) { r.xid6_ostdisc = 0; }, kColXid6OstDisc, u""},
    {"track", [](cID666& r) { r.xid6_osttrack = 12; }, kColXid6OstTrack, u"12"},
    {"track 0", [](cID666& r) { r.xid6_osttrack = 0; }, kColXid6OstTrack, u""},
    {"suffix a", [](cID666& r) { r.xid6_osttrack_opt[0] = 0x61; }, kColXid6OstTrackSuffix, u"a"},
    {"suffix 33", [](cID666& r) { r.xid6_osttrack_opt[0] = 33; }, kColXid6OstTrackSuffix, u"!"},
    {"suffix 122", [](cID666& r) { r.xid6_osttrack_opt[0] = 122; }, kColXid6OstTrackSuffix, u"z"},
    {"suffix zero", [](cID666& r) { r.xid6_osttrack_opt[0] = 0; }, kColXid6OstTrackSuffix, u""},
    {"suffix space", [](cID666& r) { r.xid6_osttrack_opt[0] = 32; }, kColXid6OstTrackSuffix, u""},
    {"suffix 123", [](cID666& r) { r.xid6_osttrack_opt[0] = 123; }, kColXid6OstTrackSuffix, u""},
    {"suffix with the high bit",
     [](cID666& r) { r.xid6_osttrack_opt[0] = static_cast<char>(0xE1); }, kColXid6OstTrackSuffix,
     u""},
    {"intro 75 s", [](cID666& r) { r.xid6_introduction_len = 64000 * 75; }, kColXid6Intro,
     u"00:01:15"},
    {"intro below a second", [](cID666& r) { r.xid6_introduction_len = 63999; }, kColXid6Intro,
     u"00:00:00"},
    {"intro over an hour", [](cID666& r) { r.xid6_introduction_len = 64000 * 3661 + 32000; },
     kColXid6Intro, u"01:01:01"},
    {"longest intro", [](cID666& r) { r.xid6_introduction_len = INT32_MAX; }, kColXid6Intro,
     u"09:19:14"},
    {"intro 0", [](cID666& r) { r.xid6_introduction_len = 0; }, kColXid6Intro, u""},
    {"intro of 0x80000000 or more", [](cID666& r) { r.xid6_introduction_len = INT32_MIN; },
     kColXid6Intro, u""},
    {"loop", [](cID666& r) { r.xid6_loop_len = 64000 * 30; }, kColXid6Loop, u"00:00:30"},
    {"loop count with a loop", [](cID666& r) { SetLoop(r, 64000, 2); }, kColXid6LoopCount, u"2"},
    {"loop count without a loop", [](cID666& r) { SetLoop(r, -1, 2); }, kColXid6LoopCount, u""},
    {"loop absent", [](cID666& r) { SetLoop(r, -1, 2); }, kColXid6Loop, u""},
    {"loop count 0", [](cID666& r) { SetLoop(r, 64000, 0); }, kColXid6LoopCount, u""},
    {"end", [](cID666& r) { r.xid6_end_len = 64000 * 3600; }, kColXid6End, u"01:00:00"},
    {"fade 5 s", [](cID666& r) { r.xid6_fade_len = 64000 * 5; }, kColXid6Fade, u"05"},
    {"fade 59 s", [](cID666& r) { r.xid6_fade_len = 64000 * 59 + 63999; }, kColXid6Fade, u"59"},
    {"fade 60 s", [](cID666& r) { r.xid6_fade_len = 64000 * 60; }, kColXid6Fade, u"60"},
    {"fade 90 s", [](cID666& r) { r.xid6_fade_len = 64000 * 90; }, kColXid6Fade, u"60"},
    {"fade of an hour", [](cID666& r) { r.xid6_fade_len = 64000 * 3600; }, kColXid6Fade, u"60"},
    {"fade half a second", [](cID666& r) { r.xid6_fade_len = 32000; }, kColXid6Fade, u"00"},
    {"fade 0", [](cID666& r) { r.xid6_fade_len = 0; }, kColXid6Fade, u""},
    {"mute 0x05", [](cID666& r) { r.xid6_channeldis = 0x05; }, kColXid6Mute, u"O-O-----"},
    {"mute 0x80", [](cID666& r) { r.xid6_channeldis = 0x80; }, kColXid6Mute, u"-------O"},
    {"mute 0xFF", [](cID666& r) { r.xid6_channeldis = 0xFF; }, kColXid6Mute, u"OOOOOOOO"},
    {"mute 0", [](cID666& r) { r.xid6_channeldis = 0; }, kColXid6Mute, u""},
    {"mute absent", [](cID666& r) { r.xid6_channeldis = -1; }, kColXid6Mute, u""},
    {"amp", [](cID666& r) { r.xid6_amp = 65536; }, kColXid6Amp, u"65536"},
    {"amp 0", [](cID666& r) { r.xid6_amp = 0; }, kColXid6Amp, u""},
    {"amp of 0x80000000 or more", [](cID666& r) { r.xid6_amp = INT32_MIN; }, kColXid6Amp, u""},
};

// Worked numbers from the cases: xid6 times count 64000 units per second, cut to whole seconds and
// shown as hh:mm:ss. So 64000*75 is 00:01:15, 63999 is 00:00:00, and INT32_MAX (about 33554.43 s)
// is 09:19:14. The fade shows two-digit seconds capped at 60, and 32000 gives 00.
TEST_F(RecordToRowTest, EachFieldHasItsTextForm) {
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(c.label);
    // Start runs before each case so no case sees fields set by the one before.
    Start();
    c.set(rec);
    // The mute text shows bit 0 first, so 0x05 (bits 0 and 2) is O-O----- and 0x80 is -------O.
    // For the emulator, 0x20 - 0x30 is -16, which shows as empty just as -1 does.
    EXPECT_EQ(Row()[c.column], c.expected);
  }
}

// The path columns come from the path argument alone, not from the record.
TEST_F(RecordToRowTest, PathColumnsComeFromTheGivenPath) {
  const PackedTexts row = Row();
  EXPECT_EQ(row[kColFileName], u"track.spc");
  EXPECT_EQ(row[kColFullPath], u"/music/Disc 1/track.spc");
}

TEST_F(RecordToRowTest, AbsentBlocksLeaveAllTheirColumnsEmpty) {
  // Every field holds something showable, so only the block flags can empty them.
  SetText(rec.id666_songtitle, "Song");
  SetText(rec.id666_gametitle, "Game");
  SetText(rec.id666_artist, "Artist");
  SetText(rec.id666_dumper, "Dumper");
  SetText(rec.id666_comment, "Comment");
  SetId6Date(rec, 2019, 5, 1);
  rec.id666_songtime = 0;
  rec.id666_fadelength = 0;
  rec.id666_emulator = 1;
  SetText(rec.xid6_songtitle, "X");
  rec.xid6_songtitle_len = 2;
  rec.xid6_ostdisc = 1;
  rec.xid6_osttrack_opt[0] = 'a';
  rec.xid6_introduction_len = 64000;
  rec.xid6_fade_len = 64000;
  rec.xid6_channeldis = 1;
  rec.xid6_amp = 1;

  struct Case {
    const char* label;
    bool id666, xid6;
  };
  for (const Case& c : {Case{"neither", false, false}, Case{"ID666 only", true, false},
                        Case{"xid6 only", false, true}}) {
    SCOPED_TRACE(c.label);
    rec.id666_exists = c.id666;
    rec.xid6_exists = c.xid6;
    const PackedTexts row = Row();
    // The loops walk each block's columns by index, relying on them to lie between the named first
    // and last columns of the block.
    for (int col = kColId6Valid; col <= kColId6TagFormat; ++col)
      EXPECT_EQ(row[col].empty(), !c.id666) << "column " << col;
    for (int col = kColXid6Valid; col <= kColXid6Amp; ++col) {
      // These are the xid6 fields set above, plus the marker. The other xid6 fields keep Reset's
      // values and stay empty even when the block is present.
      const bool shown = col == kColXid6Valid || col == kColXid6SongTitle ||
                         col == kColXid6OstDisc || col == kColXid6OstTrackSuffix ||
                         col == kColXid6Intro || col == kColXid6Fade || col == kColXid6Mute ||
                         col == kColXid6Amp;
      EXPECT_EQ(row[col].empty(), !(c.xid6 && shown)) << "column " << col;
    }
    // The path columns depend on neither block flag.
    EXPECT_EQ(row[kColFileName], u"track.spc");
    EXPECT_EQ(row[kColFullPath], u"/music/Disc 1/track.spc");
  }
}

class BuildRowTest : public ::testing::Test {
 protected:
  TempDir dir;
  FakeCodePage cp;
};

// The checks below tie each write to a cell: day 11 at 0x9E, month 5 at 0x9F and 2019 at 0xA0 give
// 2019/05/11. No xid6 chunk is written, so the xid6 marker is empty.
TEST_F(BuildRowTest, ReadsBinaryLayoutFile) {
  SpcImage img;
  img.Text(0x2E, "Song", 32)
      .Text(0x4E, "\x88\x9F", 32)
      .Byte(0x9E, 11)
      .Byte(0x9F, 5)
      .LE(0xA0, 2019, 2)
      .LE(0xA9, 300, 2)
      .LE(0xAC, 10000, 3)
      .Text(0xB0, "Artist", 32)
      .Byte(0xD1, 2);
  // The folder name holds a space, and the full-path cell must equal PathToText of the written
  // path.
  const auto path = dir.Write("a b/song.spc", img.bytes);

  // The result tests false when no row could be built, and is dereferenced for the cells
  // otherwise.
  const auto row = BuildRow(path, cp);
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)[kColFileName], u"song.spc");
  EXPECT_EQ((*row)[kColFullPath], PathToText(path));
  EXPECT_EQ((*row)[kColId6Valid], u"○");
  EXPECT_EQ((*row)[kColId6SongTitle], u"Song");
  EXPECT_EQ((*row)[kColId6GameTitle], u"亜");
  EXPECT_EQ((*row)[kColId6DumpDate], u"2019/05/11");
  EXPECT_EQ((*row)[kColId6SongTime], u"300");
  EXPECT_EQ((*row)[kColId6FadeLength], u"10000");
  EXPECT_EQ((*row)[kColId6Artist], u"Artist");
  EXPECT_EQ((*row)[kColId6Emulator], u"SNES9X");
  EXPECT_EQ((*row)[kColId6TagFormat], u"Binary");
  EXPECT_EQ((*row)[kColXid6Valid], u"");
}

// The fields are written as characters. "xx/yy/zz" is no date, so the date cell is empty, while
// the numbers written as text come through.
TEST_F(BuildRowTest, TextLayoutWithoutValidDateShowsNoDate) {
  SpcImage img;
  img.Text(0x9E, "xx/yy/zz", 11).Text(0xA9, "180", 3).Text(0xAC, "0", 5).Byte(0xD2, '1');
  const auto row = BuildRow(dir.Write("text.spc", img.bytes), cp);
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)[kColId6DumpDate], u"");
  EXPECT_EQ((*row)[kColId6SongTime], u"180");
  EXPECT_EQ((*row)[kColId6FadeLength], u"0");
  EXPECT_EQ((*row)[kColId6Emulator], u"ZSNES");
  EXPECT_EQ((*row)[kColId6TagFormat], u"Text");
}

// The file must read as having no ID666 block although a title is written at 0x2E, so every ID666
// cell is empty and "Ignored" never shows. The 0x80000000 values leave intro and amp empty, and
// the 90-second fade shows as the cap 60.
TEST_F(BuildRowTest, FileWithoutId666ButWithXid6) {
  SpcImage img;
  img.Byte(0x23, 27).Text(0x2E, "Ignored", 32);
  img.Xid6(test::Concat({Xid6Text(0x01, "Title"), Xid6Data(0x11, 0), Xid6Data(0x12, 0x0361),
                         Xid6Int(0x30, 0x80000000u), Xid6Int(0x33, 64000 * 90),
                         Xid6Data(0x34, 0x05), Xid6Int(0x36, 0x80000000u)}));
  const auto row = BuildRow(dir.Write("x.spc", img.bytes), cp);
  ASSERT_TRUE(row);
  for (int col = kColId6Valid; col <= kColId6TagFormat; ++col)
    EXPECT_EQ((*row)[col], u"") << "column " << col;
  EXPECT_EQ((*row)[kColXid6Valid], u"○");
  EXPECT_EQ((*row)[kColXid6SongTitle], u"Title");
  EXPECT_EQ((*row)[kColXid6OstDisc], u"");
  EXPECT_EQ((*row)[kColXid6OstTrack], u"3");
  EXPECT_EQ((*row)[kColXid6OstTrackSuffix], u"a");
  EXPECT_EQ((*row)[kColXid6Intro], u"");
  EXPECT_EQ((*row)[kColXid6Fade], u"60");
  EXPECT_EQ((*row)[kColXid6Mute], u"O-O-----");
  EXPECT_EQ((*row)[kColXid6Amp], u"");
}

// A missing path gives an empty result, not an exception.
TEST_F(BuildRowTest, FileThatCannotBeOpenedGivesNoRow) {
  EXPECT_FALSE(BuildRow(dir.path() / "missing.spc", cp));
}

}  // namespace
}  // namespace quenda
