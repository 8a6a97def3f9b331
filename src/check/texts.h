// Pieces of the check's messages: numbers in hexadecimal, bytes of a file,
// the names of columns and the texts of cells as a message quotes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quenda::check {

// Upper-case hexadecimal, at least digits digits.
std::u16string Hex(std::uint32_t value, int digits);
// Bytes as ASCII where they are visible characters, every other byte as
// "<XX>" in hexadecimal.
std::u16string BytesText(std::span<const std::uint8_t> bytes);
// A column's caption without its block's prefix ("ID6:曲名" gives "曲名").
std::u16string_view ColumnName(int column);
// A cell's text for a message: 「text」, cut after 40 characters with "…".
std::u16string Quoted(std::u16string_view text);

}  // namespace quenda::check
