// The 34 texts of a row kept in one block: what the tag list holds for each
// of its rows. Held as 34 separate strings a row of a large list costs about
// a kilobyte before its first character and a dozen allocations to make and
// to free; packed, it is one pointer, and one allocation that holds the
// column ends and the characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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
  PackedTexts(const PackedTexts& other);
  PackedTexts& operator=(const PackedTexts& other);
  PackedTexts(PackedTexts&&) noexcept = default;
  PackedTexts& operator=(PackedTexts&&) noexcept = default;
  ~PackedTexts() = default;

  // The texts again as separate strings, for editing.
  RowTexts Unpack() const;

  static constexpr std::size_t size() { return kColumnCount; }
  // The text of column, valid until the texts change. Unchecked, like an
  // array's; at() throws std::out_of_range for a column past the last. Of
  // texts about to go (a row just built and not kept) the text is a copy,
  // so that it does not outlive them. Both are const, so that assigning to
  // a cell as to an array's element does not compile: Set changes a text.
  const std::u16string_view operator[](std::size_t column) const& {
    if (!block_) return {};
    const std::uint32_t from = column == 0 ? 0 : End(column - 1);
    return {block_.get() + kEndUnits + from, End(column) - from};
  }
  const std::u16string operator[](std::size_t column) && { return std::u16string((*this)[column]); }
  const std::u16string_view at(std::size_t column) const&;
  const std::u16string at(std::size_t column) && { return std::u16string(at(column)); }

  // Replaces the text of column (std::out_of_range past the last).
  void Set(std::size_t column, std::u16string_view text);

  bool operator==(const PackedTexts& other) const;

  // How much memory the texts hold beyond the object itself.
  std::size_t HeapBytes() const { return block_ ? (kEndUnits + Total()) * sizeof(char16_t) : 0; }

  // Builds texts in column order into a buffer of its own, and packs them
  // once, at their size. One builder can build many rows in turn.
  class Builder {
   public:
    Builder() { text_.reserve(256); }
    // The text of the next column: the first call after Finish (or on a new
    // builder) gives column 0.
    void Append(std::u16string_view text);
    // A column given so far.
    std::u16string_view operator[](std::size_t column) const {
      const std::uint32_t from = column == 0 ? 0 : ends_[column - 1];
      return std::u16string_view(text_).substr(from, ends_[column] - from);
    }
    // The texts given, the columns not given empty; the builder starts
    // again with column 0.
    PackedTexts Finish();

   private:
    std::u16string text_;
    std::array<std::uint32_t, kColumnCount> ends_{};
    std::size_t built_ = 0;
  };

 private:
  // The block: the 34 column ends (each the offset, in characters, of the
  // end of its text), two units each, then the characters.
  static constexpr std::size_t kEndUnits = 2 * kColumnCount;

  std::uint32_t End(std::size_t column) const {
    std::uint32_t end;
    std::memcpy(&end, block_.get() + 2 * column, sizeof end);
    return end;
  }
  std::uint32_t Total() const { return block_ ? End(kColumnCount - 1) : 0; }
  // A block for ends and the characters of text (ends[33] of them).
  static std::unique_ptr<char16_t[]> Pack(const std::array<std::uint32_t, kColumnCount>& ends,
                                          std::u16string_view text);

  std::unique_ptr<char16_t[]> block_;
};

}  // namespace quenda
