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
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/main_window.h"
#include "app/tag_list_model.h"
#include "dialogs/frm_dialog.h"
#include "gui_support.h"
#include "spc_image.h"
#include "text/codepage.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;
using test::PathQString;

const QStringList kJapaneseLabels{"SPC作成者", "作成月日", "メーカー", "ゲーム名", "曲数"};
const QStringList kOriginalLabels{"SPC作成者", "作成月日", "完全/不完全", "ゲーム名",
                                  "ファイル名"};

struct Harness {
  Harness() {
    codePage = CodePage::Named("CP932");
    if (!codePage) throw std::runtime_error("CP932 is not available");
    MainWindowOptions o;
    o.settingsPath = dir.path() / "quenda.ini";
    o.prompt = &prompt;
    o.codePage = codePage.get();
    o.saveFile = [this](QWidget*, const FileDialogSpec& spec) {
      saveShown << spec;
      return saveAnswer;
    };
    window = std::make_unique<TID6_MAIN>(std::move(o));
    window->OpenDialog.directory = QStringLiteral("/open/");
    window->SaveDialog.directory = QStringLiteral("/save/");
  }

  // Rows straight into the model: the dialog reads texts only.
  void AddRows(int count) {
    for (int i = 0; i < count; ++i) {
      RowTexts row;
      row[kColFileName] = u"song" + std::u16string(1, char16_t(u'a' + i)) + u".spc";
      row[kColFullPath] = u"/music/" + row[kColFileName];
      window->Model().list().Append(row);
    }
  }

  void Focus(int row) {
    window->ListView->selectionModel()->setCurrentIndex(
        row < 0 ? QModelIndex() : window->Model().index(row, 0), QItemSelectionModel::NoUpdate);
  }

  test::TempDir dir;
  test::FakePrompt prompt;
  std::unique_ptr<CodePage> codePage;
  QString saveAnswer;
  QList<FileDialogSpec> saveShown;
  std::unique_ptr<TID6_MAIN> window;
};

QStringList LabelTexts(const TID6_FRM& d) {
  return {d.Label1->text(), d.Label2->text(), d.Label3->text(), d.Label4->text(),
          d.Label5->text()};
}

QStringList BoxTexts(const TID6_FRM& d) {
  return {d.E_dumper->text(), d.E_dumpdate->text(), d.E_maker->text(), d.E_gametitle->text(),
          d.E_songnum->text()};
}

void SetBoxes(TID6_FRM& d, const QStringList& texts) {
  QLineEdit* boxes[] = {d.E_dumper, d.E_dumpdate, d.E_maker, d.E_gametitle, d.E_songnum};
  for (int i = 0; i < 5; ++i) boxes[i]->setText(texts[i]);
}

}  // namespace

class FrmDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void theDialogHoldsItsControls() {
    Harness h;
    h.AddRows(1);
    TID6_FRM d(*h.window, 0);
    QCOMPARE(d.windowTitle(), QStringLiteral("FRM作成"));
    QCOMPARE(d.size(), QSize(299, 218));
    QCOMPARE(d.RG->title(), QStringLiteral("出力形式"));
    QCOMPARE(d.RGItem(0)->text(), QStringLiteral("日本仕様"));
    QCOMPARE(d.RGItem(1)->text(), QStringLiteral("本家仕様"));
    QVERIFY(d.RGItem(0)->isChecked());
    QCOMPARE(d.Layout(), kFrmJapaneseLayout);
    QCOMPARE(LabelTexts(d), kJapaneseLabels);
    QCOMPARE(d.B_Ok->text(), QStringLiteral("作成"));
    QCOMPARE(d.B_Close->text(), QStringLiteral("キャンセル"));

    const struct {
      const char* name;
      QRect place;
    } places[] = {
        {"RG", {80, 8, 185, 41}},          {"E_dumper", {77, 56, 212, 22}},
        {"E_dumpdate", {77, 80, 124, 22}}, {"E_maker", {77, 104, 212, 22}},
        {"E_gametitle", {77, 128, 212, 22}}, {"E_songnum", {77, 152, 121, 22}},
        {"B_Ok", {64, 184, 75, 25}},       {"B_Close", {168, 184, 75, 25}},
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
      QCOMPARE(label->geometry().right() + 1, 71);
      QCOMPARE(label->y(), labelTops[i]);
      QVERIFY(label->alignment() & Qt::AlignRight);
    }
    // The two items stand side by side.
    d.RG->layout()->activate();
    QCOMPARE(d.RGItem(0)->y(), d.RGItem(1)->y());
    QVERIFY(d.RGItem(1)->x() > d.RGItem(0)->geometry().right());
  }

  void theFocusRunsThroughTheBoxesInOrder() {
    Harness h;
    h.AddRows(1);
    TID6_FRM d(*h.window, 0);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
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
    QTest::newRow("xid6 present") << "○" << "2019/05/11"
                                  << QStringList{"XD", "2019/05/11", "XG"};
    QTest::newRow("xid6 not marked") << "" << "2019/05/11"
                                     << QStringList{"ID", "2019/05/11", "IG"};
    QTest::newRow("no xid6 date") << "○" << "" << QStringList{"XD", "2001/02/03", "XG"};
  }
  void theBoxesArePrefilledFromTheFocusedRow() {
    QFETCH(QString, marker);
    QFETCH(QString, xid6Date);
    QFETCH(QStringList, expected);
    Harness h;
    h.AddRows(12);
    TagListModel& m = h.window->Model();
    m.list().SetText(5, kColXid6Valid, ToU16(marker));
    m.list().SetText(5, kColXid6Dumper, u"XD");
    m.list().SetText(5, kColId6Dumper, u"ID");
    m.list().SetText(5, kColXid6DumpDate, ToU16(xid6Date));
    m.list().SetText(5, kColId6DumpDate, u"2001/02/03");
    m.list().SetText(5, kColXid6GameTitle, u"XG");
    m.list().SetText(5, kColId6GameTitle, u"IG");

    TID6_FRM d(*h.window, 5);
    QCOMPARE(BoxTexts(d), (QStringList{expected[0], expected[1], "", expected[2], "12"}));
  }

  void aLayoutChangeRelabelsAndKeepsTheBoxes() {
    Harness h;
    h.AddRows(12);
    TID6_FRM d(*h.window, 0);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.E_maker->setText(QStringLiteral("完全"));
    const QStringList boxes = BoxTexts(d);
    QCOMPARE(boxes[4], QStringLiteral("12"));

    QTest::mouseClick(d.RGItem(1), Qt::LeftButton);
    QCOMPARE(d.Layout(), kFrmOriginalLayout);
    QCOMPARE(LabelTexts(d), kOriginalLabels);
    QCOMPARE(BoxTexts(d), boxes);

    QTest::mouseClick(d.RGItem(0), Qt::LeftButton);
    QCOMPARE(LabelTexts(d), kJapaneseLabels);
    QCOMPARE(BoxTexts(d), boxes);
  }

  void aWriteGivesTheLayoutsLinesAndCloses_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("lines");
    const QStringList boxes{"作者", "2019/05/11", "", "ゲーム🎵", "12"};
    QTest::newRow("日本仕様") << 0 << "日本仕様FRM (*.frm)|*.frm" << boxes;
    QTest::newRow("本家仕様") << 1 << "本家仕様FRM (*.frm)|*.frm"
                              << QStringList{"12", "ゲーム🎵", "", "2019/05/11", "作者"};
  }
  void aWriteGivesTheLayoutsLinesAndCloses() {
    QFETCH(int, layout);
    QFETCH(QString, filter);
    QFETCH(QStringList, lines);
    Harness h;
    h.AddRows(1);
    TID6_FRM d(*h.window, 0);
    d.show();
    SetBoxes(d, {"作者", "2019/05/11", "", "ゲーム🎵", "12"});
    d.RGItem(layout)->click();
    QSignalSpy finished(&d, &QDialog::finished);
    const fs::path file = h.dir.path() / "out" / "set.frm";
    fs::create_directories(file.parent_path());
    h.saveAnswer = PathQString(file);

    d.B_Ok->click();

    QCOMPARE(h.saveShown.size(), 1);
    QCOMPARE(h.saveShown[0].title, QStringLiteral("FRM出力"));
    QCOMPARE(h.saveShown[0].defaultSuffix, QStringLiteral("frm"));
    QCOMPARE(h.saveShown[0].filter, filter);
    QCOMPARE(h.saveShown[0].directory, QStringLiteral("/save/"));

    std::string expected;
    for (const QString& line : lines) expected += h.codePage->Encode(ToU16(line)) + "\r\n";
    QVERIFY(expected.find("?") != std::string::npos);  // 🎵 is not in the code page
    const test::Bytes written = test::ReadAll(file);
    QCOMPARE(std::string(written.begin(), written.end()), expected);

    QCOMPARE(h.window->SaveDialog.directory,
             QDir::toNativeSeparators(PathQString(file.parent_path()) + "/"));
    QCOMPARE(h.window->OpenDialog.directory, QStringLiteral("/open/"));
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
    TID6_FRM d(*h.window, 0);
    d.show();
    SetBoxes(d, {"A", "B", "C", "D", "E"});
    d.RGItem(1)->click();
    QSignalSpy finished(&d, &QDialog::finished);
    const fs::path file = h.dir.path() / "missing" / "set.frm";
    if (!cancel) h.saveAnswer = PathQString(file);

    d.B_Ok->click();

    QCOMPARE(h.saveShown.size(), 1);
    QVERIFY(d.isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(BoxTexts(d), (QStringList{"A", "B", "C", "D", "E"}));
    QCOMPARE(d.Layout(), kFrmOriginalLayout);
    QCOMPARE(h.window->SaveDialog.directory, QStringLiteral("/save/"));
    QVERIFY(!fs::exists(h.dir.path() / "missing"));
    if (cancel) {
      QVERIFY(h.prompt.failures.isEmpty());
    } else {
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
    QTest::newRow("Return on the cancel button") << "B_Close" << int(Qt::Key_Return) << true;
    QTest::newRow("Return on a layout item") << "RG_Item1" << int(Qt::Key_Return) << true;
    QTest::newRow("Esc in a box") << "E_gametitle" << int(Qt::Key_Escape) << false;
    QTest::newRow("Esc on the create button") << "B_Ok" << int(Qt::Key_Escape) << false;
  }
  void enterCreatesAndEscapeCloses() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, creates);
    Harness h;
    h.AddRows(2);
    TID6_FRM d(*h.window, 0);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto* target = d.findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    QSignalSpy finished(&d, &QDialog::finished);
    const fs::path file = h.dir.path() / "set.frm";
    h.saveAnswer = PathQString(file);

    QTest::keyClick(target, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

    QCOMPARE(h.saveShown.size(), creates ? 1 : 0);
    QCOMPARE(fs::exists(file), creates);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!d.isVisible());
  }

  void theCommandNeedsAFocusedRow() {
    Harness h;
    h.AddRows(3);
    h.Focus(-1);
    bool opened = false;
    test::WithModal([&] { h.window->findChild<QAction*>("S_SaveFRM")->trigger(); },
              [&](QWidget*) { opened = true; });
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
    h.window->S_TopClick();
    h.Focus(1);

    QPointer<TID6_FRM> seen;
    QPoint place;
    QString game;
    bool modal = false;
    test::WithModal([&] { h.window->S_SaveFRMClick(); },
              [&](QWidget* w) {
                seen = qobject_cast<TID6_FRM*>(w);
                if (!seen) return;
                modal = seen->isModal();
                place = seen->pos();
                game = seen->E_gametitle->text();
                seen->B_Close->click();
              });

    QVERIFY(modal);
    QCOMPARE(place, h.window->pos());
    QCOMPARE(game, QStringLiteral("Game"));
    QVERIFY(seen.isNull());  // destroyed once closed
    QVERIFY(h.window->S_Top->isChecked());
  }

  void aMovedDialogSnapsToTheScreenEdge() {
    Harness h;
    h.AddRows(1);
    h.window->show();  // the snapper exists from the first showing
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    QVERIFY(h.window->Snapper());
    TID6_FRM d(*h.window, 0);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));

    // As the window system reports a drag by the user.
    for (const QPoint step : {QPoint(200, 150), QPoint(100, 150), QPoint(6, 150)}) {
      d.windowHandle()->setFramePosition(step);
      QTest::qWait(40);
    }
    QTRY_COMPARE(d.frameGeometry().topLeft(), QPoint(0, 150));
  }
};

}  // namespace quenda

QTEST_MAIN(quenda::FrmDialogTest)
#include "frm_dialog_test.moc"
