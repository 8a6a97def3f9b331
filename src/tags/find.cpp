/*
 * Selects the rows of a tag list that a query finds. FindRows checks the query's column, looks up
 * its ID666/xid6 pair once, then asks RowFound of every row in order. RowFound sends Differs to
 * the pair comparison and every other mode to CellFound, on one cell or on any cell of the row.
 * Letters are compared through FoldAscii, so only A to Z match their lower case.
 */
#include "tags/find.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace quenda {

namespace {

constexpr char16_t FoldAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameFolded(char16_t a, char16_t b) {
  return FoldAscii(a) == FoldAscii(b);
}

bool CellFound(const FindQuery& query, std::u16string_view cell) {
  switch (query.mode) {
    case FindMode::Matches:
      return cell.size() == query.text.size() &&
             std::equal(cell.begin(), cell.end(), query.text.begin(), SameFolded);
    case FindMode::Contains:
      // The empty text is tested first: std::search with an empty pattern returns cell.begin(),
      // which equals cell.end() for an empty cell and would read as not found.
      return query.text.empty() || std::search(cell.begin(), cell.end(), query.text.begin(),
                                               query.text.end(), SameFolded) != cell.end();
    case FindMode::Empty:
      return cell.empty();
    case FindMode::Differs:
      break;
  }
  // Differs is decided by RowFound through the pairs, so a single cell never finds it.
  return false;
}

bool PairDiffers(const PackedTexts& texts, const ColumnPair& pair) {
  return texts[static_cast<std::size_t>(pair.id666)] != texts[static_cast<std::size_t>(pair.xid6)];
}

bool BothBlocks(const PackedTexts& texts) {
  return texts[kColId6Valid] == kPresenceMarker && texts[kColXid6Valid] == kPresenceMarker;
}

bool RowFound(const FindQuery& query, const std::optional<ColumnPair>& pair,
              const PackedTexts& texts) {
  if (query.mode == FindMode::Differs) {
    if (!BothBlocks(texts)) return false;
    // pair is empty when the column belongs to no pair, so such a query finds no row.
    if (query.column != kAllColumns) return pair && PairDiffers(texts, *pair);
    return std::any_of(kColumnPairs.begin(), kColumnPairs.end(),
                       [&texts](const ColumnPair& p) { return PairDiffers(texts, p); });
  }
  if (query.column != kAllColumns)
    return CellFound(query, texts[static_cast<std::size_t>(query.column)]);
  for (std::size_t c = 0; c < texts.size(); ++c) {
    if (CellFound(query, texts[c])) return true;
  }
  return false;
}

}  // namespace

bool FindColumnFits(const FindQuery& query) {
  return query.mode != FindMode::Differs || query.column == kAllColumns ||
         PairOf(query.column).has_value();
}

std::vector<std::size_t> FindRows(const TagList& list, const FindQuery& query) {
  // Checked before the first row, so a bad column never indexes the texts.
  if (query.column != kAllColumns && (query.column < 0 || query.column >= kColumnCount))
    throw std::invalid_argument("FindRows: no column " + std::to_string(query.column));
  const std::optional<ColumnPair> pair =
      query.column == kAllColumns ? std::nullopt : PairOf(query.column);
  std::vector<std::size_t> found;
  for (std::size_t r = 0; r < list.size(); ++r) {
    if (RowFound(query, pair, list.row(r).texts)) found.push_back(r);
  }
  return found;
}

}  // namespace quenda
