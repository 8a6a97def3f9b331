/*
 * Tests RowToRecord, which turns a row's column texts into a cID666 record, RecordToRow, which
 * turns it back, and WriteRow and BuildRow on real files. The RowToRecordTest fixture starts from
 * a row with only a file name, a full path and both block markers. Each case sets one column,
 * converts, reads one record field and then restores the column. Texts pass through a FakeCodePage
 * and are cut to their field sizes without splitting characters, and numbers that fail to parse or
 * fit become -1. WriteRowTest and SystemCodePageTest write a test image into a temp directory,
 * write a row into it and read it back, the latter through the system code page.
 */
#include "tags/write_back.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_codepage.h"
#include "platform/path_text.h"
#include "spc_image.h"
#include "tags/row_texts.h"

namespace quenda {
namespace {

using test::SpcImage;
using test::TempDir;

using test::FakeCodePage;

// The folder name is not ASCII, so the path conversion must carry it through intact.
constexpr std::u16string_view kPathText = u"/music/曲/song.spc";

// A row with both markers and nothing else, and the record made from it.
class RowToRecordTest : public ::testing::Test {
 protected:
  RowToRecordTest() {
    row[kColFileName] = u"song.spc";
    row[kColFullPath] = kPathText;
    row[kColId6Valid] = kPresenceMarker;
    row[kColXid6Valid] = kPresenceMarker;
  }
  // Resets the record first so no field set by an earlier case carries into this one.
  const cID666& Convert() {
    rec.Reset();
    RowToRecord(row, cp, rec);
    return rec;
  }

  RowTexts row;
  FakeCodePage cp;
  cID666 rec;
};

std::u16string Repeat(std::u16string_view unit, std::size_t times) {
  std::u16string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

std::string RepeatBytes(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

TEST_F(RowToRecordTest, PathComesFromTheFullPathColumn) {
  Convert();
  // The expected path comes from a UTF-8 literal, so the UTF-16 column text must convert to the
  // same path.
  EXPECT_EQ(rec.filePath, std::filesystem::path(u8"/music/曲/song.spc"));
}

TEST_F(RowToRecordTest, Id666TextsAreEncodedAndCutToTheirField) {
  struct Case {
    const char* label;
    int column;
    std::u16string text;
    std::string expected;
  };
  // The ID666 song title holds 32 bytes and the dumper 16, and a text is cut to whole characters
  // within that. In "33 bytes ending in a whole character", one byte plus sixteen two-byte
  // characters would need 33 bytes. Only fifteen characters fit, so the field holds 31 bytes.
  const Case cases[] = {
      {"title", kColId6SongTitle, u"Song ○", "Song \x81\x9B"},
      {"game", kColId6GameTitle, u"Game", "Game"},
      {"artist", kColId6Artist, u"Artist", "Artist"},
      {"comment", kColId6Comment, u"Comment", "Comment"},
      {"dumper", kColId6Dumper, u"Dumper", "Dumper"},
      {"33-byte title", kColId6SongTitle, Repeat(u"a", 33), std::string(32, 'a')},
      {"title of exactly 32 bytes", kColId6SongTitle, Repeat(u"亜", 16),
       RepeatBytes("\x88\x9F", 16)},
      {"33 bytes ending in a whole character", kColId6SongTitle, u"a" + Repeat(u"亜", 16),
       "a" + RepeatBytes("\x88\x9F", 15)},
      {"cut that would split a character", kColId6SongTitle, Repeat(u"a", 31) + u"亜",
       std::string(31, 'a')},
      {"17-byte dumper", kColId6Dumper, Repeat(u"d", 17), std::string(16, 'd')},
      {"dumper cut before a character", kColId6Dumper, Repeat(u"d", 15) + u"亜",
       std::string(15, 'd')},
      {"character that the code page lacks", kColId6Comment, u"a\u00E9\u4E00", "a\xE9?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Title and dumper are cleared because the long cases fill them. The other text columns only
    // ever hold their own short case text.
    row[kColId6SongTitle].clear();
    row[kColId6Dumper].clear();
    row[c.column] = c.text;
    Convert();
    // Picks the record field that belongs to the case's column, with the dumper as the last
    // choice.
    const char* field = c.column == kColId6SongTitle   ? rec.id666_songtitle
                        : c.column == kColId6GameTitle ? rec.id666_gametitle
                        : c.column == kColId6Artist    ? rec.id666_artist
                        : c.column == kColId6Comment   ? rec.id666_comment
                                                       : rec.id666_dumper;
    EXPECT_EQ(std::string(field), c.expected);
  }
  // The terminators stay, so no text runs into the next field.
  row[kColId6SongTitle] = Repeat(u"a", 40);
  row[kColId6Dumper] = Repeat(u"d", 40);
  Convert();
  EXPECT_EQ(rec.id666_songtitle[32], '\0');
  EXPECT_EQ(rec.id666_dumper[16], '\0');
}

// The numbers the row's texts turn into, one field per case.
struct NumberCase {
  const char* label;
  int column;
  std::u16string_view text;
  // Pointer to the int32 record field that the case reads, so one table can serve many fields.
  std::int32_t cID666::*field;
  std::int32_t expected;
};

TEST_F(RowToRecordTest, Id666NumbersAndNames) {
  // A text that is not a number, is empty, or does not fit its field gives -1. Emulator and layout
  // names must match exactly, case included, each against its own list. "Unknown" gives 0 as an
  // emulator but 2 as a layout.
  const NumberCase cases[] = {
      {"song time", kColId6SongTime, u"180", &cID666::id666_songtime, 180},
      {"song time 0", kColId6SongTime, u"0", &cID666::id666_songtime, 0},
      {"song time of letters", kColId6SongTime, u"abc", &cID666::id666_songtime, -1},
      {"song time empty", kColId6SongTime, u"", &cID666::id666_songtime, -1},
      {"fade", kColId6FadeLength, u"10000", &cID666::id666_fadelength, 10000},
      {"fade too large", kColId6FadeLength, u"99999999999", &cID666::id666_fadelength, -1},
      {"emulator", kColId6Emulator, u"SNES9X", &cID666::id666_emulator, 2},
      {"first emulator name", kColId6Emulator, u"Unknown", &cID666::id666_emulator, 0},
      {"emulator in lower case", kColId6Emulator, u"snes9x", &cID666::id666_emulator, -1},
      {"tag-format name as emulator", kColId6Emulator, u"Text", &cID666::id666_emulator, -1},
      {"emulator empty", kColId6Emulator, u"", &cID666::id666_emulator, -1},
      {"text layout", kColId6TagFormat, u"Text", &cID666::id666_tagformat, 0},
      {"binary layout", kColId6TagFormat, u"Binary", &cID666::id666_tagformat, 1},
      {"unknown layout", kColId6TagFormat, u"Unknown", &cID666::id666_tagformat, 2},
      {"layout in lower case", kColId6TagFormat, u"binary", &cID666::id666_tagformat, -1},
      {"layout empty", kColId6TagFormat, u"", &cID666::id666_tagformat, -1},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The column is saved here and restored after the check, so each case starts from the
    // fixture's row.
    const std::u16string old = row[c.column];
    row[c.column] = c.text;
    EXPECT_EQ(Convert().*c.field, c.expected);
    // The ID666 marker is set, so the block exists whatever the number parses to.
    EXPECT_TRUE(rec.id666_exists);
    row[c.column] = old;
  }
}

TEST_F(RowToRecordTest, DatesOfBothBlocks) {
  struct Case {
    const char* label;
    std::u16string_view text;
    std::int32_t y, m, d;
  };
  // Year-first and month-first dates both parse. Text that is not a date, or names an impossible
  // day, gives -1 in all three parts.
  const Case cases[] = {
      {"as the list shows it", u"2019/05/11", 2019, 5, 11},
      {"month first", u"05/11/2019", 2019, 5, 11},
      {"no date", u"11 May", -1, -1, -1},
      {"impossible date", u"2019/02/30", -1, -1, -1},
      {"empty", u"", -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    row[kColId6DumpDate] = c.text;
    row[kColXid6DumpDate] = c.text;
    Convert();
    EXPECT_EQ(rec.id666_dumpdate_y, c.y);
    EXPECT_EQ(rec.id666_dumpdate_m, c.m);
    EXPECT_EQ(rec.id666_dumpdate_d, c.d);
    EXPECT_EQ(rec.xid6_dumpdate_y, c.y);
    EXPECT_EQ(rec.xid6_dumpdate_m, c.m);
    EXPECT_EQ(rec.xid6_dumpdate_d, c.d);
    // A date alone does not make an xid6 chunk.
    EXPECT_FALSE(rec.xid6_exists);
  }
}

TEST_F(RowToRecordTest, Id666MarkerDecidesWhetherTheBlockIsRead) {
  row[kColId6SongTitle] = u"Song";
  row[kColId6SongTime] = u"180";
  row[kColId6TagFormat] = u"Text";
  // Only the exact presence marker counts. An empty text, "o", the marker with a trailing space,
  // the marker doubled and "O" all leave the block unread.
  for (std::u16string_view marker : {u"", u"o", u"○ ", u"○○", u"O"}) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(marker)));
    row[kColId6Valid] = marker;
    Convert();
    EXPECT_FALSE(rec.id666_exists);
    // An unread block keeps its fields at their reset values: layout 2, an empty title and a time
    // of -1.
    EXPECT_EQ(rec.id666_tagformat, 2);
    EXPECT_STREQ(rec.id666_songtitle, "");
    EXPECT_EQ(rec.id666_songtime, -1);
  }
  row[kColId6Valid] = kPresenceMarker;
  Convert();
  EXPECT_TRUE(rec.id666_exists);
  EXPECT_EQ(rec.id666_tagformat, 0);
  EXPECT_STREQ(rec.id666_songtitle, "Song");
}

TEST_F(RowToRecordTest, Xid6NumbersTimesAndMasks) {
  // Times are h:m:s text converted at 64000 units per second. 09:19:14 is 33554 seconds, and 33554
  // * 64000 = 2147456000 still fits in int32_t, while one second more passes 2147483647 and gives
  // -1.
  const NumberCase cases[] = {
      {"disc", kColXid6OstDisc, u"2", &cID666::xid6_ostdisc, 2},
      {"disc of a letter", kColXid6OstDisc, u"a", &cID666::xid6_ostdisc, -1},
      {"track", kColXid6OstTrack, u"12", &cID666::xid6_osttrack, 12},
      {"year", kColXid6CopyrightYear, u"1995", &cID666::xid6_copyrightyear, 1995},
      {"emulator", kColXid6Emulator, u"ZSNES/W", &cID666::xid6_emulator, 6},
      {"first emulator name", kColXid6Emulator, u"Unknown", &cID666::xid6_emulator, 0},
      {"tag-format name as emulator", kColXid6Emulator, u"Binary", &cID666::xid6_emulator, -1},
      {"mute O-O-----", kColXid6Mute, u"O-O-----", &cID666::xid6_channeldis, 5},
      {"mute -------O", kColXid6Mute, u"-------O", &cID666::xid6_channeldis, 0x80},
      {"mute all", kColXid6Mute, u"OOOOOOOO", &cID666::xid6_channeldis, 0xFF},
      {"mute none", kColXid6Mute, u"--------", &cID666::xid6_channeldis, -1},
      {"mute short text", kColXid6Mute, u"O-O", &cID666::xid6_channeldis, 5},
      {"mute ninth character ignored", kColXid6Mute, u"--------O", &cID666::xid6_channeldis, -1},
      {"mute lower-case o", kColXid6Mute, u"o-------", &cID666::xid6_channeldis, -1},
      {"intro 00:01:30", kColXid6Intro, u"00:01:30", &cID666::xid6_introduction_len, 90 * 64000},
      {"intro 01:00:30", kColXid6Intro, u"01:00:30", &cID666::xid6_introduction_len, 3630 * 64000},
      {"intro 0", kColXid6Intro, u"00:00:00", &cID666::xid6_introduction_len, 0},
      {"longest intro that fits", kColXid6Intro, u"09:19:14", &cID666::xid6_introduction_len,
       33554 * 64000},
      {"intro too long for the field", kColXid6Intro, u"09:19:15", &cID666::xid6_introduction_len,
       -1},
      {"intro of letters", kColXid6Intro, u"abc", &cID666::xid6_introduction_len, -1},
      {"loop", kColXid6Loop, u"00:02:00", &cID666::xid6_loop_len, 120 * 64000},
      {"end", kColXid6End, u"00:00:10", &cID666::xid6_end_len, 10 * 64000},
      {"loop count 1", kColXid6LoopCount, u"1", &cID666::xid6_loopcount, -1},
      {"loop count 2", kColXid6LoopCount, u"2", &cID666::xid6_loopcount, 2},
      {"loop count of a letter", kColXid6LoopCount, u"x", &cID666::xid6_loopcount, -1},
      {"fade 5", kColXid6Fade, u"5", &cID666::xid6_fade_len, 320000},
      {"fade 05", kColXid6Fade, u"05", &cID666::xid6_fade_len, 320000},
      {"fade 0", kColXid6Fade, u"0", &cID666::xid6_fade_len, -1},
      {"fade -3", kColXid6Fade, u"-3", &cID666::xid6_fade_len, -1},
      {"longest fade that fits", kColXid6Fade, u"33554", &cID666::xid6_fade_len, 33554 * 64000},
      {"fade too long for the field", kColXid6Fade, u"33555", &cID666::xid6_fade_len, -1},
      {"amp", kColXid6Amp, u"65536", &cID666::xid6_amp, 65536},
      {"negative amp kept as it is", kColXid6Amp, u"-5", &cID666::xid6_amp, -5},
      {"amp of letters", kColXid6Amp, u"x", &cID666::xid6_amp, -1},
  };
  // Fade is whole seconds, so "5" gives 5 * 64000 = 320000, and zero or below gives -1. Mute sets
  // bit i for an 'O' at position i among the first eight characters, so "O-O-----" gives 1 + 4 =
  // 5, and no bits set gives -1. A loop count of 1 also gives -1.
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.label);
    row[c.column] = c.text;
    EXPECT_EQ(Convert().*c.field, c.expected);
    row[c.column].clear();
  }
}

TEST_F(RowToRecordTest, Xid6ContentRules) {
  struct Case {
    const char* label;
    int column;
    std::u16string_view text;
    bool counts;
  };
  // The xid6 block does not appear for every non-empty text. A date alone, an emulator name not in
  // the list, a time that is not h:m:s or is too long, a loop count of 1, a fade or amp of zero or
  // below, and a mute with no channels set do not make it. A year or a disc that is not a number
  // still does.
  const Case cases[] = {
      {"title", kColXid6SongTitle, u"T", true},
      {"game", kColXid6GameTitle, u"G", true},
      {"artist", kColXid6Artist, u"A", true},
      {"dumper", kColXid6Dumper, u"D", true},
      {"comment", kColXid6Comment, u"C", true},
      {"soundtrack", kColXid6OstTitle, u"O", true},
      {"publisher", kColXid6Publisher, u"P", true},
      {"date only", kColXid6DumpDate, u"2019/05/11", false},
      {"emulator name", kColXid6Emulator, u"SNES9X", true},
      {"emulator of no name", kColXid6Emulator, u"snes9x", false},
      {"year", kColXid6CopyrightYear, u"1995", true},
      {"year of letters", kColXid6CopyrightYear, u"abc", true},
      {"disc of a letter", kColXid6OstDisc, u"a", true},
      {"track", kColXid6OstTrack, u"3", true},
      {"suffix", kColXid6OstTrackSuffix, u"ab", true},
      {"intro", kColXid6Intro, u"00:01:30", true},
      {"intro of 0", kColXid6Intro, u"00:00:00", true},
      {"intro not a time", kColXid6Intro, u"abc", false},
      {"intro too long", kColXid6Intro, u"23:59:59", false},
      {"loop", kColXid6Loop, u"0:1", true},
      {"loop not a time", kColXid6Loop, u"1", false},
      {"end", kColXid6End, u"00:00:01", true},
      {"end not a time", kColXid6End, u"x", false},
      {"loop count 2", kColXid6LoopCount, u"2", true},
      {"loop count 1", kColXid6LoopCount, u"1", false},
      {"fade 5", kColXid6Fade, u"5", true},
      {"fade 0", kColXid6Fade, u"0", false},
      {"fade -3", kColXid6Fade, u"-3", false},
      {"fade too long", kColXid6Fade, u"33555", false},
      {"mute", kColXid6Mute, u"O-O-----", true},
      {"mute none", kColXid6Mute, u"--------", false},
      {"amp", kColXid6Amp, u"100", true},
      {"amp 0", kColXid6Amp, u"0", false},
      {"amp negative", kColXid6Amp, u"-1", false},
      {"nothing", kColXid6SongTitle, u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    row[c.column] = c.text;
    EXPECT_EQ(Convert().xid6_exists, c.counts);
    // With the marker cleared, the same text never makes the block.
    row[kColXid6Valid] = u"";
    EXPECT_FALSE(Convert().xid6_exists) << "without the marker";
    row[kColXid6Valid] = kPresenceMarker;
    row[c.column].clear();
  }
}

TEST_F(RowToRecordTest, Xid6ColumnsAreNotReadWithoutTheMarker) {
  // "x" is not the marker, so no xid6 column is read: lengths and numbers stay -1 and texts stay
  // empty.
  row[kColXid6Valid] = u"x";
  row[kColXid6SongTitle] = u"Song";
  row[kColXid6OstDisc] = u"2";
  row[kColXid6DumpDate] = u"2019/05/11";
  Convert();
  EXPECT_FALSE(rec.xid6_exists);
  EXPECT_EQ(rec.xid6_songtitle_len, -1);
  EXPECT_STREQ(rec.xid6_songtitle, "");
  EXPECT_EQ(rec.xid6_ostdisc, -1);
  EXPECT_EQ(rec.xid6_dumpdate_y, -1);
}

TEST_F(RowToRecordTest, Xid6TextsKeepTheirLengthAfterTheCut) {
  struct Case {
    const char* label;
    std::u16string text;
    std::size_t length;
  };
  // xid6 texts hold up to 255 bytes, and the length field matches the stored text after the cut. A
  // zero unit ends the text early. 254 's' plus a two-byte character would need 256 bytes, so the
  // character is dropped and 254 bytes remain.
  const Case cases[] = {
      {"short", u"Song", 4},
      {"double-byte", u"亜○", 4},
      {"exactly 255 bytes", Repeat(u"s", 255), 255},
      {"300 bytes", Repeat(u"s", 300), 255},
      {"cut that would split a character", Repeat(u"s", 254) + u"亜", 254},
      {"zero character ends the text", std::u16string(u"ab\0cd", 5), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    row[kColXid6SongTitle] = c.text;
    row[kColXid6Publisher] = c.text;
    Convert();
    EXPECT_EQ(rec.xid6_songtitle_len, static_cast<std::int32_t>(c.length));
    EXPECT_EQ(std::strlen(rec.xid6_songtitle), c.length);
    // Decoding the stored bytes must give the same prefix of the original text.
    EXPECT_EQ(cp.Decode(rec.xid6_songtitle), std::u16string_view(c.text).substr(0, c.length));
    EXPECT_EQ(rec.xid6_publisher_len, static_cast<std::int32_t>(c.length));
    EXPECT_EQ(std::strlen(rec.xid6_publisher), c.length);
  }
}

TEST_F(RowToRecordTest, TrackSuffixIsTheFirstByteOfTheText) {
  struct Case {
    const char* label;
    std::u16string_view text;
    char expected;
  };
  // Only the first byte of the encoded text is kept, followed by a zero. For a double-byte
  // character that is its lead byte.
  const Case cases[] = {
      {"one letter", u"a", 'a'},
      {"two letters", u"ab", 'a'},
      {"double-byte character", u"亜", '\x88'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    row[kColXid6OstTrackSuffix] = c.text;
    Convert();
    EXPECT_EQ(rec.xid6_osttrack_opt[0], c.expected);
    EXPECT_EQ(rec.xid6_osttrack_opt[1], '\0');
  }
}

// A row that uses every column, as the list would show it.
RowTexts FullRow(std::u16string_view path, std::u16string_view layout) {
  RowTexts r;
  r[kColFileName] = u"song.spc";
  r[kColId6Valid] = u"○";
  r[kColId6SongTitle] = u"Song ○";
  r[kColId6GameTitle] = u"Game 亜";
  r[kColId6Artist] = u"Artist";
  r[kColId6Dumper] = u"Dumper";
  r[kColId6Comment] = u"Comment";
  r[kColId6DumpDate] = u"2019/05/11";
  r[kColId6SongTime] = u"180";
  r[kColId6FadeLength] = u"10000";
  r[kColId6Emulator] = u"SNES9X";
  r[kColId6TagFormat] = layout;
  r[kColXid6Valid] = u"○";
  r[kColXid6SongTitle] = u"XSong";
  r[kColXid6GameTitle] = u"XGame";
  r[kColXid6Artist] = u"XArtist";
  r[kColXid6Dumper] = u"XDumper";
  r[kColXid6Comment] = u"XComment";
  r[kColXid6DumpDate] = u"2018/12/01";
  r[kColXid6Emulator] = u"ZSNES";
  r[kColXid6OstTitle] = u"OST 亜";
  r[kColXid6Publisher] = u"Publisher";
  r[kColXid6CopyrightYear] = u"1995";
  r[kColXid6OstDisc] = u"1";
  r[kColXid6OstTrack] = u"12";
  r[kColXid6OstTrackSuffix] = u"a";
  r[kColXid6Intro] = u"00:01:30";
  r[kColXid6Loop] = u"00:02:00";
  r[kColXid6LoopCount] = u"3";
  r[kColXid6End] = u"00:00:10";
  r[kColXid6Fade] = u"05";
  r[kColXid6Mute] = u"O-O-----";
  r[kColXid6Amp] = u"65536";
  r[kColFullPath] = path;
  return r;
}

// Compares column by column so that a failure names the column.
void ExpectSameRow(const PackedTexts& actual, const PackedTexts& expected) {
  for (int col = 0; col < kColumnCount; ++col)
    EXPECT_EQ(actual[col], expected[col]) << "column " << col;
}

TEST_F(RowToRecordTest, RowSurvivesTheTripThroughARecord) {
  // Converting to a record and back must give every column its original text, including the path
  // taken from the record's file path.
  const RowTexts original = FullRow(u"/music/song.spc", u"Binary");
  RowToRecord(original, cp, rec);
  ExpectSameRow(RecordToRow(rec, cp, rec.filePath), original);
}

class WriteRowTest : public ::testing::Test {
 protected:
  TempDir dir;
  FakeCodePage cp;
};

TEST_F(WriteRowTest, RowSurvivesTheTripThroughItsFile) {
  for (std::u16string_view layout : {u"Text", u"Binary"}) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(layout)));
    // Each layout writes into a fresh image at the same path.
    const auto path = dir.Write("song.spc", SpcImage().bytes);
    const RowTexts original = FullRow(PathToText(path), layout);
    // WriteRow writes into the file at the row's full path, and BuildRow reads the file back into
    // a row.
    ASSERT_TRUE(WriteRow(original, cp));
    const auto reread = BuildRow(path, cp);
    ASSERT_TRUE(reread);
    ExpectSameRow(*reread, original);
  }
}

TEST_F(WriteRowTest, RowWithoutMarkersLeavesBothBlocksOut) {
  // The image starts with an xid6 item. The row has no ID666 marker despite its title text, and
  // its xid6 part holds only a date, which by the content rules does not make the block.
  const auto path = dir.Write("song.spc", SpcImage().Xid6(test::Xid6Text(0x01, "Old")).bytes);
  RowTexts row;
  row[kColFullPath] = PathToText(path);
  row[kColId6SongTitle] = u"Lost";
  row[kColXid6Valid] = u"○";
  row[kColXid6DumpDate] = u"2019/05/11";
  ASSERT_TRUE(WriteRow(row, cp));

  const auto bytes = test::ReadAll(path);
  // The file ends at the bare image size, so no xid6 chunk follows the image.
  ASSERT_EQ(bytes.size(), kImageSize);
  EXPECT_EQ(bytes[0x23], 27);
  const auto reread = BuildRow(path, cp);
  ASSERT_TRUE(reread);
  // Both markers read back empty.
  EXPECT_EQ((*reread)[kColId6Valid], u"");
  EXPECT_EQ((*reread)[kColXid6Valid], u"");
}

TEST_F(WriteRowTest, ContentWithoutStorableItemsStillWritesTheChunk) {
  const auto path = dir.Write("song.spc", SpcImage().bytes);
  RowTexts row;
  row[kColFullPath] = PathToText(path);
  row[kColXid6Valid] = u"○";
  // A disc given as a letter counts as content but stores no value. The chunk is still written
  // with only its header, the four-byte name and a zero length, eight bytes past the image.
  row[kColXid6OstDisc] = u"x";
  ASSERT_TRUE(WriteRow(row, cp));

  const auto bytes = test::ReadAll(path);
  ASSERT_EQ(bytes.size(), kImageSize + 8);
  EXPECT_EQ(std::string(bytes.begin() + kImageSize, bytes.begin() + kImageSize + 4), "xid6");
  EXPECT_EQ(cID666::GetLE32(bytes.data(), kImageSize + 4), 0u);
}

// The same conversions through the code page the program really runs with.
class SystemCodePageTest : public ::testing::Test {
 protected:
  TempDir dir;
  // The code page the program runs with. These tests expect it to encode the characters used here
  // to the same bytes as the fake one.
  std::unique_ptr<CodePage> cp = CodePage::System();
};

TEST_F(SystemCodePageTest, DoubleByteTitlesAreCutOnCharacterBoundaries) {
  struct Case {
    const char* label;
    std::u16string text;
    std::string expected;
  };
  // Seventeen two-byte characters make 34 bytes, so sixteen fit in the 32-byte title. With one
  // single-byte character in front, only fifteen fit.
  const Case cases[] = {
      {"marker and kanji", u"○亜", "\x81\x9B\x88\x9F"},
      {"17 kanji", Repeat(u"亜", 17), RepeatBytes("\x88\x9F", 16)},
      {"one byte left over", u"a" + Repeat(u"亜", 16), "a" + RepeatBytes("\x88\x9F", 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RowTexts row;
    row[kColId6Valid] = kPresenceMarker;
    row[kColId6SongTitle] = c.text;
    cID666 rec;
    RowToRecord(row, *cp, rec);
    EXPECT_TRUE(rec.id666_exists);
    EXPECT_EQ(std::string(rec.id666_songtitle), c.expected);
  }
}

TEST_F(SystemCodePageTest, RowSurvivesTheTripThroughItsFile) {
  // The file name itself is not ASCII, so the path must also survive the system code page.
  const auto path = dir.Write(test::U8("曲.spc"), SpcImage().bytes);
  RowTexts original = FullRow(PathToText(path), u"Binary");
  original[kColFileName] = u"曲.spc";
  ASSERT_TRUE(WriteRow(original, *cp));
  const auto reread = BuildRow(path, *cp);
  ASSERT_TRUE(reread);
  ExpectSameRow(*reread, original);
}

// Refuses everything, remembering the path it was asked about.
class RefusingFileOps : public FileOps {
 public:
  // Each query records the path it was given and fails.
  bool ResolveLinks(const std::filesystem::path& path, std::filesystem::path&) override {
    asked.push_back(path);
    return false;
  }
  bool IsWritable(const std::filesystem::path& path) override {
    asked.push_back(path);
    return false;
  }
  bool ReadPrefix(const std::filesystem::path& path, std::size_t, std::vector<std::uint8_t>&,
                  std::optional<FileStamp>*) override {
    asked.push_back(path);
    return false;
  }
  // Creating, copying permissions, renaming and removing all fail without recording a path.
  std::unique_ptr<TempFile> CreateTempBeside(const std::filesystem::path&) override {
    return nullptr;
  }
  bool CopyPermissions(const std::filesystem::path&, const std::filesystem::path&) override {
    return false;
  }
  bool Rename(const std::filesystem::path&, const std::filesystem::path&) override { return false; }
  bool Remove(const std::filesystem::path&) override { return false; }

  std::vector<std::filesystem::path> asked;
};

TEST_F(WriteRowTest, FailureIsReportedAndTheRowPathIsTheTarget) {
  RowTexts row = FullRow(kPathText, u"Binary");
  RefusingFileOps ops;
  // The first path asked about is the row's full path, converted from its text.
  EXPECT_FALSE(WriteRow(row, cp, ops));
  ASSERT_FALSE(ops.asked.empty());
  EXPECT_EQ(ops.asked.front(), std::filesystem::path(u8"/music/曲/song.spc"));

  // The file at this path does not exist: WriteRow fails and does not create it.
  row[kColFullPath] = PathToText(dir.path() / "deleted.spc");
  EXPECT_FALSE(WriteRow(row, cp));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "deleted.spc"));
}

}  // namespace
}  // namespace quenda
