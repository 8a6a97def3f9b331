/*
 * Presents the TagList rows to Qt views. data answers each role from a row's texts and flags, and
 * setData writes only check states back into the list. The private observer callbacks turn the
 * list's own change reports into the begin/end and dataChanged calls that views need, in pairs:
 * the begin call must come before the list changes and the end call after it. The model registers
 * itself as observer in the constructor and withdraws in the destructor.
 */
#include "components/tag_list_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QGuiApplication>
#include <QPalette>
#include <utility>

#include "components/free_aside.h"

namespace quenda {

namespace {

// The row is compared as an unsigned size only after it is known to be non-negative, so a negative
// row cannot wrap. Passing here lets data, setData and flags index list_ and kColumns without
// further checks.
bool IsValidRow(const QModelIndex& index, std::size_t size) {
  return index.isValid() && index.row() >= 0 && static_cast<std::size_t>(index.row()) < size &&
         index.column() >= 0 && index.column() < kColumnCount;
}

// The column must already be in range, since it indexes kColumns directly; every alignment other
// than Center falls back to the left, and all cells are centred vertically.
Qt::Alignment ColumnAlignment(int column) {
  return kColumns[static_cast<std::size_t>(column)].align == ColumnAlign::Center
             ? Qt::AlignHCenter | Qt::AlignVCenter
             : Qt::AlignLeft | Qt::AlignVCenter;
}

// A small padlock in the text's colour, drawn once: no icon theme is
// needed for it.
const QIcon& LockIcon() {
  // A function-local static is built once, on the first call; the ink is taken from the palette at
  // that moment, so a later palette change does not recolour the icon.
  static const QIcon icon = [] {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QGuiApplication::palette().color(QPalette::Text);
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(Qt::NoBrush);
    // The shackle is the upper half of an ellipse: QPainter counts angles in sixteenths of a
    // degree, so 180 * 16 is a half turn. The two lines below are its legs, down to the top of the
    // body at y 6.
    painter.drawArc(QRectF(3, 1, 6, 7), 0, 180 * 16);
    painter.drawLine(QPointF(3, 4.5), QPointF(3, 6));
    painter.drawLine(QPointF(9, 4.5), QPointF(9, 6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // The filled body spans x 1.5 to 10.5 and y 6 to 11.5, inside the 12-pixel pixmap.
    painter.drawRect(QRectF(1.5, 6, 9, 5.5));
    return QIcon(pixmap);
  }();
  return icon;
}

}  // namespace

// Lightness runs from 0 to 255, so a base below 128 counts as dark. The palette is read on every
// call, so a theme switch is followed.
QBrush ChangedCellBrush() {
  // Amber under the text: pale on a light list, deep on a dark one, so the
  // text keeps its contrast in both.
  const bool dark = QGuiApplication::palette().color(QPalette::Base).lightness() < 128;
  return dark ? QBrush(QColor(96, 74, 18)) : QBrush(QColor(255, 230, 160));
}

TagListModel::TagListModel(QObject* parent) : QAbstractTableModel(parent) {
  // Captions are built once, in column order, so headerData can index them by section.
  captions_.reserve(kColumnCount);
  for (const ColumnInfo& column : kColumns) captions_ << ToQString(column.caption);
  // From here on, each change to the list calls the private overrides below.
  list_.SetObserver(this);
}

TagListModel::~TagListModel() {
  // Members are destroyed after this body, so detaching first keeps list_'s destruction from
  // calling back into a half-destroyed model.
  list_.SetObserver(nullptr);
}

int TagListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has rows, and any valid parent gets none, so views never
  // look for children.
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
      return ToQString(list_.row(row).texts[static_cast<std::size_t>(index.column())]);
    case Qt::ToolTipRole: {
      const QString text = ToQString(list_.row(row).texts[static_cast<std::size_t>(index.column())]);
      // Only the file name of a row inside an archive gets the note on how to make it writable.
      if (index.column() == kColFileName && list_.row(row).InArchive()) {
        return text + QStringLiteral("\n（アーカイブ内のファイル: 読み取り専用。ファイル → "
                                     "アーカイブから展開 で書き込めるようになります）");
      }
      return text;
    }
    case Qt::FontRole: {
      // A row of an archive member is read-only: its name in italics, with
      // a lock before it.
      if (index.column() != kColFileName || !list_.row(row).InArchive()) return QVariant();
      QFont font;
      font.setItalic(true);
      return font;
    }
    case Qt::DecorationRole:
      if (index.column() != kColFileName || !list_.row(row).InArchive()) return QVariant();
      return LockIcon();
    case Qt::CheckStateRole:
      // Other columns return an empty variant, so views draw no check box there.
      if (index.column() != kColFileName) return QVariant();
      return list_.row(row).checked ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(ColumnAlignment(index.column()));
    case Qt::BackgroundRole: {
      const TagRow& r = list_.row(row);
      // The file-name cell is marked when anything in its row differs; every other cell only when
      // it differs itself.
      const bool changed =
          index.column() == kColFileName ? r.Changed() : r.CellChanged(index.column());
      return changed ? QVariant(ChangedCellBrush()) : QVariant();
    }
    default:
      return QVariant();
  }
}

bool TagListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Any role but the check state, any other column or an invalid index is refused; an accepted
  // value is written without comparing it to the old one.
  if (role != Qt::CheckStateRole || index.column() != kColFileName ||
      !IsValidRow(index, list_.size())) {
    return false;
  }
  list_.SetChecked(static_cast<std::size_t>(index.row()),
                   value.value<Qt::CheckState>() == Qt::Checked);
  return true;
}

Qt::ItemFlags TagListModel::flags(const QModelIndex& index) const {
  if (!IsValidRow(index, list_.size())) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  // No column is editable, so views never open an editor; only the file-name column may be
  // checked.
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

void TagListModel::Clear() {
  // The rows are moved out of the list; a short list is destroyed when contents goes out of scope
  // at the end of this call.
  TagList::Contents contents = list_.TakeContents();
  // Nothing else ever sees those rows.
  if (contents.rows.size() >= kRowsToFreeAside) FreeAside(std::move(contents));
}

void TagListModel::RowsInserting(std::size_t first, std::size_t count) {
  // count must be at least one, since the last row is first + count - 1: first 5 with count 3
  // announces rows 5 to 7.
  beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + count - 1));
}

void TagListModel::RowsInserted() {
  endInsertRows();
}

void TagListModel::ChangedRowsCounted(std::size_t count) {
  emit changedRowsCounted(static_cast<qsizetype>(count));
}

void TagListModel::RowsRemoving(std::size_t first, std::size_t last) {
  // Unlike RowsInserting, last is already the inclusive last row.
  beginRemoveRows(QModelIndex(), static_cast<int>(first), static_cast<int>(last));
}

void TagListModel::RowsRemoved() {
  endRemoveRows();
}

void TagListModel::Resetting() {
  // Between this and ResetDone views must not query the model.
  beginResetModel();
}

void TagListModel::ResetDone() {
  endResetModel();
}

void TagListModel::TextsChanged(std::size_t firstRow, std::size_t lastRow, int firstColumn,
                                int lastColumn) {
  // Only the display and tooltip roles are named, since the tooltip repeats the cell's text.
  emit dataChanged(index(static_cast<int>(firstRow), firstColumn),
                   index(static_cast<int>(lastRow), lastColumn),
                   {Qt::DisplayRole, Qt::ToolTipRole});
}

void TagListModel::ChecksChanged(std::size_t firstRow, std::size_t lastRow) {
  // Only the file-name column carries a check box, so the range is one column wide.
  emit dataChanged(index(static_cast<int>(firstRow), kColFileName),
                   index(static_cast<int>(lastRow), kColFileName), {Qt::CheckStateRole});
}

}  // namespace quenda
