/*
 * Checks CodePage conversions between bytes and UTF-16 text: Decode, Encode, and the two cuts, Cut
 * on bytes and EncodeCut on text, which must stop on character boundaries. Pages come from
 * CodePage::Named, which gives null for a name it does not know, or from CodePage::System. Most
 * tests share one CP932 page built in the fixture's SetUp, and table cases run under SCOPED_TRACE
 * so a failure names its label. Outside Windows the tests also cover the names of 932, plain
 * Shift_JIS, and the page chosen by QUENDA_CODEPAGE, which a fixture saves and restores around
 * each test.
 */
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace quenda {
namespace {

// Code page names differ: iconv names here, "CP<number>" on Windows.
#ifdef _WIN32
constexpr const char* kLatin1 = "CP28591";
constexpr const char* kUtf8 = "CP65001";
#else
constexpr const char* kLatin1 = "ISO-8859-1";
constexpr const char* kUtf8 = "UTF-8";
#endif

// Takes an explicit length so embedded zero bytes stay; a std::string built from a bare char
// pointer would end at the first zero.
std::string Bytes(const char* bytes, std::size_t size) {
  return std::string(bytes, size);
}

class CodePage932Test : public testing::Test {
 protected:
  void SetUp() override {
    page_ = CodePage::Named("CP932");
    // A fatal failure in SetUp skips the test body, so no test reaches page_ while it is null.
    ASSERT_NE(page_, nullptr);
  }
  std::unique_ptr<CodePage> page_;
};

TEST_F(CodePage932Test, Decodes) {
  struct Case {
    const char* label;
    std::string bytes;
    std::u16string text;
  };
  // Bad input never stops decoding: a lead byte with no usable trail becomes U+FFFD, and the byte
  // after it is decoded again on its own, so "lead byte before a space" keeps the space and "bad
  // trail that is an extra byte" keeps that byte's own character.
  const Case cases[] = {
      {"empty", "", u""},
      {"ascii", "Hello, World 1.0", u"Hello, World 1.0"},
      {"backslash and tilde stay ascii", "C:\\~", u"C:\\~"},
      {"half-width katakana", "\xb1\xdf", u"\uff71\uff9f"},
      {"kanji", "\x88\x9f\x8b\xc8", u"\u4e9c\u66f2"},
      {"presence marker", "\x81\x9b", u"\u25cb"},
      {"mixed", "A\x83\x41\xb1z", u"A\u30a2\uff71z"},
      {"single bytes Windows adds", "\x80\xa0\xfd\xfe\xff", u"\u0080\uf8f0\uf8f1\uf8f2\uf8f3"},
      {"extra byte between kanji", "\x88\x9f\xa0\x88\x9f", u"\u4e9c\uf8f0\u4e9c"},
      {"NEC-selected IBM row", "\xee\xef", u"\u2170"},
      {"IBM row", "\xfa\x40", u"\u2170"},
      {"user-defined area", "\xf0\x40\xf9\xfc", u"\ue000\ue757"},
      {"zero byte decodes too", Bytes("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"lead byte before a space", "\x81\x20", u"\ufffd "},
      {"lead byte at the end", "a\x81", u"a\ufffd"},
      {"lead byte before a zero", Bytes("\x88\0", 2), std::u16string(u"\ufffd\0", 2)},
      {"unassigned row", "\x85\x40", u"\ufffd@"},
      {"bad trail that is an extra byte", "\x81\xff", u"\ufffd\uf8f3"},
      {"two lead bytes at the end", "\x88\x88", u"\ufffd\ufffd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(page_->Decode(c.bytes), c.text);
  }
}

TEST_F(CodePage932Test, Encodes) {
  struct Case {
    const char* label;
    std::u16string text;
    std::string bytes;
  };
  // Each character the page cannot hold becomes one '?', a surrogate pair counting as one
  // character, so "two emoji" gives two bytes; a lone or misordered surrogate also gives one '?'
  // each. Where a character is held at two spots, the "held twice" rows fix which bytes Encode
  // picks.
  const Case cases[] = {
      {"empty", u"", ""},
      {"ascii", u"Hello, World 1.0", "Hello, World 1.0"},
      {"half-width katakana", u"\uff71\uff9f", "\xb1\xdf"},
      {"kanji", u"\u4e9c\u66f2", "\x88\x9f\x8b\xc8"},
      {"presence marker", u"\u25cb", "\x81\x9b"},
      {"single bytes Windows adds", u"\u0080\uf8f0\uf8f1\uf8f2\uf8f3", "\x80\xa0\xfd\xfe\xff"},
      {"held twice: IBM row wins", u"\u2170", "\xfa\x40"},
      {"held twice: JIS row wins over NEC row 13", u"\u2252", "\x81\xe0"},
      {"user-defined area", u"\ue000", "\xf0\x40"},
      {"zero", std::u16string(u"a\0b", 3), Bytes("a\0b", 3)},
      {"emoji", u"\U0001F600", "?"},
      {"two emoji", u"\U0001F600\U0001F601", "??"},
      {"e acute", u"caf\u00e9", "caf?"},
      {"unheld between held", u"\u4e9c\U0001F600\uff71", "\x88\x9f?\xb1"},
      {"yen sign only maps one way", u"\u00a5", "?"},
      {"one-way mapping among held", u"x\u00a5\u4e9c", "x?\x88\x9f"},
      {"lone high surrogate",
       u"a\xd83d"
       u"b",
       "a?b"},
      {"lone low surrogate", u"\xde00", "?"},
      {"high surrogate at the end", u"\u4e9c\xd83d", "\x88\x9f?"},
      {"surrogates in the wrong order", u"\xde00\xd83d", "??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(page_->Encode(c.text), c.bytes);
  }
}

TEST_F(CodePage932Test, EveryByteAndPairDecodesAsInAnyText) {
  // Text that decodes whole may take a quicker road than text holding a bad
  // or cut-off sequence, which a lead byte at its end makes sure of: both
  // must agree for every byte and every two bytes, alone and among others.
  // The line feed keeps a lead byte of the bytes tested from pairing with
  // what follows.
  const std::string cut = "\n\x81";
  // ASSERT rather than EXPECT ends the test at the first mismatch, so a bad table reports one byte
  // or pair instead of thousands.
  for (int first = 0; first < 256; ++first) {
    const std::string one(1, static_cast<char>(first));
    ASSERT_EQ(page_->Decode(one) + u"\n\ufffd", page_->Decode(one + cut)) << first;
    for (int second = 0; second < 256; ++second) {
      const std::string two = one + static_cast<char>(second);
      const std::u16string alone = page_->Decode(two);
      ASSERT_EQ(alone + u"\n\ufffd", page_->Decode(two + cut)) << first << " " << second;
      // The pair here sits between a leading 'a' and a whole kanji, so how a pair decodes must not
      // depend on its being at the start or the end of the text.
      ASSERT_EQ(u"a" + alone + u"\n\u4e9c", page_->Decode("a" + two + "\n\x88\x9f"))
          << first << " " << second;
    }
  }
}

TEST_F(CodePage932Test, HeldTextComesBackUnchanged) {
  const std::u16string text =
      u"\u66f2\u540d: Song (\u30a2\uff71\u25cb\u2170\uf8f0\u0080\ue000) \u00bd?";
  // U+00BD is not in the code page: that one character becomes "?".
  std::u16string expected = text;
  // The text ends in U+00BD and a literal '?', so size() - 2 indexes U+00BD; every other
  // character, the '?' included, must survive the round trip.
  expected[expected.size() - 2] = u'?';
  EXPECT_EQ(page_->Decode(page_->Encode(text)), expected);
}

TEST_F(CodePage932Test, EncodeCutKeepsWholeCharacters) {
  struct Case {
    const char* label;
    std::u16string text;
    std::size_t maxBytes;
    std::string bytes;
  };
  const std::u16string a31(31, u'a');
  // maxBytes counts encoded bytes: in "33 bytes, 32nd a lead byte" the 31 letters fill bytes 1 to
  // 31 and the kanji would need 32 and 33, so it is dropped whole and 31 bytes remain. With 100
  // kanji and 9 bytes, four kanji take 8 bytes and a fifth would end at byte 10. An unheld
  // character counts as its one '?'.
  const Case cases[] = {
      {"fits", u"ab\u4e9c", 4, "ab\x88\x9f"},
      {"room to spare", u"ab", 32, "ab"},
      {"would split a kanji", u"ab\u4e9c", 3, "ab"},
      {"nothing", u"ab", 0, ""},
      {"33 bytes, 32nd a lead byte", a31 + u"\u4e9c", 32, std::string(31, 'a')},
      {"33 bytes, kanji ends at 32", a31.substr(1) + u"\u4e9cb", 32,
       std::string(30, 'a') + "\x88\x9f"},
      {"single-byte katakana", u"\uff71\uff72\uff73", 2, "\xb1\xb2"},
      {"surrogate pair is one character", u"a\U0001F600b", 2, "a?"},
      {"surrogate pair not split", u"a\U0001F600", 1, "a"},
      {"lone surrogate",
       u"a\xd83d"
       u"b",
       2, "a?"},
      {"many characters, few bytes", std::u16string(100, u'\u4e9c'), 9,
       "\x88\x9f\x88\x9f\x88\x9f\x88\x9f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(page_->EncodeCut(c.text, c.maxBytes), c.bytes);
  }
}

TEST_F(CodePage932Test, CutKeepsWholeCharacters) {
  struct Case {
    const char* label;
    std::string bytes;
    std::size_t maxBytes;
    std::string kept;
  };
  const std::string a31(31, 'a');
  // Cut must read from the start to know where characters begin: with a limit of 3 in "after a
  // trail byte in the lead range", byte 3 opens the second kanji, whose trail is byte 4, so only
  // the first two bytes are kept. A lead byte followed by a space is a character of one byte.
  const Case cases[] = {
      {"fits", "abc", 3, "abc"},
      {"room to spare", "abc", 32, "abc"},
      {"33 bytes, 32nd a lead byte", a31 + "\x88\x9f", 32, a31},
      {"33 bytes, kanji ends at 32", a31.substr(1) + "\x88\x9f" + "b", 32,
       a31.substr(1) + "\x88\x9f"},
      // 0x9F is a trail byte here although it could also start a character.
      {"trail byte in the lead range", "\x88\x9f\x88\x9f", 2, "\x88\x9f"},
      {"after a trail byte in the lead range", "\x88\x9f\x88\x9f", 3, "\x88\x9f"},
      {"single-byte katakana", "\xb1\xb2\xb3", 2, "\xb1\xb2"},
      {"extra single bytes", "\xa0\xfd\xfe", 2, "\xa0\xfd"},
      {"bad lead byte is a character of its own", "\x81 xyz", 1, "\x81"},
      {"zero byte", Bytes("a\0\x88\x9f", 4), 3, Bytes("a\0", 2)},
      {"nothing", "ab", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(page_->Cut(c.bytes, c.maxBytes), c.kept);
  }
}

TEST(CodePageTest, OtherCodePages) {
  const auto latin1 = CodePage::Named(kLatin1);
  ASSERT_NE(latin1, nullptr);
  EXPECT_EQ(latin1->Decode("caf\xe9"), u"caf\u00e9");
  EXPECT_EQ(latin1->Encode(u"caf\u00e9 \u4e9c"), "caf\xe9 ?");
  EXPECT_EQ(latin1->Cut("\xe9\xe9\xe9", 2), "\xe9\xe9");

  // Three-byte characters: the cuts must find their boundaries too.
  const auto utf8 = CodePage::Named(kUtf8);
  ASSERT_NE(utf8, nullptr);
  EXPECT_EQ(utf8->Decode("\xe3\x81\x82"), u"\u3042");
  // The two bytes of the cut-off sequence give two U+FFFD here before the '!'.
  EXPECT_EQ(utf8->Decode("\xe3\x81!"), u"\ufffd\ufffd!");
  EXPECT_EQ(utf8->Encode(u"\U0001F600"), "\xf0\x9f\x98\x80");
  EXPECT_EQ(utf8->Cut("\xe3\x81\x82\xe3\x81\x84", 5), "\xe3\x81\x82");
  // A limit of 2 ends inside the first three-byte character, so nothing is kept.
  EXPECT_EQ(utf8->Cut("\xe3\x81\x82\xe3\x81\x84", 2), "");
  EXPECT_EQ(utf8->EncodeCut(u"\u3042\u3044", 5), "\xe3\x81\x82");
  // The emoji takes four bytes, so after 'a' only three remain within the limit of 4 and the emoji
  // is dropped whole.
  EXPECT_EQ(utf8->EncodeCut(u"a\U0001F600", 4), "a");
}

TEST(CodePageTest, UnknownNamesGiveNothing) {
  // A name carrying a suffix after "//" is refused like any unknown name, as are the empty name
  // and an unknown CP number.
  for (const char* name : {"", "no-such-code-page", "CP99999", "CP932//IGNORE"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CodePage::Named(name), nullptr);
  }
}

#ifndef _WIN32

TEST(CodePageTest, NamesOf932GetTheWindowsSingleBytes) {
  for (const char* name : {"CP932", "cp932", "MS932", "WINDOWS-31J", "SJIS-WIN", "IBM-943"}) {
    SCOPED_TRACE(name);
    const auto page = CodePage::Named(name);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Decode("\x80\xa0\xff"), u"\u0080\uf8f0\uf8f3");
    // U+2170 goes to the IBM row under every name, and U+00E9, which 932 cannot hold, to '?'.
    EXPECT_EQ(page->Encode(u"\u0080\uf8f0\uf8f3\u2170\u00e9"), "\x80\xa0\xff\xfa\x40?");
  }
}

TEST(CodePageTest, ShiftJisIsNot932) {
  const auto page = CodePage::Named("SHIFT_JIS");
  ASSERT_NE(page, nullptr);
  // Shift_JIS puts the yen sign on 0x5C: ASCII-looking bytes are not ASCII.
  EXPECT_EQ(page->Decode("\\"), u"\u00a5");
  EXPECT_EQ(page->Encode(u"\\"), "?");
  // 0xA0 decodes to U+FFFD here but to U+F8F0 under 932; Encode likewise refuses U+F8F0.
  EXPECT_EQ(page->Decode("\x81\x9b\xa0"), u"\u25cb\ufffd");
  EXPECT_EQ(page->Encode(u"\uf8f0"), "?");
}

// Sets QUENDA_CODEPAGE for one test and puts back what was there before.
class CodePageSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    // Only a set variable is saved; an unset one leaves saved_ empty, so TearDown unsets it again.
    if (const char* value = std::getenv(kVariable)) saved_ = value;
  }
  void TearDown() override {
    if (saved_) {
      setenv(kVariable, saved_->c_str(), 1);
    } else {
      unsetenv(kVariable);
    }
  }
  static constexpr const char* kVariable = "QUENDA_CODEPAGE";
  std::optional<std::string> saved_;
};

TEST_F(CodePageSystemTest, Cp932WithoutTheVariable) {
  // Unset and empty must both fall back to 932: 0xA0 decoding to U+F8F0 tells it apart from plain
  // Shift_JIS.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(value == nullptr ? "unset" : "empty");
    if (value == nullptr) {
      unsetenv(kVariable);
    } else {
      setenv(kVariable, value, 1);
    }
    const auto page = CodePage::System();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Decode("\x81\x9b\xa0"), u"\u25cb\uf8f0");
  }
}

TEST_F(CodePageSystemTest, VariableChoosesTheCodePage) {
  setenv(kVariable, "ISO-8859-1", 1);
  const auto page = CodePage::System();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Decode("caf\xe9"), u"caf\u00e9");
  EXPECT_EQ(page->Encode(u"caf\u00e9"), "caf\xe9");
}

TEST_F(CodePageSystemTest, UnknownCodePageInTheVariableThrows) {
  setenv(kVariable, "NO-SUCH-CODEPAGE", 1);
  try {
    // System must throw std::runtime_error rather than return null, and its message must name both
    // the bad value and the variable.
    CodePage::System();
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("NO-SUCH-CODEPAGE"), std::string::npos)
        << error.what();
    EXPECT_NE(std::string(error.what()).find("QUENDA_CODEPAGE"), std::string::npos) << error.what();
  }
}

#endif

}  // namespace
}  // namespace quenda
