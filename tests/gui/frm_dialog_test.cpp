// The FRM dialog: its controls, the prefill from the focused row, the two
// layouts, writing through the scripted save dialog, keys, the menu command
// and snapping.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "components/tag_list_model.h"
#include "dialogs/frm_dialog.h"
#include "gui_support.h"
#include "spc_image.h"
#include "text/codepage.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::PathQString;

// Label1..Label5 texts in the Japanese layout (layout 0), in box order.
const QStringList kJapaneseLabels{"SPC作成者", "作成月日", "メーカー", "ゲーム名", "曲数"};
// The same labels in the original layout (layout 1); only the third and fifth differ.
const QStringList kOriginalLabels{"SPC作成者", "作成月日", "完全/不完全", "ゲーム名", "ファイル名"};

// The main window with its dialogs' folders set apart, and the FRM dialog
// made as the command makes it.
struct Harness : test::Harness {
  // Distinct folders let the write tests tell that only the save settings change after a write.
  Harness() {
    window->OpenDialogSettings().directory = QStringLiteral("/open/");
    window->SaveDialogSettings().directory = QStringLiteral("/save/");
  }

  // Rows straight into the model: the dialog reads texts only.
  void AddRows(int count) {
    for (int i = 0; i < count; ++i) {
      RowTexts row;
      // Names run songa.spc, songb.spc and so on by adding i to 'a'. The tests stay at 12 rows or
      // fewer, well within the letters.
      row[kColFileName] = u"song" + std::u16string(1, char16_t(u'a' + i)) + u".spc";
      row[kColFullPath] = u"/music/" + row[kColFileName];
      AddRow(row);
    }
  }

  // The dialog for row, writing through the window, without the modal loop.
  TID6_FRM& Frm(std::size_t row) {
    TID6_MAIN* w = window.get();
    // The dialog is given the focused row and a writer that forwards to CreateFrmFile. The writer
    // receives the owner widget, the fields and the chosen layout.
    dialog = std::make_unique<TID6_FRM>(w->Context(), w, row,
                                        [w](QWidget* owner, const FrmFields& fields, int layout) {
                                          return w->CreateFrmFile(owner, fields, layout);
                                        });
    return *dialog;
  }

  std::unique_ptr<TID6_FRM> dialog;
};

// The dialog's controls, by name.
QLabel* Label(const QWidget& d, int number) {
  return test::Find<QLabel>(d, QStringLiteral("Label%1").arg(number));
}
QLineEdit* Edit(const QWidget& d, const char* name) {
  return test::Find<QLineEdit>(d, QLatin1String(name));
}
QPushButton* Button(const QWidget& d, const char* name) {
  return test::Find<QPushButton>(d, QLatin1String(name));
}
// Item 0 or 1 of the layout choice.
QAbstractButton* Item(const QWidget& d, int index) {
  // Index 0 is the Japanese layout and index 1 is the original one.
  return test::Find<QAbstractButton>(d, QStringLiteral("RG_Item%1").arg(index));
}

// The box order matches Label1..Label5. BoxTexts and SetBoxes both index into it, so SetBoxes
// needs at least five texts.
const char* const kBoxes[] = {"E_dumper", "E_dumpdate", "E_maker", "E_gametitle", "E_songnum"};

QStringList LabelTexts(const QWidget& d) {
  QStringList texts;
  for (int i = 1; i <= 5; ++i) texts << Label(d, i)->text();
  return texts;
}

QStringList BoxTexts(const QWidget& d) {
  QStringList texts;
  for (const char* box : kBoxes) texts << Edit(d, box)->text();
  return texts;
}

void SetBoxes(QWidget& d, const QStringList& texts) {
  for (int i = 0; i < 5; ++i) Edit(d, kBoxes[i])->setText(texts[i]);
}

}  // namespace

class FrmDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void theDialogHoldsItsControls() {
    Harness h;
    h.AddRows(1);
    TID6_FRM& d = h.Frm(0);
    QCOMPARE(d.windowTitle(), QStringLiteral("FRM作成"));
    // A fixed client size; the control places below are absolute coordinates inside it.
    QCOMPARE(d.size(), QSize(299, 218));
    QCOMPARE(test::Find<QGroupBox>(d, "RG")->title(), QStringLiteral("出力形式"));
    QCOMPARE(Item(d, 0)->text(), QStringLiteral("日本仕様"));
    QCOMPARE(Item(d, 1)->text(), QStringLiteral("本家仕様"));
    QVERIFY(Item(d, 0)->isChecked());
    QCOMPARE(d.Layout(), kFrmJapaneseLayout);
    QCOMPARE(LabelTexts(d), kJapaneseLabels);
    QCOMPARE(Button(d, "B_Ok")->text(), QStringLiteral("作成"));
    QCOMPARE(Button(d, "B_Close")->text(), QStringLiteral("キャンセル"));

    const struct {
      const char* name;
      QRect place;
    } places[] = {
        {"RG", {80, 8, 185, 41}},
        {"E_dumper", {77, 56, 212, 22}},
        {"E_dumpdate", {77, 80, 124, 22}},
        {"E_maker", {77, 104, 212, 22}},
        {"E_gametitle", {77, 128, 212, 22}},
        {"E_songnum", {77, 152, 121, 22}},
        {"B_Ok", {64, 184, 75, 25}},
        {"B_Close", {168, 184, 75, 25}},
    };
    for (const auto& [name, place] : places) {
      auto* control = d.findChild<QWidget*>(QLatin1String(name));
      QVERIFY2(control, name);
      QCOMPARE(control->geometry(), place);
    }
    const int labelTops[] = {60, 87, 111, 135, 159};
    for (int i = 0; i < 5; ++i) {
      auto* label = d.findChild<QLabel*>(QStringLiteral("Label%1").arg(i + 1));
      QVERIFY(label);
      // Every label's right edge ends at x 71, right-aligned, leaving a gap before the boxes that
      // start at x 77.
      QCOMPARE(label->geometry().right() + 1, 71);
      QCOMPARE(label->y(), labelTops[i]);
      QVERIFY(label->alignment() & Qt::AlignRight);
    }
    // The two items stand side by side.
    test::Find<QGroupBox>(d, "RG")->layout()->activate();
    QCOMPARE(Item(d, 0)->y(), Item(d, 1)->y());
    QVERIFY(Item(d, 1)->x() > Item(d, 0)->geometry().right());
  }

  void theFocusRunsThroughTheBoxesInOrder() {
    Harness h;
    h.AddRows(1);
    TID6_FRM& d = h.Frm(0);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // Focus starts on the first box, and five Tabs pass through the boxes in label order to B_Ok,
    // with the layout items never between them.
    QStringList order{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 5; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{"E_dumper", "E_dumpdate", "E_maker", "E_gametitle", "E_songnum",
                                 "B_Ok"}));
  }

  void theBoxesArePrefilledFromTheFocusedRow_data() {
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("xid6Date");
    QTest::addColumn<QStringList>("expected");  // dumper, date, game
    // A "○" in the xid6-valid column picks the xid6 dumper and game. An empty marker picks the
    // ID666 ones. An empty xid6 date falls back to the ID666 date even when the row is marked.
    QTest::newRow("xid6 present") << "○"
                                  << "2019/05/11" << QStringList{"XD", "2019/05/11", "XG"};
    QTest::newRow("xid6 not marked") << ""
                                     << "2019/05/11" << QStringList{"ID", "2019/05/11", "IG"};
    QTest::newRow("no xid6 date") << "○"
                                  << "" << QStringList{"XD", "2001/02/03", "XG"};
  }
  void theBoxesArePrefilledFromTheFocusedRow() {
    QFETCH(QString, marker);
    QFETCH(QString, xid6Date);
    QFETCH(QStringList, expected);
    Harness h;
    // With 12 rows the song-count box reads "12", and the maker box starts blank in every row.
    h.AddRows(12);
    TagListModel& m = h.window->Model();
    m.list().SetText(5, kColXid6Valid, ToU16(marker));
    m.list().SetText(5, kColXid6Dumper, u"XD");
    m.list().SetText(5, kColId6Dumper, u"ID");
    m.list().SetText(5, kColXid6DumpDate, ToU16(xid6Date));
    m.list().SetText(5, kColId6DumpDate, u"2001/02/03");
    m.list().SetText(5, kColXid6GameTitle, u"XG");
    m.list().SetText(5, kColId6GameTitle, u"IG");

    TID6_FRM& d = h.Frm(5);
    QCOMPARE(BoxTexts(d), (QStringList{expected[0], expected[1], "", expected[2], "12"}));
  }

  void aLayoutChangeRelabelsAndKeepsTheBoxes() {
    Harness h;
    h.AddRows(12);
    TID6_FRM& d = h.Frm(0);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The maker box is edited by hand so the relabel can be shown to keep user edits as well as
    // the prefill.
    Edit(d, "E_maker")->setText(QStringLiteral("完全"));
    const QStringList boxes = BoxTexts(d);
    QCOMPARE(boxes[4], QStringLiteral("12"));

    QTest::mouseClick(Item(d, 1), Qt::LeftButton);
    QCOMPARE(d.Layout(), kFrmOriginalLayout);
    QCOMPARE(LabelTexts(d), kOriginalLabels);
    QCOMPARE(BoxTexts(d), boxes);

    QTest::mouseClick(Item(d, 0), Qt::LeftButton);
    QCOMPARE(LabelTexts(d), kJapaneseLabels);
    QCOMPARE(BoxTexts(d), boxes);
  }

  void aWriteGivesTheLayoutsLinesAndCloses_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("lines");
    const QStringList boxes{"作者", "2019/05/11", "", "ゲーム🎵", "12"};
    QTest::newRow("日本仕様") << 0 << "日本仕様FRM (*.frm)|*.frm" << boxes;
    // The original layout writes the boxes in reverse: count, game, blank maker, date and dumper.
    QTest::newRow("本家仕様") << 1 << "本家仕様FRM (*.frm)|*.frm"
                              << QStringList{"12", "ゲーム🎵", "", "2019/05/11", "作者"};
  }
  void aWriteGivesTheLayoutsLinesAndCloses() {
    QFETCH(int, layout);
    QFETCH(QString, filter);
    QFETCH(QStringList, lines);
    Harness h;
    h.AddRows(1);
    TID6_FRM& d = h.Frm(0);
    d.show();
    SetBoxes(d, {"作者", "2019/05/11", "", "ゲーム🎵", "12"});
    Item(d, layout)->click();
    QSignalSpy finished(&d, &QDialog::finished);
    // The out folder is created first so the scripted path can be written.
    const fs::path file = h.dir.path() / "out" / "set.frm";
    fs::create_directories(file.parent_path());
    // saveAnswer is the path the scripted save dialog returns, and saveShown records each save
    // dialog requested.
    h.saveAnswer = PathQString(file);

    Button(d, "B_Ok")->click();

    QCOMPARE(h.saveShown.size(), 1);
    QCOMPARE(h.saveShown[0].title, QStringLiteral("FRM出力"));
    QCOMPARE(h.saveShown[0].defaultSuffix, QStringLiteral("frm"));
    QCOMPARE(h.saveShown[0].filter, filter);
    QCOMPARE(h.saveShown[0].directory, QStringLiteral("/save/"));

    std::string expected;
    // Each line is encoded through the window's code page and ends in CRLF. The emoji cannot be
    // encoded and becomes "?", which the next check confirms the expectation carries.
    for (const QString& line : lines) expected += h.codePage.Encode(ToU16(line)) + "\r\n";
    QVERIFY(expected.find("?") != std::string::npos);  // 🎵 is not in the code page
    const test::Bytes written = test::ReadAll(file);
    QCOMPARE(std::string(written.begin(), written.end()), expected);

    // After a write the save folder becomes the file's parent in native separators with a trailing
    // slash, while the open folder stays "/open/".
    QCOMPARE(h.window->SaveDialogSettings().directory,
             QDir::toNativeSeparators(PathQString(file.parent_path()) + "/"));
    QCOMPARE(h.window->OpenDialogSettings().directory, QStringLiteral("/open/"));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!d.isVisible());
    QVERIFY(h.prompt.failures.isEmpty());
  }

  void aCancelOrAFailedWriteKeepsTheDialogOpen_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancel") << true;
    QTest::newRow("cannot write") << false;
  }
  void aCancelOrAFailedWriteKeepsTheDialogOpen() {
    QFETCH(bool, cancel);
    Harness h;
    h.AddRows(3);
    TID6_FRM& d = h.Frm(0);
    d.show();
    SetBoxes(d, {"A", "B", "C", "D", "E"});
    Item(d, 1)->click();
    QSignalSpy finished(&d, &QDialog::finished);
    // The missing folder is never created, so the write fails. In the cancel row saveAnswer is
    // left unset and the save dialog answers nothing.
    const fs::path file = h.dir.path() / "missing" / "set.frm";
    if (!cancel) h.saveAnswer = PathQString(file);

    Button(d, "B_Ok")->click();

    QCOMPARE(h.saveShown.size(), 1);
    QVERIFY(d.isVisible());
    QCOMPARE(finished.count(), 0);
    // Neither a cancel nor a failure clears the boxes or resets the layout to Japanese.
    QCOMPARE(BoxTexts(d), (QStringList{"A", "B", "C", "D", "E"}));
    QCOMPARE(d.Layout(), kFrmOriginalLayout);
    // The save folder changes only after a successful write.
    QCOMPARE(h.window->SaveDialogSettings().directory, QStringLiteral("/save/"));
    QVERIFY(!fs::exists(h.dir.path() / "missing"));
    if (cancel) {
      QVERIFY(h.prompt.failures.isEmpty());
    } else {
      // A failed write reports one message naming the native path.
      QCOMPARE(h.prompt.failures,
               QStringList{QDir::toNativeSeparators(PathQString(file)) + "に書き込めません"});
    }
  }

  void enterCreatesAndEscapeCloses_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("creates");
    QTest::newRow("Return in a box") << "E_maker" << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter in a box") << "E_songnum" << int(Qt::Key_Enter) << true;
    // Return creates even with focus on the cancel button or, below, on a layout item.
    QTest::newRow("Return on the cancel button") << "B_Close" << int(Qt::Key_Return) << true;
    QTest::newRow("Return on a layout item") << "RG_Item1" << int(Qt::Key_Return) << true;
    QTest::newRow("Esc in a box") << "E_gametitle" << int(Qt::Key_Escape) << false;
    // Escape finishes the dialog without asking for a file, from a box or from the create button.
    QTest::newRow("Esc on the create button") << "B_Ok" << int(Qt::Key_Escape) << false;
  }
  void enterCreatesAndEscapeCloses() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, creates);
    Harness h;
    h.AddRows(2);
    TID6_FRM& d = h.Frm(0);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto* target = d.findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    QSignalSpy finished(&d, &QDialog::finished);
    const fs::path file = h.dir.path() / "set.frm";
    h.saveAnswer = PathQString(file);

    // Keypad Enter is sent with KeypadModifier so that it arrives as the keypad key rather than as
    // Return.
    QTest::keyClick(target, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

    QCOMPARE(h.saveShown.size(), creates ? 1 : 0);
    QCOMPARE(fs::exists(file), creates);
    // Every row, whether it creates or escapes, finishes the dialog exactly once and hides it.
    QCOMPARE(finished.count(), 1);
    QVERIFY(!d.isVisible());
  }

  void theCommandNeedsAFocusedRow() {
    Harness h;
    h.AddRows(3);
    // With no focused row, triggering the command opens no modal and leaves no TID6_FRM child on
    // the window.
    h.Focus(-1);
    bool opened = false;
    test::WithModal([&] { h.Action("S_SaveFRM")->trigger(); }, [&](QWidget*) { opened = true; });
    QVERIFY(!opened);
    QVERIFY(h.window->findChildren<TID6_FRM*>().isEmpty());
  }

  void theCommandShowsAModalDialogOnTheWindow() {
    Harness h;
    h.AddRows(3);
    h.window->Model().list().SetText(1, kColId6GameTitle, u"Game");
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    h.window->move(140, 120);
    // The window is set on top and then moved to a known place. The checked S_Top action
    // afterwards shows the dialog did not undo it.
    h.window->S_TopClick();
    h.Focus(1);

    QPointer<TID6_FRM> seen;
    QPoint place;
    QString game;
    bool modal = false;
    test::WithModal([&] { h.window->S_SaveFRMClick(); },
                    [&](QWidget* w) {
                      seen = qobject_cast<TID6_FRM*>(w);
                      // The cast guards against any other modal reaching the callback.
                      if (!seen) return;
                      modal = seen->isModal();
                      place = seen->pos();
                      game = Edit(*seen, "E_gametitle")->text();
                      // Clicking cancel ends the modal so that S_SaveFRMClick returns.
                      Button(*seen, "B_Close")->click();
                    });

    QVERIFY(modal);
    // The dialog opens at the window's own position, here 140,120.
    QCOMPARE(place, h.window->pos());
    QCOMPARE(game, QStringLiteral("Game"));
    // The QPointer turns null once the closed dialog is deleted.
    QVERIFY(seen.isNull());  // destroyed once closed
    QVERIFY(h.Action("S_Top")->isChecked());
  }

  void aMovedDialogSnapsToTheScreenEdge() {
    Harness h;
    h.AddRows(1);
    h.window->show();  // the snapper exists from the first showing
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QVERIFY(h.window->Context().snapper);
    TID6_FRM& d = h.Frm(0);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));

    test::MoveEnd(d);
    test::Drag(d, {{200, 150}, {100, 150}, {6, 150}});
    test::MoveEnd(d).EndMove();
    // A drag that ends 6 px from the left edge lands at x 0, with the height of 150 kept.
    QCOMPARE(d.frameGeometry().topLeft(), QPoint(0, 150));
  }
};

}  // namespace quenda

// The same main() and moc handling as the find dialog's tests.
QTEST_MAIN(quenda::FrmDialogTest)
#include "frm_dialog_test.moc"
