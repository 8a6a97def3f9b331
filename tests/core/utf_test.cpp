/*
 * Tests the conversions between UTF-8 and UTF-16 in both directions and how each handles malformed
 * input. It also covers the surrogate-aware helpers CutWhole and CharUnitsAt and the UTF-16LE byte
 * and line helpers. Valid texts must convert exactly, and each malformed unit becomes U+FFFD.
 */
#include "text/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenda {
namespace {

// Texts that are valid in both forms and must convert exactly, both ways.
struct Pair {
  const char* label;
  std::string utf8;
  std::u16string utf16;
};

// Covers the boundaries of each encoded length and the code points around the surrogate range. A
// zero inside the text is kept by giving explicit lengths.
const Pair kValid[] = {
    {"empty", "", u""},
    {"ascii", "Song 1", u"Song 1"},
    {"zero byte inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"two bytes, e acute", "caf\xc3\xa9", u"caf\u00e9"},
    {"three bytes, japanese", "\xe6\x9b\xb2\xe5\x90\x8d", u"\u66f2\u540d"},
    {"four bytes, surrogate pair", "\xf0\x9f\x98\x80!", u"\U0001F600!"},
    {"smallest two-byte", "\xc2\x80", u"\u0080"},
    {"largest two-byte", "\xdf\xbf", u"\u07ff"},
    {"smallest three-byte", "\xe0\xa0\x80", u"\u0800"},
    {"just below surrogates", "\xed\x9f\xbf", u"\ud7ff"},
    {"just above surrogates", "\xee\x80\x80", u"\ue000"},
    {"largest basic plane", "\xef\xbf\xbf", u"\uffff"},
    {"replacement character itself", "\xef\xbf\xbd", u"\ufffd"},
    {"smallest four-byte", "\xf0\x90\x80\x80", u"\U00010000"},
    {"largest code point", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
};

TEST(UtfTest, ValidTextConvertsBothWays) {
  for (const Pair& c : kValid) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
}

TEST(UtfTest, InvalidUtf8GivesOneReplacementPerBadByte) {
  struct Case {
    const char* label;
    std::string utf8;
    std::u16string utf16;
  };
  // A lead byte whose sequence is cut short is replaced alone, and the next byte is read afresh.
  // So in "valid after invalid" the first lead gives one replacement and the next three bytes
  // still form a character. Overlong forms, encoded surrogates and values past U+10FFFF give one
  // replacement per byte.
  const Case cases[] = {
      {"lone continuation", "a\x80z", u"a\ufffdz"},
      {"lead without continuation", "\xc3(", u"\ufffd("},
      {"cut three-byte at the end", "a\xe6\x9b", u"a\ufffd\ufffd"},
      {"cut four-byte in the middle", "\xf0\x9f\x98z", u"\ufffd\ufffd\ufffdz"},
      {"overlong slash, two bytes", "\xc0\xaf", u"\ufffd\ufffd"},
      {"overlong, C1 lead", "\xc1\xbf", u"\ufffd\ufffd"},
      {"overlong, three bytes", "\xe0\x80\xaf", u"\ufffd\ufffd\ufffd"},
      {"overlong, four bytes", "\xf0\x80\x80\xaf", u"\ufffd\ufffd\ufffd\ufffd"},
      {"encoded high surrogate", "\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
      {"encoded low surrogate", "\xed\xbf\xbf", u"\ufffd\ufffd\ufffd"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
      {"lead bytes F5 to FF", "\xf5\xfe\xff", u"\ufffd\ufffd\ufffd"},
      {"five-byte form", "\xf8\x88\x80\x80\x80", u"\ufffd\ufffd\ufffd\ufffd\ufffd"},
      {"shift-jis bytes", "\x83\x65\x83\x58", u"\ufffde\ufffdX"},
      {"valid after invalid", "\xe6\xe6\x9b\xb2", u"\ufffd\u66f2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  }
}

TEST(UtfTest, UnpairedSurrogatesBecomeReplacementCharacters) {
  struct Case {
    const char* label;
    std::u16string utf16;
    std::string utf8;
  };
  // Each unpaired surrogate becomes the three-byte form of U+FFFD. In "two highs then a low" only
  // the first high is unpaired, and the second pairs with the low into four bytes.
  const std::string fffd = "\xef\xbf\xbd";
  const Case cases[] = {
      {"lone high",
       u"a\xd83d"
       u"b",
       "a" + fffd + "b"},
      {"lone low", u"\xde00", fffd},
      {"high at the end", u"a\xd83d", "a" + fffd},
      {"two highs then a low", u"\xd83d\xd83d\xde00", fffd + "\xf0\x9f\x98\x80"},
      {"pair in the wrong order", u"\xde00\xd83d", fffd + fffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
}

TEST(UtfTest, CutsKeepSurrogatePairsWhole) {
  // The text has five units: "a", "b", the two halves of one pair, then "c". A count of 3 would
  // split the pair, so CutWhole drops back to "ab". Any count at or past the length gives the
  // whole text.
  const std::u16string text = u"ab\U0001F600c";
  const struct {
    std::size_t count;
    std::u16string_view cut;
  } cases[] = {{0, u""}, {2, u"ab"}, {3, u"ab"}, {4, u"ab\U0001F600"}, {5, text}, {9, text}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(CutWhole(text, c.count), c.cut);
  }
  // CharUnitsAt gives 2 at a high surrogate followed by a low, and 1 otherwise.
  EXPECT_EQ(CharUnitsAt(text, 2), 2u);
  EXPECT_EQ(CharUnitsAt(text, 3), 1u) << "a low surrogate alone is one unit";
  EXPECT_EQ(CharUnitsAt(u"\xD800", 0), 1u) << "a high surrogate at the end";
}

TEST(UtfTest, Utf16LeBytesAndLinesGoBothWays) {
  // Each unit becomes two bytes, low byte first.
  EXPECT_EQ(Utf16LeBytes(u"a\u66f2"), std::string("a\0\xf2\x66", 4));
  // Utf16LeLines skips a leading mark and treats CR LF, CR and LF each as one break. It starts no
  // line after a final break and drops an odd last byte. With stopAtZero a zero unit ends the
  // text. "\r\r\n\n" holds three breaks, hence three empty lines.
  const struct {
    const char* label;
    std::string bytes;
    bool stopAtZero;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"mark skipped", std::string(kUtf16LeMark) + Utf16LeBytes(u"a\r\nb"), true, {u"a", u"b"}},
      {"break at the end starts no line", Utf16LeBytes(u"a\n"), true, {u"a"}},
      {"empty lines kept", Utf16LeBytes(u"\r\r\n\n"), true, {u"", u"", u""}},
      {"zero ends the text", Utf16LeBytes(std::u16string(u"a\0b", 3)), true, {u"a"}},
      {"zero kept", Utf16LeBytes(std::u16string(u"a\0b", 3)), false, {std::u16string(u"a\0b", 3)}},
      {"odd last byte dropped", Utf16LeBytes(u"ab") + "c", false, {u"ab"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Utf16LeLines(c.bytes, c.stopAtZero), c.lines);
  }
}

}  // namespace
}  // namespace quenda
