/*
 * Tests conversion between UTF-16 text and filesystem paths, and the file-name text taken from a
 * path. On POSIX, valid UTF-8 decodes normally, while each byte of an invalid sequence becomes the
 * lone surrogate 0xDC00 plus that byte. Any byte name therefore comes back unchanged, and only
 * those escape surrogates turn back into raw bytes. On Windows, text with unpaired surrogates
 * survives the round trip as it is.
 */
#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quenda {
namespace {

namespace fs = std::filesystem;

// Covers the empty text and a character outside the basic plane as well as plain and Japanese
// names.
TEST(PathTextTest, TextGoesToPathAndBack) {
  const std::u16string texts[] = {
      u"", u"song.spc",
      u"\u66f2/\u30c6\u30b9\u30c8.spc",  // Japanese folder and file
      u"\u266a \U0001F3B5.spc",          // outside the basic plane: a surrogate pair
  };
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(PathToText(TextToPath(text)), text);
  }
}

// A path that ends in a separator has an empty file name.
TEST(PathTextTest, FileNameIsTheTextAfterTheLastDelimiter) {
  const fs::path folder = TextToPath(u"\u66f2");
  EXPECT_EQ(FileNameText(folder / TextToPath(u"\u30c6\u30b9\u30c8.spc")),
            u"\u30c6\u30b9\u30c8.spc");
  EXPECT_EQ(FileNameText(TextToPath(u"plain.spc")), u"plain.spc");
  EXPECT_EQ(FileNameText(folder / ""), u"");
}

#ifndef _WIN32

// On POSIX the native path is a byte string, so these bytes are used exactly as given.
fs::path Bytes(std::string_view bytes) {
  return fs::path(std::string(bytes));
}

// Overlong forms, encoded surrogates, values past U+10FFFF and five-byte forms are all escaped
// byte by byte, while ASCII bytes inside a broken name stay as they are. For example, Shift-JIS
// bytes 0x83 0x65 give 0xDC83 followed by 'e'.
TEST(PathTextTest, PosixBytesAsText) {
  struct Case {
    const char* label;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"ascii", "dir/a.spc", u"dir/a.spc"},
      {"japanese", "\xe6\x9b\xb2.spc", u"\u66f2.spc"},
      {"four bytes", "\xf0\x9f\x8e\xb5", u"\U0001F3B5"},
      {"shift-jis name", "\x83\x65\x83\x58\x83\x67.spc", u"\xdc83\x65\xdc83\x58\xdc83\x67.spc"},
      {"lone high byte", "a\xff", u"a\xdcff"},
      {"lone continuation", "\x80", u"\xdc80"},
      {"cut sequence", "\xe6\x9b.spc", u"\xdce6\xdc9b.spc"},
      {"overlong slash", "\xc0\xaf", u"\xdcc0\xdcaf"},
      {"encoded surrogate", "\xed\xb2\x80", u"\xdced\xdcb2\xdc80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},
      {"largest code point", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
      {"five-byte form", "\xf8\x88\x80\x80\x80", u"\xdcf8\xdc88\xdc80\xdc80\xdc80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(PathToText(Bytes(c.bytes)), c.text);
    EXPECT_EQ(TextToPath(c.text).native(), c.bytes);
  }
}

TEST(PathTextTest, PosixAnyBytesComeBackUnchanged) {
  // Every pair of bytes, then random runs that mix valid and broken UTF-8.
  for (int a = 1; a < 256; ++a) {
    for (int b = 1; b < 256; ++b) {
      const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(TextToPath(PathToText(Bytes(bytes))).native(), bytes) << a << " " << b;
    }
  }
  // The fixed seed makes every run test the same names.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(1, 255), length(1, 12);
  const std::string pieces[] = {"\xe6\x9b\xb2", "\xf0\x9f\x8e\xb5", "/", "a"};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    for (int n = length(random); n > 0; --n) {
      // Values 1..63 of 1..255, about one draw in four, add a whole valid piece; the rest add a
      // single random byte.
      if (byte(random) < 64) {
        bytes += pieces[static_cast<std::size_t>(byte(random)) % 4];
      } else {
        bytes += static_cast<char>(byte(random));
      }
    }
    ASSERT_EQ(TextToPath(PathToText(Bytes(bytes))).native(), bytes);
  }
}

TEST(PathTextTest, PosixLoneSurrogatesInText) {
  // Only surrogates 0xDC80..0xDCFF stand for bytes. Other lone surrogates become U+FFFD (EF BF
  // BD), while a valid pair after a lone high one is still encoded.
  EXPECT_EQ(TextToPath(u"\xdc80\xdcff").native(), "\x80\xff");
  // Not an escaped byte: the replacement character.
  EXPECT_EQ(TextToPath(u"a\xd800").native(), "a\xef\xbf\xbd");
  EXPECT_EQ(TextToPath(u"\xdc7f").native(), "\xef\xbf\xbd");
  EXPECT_EQ(TextToPath(u"\xdd00").native(), "\xef\xbf\xbd");
  EXPECT_EQ(TextToPath(u"\xd800\xd800\xdc00").native(), "\xef\xbf\xbd\xf0\x90\x80\x80");
}

// On POSIX a backslash is part of the name, not a separator.
TEST(PathTextTest, PosixFileNameKeepsBackslashes) {
  EXPECT_EQ(FileNameText(Bytes("dir/a\\b.spc")), u"a\\b.spc");
  EXPECT_EQ(FileNameText(Bytes("dir/\xff.spc")), u"\xdcff.spc");
}

#else

// On Windows either separator ends the folder part, and a root alone has an empty file name.
TEST(PathTextTest, WindowsFileNameAfterEitherDelimiter) {
  EXPECT_EQ(FileNameText(fs::path(L"C:\\music\\a.spc")), u"a.spc");
  EXPECT_EQ(FileNameText(fs::path(L"C:\\music/b.spc")), u"b.spc");
  EXPECT_EQ(FileNameText(fs::path(L"C:\\")), u"");
}

TEST(PathTextTest, WindowsUnpairedSurrogatesKept) {
  const std::u16string text = u"a\xd800.spc";
  EXPECT_EQ(PathToText(TextToPath(text)), text);
}

#endif

}  // namespace
}  // namespace quenda
