/*
 * Presents a list of tag-check findings as a flat, five-section table for a Qt view. Reset swaps
 * in a whole new list inside a model reset. data turns each finding into display text, a tooltip,
 * and, in the severity column only, a standard style icon. CheckTitle maps a check's code to its
 * title for the check column.
 */
#include "components/findings_model.h"

#include <QApplication>
#include <QStyle>
#include <utility>

#include "components/qt_text.h"
#include "platform/path_text.h"
#include "tags/columns.h"

namespace quenda {

FindingsModel::FindingsModel(QObject* parent) : QAbstractTableModel(parent) {}

void FindingsModel::Reset(std::vector<Finding> findings) {
  // The begin/end pair brackets the move, so views drop their indexes into the old vector before
  // it is replaced.
  beginResetModel();
  findings_ = std::move(findings);
  endResetModel();
}

// Only the invisible root has children; any valid parent reports zero, which keeps the model flat.
int FindingsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(findings_.size());
}

int FindingsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kSectionCount;
}

// A linear search over the known kinds; an unknown code falls back to the code itself.
QString CheckTitle(const std::string& code) {
  for (const CheckKind& kind : CheckKinds()) {
    if (kind.code == code) return ToQString(kind.title);
  }
  return QString::fromStdString(code);
}

QVariant FindingsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Finding& f = finding(index.row());
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case kSeverity:
        return ToQString(SeverityText(f.severity));
      case kCheck:
        return CheckTitle(f.code);
      case kFile:
        return ToQString(PathToText(f.file.filename()));
      case kColumns: {
        QStringList captions;
        // Indices outside the column table are skipped: columns {2, 99} give only the caption of
        // column 2.
        for (int c : f.columns) {
          if (c >= 0 && c < kColumnCount) captions << ToQString(Column(c).caption);
        }
        return captions.join(QStringLiteral("、"));
      }
      case kMessage:
        return ToQString(f.message);
      default:
        return {};
    }
  }
  // Tooltips carry what the display text shortens: the full path rather than the file name, and
  // the raw code rather than the title.
  if (role == Qt::ToolTipRole) {
    if (index.column() == kFile) return ToQString(PathToText(f.file));
    if (index.column() == kCheck) return QString::fromStdString(f.code);
    if (index.column() == kMessage) return ToQString(f.message);
    return {};
  }
  if (role == Qt::DecorationRole && index.column() == kSeverity) {
    const QStyle::StandardPixmap icon = f.severity == Severity::Error
                                            ? QStyle::SP_MessageBoxCritical
                                        : f.severity == Severity::Warning
                                            ? QStyle::SP_MessageBoxWarning
                                            : QStyle::SP_MessageBoxInformation;
    return QApplication::style()->standardIcon(icon);
  }
  return {};
}

QVariant FindingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kSeverity:
      return QStringLiteral("重要度");
    case kCheck:
      return QStringLiteral("検査");
    case kFile:
      return QStringLiteral("ファイル");
    case kColumns:
      return QStringLiteral("列");
    case kMessage:
      return QStringLiteral("内容");
    default:
      return {};
  }
}

}  // namespace quenda
