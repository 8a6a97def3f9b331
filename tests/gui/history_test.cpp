// Undo and redo of the list's commands, the marks of what differs from the
// files, the question before edits are lost and the preview before a write,
// driven through the main window with its questions scripted.
#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/dark_style.h"
#include "app/main_window.h"
#include "components/list_history.h"
#include "components/radio_group.h"
#include "components/tag_list_model.h"
#include "dialogs/edit_dialog.h"
#include "dialogs/fill_dialog.h"
#include "gui_support.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::Harness;
using test::PathQString;

// What a step must give back: the rows, their titles and their ticks.
struct ListState {
  // The names, titles and ticks are kept in row order, so a step that reorders the rows counts as
  // a different state.
  QStringList names, titles;
  QList<bool> checks;
  bool operator==(const ListState&) const = default;
};

ListState StateOf(const Harness& h) {
  // Titles are read row by row from the song-title column, so the three lists have the same
  // length.
  ListState s{h.Names(), {}, h.Checks()};
  for (int r = 0; r < static_cast<int>(h.Names().size()); ++r)
    s.titles << h.Cell(r, kColId6SongTitle);
  return s;
}

// How QCOMPARE shows a state that differs.
char* toString(const ListState& s) {
  // For example, two rows with only the first ticked print as "a.spc,b.spc | Alpha,Beta | x-". The
  // qstrdup buffer is handed to QTest, which frees it.
  QStringList checks;
  for (bool c : s.checks) checks << (c ? "x" : "-");
  return qstrdup(
      qPrintable(s.names.join(',') + " | " + s.titles.join(',') + " | " + checks.join("")));
}

// Three files in set/, loaded; the load is the first step.
struct Loaded : Harness {
  Loaded() {
    // All three files are written before the window exists. Loading the folder then makes one
    // step, which leaves Undo enabled from the start.
    a = Spc("set/a.spc", u"Alpha");
    b = Spc("set/b.spc", u"Beta");
    c = Spc("set/c.spc", u"Gamma");
    Shown();
    window->OpenPaths({dir.path() / "set"});
  }

  void Fill(const QString& title) {
    TID6_FILL dialog(window->Context(), window.get());
    // The radio group's item index is the column minus one, so this picks the song-title field.
    QRadioButton* field = test::Find<RadioGroup>(dialog, "RG_Select")->Item(kColId6SongTitle - 1);
    QTest::mouseClick(field, Qt::LeftButton);
    test::Find<QLineEdit>(dialog, "E_Text")->insert(title);
    // A Yes is queued for the confirmation that the write button asks before it applies the fill.
    prompt.answers.push_back(true);
    test::Find<QPushButton>(dialog, "B_Write")->click();
  }

  void Edit(int row, const QString& title) {
    // The focus must be set before show, because the dialog reads the focused row when it is
    // shown.
    Focus(row);
    TID6_EDIT dialog(window->Context(), window.get());
    dialog.show();  // takes the focused row
    auto* box = test::Find<QLineEdit>(dialog, "E_ID666_songtitle");
    box->clear();
    box->insert(title);
    test::Find<QPushButton>(dialog, "B_Write")->click();
  }

  void Select(std::initializer_list<int> rows) {
    // The selection is cleared first so that only the listed rows end up selected; the Rows flag
    // selects whole rows.
    List()->clearSelection();
    for (int r : rows) {
      List()->selectionModel()->select(window->Model().index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  QLabel* Unsaved() const { return test::Find<QLabel>(*window, "Unsaved"); }
  bool Marked(int row, int column) const {
    // A cell counts as marked when the model returns any background for it.
    return window->Model().index(row, column).data(Qt::BackgroundRole).isValid();
  }

  fs::path a, b, c;
};

// The contrast ratio of two colours as the accessibility guidelines measure
// it: 1 for the same, 21 for black on white.
double Contrast(const QColor& a, const QColor& b) {
  // Each channel is linearised, then weighted into a relative luminance. Worked numbers: white
  // gives 1 and black gives 0, so the ratio is (1 + 0.05) / (0 + 0.05) = 21, and identical colours
  // give 1.
  const auto luminance = [](const QColor& c) {
    const auto linear = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

class HistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void eachCommandIsOneStepUndoneAndRedone_data() {
    // Each row's value is an index into the commands array in the test below, in the same order.
    QTest::addColumn<int>("command");
    QTest::newRow("edit") << 0;
    QTest::newRow("fill") << 1;
    QTest::newRow("delete") << 2;
    QTest::newRow("clear") << 3;
    QTest::newRow("tab-separated text") << 4;
    QTest::newRow("another load") << 5;
  }
  void eachCommandIsOneStepUndoneAndRedone() {
    QFETCH(int, command);
    Loaded h;
    // Both sources are written before the command runs, so the command itself only loads.
    const fs::path text = h.dir.Write("titles.txt", "\tOne\t\r\n\tTwo\t\r\n\tThree\t\r\n");
    // d.spc sits in its own folder, so the "another load" case adds a row to the three loaded
    // ones.
    h.Spc("more/d.spc", u"Delta");
    const std::function<void()> commands[] = {
        [&] { h.Edit(1, "Edited"); },
        [&] { h.Fill("Filled"); },
        [&] {
          h.Select({0, 2});
          h.window->S_DeleteClick();
        },
        [&] {
          // Clearing the list asks once; with no unwritten edits there is no second question.
          h.prompt.answers = {true};
          h.window->S_DeleteAllClick();
        },
        [&] { h.window->OpenPaths({text}); },
        [&] { h.window->OpenPaths({h.dir.path() / "more"}); },
    };
    QAction* undo = h.Action("Undo");
    QAction* redo = h.Action("Redo");
    const ListState loaded = StateOf(h);
    QVERIFY(undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    commands[command]();
    const ListState after = StateOf(h);
    // The command has to change the state, or the undo and redo rounds below would prove nothing.
    QVERIFY(!(after == loaded));
    QVERIFY(h.prompt.failures.isEmpty());
    // Two rounds show that a redone step can be undone again, and that a redo leaves nothing more
    // to redo.
    for (int round = 0; round < 2; ++round) {
      undo->trigger();
      QCOMPARE(StateOf(h), loaded);
      QVERIFY(redo->isEnabled());
      redo->trigger();
      QCOMPARE(StateOf(h), after);
      QVERIFY(!redo->isEnabled());
    }
    // Below the command, the load it followed.
    undo->trigger();
    undo->trigger();
    QCOMPARE(h.Names(), QStringList{});
    QVERIFY(!undo->isEnabled());
    // Undone steps are still counted: the load plus the command gives 2.
    QCOMPARE(h.window->History().Steps(), 2);
  }

  void tickingByHandIsNoStepAndAWriteIsNotUndone() {
    Loaded h;
    QAction* undo = h.Action("Undo");
    h.Edit(0, "Written");
    h.prompt.answers = {true};
    h.window->S_WriteCheckAllClick();
    QVERIFY(!h.Marked(0, kColId6SongTitle));
    const test::Bytes written = test::ReadAll(h.a);
    // The tick goes through setData, the way a click on the checkbox would, instead of through a
    // command.
    h.window->Model().setData(h.window->Model().index(2, kColFileName), Qt::Checked,
                              Qt::CheckStateRole);
    // Only the load and the edit are steps; neither the write nor the tick by hand adds one.
    QCOMPARE(h.window->History().Steps(), 2);

    // Undone after the write, the edit leaves the row differing from its
    // file, which keeps what was written.
    undo->trigger();
    QCOMPARE(h.Cell(0, kColId6SongTitle), QStringLiteral("Alpha"));
    QVERIFY(h.Marked(0, kColId6SongTitle));
    // The unsaved label counts the one row that now differs from its file.
    QCOMPARE(h.Unsaved()->text(), QStringLiteral("未保存 1 行"));
    QVERIFY(test::ReadAll(h.a) == written);
    QVERIFY2(h.Checked(2), "the tick by hand stays");
  }

  void changedCellsAreMarkedUntilWritten() {
    Loaded h;
    QVERIFY(h.Unsaved()->isHidden());
    h.Focus(1);
    h.Edit(1, "New");
    QVERIFY(h.Marked(1, kColId6SongTitle));
    // A changed row's file-name cell is marked as well as the changed cell; its other cells and
    // other rows are not.
    QVERIFY(h.Marked(1, kColFileName));
    QVERIFY(!h.Marked(1, kColId6Artist));
    QVERIFY(!h.Marked(0, kColId6SongTitle));
    QVERIFY(!h.Marked(0, kColFileName));
    QVERIFY(!h.Unsaved()->isHidden());
    QCOMPARE(h.Unsaved()->text(), QStringLiteral("未保存 1 行"));

    // Back to the file's text: no mark, though the step stays.
    h.Edit(1, "Beta");
    QVERIFY(!h.Marked(1, kColId6SongTitle));
    QVERIFY(h.Unsaved()->isHidden());

    h.Fill("Filled");
    // The fill changes the title of all three rows, so the count is 3, not just the row edited
    // before.
    QCOMPARE(h.Unsaved()->text(), QStringLiteral("未保存 3 行"));
    h.Action("Undo")->trigger();
    // Undoing the fill goes back to row 1 reading Beta again, which matches its file, so nothing
    // differs.
    QVERIFY(h.Unsaved()->isHidden());
    h.Action("Redo")->trigger();
    QCOMPARE(h.Unsaved()->text(), QStringLiteral("未保存 3 行"));

    h.prompt.answers = {true};
    h.window->S_WriteAllClick();
    QVERIFY(h.Unsaved()->isHidden());
    for (int r = 0; r < 3; ++r) QVERIFY(!h.Marked(r, kColId6SongTitle));
  }

  void theMarkKeepsTheTextReadableInBothLooks_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << QPalette(QColor(240, 240, 240));
    QTest::newRow("dark") << DarkPalette();
  }
  void theMarkKeepsTheTextReadableInBothLooks() {
    QFETCH(QPalette, palette);
    // The application palette is swapped only while the brush is read, and restored before any
    // check, so a failed check cannot leave the palette changed for later tests.
    const QPalette was = QGuiApplication::palette();
    QGuiApplication::setPalette(palette);
    const QColor mark = ChangedCellBrush().color();
    QGuiApplication::setPalette(was);
    QVERIFY2(Contrast(mark, palette.color(QPalette::Text)) >= 4.5, "text on the mark");
    QVERIFY2(Contrast(mark, palette.color(QPalette::Base)) >= 1.2, "the mark on the list");
  }

  void theGuardAsksBeforeEditsAreLost_data() {
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("yes");
    QTest::newRow("nothing changed") << false << false;
    QTest::newRow("changed, No") << true << false;
    QTest::newRow("changed, Yes") << true << true;
  }
  void theGuardAsksBeforeEditsAreLost() {
    QFETCH(bool, changed);
    QFETCH(bool, yes);
    const QString guard = QStringLiteral("書き込んでいない変更が 1 行あります。");
    {
      Loaded h;
      if (changed) h.Edit(0, "Edited");
      // The first Yes answers the clear question. The second answers the question about unwritten
      // edits, which is asked only when a row changed; otherwise it stays unused.
      h.prompt.answers = {true, yes};
      h.window->S_DeleteAllClick();
      QStringList asked{QStringLiteral("リストを初期化します\nよろしいですか?")};
      if (changed) asked << guard + QStringLiteral("書き込まずにリストを初期化しますか?");
      QCOMPARE(h.prompt.confirms, asked);
      // The rows stay only when there were edits and the answer was No.
      QCOMPARE(h.Names().size(), changed && !yes ? 3 : 0);
    }
    {
      Loaded h;
      if (changed) h.Edit(0, "Edited");
      h.prompt.answers = {yes};
      // close returns false when the question is answered No, and the window then stays visible.
      const bool closed = h.window->close();
      QCOMPARE(h.prompt.confirms,
               changed ? QStringList{guard + QStringLiteral("書き込まずにウィンドウを閉じますか?")}
                       : QStringList{});
      QCOMPARE(closed, !changed || yes);
      QCOMPARE(h.window->isVisible(), changed && !yes);
    }
  }

  void thePreviewShowsEachChangeAndCancelWritesNothing() {
    Loaded h;
    // With previews on, every write that changes something asks ConfirmChanges before touching a
    // file.
    h.Action("PreviewWrites")->setChecked(true);
    h.Edit(1, "New");
    // The modification time is kept as well as the bytes, so a cancelled write that rewrote the
    // same bytes would still be caught.
    const fs::file_time_type time = fs::last_write_time(h.b);
    const test::Bytes before = test::ReadAll(h.b);

    h.prompt.answers = {true};
    h.prompt.previewAnswers = {false};
    h.window->S_WriteAllClick();
    QCOMPARE(h.prompt.previews,
             QStringList{QStringLiteral("1個のファイルに次の変更を書き込みます。")});
    QCOMPARE(h.prompt.previewChanges.size(), 1);
    const QList<Prompt::Change>& lines = h.prompt.previewChanges[0];
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].file, PathQString(h.b));
    QCOMPARE(lines[0].field, ToQString(kColumns[kColId6SongTitle].caption));
    QCOMPARE(lines[0].before, QStringLiteral("Beta"));
    QCOMPARE(lines[0].after, QStringLiteral("New"));
    QVERIFY(test::ReadAll(h.b) == before);
    QVERIFY(fs::last_write_time(h.b) == time);
    // The cancelled write leaves the row ticked and still counted as unsaved.
    QVERIFY(h.Checked(1));
    QCOMPARE(h.Unsaved()->text(), QStringLiteral("未保存 1 行"));

    h.prompt.answers = {true};
    h.prompt.previewAnswers = {true};
    h.window->S_WriteAllClick();
    QCOMPARE(h.prompt.previews.size(), 2);
    QVERIFY(test::ReadAll(h.b) != before);
    QVERIFY(h.Unsaved()->isHidden());

    // Nothing left that differs: no preview.
    h.prompt.answers = {true};
    // The write still asks its confirmation, but no preview is added because no row differs from
    // its file.
    h.window->S_WriteAllClick();
    QCOMPARE(h.prompt.previews.size(), 2);
  }
};

}  // namespace quenda

// QTEST_MAIN creates the application object that the windows need, then runs each private slot in
// turn.
QTEST_MAIN(quenda::HistoryTest)
#include "history_test.moc"
