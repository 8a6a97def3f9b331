// Shared pieces of the GUI tests: a scripted prompt, the main window with
// everything it uses from outside under the test's control, controls reached
// by name, modal windows and window moves driven by the test.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "components/prompt.h"
#include "core_support.h"
#include "platform/gui/window_system.h"
#include "spc_image.h"
#include "tags/columns.h"

class QAction;
class QRadioButton;
class QStatusBar;
class QTableView;
class QWidget;

namespace quenda {

class TSHOperation;

namespace test {

// Answers the program's questions from a script and records what was asked.
class FakePrompt : public Prompt {
 public:
  bool Confirm(QWidget* owner, const QString& text) override;
  void Error(QWidget* owner, const QString& text) override;
  void Failure(QWidget* owner, const QString& text) override;
  void FailureList(QWidget* owner, const QString& text, const QStringList& items) override;
  bool ConfirmChanges(QWidget* owner, const QString& text, const QList<Change>& changes) override;
  std::optional<QString> Input(QWidget* owner, const QString& caption, const QString& label,
                               const QString& value) override;

  std::deque<bool> answers;                         // for Confirm, in order; No when empty
  std::deque<std::optional<QString>> inputAnswers;  // cancelled when empty
  QStringList confirms, errors, failures;
  QList<QStringList> failureLists;  // the items of each failure list; its text in failures
  // For ConfirmChanges: the answers in order (Cancel when none left), and
  // the texts and lines of each preview.
  std::deque<bool> previewAnswers;
  QStringList previews;
  QList<QList<Change>> previewChanges;
  // What each input box was asked with.
  QStringList inputs, inputCaptions, inputOffers;
};

// A path as the list and the dialogs show it.
QString PathQString(const std::filesystem::path& path);

// The child of root named name; throws when there is none, so a renamed
// control fails the test that looks for it.
template <typename T>
T* Find(const QObject& root, const QString& name) {
  T* found = root.findChild<T*>(name);
  if (!found) throw std::runtime_error("no control " + name.toStdString());
  return found;
}

// Empty when every radio item under root shows its whole caption inside
// its group, and each group lies inside its parent; else what is cut.
QStringList CutCaptions(const QWidget& root);

// Runs then() once the modal window that command opens is up, then lets the
// command finish. Closes any modal window left open so a failure cannot hang.
void WithModal(const std::function<void()>& command, const std::function<void(QWidget*)>& then);

// The window's own end-of-move watch (not one of its dialogs'), switched to
// moves that end only when the test ends them; throws when it has none.
MoveEndWatch& MoveEnd(QWidget& window);
// What the user's drag looks like to the program: the window system moves
// the window step by step, each step reported before the next.
void Drag(QWidget& window, std::initializer_list<QPoint> steps);

// One main window with everything it uses from outside under the test's
// control: the settings in a temporary folder, questions answered by a
// script, the CP932 code page, and an opener and file dialogs that record
// what they were given and answer what the test says.
struct Harness {
  Harness();
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  MainWindowOptions Options();
  // A new window in place of the one there, with the options as they stand:
  // a restart, or a window with another pump interval.
  TID6_MAIN& Make();
  // Make(), shown and exposed.
  TID6_MAIN& Shown();

  // An SPC file at relative in dir whose ID666 song title is title, in the
  // code page.
  std::filesystem::path Spc(const std::filesystem::path& relative,
                            std::u16string_view title = u"Old") const;
  // A row straight into the list, as no file need give it.
  void AddRow(const RowTexts& row);
  // Puts the list's focus rectangle on row, or on none for -1, without
  // changing the selection.
  void Focus(int row);

  // The rows as the list holds them.
  QStringList Names() const;
  std::vector<RowTexts> Texts() const;
  const PackedTexts& Row(int row) const;
  QString Cell(int row, int column) const;
  QList<bool> Checks() const;
  bool Checked(int row) const;

  // The window's controls, by name.
  QAction* Action(const QString& name) const;
  QTableView* List() const;
  QStatusBar* Status() const;
  TSHOperation* Shop() const;

  TempDir dir;
  std::filesystem::path settings = dir.path() / "quenda.ini";
  FakePrompt prompt;
  const CodePage& codePage = Cp932();
  int pumpIntervalMs = MainWindowOptions{}.pumpIntervalMs;
  // The window system's frame as the window sees it; empty: the platform's.
  std::function<QMargins(const QWidget*)> frameMargins;

  // The opener: the paths opened, and whether the window was on top then.
  QStringList opened;
  QList<bool> onTopWhenOpened;
  // The open and save dialogs: what they were shown with, what they answer
  // (empty: cancelled).
  QList<FileDialogSpec> openShown, saveShown;
  QStringList openAnswer;
  QString saveAnswer;

  std::unique_ptr<TID6_MAIN> window;
};

}  // namespace test
}  // namespace quenda
