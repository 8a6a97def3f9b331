// What the program sets up around its window: the toolkit's Japanese texts
// in the boxes and the folder picker, and the paths it was started with.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "components/prompt.h"
#include "components/qt_text.h"
#include "components/shoperation.h"
#include "components/tag_list_model.h"
#include "gui_support.h"
#include "platform/gui/start_arguments.h"
#include "spc_image.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Harness;
using test::PathQString;

// Kana or kanji: a text written in Japanese rather than left in English.
bool IsJapanese(const QString& text) {
  // The ranges cover hiragana and katakana (0x3040 to 0x30FF) and the common CJK ideographs
  // (0x4E00 to 0x9FFF); one such character anywhere is enough, so a text of only ASCII or
  // punctuation counts as not Japanese.
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF)) return true;
  }
  return false;
}

// The texts of the visible buttons of a window; "OK" is the Japanese
// button's text too, so it is left out.
QStringList ButtonTexts(const QWidget& window) {
  QStringList texts;
  // Tool buttons are skipped here because their text is not what users read; the picker test
  // checks them through their tooltips instead.
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || qobject_cast<const QToolButton*>(button)) continue;
    if (button->text().isEmpty() || button->text() == QStringLiteral("OK")) continue;
    texts << button->text();
  }
  return texts;
}

// The texts among ButtonTexts(window) that are not Japanese.
QStringList English(const QStringList& texts) {
  QStringList left;
  for (const QString& text : texts) {
    if (!IsJapanese(text)) left << text;
  }
  return left;
}

// The box that command opens, looked at while it is up.
QStringList ButtonTextsOf(const std::function<void()>& command) {
  // The placeholder is returned when the inspection callback never runs; it is not Japanese, so
  // the Japanese checks report it instead of passing on an empty list.
  QStringList texts{QStringLiteral("<no window opened>")};
  test::WithModal(command, [&](QWidget* modal) { texts = ButtonTexts(*modal); });
  return texts;
}

// Both texts are suffixes appended to a refused path, and the refusal entries compared below are
// built the same way.
const QString kCannotOpen = QStringLiteral(" — 開けません");
const QString kOtherKind =
    QStringLiteral(" — SPCファイル、プレイリスト、タブ区切りテキスト、アーカイブのいずれでもありません");

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs first: the boxes speak English until the catalogues are in, so the
  // checks below see what the install changed.
  void toolkitTextsAreEnglishWithoutTheCatalogues() {
    DialogPrompt prompt;
    // At least one button must be found, or an empty list would pass the English check trivially.
    const QStringList texts = ButtonTextsOf([&] { prompt.Confirm(nullptr, QStringLiteral("?")); });
    QCOMPARE(texts, English(texts));
    QVERIFY(!texts.isEmpty());
  }

  void everyBoxOfThePromptSpeaksJapanese() {
    // Each test needing the catalogues installs them itself, so it does not depend on an earlier
    // slot having run.
    QVERIFY(InstallJapaneseTranslations(*QCoreApplication::instance()));

    DialogPrompt prompt;
    const QList<Prompt::Change> changes{{QStringLiteral("a.spc"), QStringLiteral("曲名"),
                                         QStringLiteral("Old"), QStringLiteral("New")}};
    // The name identifies the failing box in the message, since one loop checks all of them.
    const struct {
      const char* name;
      std::function<void()> open;
    } boxes[] = {
        {"confirm", [&] { prompt.Confirm(nullptr, QStringLiteral("書き込みますか?")); }},
        {"error", [&] { prompt.Error(nullptr, QStringLiteral("開けません")); }},
        {"failure", [&] { prompt.Failure(nullptr, QStringLiteral("書き込めません")); }},
        // Its details button is the toolkit's.
        {"failure list",
         [&] {
           prompt.FailureList(nullptr, QStringLiteral("書き込めませんでした"),
                              {QStringLiteral("a.spc — 理由")});
         }},
        {"changes", [&] { prompt.ConfirmChanges(nullptr, QStringLiteral("変更"), changes); }},
        {"input",
         [&] { prompt.Input(nullptr, QStringLiteral("入力"), QStringLiteral("値"), QString()); }},
    };
    // Every non-Japanese button text of a box is joined with '|' into the failure message.
    for (const auto& box : boxes) {
      const QStringList texts = ButtonTextsOf(box.open);
      QVERIFY2(English(texts).isEmpty(),
               qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(box.name),
                                                       English(texts).join(QLatin1Char('|')))));
    }

    // The question's own buttons, as the user reads them.
    QMessageBox* asked = nullptr;
    QString yes, no;
    // QMessageBox::button returns the standard Yes and No buttons, and contains() lets extra marks
    // around the word still pass.
    test::WithModal([&] { prompt.Confirm(nullptr, QStringLiteral("?")); },
                    [&](QWidget* modal) {
                      asked = qobject_cast<QMessageBox*>(modal);
                      if (!asked) return;
                      yes = asked->button(QMessageBox::Yes)->text();
                      no = asked->button(QMessageBox::No)->text();
                    });
    // asked stays null when the modal window was not a QMessageBox or none was seen.
    QVERIFY(asked);
    QVERIFY2(yes.contains(QStringLiteral("はい")), qPrintable(yes));
    QVERIFY2(no.contains(QStringLiteral("いいえ")), qPrintable(no));
  }

  void theFolderPickerSpeaksJapanese() {
    QVERIFY(InstallJapaneseTranslations(*QCoreApplication::instance()));
    test::TempDir dir;
    QWidget owner;
    TSHOperation shop(&owner);
    // An existing folder is set so the picker opens on a real location.
    shop.FolderName = PathQString(dir.path());

    QString title;
    QStringList buttons, english;
    // picked starts true so the later check proves BrowseFolder itself returned false.
    bool picker = false, picked = true;
    test::WithModal(
        [&] { picked = shop.BrowseFolder(); },
        [&](QWidget* modal) {
          picker = qobject_cast<QFileDialog*>(modal) != nullptr;
          title = modal->windowTitle();
          buttons = ButtonTexts(*modal);
          english = English(buttons);
          // Visible labels are checked as well as buttons, since the picker shows texts in both.
          for (const QLabel* label : modal->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty() && !IsJapanese(label->text()))
              english << label->text();
          }
          // The navigation buttons show their names as tips.
          for (const QToolButton* tool : modal->findChildren<QToolButton*>()) {
            if (tool->isVisible() && !tool->toolTip().isEmpty() && !IsJapanese(tool->toolTip()))
              english << tool->toolTip();
          }
        });
    QVERIFY(picker);
    // Title on the shop was left empty, yet the picker still shows a Japanese title.
    QCOMPARE(title, QStringLiteral("フォルダの選択"));
    QVERIFY(!buttons.isEmpty());
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('|'))));
    QVERIFY(!picked);  // closed: cancelled
    QCOMPARE(shop.FolderName, PathQString(dir.path()));
  }

  // The program name is dropped, an empty argument is kept as an empty path, and "dir/b" becomes a
  // two-part path.
  void startArgumentsAreThePathsAfterTheProgram() {
    // What QApplication left of "quenda -platform offscreen a.spc '' b".
    const char* argv[] = {"quenda", "a.spc", "", "dir/b"};
    const QStringList arguments{QStringLiteral("quenda"), QStringLiteral("a.spc"), QString(),
                                QStringLiteral("dir/b")};
    QCOMPARE(StartArguments(4, argv, arguments),
             (std::vector<fs::path>{"a.spc", "", fs::path("dir") / "b"}));
    // With only the program name there are no paths.
    QVERIFY(StartArguments(1, argv, arguments.mid(0, 1)).empty());
  }

#ifndef _WIN32
  // The path is taken from the argv bytes, not from Qt's lossy text, so native() holds the
  // original bytes, and SortStartPaths then opens the file written under that exact name.
  void startArgumentsKeepANameThatIsNotUtf8() {
    // Qt's own text of this argument has a replacement character for 0xE9.
    const std::string name = "caf\xE9.spc";
    const char* argv[] = {"quenda", name.c_str()};
    const std::vector<fs::path> paths =
        StartArguments(2, argv, {QStringLiteral("quenda"), QString::fromLocal8Bit(name)});
    QCOMPARE(paths.size(), std::size_t{1});
    QCOMPARE(paths[0].native(), name);

    test::TempDir dir;
    dir.Write(name, test::SpcImage().bytes);
    const StartPaths sorted = SortStartPaths(paths, dir.path());
    QCOMPARE(sorted.open, std::vector<fs::path>{dir.path() / name});
    QVERIFY(sorted.refused.isEmpty());
  }
#endif

  void sortStartPaths_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("absolute");   // the argument is joined to the folder first
    QTest::addColumn<QString>("opened");  // relative to the folder; empty when refused
    QTest::addColumn<QString>("refusal");

    // Rows with an empty opened expect the path to be refused with refusal appended; the others
    // expect exactly that one path opened and nothing refused.
    QTest::newRow("SPC file") << "a.spc" << false << "a.spc"
                              << "";
    // d.sp5 and x.700 both hold an SPC image; the first is opened and the second refused as
    // another kind.
    QTest::newRow("SPC file by content") << "d.sp5" << false << "d.sp5"
                                         << "";
    QTest::newRow("absolute") << "a.spc" << true << "a.spc"
                              << "";
    QTest::newRow("dots") << "./sub/../a.spc" << false << "a.spc"
                          << "";
    QTest::newRow("folder with a separator") << "sub/" << false << "sub"
                                             << "";
    // dir.m3u is a folder, and it is opened as one despite its name.
    QTest::newRow("folder named like a playlist") << "dir.m3u" << false << "dir.m3u"
                                                  << "";
    QTest::newRow("playlist") << "list.m3u" << false << "list.m3u"
                              << "";
    QTest::newRow("tab-separated text") << "t.txt" << false << "t.txt"
                                        << "";
    QTest::newRow("missing") << "gone.spc" << false << "" << kCannotOpen;
    QTest::newRow("missing playlist") << "gone.m3u" << false << "" << kCannotOpen;
    QTest::newRow("another kind") << "notes.bin" << false << "" << kOtherKind;
    QTest::newRow("known, not handled") << "x.700" << false << "" << kOtherKind;
  }
  // Relative arguments are resolved against the folder given as the second argument, so a refusal
  // names the path joined to that folder.
  void sortStartPaths() {
    QFETCH(QString, argument);
    QFETCH(bool, absolute);
    QFETCH(QString, opened);
    QFETCH(QString, refusal);
    test::TempDir dir;
    dir.Write("a.spc", test::SpcImage().bytes);
    dir.Write("d.sp5", test::SpcImage().bytes);
    dir.Write("sub/b.spc", test::SpcImage().bytes);
    dir.Write("dir.m3u/c.spc", test::SpcImage().bytes);
    dir.Write("list.m3u", "a.spc\n");
    dir.Write("t.txt", "x\ty\n");
    dir.Write("notes.bin", "hello");
    dir.Write("x.700", test::SpcImage().bytes);

    const fs::path given = ToPath(argument);
    const StartPaths sorted = SortStartPaths({absolute ? dir.path() / given : given}, dir.path());
    if (opened.isEmpty()) {
      QVERIFY(sorted.open.empty());
      QCOMPARE(sorted.refused, QStringList{PathQString(dir.path() / given) + refusal});
    } else {
      QCOMPARE(sorted.open, std::vector<fs::path>{dir.path() / ToPath(opened)});
      QVERIFY(sorted.refused.isEmpty());
    }
  }

  // Opened paths keep their argument order, an empty argument is passed over without a refusal,
  // and a missing one is refused.
  void sortStartPathsKeepsTheOrderAndPassesOverEmptyArguments() {
    test::TempDir dir;
    const fs::path a = dir.Write("a.spc", test::SpcImage().bytes);
    const fs::path b = dir.Write("b.spc", test::SpcImage().bytes);
    const StartPaths sorted = SortStartPaths({"b.spc", "", "gone", "a.spc"}, dir.path());
    QCOMPARE(sorted.open, (std::vector<fs::path>{b, a}));
    QCOMPARE(sorted.refused, QStringList{PathQString(dir.path() / "gone") + kCannotOpen});
  }

#ifndef _WIN32
  // /dev/null exists but is a device; it is refused with the same reason as a file that cannot be
  // opened.
  void aDeviceIsRefusedUnread() {
    const StartPaths sorted = SortStartPaths({"/dev/null"}, "/");
    QVERIFY(sorted.open.empty());
    QCOMPARE(sorted.refused, QStringList{QStringLiteral("/dev/null") + kCannotOpen});
  }
#endif

  void theWindowListsThePathsItWasStartedWith() {
    Harness h;
    h.Spc("in/a.spc", u"Alpha");
    h.Spc("in/sub/b.spc", u"Beta");
    h.dir.Write("in/notes.bin", "hello");
    TID6_MAIN& w = h.Shown();

    // Paths are resolved against the "in" folder, which is also the base of each full path checked
    // below.
    OpenAtStart(w, h.prompt, {"a.spc", "gone.spc", "sub/b.spc", "notes.bin"}, h.dir.path() / "in");
    // Nothing before the window has had its turn.
    QCOMPARE(w.Model().size(), std::size_t{0});
    QTRY_COMPARE(h.Names(), (QStringList{QStringLiteral("a.spc"), QStringLiteral("b.spc")}));
    QCOMPARE(h.Cell(0, kColFullPath), PathQString(h.dir.path() / "in/a.spc"));
    QCOMPARE(h.Cell(1, kColFullPath), PathQString(h.dir.path() / "in/sub/b.spc"));
    // The paths refused are told once, after the load, each with its reason.
    QCOMPARE(h.prompt.failures,
             QStringList{QStringLiteral("起動時に指定された次の2件は開きませんでした。")});
    const QStringList refused{PathQString(h.dir.path() / "in/gone.spc") + kCannotOpen,
                              PathQString(h.dir.path() / "in/notes.bin") + kOtherKind};
    QCOMPARE(h.prompt.failureLists, QList<QStringList>{refused});
    QVERIFY(h.prompt.errors.isEmpty());
  }

  void aWindowStartedWithoutPathsOpensNothing() {
    Harness h;
    TID6_MAIN& w = h.Shown();
    OpenAtStart(w, h.prompt, {}, h.dir.path());
    // The short wait gives any queued loading a chance to run before checking that nothing was
    // opened and nothing was reported.
    QTest::qWait(20);
    QCOMPARE(w.Model().size(), std::size_t{0});
    QVERIFY(h.prompt.failures.isEmpty());
  }
};

}  // namespace quenda

QTEST_MAIN(quenda::StartupTest)
#include "startup_test.moc"
