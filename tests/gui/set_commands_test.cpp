// The commands for curating sets, driven through the main window: the tag
// check and its dock, tags read from file names, and files named by their
// tags with the renames undone and redone.
#include <QAbstractItemModel>
#include <QComboBox>
#include <QDockWidget>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "components/findings_model.h"
#include "components/list_history.h"
#include "components/tag_list_model.h"
#include "dialogs/name_dialog.h"
#include "gui_support.h"
#include "tags/columns.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Harness;

// The rows the list has selected, in order.
std::vector<int> SelectedRows(Harness& h) {
  std::vector<int> rows;
  for (const QModelIndex& i : h.List()->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Runs a file-name command, typing pattern into its dialog and pressing
// 実行 (or キャンセル); the preview as the dialog showed it last.
NamePreview RunNames(Harness& h, const char* command, const QString& pattern, bool run = true) {
  NamePreview shown;
  test::WithModal([&] { h.Action(QString::fromLatin1(command))->trigger(); },
                  [&](QWidget* modal) {
                    auto* d = qobject_cast<TID6_NAMES*>(modal);
                    if (!d) return;
                    d->SetPattern(pattern);
                    shown = d->Preview();
                    QTest::mouseClick(test::Find<QPushButton>(*d, run ? "B_Ok" : "B_Cancel"),
                                      Qt::LeftButton);
                  });
  return shown;
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

class SetCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // Two files with the same sound image and a third of its own: the dock
  // lists what the check found, a click shows the row, and the button
  // selects every row of the check clicked.
  void checkListsItsFindingsAndLeadsToTheirRows() {
    Harness h;
    h.Shown();
    h.Spc("set/a.spc", u"Alpha");
    h.Spc("set/b.spc", u"Beta");
    h.dir.Write("set/c.spc", test::SpcImage().Text(0x2E, "Gamma", 32).LE(0x1000, 7, 4).bytes);
    h.window->OpenPaths({h.dir.path() / "set"});
    QCOMPARE(h.Names(), (QStringList{"a.spc", "b.spc", "c.spc"}));

    h.Action("Check")->trigger();
    auto* dock = h.window->findChild<QDockWidget*>("D_Check");
    QVERIFY(dock && dock->isVisible());
    auto* view = test::Find<QTableView>(*dock, "V_Findings");
    auto* findings = qobject_cast<FindingsModel*>(view->model());
    QVERIFY(findings);
    std::vector<std::string> duplicates;
    int firstDuplicate = -1;
    for (int i = 0; i < findings->rowCount(); ++i) {
      const Finding& f = findings->finding(i);
      if (f.code != "duplicate") continue;
      if (firstDuplicate < 0) firstDuplicate = i;
      duplicates.push_back(f.file.filename().string());
    }
    QCOMPARE(duplicates, (std::vector<std::string>{"a.spc", "b.spc"}));
    QVERIFY(h.Status()->currentMessage().startsWith(QStringLiteral("タグ検査: ")));
    QCOMPARE(test::Find<QLabel>(*dock, "L_CheckSummary")->text(),
             h.Status()->currentMessage().mid(6));
    QCOMPARE(view->model()->index(firstDuplicate, FindingsModel::kCheck).data().toString(),
             QStringLiteral("サウンドイメージが別のファイルと同じ"));

    // A finding clicked: its row selected, its cell current.
    const int onB = firstDuplicate + 1;
    view->setCurrentIndex(view->model()->index(onB, 0));
    QCOMPARE(SelectedRows(h), std::vector<int>{1});
    QCOMPARE(h.List()->currentIndex().row(), 1);

    // The rows of the whole check, wherever the list has moved them.
    const std::size_t order[] = {2, 1, 0};
    h.window->Model().list().Reorder(order);
    view->setCurrentIndex(view->model()->index(firstDuplicate, 0));
    QTest::mouseClick(test::Find<QPushButton>(*dock, "B_SelectCheckRows"), Qt::LeftButton);
    QCOMPARE(SelectedRows(h), (std::vector<int>{1, 2}));
  }

  void checkOfAnEmptyListDoesNothing() {
    Harness h;
    h.Shown();
    h.Action("Check")->trigger();
    QVERIFY(!h.window->findChild<QDockWidget*>("D_Check"));
  }

  // Tags read from the names of the selected rows, as one step.
  void tagsFromNamesFillTheSelectedRowsAsOneStep() {
    Harness h;
    h.Shown();
    h.window->OpenPaths({h.Spc("set/01 Opening.spc"), h.Spc("set/02 Battle.spc"),
                         h.Spc("set/notes.spc")});
    h.List()->selectAll();
    const NamePreview shown = RunNames(h, "TagsFromNames", QStringLiteral("%track:2% %title%"));
    QCOMPARE(shown.changes, 2);
    QCOMPARE(shown.conflicts, 1);  // notes.spc does not match
    QCOMPARE(h.Cell(0, kColId6SongTitle), QStringLiteral("Opening"));
    QCOMPARE(h.Cell(1, kColId6SongTitle), QStringLiteral("Battle"));
    QCOMPARE(h.Cell(1, kColXid6OstTrack), QStringLiteral("2"));
    QCOMPARE(h.Cell(2, kColId6SongTitle), QStringLiteral("Old"));
    QCOMPARE(h.window->History().UndoText(), QStringLiteral("ファイル名からタグ"));
    h.window->History().Undo();
    QCOMPARE(h.Cell(0, kColId6SongTitle), QStringLiteral("Old"));
    QCOMPARE(h.Cell(1, kColXid6OstTrack), QString());

    // Cancelled: nothing changes.
    RunNames(h, "TagsFromNames", QStringLiteral("%track:2% %title%"), false);
    QCOMPARE(h.Cell(0, kColId6SongTitle), QStringLiteral("Old"));
  }

  // Files named by their tags: never over a file there, the rows following
  // their files, undone and redone while the files stay as they were.
  void namesFromTagsRenameTheFilesAndCanBeTakenBack() {
    Harness h;
    h.Shown();
    h.window->OpenPaths({h.Spc("set/a.spc", u"Intro"), h.Spc("set/b.spc", u"Taken"),
                         h.Spc("set/c.spc", u"Outro")});
    const test::Bytes taken = {'k', 'e', 'e', 'p'};
    h.dir.Write("set/Taken.spc", taken);
    const NamePreview shown = RunNames(h, "NamesFromTags", QStringLiteral("%title%"));
    QCOMPARE(shown.changes, 2);
    QCOMPARE(shown.conflicts, 1);
    const fs::path set = h.dir.path() / "set";
    QCOMPARE(FolderNames(set),
             (std::vector<std::string>{"Intro.spc", "Outro.spc", "Taken.spc", "b.spc"}));
    QCOMPARE(test::ReadAll(h.dir.path() / "set/Taken.spc"), taken);
    QCOMPARE(h.Names(), (QStringList{"Intro.spc", "b.spc", "Outro.spc"}));
    QCOMPARE(h.Cell(0, kColFullPath), test::PathQString(set / "Intro.spc"));
    QVERIFY(h.window->IsPathListed(set / "Outro.spc"));
    QVERIFY(!h.window->IsPathListed(set / "a.spc"));
    // A rename is no tag change: nothing waits to be written.
    QVERIFY(!h.window->Model().list().row(0).Changed());

    QCOMPARE(h.window->History().UndoText(), QStringLiteral("ファイル名の変更"));
    h.window->History().Undo();
    QCOMPARE(FolderNames(set), (std::vector<std::string>{"Taken.spc", "a.spc", "b.spc", "c.spc"}));
    QCOMPARE(h.Names(), (QStringList{"a.spc", "b.spc", "c.spc"}));
    h.window->History().Redo();
    QCOMPARE(h.Names(), (QStringList{"Intro.spc", "b.spc", "Outro.spc"}));

    // A file changed since is left under its new name, and said so.
    h.dir.Write("set/Outro.spc", test::SpcImage().Text(0x2E, "changed", 32).bytes);
    h.window->History().Undo();
    QCOMPARE(FolderNames(set),
             (std::vector<std::string>{"Outro.spc", "Taken.spc", "a.spc", "b.spc"}));
    QCOMPARE(h.Names(), (QStringList{"a.spc", "b.spc", "Outro.spc"}));
    QCOMPARE(h.prompt.failures.size(), 1);
    QCOMPARE(h.prompt.failures.back(), QStringLiteral("元の名前に戻せなかったファイルがあります"));
  }
};

}  // namespace quenda

QTEST_MAIN(quenda::SetCommandsTest)
#include "set_commands_test.moc"
