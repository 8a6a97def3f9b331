/*
 * Tests the text formatting helpers: zero-padded decimals checked against snprintf, fixed date and
 * time forms, and the conversion between an eight-voice mute mask and its text.
 */
#include "text/format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace quenda {
namespace {

TEST(FormatTest, DecimalsArePaddedAsPrintfPadsThem) {
  const struct {
    std::int64_t value;
    int width;
  } cases[] = {{0, 1},  {7, 2},    {2019, 4}, {5, 4},         {123, 2},       {-5, 2},
               {-5, 3}, {-123, 2}, {0, 2},    {INT32_MAX, 1}, {INT32_MIN, 1}, {-1, 1}};
  for (const auto& c : cases) {
    char expected[32];
    // snprintf's "%0*lld" is the reference, so -5 at width 3 must give "-05" and 123 at width 2
    // stays "123".
    std::snprintf(expected, sizeof expected, "%0*lld", c.width, static_cast<long long>(c.value));
    SCOPED_TRACE(expected);
    std::string narrow;
    AppendDecimal(narrow, c.value, c.width);
    EXPECT_EQ(narrow, expected);
    const std::u16string wide = Decimal(c.value, c.width);
    // Each UTF-16 unit is narrowed by value, which suffices because the expected text holds only
    // digits and a minus sign.
    EXPECT_EQ(std::string(wide.begin(), wide.end()), expected);
  }
}

TEST(FormatTest, DatesAndTimesHaveTheirFixedForms) {
  EXPECT_EQ(DateText(2019, 5, 11), u"2019/05/11");
  EXPECT_EQ(DateText(65535, 13, 40), u"65535/13/40");
  EXPECT_EQ(TimeText(0, 1, 15), u"00:01:15");
  EXPECT_EQ(TimeText(100, 0, 5), u"100:00:05");
  EXPECT_EQ(TimeText(-1, 0, 0), u"-1:00:00");
}

TEST(FormatTest, MuteTextsAndMasksGoBothWays) {
  const struct {
    std::uint32_t mask;
    std::u16string_view text;
  } cases[] = {{0x00, u"--------"},
               {0x05, u"O-O-----"},
               {0x80, u"-------O"},
               {0xFF, u"OOOOOOOO"},
               {0x1FF, u"OOOOOOOO"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(MuteText(c.mask), c.text);
    // Only the low eight bits survive a round trip: 0x1FF prints as eight O's and reads back as
    // 0xFF.
    EXPECT_EQ(VoiceMask(c.text), c.mask & 0xFF);
  }
  // Only "O" mutes; a short text plays the rest, a long one ends at eight.
  EXPECT_EQ(VoiceMask(u"o0Q-O"), 0x10u);
  EXPECT_EQ(VoiceMask(u"O"), 0x01u);
  EXPECT_EQ(VoiceMask(u"--------O"), 0x00u);
  EXPECT_EQ(VoiceMask(u""), 0x00u);
}

}  // namespace
}  // namespace quenda
