// The questions and messages the program puts to the user, behind an
// interface so tests can answer them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace quenda {

class Prompt {
 public:
  // A field of a file that a command is about to change.
  struct Change {
    QString file, field, before, after;
  };

  virtual ~Prompt() = default;
  // Caption "確認", information icon, Yes and No with No the default.
  // True only for Yes.
  virtual bool Confirm(QWidget* owner, const QString& text) = 0;
  // Caption "エラー", error icon, OK.
  virtual void Error(QWidget* owner, const QString& text) = 0;
  // An error that ended a command (a file that cannot be read or written):
  // warning icon, OK, the program's title as caption.
  virtual void Failure(QWidget* owner, const QString& text) = 0;
  // The same for a command that failed for some items: text above, and the
  // items one per line, each telling why.
  virtual void FailureList(QWidget* owner, const QString& text, const QStringList& items) = 0;
  // The changes a command is about to make, one line each below text; OK
  // and Cancel. True only for OK.
  virtual bool ConfirmChanges(QWidget* owner, const QString& text,
                              const QList<Change>& changes) = 0;
  // A one-line input box; nullopt when cancelled.
  virtual std::optional<QString> Input(QWidget* owner, const QString& caption, const QString& label,
                                       const QString& value) = 0;
};

// Message boxes and input dialogs of the toolkit.
class DialogPrompt : public Prompt {
 public:
  bool Confirm(QWidget* owner, const QString& text) override;
  void Error(QWidget* owner, const QString& text) override;
  void Failure(QWidget* owner, const QString& text) override;
  void FailureList(QWidget* owner, const QString& text, const QStringList& items) override;
  bool ConfirmChanges(QWidget* owner, const QString& text, const QList<Change>& changes) override;
  std::optional<QString> Input(QWidget* owner, const QString& caption, const QString& label,
                               const QString& value) override;
};

}  // namespace quenda
