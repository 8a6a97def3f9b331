/*
 * Implements the GUI tests' helpers: a prompt that records each question and answers from the
 * front of scripted queues, a check for radio captions that do not fit, a poller that handles and
 * closes modal windows, window moves driven step by step, and the Harness that builds the main
 * window. The harness's option callbacks capture the harness, so the opener and file dialogs
 * record into its fields and answer from them while the window runs. Row accessors read the
 * model's tag list directly, and controls are looked up by object name through Find, which throws
 * when a name is missing.
 */
#include "gui_support.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "components/shoperation.h"
#include "components/tag_list_model.h"
#include "platform/path_text.h"

namespace quenda::test {

namespace fs = std::filesystem;

// The question is recorded before the script is consulted, so confirms lists every question asked,
// even after the answers run out. For example, answers {true, false} gives Yes, then No, then No
// for every later question.
bool FakePrompt::Confirm(QWidget*, const QString& text) {
  confirms << text;
  if (answers.empty()) return false;
  const bool yes = answers.front();
  answers.pop_front();
  return yes;
}

void FakePrompt::Error(QWidget*, const QString& text) {
  errors << text;
}

void FakePrompt::Failure(QWidget*, const QString& text) {
  failures << text;
}

// The text also goes into failures, as with Failure, so entries in failureLists line up with the
// FailureList calls only, not with positions in failures.
void FakePrompt::FailureList(QWidget*, const QString& text, const QStringList& items) {
  failures << text;
  failureLists << items;
}

// Same pattern as Confirm: the preview is always recorded, and an empty previewAnswers means
// Cancel.
bool FakePrompt::ConfirmChanges(QWidget*, const QString& text, const QList<Change>& changes) {
  previews << text;
  previewChanges << changes;
  if (previewAnswers.empty()) return false;
  const bool ok = previewAnswers.front();
  previewAnswers.pop_front();
  return ok;
}

std::optional<QString> FakePrompt::Input(QWidget*, const QString& caption, const QString& label,
                                         const QString& value) {
  // All three values are recorded on every call, including calls that find the script empty and
  // report a cancel.
  inputs << label;
  inputCaptions << caption;
  inputOffers << value;
  if (inputAnswers.empty()) return std::nullopt;
  // Taken apart by hand: GCC 12 misreads a copied optional<QString> as
  // possibly uninitialised.
  const bool given = inputAnswers.front().has_value();
  // A scripted nullopt is popped like any other answer, then reported as a cancel.
  QString answer = given ? *inputAnswers.front() : QString();
  inputAnswers.pop_front();
  if (!given) return std::nullopt;
  return answer;
}

QString PathQString(const fs::path& path) {
  return ToQString(PathToText(path));
}

// Each radio button is checked in this order, and only its first problem is reported: the
// caption's width against the button's width minus the indicator and spacing, then the button
// inside its group's contents, then the group inside its parent. For example, a 100 px button with
// a 13 px indicator and 4 px of spacing leaves 83 px, so a 90 px caption gives "…: 90 px of
// caption in 83 px". A group that extends outside its parent is listed once for each of its
// buttons that otherwise fits.
QStringList CutCaptions(const QWidget& root) {
  QStringList cuts;
  for (const QRadioButton* item : root.findChildren<QRadioButton*>()) {
    const QStyle* style = item->style();
    const int indicator = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, item) +
                          style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, item);
    const int advance = QFontMetrics(item->font()).horizontalAdvance(item->text());
    const QWidget* group = item->parentWidget();
    if (advance > item->width() - indicator) {
      cuts << QStringLiteral("%1: %2 px of caption in %3 px")
                  .arg(item->text())
                  .arg(advance)
                  .arg(item->width() - indicator);
    } else if (!group->contentsRect().contains(item->geometry())) {
      cuts << item->text() + QStringLiteral(" reaches out of its group");
    } else if (!group->parentWidget()->rect().contains(group->geometry())) {
      cuts << group->objectName() + QStringLiteral(" reaches out of its parent");
    }
  }
  return cuts;
}

// The 10 ms timer fires only while command runs an event loop, such as a modal dialog's exec. Only
// the first modal window seen is passed to then. Every modal window still active on a tick is then
// closed, so a command that opens several dialogs still returns.
void WithModal(const std::function<void()>& command, const std::function<void(QWidget*)>& then) {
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
    // The modal window is checked again because then may already have accepted or closed it; only
    // a window that is still active gets closed.
    if (QApplication::activeModalWidget() == modal) modal->close();
  });
  poll.start();
  command();
  poll.stop();
}

MoveEndWatch& MoveEnd(QWidget& window) {
  // Only direct children are searched, so a watch that belongs to one of the window's dialogs is
  // never returned.
  auto* watch = window.findChild<MoveEndWatch*>(QString(), Qt::FindDirectChildrenOnly);
  if (!watch) throw std::runtime_error("the window has no end-of-move watch");
  watch->SetQuietMs(-1);
  return *watch;
}

void Drag(QWidget& window, std::initializer_list<QPoint> steps) {
  for (const QPoint& step : steps) {
    // The steps are absolute frame positions, not offsets. windowHandle() is used without a check,
    // so the window must already have a native window, for example after Shown.
    window.windowHandle()->setFramePosition(step);
    // The window system's report of the move arrives as an event.
    QCoreApplication::processEvents();
  }
}

Harness::Harness() {
  // The members are initialised before this body runs, so the first window already sees the
  // temporary settings path, the prompt and the code page.
  window = std::make_unique<TID6_MAIN>(Options());
}

Harness::~Harness() = default;

// Each call builds fresh options from the fields as they stand, so a test changes pumpIntervalMs
// or frameMargins and then calls Make.
MainWindowOptions Harness::Options() {
  MainWindowOptions o;
  o.settingsPath = settings;
  o.prompt = &prompt;
  o.codePage = &codePage;
  o.opener = [this](const QString& path) {
    opened << path;
    // window is null while a window is being constructed, so an opener called from the constructor
    // records false instead of looking up the action.
    onTopWhenOpened << (window && Action(QStringLiteral("S_Top"))->isChecked());
    return true;
  };
  o.openFiles = [this](QWidget*, const FileDialogSpec& spec) {
    openShown << spec;
    return openAnswer;
  };
  o.saveFile = [this](QWidget*, const FileDialogSpec& spec) {
    saveShown << spec;
    return saveAnswer;
  };
  o.pumpIntervalMs = pumpIntervalMs;
  o.frameMargins = frameMargins;
  return o;
}

TID6_MAIN& Harness::Make() {
  // The old window is destroyed first. Anything it writes to the settings on its way out is
  // therefore in place when the new window reads them, and two windows never share the prompt at
  // the same time.
  window.reset();
  window = std::make_unique<TID6_MAIN>(Options());
  return *window;
}

TID6_MAIN& Harness::Shown() {
  Make().show();
  // A window that is not exposed before QTest's wait times out fails the test with an exception.
  if (!QTest::qWaitForWindowExposed(window.get())) throw std::runtime_error("not exposed");
  return *window;
}

fs::path Harness::Spc(const fs::path& relative, std::u16string_view title) const {
  // The title is encoded with the harness's code page before it goes into the image. The path
  // returned is the one dir wrote to.
  return dir.Write(relative, SpcImage().Text(0x2E, codePage.Encode(title), 32).bytes);
}

void Harness::AddRow(const RowTexts& row) {
  window->Model().list().Append(row);
}

void Harness::Focus(int row) {
  // NoUpdate moves only the current index. A negative row gives an invalid index, which removes
  // the focus rectangle.
  List()->selectionModel()->setCurrentIndex(row < 0 ? QModelIndex() : window->Model().index(row, 0),
                                            QItemSelectionModel::NoUpdate);
}

QStringList Harness::Names() const {
  QStringList names;
  const TagList& list = window->Model().list();
  // The names come from the file-name column, in the list's row order.
  for (std::size_t r = 0; r < list.size(); ++r) names << ToQString(list.row(r).texts[kColFileName]);
  return names;
}

std::vector<RowTexts> Harness::Texts() const {
  std::vector<RowTexts> texts;
  const TagList& list = window->Model().list();
  for (std::size_t r = 0; r < list.size(); ++r) texts.push_back(list.row(r).texts.Unpack());
  return texts;
}

const PackedTexts& Harness::Row(int row) const {
  return window->Model().list().row(static_cast<std::size_t>(row)).texts;
}

QString Harness::Cell(int row, int column) const {
  return ToQString(Row(row)[static_cast<std::size_t>(column)]);
}

QList<bool> Harness::Checks() const {
  QList<bool> checks;
  const TagList& list = window->Model().list();
  for (std::size_t r = 0; r < list.size(); ++r) checks << list.row(r).checked;
  return checks;
}

bool Harness::Checked(int row) const {
  return window->Model().list().row(static_cast<std::size_t>(row)).checked;
}

// Through Find, a missing action throws instead of returning null.
QAction* Harness::Action(const QString& name) const {
  return Find<QAction>(*window, name);
}

QTableView* Harness::List() const {
  return Find<QTableView>(*window, QStringLiteral("ListView"));
}

QStatusBar* Harness::Status() const {
  return Find<QStatusBar>(*window, QStringLiteral("StatusBar"));
}

TSHOperation* Harness::Shop() const {
  return Find<TSHOperation>(*window, QStringLiteral("SHOP"));
}

}  // namespace quenda::test
