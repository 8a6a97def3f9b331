// The 34 texts of a row kept in one block: what the tag list holds for each
// of its rows. Held as 34 separate strings a row of a large list costs about
// a kilobyte before its first character and a dozen allocations to make and
// to free; packed, it is one buffer and its column ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tags/columns.h"

namespace quenda {

class PackedTexts {
 public:
  // 34 empty texts, without an allocation.
  PackedTexts() = default;
  // The texts of a row built or edited as separate strings. Implicit, so
  // that a RowTexts goes wherever packed texts are asked for.
  PackedTexts(const RowTexts& texts);  // NOLINT(google-explicit-constructor)

  // The texts again as separate strings, for editing.
  RowTexts Unpack() const;

  static constexpr std::size_t size() { return kColumnCount; }
  // The text of column, valid until the texts change. Unchecked, like an
  // array's; at() throws std::out_of_range for a column past the last. Of
  // texts about to go (a row just built and not kept) the text is a copy,
  // so that it does not outlive them. Both are const, so that assigning to
  // a cell as to an array's element does not compile: Set changes a text.
  const std::u16string_view operator[](std::size_t column) const& {
    const std::uint32_t from = column == 0 ? 0 : ends_[column - 1];
    return {text_.data() + from, ends_[column] - from};
  }
  const std::u16string operator[](std::size_t column) && { return std::u16string((*this)[column]); }
  const std::u16string_view at(std::size_t column) const&;
  const std::u16string at(std::size_t column) && { return std::u16string(at(column)); }

  // Replaces the text of column (std::out_of_range past the last).
  void Set(std::size_t column, std::u16string_view text);

  // Builds the texts anew, in column order: the first call after the texts
  // were complete gives column 0 and drops what they held, the 34th gives
  // column 33. Until Finish only the columns given may be read; Finish
  // leaves the others empty and gives back what the buffer holds spare.
  void Append(std::u16string_view text);
  void Finish();
  // Makes room for that many characters in all, so that a build does not
  // grow the buffer step by step.
  void Reserve(std::size_t chars) { text_.reserve(chars); }

  bool operator==(const PackedTexts& other) const {
    return ends_ == other.ends_ && text_ == other.text_;
  }

  // About how much memory the texts hold beyond the object itself.
  std::size_t HeapBytes() const { return text_.capacity() > 7 ? (text_.capacity() + 1) * 2 : 0; }

 private:
  std::u16string text_;
  std::array<std::uint32_t, kColumnCount> ends_{};
  std::uint8_t built_ = kColumnCount;  // columns appended; all while not building
};

}  // namespace quenda
