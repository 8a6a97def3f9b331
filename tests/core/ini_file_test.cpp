#include "text/ini_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "failing_ops.h"
#include "io/file_ops.h"
#include "spc_image.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using Lines = std::vector<std::u16string>;

// UTF-16LE bytes of text, without a byte-order mark.
Bytes Utf16Le(std::u16string_view text) {
  Bytes bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

Bytes WithBom(std::u16string_view text) {
  Bytes bytes{0xFF, 0xFE};
  const Bytes body = Utf16Le(text);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

IniFile Parse(std::u16string_view text) {
  return IniFile::FromBytes(WithBom(text));
}

// A file as people leave them: a comment before the first section, blank
// lines between sections, odd spacing, a line that is no ini syntax.
constexpr std::u16string_view kHandWritten =
    u"; written by hand\r\n"
    u"[Other]\r\n"
    u"x = 7\r\n"
    u"\r\n"
    u"[ main ]\r\n"
    u"  X = 5\r\n"
    u"not a key line\r\n"
    u"dir=\"  padded  \"\r\n"
    u"; note at the end of Main\r\n"
    u"\r\n"
    u"[Last]\r\n"
    u"k=v\r\n";

TEST(IniFileTest, DecodesLinesWhateverTheLineEndsAndMark) {
  const struct {
    const char* label;
    Bytes bytes;
    Lines expected;
  } cases[] = {
      {"empty file", {}, {}},
      {"mark only", {0xFF, 0xFE}, {}},
      {"CR LF", WithBom(u"[a]\r\nk=1\r\n"), {u"[a]", u"k=1"}},
      {"no final line end", WithBom(u"[a]\r\nk=1"), {u"[a]", u"k=1"}},
      {"no mark", Utf16Le(u"[a]\r\nk=1\r\n"), {u"[a]", u"k=1"}},
      {"LF only", WithBom(u"[a]\nk=1\n"), {u"[a]", u"k=1"}},
      {"CR only", WithBom(u"[a]\rk=1\r"), {u"[a]", u"k=1"}},
      {"blank lines kept", WithBom(u"\r\n\r\n[a]\r\n\r\n"), {u"", u"", u"[a]", u""}},
      {"LF CR is two line ends", WithBom(u"a\n\rb"), {u"a", u"", u"b"}},
      {"odd last byte dropped",
       [] {
         Bytes b = WithBom(u"k=1");
         b.push_back(0x41);
         return b;
       }(),
       {u"k=1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(IniFile::FromBytes(c.bytes).lines(), c.expected);
  }
}

TEST(IniFileTest, WritesMarkAndCrLfAndReadsItsOwnBytesBack) {
  const IniFile ini = Parse(kHandWritten);
  const Bytes bytes = ini.ToBytes();
  EXPECT_EQ(bytes, WithBom(kHandWritten));
  EXPECT_EQ(IniFile::FromBytes(bytes).lines(), ini.lines());
}

TEST(IniFileTest, FindsValuesByNameIgnoringCaseSpacesAndComments) {
  const IniFile ini = Parse(kHandWritten);
  const struct {
    const char* label;
    std::u16string_view section, key;
    std::optional<std::u16string> expected;
  } cases[] = {
      {"exact spelling", u"Other", u"x", u"7"},
      {"section case and spaces ignored", u"MAIN", u"x", u"5"},
      {"key case ignored", u"main", u"DIR", u"  padded  "},
      {"key of another section", u"Main", u"k", std::nullopt},
      {"last section", u"last", u"K", u"v"},
      {"missing section", u"Nowhere", u"x", std::nullopt},
      {"a line without = is no key", u"Main", u"not a key line", std::nullopt},
      {"comments are no keys", u"Main", u"; note at the end of Main", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ini.Value(c.section, c.key), c.expected);
  }
  EXPECT_EQ(ini.ReadString(u"Main", u"missing", u"fallback"), u"fallback");
}

TEST(IniFileTest, FirstSectionAndFirstKeyOfANameCount) {
  const IniFile ini = Parse(u"k=outside\r\n[A]\r\nk=1\r\nK=2\r\n[a]\r\nk=3\r\nj=4\r\n");
  EXPECT_EQ(ini.Value(u"A", u"k"), u"1");
  // Keys before any section belong to none, and a repeated section is not
  // searched.
  EXPECT_EQ(ini.Value(u"A", u"j"), std::nullopt);

  IniFile written = ini;
  written.WriteInteger(u"a", u"K", 9);
  EXPECT_EQ(written.lines(), (Lines{u"k=outside", u"[A]", u"k=9", u"K=2", u"[a]", u"k=3", u"j=4"}));
}

TEST(IniFileTest, IntegersAreSignedDecimalsThatFitElseTheFallback) {
  const struct {
    std::u16string_view value;
    std::int32_t expected;
  } cases[] = {
      {u"0", 0},
      {u"1000", 1000},
      {u"-25", -25},
      {u"+7", 7},
      {u"  12  ", 12},
      {u"\"34\"", 34},
      {u"2147483647", 2147483647},
      {u"-2147483648", INT32_MIN},
      {u"2147483648", 99},
      {u"-2147483649", 99},
      {u"99999999999999999999", 99},
      {u"", 99},
      {u"-", 99},
      {u"abc", 99},
      {u"12px", 99},
      {u"1.5", 99},
      {u"0x10", 99},
      {u"1 2", 99},
      {u"\uFF11", 99},  // full-width digit one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.value)));
    const IniFile ini = Parse(u"[S]\r\nn=" + std::u16string(c.value) + u"\r\n");
    EXPECT_EQ(ini.ReadInteger(u"S", u"n", 99), c.expected);
  }
  EXPECT_EQ(Parse(u"[S]\r\n").ReadInteger(u"S", u"n", 99), 99);
}

TEST(IniFileTest, BooleansAreAnyNonZeroIntegerElseTheFallback) {
  const struct {
    std::u16string_view value;
    bool fallback, expected;
  } cases[] = {
      {u"1", false, true},  {u"0", true, false},  {u"-1", false, true},
      {u"2", false, true},  {u"00", true, false}, {u"true", false, false},
      {u"yes", true, true}, {u"", false, false},  {u"", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.value)));
    const IniFile ini = Parse(u"[S]\r\nb=" + std::u16string(c.value) + u"\r\n");
    EXPECT_EQ(ini.ReadBool(u"S", u"b", c.fallback), c.expected);
  }

  IniFile ini;
  ini.WriteBool(u"S", u"on", true);
  ini.WriteBool(u"S", u"off", false);
  EXPECT_EQ(ini.lines(), (Lines{u"[S]", u"on=1", u"off=0"}));
}

TEST(IniFileTest, WritingKeepsEveryOtherLineAsItWas) {
  IniFile ini = Parse(kHandWritten);
  ini.WriteInteger(u"Main", u"x", -3);       // existing: rewritten in place, its spelling kept
  ini.WriteString(u"Main", u"New", u"a");    // after the section's last line, before the blank
  ini.WriteString(u"MAIN", u"Newer", u"b");  // and in the order written
  ini.WriteString(u"Fresh", u"k", u"c");     // a new section at the end
  EXPECT_EQ(ini.lines(), (Lines{
                             u"; written by hand",
                             u"[Other]",
                             u"x = 7",
                             u"",
                             u"[ main ]",
                             u"X=-3",
                             u"not a key line",
                             u"dir=\"  padded  \"",
                             u"; note at the end of Main",
                             u"New=a",
                             u"Newer=b",
                             u"",
                             u"[Last]",
                             u"k=v",
                             u"",
                             u"[Fresh]",
                             u"k=c",
                         }));
}

TEST(IniFileTest, NewKeysGoIntoAnEmptyOrBlankSection) {
  IniFile ini = Parse(u"[A]\r\n\r\n\r\n[B]\r\n");
  ini.WriteString(u"A", u"k", u"1");
  ini.WriteString(u"B", u"k", u"2");
  EXPECT_EQ(ini.lines(), (Lines{u"[A]", u"k=1", u"", u"", u"[B]", u"k=2"}));

  IniFile empty;
  empty.WriteString(u"Main", u"X", u"1");
  EXPECT_EQ(empty.lines(), (Lines{u"[Main]", u"X=1"}));
}

TEST(IniFileTest, StringValuesComeBackAsWritten) {
  const struct {
    const char* label;
    std::u16string written, read;
  } cases[] = {
      {"empty", u"", u""},
      {"plain", u"C:\\spc\\set1", u"C:\\spc\\set1"},
      {"Japanese", u"\u66f2\u30d5\u30a9\u30eb\u30c0", u"\u66f2\u30d5\u30a9\u30eb\u30c0"},
      {"equals signs", u"a=b=c", u"a=b=c"},
      {"leading and trailing spaces", u"  /x y/ \t", u"  /x y/ \t"},
      {"enclosed in quotes", u"\"quoted\"", u"\"quoted\""},
      {"one quote", u"\"", u"\""},
      {"quote at one end", u"\"half", u"\"half"},
      {"semicolon", u";not a comment", u";not a comment"},
      {"line breaks dropped", u"two\r\nlines\n", u"twolines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    IniFile ini = Parse(u"[S]\r\nk=old\r\n[T]\r\nk=other\r\n");
    ini.WriteString(u"S", u"k", c.written);
    const IniFile reread = IniFile::FromBytes(ini.ToBytes());
    EXPECT_EQ(reread.Value(u"S", u"k"), c.read);
    EXPECT_EQ(reread.Value(u"T", u"k"), u"other");
    EXPECT_EQ(reread.lines().size(), 4u);
  }
}

TEST(IniFileTest, GarbageNeverStopsReadingOrWriting) {
  std::mt19937 rng(190511);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Bytes garbage(rng() % 300);
    for (auto& b : garbage) {
      // Mostly line ends, brackets, "=" and letters, so lines look half right.
      static constexpr std::uint8_t kAlphabet[] = {'\r', '\n', '[', ']', '=', 'M',  'a',
                                                   'i',  'n',  'X', ' ', 0,   0xFF, 0xFE};
      b = kAlphabet[rng() % sizeof kAlphabet];
    }
    IniFile ini = IniFile::FromBytes(garbage);
    ini.WriteInteger(u"Main", u"X", 42);
    ini.WriteString(u"Main", u"Dir", u"/d");
    const IniFile reread = IniFile::FromBytes(ini.ToBytes());
    EXPECT_EQ(reread.ReadInteger(u"Main", u"X", 0), 42);
    EXPECT_EQ(reread.ReadString(u"Main", u"Dir", u""), u"/d");
    EXPECT_EQ(reread.lines(), ini.lines());
  }
}

using test::FailingOps;
using test::FailStep;

TEST(IniFileFilesTest, SavesAndLoadsThroughTheFileSystem) {
  test::TempDir dir;
  const fs::path path = dir.path() / "quenda.ini";
  IniFile ini;
  EXPECT_EQ(ini.Load(path), IniFile::LoadResult::Missing);
  EXPECT_TRUE(ini.lines().empty());

  ini.WriteInteger(u"Main", u"X", 12);
  ASSERT_TRUE(ini.Save(path));
  EXPECT_EQ(test::ReadAll(path), WithBom(u"[Main]\r\nX=12\r\n"));
  EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"quenda.ini"});

  IniFile loaded;
  EXPECT_EQ(loaded.Load(path), IniFile::LoadResult::Read);
  EXPECT_EQ(loaded.ReadInteger(u"Main", u"X", 0), 12);

  // Replacing an existing file.
  loaded.WriteInteger(u"Main", u"X", 13);
  ASSERT_TRUE(loaded.Save(path));
  EXPECT_EQ(test::ReadAll(path), WithBom(u"[Main]\r\nX=13\r\n"));
}

TEST(IniFileFilesTest, WhatIsNoReadableFileLoadsEmpty) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "folder.ini");
  IniFile ini = Parse(u"[Stale]\r\n");
  EXPECT_EQ(ini.Load(dir.path() / "folder.ini"), IniFile::LoadResult::Unreadable);
  EXPECT_TRUE(ini.lines().empty());
  EXPECT_EQ(ini.Load(dir.path() / "no" / "such.ini"), IniFile::LoadResult::Missing);

  const fs::path huge = dir.path() / "huge.ini";
  fs::resize_file(dir.Write("huge.ini", "x"), 17u << 20);
  EXPECT_EQ(ini.Load(huge), IniFile::LoadResult::Unreadable);
}

TEST(IniFileFilesTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  const struct {
    const char* label;
    FailStep step;
  } cases[] = {
      {"no temporary file", FailStep::CreateTemp},
      {"write fails halfway", FailStep::Write},
      {"rename refused", FailStep::Rename},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    const Bytes original = WithBom(u"[Main]\r\nX=1\r\n");
    const fs::path path = dir.Write("quenda.ini", original);
    IniFile ini;
    ASSERT_EQ(ini.Load(path), IniFile::LoadResult::Read);
    ini.WriteInteger(u"Main", u"X", 2);
    FailingOps ops(c.step);
    EXPECT_FALSE(ini.Save(path, ops));
    EXPECT_EQ(test::ReadAll(path), original);
    EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"quenda.ini"});
  }

  test::TempDir dir;
  EXPECT_FALSE(IniFile().Save(dir.path() / "no such folder" / "quenda.ini"));
}

#ifndef _WIN32
TEST(IniFileFilesTest, SavingThroughALinkReplacesItsTarget) {
  test::TempDir dir;
  const fs::path target = dir.Write("real/quenda.ini", WithBom(u"[Main]\r\nX=1\r\n"));
  const fs::path link = dir.path() / "quenda.ini";
  fs::create_symlink(target, link);

  IniFile ini;
  ASSERT_EQ(ini.Load(link), IniFile::LoadResult::Read);
  ini.WriteInteger(u"Main", u"X", 2);
  ASSERT_TRUE(ini.Save(link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::ReadAll(target), WithBom(u"[Main]\r\nX=2\r\n"));
}
#endif

}  // namespace
}  // namespace quenda
