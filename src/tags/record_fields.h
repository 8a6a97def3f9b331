// References to the fields of the tag record, for the tables that say which
// field each column and each xid6 item holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "tags/id666.h"

namespace quenda {

// A number of the record: a value, a code, a tick count, a text's length.
using NumberField = std::int32_t cID666::*;

// A char buffer of the record, whatever its length: `in` to fill it, `of`
// to read it, `size` its bytes with the terminator's.
struct CharsField {
  std::span<char> (*in)(cID666&) = nullptr;
  std::span<const char> (*of)(const cID666&) = nullptr;
  std::size_t size = 0;

  constexpr explicit operator bool() const { return size != 0; }
};

template <auto Buffer>
inline constexpr CharsField kChars = {
    [](cID666& r) { return std::span<char>(r.*Buffer); },
    [](const cID666& r) { return std::span<const char>(r.*Buffer); },
    sizeof(std::declval<cID666&>().*Buffer),
};

}  // namespace quenda
