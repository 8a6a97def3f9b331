/*
 * Presents a TagList as a flat Qt table: rows come from list_, columns with their captions and
 * alignment from kColumns, and only the file-name column carries a check box. Each setter changes
 * list_ first and then emits the insert, remove, reset or dataChanged signals that tell attached
 * views what moved. Removal groups rows into runs of consecutive indices and falls back to one
 * reset when there are too many runs.
 */
#include "app/tag_list_model.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quenda {

namespace {

// Removing more separate runs of rows than this resets the views instead of
// telling them run by run: each run costs a pass over the rows below it.
constexpr std::size_t kMaxRunsToSignal = 64;

// True only for a cell inside the current rows and the kColumnCount columns; an invalid index, or
// one whose row is at or past size, fails, so callers return an empty value instead of reading
// list_.
bool IsValidRow(const QModelIndex& index, std::size_t size) {
  return index.isValid() && index.row() >= 0 && static_cast<std::size_t>(index.row()) < size &&
         index.column() >= 0 && index.column() < kColumnCount;
}

// Center columns are centred horizontally and every other alignment falls back to left; both keep
// text centred vertically.
Qt::Alignment ColumnAlignment(int column) {
  return kColumns[static_cast<std::size_t>(column)].align == ColumnAlign::Center
             ? Qt::AlignHCenter | Qt::AlignVCenter
             : Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

TagListModel::TagListModel(QObject* parent) : QAbstractTableModel(parent) {
  // Captions are converted once here, so headerData returns them by section without converting
  // again.
  captions_.reserve(kColumnCount);
  for (const ColumnInfo& column : kColumns) captions_ << ToQString(column.caption);
}

int TagListModel::rowCount(const QModelIndex& parent) const {
  // A table: only the invisible root has rows, so any valid parent has none.
  return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

int TagListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TagListModel::data(const QModelIndex& index, int role) const {
  if (!IsValidRow(index, list_.size())) return QVariant();
  const auto row = static_cast<std::size_t>(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return ToQString(list_.row(row).texts[static_cast<std::size_t>(index.column())]);
    case Qt::CheckStateRole:
      // Other columns return nothing for this role, so views draw no check box there.
      if (index.column() != kColFileName) return QVariant();
      return list_.row(row).checked ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(ColumnAlignment(index.column()));
    default:
      return QVariant();
  }
}

bool TagListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Any other role, including an edit of the texts, is refused with false.
  if (role != Qt::CheckStateRole || index.column() != kColFileName ||
      !IsValidRow(index, list_.size())) {
    return false;
  }
  // Through SetChecked, so an unchanged state emits no signal; true is returned either way.
  SetChecked(static_cast<std::size_t>(index.row()),
             value.value<Qt::CheckState>() == Qt::Checked);
  return true;
}

Qt::ItemFlags TagListModel::flags(const QModelIndex& index) const {
  if (!IsValidRow(index, list_.size())) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() == kColFileName) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TagListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and sections out of range get the base class's default.
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  if (role == Qt::DisplayRole) return captions_[section];
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ColumnAlignment(section));
  return QVariant();
}

void TagListModel::AppendRow(RowTexts texts) {
  const int at = static_cast<int>(list_.size());
  // The new row's index is the current size, announced before Append so the begin/end pair
  // brackets the change.
  beginInsertRows(QModelIndex(), at, at);
  list_.Append(std::move(texts));
  endInsertRows();
}

void TagListModel::SetText(std::size_t row, int column, std::u16string text) {
  list_.SetText(row, column, std::move(text));
  const QModelIndex cell = index(static_cast<int>(row), column);
  // No comparison is made, so setting the same text still signals this one cell.
  emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
}

void TagListModel::SetTexts(std::size_t row, const RowTexts& texts) {
  // first and last span the changed columns; e.g. if columns 1 and 3 change, one signal covers 1
  // to 3, unchanged column 2 included.
  int first = kColumnCount;
  int last = -1;
  for (int c = 0; c < kColumnCount; ++c) {
    const std::u16string& text = texts[static_cast<std::size_t>(c)];
    if (list_.row(row).texts[static_cast<std::size_t>(c)] == text) continue;
    list_.SetText(row, c, text);
    first = std::min(first, c);
    last = c;
  }
  // last still -1 means no column changed, so no signal.
  if (last < 0) return;
  emit dataChanged(index(static_cast<int>(row), first), index(static_cast<int>(row), last),
                   {Qt::DisplayRole, Qt::ToolTipRole});
}

void TagListModel::SetChecked(std::size_t row, bool checked) {
  if (list_.row(row).checked == checked) return;
  list_.SetChecked(row, checked);
  const QModelIndex cell = index(static_cast<int>(row), kColFileName);
  emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void TagListModel::FillColumn(std::size_t first, int column, const std::u16string& text) {
  // Nothing past the last row; e.g. first 2 on 5 rows fills rows 2 to 4.
  if (first >= list_.size()) return;
  for (std::size_t r = first; r < list_.size(); ++r) {
    list_.SetText(r, column, text);
    list_.SetChecked(r, true);
  }
  const int top = static_cast<int>(first);
  const int bottom = static_cast<int>(list_.size()) - 1;
  emit dataChanged(index(top, column), index(bottom, column), {Qt::DisplayRole, Qt::ToolTipRole});
  emit dataChanged(index(top, kColFileName), index(bottom, kColFileName), {Qt::CheckStateRole});
}

void TagListModel::SetAllChecked(CheckChange change) {
  // An empty list would give the range an invalid bottom row of -1.
  if (list_.empty()) return;
  for (std::size_t r = 0; r < list_.size(); ++r) {
    const bool was = list_.row(r).checked;
    // Invert flips each row's own previous state.
    list_.SetChecked(r, change == CheckChange::Check     ? true
                        : change == CheckChange::Uncheck ? false
                                                         : !was);
  }
  emit dataChanged(index(0, kColFileName), index(static_cast<int>(list_.size()) - 1, kColFileName),
                   {Qt::CheckStateRole});
}

void TagListModel::RemoveRows(std::span<const std::size_t> indices) {
  std::vector<std::size_t> doomed;
  doomed.reserve(indices.size());
  for (std::size_t i : indices) {
    // Indices past the end are dropped without notice.
    if (i < list_.size()) doomed.push_back(i);
  }
  if (doomed.empty()) return;
  std::sort(doomed.begin(), doomed.end());
  // Sorted and deduplicated, so input order and repeats make no difference.
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());

  // Runs of consecutive rows, as [first, last] pairs.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  // e.g. {2, 3, 4, 9} gives the runs [2, 4] and [9, 9].
  for (std::size_t i : doomed) {
    if (!runs.empty() && runs.back().second + 1 == i) {
      runs.back().second = i;
    } else {
      runs.emplace_back(i, i);
    }
  }

  // A reset drops the views' persistent indexes, so current row and selection are lost on this
  // path.
  if (runs.size() > kMaxRunsToSignal) {
    beginResetModel();
    list_.RemoveRows(doomed);
    endResetModel();
    return;
  }
  // From the bottom up, so the indices of the runs still to go stay valid;
  // the views keep the current row and the selection of the rows that stay.
  std::vector<std::size_t> run;
  // e.g. removing [9, 9] first leaves rows 2 to 4 where they were.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    run.clear();
    for (std::size_t i = it->first; i <= it->second; ++i) run.push_back(i);
    beginRemoveRows(QModelIndex(), static_cast<int>(it->first), static_cast<int>(it->second));
    list_.RemoveRows(run);
    endRemoveRows();
  }
}

void TagListModel::Clear() {
  // A reset rather than a removal, so views drop every row in one step.
  beginResetModel();
  list_.Clear();
  endResetModel();
}

}  // namespace quenda
