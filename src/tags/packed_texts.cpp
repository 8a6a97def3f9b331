/*
 * Holds a row's column texts in one heap block. The front of the block stores each column's 32-bit
 * end offset, two char16_t units each, and the texts follow back to back. Column c runs from the
 * end of column c-1 (or 0) to its own end. Builder appends texts in column order and Finish packs
 * them. A row whose texts are all empty has no block at all, and both Pack and Set keep to this.
 * Set and copying rebuild the whole block.
 */
#include "tags/packed_texts.h"

#include <stdexcept>

namespace quenda {

namespace {

// Column ends are 32-bit offsets.
constexpr std::size_t kMaxTotal = 0xFFFFFFFFu;

}  // namespace

std::unique_ptr<char16_t[]> PackedTexts::Pack(const std::array<std::uint32_t, kColumnCount>& ends,
                                              std::u16string_view text) {
  // Texts that are all empty need no block.
  if (text.empty()) return nullptr;
  // The block starts uninitialised. The two copies fill every unit: the ends first, then the text.
  auto block = std::make_unique_for_overwrite<char16_t[]>(kEndUnits + text.size());
  std::memcpy(block.get(), ends.data(), sizeof ends);
  std::memcpy(block.get() + kEndUnits, text.data(), text.size() * sizeof(char16_t));
  return block;
}

PackedTexts::PackedTexts(const RowTexts& texts) {
  Builder builder;
  for (const std::u16string& text : texts) builder.Append(text);
  *this = builder.Finish();
}

// Copying an empty row leaves the new block null. Otherwise all ends and Total() text units are
// copied as they stand.
PackedTexts::PackedTexts(const PackedTexts& other) {
  if (!other.block_) return;
  const std::size_t units = kEndUnits + other.Total();
  block_ = std::make_unique_for_overwrite<char16_t[]>(units);
  std::memcpy(block_.get(), other.block_.get(), units * sizeof(char16_t));
}

PackedTexts& PackedTexts::operator=(const PackedTexts& other) {
  // Copies into a temporary and then moves it in. The self check skips a needless rebuild.
  if (this != &other) *this = PackedTexts(other);
  return *this;
}

RowTexts PackedTexts::Unpack() const {
  RowTexts texts;
  for (std::size_t c = 0; c < size(); ++c) texts[c] = std::u16string((*this)[c]);
  return texts;
}

const std::u16string_view PackedTexts::at(std::size_t column) const& {
  if (column >= size()) throw std::out_of_range("no such column");
  return (*this)[column];
}

void PackedTexts::Set(std::size_t column, std::u16string_view text) {
  const std::u16string_view old = at(column);
  const std::size_t total = Total();
  // Tested as a subtraction so the sum cannot wrap. The remaining total must stay within 32 bits.
  if (text.size() > kMaxTotal - (total - old.size())) throw std::length_error("row texts too long");
  const std::size_t newTotal = total - old.size() + text.size();
  // An all-empty row goes back to having no block, as Pack makes it.
  if (newTotal == 0) {
    block_.reset();
    return;
  }
  // The new block is made whole before the old one goes: text may lie in it.
  auto block = std::make_unique_for_overwrite<char16_t[]>(kEndUnits + newTotal);
  // With no block, every old end reads 0, so an empty row works like one with all ends at 0.
  const auto oldEnd = [this](std::size_t c) -> std::int64_t { return block_ ? End(c) : 0; };
  const auto from = static_cast<std::size_t>(column == 0 ? 0 : oldEnd(column - 1));
  const auto grow = static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(old.size());
  for (std::size_t c = 0; c < size(); ++c) {
    // Example: ends 3,5,5… with column 1 changing from "ab" to "abcd" gives grow = 2. The new ends
    // become 3,7,7…, from is 3, and rest is 5-3-2 = 0.
    const auto end = static_cast<std::uint32_t>(c < column ? oldEnd(c) : oldEnd(c) + grow);
    std::memcpy(block.get() + 2 * c, &end, sizeof end);
  }
  char16_t* chars = block.get() + kEndUnits;
  const char16_t* oldChars = block_ ? block_.get() + kEndUnits : nullptr;
  if (from > 0) std::memcpy(chars, oldChars, from * sizeof(char16_t));
  if (!text.empty()) std::memcpy(chars + from, text.data(), text.size() * sizeof(char16_t));
  const std::size_t rest = total - from - old.size();
  if (rest > 0)
    std::memcpy(chars + from + text.size(), oldChars + from + old.size(), rest * sizeof(char16_t));
  block_ = std::move(block);
}

bool PackedTexts::operator==(const PackedTexts& other) const {
  // Compares text by text, so two rows with equal texts are equal whatever their blocks hold.
  for (std::size_t c = 0; c < size(); ++c) {
    if ((*this)[c] != other[c]) return false;
  }
  return true;
}

void PackedTexts::Builder::Append(std::u16string_view text) {
  // A row may take at most kColumnCount appends.
  if (built_ >= kColumnCount) throw std::logic_error("a row has 34 columns");
  if (text.size() > kMaxTotal - text_.size()) throw std::length_error("row texts too long");
  text_.append(text);
  ends_[built_++] = static_cast<std::uint32_t>(text_.size());
}

PackedTexts PackedTexts::Builder::Finish() {
  // Columns never appended end at the total, so they read as empty.
  for (std::size_t c = built_; c < kColumnCount; ++c)
    ends_[c] = static_cast<std::uint32_t>(text_.size());
  PackedTexts packed;
  packed.block_ = Pack(ends_, text_);
  // Clearing the state lets the same builder start a new row.
  text_.clear();
  ends_ = {};
  built_ = 0;
  return packed;
}

}  // namespace quenda
