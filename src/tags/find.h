// Finding rows by their cells, for the command that selects what it finds.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tags/columns.h"
#include "tags/tag_list.h"

namespace quenda {

enum class FindMode {
  // The whole cell is the text, ASCII letters in either case ("abc" finds
  // "ABC"); other characters as they are (full-width and half-width
  // differ). An empty text finds empty cells.
  Matches,
  // The cell holds the text, letters compared as for Matches. An empty text
  // is held by every cell.
  Contains,
  // The cell is empty; the text is not used.
  Empty,
  // An ID666 cell and its xid6 counterpart (ColumnPairs) hold different
  // texts, exactly as shown; the text is not used. A row without both tag
  // blocks (either marker not kPresenceMarker) never differs: its missing
  // block's cells are empty for want of the block, not because they
  // disagree. With both blocks, a text on one side and none on the other
  // differs. An ID666 text cut to fit its field differs from the whole xid6
  // text: the cells show different texts.
  Differs,
};

// The query's column for "every column": a row is found when any of its
// cells is (for Differs, any pair).
inline constexpr int kAllColumns = -1;

struct FindQuery {
  std::u16string text;
  int column = kAllColumns;
  FindMode mode = FindMode::Contains;

  bool operator==(const FindQuery&) const = default;
};

// An ID666 column and the xid6 column of the same item: the same name after
// the block's prefix and the same form. The fades are no pair: the ID666
// one holds milliseconds, the xid6 one whole seconds.
struct ColumnPair {
  int id666 = -1, xid6 = -1;

  bool operator==(const ColumnPair&) const = default;
};

namespace find_detail {

constexpr std::u16string_view kId666Prefix = u"ID6:";
constexpr std::u16string_view kXid6Prefix = u"XID6:";

constexpr std::optional<ColumnPair> PairFrom(int id666) {
  const ColumnInfo& a = Column(id666);
  if (a.block != ColumnBlock::Id666 || a.form == ColumnForm::Marker ||
      !a.caption.starts_with(kId666Prefix))
    return std::nullopt;
  const std::u16string_view name = a.caption.substr(kId666Prefix.size());
  for (int c = 0; c < kColumnCount; ++c) {
    const ColumnInfo& b = Column(c);
    if (b.block == ColumnBlock::Xid6 && b.form == a.form && b.caption.starts_with(kXid6Prefix) &&
        b.caption.substr(kXid6Prefix.size()) == name)
      return ColumnPair{id666, c};
  }
  return std::nullopt;
}

constexpr std::size_t PairCount() {
  std::size_t n = 0;
  for (int c = 0; c < kColumnCount; ++c) n += PairFrom(c) ? 1 : 0;
  return n;
}

}  // namespace find_detail

// Every pair, by ID666 column, taken from the column table.
inline constexpr auto kColumnPairs = [] {
  std::array<ColumnPair, find_detail::PairCount()> pairs{};
  std::size_t n = 0;
  for (int c = 0; c < kColumnCount; ++c) {
    if (const auto pair = find_detail::PairFrom(c)) pairs[n++] = *pair;
  }
  return pairs;
}();

// The pair column belongs to, on either side; none for a column of no pair.
constexpr std::optional<ColumnPair> PairOf(int column) {
  for (const ColumnPair& pair : kColumnPairs) {
    if (pair.id666 == column || pair.xid6 == column) return pair;
  }
  return std::nullopt;
}

// Whether query can find anything by its column and mode: Differs needs
// every column or a column of a pair.
bool FindColumnFits(const FindQuery& query);

// The indices of the rows query finds, in list order. A column that is
// neither kAllColumns nor 0 to kColumnCount - 1 throws
// std::invalid_argument; a Differs query on a column of no pair finds none.
std::vector<std::size_t> FindRows(const TagList& list, const FindQuery& query);

}  // namespace quenda
