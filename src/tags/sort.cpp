/*
 * Orders row indices by one or more columns. KeysOf turns each sort column's cells into keys once,
 * up front: a rank, a number for cells that read in the column's form, and a collation key for the
 * rest. SortOrder builds these keys for every key column. It then stable-sorts the identity
 * permutation with a comparator that walks the columns in key order until one decides, so rows
 * equal by every key keep the list's order.
 */
#include "tags/sort.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>

#include "text/parse.h"

namespace quenda {

namespace {

// Where a cell stands in its column, whichever the direction.
enum class Rank : std::uint8_t { Value, Text, Empty };

// One column's keys, row by row.
struct ColumnKeys {
  bool descending = false;
  // Compare orders ranks by their declared order, so values go before texts and texts before empty
  // cells.
  std::vector<Rank> ranks;
  std::vector<std::int64_t> values;  // for Rank::Value
  std::vector<std::string> texts;    // collation keys, for Rank::Text
};

// Gives nothing when the text does not read in form, and a Text column never gives a value. A date
// becomes one number whose digits order as the date does (1998-03-07 gives 19980307), and a time
// becomes seconds (1:02:03 gives 3723).
std::optional<std::int64_t> ValueOf(SortForm form, std::u16string_view text) {
  switch (form) {
    case SortForm::Integer:
      if (const auto n = ParseInteger(text)) return *n;
      break;
    case SortForm::Date:
      if (const auto d = ParseDate(text))
        return std::int64_t{d->year} * 10000 + d->month * 100 + d->day;
      break;
    case SortForm::Time:
      if (const auto t = ParseTime(text))
        return std::int64_t{t->hours} * 3600 + t->minutes * 60 + t->seconds;
      break;
    case SortForm::Text:
      break;
  }
  return std::nullopt;
}

ColumnKeys KeysOf(const TagList& list, const SortColumn& key, const Collator& collator) {
  const SortForm form = SortFormOf(key.column);
  const std::size_t rows = list.size();
  ColumnKeys keys;
  keys.descending = key.descending;
  keys.ranks.resize(rows, Rank::Empty);
  // Sized only for forms that can give a value; Compare reads it only for Rank::Value rows, which
  // a Text column never has.
  if (form != SortForm::Text) keys.values.resize(rows);
  keys.texts.resize(rows);
  // Reused for every cell's sort key.
  std::string scratch;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::u16string_view text = list.row(r).texts[static_cast<std::size_t>(key.column)];
    // An empty cell keeps Rank::Empty and no key.
    if (text.empty()) continue;
    if (const auto value = ValueOf(form, text)) {
      keys.ranks[r] = Rank::Value;
      keys.values[r] = *value;
      continue;
    }
    keys.ranks[r] = Rank::Text;
    // Copied to its own size: the scratch key is usually far longer.
    collator.SortKey(text, scratch);
    keys.texts[r].assign(scratch);
  }
  return keys;
}

// Negative, zero or positive as row a goes before, with or after row b by
// keys, ascending.
int Compare(const ColumnKeys& keys, std::size_t a, std::size_t b) {
  const Rank ra = keys.ranks[a], rb = keys.ranks[b];
  // Different ranks decide alone, whatever the values or texts.
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case Rank::Value:
      return keys.values[a] < keys.values[b] ? -1 : keys.values[a] > keys.values[b] ? 1 : 0;
    case Rank::Text:
      return keys.texts[a].compare(keys.texts[b]);
    case Rank::Empty:
      break;
  }
  return 0;
}

}  // namespace

SortForm SortFormOf(int column) {
  // Checked before Column is asked for the column.
  if (column < 0 || column >= kColumnCount)
    throw std::invalid_argument("SortFormOf: no column " + std::to_string(column));
  switch (Column(column).form) {
    case ColumnForm::Count:
    case ColumnForm::Number:
    case ColumnForm::LoopCount:
    case ColumnForm::FadeSeconds:
    case ColumnForm::Amplification:
      return SortForm::Integer;
    case ColumnForm::Date:
      return SortForm::Date;
    case ColumnForm::Time:
      return SortForm::Time;
    default:
      return SortForm::Text;
  }
}

std::vector<std::size_t> SortOrder(const TagList& list, std::span<const SortColumn> keys,
                                   const Collator& collator) {
  // Every key is checked before any key is built, so a bad column throws with nothing done.
  for (const SortColumn& key : keys) {
    if (key.column < 0 || key.column >= kColumnCount)
      throw std::invalid_argument("SortOrder: no column " + std::to_string(key.column));
  }
  std::vector<std::size_t> order(list.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (keys.empty()) return order;

  std::vector<ColumnKeys> columns;
  columns.reserve(keys.size());
  // Keys are built once per column here, not once per comparison.
  for (const SortColumn& key : keys) columns.push_back(KeysOf(list, key, collator));

  std::stable_sort(order.begin(), order.end(), [&columns](std::size_t a, std::size_t b) {
    for (const ColumnKeys& column : columns) {
      const int c = Compare(column, a, b);
      if (c == 0) continue;
      // A descending key turns round the values and the texts, not the
      // places of the ranks.
      const bool sameRank = column.ranks[a] == column.ranks[b];
      // Example, descending: 3 in a and 5 in b give c = -1 with equal ranks, so this is false and
      // 5 goes first; a value in a against an empty b gives c = -1 with unequal ranks, so this is
      // true and the value stays above.
      return column.descending && sameRank ? c > 0 : c < 0;
    }
    return false;
  });
  return order;
}

std::vector<std::size_t> SortOrder(const TagList& list, std::span<const SortColumn> keys,
                                   std::string_view locale) {
  return SortOrder(list, keys, Collator(locale));
}

}  // namespace quenda
