/*
 * Checks the rules that carry a row of column texts into edit boxes and back. LoadFields splits
 * dates, lengths, emulator and layout names and the mute mask into EditFields, leaving every field
 * held in EditHolds untouched; StoreFields rebuilds the tag columns from the boxes and empties any
 * box a rule refuses. CheckXid6Times corrects the length boxes and returns the play and fade
 * seconds, and the copy and overlay helpers move texts between the ID666 and xid6 blocks. A row
 * loaded, checked and stored unchanged must come back the same, which ties the load and store
 * rules together.
 */
#include "tags/edit_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quenda {
namespace {

using B = EditBox;
using H = EditHold;
using Three = std::array<std::u16string, 3>;

// Repeat(u"t", 40) gives 40 letters, used to go past the 32 and 16 character widths of the ID666
// boxes.
std::u16string Repeat(std::u16string_view unit, std::size_t times) {
  std::u16string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// The code page the program serves: "○" and kanji take two bytes, and "é"
// is a character it cannot hold.
class EditRulesTest : public testing::Test {
 protected:
  void SetUp() override {
    cp_ = CodePage::Named("CP932");
    ASSERT_NE(cp_, nullptr);
  }
  // cp() dereferences without a check; SetUp's fatal assertion keeps every test body from running
  // with a null page.
  const CodePage& cp() const { return *cp_; }

 private:
  std::unique_ptr<CodePage> cp_;
};

// A row as the row builder makes it for a file with both blocks full.
RowTexts FullRow() {
  RowTexts row;
  row[kColFileName] = u"song.spc";
  row[kColId6Valid] = kPresenceMarker;
  row[kColId6SongTitle] = u"Title";
  row[kColId6GameTitle] = u"Game";
  row[kColId6Artist] = u"Artist";
  row[kColId6Dumper] = u"Dumper";
  row[kColId6Comment] = u"Comment";
  // The row holds dates as year/month/day with two-digit month and day; FullFields holds the same
  // date as 2019, 5 and 11, without zeros.
  row[kColId6DumpDate] = u"2019/05/11";
  row[kColId6SongTime] = u"180";
  row[kColId6FadeLength] = u"10000";
  // Names load as item numbers: this one is emulator item 2 in FullFields, the xid6 name below
  // item 1, and "Text" tag format item 0.
  row[kColId6Emulator] = u"SNES9X";
  row[kColId6TagFormat] = u"Text";
  row[kColXid6Valid] = kPresenceMarker;
  row[kColXid6SongTitle] = u"Long title";
  row[kColXid6GameTitle] = u"Long game";
  row[kColXid6Artist] = u"Long artist";
  row[kColXid6Dumper] = u"Long dumper";
  row[kColXid6Comment] = u"Long comment";
  row[kColXid6DumpDate] = u"2001/12/03";
  row[kColXid6Emulator] = u"ZSNES";
  row[kColXid6OstTitle] = u"OST";
  row[kColXid6Publisher] = u"Publisher";
  row[kColXid6CopyrightYear] = u"1995";
  row[kColXid6OstDisc] = u"2";
  row[kColXid6OstTrack] = u"14";
  row[kColXid6OstTrackSuffix] = u"b";
  // Lengths are hh:mm:ss and load as parts without zeros, 00:01:30 as 0, 1 and 30.
  row[kColXid6Intro] = u"00:01:30";
  row[kColXid6Loop] = u"00:02:00";
  row[kColXid6LoopCount] = u"3";
  row[kColXid6End] = u"00:00:05";
  row[kColXid6Fade] = u"08";
  // One character per voice, 'O' setting a voice's mute flag, so voices 1 and 8 are set in
  // FullFields.
  row[kColXid6Mute] = u"O------O";
  row[kColXid6Amp] = u"65536";
  row[kColFullPath] = u"/music/song.spc";
  return row;
}

// The fields FullRow loads into.
EditFields FullFields() {
  EditFields f;
  f[B::Id6SongTitle] = u"Title";
  f[B::Id6GameTitle] = u"Game";
  f[B::Id6Artist] = u"Artist";
  f[B::Id6Dumper] = u"Dumper";
  f[B::Id6Comment] = u"Comment";
  f[B::Id6Year] = u"2019";
  f[B::Id6Month] = u"5";
  f[B::Id6Day] = u"11";
  f[B::Id6SongTime] = u"180";
  f[B::Id6FadeLength] = u"10000";
  f.id666Emulator = 2;
  f.id666TagFormat = 0;
  f[B::Xid6SongTitle] = u"Long title";
  f[B::Xid6GameTitle] = u"Long game";
  f[B::Xid6Artist] = u"Long artist";
  f[B::Xid6Dumper] = u"Long dumper";
  f[B::Xid6Comment] = u"Long comment";
  f[B::Xid6Year] = u"2001";
  f[B::Xid6Month] = u"12";
  f[B::Xid6Day] = u"3";
  f.xid6Emulator = 1;
  f[B::Xid6OstTitle] = u"OST";
  f[B::Xid6Publisher] = u"Publisher";
  f[B::Xid6CopyrightYear] = u"1995";
  f[B::Xid6OstDisc] = u"2";
  f[B::Xid6OstTrack] = u"14";
  f[B::Xid6OstTrackSuffix] = u"b";
  f[B::Xid6IntroH] = u"0";
  f[B::Xid6IntroM] = u"1";
  f[B::Xid6IntroS] = u"30";
  f[B::Xid6LoopH] = u"0";
  f[B::Xid6LoopM] = u"2";
  f[B::Xid6LoopS] = u"0";
  f[B::Xid6LoopCount] = u"3";
  f[B::Xid6EndH] = u"0";
  f[B::Xid6EndM] = u"0";
  f[B::Xid6EndS] = u"5";
  f[B::Xid6Fade] = u"08";
  f.mute = {true, false, false, false, false, false, false, true};
  f[B::Xid6Amp] = u"65536";
  return f;
}

// Reads the three boxes from first on, which works because each date's and length's parts are
// adjacent in EditBox order.
Three Boxes(const EditFields& f, EditBox first) {
  Three out;
  for (std::size_t i = 0; i < 3; ++i) out[i] = f.boxes[Index(first) + i];
  return out;
}

// ---------------------------------------------------------------------------
// Load rules

TEST_F(EditRulesTest, DateRuleLoadsYearWithFourDigitsAndTheRestWithoutZeros) {
  struct Case {
    const char* label;
    std::u16string_view column;
    Three boxes;
  };
  // As the cases show, a calendar date loads in either spelling, even year 0999, while a text that
  // is no calendar date loads only in the form the store writes: a four-digit year above 1900,
  // month and day of two digits from 01, '/' between them and nothing around. Loading thus takes
  // back every date the store can write.
  const Case cases[] = {
      {"row form", u"2019/05/11", {u"2019", u"5", u"11"}},
      {"early year", u"0999/01/02", {u"0999", u"1", u"2"}},
      {"other spelling", u"5/11/2019", {u"2019", u"5", u"11"}},
      {"empty", u"", {}},
      // What the store writes is read back, calendar date or not.
      {"month 13", u"2019/13/01", {u"2019", u"13", u"1"}},
      {"30 February", u"2019/02/30", {u"2019", u"2", u"30"}},
      {"month 13, day 45", u"2019/13/45", {u"2019", u"13", u"45"}},
      {"month 99, day 99", u"9999/99/99", {u"9999", u"99", u"99"}},
      // What the store never writes still loads as no date.
      {"year 1900, month 13", u"1900/13/01", {}},
      {"month 0", u"2019/00/10", {}},
      {"day 0", u"2019/13/00", {}},
      {"three-digit month", u"2019/123/01", {}},
      {"five-digit year", u"20190/13/01", {}},
      {"sign in the month", u"2019/+3/40", {}},
      {"other separator", u"2019-13-01", {}},
      {"surrounding space", u" 2019/13/01", {}},
      {"not a date", u"soon", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(DateBoxesOf(c.column), c.boxes);
  }
}

TEST_F(EditRulesTest, TimeRuleLoadsPartsWithoutZerosAndRefusesWhatIsNoTime) {
  struct Case {
    const char* label;
    std::u16string_view column;
    bool read;
    Three boxes;  // when read
  };
  const Case cases[] = {
      {"row form", u"00:01:30", true, {u"0", u"1", u"30"}},
      {"all parts", u"12:05:09", true, {u"12", u"5", u"9"}},
      {"empty", u"", false, {}},
      {"minutes past 59", u"00:90:00", false, {}},
      {"hours past 23", u"24:00:00", false, {}},
      {"not a time", u"1m30s", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The boxes start with markers so the check can tell a refused column, which must leave them
    // as they were, from one read into them.
    Three boxes{u"h", u"m", u"s"};
    EXPECT_EQ(TimeBoxesOf(c.column, boxes), c.read);
    EXPECT_EQ(boxes, c.read ? c.boxes : (Three{u"h", u"m", u"s"}));
  }
}

TEST_F(EditRulesTest, NameRulesChooseTheItemOfAnExactName) {
  struct Case {
    const char* label;
    std::u16string_view column;
    std::int32_t emulator, tagFormat;
  };
  // Item numbers are not the codes of TagFormatOf: "Unknown" and "Binary" are both tag format item
  // 1, while the codes give them 2 and 1, and "Unknown" is emulator item 0.
  const Case cases[] = {
      {"first emulator", u"Unknown", 0, 1},
      {"second emulator", u"ZSNES", 1, -1},
      {"last emulator", u"SNESGT", 8, -1},
      {"case differs", u"zsnes", -1, -1},
      {"empty", u"", -1, -1},
      {"text layout", u"Text", -1, 0},
      {"binary layout", u"Binary", -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(EmulatorItemOf(c.column), c.emulator);
    EXPECT_EQ(TagFormatItemOf(c.column), c.tagFormat);
  }
}

TEST_F(EditRulesTest, MuteRuleLooksAtTheBytesOfTheCodePage) {
  using Mute = std::array<bool, kMuteVoices>;
  struct Case {
    const char* label;
    std::u16string_view column;
    Mute mute;
  };
  // The column is read as bytes of the code page, one per voice, and only a capital 'O' sets a
  // flag; voices past the end stay false, and a double-byte character takes the places of two
  // voices.
  const Case cases[] = {
      {"two voices", u"-O-O----", {false, true, false, true, false, false, false, false}},
      {"first and last", u"O------O", {true, false, false, false, false, false, false, true}},
      {"all", u"OOOOOOOO", {true, true, true, true, true, true, true, true}},
      {"empty", u"", {}},
      {"small letter", u"oooooooo", {}},
      {"short text", u"OO", {true, true, false, false, false, false, false, false}},
      // "あ" takes the first two bytes, so the letters count from byte 3.
      {"double-byte first", u"あOOOOOO", {false, false, true, true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(MuteBoxesOf(c.column, cp()), c.mute);
  }
}

TEST_F(EditRulesTest, LoadFillsEveryFieldFromItsColumn) {
  EditFields f;
  // Both flags start true so the comparison shows that the load clears them from the markers in
  // the row.
  f.id666Absent = true;
  f.xid6Absent = true;
  LoadFields(FullRow(), EditHolds(), cp(), f);
  EXPECT_EQ(f, FullFields());
}

TEST_F(EditRulesTest, LoadMarksABlockAbsentUnlessItsColumnHoldsTheMarker) {
  struct Case {
    const char* label;
    std::u16string_view id666, xid6;
    bool id666Absent, xid6Absent;
  };
  // The marker must be the whole column: the letter o, and the marker with a space after it, both
  // mark their block absent.
  const Case cases[] = {
      {"both present", u"○", u"○", false, false},
      {"ID666 only", u"○", u"", false, true},
      {"xid6 only", u"", u"○", true, false},
      {"letter o is no marker", u"o", u"○ ", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RowTexts row;
    row[kColId6Valid] = c.id666;
    row[kColXid6Valid] = c.xid6;
    EditFields f;
    LoadFields(row, EditHolds(), cp(), f);
    EXPECT_EQ(f.id666Absent, c.id666Absent);
    EXPECT_EQ(f.xid6Absent, c.xid6Absent);
  }
}

TEST_F(EditRulesTest, HeldFieldsKeepWhatTheyShow) {
  struct Case {
    const char* label;
    EditHold hold;
    // Whether the field is the same in f as in the fields it started from.
    bool (*kept)(const EditFields& f, const EditFields& before);
  };
  const Case cases[] = {
      {"ID666 group", H::Id666,
       [](const EditFields& f, const EditFields& b) { return f.id666Absent == b.id666Absent; }},
      {"ID666 title", H::Id6SongTitle,
       [](const EditFields& f, const EditFields& b) {
         return f[B::Id6SongTitle] == b[B::Id6SongTitle];
       }},
      {"ID666 date, all three boxes", H::Id6DumpDate,
       [](const EditFields& f, const EditFields& b) {
         return Boxes(f, B::Id6Year) == Boxes(b, B::Id6Year);
       }},
      {"ID666 emulator", H::Id6Emulator,
       [](const EditFields& f, const EditFields& b) { return f.id666Emulator == b.id666Emulator; }},
      {"tag format", H::Id6TagFormat,
       [](const EditFields& f, const EditFields& b) {
         return f.id666TagFormat == b.id666TagFormat;
       }},
      {"xid6 group", H::Xid6,
       [](const EditFields& f, const EditFields& b) { return f.xid6Absent == b.xid6Absent; }},
      {"track and its suffix", H::Xid6OstTrack,
       [](const EditFields& f, const EditFields& b) {
         return f[B::Xid6OstTrack] == b[B::Xid6OstTrack] &&
                f[B::Xid6OstTrackSuffix] == b[B::Xid6OstTrackSuffix];
       }},
      {"intro", H::Xid6Intro,
       [](const EditFields& f, const EditFields& b) {
         return Boxes(f, B::Xid6IntroH) == Boxes(b, B::Xid6IntroH);
       }},
      {"mute", H::Xid6Mute,
       [](const EditFields& f, const EditFields& b) { return f.mute == b.mute; }},
      {"amplification", H::Xid6Amp,
       [](const EditFields& f, const EditFields& b) { return f[B::Xid6Amp] == b[B::Xid6Amp]; }},
  };
  // Every field of the row differs from the fields shown before.
  RowTexts other;
  other[kColXid6Mute] = u"-O------";
  other[kColXid6Intro] = u"00:00:07";
  other[kColXid6OstTrack] = u"1";
  // Every column left empty also differs from FullFields, whose boxes are all filled, and the
  // empty markers make a free load mark both blocks absent, which the group cases need.
  other[kColId6TagFormat] = u"Binary";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const EditFields before = FullFields();
    EditHolds holds;
    // Each hold is tested both ways: held, the field must keep its value; free, the same load must
    // change it, so a case cannot pass just because the row happens to match.
    holds.Set(c.hold);
    EditFields held = before;
    LoadFields(other, holds, cp(), held);
    EXPECT_TRUE(c.kept(held, before));
    EditFields free = before;
    LoadFields(other, EditHolds(), cp(), free);
    EXPECT_FALSE(c.kept(free, before));
  }
}

TEST_F(EditRulesTest, RowNamingNoItemLeavesAnUnheldGroupWithoutChoice) {
  EditFields f = FullFields();
  RowTexts row;
  row[kColId6Emulator] = u"";
  row[kColId6TagFormat] = u"Layout";
  row[kColXid6Emulator] = u"Emu";
  LoadFields(row, EditHolds(), cp(), f);
  // An empty column and a name matching no item both load as -1, no item chosen.
  EXPECT_EQ(f.id666Emulator, -1);
  EXPECT_EQ(f.id666TagFormat, -1);
  EXPECT_EQ(f.xid6Emulator, -1);
}

TEST_F(EditRulesTest, LoopThatIsNoTimeEmptiesTheLoopCountEvenWhenItIsHeld) {
  struct Case {
    const char* label;
    std::u16string_view loop, count;
    bool countHeld;
    Three loopBoxes;
    std::u16string expectedCount;
  };
  // A loop column that is no time empties the count box whatever its hold, as in "no loop, count
  // held", where the 7 set before the load is lost. With a loop, a held count keeps that 7 and a
  // free one takes the row's 4; with no loop and a free count the column's 4 still loads.
  const Case cases[] = {
      {"no loop, count held", u"", u"", true, {}, u""},
      {"no loop, count not held: the count column still loads", u"", u"4", false, {}, u"4"},
      {"loop, count held", u"00:00:20", u"4", true, {u"0", u"0", u"20"}, u"7"},
      {"loop, count not held", u"00:00:20", u"4", false, {u"0", u"0", u"20"}, u"4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RowTexts row;
    row[kColXid6Loop] = c.loop;
    row[kColXid6LoopCount] = c.count;
    EditHolds holds;
    holds.Set(H::Xid6LoopCount, c.countHeld);
    EditFields f = FullFields();
    f[B::Xid6LoopCount] = u"7";
    LoadFields(row, holds, cp(), f);
    EXPECT_EQ(Boxes(f, B::Xid6LoopH), c.loopBoxes);
    EXPECT_EQ(f[B::Xid6LoopCount], c.expectedCount);
  }
}

// ---------------------------------------------------------------------------
// Store rules

TEST_F(EditRulesTest, DateRuleStoresYearsAfter1900WithoutUpperBounds) {
  struct Case {
    const char* label;
    Three boxes;
    std::u16string column;
    Three after;
  };
  // A refused date gives an empty column and empties all three boxes; an accepted one keeps the
  // boxes as typed and pads month and day to two digits, so month 13 and day 45 pass. Year 1900 is
  // the last year refused.
  const Case cases[] = {
      {"ordinary", {u"2019", u"5", u"11"}, u"2019/05/11", {u"2019", u"5", u"11"}},
      {"first year taken", {u"1901", u"1", u"1"}, u"1901/01/01", {u"1901", u"1", u"1"}},
      {"month 13, day 45", {u"2019", u"13", u"45"}, u"2019/13/45", {u"2019", u"13", u"45"}},
      {"year 1900", {u"1900", u"1", u"1"}, u"", {}},
      {"month 0", {u"2019", u"0", u"1"}, u"", {}},
      {"day missing", {u"2019", u"5", u""}, u"", {}},
      {"year no number", {u"abc", u"5", u"11"}, u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Three boxes = c.boxes;
    EXPECT_EQ(StoreDate(boxes), c.column);
    EXPECT_EQ(boxes, c.after);
  }
}

TEST_F(EditRulesTest, TimeRuleStoresWhenAPartIsAboveZeroAndEmptiesNegativeParts) {
  struct Case {
    const char* label;
    Three boxes;
    std::u16string column;
    Three after;
  };
  // Parts are written with two digits each, an empty part counting as zero, and the column stays
  // empty unless a part is above zero. A negative or unreadable part is emptied in its box while
  // the rest still store, so "negative part" gives 00:01:00; minutes above 59 pass unchecked.
  const Case cases[] = {
      {"hours empty", {u"", u"3", u"5"}, u"00:03:05", {u"", u"3", u"5"}},
      {"all parts", {u"1", u"2", u"3"}, u"01:02:03", {u"1", u"2", u"3"}},
      {"minutes unchecked", {u"0", u"90", u"0"}, u"00:90:00", {u"0", u"90", u"0"}},
      {"all empty", {}, u"", {}},
      {"all zero", {u"0", u"0", u"0"}, u"", {u"0", u"0", u"0"}},
      {"negative part", {u"-5", u"1", u"0"}, u"00:01:00", {u"", u"1", u"0"}},
      {"no number", {u"a", u"", u"1"}, u"00:00:01", {u"", u"", u"1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Three boxes = c.boxes;
    EXPECT_EQ(StoreTime(boxes), c.column);
    EXPECT_EQ(boxes, c.after);
  }
}

TEST_F(EditRulesTest, NumberRulesStoreWhatTheyAcceptAndEmptyTheBoxOtherwise) {
  using Rule = std::u16string (*)(std::u16string&);
  struct Case {
    const char* label;
    Rule rule;
    std::u16string box;
    std::u16string column;  // empty: refused, and the box is emptied
  };
  // An accepted value is written as its column text while the box keeps what was typed, "007"
  // giving column 7; a refused value empties the column and the box. StoreLoopCount refuses counts
  // below 2, StoreFade pads to two digits, and StoreAmp refuses anything below 4096.
  const Case cases[] = {
      {"count zero", StoreCount, u"0", u"0"},
      {"count leading zeros", StoreCount, u"007", u"7"},
      {"count", StoreCount, u"180", u"180"},
      {"count empty", StoreCount, u"", u""},
      {"count negative", StoreCount, u"-1", u""},
      {"count no number", StoreCount, u"3s", u""},
      {"loop count 2", StoreLoopCount, u"2", u"2"},
      {"loop count 99", StoreLoopCount, u"99", u"99"},
      {"loop count 1", StoreLoopCount, u"1", u""},
      {"loop count 0", StoreLoopCount, u"0", u""},
      {"loop count empty", StoreLoopCount, u"", u""},
      {"fade 5", StoreFade, u"5", u"05"},
      {"fade 0", StoreFade, u"0", u"00"},
      {"fade 60", StoreFade, u"60", u"60"},
      {"fade empty", StoreFade, u"", u""},
      {"fade negative", StoreFade, u"-2", u""},
      {"amplification 4096", StoreAmp, u"4096", u"4096"},
      {"amplification 65536", StoreAmp, u"65536", u"65536"},
      {"amplification 4095", StoreAmp, u"4095", u""},
      {"amplification empty", StoreAmp, u"", u""},
      {"amplification no number", StoreAmp, u"x16", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::u16string box = c.box;
    EXPECT_EQ(c.rule(box), c.column);
    // An empty column stands for refusal here, so the box must be empty too; otherwise it keeps
    // its text unchanged.
    EXPECT_EQ(box, c.column.empty() ? u"" : c.box);
  }
}

TEST_F(EditRulesTest, MuteRuleWritesEightCharactersAlways) {
  using Mute = std::array<bool, kMuteVoices>;
  EXPECT_EQ(StoreMute(Mute{true, false, false, false, false, false, false, true}), u"O------O");
  // A default mask gives eight '-', never an empty column.
  EXPECT_EQ(StoreMute(Mute{}), u"--------");
  // Flags the initializer leaves out are false.
  EXPECT_EQ(StoreMute(Mute{false, true, false, true}), u"-O-O----");
}

TEST_F(EditRulesTest, StoreOfLoadedFieldsGivesTheRowBack) {
  EditFields f;
  LoadFields(FullRow(), EditHolds(), cp(), f);
  // StoreFields takes the old row for the columns the boxes do not cover, the file name and full
  // path.
  EXPECT_EQ(StoreFields(f, FullRow()), FullRow());
}

// What the dialog does to a row that is loaded and stored unchanged: the load,
// the time check that follows it, the store. Dates that are no calendar
// dates and lengths of 100 minutes and more come back as they were.
TEST_F(EditRulesTest, LoadCheckAndStoreGiveTheRowBack) {
  struct Case {
    const char* label;
    std::vector<std::pair<int, std::u16string>> cells;  // over FullRow
  };
  const Case cases[] = {
      {"full row", {}},
      {"month 13, day 45 in both blocks",
       {{kColId6DumpDate, u"2019/13/45"}, {kColXid6DumpDate, u"2019/13/45"}}},
      {"30 February", {{kColId6DumpDate, u"2019/02/30"}}},
      {"largest parts the boxes hold", {{kColXid6DumpDate, u"9999/99/99"}}},
      {"first year the store takes", {{kColId6DumpDate, u"1901/01/01"}}},
      {"no dates", {{kColId6DumpDate, u""}, {kColXid6DumpDate, u""}}},
      {"intro of 100 minutes", {{kColXid6Intro, u"01:40:00"}}},
      {"intro past 100 minutes", {{kColXid6Intro, u"01:40:01"}}},
      {"two-hour loop, ten times", {{kColXid6Loop, u"02:00:00"}, {kColXid6LoopCount, u"10"}}},
      {"end of the longest length a field holds", {{kColXid6End, u"09:19:14"}}},
      {"every length long",
       {{kColXid6Intro, u"05:00:00"}, {kColXid6Loop, u"03:59:59"}, {kColXid6End, u"08:00:01"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RowTexts row = FullRow();
    for (const auto& [column, text] : c.cells) row[static_cast<std::size_t>(column)] = text;
    EditFields f;
    LoadFields(row, EditHolds(), cp(), f);
    const EditFields loaded = f;
    // The check runs between load and store, so it must leave loaded lengths alone, even those
    // past 99 minutes or at the 9:19:14 limit.
    CheckXid6Times(f);
    EXPECT_EQ(f, loaded) << "the time check changed a loaded length";
    // The store must also leave every box as loaded, so no rule refuses a value the load produced.
    EXPECT_EQ(StoreFields(f, row), row);
    EXPECT_EQ(f, loaded) << "the store emptied a loaded box";
  }
}

TEST_F(EditRulesTest, StoreRebuildsColumnsOneToThirtyTwoAndKeepsNameAndPath) {
  RowTexts old = FullRow();
  old[kColFileName] = u"kept.spc";
  EditFields f = FullFields();
  f[B::Id6SongTitle] = u"New";
  f.id666Emulator = -1;
  f.id666TagFormat = 1;
  f.xid6Emulator = 8;
  f[B::Xid6Amp] = u"100";
  // Amplification 100 is below 4096, so the store empties both its column and its box; emulator -1
  // stores an empty column, and tag format item 1 stores "Binary".
  const RowTexts row = StoreFields(f, old);

  RowTexts expected = FullRow();
  expected[kColFileName] = u"kept.spc";
  expected[kColId6SongTitle] = u"New";
  expected[kColId6Emulator] = u"";
  expected[kColId6TagFormat] = u"Binary";
  expected[kColXid6Emulator] = u"SNESGT";
  expected[kColXid6Amp] = u"";
  EXPECT_EQ(row, expected);
  EXPECT_EQ(f[B::Xid6Amp], u"");
}

TEST_F(EditRulesTest, BlockMarkedAbsentStoresNothingAndKeepsItsFields) {
  EditFields f = FullFields();
  f.id666Absent = true;
  f[B::Id6Year] = u"1900";  // refused by the date rule, were it read
  f.xid6Absent = true;
  f[B::Xid6Amp] = u"1";
  const EditFields before = f;
  RowTexts expected;
  expected[kColFileName] = u"song.spc";
  expected[kColFullPath] = u"/music/song.spc";
  // A block marked absent writes no column, not its marker either, and its rules do not run: year
  // 1900 and amplification 1 stay in the boxes. Only name and path come from the old row.
  EXPECT_EQ(StoreFields(f, FullRow()), expected);
  EXPECT_EQ(f, before);
}

TEST_F(EditRulesTest, ResetFieldsStoreBothMarkersAndAnUnmutedMask) {
  EditFields f;
  RowTexts expected;
  expected[kColFileName] = u"song.spc";
  expected[kColFullPath] = u"/music/song.spc";
  expected[kColId6Valid] = kPresenceMarker;
  expected[kColXid6Valid] = kPresenceMarker;
  expected[kColXid6Mute] = u"--------";
  // A default EditFields has neither block absent, so both markers are written; its empty boxes
  // give empty columns, and only the mute mask, stored as eight '-', is never empty.
  EXPECT_EQ(StoreFields(f, FullRow()), expected);
}

// ---------------------------------------------------------------------------
// Time check

TEST_F(EditRulesTest, TimeCheckCorrectsTheBoxesAndSumsTheLengths) {
  using Texts = std::vector<std::pair<EditBox, std::u16string>>;
  struct Case {
    const char* label;
    Texts before;
    Xid6Seconds seconds;
    Texts after;  // every box that is not empty after the check
  };
  const Texts introLoopFade = {{B::Xid6IntroM, u"1"},
                               {B::Xid6IntroS, u"30"},
                               {B::Xid6LoopM, u"2"},
                               {B::Xid6LoopCount, u"2"},
                               {B::Xid6Fade, u"10"}};
  const Texts loopTwice = {{B::Xid6IntroM, u"1"}, {B::Xid6LoopS, u"30"}, {B::Xid6LoopCount, u"2"}};
  const Texts noCount = {{B::Xid6IntroM, u"1"}, {B::Xid6LoopS, u"30"}};
  const Texts countOne = {{B::Xid6LoopS, u"30"}, {B::Xid6LoopCount, u"1"}};
  const Texts pastHundredMinutes = {{B::Xid6IntroH, u"1"}, {B::Xid6IntroM, u"50"}};
  const Texts longest = {{B::Xid6EndH, u"9"}, {B::Xid6EndM, u"19"}, {B::Xid6EndS, u"14"}};
  const Texts longestAsParts = {{B::Xid6EndM, u"99"}, {B::Xid6EndS, u"59"}};
  const Texts longestClamped = {
      {B::Xid6IntroH, u"9"}, {B::Xid6IntroM, u"19"}, {B::Xid6IntroS, u"14"}};
  // Play is intro plus loop times count plus end, a missing count or 1 counting once, and fade is
  // the fade box capped at 60: introLoopFade gives 90 + 120 × 2 = 330 and fade 10. Each length is
  // clamped to 33554 seconds, 9:19:14, rewriting its boxes, while parts past 59 under that limit
  // stay as typed; "-0" reads as zero and is kept, while negative and unreadable parts are
  // emptied.
  const Case cases[] = {
      {"empty", {}, {0, 0}, {}},
      {"intro minutes only", {{B::Xid6IntroM, u"1"}}, {60, 0}, {{B::Xid6IntroM, u"1"}}},
      {"loop twice", loopTwice, {120, 0}, loopTwice},
      {"no count counts once", noCount, {90, 0}, noCount},
      {"count 1 counts once and stays", countOne, {30, 0}, countOne},
      {"intro, loop twice and fade", introLoopFade, {330, 10}, introLoopFade},
      {"past 100 minutes stays", pastHundredMinutes, {6600, 0}, pastHundredMinutes},
      {"the longest a field holds stays", longest, {33554, 0}, longest},
      {"parts past 59 stay", longestAsParts, {5999, 0}, longestAsParts},
      {"one second longer than a field holds",
       {{B::Xid6IntroH, u"9"}, {B::Xid6IntroM, u"19"}, {B::Xid6IntroS, u"15"}},
       {33554, 0},
       longestClamped},
      {"ten hours", {{B::Xid6IntroH, u"10"}}, {33554, 0}, longestClamped},
      {"loop of 100 minutes ten times",
       {{B::Xid6LoopH, u"1"}, {B::Xid6LoopM, u"40"}, {B::Xid6LoopCount, u"10"}},
       {60000, 0},
       {{B::Xid6LoopH, u"1"}, {B::Xid6LoopM, u"40"}, {B::Xid6LoopCount, u"10"}}},
      {"negative and unreadable parts emptied",
       {{B::Xid6IntroH, u"-1"}, {B::Xid6IntroM, u"x"}, {B::Xid6IntroS, u"-0"}},
       {0, 0},
       {{B::Xid6IntroS, u"-0"}}},
      {"fade above 60", {{B::Xid6Fade, u"75"}}, {0, 60}, {{B::Xid6Fade, u"60"}}},
      {"fade negative", {{B::Xid6Fade, u"-3"}}, {0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EditFields f;
    // Each case starts from default fields, and expected lists every box that should be non-empty,
    // so the check must not fill any other box.
    for (const auto& [box, text] : c.before) f[box] = text;
    EditFields expected;
    for (const auto& [box, text] : c.after) expected[box] = text;
    const Xid6Seconds seconds = CheckXid6Times(f);
    EXPECT_EQ(seconds.play, c.seconds.play);
    EXPECT_EQ(seconds.fade, c.seconds.fade);
    EXPECT_EQ(f, expected);
  }
}

TEST_F(EditRulesTest, LargestLengthsSumWithoutCap) {
  EditFields f;
  for (EditBox first : {B::Xid6IntroH, B::Xid6LoopH, B::Xid6EndH}) {
    f.Three(first)[0] = u"99";
  }
  f[B::Xid6LoopCount] = u"99";
  f[B::Xid6Fade] = u"99";
  const Xid6Seconds seconds = CheckXid6Times(f);
  // Each 99-hour length is clamped to 33554 seconds before the sum, and the count of 99 multiplies
  // the clamped loop: 33554 × 101 = 3388954 seconds.
  EXPECT_EQ(seconds.play, 33554 + 33554 * 99 + 33554);
  EXPECT_EQ(seconds.fade, 60);
  // Adding the fade's 60 gives 3389014 seconds, 941 hours and 1414 seconds, or 941:23:34; the
  // hours take as many digits as they need.
  EXPECT_EQ(TotalTimeText(std::int64_t{seconds.play} + seconds.fade), u"941:23:34");
}

TEST_F(EditRulesTest, TotalTimeSplitsSecondsIntoHoursMinutesSeconds) {
  struct Case {
    std::int64_t seconds;
    std::u16string_view text;
  };
  // 606060 seconds is 168 hours, 604800 seconds, plus 1260 seconds, which is 21 minutes.
  const Case cases[] = {
      {0, u"00:00:00"},    {340, u"00:05:40"},   {3599, u"00:59:59"},
      {3600, u"01:00:00"}, {60000, u"16:40:00"}, {606060, u"168:21:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(TotalTimeText(c.seconds), c.text);
  }
}

// ---------------------------------------------------------------------------
// Copies and overlays

TEST_F(EditRulesTest, CopyDownCarriesTextsDateAndEmulatorOnly) {
  EditFields f = FullFields();
  f.id666Emulator = -1;
  // Only the five texts, the three date boxes and the emulator are copied, -1 as well; lengths,
  // the mute mask and the boxes only xid6 has keep their values.
  EditFields expected = f;
  CopyId666ToXid6(f);
  expected[B::Xid6SongTitle] = u"Title";
  expected[B::Xid6GameTitle] = u"Game";
  expected[B::Xid6Artist] = u"Artist";
  expected[B::Xid6Dumper] = u"Dumper";
  expected[B::Xid6Comment] = u"Comment";
  expected[B::Xid6Year] = u"2019";
  expected[B::Xid6Month] = u"5";
  expected[B::Xid6Day] = u"11";
  expected.xid6Emulator = -1;
  EXPECT_EQ(f, expected);
}

TEST_F(EditRulesTest, CopyUpCutsTextsAndComputesPlayTimeAndFade) {
  struct Case {
    const char* label;
    std::vector<std::pair<EditBox, std::u16string>> xid6;
    std::vector<std::pair<EditBox, std::u16string>> id666;
  };
  // In "lengths summed" play is 50 + 60 × 3 + 10 = 240 seconds and fade 8 becomes 8000, a thousand
  // times the box. In "play time capped" 6000 × 5 = 30000 seconds is stored as 999, and every text
  // and date part is cut to its ID666 box width.
  const Case cases[] = {
      {"lengths summed",
       {{B::Xid6IntroS, u"50"},
        {B::Xid6LoopM, u"1"},
        {B::Xid6LoopCount, u"3"},
        {B::Xid6EndS, u"10"},
        {B::Xid6Fade, u"8"}},
       {{B::Id6SongTime, u"240"}, {B::Id6FadeLength, u"8000"}}},
      {"play time capped",
       {{B::Xid6LoopH, u"1"}, {B::Xid6LoopM, u"40"}, {B::Xid6LoopCount, u"5"}},
       {{B::Id6SongTime, u"999"}, {B::Id6FadeLength, u"0"}}},
      {"no lengths", {}, {{B::Id6SongTime, u"0"}, {B::Id6FadeLength, u"0"}}},
      {"texts cut to the ID666 lengths",
       {{B::Xid6SongTitle, Repeat(u"t", 40)},
        {B::Xid6Dumper, Repeat(u"d", 20)},
        {B::Xid6Artist, u"Artist"},
        {B::Xid6Year, u"20190"},
        {B::Xid6Month, u"123"}},
       {{B::Id6SongTitle, Repeat(u"t", 32)},
        {B::Id6Dumper, Repeat(u"d", 16)},
        {B::Id6Artist, u"Artist"},
        {B::Id6Year, u"2019"},
        {B::Id6Month, u"12"},
        {B::Id6SongTime, u"0"},
        {B::Id6FadeLength, u"0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EditFields f;
    f.id666Emulator = 4;
    f.xid6Emulator = -1;
    f[B::Id6Comment] = u"old";
    for (const auto& [box, text] : c.xid6) f[box] = text;
    CopyXid6ToId666(f);
    EXPECT_EQ(f.id666Emulator, -1);
    // The copy overwrites even where xid6 is empty: emulator 4 becomes -1 and the comment "old"
    // becomes empty.
    EXPECT_EQ(f[B::Id6Comment], u"");
    for (const auto& [box, text] : c.id666) EXPECT_EQ(f[box], text) << int(box);
  }
}

TEST_F(EditRulesTest, OverlayKeepsTheTargetsTailThroughTheCodePage) {
  struct Case {
    const char* label;
    std::u16string_view source, target, result;
  };
  // The source is kept as text while the target goes through the code page: the target's bytes
  // past the source's encoded length are decoded and appended. In "double-byte" the source fills
  // four of the target's six bytes, leaving its last character; U+00E9 encodes as the one byte '?'
  // and so covers only X.
  const Case cases[] = {
      {"head replaced", u"ABC", u"ABXDEFG", u"ABCDEFG"},
      {"longer source", u"ABCDEFGH", u"XY", u"ABCDEFGH"},
      {"same length", u"ABC", u"XYZ", u"ABC"},
      {"empty source", u"", u"comment", u"comment"},
      {"both empty", u"", u"", u""},
      {"double-byte", u"日本", u"あいう", u"日本う"},
      {"tail the code page lacks", u"A", u"Xé", u"A?"},
      {"source is not converted", u"é", u"XY", u"éY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(OverlayText(c.source, c.target, cp()), c.result);
  }
}

TEST_F(EditRulesTest, OverlaysTouchTheFiveTextsOfTheTargetBlockOnly) {
  EditFields down = FullFields();
  down[B::Id6SongTitle] = u"ABC";
  down[B::Xid6SongTitle] = u"ABXDEFG";
  down[B::Id6Comment] = u"";
  EditFields expected = down;
  // Each ID666 text covers the head of its xid6 text, so "Game" over "Long game" gives "Game
  // game"; the empty comment leaves the xid6 comment as it was.
  OverlayId666OntoXid6(down, cp());
  expected[B::Xid6SongTitle] = u"ABCDEFG";
  expected[B::Xid6GameTitle] = u"Game game";
  expected[B::Xid6Artist] = u"Artistrtist";
  expected[B::Xid6Dumper] = u"Dumperumper";
  EXPECT_EQ(down, expected);

  EditFields up = FullFields();
  up[B::Xid6SongTitle] = Repeat(u"x", 40);
  expected = up;
  // The xid6 texts are at least as long as their ID666 targets, so each replaces its target whole.
  OverlayXid6OntoId666(up, cp());
  // The box's length check, not the overlay, cuts a long result.
  expected[B::Id6SongTitle] = Repeat(u"x", 40);
  expected[B::Id6GameTitle] = u"Long game";
  expected[B::Id6Artist] = u"Long artist";
  expected[B::Id6Dumper] = u"Long dumper";
  expected[B::Id6Comment] = u"Long comment";
  EXPECT_EQ(up, expected);
}

// ---------------------------------------------------------------------------
// Calculators and the length limit

TEST_F(EditRulesTest, AmplificationOffersTheBoxAsAVolume) {
  struct Case {
    std::u16string_view box, offer;
  };
  // The offer is the box over 4096, rounded down, but an empty, unreadable or smaller box offers
  // 16: 70000 gives 17 and 286720 gives 70.
  const Case cases[] = {
      {u"", u"16"},    {u"65536", u"16"}, {u"70000", u"17"},  {u"4095", u"16"},
      {u"4096", u"1"}, {u"loud", u"16"},  {u"286720", u"70"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.box)));
    EXPECT_EQ(AmpDefaultAnswer(c.box), c.offer);
  }
}

TEST_F(EditRulesTest, AmplificationIsTheVolumeTimes4096) {
  struct Case {
    std::u16string_view answer, amp;
  };
  // The answer is multiplied by 4096 with one leading minus allowed; anything unreadable gives
  // 65536, and 1000000 gives 4096000000, past 32 bits.
  const Case cases[] = {
      {u"16", u"65536"},
      {u"8", u"32768"},
      {u"70", u"286720"},
      {u"0", u"0"},
      {u"100", u"409600"},
      {u"word", u"65536"},
      {u"", u"65536"},
      {u"-1", u"-4096"},
      {u"-01", u"-4096"},
      {u"--1", u"65536"},
      {u"1000000", u"4096000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.answer)));
    EXPECT_EQ(AmpFromAnswer(c.answer), c.amp);
  }
  // Cancelling answers with the offer: the box is rounded down to a step.
  EXPECT_EQ(AmpFromAnswer(AmpDefaultAnswer(u"70000")), u"69632");
  EXPECT_EQ(AmpFromAnswer(AmpDefaultAnswer(u"")), u"65536");
}

TEST_F(EditRulesTest, DateOfTodayFillsTheBoxesLikeALoadedDate) {
  // The year is padded to four digits and month and day have no zeros, as DateBoxesOf loads them.
  EXPECT_EQ(DateBoxTexts(Date{2019, 5, 11}), (Three{u"2019", u"5", u"11"}));
  EXPECT_EQ(DateBoxTexts(Date{999, 12, 1}), (Three{u"0999", u"12", u"1"}));
}

TEST_F(EditRulesTest, BoxLengthCountsCharactersAndKeepsSurrogatePairsWhole) {
  struct Case {
    const char* label;
    std::u16string text;
    std::size_t max;
    std::u16string cut;
  };
  const std::u16string smile = u"\U0001F600";
  // max counts UTF-16 units, one per kanji, but a surrogate pair is kept or dropped whole, and a
  // high surrogate left alone at the end is dropped even when the text fits. "no half surrogate
  // pair" keeps only "a", since the pair would take units 2 and 3.
  const Case cases[] = {
      {"fits", u"abc", 32, u"abc"},
      {"exactly", Repeat(u"a", 32), 32, Repeat(u"a", 32)},
      {"40 letters", Repeat(u"a", 40), 32, Repeat(u"a", 32)},
      {"kanji count one each", Repeat(u"亜", 40), 32, Repeat(u"亜", 32)},
      {"no half surrogate pair", u"a" + smile + u"b", 2, u"a"},
      {"pair that fits", u"a" + smile + u"b", 3, u"a" + smile},
      {"first half alone at the end of a text that fits", u"ab" + smile.substr(0, 1), 32, u"ab"},
      {"empty", u"", 2, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(CutToBoxLength(c.text, c.max), c.cut);
  }
}

TEST_F(EditRulesTest, EachBoxHoldsAsMuchAsItsTagFieldOrItsPartOfADateOrLength) {
  // Text boxes take their tag field's width, and date and length parts their digits: 4 for a year,
  // 2 for month, day, hours, seconds, loop count and fade, 3 for song time, 5 for fade length, 7
  // for amplification.
  const struct {
    EditBox box;
    std::uint16_t width;
  } cases[] = {
      {EditBox::Id6SongTitle, 32},      {EditBox::Id6Dumper, 16},  {EditBox::Id6Year, 4},
      {EditBox::Id6Month, 2},           {EditBox::Id6SongTime, 3}, {EditBox::Id6FadeLength, 5},
      {EditBox::Xid6Comment, 255},      {EditBox::Xid6Day, 2},     {EditBox::Xid6CopyrightYear, 4},
      {EditBox::Xid6OstTrackSuffix, 1}, {EditBox::Xid6LoopH, 2},   {EditBox::Xid6LoopCount, 2},
      {EditBox::Xid6EndS, 2},           {EditBox::Xid6Fade, 2},    {EditBox::Xid6Amp, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.box));
    EXPECT_EQ(kEditBoxMaxLength[Index(c.box)], c.width);
  }
}

}  // namespace
}  // namespace quenda
