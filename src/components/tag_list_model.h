// The tag list as a Qt item model: the view draws the core's rows directly,
// so a list of tens of thousands of files needs no widget per row. The model
// owns the list and follows every change of it, whoever makes it, as the
// list's observer.
#pragma once

#include <QAbstractTableModel>
#include <QBrush>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "components/qt_text.h"
#include "tags/tag_list.h"

namespace quenda {

class TagListModel : public QAbstractTableModel, private TagListObserver {
  Q_OBJECT
 public:
  explicit TagListModel(QObject* parent = nullptr);
  ~TagListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // Column texts for display, the check box of column 0, the columns'
  // alignment, and a background for the cells that differ from their files
  // (and the file name of their rows).
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Only the check box of column 0 can be set.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // The rows. Every change made to them, here or by the core's commands,
  // reaches the views.
  TagList& list() { return list_; }
  const TagList& list() const { return list_; }
  std::size_t size() const { return list_.size(); }
  QString PathText(std::size_t row) const { return ToQString(list_.row(row).texts[kColFullPath]); }

  // Empties the list; a long one is freed on a thread of its own, which
  // the window need not wait for.
  void Clear();

 signals:
  // The number of rows that differ from their files changed.
  void changedRowsCounted(qsizetype count);

 private:
  void RowsInserting(std::size_t first, std::size_t count) override;
  void RowsInserted() override;
  void RowsRemoving(std::size_t first, std::size_t last) override;
  void RowsRemoved() override;
  void Resetting() override;
  void ResetDone() override;
  void TextsChanged(std::size_t firstRow, std::size_t lastRow, int firstColumn,
                    int lastColumn) override;
  void ChecksChanged(std::size_t firstRow, std::size_t lastRow) override;
  void ChangedRowsCounted(std::size_t count) override;

  TagList list_;
  QStringList captions_;
};

// The background of a cell that differs from its file, for the list's
// palette (light or dark).
QBrush ChangedCellBrush();

}  // namespace quenda
