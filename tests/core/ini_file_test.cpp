/*
 * Checks that IniFile turns bytes into lines and back, finds and rewrites values, and loads and
 * saves files. FromBytes picks UTF-16LE when the bytes start with FF FE. Otherwise it tries UTF-8,
 * then the CP932 code page, and refuses anything else. Lookups match section and key names without
 * regard to case or surrounding spaces. Writes change only the lines they must. The helpers build
 * byte images of test text, and Parse goes through a marked UTF-16LE image, so every test starts
 * from lines exactly as FromBytes yields them.
 */
#include "text/ini_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core_support.h"
#include "failing_ops.h"
#include "io/file_ops.h"
#include "spc_image.h"
#include "text/utf.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Cp932;
using Lines = std::vector<std::u16string>;

// UTF-16LE bytes of text, without a byte-order mark.
Bytes Utf16Le(std::u16string_view text) {
  // Each UTF-16 unit is written low byte first, so u"[a" becomes 5B 00 61 00; a character outside
  // the BMP goes out as its two surrogate units.
  Bytes bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

// The FF FE mark goes first and the UTF-16LE body follows, so u"k" gives FF FE 6B 00.
Bytes WithBom(std::u16string_view text) {
  Bytes bytes{0xFF, 0xFE};
  const Bytes body = Utf16Le(text);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

Bytes ByteString(std::string_view bytes) {
  return Bytes(bytes.begin(), bytes.end());
}

// Converts through Utf16ToUtf8 and copies the resulting bytes, with no UTF-8 mark in front.
Bytes Utf8(std::u16string_view text) {
  return ByteString(Utf16ToUtf8(text));
}

// value() throws when FromBytes refuses the bytes, so a test whose text should decode fails at
// once instead of reading an empty optional.
IniFile Parse(std::u16string_view text) {
  return IniFile::FromBytes(WithBom(text), Cp932()).value();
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

// Each case runs twice, as marked UTF-16LE and as unmarked UTF-8, so line splitting is checked
// apart from decoding. A final line end adds no empty line, but each earlier line end does. CR LF
// counts as one line end; LF followed by CR counts as two, which is why "a\n\rb" holds an empty
// middle line.
TEST(IniFileTest, SplitsLinesAtEveryLineEnd) {
  const struct {
    const char* label;
    std::u16string_view text;
    Lines expected;
  } cases[] = {
      {"empty", u"", {}},
      {"CR LF", u"[a]\r\nk=1\r\n", {u"[a]", u"k=1"}},
      {"no final line end", u"[a]\r\nk=1", {u"[a]", u"k=1"}},
      {"LF only", u"[a]\nk=1\n", {u"[a]", u"k=1"}},
      {"CR only", u"[a]\rk=1\r", {u"[a]", u"k=1"}},
      {"blank lines kept", u"\r\n\r\n[a]\r\n\r\n", {u"", u"", u"[a]", u""}},
      {"LF CR is two line ends", u"a\n\rb", {u"a", u"", u"b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(IniFile::FromBytes(WithBom(c.text), Cp932())->lines(), c.expected);
    EXPECT_EQ(IniFile::FromBytes(Utf8(c.text), Cp932())->lines(), c.expected);
  }
}

// Every readable case must give the same two Japanese lines whatever the encoding. A mark with
// nothing after it gives no lines at all, not an empty line.
TEST(IniFileTest, DecodesByTheMarkElseUtf8ElseTheCodePage) {
  const Lines japanese{u"[\u8a2d\u5b9a]", u"k=\u66f2"};  // [設定] k=曲
  // One byte after a whole UTF-16LE body leaves half a unit, which FromBytes must refuse rather
  // than drop.
  const Bytes utf16OddByte = [] {
    Bytes b = WithBom(u"k=1");
    b.push_back(0x41);
    return b;
  }();
  const struct {
    const char* label;
    Bytes bytes;
    // nullopt in a case means FromBytes must return no IniFile at all.
    std::optional<Lines> expected;  // nullopt: no text it can read
  } cases[] = {
      {"empty file", {}, Lines{}},
      {"UTF-16LE mark only", {0xFF, 0xFE}, Lines{}},
      {"UTF-8 mark only", {0xEF, 0xBB, 0xBF}, Lines{}},
      {"UTF-16LE with mark", WithBom(u"[\u8a2d\u5b9a]\r\nk=\u66f2\r\n"), japanese},
      {"UTF-8 with mark",
       [] {
         Bytes b{0xEF, 0xBB, 0xBF};
         const Bytes body = Utf8(u"[\u8a2d\u5b9a]\nk=\u66f2\n");
         b.insert(b.end(), body.begin(), body.end());
         return b;
       }(),
       japanese},
      {"UTF-8 without mark", Utf8(u"[\u8a2d\u5b9a]\r\nk=\u66f2"), japanese},
      {"a second mark is text", Utf8(u"\uFEFF\uFEFFk=1"), Lines{u"\uFEFFk=1"}},
      {"CP932", ByteString(Cp932().Encode(u"[\u8a2d\u5b9a]\r\nk=\u66f2\r\n")), japanese},
      {"neither UTF-8 nor CP932", ByteString("[a]\r\nk=\x81\x20\r\n"), std::nullopt},
      {"UTF-16LE with half a unit at the end", utf16OddByte, std::nullopt},
      {"UTF-16LE without mark", Utf16Le(u"[a]\r\nk=1\r\n"), std::nullopt},
      {"UTF-16 big-endian", {0xFE, 0xFF, 0x00, 0x5B, 0x00, 0x61, 0x00, 0x5D}, std::nullopt},
      {"a zero byte in 8-bit text", ByteString(std::string("k=1\0", 4)), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<IniFile> ini = IniFile::FromBytes(c.bytes, Cp932());
    // Decoded or not must match first; the lines are compared only when both sides hold a file.
    ASSERT_EQ(ini.has_value(), c.expected.has_value());
    if (ini) {
      EXPECT_EQ(ini->lines(), *c.expected);
    }
  }
}

// ToBytes gives the FF FE mark, UTF-16LE text, and CR LF after every line including the last. The
// comment, the odd spacing and the line with no key come back exactly as read, so the written file
// equals the marked source.
TEST(IniFileTest, WritesMarkAndCrLfAndReadsItsOwnBytesBack) {
  const IniFile ini = Parse(kHandWritten);
  const Bytes bytes = ini.ToBytes();
  EXPECT_EQ(bytes, WithBom(kHandWritten));
  EXPECT_EQ(IniFile::FromBytes(bytes, Cp932())->lines(), ini.lines());
}

// "[ main ]" is found as "MAIN" and "Main", so spaces inside the brackets and letter case are
// ignored. One pair of enclosing quotes is stripped from a value while the spaces inside stay. A
// search ends at the next section header, which is why "k" from [Last] is not seen in Main.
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
  // A missing key makes ReadString return the fallback given.
  EXPECT_EQ(ini.ReadString(u"Main", u"missing", u"fallback"), u"fallback");
}

TEST(IniFileTest, FirstSectionAndFirstKeyOfANameCount) {
  // "K=2" repeats "k" when case is ignored, and "[a]" repeats "[A]".
  const IniFile ini = Parse(u"k=outside\r\n[A]\r\nk=1\r\nK=2\r\n[a]\r\nk=3\r\nj=4\r\n");
  EXPECT_EQ(ini.Value(u"A", u"k"), u"1");
  // Keys before any section belong to none, and a repeated section is not
  // searched.
  EXPECT_EQ(ini.Value(u"A", u"j"), std::nullopt);

  // The write goes to the first "k" line of the first [A] section. It keeps that line's spelling
  // "k" rather than the "K" passed in, and leaves the line before any section, the repeated key
  // and the repeated section as they were.
  IniFile written = ini;
  written.WriteInteger(u"a", u"K", 9);
  EXPECT_EQ(written.lines(), (Lines{u"k=outside", u"[A]", u"k=9", u"K=2", u"[a]", u"k=3", u"j=4"}));
}

// One sign, surrounding spaces and a pair of quotes are accepted around ASCII decimal digits.
// Anything else, or a value outside int32, gives the fallback 99; for example 2147483648 is one
// above INT32_MAX.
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
  // A key that is absent also gives the fallback.
  EXPECT_EQ(Parse(u"[S]\r\n").ReadInteger(u"S", u"n", 99), 99);
}

// The value is read as an integer: non-zero is true and zero is false, so "00" is false. A value
// that is no integer gives the fallback, so "true" with fallback false reads false and "yes" with
// fallback true reads true.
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

  // Writing into an empty IniFile creates the section header. WriteBool writes 1 or 0, and the
  // keys follow in the order written.
  IniFile ini;
  ini.WriteBool(u"S", u"on", true);
  ini.WriteBool(u"S", u"off", false);
  EXPECT_EQ(ini.lines(), (Lines{u"[S]", u"on=1", u"off=0"}));
}

// An existing key line is rewritten as key=value with its own key spelling and without its spaces.
// New keys go after the section's last non-blank line, so they land after the trailing comment and
// before the blank line. A new section is added at the end, after an inserted blank line.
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

// When a section holds only blank lines, the new key goes right after the header and the blank
// lines stay after it. The last section, with no body at all, gets its key after its header too.
TEST(IniFileTest, NewKeysGoIntoAnEmptyOrBlankSection) {
  IniFile ini = Parse(u"[A]\r\n\r\n\r\n[B]\r\n");
  ini.WriteString(u"A", u"k", u"1");
  ini.WriteString(u"B", u"k", u"2");
  EXPECT_EQ(ini.lines(), (Lines{u"[A]", u"k=1", u"", u"", u"[B]", u"k=2"}));

  IniFile empty;
  empty.WriteString(u"Main", u"X", u"1");
  EXPECT_EQ(empty.lines(), (Lines{u"[Main]", u"X=1"}));
}

// Each value makes a full trip through ToBytes and FromBytes. A value wrapped in quotes comes back
// with its quotes, even though reading strips one enclosing pair. Leading and trailing whitespace
// and a leading semicolon also survive. CR and LF are removed, so the value stays on one line.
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
    const IniFile reread = IniFile::FromBytes(ini.ToBytes(), Cp932()).value();
    EXPECT_EQ(reread.Value(u"S", u"k"), c.read);
    EXPECT_EQ(reread.Value(u"T", u"k"), u"other");
    // Four lines after the rewrite show that no line was added or split, and [T] reads "other", so
    // the write touched only S's line.
    EXPECT_EQ(reread.lines().size(), 4u);
  }
}

TEST(IniFileTest, GarbageIsReadOrRefusedAndWhatIsReadSurvivesWriting) {
  // The fixed seed makes all 400 rounds the same on every run, so a failing round can be found
  // again by its number.
  std::mt19937 rng(190511);
  int decoded = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    // Half of them marked as UTF-16LE, the rest left to UTF-8 or the code page.
    Bytes garbage = round % 2 == 0 ? Bytes{0xFF, 0xFE} : Bytes{};
    for (std::size_t n = rng() % 300; n > 0; --n) {
      // Mostly line ends, brackets, "=" and letters, so lines look half right.
      static constexpr std::uint8_t kAlphabet[] = {'\r', '\n', '[', ']', '=',  'M',  'a',  'i',
                                                   'n',  'X',  ' ', 0,   0xFF, 0xFE, 0x82, 0xA0};
      garbage.push_back(kAlphabet[rng() % sizeof kAlphabet]);
    }
    // Only rounds where round % 4 == 0 are evened out to whole UTF-16 units; marked rounds with
    // round % 4 == 2 may keep an odd length, so both reading and refusing are exercised.
    if (round % 4 == 0 && garbage.size() % 2 != 0) garbage.push_back('\n');  // whole units
    std::optional<IniFile> ini = IniFile::FromBytes(garbage, Cp932());
    // Refused garbage is skipped; only decoded files go on to be written.
    if (!ini) continue;
    ++decoded;
    ini->WriteInteger(u"Main", u"X", 42);
    ini->WriteString(u"Main", u"Dir", u"/d");
    const std::optional<IniFile> reread = IniFile::FromBytes(ini->ToBytes(), Cp932());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->ReadInteger(u"Main", u"X", 0), 42);
    EXPECT_EQ(reread->ReadString(u"Main", u"Dir", u""), u"/d");
    // Besides the two values written, all the garbage lines must survive a write and a reread
    // unchanged.
    EXPECT_EQ(reread->lines(), ini->lines());
  }
  // Requires more than 50 of the 400 rounds to decode, so the write-and-reread checks actually
  // run.
  EXPECT_GT(decoded, 50);  // the rounds did reach the writing
}

using test::FailingOps;
using test::FailStep;

TEST(IniFileFilesTest, SavesAndLoadsThroughTheFileSystem) {
  test::TempDir dir;
  const fs::path path = dir.path() / "quenda.ini";
  IniFile ini;
  // Loading a file that does not exist reports Missing and leaves no lines.
  EXPECT_EQ(ini.Load(path, Cp932()), IniFile::LoadResult::Missing);
  EXPECT_TRUE(ini.lines().empty());

  ini.WriteInteger(u"Main", u"X", 12);
  ASSERT_TRUE(ini.Save(path));
  EXPECT_EQ(test::ReadAll(path), WithBom(u"[Main]\r\nX=12\r\n"));
  // Only the saved file remains in the folder, so Save leaves no temporary file beside it.
  EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"quenda.ini"});

  IniFile loaded;
  EXPECT_EQ(loaded.Load(path, Cp932()), IniFile::LoadResult::Read);
  EXPECT_EQ(loaded.ReadInteger(u"Main", u"X", 0), 12);

  // Replacing an existing file.
  loaded.WriteInteger(u"Main", u"X", 13);
  // Saving again replaces the existing file's whole content.
  ASSERT_TRUE(loaded.Save(path));
  EXPECT_EQ(test::ReadAll(path), WithBom(u"[Main]\r\nX=13\r\n"));
}

TEST(IniFileFilesTest, WhatIsNoReadableFileLoadsEmpty) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "folder.ini");
  IniFile ini = Parse(u"[Stale]\r\n");
  // A folder with the file's name is Unreadable, and Load drops the stale [Stale] lines it held
  // before.
  EXPECT_EQ(ini.Load(dir.path() / "folder.ini", Cp932()), IniFile::LoadResult::Unreadable);
  EXPECT_TRUE(ini.lines().empty());
  // A path whose parent folder is absent counts as Missing, not Unreadable.
  EXPECT_EQ(ini.Load(dir.path() / "no" / "such.ini", Cp932()), IniFile::LoadResult::Missing);

  const fs::path huge = dir.path() / "huge.ini";
  // 17u << 20 is 17,825,792 bytes (17 MiB); a file that large is refused as Unreadable.
  fs::resize_file(dir.Write("huge.ini", "x"), 17u << 20);
  EXPECT_EQ(ini.Load(huge, Cp932()), IniFile::LoadResult::Unreadable);

  ini = Parse(u"[Stale]\r\n");
  // The content is refused as Undecodable, and once more the earlier lines are cleared.
  EXPECT_EQ(ini.Load(dir.Write("bad.ini", "[Main]\r\nX=\x81\x20\r\n"), Cp932()),
            IniFile::LoadResult::Undecodable);
  EXPECT_TRUE(ini.lines().empty());
}

// FailingOps makes one step of a save fail: creating the temporary file, writing it, or renaming
// it over the target. In each case Save returns false, the file keeps its original bytes, and no
// temporary file remains.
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
    ASSERT_EQ(ini.Load(path, Cp932()), IniFile::LoadResult::Read);
    ini.WriteInteger(u"Main", u"X", 2);
    FailingOps ops(c.step);
    EXPECT_FALSE(ini.Save(path, ops));
    EXPECT_EQ(test::ReadAll(path), original);
    EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"quenda.ini"});
  }

  test::TempDir dir;
  // Saving into a folder that does not exist returns false.
  EXPECT_FALSE(IniFile().Save(dir.path() / "no such folder" / "quenda.ini"));
}

#ifndef _WIN32
// Saving through a symbolic link leaves the link in place and writes the new bytes into the file
// it points to.
TEST(IniFileFilesTest, SavingThroughALinkReplacesItsTarget) {
  test::TempDir dir;
  const fs::path target = dir.Write("real/quenda.ini", WithBom(u"[Main]\r\nX=1\r\n"));
  const fs::path link = dir.path() / "quenda.ini";
  fs::create_symlink(target, link);

  IniFile ini;
  ASSERT_EQ(ini.Load(link, Cp932()), IniFile::LoadResult::Read);
  ini.WriteInteger(u"Main", u"X", 2);
  ASSERT_TRUE(ini.Save(link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::ReadAll(target), WithBom(u"[Main]\r\nX=2\r\n"));
}
#endif

}  // namespace
}  // namespace quenda
