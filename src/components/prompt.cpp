#include "components/prompt.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace quenda {

namespace {

// The program's title, which heads the boxes that report a failed command.
const QString kTitle = QStringLiteral("Quenda 190511");

}  // namespace

bool DialogPrompt::Confirm(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("確認"), text,
                  QMessageBox::Yes | QMessageBox::No, owner);
  // No is the default, so a hasty Enter never starts a write.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void DialogPrompt::Error(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"), text, QMessageBox::Ok, owner);
  box.exec();
}

void DialogPrompt::Failure(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Ok, owner);
  box.exec();
}

void DialogPrompt::FailureList(QWidget* owner, const QString& text, const QStringList& items) {
  // The first items in the box itself, all of them behind "Show Details",
  // however many failed.
  constexpr qsizetype kShown = 10;
  QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Ok, owner);
  QStringList shown = items.mid(0, kShown);
  if (items.size() > kShown)
    shown << QStringLiteral("ほか %1 件").arg(items.size() - kShown);
  box.setInformativeText(shown.join(QLatin1Char('\n')));
  box.setDetailedText(items.join(QLatin1Char('\n')));
  box.exec();
}

std::optional<QString> DialogPrompt::Input(QWidget* owner, const QString& caption,
                                           const QString& label, const QString& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(owner, caption, label, QLineEdit::Normal, value, &ok);
  if (!ok) return std::nullopt;
  return text;
}

}  // namespace quenda
