/*
 * Tests the pattern language that builds a file name from a row's tag texts and reads tag values
 * back out of a file-name stem. The helpers let tests name fields by their text: each is looked up
 * for its index in the NameFields table, which is the index that pattern parts and matches carry.
 * Parsed unwraps ParseNamePattern's variant for patterns that must be valid, while the refusal
 * test inspects the PatternError directly. Each test exercises one path: field table consistency,
 * parsing into parts, refusals with their position, matching a stem with MatchName, and building a
 * name through BuildStem and PortableFileName.
 */
#include "naming/name_pattern.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "naming/file_names.h"
#include "text/utf.h"

namespace quenda {
namespace {

using Cells = std::initializer_list<std::pair<int, std::u16string_view>>;

// Searches the table in order and returns the field's position in it. On an unknown name it
// records a non-fatal failure and returns -1 so the test can go on, which makes its later
// comparison fail as well.
int FieldIndex(std::u16string_view name) {
  const auto fields = NameFields();
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (fields[f].name == name) return static_cast<int>(f);
  }
  ADD_FAILURE() << "no field " << Utf16ToUtf8(name);
  return -1;
}

// A field part holds the field's index, its digit count (0 when the pattern gives none) and no
// text. For example, Field(u"track", 2) stands for "%track:2%".
NamePart Field(std::u16string_view name, int digits = 0) {
  return {FieldIndex(name), digits, {}};
}

// Index -1 marks a literal. Its text is what the name holds, with "%%" already reduced to one
// percent sign.
NamePart Literal(std::u16string_view text) {
  return {-1, 0, std::u16string(text)};
}

// On a PatternError this records the message and returns an empty pattern. Later expectations then
// fail, where std::get on the wrong alternative would throw bad_variant_access.
NamePattern Parsed(std::u16string_view text) {
  auto parsed = ParseNamePattern(text);
  if (const auto* error = std::get_if<PatternError>(&parsed)) {
    ADD_FAILURE() << Utf16ToUtf8(text) << ": " << Utf16ToUtf8(error->message);
    return {};
  }
  return std::get<NamePattern>(std::move(parsed));
}

// Only the given columns are set; every other cell keeps its default empty text.
RowTexts Row(Cells cells) {
  RowTexts row;
  for (const auto& [column, text] : cells) row[static_cast<std::size_t>(column)] = text;
  return row;
}

// The name a pattern gives a row: stem, made portable, and the row's own
// extension.
std::u16string NameFor(std::u16string_view pattern, const RowTexts& row,
                       char16_t replacement = u'_') {
  // The extension comes from the row's file-name cell, not from the pattern. So "old.name.SP1"
  // keeps ".SP1", and "noext" gets no extension at all.
  return PortableFileName(BuildStem(Parsed(pattern), row),
                          SplitFileName(row[kColFileName]).extension, replacement);
}

// Each field's columns are of the form its kind reads and writes, so a slip
// in the table (a number field on a text column) shows here.
TEST(NamePatternTest, FieldsNameColumnsOfTheirKind) {
  for (const NameField& field : NameFields()) {
    SCOPED_TRACE(Utf16ToUtf8(field.name));
    EXPECT_FALSE(field.label.empty());
    // A negative column means the field has no column in that block, and it is skipped.
    for (const int column : {field.id666Column, field.xid6Column}) {
      if (column < 0) continue;
      const ColumnForm form = Column(column).form;
      switch (field.kind) {
        case NameFieldKind::Text:
          EXPECT_EQ(form, ColumnForm::Text);
          break;
        case NameFieldKind::Number:
          EXPECT_EQ(form, ColumnForm::Number);
          EXPECT_GT(field.maxValue, 0);
          break;
        case NameFieldKind::Date:
          EXPECT_EQ(form, ColumnForm::Date);
          break;
        // Only Abbreviation and Skip fields fall here, and they must name no column.
        default:
          ADD_FAILURE() << "a field that writes nothing names a column";
      }
    }
    // Checked both ways: every field that writes must name a column, and no field that writes
    // nothing may name one.
    const bool writes =
        field.kind != NameFieldKind::Abbreviation && field.kind != NameFieldKind::Skip;
    EXPECT_EQ(writes, field.id666Column >= 0 || field.xid6Column >= 0);
    // Of a field's two columns, the first must lie in the ID666 block and the second in the xid6
    // block.
    if (field.id666Column >= 0 && field.xid6Column >= 0) {
      EXPECT_EQ(Column(field.id666Column).block, ColumnBlock::Id666);
      EXPECT_EQ(Column(field.xid6Column).block, ColumnBlock::Xid6);
    }
  }
  for (const NamePreset& preset : NamePresets()) {
    SCOPED_TRACE(Utf16ToUtf8(preset.pattern));
    EXPECT_TRUE(std::holds_alternative<NamePattern>(ParseNamePattern(preset.pattern)));
  }
  // The first preset is the one the matching and building tests below also use.
  EXPECT_EQ(NamePresets()[0].pattern, u"%abbr%-%track:2%");
}

TEST(NamePatternTest, PatternsParseIntoFieldsAndLiterals) {
  const struct {
    std::u16string_view text;
    std::vector<NamePart> parts;
  } cases[] = {
      {u"%abbr%-%track:2%", {Field(u"abbr"), Literal(u"-"), Field(u"track", 2)}},
      {u"%game% - %track% %title%",
       {Field(u"game"), Literal(u" - "), Field(u"track"), Literal(u" "), Field(u"title")}},
      // A literal percent sign joins the text around it.
      {u"100%% %title%", {Literal(u"100% "), Field(u"title")}},
      {u"%title%%%", {Field(u"title"), Literal(u"%")}},
      {u"%TITLE% %Year:4%", {Field(u"title"), Literal(u" "), Field(u"year", 4)}},
      {u"%skip% %skip%%disc:9%",
       {Field(u"skip"), Literal(u" "), Field(u"skip"), Field(u"disc", 9)}},
      {u"曲 %title%", {Literal(u"曲 "), Field(u"title")}},
  };
  // Parts are compared whole, so adjacent literal text must arrive as one part, for example "100%
  // " rather than "100%" and " ". Field names match in any case ("%TITLE%"), and only skip may
  // appear more than once.
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    EXPECT_EQ(Parsed(c.text).parts, c.parts);
  }
}

// A position counts UTF-16 units from the pattern's start. In "%title:2%" it is 6, the colon; in
// "%name%" it is 1, where the name starts; for a repeat it is 8, the percent sign opening the
// second field.
TEST(NamePatternTest, BadPatternsAreRefusedWithWhereAndWhy) {
  using P = PatternProblem;
  const struct {
    std::u16string_view text;
    std::size_t position;
    PatternProblem problem;
  } cases[] = {
      {u"", 0, P::Empty},
      {u"%title", 0, P::Unclosed},
      {u"%title% 50%", 10, P::Unclosed},
      {u"%name%", 1, P::UnknownField},
      {u"%%title%", 7, P::Unclosed},         // "%%" is a percent sign; the last one opens
      {u"50% %title%", 3, P::UnknownField},  // "% " read as a field named " "
      {u"%title:2%", 6, P::DigitsOnNonNumber},
      {u"%track:0%", 6, P::BadDigits},
      {u"%track:10%", 6, P::BadDigits},
      {u"%track:%", 6, P::BadDigits},
      {u"%track:x%", 6, P::BadDigits},
      {u"%title% %title%", 8, P::RepeatedField},
      {u"%track% %track:2%", 8, P::RepeatedField},
      {u"abc", 0, P::NoField},
      {u"%%", 0, P::NoField},
      {u"a/%title%", 1, P::ForbiddenCharacter},
      {u"%title%\\b", 7, P::ForbiddenCharacter},
      {u"%title%\t", 7, P::ForbiddenCharacter},
  };
  // Every refusal must give a problem, a position and a message that is not empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    const auto parsed = ParseNamePattern(c.text);
    const auto* error = std::get_if<PatternError>(&parsed);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->problem, c.problem);
    EXPECT_EQ(error->position, c.position);
    EXPECT_FALSE(error->message.empty());
  }
  // "%title%" is 7 units, so padding with kMaxPatternLength - 7 'x' reaches the limit exactly and
  // still parses. One more unit is refused as TooLong, at the first position past the limit.
  const std::u16string longest = u"%title%" + std::u16string(kMaxPatternLength - 7, u'x');
  EXPECT_TRUE(std::holds_alternative<NamePattern>(ParseNamePattern(longest)));
  const auto tooLong = std::get<PatternError>(ParseNamePattern(longest + u"x"));
  EXPECT_EQ(tooLong.problem, P::TooLong);
  EXPECT_EQ(tooLong.position, kMaxPatternLength);

  // The window names the field it does not know.
  const auto unknown = std::get<PatternError>(ParseNamePattern(u"%titel%"));
  // The message quotes the unknown field as written, percent signs included, between corner
  // brackets.
  EXPECT_NE(unknown.message.find(u"「%titel%」"), std::u16string::npos)
      << Utf16ToUtf8(unknown.message);
}

// Each case gives a pattern, a stem and the values expected, in pattern order. Numbers come back
// without leading zeros ("007" gives "7"), and dates come back as year/month/day with two-digit
// parts. abbr and skip produce no value. In "0123", the track takes "12" so that the title still
// gets "3".
TEST(NamePatternTest, NamesMatchByFieldKind) {
  using Matches = std::optional<std::vector<std::pair<std::u16string_view, std::u16string>>>;
  const struct {
    const char* label;
    std::u16string_view pattern;
    std::u16string_view stem;
    Matches found;
  } cases[] = {
      {"text fields take the shortest text", u"%game% - %title%", u"A - B - C",
       Matches{{{u"game", u"A"}, {u"title", u"B - C"}}}},
      {"numbers in decimal", u"%track% %title%", u"007 Intro",
       Matches{{{u"track", u"7"}, {u"title", u"Intro"}}}},
      {"a number is not split", u"%track%%title%", u"01Intro",
       Matches{{{u"track", u"1"}, {u"title", u"Intro"}}}},
      {"a number gives way to what follows", u"%track%%title%", u"0123",
       Matches{{{u"track", u"12"}, {u"title", u"3"}}}},
      {"numbers are digits only", u"%track% %title%", u"A1 Intro", std::nullopt},
      {"full-width digits are no number", u"%track%", u"０１", std::nullopt},
      {"no number zero", u"%track%", u"00", std::nullopt},
      {"no track past 255", u"%track%", u"256", std::nullopt},
      {"a year up to 65535", u"%year%-%disc%", u"1994-2",
       Matches{{{u"year", u"1994"}, {u"disc", u"2"}}}},
      {"the archives' naming", u"%abbr%-%track:2%", u"abc-01", Matches{{{u"track", u"1"}}}},
      {"an abbreviation with dashes", u"%abbr%-%track:2%", u"abc-def-12",
       Matches{{{u"track", u"12"}}}},
      {"the archives' naming needs its dash", u"%abbr%-%track:2%", u"abc01", std::nullopt},
      {"skip takes anything, also nothing", u"%skip%%track% %title%", u"05 X",
       Matches{{{u"track", u"5"}, {u"title", u"X"}}}},
      {"skip between fields", u"%title% %skip% %track%", u"Song (live) 3",
       Matches{{{u"title", u"Song"}, {u"track", u"3"}}}},
      {"dates as the list shows them", u"%title% (%date%)", u"Song (2019-05-11)",
       Matches{{{u"title", u"Song"}, {u"date", u"2019/05/11"}}}},
      {"a date with dots and single digits", u"%date% %title%", u"2019.5.1 X",
       Matches{{{u"date", u"2019/05/01"}, {u"title", u"X"}}}},
      {"no date that is none", u"%date%", u"2019-02-30", std::nullopt},
      {"a text field needs a character", u"%title%-%artist%", u"-x", std::nullopt},
      {"nothing matches an empty stem", u"%title%", u"", std::nullopt},
      {"literals match exactly", u"Track %track%", u"track 01", std::nullopt},
      {"the whole stem", u"%track% %title%", u"01 A ",
       Matches{{{u"track", u"1"}, {u"title", u"A "}}}},
      {"adjacent text fields", u"%title%%comment%", u"ab",
       Matches{{{u"title", u"a"}, {u"comment", u"b"}}}},
      {"never half of a surrogate pair", u"%title%%comment%", u"\U0001F600x",
       Matches{{{u"title", u"\U0001F600"}, {u"comment", u"x"}}}},
      {"xid6 fields", u"%ost% - %disc%-%track:2% %publisher%", u"OST - 2-05 Maker",
       Matches{{{u"ost", u"OST"}, {u"disc", u"2"}, {u"track", u"5"}, {u"publisher", u"Maker"}}}},
      {"a percent sign", u"%title% 100%%", u"Song 100%", Matches{{{u"title", u"Song"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // ASSERT_EQ ends the test when a case matches where none was expected, or the other way round,
    // before *found could be read.
    const auto found = MatchName(Parsed(c.pattern), c.stem);
    ASSERT_EQ(found.has_value(), c.found.has_value());
    if (!found) continue;
    std::vector<NameMatch> expected;
    // Expected values are rebuilt with field indexes, since MatchName reports fields by their
    // position in the table.
    for (const auto& [name, text] : *c.found) expected.push_back({FieldIndex(name), text});
    EXPECT_EQ(*found, expected);
  }
}

// A name that almost matches a pattern of many fields is given up in time:
// without remembering what failed, this takes some hundred million steps.
TEST(NamePatternTest, ANearMissCostsLittle) {
  // Five text fields joined by 'a' and closed by 'b'. A stem of 250 'a' with no 'b' can never
  // match, yet each field could end at many places.
  const NamePattern pattern = Parsed(u"%title%a%artist%a%comment%a%game%a%dumper%b");
  EXPECT_EQ(MatchName(pattern, std::u16string(250, u'a')), std::nullopt);
}

// Texts are preferred from xid6, falling back to ID666 when the xid6 cell is empty. Digits pad a
// number but never cut it ("123" stays whole), and a missing field gives nothing, not even its
// padding. Each forbidden character, and each dot or space at the name's end, becomes the
// replacement. A device word, before any inner dot, gets the replacement appended. The
// abbreviation comes from the file name "abc-7"; for "song.spc" it is the folder's name instead.
TEST(NamePatternTest, NamesAreBuiltFromTheRowsTags) {
  const struct {
    const char* label;
    std::u16string_view pattern;
    RowTexts row;
    std::u16string_view name;
    char16_t replacement = u'_';
  } cases[] = {
      {"padded number", u"%track:2% %title%",
       Row({{kColFileName, u"x.spc"}, {kColXid6OstTrack, u"3"}, {kColId6SongTitle, u"Song"}}),
       u"03 Song.spc"},
      {"a number longer than its digits", u"%track:2%",
       Row({{kColFileName, u"x.spc"}, {kColXid6OstTrack, u"123"}}), u"123.spc"},
      {"the xid6 text before the ID666 one", u"%title%",
       Row({{kColFileName, u"x.spc"},
            {kColId6SongTitle, u"Cut short"},
            {kColXid6SongTitle, u"Cut short no more"}}),
       u"Cut short no more.spc"},
      {"the ID666 text where the xid6 one is empty", u"%game% - %title%",
       Row({{kColFileName, u"x.spc"}, {kColId6GameTitle, u"G"}, {kColXid6SongTitle, u"T"}}),
       u"G - T.spc"},
      {"a missing field gives nothing, not even padding", u"%track:2%-%title%",
       Row({{kColFileName, u"x.spc"}, {kColId6SongTitle, u"Song"}}), u"-Song.spc"},
      {"characters no name holds", u"%title%",
       Row({{kColFileName, u"x.spc"}, {kColId6SongTitle, u"a/b\\c:d*e?f\"g<h>i|j\tk"}}),
       u"a_b_c_d_e_f_g_h_i_j_k.spc"},
      {"a replacement of the user's", u"%title%",
       Row({{kColFileName, u"x.spc"}, {kColId6SongTitle, u"A/B"}}), u"A＿B.spc", u'＿'},
      {"an unpaired surrogate", u"%title%",
       Row({{kColFileName, u"x.spc"}, {kColId6SongTitle, u"a\xD800z"}}), u"a_z.spc"},
      {"dates with dashes", u"%date% %title%",
       Row({{kColFileName, u"x.spc"}, {kColId6DumpDate, u"2019/05/11"}, {kColId6SongTitle, u"S"}}),
       u"2019-05-11 S.spc"},
      {"the extension kept", u"%title%",
       Row({{kColFileName, u"old.name.SP1"}, {kColId6SongTitle, u"New"}}), u"New.SP1"},
      {"dots and spaces at a name's end", u"%title%",
       Row({{kColFileName, u"noext"}, {kColId6SongTitle, u"End. ."}}), u"End___"},
      {"a device name", u"%title%", Row({{kColFileName, u"x.spc"}, {kColId6SongTitle, u"CON"}}),
       u"CON_.spc"},
      {"a device name in any case, with spaces", u"%title%",
       Row({{kColFileName, u"x.spc"}, {kColId6SongTitle, u"nul "}}), u"nul _.spc"},
      {"a numbered device", u"%title%",
       Row({{kColFileName, u"x.spc"}, {kColId6SongTitle, u"Com1"}}), u"Com1_.spc"},
      {"a device name before an inner dot", u"%title%",
       Row({{kColFileName, u"x.spc"}, {kColId6SongTitle, u"aux.mix"}}), u"aux_.mix.spc"},
      {"a longer word is no device", u"%title%",
       Row({{kColFileName, u"x.spc"}, {kColId6SongTitle, u"CONSOLE"}}), u"CONSOLE.spc"},
      {"the abbreviation from the file name", u"%abbr%-%track:2%",
       Row({{kColFileName, u"abc-7.spc"},
            {kColFullPath, u"/m/Set/abc-7.spc"},
            {kColXid6OstTrack, u"7"}}),
       u"abc-07.spc"},
      {"the abbreviation from the folder", u"%abbr%-%track:2%",
       Row({{kColFileName, u"song.spc"},
            {kColFullPath, u"/m/Some Set/song.spc"},
            {kColXid6OstTrack, u"12"}}),
       u"Some Set-12.spc"},
      {"skip gives nothing", u"%skip%%title%",
       Row({{kColFileName, u"x.spc"}, {kColId6SongTitle, u"T"}}), u"T.spc"},
  };
  // Each name is built with the case's own replacement, or '_' when the case gives none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(NameFor(c.pattern, c.row, c.replacement), c.name);
  }
}

// The extension starts at the last dot. A name whose only dot leads it (".spc") is all stem, and a
// trailing dot alone is an extension ("a." gives ".").
TEST(NamePatternTest, FileNamesSplitAndReplacementsAreChecked) {
  const struct {
    std::u16string_view name, stem, extension;
  } splits[] = {
      {u"a.spc", u"a", u".spc"}, {u"a.b.sp1", u"a.b", u".sp1"}, {u".spc", u".spc", u""},
      {u"noext", u"noext", u""}, {u"a.", u"a", u"."},
  };
  for (const auto& s : splits) {
    SCOPED_TRACE(Utf16ToUtf8(s.name));
    const FileNameParts parts = SplitFileName(s.name);
    EXPECT_EQ(parts.stem, s.stem);
    EXPECT_EQ(parts.extension, s.extension);
  }
  // The full-width low line is accepted. Path separators, characters that no name holds, dot,
  // space, NUL, newline and a lone surrogate are refused.
  for (const char16_t good : {u'_', u'-', u'＿', u'~'}) EXPECT_TRUE(IsValidReplacement(good));
  for (const char16_t bad : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|', u'.', u' ',
                             u'\0', u'\n', char16_t{0xD800}})
    EXPECT_FALSE(IsValidReplacement(bad)) << static_cast<int>(bad);
}

}  // namespace
}  // namespace quenda
