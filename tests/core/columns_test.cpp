/*
 * Checks the name tables of the tag columns: TypeNameText gives empty text for every index outside
 * the table, and EmulatorCodeOf and TagFormatOf map a text back only on an exact, case-sensitive
 * match, giving -1 otherwise.
 */
#include "tags/columns.h"

#include <gtest/gtest.h>

#include <string>

namespace quenda {
namespace {

TEST(ColumnsTest, NameTableTextsStayInsideTheTable) {
  struct Case {
    std::int32_t index;
    std::u16string_view text;
  };
  const Case cases[] = {{0, u"Unknown"}, {2, u"SNES9X"},   {6, u"ZSNES/W"},  {8, u"SNESGT"},
                        {9, u"Text"},    {10, u"Binary"},  {11, u"Unknown"}, {12, u""},
                        {-1, u""},       {INT32_MAX, u""}, {INT32_MIN, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_TRUE(TypeNameText(c.index) == c.text);
  }
}

TEST(ColumnsTest, NamesMapBackToCodesExactlyAndCaseSensitively) {
  struct Case {
    const char* label;
    std::u16string_view text;
    std::int32_t emulator;
    std::int32_t tagFormat;
  };
  // Tag format codes count from index 9 of the table, so Text is 0, Binary 1 and Unknown at 11 is
  // 2; "Unknown" thus names both an emulator and a tag format.
  const Case cases[] = {
      {"first emulator", u"Unknown", 0, 2},   {"emulator", u"SNES9X", 2, -1},
      {"last emulator", u"SNESGT", 8, -1},    {"lower case", u"snes9x", -1, -1},
      {"trailing space", u"SNES9X ", -1, -1}, {"text layout", u"Text", -1, 0},
      {"binary layout", u"Binary", -1, 1},    {"empty", u"", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(EmulatorCodeOf(c.text), c.emulator);
    EXPECT_EQ(TagFormatOf(c.text), c.tagFormat);
  }
}

}  // namespace
}  // namespace quenda
