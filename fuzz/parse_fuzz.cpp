// The date, time and integer parsers on arbitrary text: no crash, and every
// accepted value is in range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quenda;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string wide;
  // Each pair of bytes becomes one UTF-16 unit, low byte first, so bytes 0x41 0x00 give u'A'; an
  // odd last byte is left out of the wide text.
  for (std::size_t i = 0; i + 1 < size; i += 2)
    wide.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));

  // Only the ranges of the fields are checked, not the calendar: a day 31 passes with any month.
  auto checkDate = [](const std::optional<Date>& d) {
    if (d && (d->year < 1 || d->year > 9999 || d->month < 1 || d->month > 12 || d->day < 1 ||
              d->day > 31))
      std::abort();
  };
  checkDate(ParseDate(bytes));
  checkDate(ParseDate(bytes, true));
  checkDate(ParseDate(wide));
  if (const auto t = ParseTime(wide)) {
    if (t->hours < 0 || t->hours > 23 || t->minutes < 0 || t->minutes > 59 || t->seconds < 0 ||
        t->seconds > 59)
      std::abort();
  }
  // The integer results are dropped; for these two parsers only a crash or an out-of-bounds read
  // counts as a failure.
  ParseInteger(bytes);
  ParseInteger(wide);
  return 0;
}
