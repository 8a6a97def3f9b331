/*
 * Compares the rows of one folder with each other. For each shared field, Field reads every row's
 * value through ValueOf, counts the values to find the most common non-empty one, and raises
 * FolderDiffers for each row that does not hold it, but only when strictly more than half the rows
 * do. DefaultLengths then raises DefaultLength for each row whose only length is 0 or the ripper's
 * default, provided at least one row of the folder is timed otherwise. CheckFolder runs both only
 * for folders of two or more rows, and pairs every finding with the row's position in rows, not
 * its list index.
 */
#include "check/set_check.h"

#include <filesystem>
#include <unordered_map>

#include "check/row_check.h"
#include "check/texts.h"
#include "text/format.h"

namespace quenda::check {

namespace {

using Text = std::u16string;

// The caller keeps column within the row's texts; the index is used as it is.
std::u16string_view Cell(const FolderRow& row, int column) {
  return (*row.texts)[static_cast<std::size_t>(column)];
}

// A row's value of a field, and the column it was taken from.
struct Value {
  std::u16string_view text;
  int column;  // -1: the field is empty in both columns
};

Value ValueOf(const FolderRow& row, const SetField& field) {
  const std::u16string_view x = Cell(row, field.xid6);
  if (!x.empty()) return {x, field.xid6};
  if (field.id666 >= 0) {
    const std::u16string_view a = Cell(row, field.id666);
    if (!a.empty()) return {a, field.id666};
  }
  return {{}, -1};
}

void Field(std::span<const FolderRow> rows, const SetField& field,
           std::vector<std::pair<std::size_t, Raised>>& out) {
  std::vector<Value> values;
  values.reserve(rows.size());
  // Keys are views into the rows' texts, so they stay valid only while those texts live; the empty
  // text is counted too but can never become best.
  std::unordered_map<std::u16string_view, std::size_t> counts;
  std::u16string_view best;
  std::size_t bestCount = 0;
  for (const FolderRow& row : rows) {
    values.push_back(ValueOf(row, field));
    const std::u16string_view text = values.back().text;
    const std::size_t count = ++counts[text];
    // Ties go to the value met first.
    if (!text.empty() && count > bestCount) {
      best = text;
      bestCount = count;
    }
  }
  // Every row is empty in both columns, so there is no value to compare against.
  if (bestCount == 0) return;
  // A cut counts as holding only when the row's value came from the ID666 column, so a truncated
  // ID666 text agrees with the full xid6 text.
  const auto holds = [&](const Value& v) {
    return v.text == best ||
           (field.id666 >= 0 && v.column == field.id666 && IsCutOf(v.text, best));
  };
  std::size_t holding = 0;
  for (const Value& v : values) holding += holds(v) ? 1 : 0;
  // Strict majority. Example: values A, B, A, B give best A (met first) with holding 2, and 2*2 <=
  // 4 returns; 3 of 5 gives 6 > 5 and goes on. Cuts can make holding larger than bestCount.
  if (holding * 2 <= rows.size()) return;

  const std::u16string_view name = ColumnName(field.xid6);
  const Text share = u"このフォルダの" + Decimal(static_cast<std::int64_t>(rows.size())) + u"件中" +
                     Decimal(static_cast<std::int64_t>(holding)) + u"件は" + Quoted(best) + u"です";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Value& v = values[i];
    if (holds(v)) continue;
    // Points at the column the value came from; a row empty in both columns gets both columns
    // (ID666 first), or only the xid6 column when the field has no ID666 one.
    std::vector<int> columns;
    if (v.column >= 0) {
      columns = {v.column};
    } else if (field.id666 >= 0) {
      columns = {field.id666, field.xid6};
    } else {
      columns = {field.xid6};
    }
    Text message = v.text.empty() ? Text(name) + u"がありません。"
                                  : Text(name) + Quoted(v.text) + u"は多数と異なります。";
    // share is appended to every message, so each differing row is told the folder's value and the
    // counts behind it.
    out.push_back({i, {Id::FolderDiffers, std::move(columns), message + share}});
  }
}

// Compared as texts, the way the columns show the lengths.
constexpr std::u16string_view kRipperLength = u"180";
constexpr std::u16string_view kRipperFade = u"10000";

bool AnyXid6Length(const FolderRow& row) {
  return !Cell(row, kColXid6Intro).empty() || !Cell(row, kColXid6Loop).empty() ||
         !Cell(row, kColXid6End).empty();
}

// Whether the row's only length is 0, or the ripper's default.
bool Untimed(const FolderRow& row) {
  const std::u16string_view length = Cell(row, kColId6SongTime);
  // Any xid6 intro, loop or end length means the ID666 values are not the row's only length, so
  // the row is never flagged.
  if (AnyXid6Length(row)) return false;
  // A song time of 0 is enough whatever the fade; 180 counts only with a fade of exactly 10000.
  return length == u"0" ||
         (length == kRipperLength && Cell(row, kColId6FadeLength) == kRipperFade);
}

// A row with no length in either block is neither timed nor untimed.
bool Timed(const FolderRow& row) {
  return (!Cell(row, kColId6SongTime).empty() || AnyXid6Length(row)) && !Untimed(row);
}

void DefaultLengths(std::span<const FolderRow> rows,
                    std::vector<std::pair<std::size_t, Raised>>& out) {
  std::size_t timed = 0;
  for (const FolderRow& row : rows) timed += Timed(row) ? 1 : 0;
  // When every row is empty or at a default, nothing is flagged, since no row shows a length of
  // its own.
  if (timed == 0) return;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!Untimed(rows[i])) continue;
    // The flag only picks the message; both ID666 length columns are named either way.
    const bool zero = Cell(rows[i], kColId6SongTime) == u"0";
    out.push_back(
        {i,
         {Id::DefaultLength,
          {kColId6SongTime, kColId6FadeLength},
          (zero ? Text(u"曲の長さが0秒です。")
                : Text(u"曲の長さが既定の180秒、フェードが10000ミリ秒のままです。")) +
              u"このフォルダのほかの" + Decimal(static_cast<std::int64_t>(timed)) +
              u"件には別の長さがあります"}});
  }
}

}  // namespace

// Accepts '/' as well as the platform's preferred separator. Example: "a/b/c.spc" gives "a/b";
// "c.spc" and "/c.spc" both give an empty view. The result is a view into fullPath.
std::u16string_view FolderOf(std::u16string_view fullPath) {
  const auto delimiter = [](char16_t c) {
    return c == u'/' || c == static_cast<char16_t>(std::filesystem::path::preferred_separator);
  };
  for (std::size_t i = fullPath.size(); i-- > 0;) {
    if (delimiter(fullPath[i])) return fullPath.substr(0, i);
  }
  return {};
}

void CheckFolder(std::span<const FolderRow> rows,
                 std::vector<std::pair<std::size_t, Raised>>& out) {
  // A single row has nothing to be compared with.
  if (rows.size() < 2) return;
  // Findings come in kSetFields order, field by field, with the default-length findings after
  // them.
  for (const SetField& field : kSetFields) Field(rows, field, out);
  DefaultLengths(rows, out);
}

}  // namespace quenda::check
