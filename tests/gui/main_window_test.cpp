/*
 * Qt Test functions that drive the main window TID6_MAIN through a test::Harness. Each case builds
 * SPC files, tab-separated texts or journals in the harness's temporary folder, then drives the
 * window through its actions, slots, keys, mouse and drag events. It then checks the list model,
 * the status bar, the files on disk and the settings file read back with LoadSettings. The harness
 * also records every confirm, error and failure message. Answers queued in h.prompt.answers are
 * used in the order the questions come. Every slot makes its own Harness, so no rows or settings
 * carry over between cases. The exception is the application-wide style and palette, which the
 * restart case restores itself.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QHeaderView>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <vector>

#include "app/dark_style.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "components/list_history.h"
#include "components/shoperation.h"
#include "components/tag_list_model.h"
#include "dialogs/find_dialog.h"
#include "components/qt_text.h"
#include "gui_support.h"
#include "io/journal.h"
#include "spc_image.h"
#include "tags/row_texts.h"
#include "tags/write_back.h"
#include "text/codepage.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Harness;
using test::PathQString;

// The exact question expected before the checked rows are written. writeCommands compares it with
// what the harness recorded in h.prompt.confirms.
const QString kWriteCheckedQuestion =
    QStringLiteral("チェック付のファイルをまとめて書き込みします\nよろしいですか?");
// The question expected before every row is written, whether ticked or not. It is asked only for a
// non-empty list, as anEmptyListIsNotAskedAboutWriting shows.
const QString kWriteAllQuestion = QStringLiteral(
    "チェックの有無に関係無くリスト中のSPC全部に対してまとめて書き込みします\nよろしいですか?");
// The question for clearing the list. clearAsksEvenForAnEmptyList expects it even when the list
// holds no rows.
const QString kClearQuestion = QStringLiteral("リストを初期化します\nよろしいですか?");

// A folder with SPC files among things that are not: a.spc, b.txt, d.sp5
// (an SPC file by content), notes.bin, short.spc (two bytes "PK": an
// archive), z.zip, then sub/c.spc and sub/deeper/e.spc.
void MakeMixedFolder(const Harness& h) {
  // The second argument becomes the file's song title, which the folder test reads back from
  // kColId6SongTitle.
  h.Spc("root/a.spc", u"Alpha");
  // A tab-separated text met during the scan. Its first field lands in kColId6Valid of the row
  // loaded just before it, which is a.spc.
  h.dir.Write("root/b.txt", "x\ty\n");
  // Loaded because its content is SPC, although its suffix is .sp5.
  h.Spc("root/d.sp5", u"Delta");
  // Neither SPC by name nor by content, so it never becomes a row.
  h.dir.Write("root/notes.bin", "hello");
  // It has an .spc name but is not in the loaded names, so a name alone does not make a row.
  h.dir.Write("root/short.spc", "PK");
  // Also left out of every scan result below.
  h.dir.Write("root/z.zip", test::Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Found only with subfolder search on, after the files of root itself.
  h.Spc("root/sub/c.spc", u"Gamma");
  // Two levels down, so it is found only by a recursive scan. It comes after c.spc.
  h.Spc("root/sub/deeper/e.spc", u"Epsilon");
}

}  // namespace

// QTest runs each private slot as one test function. A slot ending in _data supplies the rows that
// QFETCH reads in the slot of the same name.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Checks the fixed look of a fresh window: column headers, list behaviour, status bar and both
  // file-dialog settings.
  void windowShowsTitleListAndDialogSettings() {
    Harness h;
    TID6_MAIN& w = h.Make();
    QCOMPARE(w.windowTitle(), QStringLiteral("Quenda 190511"));

    // The header must hold one section per column constant. The checks of sections 0, 12 and 33
    // pin the captions of the first, a middle and the last column.
    QHeaderView* header = h.List()->horizontalHeader();
    QCOMPARE(header->count(), kColumnCount);
    QCOMPARE(h.List()->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("ファイル名"));
    QCOMPARE(h.List()->model()->headerData(12, Qt::Horizontal).toString(),
             QStringLiteral("XID6有効"));
    QCOMPARE(h.List()->model()->headerData(33, Qt::Horizontal).toString(),
             QStringLiteral("フルパス"));
    QVERIFY(h.List()->showGrid());
    QCOMPARE(h.List()->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(h.List()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // No edit trigger is set, so a click or key never opens an editor in a cell.
    QCOMPARE(h.List()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!h.Status()->isSizeGripEnabled());
    QVERIFY(w.acceptDrops());

    QCOMPARE(w.OpenDialogSettings().title, QStringLiteral("いろいろ開く"));
    // ToQtFilter turns each entry into "description (patterns)". The description already carries
    // its own parenthesised list, and "*.sp1-.sp9" is spelled out as nine patterns. The "*.*"
    // entry maps to the Qt pattern "*".
    QCOMPARE(ToQtFilter(w.OpenDialogSettings().filter),
             QStringLiteral("spc (*.spc,*.sp1-.sp9) (*.spc *.sp1 *.sp2 *.sp3 *.sp4 *.sp5 *.sp6 "
                            "*.sp7 *.sp8 *.sp9);;タブ区切りテキスト (*.txt) (*.txt);;"
                            "プレイリスト (*.spl) (*.spl);;全てのファイル (*.*) (*)"));
    QCOMPARE(w.SaveDialogSettings().title, QStringLiteral("タブ区切りテキスト形式で保存"));
    QCOMPARE(w.SaveDialogSettings().defaultSuffix, QStringLiteral("txt"));
    QCOMPARE(ToQtFilter(w.SaveDialogSettings().filter),
             QStringLiteral("タブ区切りテキスト (*.txt) (*.txt)"));
  }

  // Each filter shows its description once, which names its patterns.
  void fileDialogsShowEachFilterOnce() {
    Harness h;
    TID6_MAIN& w = h.Make();
    // The Qt-drawn dialog is needed because only then does a child combo box named fileTypeCombo
    // exist to be found.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    SetUpFileDialog(dialog, w.OpenDialogSettings());
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
    // Each combo entry is only the description. Qt's appended pattern list, which ToQtFilter's
    // output holds, must not show beside it.
    QCOMPARE(shown, (QStringList{"spc (*.spc,*.sp1-.sp9)", "タブ区切りテキスト (*.txt)",
                                 "プレイリスト (*.spl)", "全てのファイル (*.*)"}));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("いろいろ開く"));
  }

  // Rows for FolderPart. The result keeps everything up to and including the last '/'. For
  // example, "/music/game" gives "/music/" because game counts as the last component. A path with
  // no delimiter gives an empty string.
  void folderPartKeepsTheLastDelimiter_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::newRow("file") << "/music/game/a.spc"
                          << "/music/game/";
    QTest::newRow("folder without delimiter") << "/music/game"
                                              << "/music/";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("no delimiter") << "a.spc"
                                  << "";
  }
  void folderPartKeepsTheLastDelimiter() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(FolderPart(path), folder);
  }

  // Each row names a menu's object name, its caption with mnemonic and the object names of its
  // actions in order. S_Write and S_Save appear inside S_File and are menus of their own. The N_
  // names stand between groups of items.
  void menusHoldTheirItemsInOrder_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("S_File") << "S_File"
                            << "ファイル(&F)"
                            << QStringList{"S_Open", "S_OpenFolder", "N_01",  "S_Write",
                                           "S_Save", "Extract",      "N_02",  "S_Exit"};
    QTest::newRow("S_Write") << "S_Write"
                             << "ID666書き込み"
                             << QStringList{"S_WriteNowPos", "S_WriteCheckAll", "S_WriteAll"};
    QTest::newRow("S_Save") << "S_Save"
                            << "ファイル出力" << QStringList{"S_SaveCSV", "S_SaveSPL", "S_SaveFRM"};
    QTest::newRow("S_Edit")
        << "S_Edit"
        << "編集(&L)"
        << QStringList{
               "Undo",          "Redo",          "N_Undo",     "S_ID666Edit",  "S_ID666Fill",
               "S_Exec",        "Find",          "N_Sets",     "Check",        "TagsFromNames",
               "NamesFromTags", "N_03",          "S_CheckAll", "S_UnCheckAll", "S_ReverseCheckAll",
               "N_04",          "S_Delete",      "N_05",       "S_DeleteAll"};
    QTest::newRow("S_Setting") << "S_Setting"
                               << "設定(&S)"
                               << QStringList{"S_Top", "S_DirRecursive", "S_DarkMode",
                                              "PreviewWrites"};
    QTest::newRow("S_Help") << "S_Help"
                            << "ヘルプ(&H)" << QStringList{"S_About", "S_Readme", "S_History"};
  }
  // findChild searches the whole window by object name. A submenu's entry in its parent's
  // actions() carries the submenu's object name.
  void menusHoldTheirItemsInOrder() {
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    Harness h;
    TID6_MAIN& w = h.Make();
    auto* m = w.findChild<QMenu*>(menu);
    QVERIFY(m);
    QCOMPARE(m->title(), title);
    QStringList names;
    for (QAction* a : m->actions()) names << a->objectName();
    QCOMPARE(names, items);
  }

  // The menu bar's actions are the menus themselves, in bar order. Only the four top-level names
  // appear, not their submenus.
  void menuBarHoldsTheFourMenus() {
    Harness h;
    TID6_MAIN& w = h.Make();
    QStringList names;
    for (QAction* a : w.menuBar()->actions()) names << a->objectName();
    QCOMPARE(names, (QStringList{"S_File", "S_Edit", "S_Setting", "S_Help"}));
  }

  // One row per action. The lambda uses the action name both as the row tag and as the first
  // column. The empty QKeySequence marks items without a shortcut, and check defaults to false.
  void menuItemsHaveCaptionAndShortcut_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("checkable");
    const QKeySequence none;
    auto row = [](const char* name, const char* caption, QKeySequence key, bool check = false) {
      QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << key
                          << check;
    };
    row("S_Open", "開く(&O)", none);
    row("S_OpenFolder", "フォルダを開く(&F)", none);
    row("S_WriteNowPos", "現在位置のみ(&W)", QKeySequence(Qt::CTRL | Qt::Key_W));
    row("S_WriteCheckAll", "チェック付をまとめて(&S)", QKeySequence(Qt::CTRL | Qt::Key_S));
    row("S_WriteAll", "チェックの有無を問わず全部(&D)", QKeySequence(Qt::CTRL | Qt::Key_D));
    row("S_SaveCSV", "タブ区切りテキスト形式(&S)", QKeySequence(Qt::CTRL | Qt::Key_Q));
    row("S_SaveSPL", "プレイリスト(&P)", QKeySequence(Qt::CTRL | Qt::Key_P));
    row("S_SaveFRM", "FRM(&F)", QKeySequence(Qt::CTRL | Qt::Key_O));
    row("S_Exit", "終了(&X)", none);
    row("S_ID666Edit", "タグ編集(&E)", QKeySequence(Qt::Key_Return));
    row("S_ID666Fill", "タグ一括埋込(&F)", QKeySequence(Qt::CTRL | Qt::Key_F));
    row("S_Exec", "関連付け実行(&X)", QKeySequence(Qt::CTRL | Qt::Key_Return));
    row("S_CheckAll", "全てチェック(&A)", QKeySequence(Qt::CTRL | Qt::Key_A));
    row("S_UnCheckAll", "全てのチェックを解除(&U)", none);
    row("S_ReverseCheckAll", "全てのチェックを反転(&I)", none);
    row("S_Delete", "削除(&D)", QKeySequence(Qt::Key_Delete));
    row("S_DeleteAll", "クリア(&C)", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    row("S_Top", "常に手前に表示(&T)", none, true);
    row("S_DirRecursive", "フォルダ読込時にサブフォルダも検索(&S)", none, true);
    row("S_DarkMode", "ダークモード(&D)", none, true);
    row("S_About", "バージョン情報(&A)", none);
    row("S_Readme", "Readme.txt参照(&R)", none);
    row("S_History", "History.txt参照(&H)", none);
    row("Undo", "元に戻す(&Z)", QKeySequence(Qt::CTRL | Qt::Key_Z));
    row("Redo", "やり直し(&Y)", QKeySequence(Qt::CTRL | Qt::Key_Y));
    row("Find", "検索して選択(&G)", QKeySequence(Qt::CTRL | Qt::Key_E));
    row("Check", "タグ検査(&K)", QKeySequence(Qt::CTRL | Qt::Key_K));
    row("Extract", "アーカイブから展開(&E)...", none);
    row("TagsFromNames", "ファイル名からタグ(&N)...", none);
    row("NamesFromTags", "タグからファイル名(&M)...", none);
    row("PreviewWrites", "書き込み前に変更を確認", none, true);
  }
  void menuItemsHaveCaptionAndShortcut() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, checkable);
    Harness h;
    h.Make();
    QAction* a = h.Action(name);
    // MenuCaption gives the caption with its '&' mnemonic, as the menu shows it.
    QCOMPARE(MenuCaption(a), caption);
    QCOMPARE(a->shortcut(), shortcut);
    // The keys are named as on the keyboard's keys.
    static const QMap<QString, QString> named{{"S_ID666Edit", "Enter"},
                                              {"S_Exec", "Ctrl+Enter"},
                                              {"S_Delete", "Delete"},
                                              {"S_DeleteAll", "Ctrl+Delete"}};
    // MenuKeyLabel matches Qt's native text for most shortcuts. The four keys in the map are the
    // exceptions: Qt::Key_Return is labelled "Enter", for example.
    QCOMPARE(MenuKeyLabel(a), named.value(name, shortcut.toString(QKeySequence::NativeText)));
    QCOMPARE(a->isCheckable(), checkable);
    // With only Make() and no settings file, every checkable item starts unticked. S_DirRecursive
    // gets its default tick only once the window is shown, as firstStartUsesTheDefaults and the
    // folder cases bear out.
    if (checkable) QVERIFY(!a->isChecked());
  }

  // The list takes keys of its own (Ctrl+A, Return, Delete); the menu's
  // shortcuts must still reach their items while the list has the focus.
  void shortcutsReachTheirItemsFromTheList_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("name");
    // Each row sends the key to the list and names the one action that must fire.
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << "S_CheckAll";
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << "S_ID666Edit";
    // The keypad's Enter sends Qt::Key_Enter with the keypad modifier, unlike Return. It must
    // still reach the edit command.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "S_ID666Edit";
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << "S_Exec";
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << "S_Delete";
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier)
                                 << "S_DeleteAll";
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << "S_WriteNowPos";
  }
  void shortcutsReachTheirItemsFromTheList() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, name);
    Harness h;
    // An active, shown window and a focused list are required, since the list's own key handling
    // is what the shortcuts must get past.
    TID6_MAIN& w = h.Shown();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    h.List()->setFocus();
    // Exactly one trigger means the key was neither eaten by the list nor handled twice.
    QSignalSpy triggered(h.Action(name), &QAction::triggered);
    QTest::keyClick(h.List(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(triggered.count(), 1);
  }

  // With no settings file, the shown window takes the defaults. These are a 1000 by 300 frame at
  // 100,100, every column 120 wide, and subfolder search ticked. No file is written until the
  // window closes.
  void firstStartUsesTheDefaults() {
    Harness h;
    TID6_MAIN& w = h.Shown();
    QCOMPARE(w.frameGeometry(), QRect(100, 100, 1000, 300));
    for (int c = 0; c < kColumnCount; ++c)
      QCOMPARE(h.List()->horizontalHeader()->sectionSize(c), 120);
    QVERIFY(!h.Action("S_Top")->isChecked());
    QVERIFY(h.Action("S_DirRecursive")->isChecked());
    QVERIFY(!h.Action("S_DarkMode")->isChecked());
    QVERIFY(w.OpenDialogSettings().directory.isEmpty());
    QVERIFY(!fs::exists(h.settings));

    // Closing the window is what writes the settings file; it did not exist before.
    w.close();
    // The file is read back with the harness's code page. Its fields hold the same defaults the
    // window showed.
    const MainSettings saved = LoadSettings(h.settings, h.codePage);
    QVERIFY(fs::exists(h.settings));
    QCOMPARE(saved.x, 100);
    QCOMPARE(saved.y, 100);
    QCOMPARE(saved.w, 1000);
    QCOMPARE(saved.h, 300);
    QVERIFY(saved.dirRecursive);
    QVERIFY(!saved.darkMode);
    QCOMPARE(saved.columns, MainSettings::MakeDefaultColumns());
  }

  void settingsSurviveARestart() {
    // Dark mode sets the application's style and palette, so they are saved here and put back at
    // the end. Later cases must not inherit the dark look.
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    Harness h;
    QRect frame;
    {
      TID6_MAIN& w = h.Shown();
      w.move(150, 160);
      w.resize(700, 400);
      frame = w.frameGeometry();
      // Two sections are given non-default widths so the restart can tell restored widths from the
      // default 120.
      h.List()->horizontalHeader()->resizeSection(3, 77);
      h.List()->horizontalHeader()->resizeSection(33, 300);
      // OpenDialogSettings() hands out a reference, so this assignment changes the directory that
      // the settings later save.
      w.OpenDialogSettings().directory = QStringLiteral("/music/曲/");
      // On a first start S_DirRecursive is ticked and S_DarkMode is not, so each trigger flips its
      // setting.
      h.Action("S_DirRecursive")->trigger();
      h.Action("S_DarkMode")->trigger();
      w.S_TopClick();
      QVERIFY(h.Action("S_Top")->isChecked());
      // The dark look waits for the next start.
      QVERIFY(h.List()->showGrid());
      QVERIFY(h.Action("S_DarkMode")->isChecked());
      w.close();
    }

    TID6_MAIN& w = h.Make();
    // Dark from construction on: the list never shows its grid.
    QVERIFY(!h.List()->showGrid());
    // The dark palette and the fusion style are already in place when the window is built, before
    // show().
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             DarkPalette().color(QPalette::Window));
    QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Position and size are those of the outer frame.
    QCOMPARE(frame.topLeft(), QPoint(150, 160));
    QCOMPARE(w.frameGeometry(), frame);
    // The client size is the 700 by 400 given to resize(). The frame is larger only by the window
    // decorations.
    QCOMPARE(w.size(), QSize(700, 400));
    QCOMPARE(h.List()->horizontalHeader()->sectionSize(3), 77);
    QCOMPARE(h.List()->horizontalHeader()->sectionSize(33), 300);
    // A section left alone keeps the default width of 120.
    QCOMPARE(h.List()->horizontalHeader()->sectionSize(4), 120);
    QCOMPARE(w.OpenDialogSettings().directory, QStringLiteral("/music/曲/"));
    QVERIFY(!h.Action("S_DirRecursive")->isChecked());
    QVERIFY(h.Action("S_DarkMode")->isChecked());
    QVERIFY(!h.Action("S_Top")->isChecked());  // not kept

    // The window is destroyed before the application-wide style and palette are restored.
    h.window.reset();
    QApplication::setStyle(styleBefore);
    QApplication::setPalette(paletteBefore);
  }

  // The scan order is the files of a folder first, then its subfolders in turn: a.spc, d.sp5, then
  // sub/c.spc, then sub/deeper/e.spc. Texts met on the way are applied, not listed.
  void folderLoadAddsSpcFilesInScanOrder() {
    Harness h;
    MakeMixedFolder(h);
    TID6_MAIN& w = h.Make();
    // Make() alone leaves subfolder search unticked, so it is ticked by hand here.
    h.Action("S_DirRecursive")->setChecked(true);
    w.OpenPaths({h.dir.path() / "root"});

    QCOMPARE(h.Names(), (QStringList{"a.spc", "d.sp5", "c.spc", "e.spc"}));
    // A row's texts are packed per column and indexed by the kCol constants. ToQString unpacks one
    // cell for comparison.
    const PackedTexts& first = w.Model().list().row(0).texts;
    QCOMPARE(ToQString(first[kColId6SongTitle]), QStringLiteral("Alpha"));
    QCOMPARE(ToQString(first[kColFullPath]), PathQString(h.dir.path() / "root/a.spc"));
    QCOMPARE(ToQString(w.Model().list().row(2).texts[kColFullPath]),
             PathQString(h.dir.path() / "root/sub/c.spc"));
    // Loading ticks no row.
    QCOMPARE(h.Checks(), (QList<bool>{false, false, false, false}));
    // b.txt was applied to the row loaded before it.
    QCOMPARE(ToQString(first[kColId6Valid]), QStringLiteral("x"));
    QVERIFY(h.prompt.errors.isEmpty());
    QVERIFY(h.prompt.failures.isEmpty());

    // The same folder again, or a part of it, adds nothing.
    w.OpenPaths({h.dir.path() / "root", h.dir.path() / "root/sub"});
    // Paths already in the list are skipped, whether they come from the same folder or a subfolder
    // of it, so the count stays four.
    QCOMPARE(w.Model().size(), std::size_t{4});
  }

  void folderLoadWithoutSubfoldersWhenUnticked() {
    Harness h;
    MakeMixedFolder(h);
    TID6_MAIN& w = h.Make();
    // No settings file and no show, so subfolder search is off. Only the two SPC files directly in
    // root are added.
    QVERIFY(!h.Action("S_DirRecursive")->isChecked());
    w.OpenPaths({h.dir.path() / "root"});
    QCOMPARE(h.Names(), (QStringList{"a.spc", "d.sp5"}));
  }

  // AddFileRow on a path that does not exist raises one error box, which names the file by its
  // name alone. A non-ASCII name must survive into the message.
  void aFileThatCannotBeReadGivesTheErrorBox() {
    Harness h;
    TID6_MAIN& w = h.Make();
    const fs::path gone = h.dir.path() / u8"曲.spc";
    w.AddFileRow(gone);
    QCOMPARE(h.prompt.errors, QStringList{QStringLiteral("曲.spcを開けません")});
    QCOMPARE(w.Model().size(), std::size_t{0});

    // Handed to the driver, a path that cannot be opened is passed over.
    w.OpenPaths({gone});
    // OpenPaths skips such a path without raising a second error and without adding a row.
    QCOMPARE(h.prompt.errors.size(), 1);
    QCOMPARE(w.Model().size(), std::size_t{0});
  }

  // The harness's open dialog returns openAnswer. The rows follow the dialog's order, b then a,
  // rather than name order. The dialog starts in the directory from OpenDialogSettings.
  void openCommandHandsTheFirstFileOverTwice() {
    Harness h;
    const fs::path a = h.Spc("in/a.spc");
    const fs::path b = h.Spc("in/b.spc");
    const fs::path t = h.dir.Write("in/t.txt", "x\ty\n");
    TID6_MAIN& w = h.Make();
    w.OpenDialogSettings().directory = QStringLiteral("/start/");
    h.openAnswer = {PathQString(b), PathQString(t), PathQString(a)};
    w.S_OpenClick();

    QCOMPARE(h.openShown.size(), 1);
    QCOMPARE(h.openShown[0].title, QStringLiteral("いろいろ開く"));
    QCOMPARE(h.openShown[0].directory, QStringLiteral("/start/"));
    QCOMPARE(h.Names(), (QStringList{"b.spc", "a.spc"}));
    // t.txt was applied to the row loaded before it, b.spc.
    QCOMPARE(ToQString(w.Model().list().row(0).texts[kColId6Valid]), QStringLiteral("x"));
    // The remembered folder is the chosen files' folder in native separators with a trailing
    // separator. Both the dialog settings and h.Shop()->FolderName receive it.
    const QString folder = QDir::toNativeSeparators(PathQString(h.dir.path() / "in") + "/");
    QCOMPARE(w.OpenDialogSettings().directory, folder);
    QCOMPARE(h.Shop()->FolderName, folder);

    // A cancelled dialog changes nothing.
    h.openAnswer.clear();
    w.OpenDialogSettings().directory = QStringLiteral("/start/");
    w.S_OpenClick();
    QCOMPARE(w.OpenDialogSettings().directory, QStringLiteral("/start/"));
    QCOMPARE(w.Model().size(), std::size_t{2});
  }

  void folderCommandLoadsThePickedFolder() {
    Harness h;
    MakeMixedFolder(h);
    TID6_MAIN& w = h.Make();
    h.Action("S_DirRecursive")->setChecked(true);
    QString picked = PathQString(h.dir.path() / "root/sub");
    // The picker lambda captures picked by reference, so clearing picked later makes the same
    // picker report a cancel.
    h.Shop()->SetPicker(
        [&picked](QWidget*, const QString&, const QString&, const QString&) { return picked; });
    w.S_OpenFolderClick();
    // The picked folder is scanned recursively: c.spc, then deeper/e.spc.
    QCOMPARE(h.Names(), (QStringList{"c.spc", "e.spc"}));
    // The next open dialog starts in the parent of the folder.
    QCOMPARE(w.OpenDialogSettings().directory,
             QDir::toNativeSeparators(PathQString(h.dir.path() / "root") + "/"));

    // An empty pick changes neither the directory nor the rows.
    picked.clear();
    w.OpenDialogSettings().directory = QStringLiteral("/start/");
    w.S_OpenFolderClick();
    QCOMPARE(w.OpenDialogSettings().directory, QStringLiteral("/start/"));
    QCOMPARE(w.Model().size(), std::size_t{2});
  }

  // The drop holds a file, a non-local URL, another file and a folder, in that order. Local
  // entries are opened in drop order, and the non-local one is passed over.
  void droppedFilesAreOpenedInOrder() {
    Harness h;
    MakeMixedFolder(h);
    TID6_MAIN& w = h.Make();
    h.Action("S_DirRecursive")->setChecked(true);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(PathQString(h.dir.path() / "root/sub/c.spc")),
                  QUrl(QStringLiteral("https://example.invalid/x.spc")),
                  QUrl::fromLocalFile(PathQString(h.dir.path() / "root/a.spc")),
                  QUrl::fromLocalFile(PathQString(h.dir.path() / "root/sub"))});

    // A drag carrying local URLs must be accepted before the drop is sent.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    QVERIFY(drop.isAccepted());
    // QTRY_COMPARE keeps processing events until the names match, so the load may finish after the
    // drop event returns. c.spc from the folder is a duplicate, which leaves only e.spc as new.
    QTRY_COMPARE(h.Names(), (QStringList{"c.spc", "a.spc", "e.spc"}));

    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.invalid/x.spc"))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    // Qt events start out accepted, so ignore() first makes the check depend on the window's own
    // decision. A drag of only non-local URLs must be refused.
    refused.ignore();
    QApplication::sendEvent(&w, &refused);
    QVERIFY(!refused.isAccepted());
  }

  void escapeStopsALoadAndKeepsItsRows() {
    Harness h;
    h.pumpIntervalMs = 0;  // take input after every file
    // Five files, so the status can show both a count of five and a progress of 1/5.
    for (const char* name : {"1.spc", "2.spc", "3.spc", "4.spc", "5.spc"})
      h.Spc(fs::path("many") / name);
    TID6_MAIN& w = h.Shown();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // Esc once the first row is in; the folder scan before it takes input
    // too, and shows that it is searching.
    QString during;
    QStringList seen;
    QTimer poll;
    // A zero-interval timer fires whenever the load processes events, and it records every status
    // message it sees. At the first moment the model holds exactly one row, it saves the message
    // and sends Escape once; during keeps it from doing so again.
    connect(&poll, &QTimer::timeout, &w, [&] {
      seen << h.Status()->currentMessage();
      if (!during.isEmpty() || w.Model().size() != 1) return;
      during = h.Status()->currentMessage();
      QTest::keyClick(&w, Qt::Key_Escape);
    });
    poll.start(0);
    // The second path is never reached, because Escape ends the whole command, not only the
    // current folder.
    w.OpenPaths({h.dir.path() / "many", h.dir.path() / "other"});
    poll.stop();
    QVERIFY(seen.contains(QStringLiteral("フォルダを検索中 5 (Escで中止)")));
    QCOMPARE(during, QStringLiteral("読み込み中 1/5 (Escで中止)"));
    // The one row loaded before Escape is kept.
    QCOMPARE(h.Names(), QStringList{"1.spc"});
    QCOMPARE(h.Status()->currentMessage(),
             QStringLiteral("読み込みを中止しました。1 件読み込みました"));

    // The next load runs to its end.
    w.OpenPaths({h.dir.path() / "many"});
    // The list holds all five rows, but the status counts only the four added now, since 1.spc was
    // already present.
    QCOMPARE(w.Model().size(), std::size_t{5});
    QCOMPARE(h.Status()->currentMessage(), QStringLiteral("4 件読み込みました"));
  }

  // A set is a folder of subfolders: found at once, and the count said;
  // with the search of subfolders off, the user hears why nothing came.
  void aFolderLoadSaysWhatItAddedAndWhatItPassedOver_data() {
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("status");
    // The set holds top.spc and one file in each of two subfolders: three rows with search on.
    // With search off there is one row, and the status adds that subfolders were not searched.
    QTest::newRow("subfolders searched") << true << 3 << "3 件読み込みました";
    QTest::newRow("subfolders passed over")
        << false << 1 << "1 件読み込みました。サブフォルダは検索していません";
  }
  void aFolderLoadSaysWhatItAddedAndWhatItPassedOver() {
    QFETCH(bool, recursive);
    QFETCH(int, rows);
    QFETCH(QString, status);
    Harness h;
    for (const char* name : {"top.spc", "disc 1/a.spc", "disc 2/b.spc"})
      h.Spc(fs::path("set") / name);
    TID6_MAIN& w = h.Shown();
    // A first start shown without settings ticks subfolder search. Each row then sets the tick it
    // needs.
    QVERIFY2(h.Action("S_DirRecursive")->isChecked(), "searched unless the settings say not");
    h.Action("S_DirRecursive")->setChecked(recursive);
    w.OpenPaths({h.dir.path() / "set"});
    QCOMPARE(static_cast<int>(w.Model().size()), rows);
    QCOMPARE(h.Status()->currentMessage(), status);
  }

  // Space ticks from whatever column has the focus; with the focused row
  // among the selected ones, they all take its new tick, as one change.
  void spaceTicksTheFocusedAndSelectedRows() {
    Harness h;
    for (const char* name : {"a.spc", "b.spc", "c.spc", "d.spc"}) h.Spc(fs::path("set") / name);
    TID6_MAIN& w = h.Shown();
    w.OpenPaths({h.dir.path() / "set"});
    QTableView* list = h.List();
    list->setFocus();
    // The focus sits on the song-title column, not the tick column, and Space must still tick row
    // 1.
    list->selectionModel()->setCurrentIndex(
        w.Model().index(1, kColId6SongTitle),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(h.Checks(), (QList<bool>{false, true, false, false}));

    // Rows 0 to 2 selected, the focus on 2: all ticked at once.
    list->selectionModel()->select(
        QItemSelection(w.Model().index(0, 0), w.Model().index(2, kColumnCount - 1)),
        QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the focus to row 2 while keeping rows 0 to 2 selected.
    list->selectionModel()->setCurrentIndex(w.Model().index(2, 7), QItemSelectionModel::NoUpdate);
    // Counting dataChanged proves the three rows change as one signal.
    QSignalSpy changed(&w.Model(), &QAbstractItemModel::dataChanged);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(h.Checks(), (QList<bool>{true, true, true, false}));
    QCOMPARE(changed.count(), 1);
    // The focused row's tick flips from on to off, and all selected rows take that new value.
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(h.Checks(), (QList<bool>{false, false, false, false}));

    // The focused row outside the selection: that row alone.
    list->selectionModel()->setCurrentIndex(w.Model().index(3, 2), QItemSelectionModel::NoUpdate);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(h.Checks(), (QList<bool>{false, false, false, true}));
    // Four Space presses leave the history at the single step it had after the load.
    QCOMPARE(w.History().Steps(), 1);  // ticks by hand are no step
  }

  // A click on a header sorts the rows themselves: a second click turns
  // the order round, Ctrl+click adds a second key; each sort is a step.
  void headerClicksSortTheRows() {
    Harness h;
    // Raw SPC images with a title and a song length written as text. The titles are b, empty, a, b
    // and the lengths 90, 100, 100, 9, which gives ties on both keys.
    const struct {
      const char* name;
      const char* title;
      const char* length;  // ID666 song length in seconds, as typed
    } files[] = {
        {"1.spc", "b", "90"}, {"2.spc", "", "100"}, {"3.spc", "a", "100"}, {"4.spc", "b", "9"}};
    for (const auto& f : files) {
      h.dir.Write(fs::path("set") / f.name,
                  test::SpcImage().Text(0x2E, f.title, 32).Text(0xA9, f.length, 3).bytes);
    }
    TID6_MAIN& w = h.Shown();
    w.OpenPaths({h.dir.path() / "set"});
    QHeaderView* header = h.List()->horizontalHeader();
    // Clicks the middle of a section in the header viewport. sectionViewportPosition depends on
    // the scroll position, hence the scrollTo before each click.
    const auto click = [&](int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
      QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers,
                        QPoint(x, header->height() / 2));
    };
    const QStringList loaded = h.Names();

    h.List()->scrollTo(w.Model().index(0, kColId6SongTitle));
    click(kColId6SongTitle);
    // Ascending title gives a (3.spc), b (1.spc), b (4.spc), then the empty title (2.spc). The two
    // b rows keep their load order.
    QCOMPARE(h.Names(), (QStringList{"3.spc", "1.spc", "4.spc", "2.spc"}));
    QCOMPARE(header->sortIndicatorSection(), kColId6SongTitle);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(kColId6SongTitle);
    // Descending, the empty title still last.
    QCOMPARE(h.Names(), (QStringList{"1.spc", "4.spc", "3.spc", "2.spc"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // The length as a number breaks the tie of the two "b" titles.
    h.List()->scrollTo(w.Model().index(0, kColId6SongTime));
    click(kColId6SongTime, Qt::ControlModifier);
    // Title stays the first key, descending, and the length is the second key, ascending. Of the
    // two b rows, 4.spc (9) now comes before 1.spc (90).
    QCOMPARE(h.Names(), (QStringList{"4.spc", "1.spc", "3.spc", "2.spc"}));

    // One Undo takes back only the Ctrl+click sort. Two more return to the load order, so each
    // header click was one step.
    h.Action("Undo")->trigger();
    QCOMPARE(h.Names(), (QStringList{"1.spc", "4.spc", "3.spc", "2.spc"}));
    h.Action("Undo")->trigger();
    h.Action("Undo")->trigger();
    QCOMPARE(h.Names(), loaded);
  }

  // The find selects what it finds, for the commands that act on the
  // selection, and says how many.
  void findSelectsTheMatchingRows_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("status");
    // Matches finds both "b" and "B", so case is ignored. Empty finds only the row with no title,
    // and "zzz" finds nothing.
    QTest::newRow("two of four") << "b" << int(FindMode::Matches) << QList<int>{0, 3}
                                 << "2 行が一致しました";
    QTest::newRow("empty titles") << "" << int(FindMode::Empty) << QList<int>{1}
                                  << "1 行が一致しました";
    QTest::newRow("none") << "zzz" << int(FindMode::Contains) << QList<int>{}
                          << "一致する行はありません";
  }
  void findSelectsTheMatchingRows() {
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(QList<int>, selected);
    QFETCH(QString, status);
    Harness h;
    const char16_t* titles[] = {u"b", u"", u"a", u"B"};
    for (int i = 0; i < 4; ++i) h.Spc(fs::path("set") / (std::to_string(i) + ".spc"), titles[i]);
    TID6_MAIN& w = h.Shown();
    w.OpenPaths({h.dir.path() / "set"});
    // Everything is selected first, so the check proves that the find replaces the selection
    // rather than adding to it.
    h.List()->selectAll();
    // The first lambda triggers Find, whose dialog runs modally. The second receives that modal
    // widget, fills in the query and accepts it.
    test::WithModal(
        [&] { h.Action("Find")->trigger(); },
        [&](QWidget* modal) {
          auto* find = qobject_cast<TID6_FIND*>(modal);
          QVERIFY(find);
          // A query holds the text, the column to search and the mode.
          find->SetQuery({text.toStdU16String(), kColId6SongTitle, static_cast<FindMode>(mode)});
          find->accept();
        });
    QList<int> rows;
    for (const QModelIndex& index : h.List()->selectionModel()->selectedRows()) rows << index.row();
    // selectedRows() gives no set order, so the row numbers are sorted before comparing.
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, selected);
    QCOMPARE(h.Status()->currentMessage(), status);
    // The focus moves to the first matching row.
    if (!selected.isEmpty()) QCOMPARE(h.List()->currentIndex().row(), selected.front());
  }

  // The header's menu hides and shows columns; hidden columns and the order
  // the user dragged them into come back at the next start, and the
  // exports still see the columns by their numbers.
  void columnsHiddenAndMovedComeBackAndExportsKeepTheirOrder() {
    Harness h;
    h.Spc("set/a.spc", u"Alpha");
    const fs::path before = h.dir.path() / "before.txt";
    const fs::path after = h.dir.path() / "after.txt";
    {
      TID6_MAIN& w = h.Shown();
      w.OpenPaths({h.dir.path() / "set"});
      // saveAnswer is the file name the harness's save dialog returns. The first export is the
      // baseline, made before any column is changed.
      h.saveAnswer = PathQString(before);
      w.S_SaveCSVClick();
      // The header menu holds one action per column, in column-number order, captioned from
      // kColumns.
      auto* menu = test::Find<QMenu>(w, "ColumnMenu");
      QCOMPARE(menu->actions().size(), kColumnCount);
      QCOMPARE(menu->actions()[kColId6SongTitle]->text(),
               ToQString(kColumns[kColId6SongTitle].caption));
      // Column 5 starts shown, so triggering its action hides it.
      test::Find<QAction>(*menu, "ShowColumn5")->trigger();
      QVERIFY(h.List()->horizontalHeader()->isSectionHidden(5));
      h.List()->horizontalHeader()->moveSection(kColId6SongTitle, 0);
      h.saveAnswer = PathQString(after);
      w.S_SaveCSVClick();
      // With one column hidden and one moved, the export is byte-for-byte the same, since exports
      // read columns by number.
      QVERIFY(test::ReadAll(after) == test::ReadAll(before));
      QVERIFY(w.close());
    }
    const MainSettings saved = LoadSettings(h.settings, h.codePage);
    // The hidden column is saved with width 0, and the moved title column is saved first in
    // columnOrder.
    QCOMPARE(saved.columns[5], 0);
    QCOMPARE(saved.columnOrder.front(), kColId6SongTitle);

    TID6_MAIN& w = h.Shown();
    QHeaderView* header = h.List()->horizontalHeader();
    QVERIFY(header->isSectionHidden(5));
    QVERIFY(!test::Find<QAction>(w, "ShowColumn5")->isChecked());
    QCOMPARE(header->logicalIndex(0), kColId6SongTitle);
    // Moving the title column to the front pushed kColFileName, formerly first, to visual position
    // 1.
    QCOMPARE(header->logicalIndex(1), kColFileName);
    test::Find<QAction>(w, "ShowColumn5")->trigger();
    QVERIFY(!header->isSectionHidden(5));
    // A column shown again gets the default width of 120, since its saved width was 0.
    QCOMPARE(header->sectionSize(5), 120);

    // Every column hidden but one: that one stays.
    for (int c = 0; c < kColumnCount; ++c)
      test::Find<QAction>(w, QStringLiteral("ShowColumn%1").arg(c))->setChecked(false);
    int shown = 0;
    for (int c = 0; c < kColumnCount; ++c) shown += header->isSectionHidden(c) ? 0 : 1;
    QCOMPARE(shown, 1);
    QVERIFY(test::Find<QAction>(w, "ShowColumn33")->isChecked());
  }

  void escapeDuringTheFolderScanAddsNoRow() {
    Harness h;
    h.pumpIntervalMs = 0;
    for (const char* name : {"a/1.spc", "b/2.spc", "c/3.spc"}) h.Spc(fs::path("tree") / name);
    TID6_MAIN& w = h.Shown();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // The zero-delay shot runs at the first event processing, which is during the folder scan,
    // before any file is read.
    QTimer::singleShot(0, &w, [&] { QTest::keyClick(&w, Qt::Key_Escape); });
    w.OpenPaths({h.dir.path() / "tree"});
    QCOMPARE(w.Model().size(), std::size_t{0});
    // The stop message counts zero rows read.
    QCOMPARE(h.Status()->currentMessage(),
             QStringLiteral("読み込みを中止しました。0 件読み込みました"));
  }

  void aFailingImportEndsTheCommandAndKeepsItsRows_data() {
    QTest::addColumn<bool>("tooLarge");
    QTest::addColumn<QString>("says");
    // A link that leads nowhere cannot be read.
    QTest::newRow("a link to nothing") << false << QStringLiteral("を読み込めません");
    // Sparse: it costs no disk, and reading it would take gigabytes.
    QTest::newRow("2 GiB") << true
                           << QStringLiteral("は64 MiBを超えているため読み込みませんでした");
  }
  void aFailingImportEndsTheCommandAndKeepsItsRows() {
    QFETCH(bool, tooLarge);
    QFETCH(QString, says);
    Harness h;
    const fs::path a = h.Spc("in/a.spc", u"Alpha");
    const fs::path t = h.dir.path() / "in/t.txt";
    if (tooLarge) {
      // 2 << 30 bytes is 2 GiB, far beyond the 64 MiB limit named in the expected message.
      fs::resize_file(h.dir.Write("in/t.txt", ""), std::uintmax_t{2} << 30);
    } else {
      fs::create_symlink(h.dir.path() / "nowhere", t);
    }
    const fs::path c = h.Spc("in/c.spc");
    TID6_MAIN& w = h.Make();
    // a.spc loads, t.txt fails, and the failure ends the command, so c.spc is never read.
    w.OpenPaths({a, t, c});
    // The failure message is the text's path followed by the reason.
    QCOMPARE(h.prompt.failures, QStringList{PathQString(t) + says});
    QCOMPARE(h.Names(), QStringList{"a.spc"});
    QCOMPARE(h.Cell(0, kColId6SongTitle), QStringLiteral("Alpha"));
  }

  // Tab-separated text of another line count than the rows before it: the
  // user is asked, No by default, and the load goes on either way.
  void aTextOfAnotherLineCountIsAppliedOnlyWhenTheUserSaysSo_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("titles");
    // On No, the three titles stay as they were. On Yes, the first two lines go to a and b. Zeta
    // stays because the text applies only to rows loaded before it, so its third line has no row.
    QTest::newRow("no") << false << QStringList{"Alpha", "Beta", "Zeta"};
    QTest::newRow("yes") << true << QStringList{"One", "Two", "Zeta"};
  }
  void aTextOfAnotherLineCountIsAppliedOnlyWhenTheUserSaysSo() {
    QFETCH(bool, yes);
    QFETCH(QStringList, titles);
    Harness h;
    h.Spc("set/a.spc", u"Alpha");
    h.Spc("set/b.spc", u"Beta");
    // Written when the folder held one file more; met between b and z.
    const fs::path t = h.dir.Write("set/t.txt", "\tOne\t\r\n\tTwo\t\r\n\tThree\t\r\n");
    h.Spc("set/z.spc", u"Zeta");
    TID6_MAIN& w = h.Make();
    // The first answer is for the line-count question. The second serves the later question about
    // replacing unwritten changes, which is asked only after a Yes.
    h.prompt.answers = {yes, true};
    w.OpenPaths({h.dir.path() / "set"});
    // The question names the text's path, its 3 lines and the 2 rows before it.
    QCOMPARE(h.prompt.confirms,
             QStringList{PathQString(t) +
                         QStringLiteral("の行数 (3行) がリストの行数 (2行) と一致しません。\n"
                                        "読み込むと、タグが本来とは別の行に入るおそれがあります。\n"
                                        "このまま読み込みますか?")});
    QCOMPARE(h.Names(), (QStringList{"a.spc", "b.spc", "z.spc"}));
    for (int r = 0; r < 3; ++r) QCOMPARE(h.Cell(r, kColId6SongTitle), titles[r]);
    QVERIFY(h.prompt.failures.isEmpty());

    // Three lines for three rows: applied without a question on the count,
    // but over rows the first text changed only when the user agrees.
    w.OpenPaths({t});
    // With three rows for three lines there is no count question. After a Yes, rows a and b hold
    // unwritten changes from the first text, so one more question names those 2 rows. After a No
    // nothing changed, so nothing is asked.
    QCOMPARE(h.prompt.confirms.size(), yes ? 2 : 1);
    if (yes) {
      QCOMPARE(h.prompt.confirms.back(),
               QStringLiteral("書き込んでいない変更が 2 行あります。%1のタグで置き換えますか?")
                   .arg(PathQString(t)));
    }
    // Either way the third line now reaches z.spc.
    QCOMPARE(h.Cell(2, kColId6SongTitle), QStringLiteral("Three"));
  }

  // Each row gives the command, the answer to its question and the row to focus (-1 for none). It
  // also gives the questions expected, which files get written, the ticks afterwards and the
  // status.
  void writeCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QList<bool>>("written");
    QTest::addColumn<QList<bool>>("checksAfter");
    QTest::addColumn<QString>("status");
    const QList<bool> none{false, false, false};
    // before is the tick state the test sets up, rows 0 and 2. A row that writes nothing must
    // leave it as it is.
    const QList<bool> before{true, false, true};
    // Where nothing is written, the status bar still tells of the load.
    const QString kLoaded = QStringLiteral("3 件読み込みました");
    // Yes to the checked write writes a and c and unticks them. The status reports 2.
    QTest::newRow("checked, Yes") << "S_WriteCheckAll" << true << -1
                                  << QStringList{kWriteCheckedQuestion}
                                  << QList<bool>{true, false, true} << none << "2件書き込みました";
    QTest::newRow("checked, No") << "S_WriteCheckAll" << false << -1
                                 << QStringList{kWriteCheckedQuestion} << none << before << kLoaded;
    QTest::newRow("all, Yes") << "S_WriteAll" << true << -1 << QStringList{kWriteAllQuestion}
                              << QList<bool>{true, true, true} << none << "3件書き込みました";
    QTest::newRow("all, No") << "S_WriteAll" << false << -1 << QStringList{kWriteAllQuestion}
                             << none << before << kLoaded;
    // Writing the focused row asks nothing. Only row 2, which is focused and ticked, is written
    // and unticked, and the answer is never used.
    QTest::newRow("focused and checked")
        << "S_WriteNowPos" << false << 2 << QStringList{} << QList<bool>{false, false, true}
        << QList<bool>{true, false, false} << "1件書き込みました";
    // Row 1 is focused but not ticked, so nothing is written and the status still reports the
    // load.
    QTest::newRow("focused, not checked")
        << "S_WriteNowPos" << true << 1 << QStringList{} << none << before << kLoaded;
    QTest::newRow("nothing focused")
        << "S_WriteNowPos" << true << -1 << QStringList{} << none << before << kLoaded;
  }
  void writeCommands() {
    QFETCH(QString, command);
    QFETCH(bool, yes);
    QFETCH(int, focus);
    QFETCH(QStringList, questions);
    QFETCH(QList<bool>, written);
    QFETCH(QList<bool>, checksAfter);
    QFETCH(QString, status);

    Harness h;
    const std::vector<fs::path> files{h.Spc("w/a.spc"), h.Spc("w/b.spc"), h.Spc("w/c.spc")};
    std::vector<test::Bytes> originals;
    for (const fs::path& f : files) originals.push_back(test::ReadAll(f));
    // What a written file must hold: the core's own write of the same row.
    const fs::path reference = h.dir.Write("ref/a.spc", originals[0]);
    // The expected bytes come from the library's own path: build the row, set the title to New and
    // write it with WriteRow. A file the window writes must match those bytes exactly.
    RowTexts referenceRow = BuildRow(reference, h.codePage)->Unpack();
    referenceRow[kColId6SongTitle] = u"New";
    QVERIFY(WriteRow(referenceRow, h.codePage));
    const test::Bytes expected = test::ReadAll(reference);

    TID6_MAIN& w = h.Make();
    w.OpenPaths({h.dir.path() / "w"});
    QCOMPARE(w.Model().size(), std::size_t{3});
    // Every row gets the new title, so a file written by mistake would show it.
    for (std::size_t r = 0; r < 3; ++r) w.Model().list().SetText(r, kColId6SongTitle, u"New");
    w.Model().list().SetChecked(0, true);
    w.Model().list().SetChecked(2, true);
    h.Focus(focus);
    h.prompt.answers = {yes};

    h.Action(command)->trigger();

    QCOMPARE(h.prompt.confirms, questions);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const test::Bytes now = test::ReadAll(files[i]);
      if (written[static_cast<qsizetype>(i)]) {
        QVERIFY2(now == expected, files[i].filename().string().c_str());
        // A direct look at the title bytes in the written file. It shows the new title landed,
        // whatever expected holds.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(now.data()) + 0x2E, 4),
                 QByteArray("New\0", 4));
      } else {
        QVERIFY2(now == originals[i], files[i].filename().string().c_str());
      }
    }
    // Written rows lose their tick; all others keep theirs.
    QCOMPARE(h.Checks(), checksAfter);
    QCOMPARE(h.Status()->currentMessage(), status);
  }

  void aFailedWriteKeepsTheRowChecked() {
    Harness h;
    h.Spc("w/a.spc");
    const fs::path b = h.Spc("w/b.spc");
    TID6_MAIN& w = h.Make();
    w.OpenPaths({h.dir.path() / "w"});
    w.S_CheckAllClick();
    // b.spc is deleted after loading, so its write must fail while a.spc is written.
    fs::remove(b);

    h.prompt.answers = {true};
    w.S_WriteCheckAllClick();
    // Only the failed row stays ticked. The status counts one written and one failed, and the
    // failed write does not create the file again.
    QCOMPARE(h.Checks(), (QList<bool>{false, true}));
    QCOMPARE(h.Status()->currentMessage(), QStringLiteral("1件書き込みました、1件失敗しました"));
    QVERIFY(!fs::exists(b));
    // The failed file is named, with why.
    const QString missing = PathQString(b) + QStringLiteral(" — ") +
                            QStringLiteral("ファイルが見つからないか、開けません");
    // One summary line counts the files that failed. failureLists holds one line per file: its
    // path and the reason.
    QCOMPARE(
        h.prompt.failures,
        QStringList{QStringLiteral("1件のファイルに書き込めませんでした。理由は次のとおりです。")});
    QCOMPARE(h.prompt.failureLists, QList<QStringList>{QStringList{missing}});

    h.Focus(1);
    // Writing the focused failed row again counts zero written and one failed, and adds a second
    // failure list.
    w.S_WriteNowPosClick();
    QCOMPARE(h.Checks(), (QList<bool>{false, true}));
    QCOMPARE(h.Status()->currentMessage(), QStringLiteral("0件書き込みました、1件失敗しました"));
    QCOMPARE(h.prompt.failureLists.size(), 2);
  }

  void aFileChangedSinceLoadingIsNamedAndNotWritten() {
    Harness h;
    const fs::path a = h.Spc("w/a.spc");
    TID6_MAIN& w = h.Make();
    w.OpenPaths({a});
    w.Model().list().SetText(0, kColId6SongTitle, u"mine");
    const test::Bytes theirs = test::SpcImage().Text(0x2E, "theirs", 32).bytes;
    // Removing the file and writing other content gives a file different from the one loaded.
    fs::remove(a);
    h.dir.Write("w/a.spc", theirs);

    h.Focus(0);
    w.Model().list().SetChecked(0, true);
    w.S_WriteNowPosClick();
    // The write is refused, so the other program's content is left intact. The reason names the
    // change made after loading.
    QCOMPARE(test::ReadAll(a), theirs);
    QCOMPARE(h.prompt.failureLists,
             QList<QStringList>{
                 QStringList{PathQString(a) + QStringLiteral(" — ") +
                             QStringLiteral("読み込んだ後にほかのプログラムが変更しています")}});
  }

  void aLoadFinishesWritesACrashInterrupted() {
    Harness h;
    const fs::path a = h.Spc("w/a.spc", u"Old");
    const test::Bytes whole = test::SpcImage().Text(0x2E, "Whole", 32).bytes;
    // What a write killed after flushing its journal leaves beside the file.
    h.dir.Write("w/.a.spc.quenda-1-1-1.journal",
                JournalBytes({a, *SystemFileOps().StampOf(a), whole}));
    TID6_MAIN& w = h.Make();
    w.OpenPaths({h.dir.path() / "w"});
    // The journal itself never becomes a row.
    QCOMPARE(h.Names(), QStringList{"a.spc"});
    // Loading completes the write first, so the row shows the journal's title rather than the
    // file's old one.
    QCOMPARE(ToQString(w.Model().list().row(0).texts[kColId6SongTitle]), QStringLiteral("Whole"));
    QCOMPARE(h.Status()->currentMessage(),
             QStringLiteral("1 件読み込みました。中断されていた書き込みを1件完了しました"));
  }

  // With no rows, neither the checked nor the all write asks its question.
  void anEmptyListIsNotAskedAboutWriting_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("checked") << "S_WriteCheckAll";
    QTest::newRow("all") << "S_WriteAll";
  }
  void anEmptyListIsNotAskedAboutWriting() {
    QFETCH(QString, command);
    Harness h;
    h.Make();
    h.Action(command)->trigger();
    QVERIFY(h.prompt.confirms.isEmpty());
  }

  // Rows 0 and 2 start ticked, so inverting gives false, true, false.
  void checkCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<bool>>("expected");
    QTest::newRow("check all") << "S_CheckAll" << QList<bool>{true, true, true};
    QTest::newRow("uncheck all") << "S_UnCheckAll" << QList<bool>{false, false, false};
    QTest::newRow("invert") << "S_ReverseCheckAll" << QList<bool>{false, true, false};
  }
  void checkCommands() {
    QFETCH(QString, command);
    QFETCH(QList<bool>, expected);
    Harness h;
    for (const char* name : {"a.spc", "b.spc", "c.spc"}) h.Spc(fs::path("c") / name);
    TID6_MAIN& w = h.Make();
    w.OpenPaths({h.dir.path() / "c"});
    w.Model().list().SetChecked(0, true);
    w.Model().list().SetChecked(2, true);
    h.Action(command)->trigger();
    QCOMPARE(h.Checks(), expected);
    // None of the tick commands asks anything.
    QVERIFY(h.prompt.confirms.isEmpty());
  }

  void deleteRemovesTheSelectedRows() {
    Harness h;
    for (const char* name : {"r0.spc", "r1.spc", "r2.spc", "r3.spc", "r4.spc"}) {
      h.Spc(fs::path("d") / name);
    }
    TID6_MAIN& w = h.Make();
    w.OpenPaths({h.dir.path() / "d"});

    // Nothing selected: nothing happens.
    w.S_DeleteClick();
    QCOMPARE(w.Model().size(), std::size_t{5});

    h.Focus(3);
    QItemSelectionModel* selection = h.List()->selectionModel();
    // Select with Rows adds each row to the selection. The focused row 3 stays out of it.
    for (int r : {1, 2, 4}) {
      selection->select(w.Model().index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    h.Action("S_Delete")->trigger();
    QCOMPARE(h.Names(), (QStringList{"r0.spc", "r3.spc"}));
    // The focused row was not deleted, and the focus follows it from row 3 to its new place, row
    // 1.
    QCOMPARE(w.FocusedRow(), std::optional<std::size_t>(1));
    QVERIFY(h.prompt.confirms.isEmpty());
    // Deleting a row leaves its file on disk.
    QVERIFY(fs::exists(h.dir.path() / "d/r1.spc"));
    // Deleted rows can be loaded again.
    w.OpenPaths({h.dir.path() / "d"});
    // The removed files come back after the kept rows, in scan order; r0 and r3 are skipped as
    // already present.
    QCOMPARE(h.Names(), (QStringList{"r0.spc", "r3.spc", "r1.spc", "r2.spc", "r4.spc"}));
  }

  void clearAsksEvenForAnEmptyList() {
    Harness h;
    h.Spc("e/a.spc");
    TID6_MAIN& w = h.Make();

    h.prompt.answers = {true};
    // The list is still empty here, yet the question is asked, and Yes clears it.
    h.Action("S_DeleteAll")->trigger();
    QCOMPARE(h.prompt.confirms, QStringList{kClearQuestion});
    QCOMPARE(w.Model().size(), std::size_t{0});

    w.OpenPaths({h.dir.path() / "e"});
    h.prompt.answers = {false};
    // No keeps the one loaded row.
    w.S_DeleteAllClick();
    QCOMPARE(w.Model().size(), std::size_t{1});

    h.prompt.answers = {true};
    w.S_DeleteAllClick();
    // Three questions in all, one per clear attempt.
    QCOMPARE(h.prompt.confirms.size(), 3);
    QCOMPARE(w.Model().size(), std::size_t{0});
    QVERIFY(fs::exists(h.dir.path() / "e/a.spc"));
    w.OpenPaths({h.dir.path() / "e"});
    // A cleared path is not remembered, so loading the folder again brings the row back.
    QCOMPARE(w.Model().size(), std::size_t{1});
  }

  void execOpensTheFocusedFileAfterLeavingTheTop() {
    Harness h;
    h.Spc("x/a.spc");
    const fs::path b = h.Spc("x/b.spc");
    TID6_MAIN& w = h.Shown();
    w.OpenPaths({h.dir.path() / "x"});

    // With no row focused, Exec opens nothing.
    w.S_ExecClick();
    QVERIFY(h.opened.isEmpty());

    w.S_TopClick();
    QVERIFY(h.Action("S_Top")->isChecked());
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    h.Focus(1);
    h.Action("S_Exec")->trigger();
    // The focused file is opened, and the harness records that the window was no longer on top at
    // that moment. S_Top and the window flag are both cleared.
    QCOMPARE(h.opened, QStringList{PathQString(b)});
    QCOMPARE(h.onTopWhenOpened, QList<bool>{false});
    QVERIFY(!h.Action("S_Top")->isChecked());
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  }

  // Each row gives the command, whether the list holds a row, whether it is focused, and whether
  // the command drops the on-top state. Edit needs a focused row, fill needs a non-empty list, and
  // About always drops it.
  void dialogCommandsLeaveTheTop_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("edit, focused row") << "S_ID666Edit" << true << true << true;
    QTest::newRow("edit, nothing focused") << "S_ID666Edit" << true << false << false;
    QTest::newRow("fill") << "S_ID666Fill" << true << false << true;
    QTest::newRow("fill, empty list") << "S_ID666Fill" << false << false << false;
    QTest::newRow("about") << "S_About" << false << false << true;
  }
  void dialogCommandsLeaveTheTop() {
    QFETCH(QString, command);
    QFETCH(bool, withRow);
    QFETCH(bool, focused);
    QFETCH(bool, leaves);
    Harness h;
    h.Spc("t/a.spc");
    TID6_MAIN& w = h.Shown();
    if (withRow) w.OpenPaths({h.dir.path() / "t"});
    if (focused) h.Focus(0);
    w.S_TopClick();
    // The command's dialog may run its own modal loop: close it once it is up.
    QTimer::singleShot(0, &w, [] {
      // The shot runs inside the dialog's own modal loop, finds the modal widget and closes it so
      // the trigger returns.
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    h.Action(command)->trigger();
    // A command that does not open its dialog leaves both the tick and the window flag on top.
    QCOMPARE(h.Action("S_Top")->isChecked(), !leaves);
    QCOMPARE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint), !leaves);
  }

  void doubleClickInTheListRunsTheEditCommand_data() {
    QTest::addColumn<bool>("belowTheRows");
    QTest::newRow("on a row") << false;
    QTest::newRow("below the last row, a row focused") << true;
  }
  void doubleClickInTheListRunsTheEditCommand() {
    QFETCH(bool, belowTheRows);
    Harness h;
    h.Spc("t/a.spc");
    TID6_MAIN& w = h.Shown();
    w.OpenPaths({h.dir.path() / "t"});
    h.Focus(0);
    w.S_TopClick();
    // Row 0's cell in column 2 gives a point on the row and its height. Five heights below it is
    // past the single row.
    const QRect first = h.List()->visualRect(w.Model().index(0, 2));
    const QPoint at =
        belowTheRows ? first.center() + QPoint(0, 5 * first.height()) : first.center();
    // A double click is a click followed by the double-click event.
    QTest::mouseClick(h.List()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(h.List()->viewport(), Qt::LeftButton, {}, at);
    // The edit command takes the window off the top before its dialog opens.
    QTRY_VERIFY(!h.Action("S_Top")->isChecked());
    // Any dialog the edit command left open is closed so it does not block later cases.
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  }

  void helpOpensTheTextsBesideTheProgram_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::newRow("readme") << "S_Readme"
                            << "README.TXT";
    QTest::newRow("history") << "S_History"
                             << "HISTORY.TXT";
  }
  void helpOpensTheTextsBesideTheProgram() {
    QFETCH(QString, command);
    QFETCH(QString, file);
    Harness h;
    h.Make();
    h.Action(command)->trigger();
    // The help files are expected beside the running program, under upper-case names.
    QCOMPARE(h.opened, QStringList{QDir(QCoreApplication::applicationDirPath()).filePath(file)});
  }

  // Beside the program first (a build, an unpacked copy), then the
  // documentation folder of the prefix it was installed in.
  void helpFindsItsTextsWhereTheyWereInstalled_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("found");
    QTest::newRow("beside") << QStringList{"bin/README.TXT", "share/doc/quenda/README.TXT"}
                            << "bin/README.TXT";
    QTest::newRow("installed") << QStringList{"share/doc/quenda/README.TXT"}
                               << "share/doc/quenda/README.TXT";
    // A folder named README.TXT is not the file. As with no file at all, the result falls back to
    // the path beside the program.
    QTest::newRow("a folder of the name is none") << QStringList{"bin/README.TXT/x"}
                                                  << "bin/README.TXT";
    QTest::newRow("nowhere") << QStringList{} << "bin/README.TXT";
  }
  void helpFindsItsTextsWhereTheyWereInstalled() {
    QFETCH(QStringList, present);
    QFETCH(QString, found);
    test::TempDir dir;
    // bin always exists, so HelpFilePath gets a real program folder even when no file is present.
    std::filesystem::create_directories(dir.path() / "bin");
    // ToPath turns each relative name into a path under the temporary folder, where a file is
    // written.
    for (const QString& file : present) dir.Write(ToPath(file), "text");
    const QString root = PathQString(dir.path());
    const QString path = HelpFilePath(root + QStringLiteral("/bin"), QStringLiteral("README.TXT"));
    // /usr/share/doc/quenda may hold it on a machine where it is installed.
    if (found == QStringLiteral("bin/README.TXT") && !present.contains(found) &&
        QFileInfo::exists(QStringLiteral("/usr/share/doc/quenda/README.TXT"))) {
      QCOMPARE(path, QStringLiteral("/usr/share/doc/quenda/README.TXT"));
      return;
    }
    // cleanPath evens out separators and redundant parts before the two paths are compared.
    QCOMPARE(QDir::cleanPath(path), QDir::cleanPath(root + QLatin1Char('/') + found));
  }
};

}  // namespace quenda

// QTEST_MAIN supplies main(): it creates the QApplication that the widgets need and runs every
// slot of the class.
QTEST_MAIN(quenda::MainWindowTest)
#include "main_window_test.moc"
