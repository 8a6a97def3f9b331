// The items of the xid6 chunk: one row per sub-chunk ID, read by the reader
// to know an item's shape and fields and by the writer to know what to store,
// in the order it stores them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "tags/record_fields.h"

namespace quenda::xid6 {

// How an item's value is laid out after its ID and type bytes.
enum class Shape : std::uint8_t {
  Text,   // 16-bit count, then that many bytes, the terminator included
  Date,   // 32-bit number: year << 16 | month << 8 | day
  Byte,   // inline in the 16-bit header field, low byte only
  Track,  // inline 16-bit: the suffix character low, the track number high
  Word,   // inline 16-bit
  Int,    // 32-bit number
};

// When the writer stores an item, judged on its first field.
enum class WriteIf : std::uint8_t { Positive, NonNegative };

struct Item {
  std::uint8_t id;
  Shape shape;
  WriteIf writeIf;
  CharsField chars;       // the text, or the track's suffix
  NumberField fields[3];  // the value, the text length, the track number, or year, month, day
};

// Table order is the order the writer stores the items in.
// clang-format off
inline constexpr Item kItems[] = {
//   ID    shape         written when          text / suffix                       field(s)
    {0x01, Shape::Text,  WriteIf::Positive,    kChars<&cID666::xid6_songtitle>,    {&cID666::xid6_songtitle_len}},
    {0x02, Shape::Text,  WriteIf::Positive,    kChars<&cID666::xid6_gametitle>,    {&cID666::xid6_gametitle_len}},
    {0x03, Shape::Text,  WriteIf::Positive,    kChars<&cID666::xid6_artist>,       {&cID666::xid6_artist_len}},
    {0x04, Shape::Text,  WriteIf::Positive,    kChars<&cID666::xid6_dumper>,       {&cID666::xid6_dumper_len}},
    {0x05, Shape::Date,  WriteIf::Positive,    {},                                 {&cID666::xid6_dumpdate_y, &cID666::xid6_dumpdate_m, &cID666::xid6_dumpdate_d}},
    {0x06, Shape::Byte,  WriteIf::NonNegative, {},                                 {&cID666::xid6_emulator}},
    {0x07, Shape::Text,  WriteIf::Positive,    kChars<&cID666::xid6_comment>,      {&cID666::xid6_comment_len}},
    {0x10, Shape::Text,  WriteIf::Positive,    kChars<&cID666::xid6_osttitle>,     {&cID666::xid6_osttitle_len}},
    {0x11, Shape::Byte,  WriteIf::Positive,    {},                                 {&cID666::xid6_ostdisc}},
    {0x12, Shape::Track, WriteIf::Positive,    kChars<&cID666::xid6_osttrack_opt>, {&cID666::xid6_osttrack}},
    {0x13, Shape::Text,  WriteIf::Positive,    kChars<&cID666::xid6_publisher>,    {&cID666::xid6_publisher_len}},
    {0x14, Shape::Word,  WriteIf::Positive,    {},                                 {&cID666::xid6_copyrightyear}},
    {0x30, Shape::Int,   WriteIf::Positive,    {},                                 {&cID666::xid6_introduction_len}},
    {0x31, Shape::Int,   WriteIf::Positive,    {},                                 {&cID666::xid6_loop_len}},
    {0x32, Shape::Int,   WriteIf::Positive,    {},                                 {&cID666::xid6_end_len}},
    {0x33, Shape::Int,   WriteIf::NonNegative, {},                                 {&cID666::xid6_fade_len}},
    {0x34, Shape::Byte,  WriteIf::NonNegative, {},                                 {&cID666::xid6_channeldis}},
    {0x35, Shape::Byte,  WriteIf::Positive,    {},                                 {&cID666::xid6_loopcount}},
    {0x36, Shape::Int,   WriteIf::Positive,    {},                                 {&cID666::xid6_amp}},
};
// clang-format on

// Each ID's row of kItems, -1 for an ID the table does not hold: the reader
// looks up every item of every chunk.
inline constexpr std::array<std::int8_t, 256> kItemOfId = [] {
  std::array<std::int8_t, 256> rows{};
  rows.fill(-1);
  for (std::size_t i = 0; i < std::size(kItems); ++i)
    rows[kItems[i].id] = static_cast<std::int8_t>(i);
  return rows;
}();

// The item with this ID; nullptr for an ID the table does not hold.
constexpr const Item* Find(std::uint8_t id) {
  const int row = kItemOfId[id];
  return row < 0 ? nullptr : &kItems[row];
}

// The value bytes of each shape; a text carries its own count instead.
constexpr std::uint8_t ValueSize(Shape shape) {
  switch (shape) {
    case Shape::Byte:
      return 1;
    case Shape::Track:
    case Shape::Word:
      return 2;
    case Shape::Date:
    case Shape::Int:
      return 4;
    case Shape::Text:
      break;
  }
  return 0;
}

// Values of up to 16 bits sit in the header's size field; wider ones follow it.
constexpr bool IsInline(const Item& item) {
  return item.shape != Shape::Text && ValueSize(item.shape) <= 2;
}

// What the rows must agree on, so that a slip in the table fails the build.
// The IDs ascend: the writer's order, on which its output bytes depend.
constexpr bool RowsAgree() {
  for (std::size_t i = 0; i < std::size(kItems); ++i) {
    const Item& item = kItems[i];
    if (item.id == 0 || (i > 0 && kItems[i - 1].id >= item.id)) return false;
    if (item.fields[0] == nullptr) return false;
    // A text needs room for 255 bytes and its terminator.
    if (item.shape == Shape::Text && item.chars.size < 256) return false;
    if (item.shape == Shape::Track && item.chars.size < 2) return false;
    if (item.shape == Shape::Date && (item.fields[1] == nullptr || item.fields[2] == nullptr))
      return false;
  }
  return true;
}
static_assert(RowsAgree());

}  // namespace quenda::xid6
