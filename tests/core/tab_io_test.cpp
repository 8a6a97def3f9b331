// The tab-separated export and import, and the safe saving every export
// goes through.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/tab_export.h"
#include "failing_ops.h"
#include "intake/import_file.h"
#include "intake/tab_import.h"
#include "io/safe_replace.h"
#include "spc_image.h"
#include "text/codepage.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Every column filled with a text that fits its import width, so that an
// export read back gives it again.
RowTexts FullRow(std::u16string_view path) {
  RowTexts t;
  t[kColFileName] = u"song.spc";
  t[kColId6Valid] = u"○";
  t[kColId6SongTitle] = u"曲名 テスト";
  // Holds both a comma and quotes, so the export wraps it in quotes and doubles each inner quote.
  t[kColId6GameTitle] = u"Game, \"Quoted\" Edition";
  t[kColId6Artist] = u"作曲者";
  t[kColId6Dumper] = u"ダンパー";
  t[kColId6Comment] = u"ｶﾀｶﾅ comment";
  t[kColId6DumpDate] = u"2024/01/31";
  t[kColId6SongTime] = u"300";
  t[kColId6FadeLength] = u"10000";
  // The emulator and tag format columns hold names that the export writes as positions: SNES9X,
  // Binary and SNESGT appear as 2, 1 and 8 in the expected line below.
  t[kColId6Emulator] = u"SNES9X";
  t[kColId6TagFormat] = u"Binary";
  t[kColXid6Valid] = u"○";
  t[kColXid6SongTitle] = std::u16string(120, u'表');  // 240 bytes, within 256
  t[kColXid6GameTitle] = u"ゲーム名";
  t[kColXid6Artist] = u"\"Artist\"";
  t[kColXid6Dumper] = u"dumper";
  t[kColXid6Comment] = u"a,b,c";
  t[kColXid6DumpDate] = u"2023/12/01";
  t[kColXid6Emulator] = u"SNESGT";
  t[kColXid6OstTitle] = u"サントラ";
  t[kColXid6Publisher] = u"発売元";
  t[kColXid6CopyrightYear] = u"1995";
  t[kColXid6OstDisc] = u"2";
  t[kColXid6OstTrack] = u"15";
  t[kColXid6OstTrackSuffix] = u"a";
  t[kColXid6Intro] = u"00:01:15";
  t[kColXid6Loop] = u"00:02:00";
  t[kColXid6LoopCount] = u"2";
  t[kColXid6End] = u"00:00:10";
  t[kColXid6Fade] = u"05";
  t[kColXid6Mute] = u"O-O-----";
  t[kColXid6Amp] = u"1234567";
  // The full path and the file name are never exported; the full path only tells rows apart.
  t[kColFullPath] = path;
  return t;
}

// A row as a file without tags gives it: every tag column empty.
RowTexts BareRow(std::u16string_view path) {
  RowTexts t;
  t[kColFileName] = u"bare.spc";
  t[kColFullPath] = path;
  return t;
}

class TabIoTest : public testing::Test {
 protected:
  void SetUp() override {
    // Every byte string in these tests is CP932, so the fixture stops when that code page is
    // missing.
    cp_ = CodePage::Named("CP932");
    ASSERT_NE(cp_, nullptr);
  }

  // The export of a single row whose only text is text in column.
  std::string ExportOf(int column, std::u16string text) {
    // Starts from a bare row, so the one text set here is the only field that can be non-empty.
    RowTexts row = BareRow(u"/x.spc");
    row[static_cast<std::size_t>(column)] = std::move(text);
    TagList list;
    list.Append(row);
    return TabTextBytes(list, *cp_);
  }

  // The line of 32 fields that are all empty but field in column.
  static std::string LineWith(int column, const std::string& field) {
    // Column numbers equal field numbers, 1 to 32. Column c is preceded by c-1 tabs and followed
    // by 32-c tabs; column 2, for example, gives one tab, the field, thirty tabs and CR LF.
    return std::string(static_cast<std::size_t>(column - 1), '\t') + field +
           std::string(static_cast<std::size_t>(32 - column), '\t') + "\r\n";
  }

  // The text column gets when a single-row list imports a line holding
  // field there.
  std::u16string ImportedField(int column, const std::string& field) {
    TagList list;
    list.Append(BareRow(u"/x.spc"));
    std::string line;
    // The line gets no line end, and every field except column is empty.
    for (int c = 1; c <= 32; ++c) {
      if (c > 1) line += '\t';
      if (c == column) line += field;
    }
    LoadTabText(line, list, *cp_);
    // Copied into a std::u16string so the result outlives the local list.
    return std::u16string(list.row(0).texts[static_cast<std::size_t>(column)]);
  }

  std::unique_ptr<CodePage> cp_;
};

TEST_F(TabIoTest, ExportWritesThirtyTwoFieldsAndCrLfPerRow) {
  TagList list;
  // An empty list exports no bytes at all, not even a line end.
  EXPECT_EQ(TabTextBytes(list, *cp_), "");

  list.Append(BareRow(u"/a.spc"));
  list.Append(BareRow(u"/b.spc"));
  // A checked row exports the same line as an unchecked one.
  list.SetChecked(1, true);
  // 32 empty fields make 31 tabs.
  const std::string bare = std::string(31, '\t') + "\r\n";
  EXPECT_EQ(TabTextBytes(list, *cp_), bare + bare);

  TagList full;
  full.Append(FullRow(u"/music/song.spc"));
  // Fields follow the column order from the Id6 valid mark to Xid6 amplification; the file name
  // does not appear.
  const std::string expected =
      "\x81\x9b\t"                                   // ○
      "\x8b\xc8\x96\xbc \x83\x65\x83\x58\x83\x67\t"  // 曲名 テスト
      "\"Game, \"\"Quoted\"\" Edition\"\t"
      "\x8d\xec\x8b\xc8\x8e\xd2\t"          // 作曲者
      "\x83\x5f\x83\x93\x83\x70\x81\x5b\t"  // ダンパー
      "\xb6\xc0\xb6\xc5 comment\t"
      "2024/01/31\t300\t10000\t2\t1\t"
      "\x81\x9b\t" +
      cp_->Encode(std::u16string(120, u'表')) +
      "\t\x83\x51\x81\x5b\x83\x80\x96\xbc\t"  // ゲーム名
      "\"\"\"Artist\"\"\"\t"
      "dumper\t\"a,b,c\"\t2023/12/01\t8\t"
      "\x83\x54\x83\x93\x83\x67\x83\x89\t"  // サントラ
      "\x94\xad\x94\x84\x8c\xb3\t"          // 発売元
      "1995\t2\t15\ta\t00:01:15\t00:02:00\t2\t00:00:10\t05\tO-O-----\t1234567\r\n";
  // The 240-byte title is encoded the same way, so its bytes come from the code page and are not
  // spelled out.
  EXPECT_EQ(TabTextBytes(full, *cp_), expected);
}

TEST_F(TabIoTest, ExportQuotesOnlyFieldsWithACommaOrAQuote) {
  const struct {
    const char* label;
    std::u16string text;
    std::string field;
  } cases[] = {
      {"plain", u"abc", "abc"},
      {"comma", u"a,b", "\"a,b\""},
      {"quote", u"a\"b", "\"a\"\"b\""},
      {"only a quote", u"\"", "\"\"\"\""},
      {"tab and line break are written as they are", u"a\tb\r\n", "a\tb\r\n"},
      {"trail byte 0x5C is no reason to quote", u"ソ", "\x83\x5c"},
      {"full-width comma is no comma", u"a，b", "a\x81\x43\x62"},
      {"character outside the code page", u"a\U0001F600b", "a?b"},
  };
  // Only an ASCII comma or double quote in the encoded field causes quoting. A trail byte equal to
  // the ASCII backslash, a full-width comma, tabs and line breaks do not. A character the code
  // page lacks is written as ?.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ExportOf(kColId6SongTitle, c.text), LineWith(kColId6SongTitle, c.field));
  }
}

TEST_F(TabIoTest, ExportWritesNamePositions) {
  const struct {
    int column;
    std::u16string text;
    std::string field;
  } cases[] = {
      {kColId6Emulator, u"Unknown", "0"},  {kColId6Emulator, u"SNES9X", "2"},
      {kColId6Emulator, u"SNESGT", "8"},   {kColId6Emulator, u"snes9x", ""},
      {kColId6Emulator, u"Binary", ""},    {kColId6Emulator, u"", ""},
      {kColId6TagFormat, u"Text", "0"},    {kColId6TagFormat, u"Binary", "1"},
      {kColId6TagFormat, u"Unknown", "2"}, {kColId6TagFormat, u"ZSNES", ""},
      {kColXid6Emulator, u"ZSNES", "1"},   {kColXid6Emulator, u"Text", ""},
  };
  // Only exact, case-sensitive names of the column's own list become numbers. snes9x, or Binary
  // under the emulator column, writes an empty field, and so does ZSNES under the tag format
  // column.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "column " << c.column << " " << testing::PrintToString(c.text));
    EXPECT_EQ(ExportOf(c.column, c.text), LineWith(c.column, c.field));
  }
}

TEST_F(TabIoTest, ExportThenImportGivesTheTextsBack) {
  TagList written;
  written.Append(FullRow(u"/music/a.spc"));
  written.Append(BareRow(u"/music/b.spc"));
  RowTexts noNames = FullRow(u"/music/c.spc");
  // Empty name columns and a title that starts and ends with quotes check the empty field and the
  // unquoting edge cases on the way back.
  noNames[kColId6Emulator] = u"";
  noNames[kColId6TagFormat] = u"";
  noNames[kColXid6Emulator] = u"";
  noNames[kColId6SongTitle] = u"\"ab\" \"\"";
  written.Append(noNames);
  const std::string file = TabTextBytes(written, *cp_);

  // Same files, other texts: only the import can bring the old ones back.
  TagList read;
  // Each read row shares its path with the written row, but every exported column gets an extra x.
  // A column the import failed to set would keep the x and fail the check.
  for (std::size_t r = 0; r < written.size(); ++r) {
    RowTexts other = FullRow(written.row(r).texts[kColFullPath]);
    // The file name is not in the file, so it must come through the import unchanged.
    other[kColFileName] = u"kept.spc";
    for (int c = kColId6Valid; c <= kColXid6Amp; ++c) other[static_cast<std::size_t>(c)] += u"x";
    read.Append(other);
  }
  // The checked flag is set only on the read side and must survive the import.
  read.SetChecked(1, true);
  LoadTabText(file, read, *cp_);

  for (std::size_t r = 0; r < written.size(); ++r) {
    SCOPED_TRACE(testing::Message() << "row " << r);
    for (int c = kColId6Valid; c <= kColXid6Amp; ++c) {
      SCOPED_TRACE(testing::Message() << "column " << c);
      EXPECT_EQ(read.row(r).texts[static_cast<std::size_t>(c)],
                written.row(r).texts[static_cast<std::size_t>(c)]);
    }
    EXPECT_EQ(read.row(r).texts[kColFileName], u"kept.spc");
    EXPECT_EQ(read.row(r).texts[kColFullPath], written.row(r).texts[kColFullPath]);
    EXPECT_EQ(read.row(r).checked, r == 1);
  }
}

TEST_F(TabIoTest, ImportUnquotesAfterSplitting) {
  const struct {
    const char* label;
    std::string field;
    std::u16string text;
  } cases[] = {
      {"quoted", "\"ab\"", u"ab"},
      {"last character goes whatever it is", "\"ab\" ", u"ab\""},
      {"doubled quotes collapse", "\"a\"\"b\"", u"a\"b"},
      {"odd run of quotes", "\"a\"\"\"\"", u"a\"\""},
      {"comma inside", "\"a,b\"", u"a,b"},
      {"not starting with a quote", "a\"\"b\"", u"a\"\"b\""},
      {"two quotes", "\"\"", u""},
      {"one quote", "\"", u""},
      {"double-byte last character", "\"a\x83\x41", u"a"},
      {"empty", "", u""},
  };
  // The line is split at tabs first. A field that starts with a quote then loses its first and
  // last character, whatever they are, and doubled quotes collapse. A trailing double-byte
  // character goes whole. Quoted ab followed by a space keeps ab and the closing quote. A field
  // that does not start with a quote is kept as it is.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ImportedField(kColId6SongTitle, c.field), c.text);
  }
}

TEST_F(TabIoTest, ImportReadsNumbersAsNames) {
  const struct {
    int column;
    std::string field;
    std::u16string text;
  } cases[] = {
      {kColId6Emulator, "0", u"Unknown"},    {kColId6Emulator, "2", u"SNES9X"},
      {kColId6Emulator, "8", u"SNESGT"},     {kColId6Emulator, "9", u""},
      {kColId6Emulator, "-1", u""},          {kColId6Emulator, "", u""},
      {kColId6Emulator, "SNES9X", u""},      {kColId6Emulator, " 2", u""},
      {kColId6Emulator, "\"2\"", u"SNES9X"}, {kColId6Emulator, "99999999999", u""},
      {kColId6TagFormat, "0", u"Text"},      {kColId6TagFormat, "1", u"Binary"},
      {kColId6TagFormat, "2", u"Unknown"},   {kColId6TagFormat, "3", u""},
      {kColXid6Emulator, "1", u"ZSNES"},     {kColXid6Emulator, "x", u""},
  };
  // Only a plain decimal position within the column's list becomes a name. A leading space, a
  // sign, a number out of range or too big to read, and the name text itself all give an empty
  // text. A quoted 2 is unquoted first and still reads as SNES9X.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << " field '" << c.field << "'");
    EXPECT_EQ(ImportedField(c.column, c.field), c.text);
  }
}

TEST_F(TabIoTest, ImportCutsFieldsToTheirWidth) {
  const struct {
    const char* label;
    int column;
    std::string field;
    std::u16string text;
  } cases[] = {
      {"song time of five digits", kColId6SongTime, "65535", u"655"},
      {"title that fits", kColId6SongTitle, std::string(32, 'a'), std::u16string(32, u'a')},
      {"title one byte too long", kColId6SongTitle, std::string(33, 'a'), std::u16string(32, u'a')},
      {"double-byte character across the width", kColId6SongTitle,
       std::string(31, 'a') + "\x83\x41", std::u16string(31, u'a')},
      {"dumper of sixteen bytes", kColId6Dumper, std::string(17, 'd'), std::u16string(16, u'd')},
      {"track suffix of one byte", kColXid6OstTrackSuffix, "ab", u"a"},
      {"double-byte track suffix", kColXid6OstTrackSuffix, "\x83\x41", u""},
      {"amplification of seven digits", kColXid6Amp, "12345678", u"1234567"},
      {"xid6 title of 256 bytes", kColXid6SongTitle, std::string(300, 'x'),
       std::u16string(256, u'x')},
      // Fields far past any width are cut before they are unquoted: the
      // text is what the whole field would give.
      {"quoted, thousands of doubled quotes", kColId6SongTitle,
       "\"" +
           [] {
             // 5000 doubled quotes would unquote to 5000 quotes; the expected 32 is the title
             // width.
             std::string quotes;
             for (int i = 0; i < 5000; ++i) quotes += "\"\"";
             return quotes;
           }() +
           "\"",
       std::u16string(32, u'"')},
      {"thousands of double-byte characters", kColXid6SongTitle,
       [] {
         // 10000 bytes; the 256-byte Xid6 title width keeps 128 two-byte characters.
         std::string text;
         for (int i = 0; i < 5000; ++i) text += "\x95\x5c";  // 表
         return text;
       }(),
       std::u16string(128, u'表')},
      {"quoted, ending far past the cut", kColXid6Amp, "\"1234567" + std::string(5000, '8') + "\"",
       u"1234567"},
  };
  // Each column has a width in code-page bytes, and a cut never keeps half a character: 31 ASCII
  // bytes and one two-byte character at width 32 keep the 31. The Id6 song time keeps three of
  // five digits.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ImportedField(c.column, c.field), c.text);
  }
}

TEST_F(TabIoTest, ClipFieldKeepsWholeCharacters) {
  // Sixteen two-byte characters fill exactly 32 bytes.
  const std::string me16 = [] {
    std::string s;
    for (int i = 0; i < 16; ++i) s += "\x83\x81";  // メ: its trail byte looks like a lead byte
    return s;
  }();
  const struct {
    const char* label;
    std::string bytes;
    std::size_t width;
    std::string kept;
  } cases[] = {
      {"empty", "", 32, ""},
      {"shorter", "abc", 32, "abc"},
      {"exactly the width", "abc", 3, "abc"},
      {"ascii cut", "abcd", 3, "abc"},
      {"32nd byte is a lead byte", std::string(31, 'a') + "\x83\x41", 32, std::string(31, 'a')},
      {"double-byte text ending at the width", me16 + "x", 32, me16},
      {"32 bytes of double-byte text", me16, 32, me16},
      {"single-byte katakana", std::string(33, '\xb1'), 32, std::string(32, '\xb1')},
      {"kanji halved by the width", "\x88\x9f\x8b\xc8", 3, "\x88\x9f"},
      {"width 1 before a double-byte character", "\x88\x9f", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A trail byte in lead-byte range that ends at the width is kept, which the byte alone would
    // not tell apart from a lead byte. Half-width katakana are single bytes and can be cut
    // anywhere. A width of 1 before a two-byte character keeps nothing.
    EXPECT_EQ(ClipField(c.bytes, c.width, *cp_), c.kept);
  }
}

TEST_F(TabIoTest, ImportMatchesLinesToRowsByPosition) {
  // Each row's column 2 tells which line reached it; "-" means none did.
  const auto line = [](const std::string& title) { return "\x81\x9b\t" + title + "\t"; };
  const struct {
    const char* label;
    std::size_t rows;
    std::string file;
    std::vector<std::u16string> titles;
  } cases[] = {
      {"more lines than rows",
       3,
       line("1") + "\r\n" + line("2") + "\r\n" + line("3") + "\r\n" + line("4") + "\r\n" +
           line("5") + "\r\n",
       {u"1", u"2", u"3"}},
      {"fewer lines than rows",
       5,
       line("1") + "\r\n" + line("2") + "\r\n" + line("3") + "\r\n",
       {u"1", u"2", u"3", u"-", u"-"}},
      {"empty line uses up its row",
       3,
       line("1") + "\r\n\r\n" + line("3") + "\r\n",
       {u"1", u"-", u"3"}},
      {"CR, LF and CR LF all end lines",
       4,
       line("1") + "\r" + line("2") + "\n" + line("3") + "\r\n" + line("4"),
       {u"1", u"2", u"3", u"4"}},
      {"LF CR is two breaks", 3, line("1") + "\n\r" + line("3"), {u"1", u"-", u"3"}},
      {"final break adds no line", 2, line("1") + "\n", {u"1", u"-"}},
      {"empty file", 2, "", {u"-", u"-"}},
  };
  // A row takes the line at its own position. Lines past the last row are dropped, and an empty
  // line uses up its row without changing it. LF followed by CR counts as two breaks, and a break
  // at the very end starts no further line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TagList list;
    for (std::size_t r = 0; r < c.rows; ++r) {
      // The paths /r0, /r1 and so on are one digit, so the cases stay under ten rows.
      RowTexts row = BareRow(u"/r" + std::u16string(1, static_cast<char16_t>(u'0' + r)));
      row[kColId6SongTitle] = u"-";
      list.Append(row);
    }
    LoadTabText(c.file, list, *cp_);
    // The import never adds or removes rows.
    ASSERT_EQ(list.size(), c.rows);
    for (std::size_t r = 0; r < c.rows; ++r)
      EXPECT_EQ(list.row(r).texts[kColId6SongTitle], c.titles[r]) << "row " << r;
  }
}

TEST_F(TabIoTest, ImportOfAShortLineKeepsTheRemainingColumns) {
  const RowTexts old = FullRow(u"/a.spc");
  std::string tenFields;
  // Fields 1 to 10 joined by nine tabs, so the tenth has no tab after it.
  for (int c = 1; c <= 10; ++c) tenFields += (c > 1 ? "\t" : "") + std::to_string(c);
  std::string longLine;
  // 31 fields of 9, then 123, 567 and 9 with tabs between them, so the text after the 31st tab
  // still holds two tabs.
  for (int c = 1; c <= 31; ++c) longLine += "9\t";
  longLine += "123\t567\t9";

  const struct {
    const char* label;
    std::string line;
    int lastChanged;  // columns 1 to this one change
  } cases[] = {
      {"no tab at all", "1", 0},
      {"ten fields: the tenth is dropped", tenFields, 9},
      {"column 32 takes the rest, tabs too", longLine, 32},
  };
  // A field counts only when a tab ends it, so a line with no tab changes nothing and the last
  // field of a short line is dropped. Only column 32 takes everything after the 31st tab. Columns
  // past a line's end keep their old texts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TagList list;
    list.Append(old);
    LoadTabText(c.line, list, *cp_);
    const PackedTexts& now = list.row(0).texts;
    // Column 0 is never a field. FullRow's texts differ from the numbers written, so each applied
    // field shows up as a change.
    for (int col = 0; col < kColumnCount; ++col) {
      const auto i = static_cast<std::size_t>(col);
      if (col >= 1 && col <= c.lastChanged)
        EXPECT_NE(now[i], old[i]) << "column " << col;
      else
        EXPECT_EQ(now[i], old[i]) << "column " << col;
    }
  }
  TagList list;
  list.Append(old);
  LoadTabText(longLine, list, *cp_);
  // Column 32 took 123, tab, 567, tab, 9, and its seven-byte width cut that to the first seven
  // bytes.
  EXPECT_EQ(list.row(0).texts[kColXid6Amp], u"123\t567");
  TagList ten;
  ten.Append(old);
  LoadTabText(tenFields, ten, *cp_);
  // Column 9 got the ninth field; the tenth, with no tab after it, left column 10 alone.
  EXPECT_EQ(ten.row(0).texts[kColId6FadeLength], u"9");
}

TEST_F(TabIoTest, ImportIntoAnEmptyListDoesNothing) {
  TagList list;
  // Even a line of fields is ignored when no row can receive it.
  LoadTabText("a\tb\r\n", list, *cp_);
  EXPECT_TRUE(list.empty());
  // The file is not even opened, so a missing one is no error.
  TempDir dir;
  EXPECT_NO_THROW(LoadTabTextFile(dir.path() / "missing.txt", list, *cp_));
}

TEST_F(TabIoTest, ImportFileReadsOrThrows) {
  TempDir dir;
  // One line: the valid mark, the title, then an empty field.
  const fs::path file = dir.Write("tags.txt", "\x81\x9b\t\x8b\xc8\x96\xbc\t\r\n");
  TagList list;
  list.Append(BareRow(u"/a.spc"));
  LoadTabTextFile(file, list, *cp_);
  EXPECT_EQ(list.row(0).texts[kColId6SongTitle], u"曲名");

  // A missing file and a folder must each throw runtime_error with the path followed by ": cannot
  // read", and leave the row as it was.
  for (const fs::path& bad : {dir.path() / "missing.txt", dir.path()}) {
    SCOPED_TRACE(bad.string());
    TagList untouched;
    untouched.Append(BareRow(u"/a.spc"));
    try {
      LoadTabTextFile(bad, untouched, *cp_);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(bad.string() + ": cannot read"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(untouched.row(0).texts, BareRow(u"/a.spc"));
  }
}

// --- Safe saving -----------------------------------------------------------

using test::FailingOps;
using Step = test::FailStep;

using Names = std::vector<std::string>;

std::string ReadText(const fs::path& path) {
  // Reads the whole file back as a byte string for comparison.
  const test::Bytes bytes = test::ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(SaveFile, WritesANewFileAndReplacesAnOldOne) {
  TempDir dir;
  const fs::path path = dir.path() / "out.txt";
  ASSERT_TRUE(SaveFile(path, "first"));
  EXPECT_EQ(ReadText(path), "first");
  // Empty content still replaces the file, leaving it empty rather than absent.
  ASSERT_TRUE(SaveFile(path, ""));
  EXPECT_EQ(ReadText(path), "");
  // No temporary file is left next to the result.
  EXPECT_EQ(test::ListFolder(dir.path()), Names{"out.txt"});
}

TEST(SaveFile, EveryFailingStepLeavesTheOldFileOrNone) {
  const struct {
    const char* label;
    Step step;
    bool appliesToNewFile;
  } cases[] = {
      {"links cannot be resolved", Step::ResolveLinks, true},
      {"file not writable", Step::IsWritable, false},
      {"no temporary file", Step::CreateTemp, true},
      {"write fails halfway", Step::Write, true},
      {"flush fails", Step::Flush, true},
      {"permissions cannot be set", Step::Permissions, true},
      {"rename refused", Step::Rename, true},
  };
  // 100000 bytes, so a write that fails partway has already written something.
  const std::string bytes(100000, 'n');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const fs::path old = dir.Write("old.txt", "old contents");
    // The operations fail at c.step; the real file system does the rest.
    FailingOps ops(c.step);
    // A new file that cannot be given the old one's permissions leaves the
    // old file to take the content itself.
    const bool inPlace = c.step == Step::Permissions;
    // Only the permissions failure returns true, with the content written into the old file
    // itself. Every other failure returns false and keeps the old content.
    EXPECT_EQ(SaveFile(old, bytes, ops), inPlace);
    EXPECT_EQ(ReadText(old), inPlace ? bytes : "old contents");
    // The writability check is not tried on a new file, as appliesToNewFile is false for it.
    if (c.appliesToNewFile) {
      EXPECT_FALSE(SaveFile(dir.path() / "new.txt", bytes, ops));
    }
    // Whatever step fails, neither a temporary file nor new.txt remains.
    EXPECT_EQ(test::ListFolder(dir.path()), Names{"old.txt"});
  }
}

TEST(SaveFile, RefusesWhatCannotBeAFile) {
  TempDir dir;
  const fs::path plain = dir.Write("plain", "x");
  fs::create_directory(dir.path() / "folder");
  // A folder, a path in a missing folder and a path under a plain file each give false, and
  // nothing is created.
  for (const fs::path& bad :
       {dir.path() / "folder", dir.path() / "missing" / "out.txt", plain / "out.txt"}) {
    SCOPED_TRACE(bad.string());
    EXPECT_FALSE(SaveFile(bad, "data"));
  }
  EXPECT_EQ(test::ListFolder(dir.path()), (Names{"folder", "plain"}));
  EXPECT_TRUE(test::ListFolder(dir.path() / "folder").empty());
}

#ifndef _WIN32
mode_t ModeOf(const fs::path& path) {
  // Permission bits including setuid, setgid and sticky; the stat call is expected to succeed.
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(SaveFile, NewFilesFollowTheUmaskAndOldOnesKeepTheirBits) {
  TempDir dir;
  // The umask applies to the whole process, so it is restored right after the save, before any
  // assertion can end the test early.
  const mode_t saved = ::umask(027);
  const bool wrote = SaveFile(dir.path() / "new.txt", "n");
  ::umask(saved);
  ASSERT_TRUE(wrote);
  // The expected 0640 is 0666 with the 027 bits cleared.
  EXPECT_EQ(ModeOf(dir.path() / "new.txt"), 0640u);

  const fs::path old = dir.Write("old.txt", "o");
  // A mode unlike 0640, so finding it unchanged after the save shows the old bits were carried
  // over to the replacement.
  ASSERT_EQ(::chmod(old.c_str(), 0604), 0);
  ASSERT_TRUE(SaveFile(old, "new"));
  EXPECT_EQ(ModeOf(old), 0604u);
}

TEST(SaveFile, WritesThroughSymbolicLinks) {
  TempDir dir;
  const fs::path real = dir.Write("real/out.txt", "old");
  fs::create_directory(dir.path() / "links");
  const fs::path link = dir.path() / "links" / "out.txt";
  // A relative target, resolved from the links folder.
  fs::create_symlink(fs::path("..") / "real" / "out.txt", link);
  // A link whose file is not there yet, through a second link.
  const fs::path dangling = dir.path() / "links" / "later.txt";
  fs::create_symlink("hop.txt", dangling);
  fs::create_symlink(fs::path("..") / "real" / "later.txt", dir.path() / "links" / "hop.txt");

  // Both saves must write to the final target and leave each link a link.
  ASSERT_TRUE(SaveFile(link, "new"));
  ASSERT_TRUE(SaveFile(dangling, "later"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(ReadText(real), "new");
  EXPECT_EQ(ReadText(dir.path() / "real" / "later.txt"), "later");
  // later.txt is created in real, at the end of the two-link chain, and nothing is written beside
  // the links.
  EXPECT_EQ(test::ListFolder(dir.path() / "real"), (Names{"later.txt", "out.txt"}));
  EXPECT_EQ(test::ListFolder(dir.path() / "links"), (Names{"hop.txt", "later.txt", "out.txt"}));

  // A loop of links names no file.
  fs::create_symlink("loop2", dir.path() / "loop1");
  fs::create_symlink("loop1", dir.path() / "loop2");
  // A loop has no final file, so the save fails.
  EXPECT_FALSE(SaveFile(dir.path() / "loop1", "x"));
}
#endif

TEST(TabTextLineCount, CountsTheLinesAsTheImportSplitsThem) {
  const struct {
    std::u16string_view text;
    std::size_t lines;
  } cases[] = {
      {u"", 0},         {u"a", 1},       {u"a\r\n", 1},  {u"a\r\nb", 2}, {u"\r\n", 1},
      {u"\r\n\r\n", 2}, {u"a\rb\nc", 3}, {u"a\n\rb", 3}, {u"\t\t\n", 1}, {u"a\r\n\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
    // CR, LF and CR LF each end a line, LF then CR is two ends, and a final line end adds no line:
    // a, CR LF, LF is two lines, the second one empty.
    EXPECT_EQ(TabTextLineCount(c.text), c.lines);
  }
}

// A file of another line count than the list's row count is refused, the
// list untouched, unless the caller lets it through; then lines past the
// last row are ignored and rows past the last line keep their texts.
TEST_F(TabIoTest, AFileOfAnotherLineCountIsRefusedUnlessLetThrough) {
  // Builds n bare rows with the paths /x0, /x1 and so on.
  const auto rows = [](std::size_t n) {
    TagList list;
    for (std::size_t i = 0; i < n; ++i) list.Append(BareRow(u"/x" + std::u16string(1, u'0' + i)));
    return list;
  };
  TagList broken = rows(2);
  // A title holding a line break makes the export of these two rows three lines long.
  broken.SetText(0, kColId6SongTitle, u"two\nlines");
  const struct {
    const char* label;
    std::string bytes;
    std::size_t rows;
    std::size_t lines;                  // 0: the file is taken as it is
    std::vector<std::u16string> valid;  // column 1 afterwards, once let through
  } cases[] = {
      {"as many lines as rows", "a\t\r\nb\t\r\n", 2, 0, {u"a", u"b"}},
      {"no line end at the end", "a\t\r\nb\t", 2, 0, {u"a", u"b"}},
      {"blank lines count as lines", "\r\nb\t\r\n", 2, 0, {u"", u"b"}},
      {"an empty file changes nothing", "", 2, 0, {u"", u""}},
      {"one line more", "a\t\r\nb\t\r\nc\t\r\n", 2, 3, {u"a", u"b"}},
      {"one line fewer", "a\t\r\n", 2, 1, {u"a", u""}},
      // The second line begins with the end of the title, cut to column 1.
      {"an export holding a line break", TabTextBytes(broken, *cp_), 2, 3, {u"", u"li"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const fs::path file = dir.Write("tags.txt", c.bytes);
    TagList list = rows(c.rows);
    // A non-zero line count means the first load must be refused.
    if (c.lines != 0) {
      try {
        LoadTabTextFile(file, list, *cp_);
        ADD_FAILURE() << "not refused";
      } catch (const ImportError& e) {
        EXPECT_EQ(e.reason(), ImportError::Reason::LineCountMismatch);
        EXPECT_EQ(e.path(), file);
        EXPECT_EQ(e.lines(), c.lines);
        EXPECT_EQ(e.rows(), c.rows);
      }
      // A refused file leaves every row equal to a fresh bare row.
      for (std::size_t r = 0; r < c.rows; ++r)
        EXPECT_EQ(list.row(r).texts, rows(c.rows).row(r).texts);
      // Apply lets the same file through. In the last case the second line starts with "lines",
      // which column 1's width cuts to li.
      LoadTabTextFile(file, list, *cp_, LineCountMismatch::Apply);
    } else {
      LoadTabTextFile(file, list, *cp_);
    }
    for (std::size_t r = 0; r < c.rows; ++r)
      EXPECT_EQ(list.row(r).texts[kColId6Valid], c.valid[r]) << "row " << r;
  }
}

TEST_F(TabIoTest, RowsOutOfPlaceAreTheRowsWhoseLinesDoNotReadBack) {
  const struct {
    const char* label;
    int column;
    std::u16string text;
    bool outOfPlace;
  } cases[] = {
      {"plain text", kColId6SongTitle, u"plain", false},
      {"LF", kColId6SongTitle, u"a\nb", true},
      {"CR", kColId6Comment, u"a\rb", true},
      {"CR LF in the last column", kColXid6Amp, u"1\r\n2", true},
      {"TAB before the last column", kColXid6Mute, u"O\tO", true},
      {"TAB in the last column reads back", kColXid6Amp, u"1\t2", false},
      {"names are written as numbers", kColId6Emulator, u"line\nbreak", false},
      {"the full path is not written", kColFullPath, u"/a\nb.spc", false},
  };
  TagList all;
  std::size_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RowTexts row = FullRow(u"/a.spc");
    row[static_cast<std::size_t>(c.column)] = c.text;
    TagList one;
    one.Append(row);
    // Counts rows whose export holds a CR, an LF, or a tab before the last field. A tab in column
    // 32 does no harm since that field takes the rest of the line, and name columns and the full
    // path cannot break a line.
    EXPECT_EQ(RowsOutOfPlace(one), c.outOfPlace ? 1u : 0u);
    // Said to read back: so it does, into a row of the same line count.
    if (!c.outOfPlace) {
      TagList read;
      read.Append(BareRow(u"/a.spc"));
      LoadTabText(TabTextBytes(one, *cp_), read, *cp_);
      // Mute and Amp are the last two fields, so they would be the first to come back wrong if the
      // line split at the wrong place.
      EXPECT_EQ(read.row(0).texts[static_cast<std::size_t>(kColXid6Amp)], row[kColXid6Amp]);
      EXPECT_EQ(read.row(0).texts[static_cast<std::size_t>(kColXid6Mute)], row[kColXid6Mute]);
    }
    all.Append(row);
    expected += c.outOfPlace ? 1 : 0;
  }
  // A row with several such texts counts once.
  RowTexts twice = FullRow(u"/b.spc");
  twice[kColId6SongTitle] = u"a\nb";
  twice[kColId6Artist] = u"c\td";
  all.Append(twice);
  // The row with two such texts adds one to the count.
  EXPECT_EQ(RowsOutOfPlace(all), expected + 1);
}

TEST_F(TabIoTest, SaveTabTextWritesTheExportOrLeavesTheOldFile) {
  TempDir dir;
  TagList list;
  list.Append(FullRow(u"/a.spc"));
  const fs::path path = dir.Write("tags.txt", "old");
  ASSERT_TRUE(SaveTabText(path, list, *cp_));
  const std::string expected = TabTextBytes(list, *cp_);
  EXPECT_EQ(ReadText(path), expected);

  // Only the rename fails, so the temporary file is written but never takes the old file's place.
  FailingOps failing(Step::Rename);
  TagList empty;
  EXPECT_FALSE(SaveTabText(path, empty, *cp_, failing));
  // The empty list would export no bytes, so finding the old export unchanged shows the failed
  // save left the file alone.
  EXPECT_EQ(ReadText(path), expected);
}

}  // namespace
}  // namespace quenda
