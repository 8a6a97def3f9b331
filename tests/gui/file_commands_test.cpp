// The exports of the file menu and the imports reached through the open
// command, driven through the main window with its file dialogs scripted.
#include <QAction>
#include <QDir>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "components/tag_list_model.h"
#include "export/playlist_export.h"
#include "export/tab_export.h"
#include "gui_support.h"
#include "spc_image.h"
#include "text/codepage.h"
#include "text/utf.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Harness;
using test::PathQString;

// The three rows most tests export: a title that needs quoting, one in
// Japanese, one in a subfolder; the second ticked.
void LoadThree(Harness& h) {
  // OpenPaths adds the rows in the order given. The comma title is there to be quoted in the tab
  // text, and the Japanese title must go through the code page. Because the third file sits in a
  // subfolder, exported paths carry a folder part.
  h.window->OpenPaths(
      {h.Spc("in/a.spc", u"a,b"), h.Spc("in/b.spc", u"曲名"), h.Spc("in/sub/c.spc", u"Gamma")});
  // Ticking row 1 gives each export a mix of ticked and unticked rows. It also lets the
  // failed-save test check that the tick survives.
  h.window->Model().list().SetChecked(1, true);
}

// A folder as the dialogs keep it.
QString Folder(const fs::path& folder) {
  // The trailing slash is added before converting, so the folder ends in a separator, for example
  // "/tmp/x/out/" (or "C:\x\out\" on Windows). That is the form the window's dialog settings are
  // compared against.
  return QDir::toNativeSeparators(PathQString(folder) + QLatin1Char('/'));
}

// Copies the characters byte for byte so core output can be compared under QCOMPARE with what
// test::ReadAll returns.
test::Bytes AsBytes(const std::string& s) {
  return test::Bytes(s.begin(), s.end());
}

// The two exports: how the save dialog is set up and whether the open
// dialog follows the saved file at once (playlist) or one save behind (text).
void AddExportRows() {
  // Each test fetches only the columns it needs, by name, so one row table serves all four export
  // tests.
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("suffix");
  QTest::addColumn<bool>("openFollowsAtOnce");
  // false: after a tab-text save, the open dialog gets the save folder as it was before that save,
  // so it trails by one save.
  QTest::newRow("tab text") << "S_SaveCSV"
                            << "タブ区切りテキスト形式で保存"
                            << "タブ区切りテキスト (*.txt)|*.txt"
                            << "txt" << false;
  QTest::newRow("playlist") << "S_SaveSPL"
                            << "プレイリスト出力"
                            << "VellumSPC プレイリスト (*.spl)|*.spl"
                            << "spl" << true;
}

}  // namespace

class FileCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void anEmptyListShowsNoSaveDialog_data() { AddExportRows(); }
  // Only the command is fetched; the dialog settings do not matter when no dialog should appear.
  void anEmptyListShowsNoSaveDialog() {
    QFETCH(QString, command);
    Harness h;
    // A save answer is scripted so that, if the dialog did appear, a file would be written and the
    // last check would catch it.
    h.saveAnswer = PathQString(h.dir.path() / "out.x");
    // A marker value, to show that the open dialog's folder is left alone when nothing is saved.
    h.window->OpenDialogSettings().directory = QStringLiteral("/open/");
    h.Action(command)->trigger();
    QVERIFY(h.saveShown.isEmpty());
    QCOMPARE(h.window->OpenDialogSettings().directory, QStringLiteral("/open/"));
    QVERIFY(!fs::exists(h.dir.path() / "out.x"));
  }

  void aCancelledSaveWritesNothing_data() { AddExportRows(); }
  void aCancelledSaveWritesNothing() {
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    Harness h;
    LoadThree(h);
    h.window->OpenDialogSettings().directory = QStringLiteral("/open/");
    h.window->SaveDialogSettings().directory = QStringLiteral("/save/");
    // A snapshot of the temporary folder. Comparing it after the command shows that no file was
    // created or removed.
    const auto before = test::ListFolder(h.dir.path());

    // The save answer is left as the harness starts it, and every expectation below is that of a
    // cancelled dialog.
    h.Action(command)->trigger();

    QCOMPARE(h.saveShown.size(), 1);
    QCOMPARE(h.saveShown[0].title, title);
    QCOMPARE(h.saveShown[0].filter, filter);
    QCOMPARE(h.saveShown[0].defaultSuffix, suffix);
    // The save dialog starts in the save folder, not the open folder.
    QCOMPARE(h.saveShown[0].directory, QStringLiteral("/save/"));
    QCOMPARE(h.window->OpenDialogSettings().directory, QStringLiteral("/open/"));
    QCOMPARE(h.window->SaveDialogSettings().directory, QStringLiteral("/save/"));
    QCOMPARE(test::ListFolder(h.dir.path()), before);
    QVERIFY(h.prompt.failures.isEmpty());
  }

  void aSaveWritesTheCoresBytesAndMovesTheFolders_data() { AddExportRows(); }
  void aSaveWritesTheCoresBytesAndMovesTheFolders() {
    QFETCH(QString, command);
    QFETCH(bool, openFollowsAtOnce);
    Harness h;
    LoadThree(h);
    // A snapshot of every row's texts, to show that exporting does not alter the list.
    const std::vector<RowTexts> rows = h.Texts();
    h.window->OpenDialogSettings().directory = QStringLiteral("/open/");
    h.window->SaveDialogSettings().directory = QStringLiteral("/save/");
    const bool text = command == QLatin1String("S_SaveCSV");
    // The file name differs per command only so the suffix matches the dialog's filter; the bytes
    // are checked against the core either way.
    const fs::path first = h.dir.path() / "out" / (text ? "tags.txt" : "all.spl");
    // The target's folder must exist; the failed-save test shows that a missing folder is not
    // created.
    fs::create_directories(first.parent_path());
    h.saveAnswer = PathQString(first);

    h.Action(command)->trigger();

    // What the core makes of the same rows, byte for byte.
    const std::string expected = text ? TabTextBytes(h.window->Model().list(), h.codePage)
                                      : PlaylistBytes(h.window->Model().list(), first);
    // The file must equal the core function's output for the same list and code page, so the
    // window adds nothing around those bytes.
    QCOMPARE(test::ReadAll(first), AsBytes(expected));
    if (text) {
      // In the tab text, a field containing a comma is written in quotes and ends with a tab.
      QVERIFY(expected.find("\"a,b\"\t") != std::string::npos);
      QVERIFY(expected.find(h.codePage.Encode(u"曲名")) != std::string::npos);
    } else {
      QVERIFY(expected.starts_with("\xFF\xFE"));
      // This literal is "a.spc\r\n" with a zero byte after each ASCII byte, which is UTF-16LE. Its
      // 14 bytes are seven characters times two. The length is passed explicitly because the
      // embedded zeros would otherwise end the string at the first one.
      QVERIFY(expected.find(std::string("a\0.\0s\0p\0c\0\r\0\n\0", 14)) != std::string::npos);
    }
    QVERIFY(h.prompt.failures.isEmpty());
    QCOMPARE(h.Texts(), rows);

    const QString out = Folder(h.dir.path() / "out");
    // After a save, the save dialog's folder becomes the saved file's folder, in the form built by
    // Folder.
    QCOMPARE(h.window->SaveDialogSettings().directory, out);
    QCOMPARE(h.window->OpenDialogSettings().directory,
             openFollowsAtOnce ? out : QStringLiteral("/save/"));

    // A second save starts where the first one ended.
    const fs::path second = h.dir.path() / "out2" / first.filename();
    fs::create_directories(second.parent_path());
    h.saveAnswer = PathQString(second);
    h.Action(command)->trigger();
    QCOMPARE(h.saveShown.size(), 2);
    // The second dialog opens where the first save went.
    QCOMPARE(h.saveShown[1].directory, out);
    const QString out2 = Folder(h.dir.path() / "out2");
    QCOMPARE(h.window->SaveDialogSettings().directory, out2);
    // For the text export, the open folder now becomes "out", the save folder from before this
    // save; for the playlist it is already "out2".
    QCOMPARE(h.window->OpenDialogSettings().directory, openFollowsAtOnce ? out2 : out);
    QVERIFY(fs::exists(second));
  }

  void aFailedSaveIsShownAndKeepsTheList_data() { AddExportRows(); }
  void aFailedSaveIsShownAndKeepsTheList() {
    QFETCH(QString, command);
    Harness h;
    LoadThree(h);
    const std::vector<RowTexts> rows = h.Texts();
    // The parent folder "missing" is never created, so the write cannot succeed.
    const fs::path target = h.dir.path() / "missing" / "out.x";
    h.saveAnswer = PathQString(target);

    h.Action(command)->trigger();

    // Exactly one failure: the target path in native form, followed by the fixed message suffix.
    QCOMPARE(h.prompt.failures,
             QStringList{QDir::toNativeSeparators(PathQString(target)) + "に書き込めません"});
    // The failed save does not create the missing folder.
    QVERIFY(!fs::exists(h.dir.path() / "missing"));
    QCOMPARE(h.Texts(), rows);
    // The tick set by LoadThree on row 1 is still there after the failure.
    QCOMPARE(h.window->Model().list().row(1).checked, true);
  }

  void anExportedPlaylistOpensAsTheSameRows() {
    Harness h;
    // The files are opened out of name order (b, a, c), so restoring the same order shows the
    // playlist keeps its line order.
    const fs::path b = h.Spc("in/b.spc", u"Beta");
    const fs::path a = h.Spc("in/a.spc", u"Alpha");
    const fs::path c = h.Spc("in/sub/c.spc", u"Gamma");
    h.window->OpenPaths({b, a, c});
    const fs::path list = h.dir.path() / "lists" / "all.spl";
    fs::create_directories(list.parent_path());
    h.saveAnswer = PathQString(list);
    // The slot is called directly rather than through the action; it uses the same scripted save
    // answer.
    h.window->S_SaveSPLClick();

    // Deleting every row asks a question first, and the script answers yes.
    h.prompt.answers = {true};
    h.window->S_DeleteAllClick();
    QCOMPARE(h.window->Model().size(), std::size_t{0});

    h.openAnswer = {PathQString(list)};
    h.window->S_OpenClick();
    QCOMPARE(h.Names(), (QStringList{"b.spc", "a.spc", "c.spc"}));
    // The playlist sits in "lists", yet the third row's path text is c.spc's full path under
    // "in/sub".
    QCOMPARE(h.window->Model().PathText(2), PathQString(c));
    QAbstractItemModel* shown = h.List()->model();
    QCOMPARE(shown->rowCount(), 3);
    // The view's model shows the song title of the second row, "Alpha", matching the order b, a,
    // c.
    QCOMPARE(shown->data(shown->index(1, kColId6SongTitle)).toString(), QStringLiteral("Alpha"));

    // Files already listed are not added again.
    h.window->S_OpenClick();
    QCOMPARE(h.window->Model().size(), std::size_t{3});
    QVERIFY(h.prompt.failures.isEmpty());
    QVERIFY(h.prompt.errors.isEmpty());
  }

  void anOpenedTextReplacesTheRowTextsItNames() {
    Harness h;
    h.window->OpenPaths({h.Spc("in/a.spc", u"Alpha"), h.Spc("in/b.spc", u"Beta")});
    // Read before the import, to show that the game column keeps its text.
    const QString game = h.window->Model().index(0, kColId6GameTitle).data().toString();
    // One line: the first row's columns 1 and 2; column 3 has no tab after it
    // and keeps its text.
    const fs::path text =
        h.dir.Write("in/t.txt", h.codePage.Encode(u"○\t新しい曲\tignored") + "\r\n");
    // Counts dataChanged signals, to see how the update is reported.
    QSignalSpy changed(&h.window->Model(), &QAbstractItemModel::dataChanged);

    h.openAnswer = {PathQString(text)};
    // One yes, for the question about the line count differing from the row count.
    h.prompt.answers = {true};
    h.window->S_OpenClick();

    // One line for two rows: asked, once though the file came twice.
    QCOMPARE(h.prompt.confirms.size(), 1);
    // The question starts with the file's path and a line count of 1.
    QVERIFY(h.prompt.confirms[0].startsWith(PathQString(text) + QStringLiteral("の行数 (1行)")));
    QAbstractItemModel* shown = h.List()->model();
    QCOMPARE(shown->data(shown->index(0, kColId6SongTitle)).toString(), QStringLiteral("新しい曲"));
    QCOMPARE(shown->data(shown->index(0, kColId6GameTitle)).toString(), game);
    QCOMPARE(shown->data(shown->index(1, kColId6SongTitle)).toString(), QStringLiteral("Beta"));
    // The file name column is not touched by a text import.
    QCOMPARE(shown->data(shown->index(0, kColFileName)).toString(), QStringLiteral("a.spc"));
    // The file is handed over twice; only the first pass changes anything,
    // and the view hears of it once for all the cells.
    QCOMPARE(changed.count(), 1);
    // The one signal covers row 0 only, and its column range includes the song title column.
    const auto from = changed[0][0].value<QModelIndex>();
    const auto to = changed[0][1].value<QModelIndex>();
    QCOMPARE(from.row(), 0);
    QCOMPARE(to.row(), 0);
    QVERIFY(from.column() <= kColId6SongTitle && to.column() >= kColId6SongTitle);
    QVERIFY(h.prompt.failures.isEmpty());
  }

  void anExportedTextReadsBackTheTexts() {
    Harness h;
    LoadThree(h);
    const std::vector<RowTexts> saved = h.Texts();
    const fs::path text = h.dir.path() / "tags.txt";
    h.saveAnswer = PathQString(text);
    h.window->S_SaveCSVClick();

    // Each row's title is changed and its emulator text cleared, so reading the file back must
    // restore both.
    for (std::size_t r = 0; r < saved.size(); ++r) {
      h.window->Model().list().SetText(r, kColId6SongTitle, u"changed");
      h.window->Model().list().SetText(r, kColId6Emulator, u"");
    }
    // The rows changed since their files: the user is asked first.
    h.prompt.answers = {true};
    // The text is handed to OpenPaths directly; changed rows lead to the confirmation checked
    // below.
    h.window->OpenPaths({text});
    // The question counts the three changed rows and names the file.
    QCOMPARE(
        h.prompt.confirms,
        QStringList{QStringLiteral("書き込んでいない変更が 3 行あります。%1のタグで置き換えますか?")
                        .arg(PathQString(text))});
    // After the answer, every row's texts equal the snapshot taken before the export: a full round
    // trip.
    QCOMPARE(h.Texts(), saved);
  }

  // Written all the same, the text says which rows will not read back in
  // place; the playlist leaves out the files it cannot name and says how
  // many.
  void anExportTellsWhatWillNotReadBack() {
    Harness h;
    LoadThree(h);
    TagList& list = h.window->Model().list();
    // A line break in row 0 and a tab in row 2 make two affected rows, which matches the count of
    // 2 in the status message.
    list.SetText(0, kColId6SongTitle, u"two\nlines");
    list.SetText(2, kColId6Comment, u"a\tb");
    const fs::path text = h.dir.path() / "tags.txt";
    h.saveAnswer = PathQString(text);
    h.Action("S_SaveCSV")->trigger();
    // The file is still written, equal to the core's bytes for the list as it stands.
    QCOMPARE(test::ReadAll(text), AsBytes(TabTextBytes(list, h.codePage)));
    // The warning goes to the status bar, not to a failure prompt.
    QCOMPARE(h.Status()->currentMessage(),
             QStringLiteral("2行の項目に改行またはタブが含まれています。"
                            "これらの行は読み込み時に元の位置へ戻りません"));
    QVERIFY(h.prompt.failures.isEmpty());

#ifndef _WIN32
    // Names a line cannot carry: a line break, and a backslash, which
    // playlists read as a folder separator.
    h.window->OpenPaths({h.Spc("in/line\nbreak.spc"), h.Spc("in/back\\slash.spc")});
    // The three earlier rows plus the two oddly named files.
    QCOMPARE(h.window->Model().size(), std::size_t{5});
    const fs::path spl = h.dir.path() / "all.spl";
    h.saveAnswer = PathQString(spl);
    h.Action("S_SaveSPL")->trigger();
    // Only the three original paths are written, relative to the playlist's folder, as UTF-16LE
    // after the byte order mark; the two odd names are left out.
    QCOMPARE(test::ReadAll(spl),
             AsBytes("\xFF\xFE" + Utf16LeBytes(u"in/a.spc\r\nin/b.spc\r\nin/sub/c.spc\r\n")));
    // The status bar reports that two files were left out.
    QCOMPARE(h.Status()->currentMessage(),
             QStringLiteral("2件のファイルはパスをプレイリストの1行として正しく書けないため、"
                            "出力しませんでした"));
    QVERIFY(h.prompt.failures.isEmpty());
#endif
  }

  void anUnreadableListEndsTheOpenAndKeepsTheRows_data() {
    QTest::addColumn<QString>("name");
    // A playlist name and a text name, neither of which is ever written to disk.
    QTest::newRow("playlist") << "gone.spl";
    QTest::newRow("text") << "gone.txt";
  }
  void anUnreadableListEndsTheOpenAndKeepsTheRows() {
    QFETCH(QString, name);
    Harness h;
    const fs::path a = h.Spc("in/a.spc", u"Alpha");
    const fs::path c = h.Spc("in/c.spc", u"Gamma");
    const fs::path gone = h.dir.path() / "in" / name.toStdString();

    // A readable file, then the missing list, then another readable file, in that order.
    h.openAnswer = {PathQString(a), PathQString(gone), PathQString(c)};
    h.window->S_OpenClick();

    // Only a.spc is listed: the row added before the missing list stays, and c.spc after it is
    // never added.
    QCOMPARE(h.Names(), QStringList{"a.spc"});
    QCOMPARE(h.window->Model().list().row(0).texts[kColId6SongTitle], u"Alpha");
    QCOMPARE(h.prompt.failures.size(), 1);
    // The single failure message must contain the missing file's name; QVERIFY2 prints the message
    // if it does not.
    QVERIFY2(h.prompt.failures[0].contains(name), qPrintable(h.prompt.failures[0]));
  }
};

}  // namespace quenda

// The class is declared with Q_OBJECT in this .cpp, so the generated .moc file has to be included
// here.
QTEST_MAIN(quenda::FileCommandsTest)
#include "file_commands_test.moc"
