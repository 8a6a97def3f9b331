/*
 * Parses integers, dates and times from 8-bit or UTF-16 text through one template per job, so both
 * string types follow the same rules; the public functions only pick the instantiation. Integers
 * must make up the whole text. Dates and times may only have spaces around them, and every result
 * is range-checked before it is returned. Dates are read in year-first or month-day-year order
 * with one separator, and the 8-bit ParseDate can also read a day count, which CivilFromDays turns
 * into a calendar date.
 */
#include "text/parse.h"

#include <cstddef>

namespace quenda {

namespace {

template <typename Ch>
constexpr bool IsDigit(Ch c) {
  return c >= Ch('0') && c <= Ch('9');
}

template <typename Ch>
std::basic_string_view<Ch> TrimSpaces(std::basic_string_view<Ch> s) {
  while (!s.empty() && s.front() == Ch(' ')) s.remove_prefix(1);
  while (!s.empty() && s.back() == Ch(' ')) s.remove_suffix(1);
  return s;
}

// Sign and digits making up the whole text, within [min, max].
template <typename Ch>
std::optional<std::int64_t> ParseBounded(std::basic_string_view<Ch> s, std::int64_t min,
                                         std::int64_t max) {
  bool negative = false;
  if (!s.empty() && (s.front() == Ch('+') || s.front() == Ch('-'))) {
    negative = s.front() == Ch('-');
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // The magnitude may be one above max for the most negative value; stopping
  // as soon as it passes that keeps the accumulator from overflowing.
  const std::int64_t limit = negative ? -min : max;
  std::int64_t value = 0;
  for (Ch c : s) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - Ch('0'));
    if (value > limit) return std::nullopt;
  }
  return negative ? -value : value;
}

template <typename Ch>
std::optional<std::int32_t> ParseIntegerImpl(std::basic_string_view<Ch> text) {
  const auto value = ParseBounded(text, INT32_MIN, INT32_MAX);
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

// Reads one to maxDigits digits at pos; count gets how many there were.
template <typename Ch>
bool ReadGroup(std::basic_string_view<Ch> s, std::size_t& pos, std::size_t maxDigits, int& value,
               std::size_t& count) {
  value = 0;
  count = 0;
  while (pos < s.size() && IsDigit(s[pos])) {
    // A group longer than maxDigits fails at once: "12345" against 4 digits.
    if (++count > maxDigits) return false;
    value = value * 10 + (s[pos] - Ch('0'));
    ++pos;
  }
  return count > 0;
}

constexpr bool IsLeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool IsValidDate(int y, int m, int d) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  const int last = (m == 2 && IsLeapYear(y)) ? 29 : kDays[m - 1];
  return d <= last;
}

template <typename Ch>
std::optional<Date> ParseDateImpl(std::basic_string_view<Ch> s) {
  s = TrimSpaces(s);
  int g[3];
  std::size_t n[3];
  std::size_t pos = 0;
  if (!ReadGroup(s, pos, 4, g[0], n[0])) return std::nullopt;
  if (pos >= s.size()) return std::nullopt;
  const Ch sep = s[pos];
  if (sep != Ch('/') && sep != Ch('-') && sep != Ch('.')) return std::nullopt;
  ++pos;
  if (!ReadGroup(s, pos, 2, g[1], n[1])) return std::nullopt;
  if (pos >= s.size() || s[pos] != sep) return std::nullopt;
  ++pos;
  if (!ReadGroup(s, pos, 4, g[2], n[2]) || pos != s.size()) return std::nullopt;

  Date date;
  // Year-first needs four year digits and at most two day digits. Year-last reads month/day/year,
  // so "12/31/2024" gives 2024-12-31. A two- or three-digit year such as "24/1/1" fits neither
  // order.
  if (n[0] == 4 && n[2] <= 2) {
    date = {g[0], g[1], g[2]};
  } else if (n[2] == 4 && n[0] <= 2) {
    date = {g[2], g[0], g[1]};
  } else {
    return std::nullopt;
  }
  if (!IsValidDate(date.year, date.month, date.day)) return std::nullopt;
  return date;
}

// The calendar date of a day count relative to 1970-01-01 (proleptic
// Gregorian), by the era arithmetic that needs no tables or loops.
Date CivilFromDays(std::int64_t z) {
  // Moves day zero to 0000-03-01, so each computed year ends with February and its leap day. Eras
  // are 400-year cycles of 146097 days, and the division rounds down for earlier days.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // Months are counted from March, so January and February belong to the following calendar year.
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// 1899-12-30, the day zero of day-count dates, counted from 1970-01-01.
constexpr std::int64_t kDayCountEpoch = -25569;
// Far more than the 10,000 years a day count may span; keeps the arithmetic small.
constexpr std::int64_t kDayCountLimit = 100'000'000;

}  // namespace

std::optional<std::int32_t> ParseInteger(std::u16string_view text) {
  return ParseIntegerImpl(text);
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  return ParseIntegerImpl(text);
}

std::optional<Date> ParseDate(std::u16string_view text) {
  return ParseDateImpl(text);
}

std::optional<Date> ParseDate(std::string_view text, bool acceptDayCount) {
  if (auto date = ParseDateImpl(text)) return date;
  if (!acceptDayCount) return std::nullopt;
  // Tried only after the date forms fail; ParseBounded does not trim, so it is done here. Count 2
  // gives -25567, which is 1900-01-01, and a bare "45000" is read as a count.
  const auto days = ParseBounded(TrimSpaces(text), -kDayCountLimit, kDayCountLimit);
  if (!days) return std::nullopt;
  const Date date = CivilFromDays(kDayCountEpoch + *days);
  // The count limit allows years far outside 1 to 9999, so the result is checked again.
  if (date.year < 1 || date.year > 9999) return std::nullopt;
  return date;
}

std::optional<TimeOfDay> ParseTime(std::u16string_view text) {
  const std::u16string_view s = TrimSpaces(text);
  TimeOfDay t{0, 0, 0};
  std::size_t count;
  std::size_t pos = 0;
  // Seconds are optional: "9:05" gives 09:05:00. Each group takes one or two digits.
  if (!ReadGroup(s, pos, 2, t.hours, count)) return std::nullopt;
  if (pos >= s.size() || s[pos] != u':') return std::nullopt;
  ++pos;
  if (!ReadGroup(s, pos, 2, t.minutes, count)) return std::nullopt;
  if (pos < s.size()) {
    if (s[pos] != u':') return std::nullopt;
    ++pos;
    if (!ReadGroup(s, pos, 2, t.seconds, count) || pos != s.size()) return std::nullopt;
  }
  if (t.hours > 23 || t.minutes > 59 || t.seconds > 59) return std::nullopt;
  return t;
}

}  // namespace quenda
