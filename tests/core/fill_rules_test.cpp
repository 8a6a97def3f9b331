/*
 * Tests the rules that turn a fill dialog's inputs into cell text: how the field table links to
 * the list's columns, what FillText gives for each input kind, and ThroughCodePage. Most tests use
 * the Date, Time and Line helpers to build a FillInputs with only the relevant members set.
 * ExpectTexts then compares FillText's result case by case, under each case's label.
 */
#include "tags/fill_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quenda {
namespace {

// Keeps each UTF-16 unit below 0x80 as its byte and turns every other unit into '?', so a failing
// non-ASCII result still prints legibly in the gtest message.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// One table row: a label for SCOPED_TRACE, the inputs, and the exact text FillText must return for
// them.
struct Case {
  const char* label;
  FillInputs in;
  std::u16string expected;
};

// Every case goes through the same input kind; FillText is called a second time only to print its
// result narrowed.
void ExpectTexts(FillInput input, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FillText(input, c.in), c.expected) << Narrow(FillText(input, c.in));
  }
}

// Sets only the three date boxes; all other members keep their default values, as in Time and
// Line.
FillInputs Date(std::u16string y, std::u16string m, std::u16string d) {
  FillInputs in;
  in.year = std::move(y);
  in.month = std::move(m);
  in.day = std::move(d);
  return in;
}

FillInputs Time(std::u16string h, std::u16string m, std::u16string s) {
  FillInputs in;
  in.hours = std::move(h);
  in.minutes = std::move(m);
  in.seconds = std::move(s);
  return in;
}

FillInputs Line(std::u16string text) {
  FillInputs in;
  in.text = std::move(text);
  return in;
}

// For every field k, its column must lie strictly between the file name and full path columns, and
// its caption must match that column's. A positive maxLength must go with exactly those inputs
// that use a text line.
TEST(FillFieldsTest, EveryFieldFillsTheColumnOfTheSameCaption) {
  for (int k = 0; k < kFillFieldCount; ++k) {
    SCOPED_TRACE(k);
    const FillField& field = kFillFields[static_cast<std::size_t>(k)];
    const int column = FillColumn(k);
    ASSERT_GT(column, kColFileName);
    ASSERT_LT(column, kColFullPath);
    // The list writes the xid6 marker's caption without a colon.
    if (column == kColXid6Valid) {
      EXPECT_EQ(field.caption, u"XID6:有効");
    } else {
      EXPECT_EQ(field.caption, kColumns[static_cast<std::size_t>(column)].caption);
    }
    EXPECT_EQ(field.maxLength > 0, UsesTextLine(field.input));
  }
  // Spot checks of single entries by index, so any reordering of kFillFields breaks these lines.
  EXPECT_EQ(kFillFields[4].maxLength, 16);
  EXPECT_EQ(kFillFields[15].maxLength, 256);
  EXPECT_EQ(kFillFields[31].input, FillInput::Amplification);
}

TEST(FillTextTest, TextLineIsWrittenAsTyped) {
  ExpectTexts(FillInput::Text, {
                                   {"empty", Line(u""), u""},
                                   {"kanji", Line(u"亜細亜"), u"亜細亜"},
                                   {"not a number", Line(u"abc"), u"abc"},
                                   {"spaces kept", Line(u" 1 "), u" 1 "},
                               });
}

TEST(FillTextTest, ChoicesGiveTheirNames) {
  FillInputs in;
  in.tagPresent = 0;
  // Presence is inverted: choice 0 gives the marker and choice 1 gives nothing.
  EXPECT_EQ(FillText(FillInput::TagPresent, in), kPresenceMarker);
  in.tagPresent = 1;
  EXPECT_EQ(FillText(FillInput::TagPresent, in), u"");

  const char16_t* emulators[] = {u"Unknown",  u"ZSNES",   u"SNES9X",   u"ZST2SPC", u"ETC",
                                 u"SNEShout", u"ZSNES/W", u"SNES9Xpp", u"SNESGT"};
  // Codes 0 through 8 index the emulator names in table order.
  for (int code = 0; code < 9; ++code) {
    SCOPED_TRACE(code);
    in.emulator = code;
    EXPECT_EQ(FillText(FillInput::Emulator, in), emulators[code]);
  }
  in.tagFormat = 0;
  EXPECT_EQ(FillText(FillInput::TagFormat, in), u"Text");
  in.tagFormat = 1;
  EXPECT_EQ(FillText(FillInput::TagFormat, in), u"Binary");
}

TEST(FillTextTest, ChoiceOutsideItsItemsGivesNothing) {
  FillInputs in;
  in.emulator = 9;  // "Text" follows the emulators in the name table
  EXPECT_EQ(FillText(FillInput::Emulator, in), u"");
  in.emulator = -1;
  EXPECT_EQ(FillText(FillInput::Emulator, in), u"");
  in.tagFormat = 2;  // "Unknown" is never offered
  EXPECT_EQ(FillText(FillInput::TagFormat, in), u"");
}

// Worked: month "5" becomes "05", and "0800" reads as 800 and is padded back to four digits. Month
// 13 and day 40 pass, since no calendar check is made. Any part that is empty, non-numeric, zero
// or negative empties the whole text.
TEST(FillTextTest, DateNeedsAllThreeAboveZero) {
  ExpectTexts(FillInput::Date,
              {
                  {"padded", Date(u"2019", u"5", u"11"), u"2019/05/11"},
                  {"leading zeros read", Date(u"0800", u"01", u"02"), u"0800/01/02"},
                  {"no calendar check", Date(u"2019", u"13", u"40"), u"2019/13/40"},
                  {"day empty", Date(u"2019", u"5", u""), u""},
                  {"month not a number", Date(u"2019", u"x", u"1"), u""},
                  {"year zero", Date(u"0", u"5", u"11"), u""},
                  {"negative day", Date(u"2019", u"5", u"-1"), u""},
                  {"all empty", Date(u"", u"", u""), u""},
              });
}

// Unlike the date, an empty or non-numeric box counts as 0. A negative value keeps its sign inside
// the two-digit width, as printf's zero padding does, so "-01" minutes and "-1" hours both give
// "-1". A lone "-" reads as 0.
TEST(FillTextTest, TimeCountsMissingPartsAsZero) {
  ExpectTexts(FillInput::Time, {
                                   {"all empty", Time(u"", u"", u""), u"00:00:00"},
                                   {"hours empty", Time(u"", u"3", u"5"), u"00:03:05"},
                                   {"no range check", Time(u"99", u"99", u"99"), u"99:99:99"},
                                   {"letters", Time(u"ab", u"1", u"x"), u"00:01:00"},
                                   {"a real minus one", Time(u"-1", u"0", u"0"), u"-1:00:00"},
                                   {"minus one with a zero", Time(u"0", u"-01", u"0"), u"00:-1:00"},
                                   {"a lone minus", Time(u"-", u"0", u"0"), u"00:00:00"},
                               });
}

// Hours and minutes are set in each case but never appear in the result; an empty seconds box
// gives "00".
TEST(FillTextTest, SecondsAloneReadOnlyTheSecondsBox) {
  ExpectTexts(FillInput::Seconds, {
                                      {"seven", Time(u"1", u"2", u"7"), u"07"},
                                      {"empty", Time(u"1", u"2", u""), u"00"},
                                      {"two digits", Time(u"", u"", u"59"), u"59"},
                                  });
}

TEST(FillTextTest, MuteMarksEachVoiceFromVoiceZero) {
  // Builds inputs with the listed voice indexes muted; each index must be below the size of muted.
  auto muted = [](std::initializer_list<int> voices) {
    FillInputs in;
    for (int v : voices) in.muted[static_cast<std::size_t>(v)] = true;
    return in;
  };
  // Character i of the result stands for voice i, "O" for muted and "-" for playing, always eight
  // characters.
  ExpectTexts(FillInput::Mute, {
                                   {"none", muted({}), u"--------"},
                                   {"first and third", muted({0, 2}), u"O-O-----"},
                                   {"first and last", muted({0, 7}), u"O------O"},
                                   {"all", muted({0, 1, 2, 3, 4, 5, 6, 7}), u"OOOOOOOO"},
                               });
}

// The typed number is multiplied by 4096: 16 gives 65536, 99 gives 405504 and -1 gives -4096. An
// empty or non-numeric line falls back to the result for 16.
TEST(FillTextTest, AmplificationIsAFactorOf4096) {
  ExpectTexts(FillInput::Amplification, {
                                            {"sixteen", Line(u"16"), u"65536"},
                                            {"eight", Line(u"8"), u"32768"},
                                            {"one", Line(u"1"), u"4096"},
                                            {"ninety-nine", Line(u"99"), u"405504"},
                                            {"zero", Line(u"0"), u"0"},
                                            {"empty", Line(u""), u"65536"},
                                            {"letters", Line(u"ab"), u"65536"},
                                            {"minus one", Line(u"-1"), u"-4096"},
                                        });
}

// Text goes out to CP932 and comes back; characters the code page can encode survive, and the
// others become '?'.
TEST(ThroughCodePageTest, KeepsWhatTheCodePageHoldsAndReplacesTheRest) {
  // Named returns an owning pointer that may be null, so the test stops if CP932 is not available.
  const std::unique_ptr<CodePage> cp = CodePage::Named("CP932");
  ASSERT_TRUE(cp);
  struct RoundTrip {
    const char* label;
    std::u16string text;
    std::u16string expected;
  };
  // The emoji is one character outside the BMP, made of two UTF-16 units, yet it comes back as a
  // single '?'.
  const RoundTrip cases[] = {
      {"ascii", u"Song 1", u"Song 1"},
      {"marker", u"○", u"○"},
      {"kana and kanji", u"曲名テスト", u"曲名テスト"},
      {"hangul", u"a한b", u"a?b"},
      {"emoji", u"x\U0001F600", u"x?"},
      {"empty", u"", u""},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ThroughCodePage(c.text, *cp), c.expected);
  }
}

}  // namespace
}  // namespace quenda
