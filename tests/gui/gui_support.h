// Shared pieces of the GUI tests.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/prompt.h"
#include "platform/path_text.h"

namespace quenda::test {

// Answers the program's questions from a script and records what was asked.
class FakePrompt : public Prompt {
 public:
  bool Confirm(QWidget*, const QString& text) override {
    confirms << text;
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  void Error(QWidget*, const QString& text) override { errors << text; }
  void Failure(QWidget*, const QString& text) override { failures << text; }
  std::optional<QString> Input(QWidget*, const QString&, const QString& label,
                               const QString&) override {
    inputs << label;
    if (inputAnswers.empty()) return std::nullopt;
    // Taken apart by hand: GCC 12 misreads a copied optional<QString> as
    // possibly uninitialised.
    const bool given = inputAnswers.front().has_value();
    QString answer = given ? *inputAnswers.front() : QString();
    inputAnswers.pop_front();
    if (!given) return std::nullopt;
    return answer;
  }

  std::deque<bool> answers;  // for Confirm, in order; No when empty
  std::deque<std::optional<QString>> inputAnswers;
  QStringList confirms, errors, failures, inputs;
};

// A path as the list and the dialogs show it.
inline QString PathQString(const std::filesystem::path& path) {
  const std::u16string text = PathToText(path);
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// Runs then() once the modal window that command opens is up, then lets the
// command finish. Closes any modal window left open so a failure cannot hang.
inline void WithModal(const std::function<void()>& command,
                      const std::function<void(QWidget*)>& then) {
  bool handled = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (!handled) {
      handled = true;
      then(modal);
    }
    if (QApplication::activeModalWidget() == modal) modal->close();
  });
  poll.start();
  command();
  poll.stop();
}

}  // namespace quenda::test
