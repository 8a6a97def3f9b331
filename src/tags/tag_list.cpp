#include "tags/tag_list.h"

#include <system_error>
#include <thread>
#include <utility>

namespace quenda {

std::size_t TagList::Append(RowTexts texts) {
  AddPath(texts[kColFullPath]);
  rows_.push_back(TagRow{std::move(texts), false});
  return rows_.size() - 1;
}

void TagList::Reserve(std::size_t rows) {
  rows_.reserve(rows_.size() + rows);
  pathCounts_.reserve(pathCounts_.size() + rows);
}

void TagList::SetText(std::size_t row, int column, std::u16string text) {
  std::u16string& cell = rows_.at(row).texts.at(static_cast<std::size_t>(column));
  if (column == kColFullPath) {
    if (cell == text) return;
    AddPath(text);
    DropPath(cell);
  }
  cell = std::move(text);
}

void TagList::SetChecked(std::size_t row, bool checked) {
  rows_.at(row).checked = checked;
}

void TagList::RemoveRows(std::span<const std::size_t> indices) {
  if (indices.empty()) return;
  std::vector<bool> doomed(rows_.size(), false);
  for (std::size_t i : indices) {
    if (i < rows_.size()) doomed[i] = true;
  }
  // One pass: every kept row moves down over the gaps.
  std::size_t out = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (doomed[i]) {
      DropPath(rows_[i].texts[kColFullPath]);
    } else {
      if (out != i) rows_[out] = std::move(rows_[i]);
      ++out;
    }
  }
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(out), rows_.end());
}

void TagList::Clear() {
  // Swapping with empty containers gives the memory of a large list back.
  std::vector<TagRow> rows;
  rows.swap(rows_);
  decltype(pathCounts_) paths;
  paths.swap(pathCounts_);
  // Freeing the texts of tens of thousands of rows takes a tenth of a
  // second, which the list's owner need not wait for: a thread of its own
  // does it, and nothing else ever sees those rows.
  constexpr std::size_t kFreeAside = 10000;
  if (rows.size() < kFreeAside) return;
  try {
    std::thread([rows = std::move(rows), paths = std::move(paths)]() mutable {
      rows.clear();
      paths.clear();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the rows are freed here after all.
  }
}

bool TagList::IsPathListed(std::u16string_view path) const {
  return pathCounts_.find(path) != pathCounts_.end();
}

void TagList::AddPath(const std::u16string& path) {
  ++pathCounts_[path];
}

void TagList::DropPath(const std::u16string& path) {
  const auto it = pathCounts_.find(path);
  if (it != pathCounts_.end() && --it->second == 0) pathCounts_.erase(it);
}

}  // namespace quenda
