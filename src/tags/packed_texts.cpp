#include "tags/packed_texts.h"

#include <stdexcept>

namespace quenda {

PackedTexts::PackedTexts(const RowTexts& texts) {
  std::size_t total = 0;
  for (const std::u16string& t : texts) total += t.size();
  text_.reserve(total);
  built_ = 0;
  for (const std::u16string& t : texts) Append(t);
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
  if (text.size() > 0xFFFFFFFFu - (text_.size() - old.size()))
    throw std::length_error("row texts too long");
  const std::size_t from = static_cast<std::size_t>(old.data() - text_.data());
  const auto grow = static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(old.size());
  // text may lie in this very buffer: copy it before the buffer changes.
  if (text.data() >= text_.data() && text.data() < text_.data() + text_.size()) {
    const std::u16string copy(text);
    text_.replace(from, old.size(), copy);
  } else {
    text_.replace(from, old.size(), text);
  }
  for (std::size_t c = column; c < size(); ++c)
    ends_[c] = static_cast<std::uint32_t>(static_cast<std::int64_t>(ends_[c]) + grow);
}

void PackedTexts::Append(std::u16string_view text) {
  if (built_ >= kColumnCount) {
    // The first column of a new build: whatever was held goes.
    text_.clear();
    built_ = 0;
  }
  if (text.size() > 0xFFFFFFFFu - text_.size()) throw std::length_error("row texts too long");
  text_.append(text);
  ends_[built_++] = static_cast<std::uint32_t>(text_.size());
}

void PackedTexts::Finish() {
  const auto end = static_cast<std::uint32_t>(text_.size());
  for (std::size_t c = built_; c < size(); ++c) ends_[c] = end;
  built_ = kColumnCount;
  text_.shrink_to_fit();
}

}  // namespace quenda
