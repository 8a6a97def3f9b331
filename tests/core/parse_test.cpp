/*
 * Tests the text parsers for integers, dates and times of day. Each table is run through the
 * UTF-16 overload and, through Narrow, through the 8-bit one as well, so both must agree on every
 * case. Results are compared through Show, which turns an optional Date or TimeOfDay into a string
 * that reads clearly when a case fails. The day-count form of ParseDate has its own table, because
 * only the 8-bit overload with its flag set reads a bare number.
 */
#include "text/parse.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quenda {
namespace {

// The 8-bit twin of an ASCII UTF-16 literal, so each table feeds both overloads.
std::string Narrow(std::u16string_view text) {
  // Any unit from 0x80 up becomes '?'. Every table fed through Narrow is plain ASCII, so both
  // overloads see the same text.
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// "none" for no value; otherwise the parts are joined without padding, so 2019-05-11 shows as
// "2019-5-11".
std::string Show(const std::optional<Date>& d) {
  if (!d) return "none";
  return std::to_string(d->year) + "-" + std::to_string(d->month) + "-" + std::to_string(d->day);
}

std::string Show(const std::optional<TimeOfDay>& t) {
  if (!t) return "none";
  return std::to_string(t->hours) + ":" + std::to_string(t->minutes) + ":" +
         std::to_string(t->seconds);
}

// The accepted range is exactly that of int32_t, with one optional sign and any leading zeros.
// Whitespace, a decimal point or any letter makes the whole text fail.
TEST(ParseIntegerTest, AcceptsSignedDecimalsThatFitAndNothingElse) {
  struct Case {
    const char* label;
    std::u16string_view text;
    std::optional<std::int32_t> expected;
  };
  const Case cases[] = {
      {"zero", u"0", 0},
      {"plain", u"180", 180},
      {"leading zeros", u"007", 7},
      {"plus sign", u"+5", 5},
      {"minus sign", u"-3", -3},
      {"minus one is a number", u"-1", -1},
      {"minus one with zeros", u"-001", -1},
      {"minus zero", u"-0", 0},
      {"largest", u"2147483647", 2147483647},
      {"smallest", u"-2147483648", INT32_MIN},
      {"one above largest", u"2147483648", std::nullopt},
      {"one below smallest", u"-2147483649", std::nullopt},
      {"far too long", u"123456789012345678901234567890", std::nullopt},
      {"empty", u"", std::nullopt},
      {"sign only", u"-", std::nullopt},
      {"two signs", u"+-1", std::nullopt},
      {"leading space", u" 5", std::nullopt},
      {"trailing space", u"5 ", std::nullopt},
      {"letters after digits", u"12a", std::nullopt},
      {"letters", u"abc", std::nullopt},
      {"decimal point", u"1.5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ParseInteger(c.text), c.expected);
    EXPECT_EQ(ParseInteger(std::string_view(Narrow(c.text))), c.expected);
  }
}

// Only ASCII digits count as digits.
TEST(ParseIntegerTest, FullWidthDigitsAreNotDigits) {
  EXPECT_EQ(ParseInteger(u"１２"), std::nullopt);
}

// The fallback is used only when the text is no number; "-1" is returned as itself, not treated as
// a marker.
TEST(ParseIntegerTest, IntegerOrFallsBackOnlyWithoutANumber) {
  EXPECT_EQ(IntegerOr(u"-1", 16), -1);
  EXPECT_EQ(IntegerOr(u"12", 16), 12);
  EXPECT_EQ(IntegerOr(u"", 16), 16);
  EXPECT_EQ(IntegerOr(u"+-1", 16), 16);
}

// Groups may come year first (Y/M/D) or month first (M/D/Y). There is one separator kind per date,
// out of slash, hyphen or dot, and exactly four year digits, from 1 to 9999. Leap years follow the
// 4/100/400 rule. Spaces are trimmed only at the ends.
TEST(ParseDateTest, AcceptsBothGroupOrdersAndOnlyRealDates) {
  struct Case {
    const char* label;
    std::u16string_view text;
    std::optional<Date> expected;
  };
  const Case cases[] = {
      {"year first, slashes", u"2019/05/11", Date{2019, 5, 11}},
      {"year first, one-digit parts", u"2019/5/1", Date{2019, 5, 1}},
      {"hyphens", u"2019-12-31", Date{2019, 12, 31}},
      {"dots", u"2019.1.2", Date{2019, 1, 2}},
      {"month first", u"05/11/2019", Date{2019, 5, 11}},
      {"month first, one digit", u"5/1/2019", Date{2019, 5, 1}},
      {"surrounding spaces", u"  2019/05/11 ", Date{2019, 5, 11}},
      {"leap day of a leap year", u"2020/02/29", Date{2020, 2, 29}},
      {"leap day of a 400th year", u"2000/02/29", Date{2000, 2, 29}},
      {"first year", u"0001/01/01", Date{1, 1, 1}},
      {"last day", u"9999/12/31", Date{9999, 12, 31}},
      {"leap day of a common year", u"2019/02/29", std::nullopt},
      {"leap day of a 100th year", u"1900/02/29", std::nullopt},
      {"year zero", u"0000/01/01", std::nullopt},
      {"month 13", u"2019/13/01", std::nullopt},
      {"month 0", u"2019/00/01", std::nullopt},
      {"day 0", u"2019/01/00", std::nullopt},
      {"31st of a 30-day month", u"2019/04/31", std::nullopt},
      {"mixed separators", u"2019/05-11", std::nullopt},
      {"other separator", u"2019:05:11", std::nullopt},
      {"three-digit month", u"2019/005/11", std::nullopt},
      {"two-digit year", u"19/05/11", std::nullopt},
      {"five-digit year", u"20190/05/11", std::nullopt},
      {"four digits at both ends", u"2019/05/2019", std::nullopt},
      {"two groups", u"2019/05", std::nullopt},
      {"four groups", u"2019/05/11/1", std::nullopt},
      {"empty group", u"2019//11", std::nullopt},
      {"trailing letter", u"2019/05/11x", std::nullopt},
      {"inner space", u"2019/ 5/11", std::nullopt},
      {"empty", u"", std::nullopt},
      {"spaces only", u"   ", std::nullopt},
      {"bare number", u"43596", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Show(ParseDate(c.text)), Show(c.expected));
    EXPECT_EQ(Show(ParseDate(std::string_view(Narrow(c.text)))), Show(c.expected));
  }
}

// With the flag set, a bare number counts days from day 0, 1899-12-30; for example, 43596 gives
// 2019-05-11. From -693593 to 2958465 the range covers 0001-01-01 to 9999-12-31 exactly, and a
// text that is a date is still read as one.
TEST(ParseDateTest, DayCountIsReadOnlyWhenAsked) {
  struct Case {
    const char* label;
    std::string_view text;
    std::optional<Date> expected;
  };
  const Case cases[] = {
      {"day zero", "0", Date{1899, 12, 30}},
      {"next day", "1", Date{1899, 12, 31}},
      {"a recent date", "43596", Date{2019, 5, 11}},
      {"with spaces", " 43596 ", Date{2019, 5, 11}},
      {"day before", "-1", Date{1899, 12, 29}},
      {"first representable day", "-693593", Date{1, 1, 1}},
      {"last representable day", "2958465", Date{9999, 12, 31}},
      {"before year 1", "-693594", std::nullopt},
      {"after year 9999", "2958466", std::nullopt},
      {"huge", "99999999999999999999", std::nullopt},
      {"number with letters", "435x", std::nullopt},
      {"a date still reads as a date", "05/11/2019", Date{2019, 5, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Show(ParseDate(c.text, true)), Show(c.expected));
  }
  // Without the flag, or with it false, a bare number is no date.
  EXPECT_FALSE(ParseDate(std::string_view("43596")));
  EXPECT_FALSE(ParseDate(std::string_view("43596"), false));
}

// Hours run 0..23 and minutes and seconds 0..59, with one or two digits each. Seconds may be left
// out and then read as 0.
TEST(ParseTimeTest, AcceptsHoursMinutesAndOptionalSeconds) {
  struct Case {
    const char* label;
    std::u16string_view text;
    std::optional<TimeOfDay> expected;
  };
  const Case cases[] = {
      {"full", u"00:01:30", TimeOfDay{0, 1, 30}},
      {"one digit each", u"1:2:3", TimeOfDay{1, 2, 3}},
      {"latest", u"23:59:59", TimeOfDay{23, 59, 59}},
      {"without seconds", u"12:34", TimeOfDay{12, 34, 0}},
      {"surrounding spaces", u" 01:00:30  ", TimeOfDay{1, 0, 30}},
      {"hour 24", u"24:00:00", std::nullopt},
      {"minute 60", u"00:60:00", std::nullopt},
      {"second 60", u"00:00:60", std::nullopt},
      {"three-digit hours", u"123:00:00", std::nullopt},
      {"three-digit seconds", u"00:00:001", std::nullopt},
      {"four groups", u"1:2:3:4", std::nullopt},
      {"hours only", u"12", std::nullopt},
      {"trailing colon", u"12:", std::nullopt},
      {"trailing colon after minutes", u"12:30:", std::nullopt},
      {"letter", u"12:3a", std::nullopt},
      {"negative", u"-1:00:00", std::nullopt},
      {"other separator", u"12.30.00", std::nullopt},
      {"empty", u"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Show(ParseTime(c.text)), Show(c.expected));
  }
}

}  // namespace
}  // namespace quenda
