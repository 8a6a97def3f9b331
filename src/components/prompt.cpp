/*
 * Implements the prompt interface with modal toolkit dialogs, each built on the stack and run with
 * exec, so a call returns only once the user answers. The confirmations report true only for the
 * accepting button. Both failure boxes take the program's title as caption. The preview of changes
 * shows the caller's list through a small read-only table model, without copying it.
 */
#include "components/prompt.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace quenda {

namespace {

// The program's title, which heads the boxes that report a failed command.
const QString kTitle = QStringLiteral("Quenda 190511");

// The lines of a preview, drawn straight from the list of changes (a write
// of a whole folder may change tens of thousands of fields).
class ChangesModel : public QAbstractTableModel {
 public:
  // Keeps a reference to changes, not a copy, so the list must outlive the model; this holds
  // inside ConfirmChanges, where the dialog and its view end before that call returns.
  explicit ChangesModel(const QList<Prompt::Change>& changes, QObject* parent)
      : QAbstractTableModel(parent), changes_(changes) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(changes_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
  // The tooltip role returns the same text, so a cell cut off by its column width, with word wrap
  // off, can still be read whole.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const Prompt::Change& c = changes_[index.row()];
    switch (index.column()) {
      case 0:
        return c.file;
      case 1:
        return c.field;
      case 2:
        return c.before;
      default:
        return c.after;
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QString captions[] = {QStringLiteral("ファイル"), QStringLiteral("項目"),
                                       QStringLiteral("変更前"), QStringLiteral("変更後")};
    return captions[section];
  }

 private:
  const QList<Prompt::Change>& changes_;
};

}  // namespace

bool DialogPrompt::ConfirmChanges(QWidget* owner, const QString& text,
                                  const QList<Change>& changes) {
  QDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("ChangesPreview"));
  dialog.setWindowTitle(QStringLiteral("確認"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(text, &dialog));
  auto* view = new QTableView(&dialog);
  // The model is parented to the view, so it is freed with the dialog's children when the function
  // returns.
  view->setModel(new ChangesModel(changes, view));
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setWordWrap(false);
  view->verticalHeader()->hide();
  view->horizontalHeader()->setStretchLastSection(true);
  // Fixed widths for file, field and before; the last column, after, stretches to fill the rest.
  view->setColumnWidth(0, 260);
  view->setColumnWidth(1, 110);
  view->setColumnWidth(2, 200);
  layout->addWidget(view);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(860, 420);
  return dialog.exec() == QDialog::Accepted;
}

bool DialogPrompt::Confirm(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("確認"), text,
                  QMessageBox::Yes | QMessageBox::No, owner);
  // No is the default, so a hasty Enter never starts a write.
  box.setDefaultButton(QMessageBox::No);
  // Escape, or closing the box, also counts as No.
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void DialogPrompt::Error(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"), text, QMessageBox::Ok, owner);
  box.exec();
}

void DialogPrompt::Failure(QWidget* owner, const QString& text) {
  // Unlike Error, the caption is the program's title rather than a fixed word.
  QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Ok, owner);
  box.exec();
}

void DialogPrompt::FailureList(QWidget* owner, const QString& text, const QStringList& items) {
  // The first items in the box itself, all of them behind "Show Details",
  // however many failed.
  constexpr qsizetype kShown = 10;
  QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Ok, owner);
  // With 25 items, the box shows the first 10 and a line reading ほか 15 件, while the details hold
  // all 25; with 10 or fewer, no extra line is added.
  QStringList shown = items.mid(0, kShown);
  if (items.size() > kShown) shown << QStringLiteral("ほか %1 件").arg(items.size() - kShown);
  box.setInformativeText(shown.join(QLatin1Char('\n')));
  box.setDetailedText(items.join(QLatin1Char('\n')));
  box.exec();
}

std::optional<QString> DialogPrompt::Input(QWidget* owner, const QString& caption,
                                           const QString& label, const QString& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(owner, caption, label, QLineEdit::Normal, value, &ok);
  // A cancelled dialog gives nullopt, while an accepted empty box gives an empty string, so
  // callers can tell the two apart.
  if (!ok) return std::nullopt;
  return text;
}

}  // namespace quenda
