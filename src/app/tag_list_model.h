// The tag list as a Qt item model: the view draws the core's rows directly,
// so a list of tens of thousands of files needs no widget per row.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "tags/tag_list.h"

namespace quenda {

// Core texts and Qt texts are both UTF-16: one copy, no conversion.
inline QString ToQString(std::u16string_view text) {
  if (text.empty()) return QString();
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}
inline std::u16string ToU16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}

class TagListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TagListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // Column texts for display, the check box of column 0 and the columns'
  // alignment.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Only the check box of column 0 can be set.
  bool setData(const QModelIndex& index, const QVariant& value,
               int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // The rows themselves, for reading; every change goes through the members
  // below so the views hear of it.
  const TagList& list() const { return list_; }
  std::size_t size() const { return list_.size(); }

  void AppendRow(RowTexts texts);
  // Room for rows more rows (TagList::Reserve); the views see no change.
  void Reserve(std::size_t rows) { list_.Reserve(rows); }
  void SetText(std::size_t row, int column, std::u16string text);
  // Replaces every text of a row; the views hear of the columns that changed
  // in one signal.
  void SetTexts(std::size_t row, const RowTexts& texts);
  bool IsChecked(std::size_t row) const { return list_.row(row).checked; }
  void SetChecked(std::size_t row, bool checked);
  // Sets column to text in every row from first to the last and ticks those
  // rows; one change signal for the texts and one for the ticks.
  void FillColumn(std::size_t first, int column, const std::u16string& text);

  enum class CheckChange { Check, Uncheck, Invert };
  // One change signal for the whole column, however long the list.
  void SetAllChecked(CheckChange change);

  // Removes the rows at the given indices (any order, duplicates allowed).
  void RemoveRows(std::span<const std::size_t> indices);
  void Clear();

  bool IsPathListed(std::u16string_view path) const { return list_.IsPathListed(path); }
  QString PathText(std::size_t row) const { return ToQString(list_.row(row).texts[kColFullPath]); }

 private:
  TagList list_;
  QStringList captions_;
};

}  // namespace quenda
