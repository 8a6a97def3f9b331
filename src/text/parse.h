// Reading numbers, dates and times typed into the list or held in tag text.
// The accepted spellings are fixed (no locale), so a file reads the same on
// every machine. None of these allocate or throw.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quenda {

// An optional "+" or "-" and at least one decimal digit, fitting a signed
// 32-bit integer; anything else (empty, spaces, overflow) is no number.
std::optional<std::int32_t> ParseInteger(std::u16string_view text);
std::optional<std::int32_t> ParseInteger(std::string_view text);

// The number in text, or fallback when it holds none. A tag record's
// fields take -1 for a text that is no number: the value that means absent.
inline std::int32_t IntegerOr(std::u16string_view text, std::int32_t fallback) {
  return ParseInteger(text).value_or(fallback);
}

struct Date {
  int year, month, day;
};

// Year/month/day when the first group has four digits, month/day/year when
// the last has; "/", "-" or "." as the separator, the same one both times;
// one or two digits for month and day; surrounding spaces ignored. Only real
// calendar dates of the years 1 to 9999 are accepted.
std::optional<Date> ParseDate(std::u16string_view text);
// The same for 8-bit text. With acceptDayCount a bare decimal integer N is
// also taken as N days after 1899-12-30, as old tag writers stored it.
std::optional<Date> ParseDate(std::string_view text, bool acceptDayCount = false);

struct TimeOfDay {
  int hours, minutes, seconds;
};

// H:M:S or H:M, one or two digits each; hours 0-23, minutes and seconds 0-59;
// surrounding spaces ignored.
std::optional<TimeOfDay> ParseTime(std::u16string_view text);

}  // namespace quenda
