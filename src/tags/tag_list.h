// The rows of the tag list: the working store that every command edits and
// that the write commands turn back into files. The GUI model and the
// command-line tool both wrap one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tags/columns.h"

namespace quenda {

struct TagRow {
  RowTexts texts;
  bool checked = false;
};

class TagList {
 public:
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // Indices are checked: a row that does not exist throws std::out_of_range.
  const TagRow& row(std::size_t index) const { return rows_.at(index); }

  // Adds an unchecked row at the end and returns its index.
  std::size_t Append(RowTexts texts);
  // Makes room for rows more rows at once. A list that grows by doubling
  // moves all its rows now and then, a stall that a long load feels.
  void Reserve(std::size_t rows);
  void SetText(std::size_t row, int column, std::u16string text);
  void SetChecked(std::size_t row, bool checked);
  // Removes the rows at the given indices, in any order; duplicates and
  // indices past the end are ignored. The other rows keep their order.
  void RemoveRows(std::span<const std::size_t> indices);
  void Clear();

  // Whether some row's full path equals path exactly (case-sensitive, no
  // normalisation). Answered from an index, so loading a folder of n files
  // does not cost n² comparisons.
  bool IsPathListed(std::u16string_view path) const;

 private:
  struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view s) const {
      return std::hash<std::u16string_view>{}(s);
    }
  };

  void AddPath(const std::u16string& path);
  void DropPath(const std::u16string& path);

  std::vector<TagRow> rows_;
  // How many rows hold each full path; the same path may be listed twice when
  // rows come from an edit or an import rather than from the open driver.
  std::unordered_map<std::u16string, std::uint32_t, PathHash, std::equal_to<>> pathCounts_;
};

}  // namespace quenda
