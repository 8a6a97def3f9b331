// The findings of a tag check as a table for the window's dock: severity,
// check, file, columns and message, one row per finding.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "check/check.h"

namespace quenda {

class FindingsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Section { kSeverity, kCheck, kFile, kColumns, kMessage, kSectionCount };

  explicit FindingsModel(QObject* parent = nullptr);

  void Reset(std::vector<Finding> findings);
  const std::vector<Finding>& findings() const { return findings_; }
  const Finding& finding(int row) const { return findings_[static_cast<std::size_t>(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<Finding> findings_;
};

// The title of a finding's check, by its code; the code itself when unknown.
QString CheckTitle(const std::string& code);

}  // namespace quenda
