// The find dialog on the offscreen platform: its controls, which of them a
// mode offers, the query it hands back on OK and none on Cancel, and the
// query it opens on.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>
#include <optional>
#include <stdexcept>

#include "components/qt_text.h"
#include "components/radio_group.h"
#include "dialogs/find_dialog.h"
#include "gui_support.h"
#include "tags/columns.h"
#include "tags/find.h"

// Registers FindMode with the meta-type system so that it can be a QTest data column, used by
// addColumn<FindMode> and QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(quenda::FindMode)

namespace quenda {
namespace {

// The note the tests expect when a mode that needs text has an empty box. With this note shown, OK
// is disabled, as in the "matches nothing" and "contains nothing" rows.
const QString kNoText = QStringLiteral("検索する文字を入力してください");
// The note the tests expect when Differs is pointed at a column with no ID666/xid6 counterpart,
// such as the file name or the xid6 fade. OK is disabled while it shows.
const QString kNoPair = QStringLiteral("この列はID666とxid6の両方にある項目ではありません");

// The combo item of a column: every column first, then the table's.
int ComboItem(int column) {
  // Table columns sit one item below their number because item 0 is every column. For example,
  // column 0 is item 1 and kAllColumns is item 0; any value other than kAllColumns is shifted by
  // one, including values outside the table.
  return column == kAllColumns ? 0 : column + 1;
}

// Extends the shared harness, which supplies window. The same harness serves both the non-modal
// Dialog() and the modal Ask().
struct Harness : test::Harness {
  // A dialog over the window, shown without the modal loop.
  TID6_FIND& Dialog() {
    // Assigning the member destroys any earlier dialog, so each call builds a fresh one from the
    // window's context. That is how the last-accepted-query test sees what a new dialog opens on.
    dialog = std::make_unique<TID6_FIND>(window->Context(), window.get());
    dialog->show();
    // QVERIFY cannot be used in a function that returns a reference, so a throw fails the test
    // instead if the dialog is never exposed.
    if (!QTest::qWaitForWindowExposed(dialog.get())) throw std::runtime_error("not exposed");
    return *dialog;
  }

  // Opens a dialog modally as the window will, lets act drive it and
  // returns what it answered.
  std::optional<FindQuery> Ask(const std::function<void(TID6_FIND&)>& act) {
    // A local dialog kept apart from the dialog member, so Ask never touches what Dialog() last
    // built.
    TID6_FIND d(window->Context(), window.get());
    std::optional<FindQuery> answer;
    // answer is captured by reference and stays empty unless Ask() returns a query. act is handed
    // the local dialog rather than the widget that the callback receives.
    test::WithModal([&] { answer = d.Ask(); }, [&](QWidget*) { act(d); });
    return answer;
  }

  // Null until Dialog() is first called; replaced on every later call.
  std::unique_ptr<TID6_FIND> dialog;
};

QLineEdit* Text(const QWidget& d) {
  return test::Find<QLineEdit>(d, "E_Text");
}
QComboBox* Columns(const QWidget& d) {
  return test::Find<QComboBox>(d, "CB_Column");
}
RadioGroup* Modes(const QWidget& d) {
  return test::Find<RadioGroup>(d, "RG_Mode");
}
QPushButton* Ok(const QWidget& d) {
  return test::Find<QPushButton>(d, "B_Ok");
}
QPushButton* Cancel(const QWidget& d) {
  return test::Find<QPushButton>(d, "B_Cancel");
}
QLabel* Note(const QWidget& d) {
  return test::Find<QLabel>(d, "L_Note");
}

// What the user does: picks a mode and a column, and types text over what
// the box holds where the box is offered.
void Fill(TID6_FIND& d, FindMode mode, int column, const QString& text) {
  // The radio item index is the mode's integer value, so the group's items must follow FindMode's
  // order.
  QRadioButton* item = Modes(d)->Item(static_cast<int>(mode));
  QVERIFY(item);
  // On the indicator: the item is wider than what takes a click.
  QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
  QCOMPARE(Modes(d)->ItemIndex(), static_cast<int>(mode));
  // No range check is made here: the column goes straight through ComboItem, so the caller must
  // pass kAllColumns or a table column.
  Columns(d)->setCurrentIndex(ComboItem(column));
  // When the chosen mode greys the box, no text is typed and the earlier text stays. The "kept",
  // "before" and "ゲーム" expectations rely on this.
  if (Text(d)->isEnabled()) {
    Text(d)->setFocus();
    Text(d)->selectAll();
    // selectAll followed by del empties the box, so the inserted text replaces rather than appends
    // to what was there.
    Text(d)->del();
    // insert() takes characters that no key sends.
    Text(d)->insert(text);
  }
}

}  // namespace

class FindDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // First: the query the process accepts last is what later dialogs open on.
  void theFirstDialogOpensOnContainsInEveryColumn() {
    Harness h;
    TID6_FIND& d = h.Dialog();
    QCOMPARE(d.windowTitle(), QStringLiteral("検索して選択"));
    // The default query is an empty text over every column in Contains mode. Because the text is
    // empty, OK starts disabled and the no-text note shows.
    QCOMPARE(d.Query(), (FindQuery{u"", kAllColumns, FindMode::Contains}));
    QVERIFY(Text(d)->isEnabled());
    QVERIFY(Text(d)->hasFocus());
    QVERIFY(!Ok(d)->isEnabled());
    QCOMPARE(Note(d)->text(), kNoText);
  }

  void theControlsOfferEveryColumnAndMode() {
    Harness h;
    TID6_FIND& d = h.Dialog();
    // One more item than kColumnCount because of the leading every-column entry.
    QCOMPARE(Columns(d)->count(), kColumnCount + 1);
    QCOMPARE(Columns(d)->itemText(0), QStringLiteral("すべての列"));
    for (int c = 0; c < kColumnCount; ++c)
      QCOMPARE(Columns(d)->itemText(ComboItem(c)), ToQString(Column(c).caption));
    QCOMPARE(Modes(d)->title(), QStringLiteral("検索方法"));
    // Four modes, listed in the same order as the FindMode values that Fill clicks by index.
    QCOMPARE(Modes(d)->Count(), 4);
    const QStringList modes{QStringLiteral("一致する"), QStringLiteral("含む"),
                            QStringLiteral("空欄"), QStringLiteral("ID666とxid6で異なる")};
    for (int i = 0; i < modes.size(); ++i) QCOMPARE(Modes(d)->Item(i)->text(), modes[i]);
    QCOMPARE(test::Find<QLabel>(d, "L_Text")->text(), QStringLiteral("検索する文字"));
    QCOMPARE(test::Find<QLabel>(d, "L_Column")->text(), QStringLiteral("対象の列"));
    QCOMPARE(Ok(d)->text(), QStringLiteral("選択"));
    QCOMPARE(Cancel(d)->text(), QStringLiteral("キャンセル"));
  }

  void eachModeOffersWhatItNeeds_data() {
    QTest::addColumn<FindMode>("mode");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("textOffered");
    QTest::addColumn<QString>("note");  // empty: OK offered
    // The song title column is treated as an ordinary column for the modes that do not depend on
    // pairs.
    const int title = kColId6SongTitle;
    QTest::newRow("matches a text") << FindMode::Matches << title << "abc" << true << "";
    QTest::newRow("matches nothing") << FindMode::Matches << title << "" << true << kNoText;
    QTest::newRow("contains a text") << FindMode::Contains << kAllColumns << "曲" << true << "";
    QTest::newRow("contains nothing") << FindMode::Contains << title << "" << true << kNoText;
    QTest::newRow("empty, no text needed") << FindMode::Empty << title << "" << false << "";
    QTest::newRow("differs in every pair") << FindMode::Differs << kAllColumns << "" << false << "";
    // A pair may be chosen from either side; picking the xid6 comment is accepted just as the
    // ID666 one would be.
    QTest::newRow("differs in a pair, from its xid6 side")
        << FindMode::Differs << static_cast<int>(kColXid6Comment) << "" << false << "";
    QTest::newRow("differs in a column of no pair")
        << FindMode::Differs << static_cast<int>(kColFileName) << "" << false << kNoPair;
    QTest::newRow("the fades are no pair")
        << FindMode::Differs << static_cast<int>(kColXid6Fade) << "" << false << kNoPair;
  }
  void eachModeOffersWhatItNeeds() {
    QFETCH(FindMode, mode);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, textOffered);
    QFETCH(QString, note);
    Harness h;
    TID6_FIND& d = h.Dialog();
    // From a mode that offers the box, with a text in it.
    Fill(d, FindMode::Contains, kAllColumns, QStringLiteral("kept"));
    Fill(d, mode, column, text);
    QCOMPARE(Text(d)->isEnabled(), textOffered);
    QCOMPARE(test::Find<QLabel>(d, "L_Text")->isEnabled(), textOffered);
    if (!textOffered) QCOMPARE(Text(d)->text(), QStringLiteral("kept"));
    QCOMPARE(Note(d)->text(), note);
    // OK is offered exactly when no note is shown; every row ties the button to an empty note.
    QCOMPARE(Ok(d)->isEnabled(), note.isEmpty());

    // Back to a mode with a text: the box is offered again, as it was.
    Fill(d, FindMode::Contains, kAllColumns, QStringLiteral("again"));
    QVERIFY(Text(d)->isEnabled());
    QVERIFY(Ok(d)->isEnabled());
    QVERIFY(Note(d)->text().isEmpty());
  }

  void okHandsBackTheQuery_data() {
    QTest::addColumn<FindMode>("mode");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expectedText");  // what the query holds
    QTest::newRow("matches in a column")
        << FindMode::Matches << static_cast<int>(kColXid6Artist) << "作曲者A"
        << "作曲者A";
    QTest::newRow("contains in every column") << FindMode::Contains << kAllColumns << "Song"
                                              << "Song";
    QTest::newRow("the last column")
        << FindMode::Contains << static_cast<int>(kColFullPath) << "/set"
        << "/set";
    // Fill skips the greyed box for Empty, so the query still carries "before" from the first
    // Fill, not the empty text of the row.
    QTest::newRow("empty keeps the box's text")
        << FindMode::Empty << static_cast<int>(kColId6Comment) << ""
        << "before";
    QTest::newRow("differs") << FindMode::Differs << static_cast<int>(kColId6Emulator) << ""
                             << "before";
  }
  void okHandsBackTheQuery() {
    QFETCH(FindMode, mode);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, expectedText);
    Harness h;
    const auto answer = h.Ask([&](TID6_FIND& d) {
      Fill(d, FindMode::Contains, kAllColumns, QStringLiteral("before"));
      Fill(d, mode, column, text);
      QTest::mouseClick(Ok(d), Qt::LeftButton);
    });
    QVERIFY(answer.has_value());
    // The column is handed back unchanged, including kColFullPath as the last table column.
    QCOMPARE(*answer, (FindQuery{ToU16(expectedText), column, mode}));
  }

  void enterHandsBackTheQueryOnlyWhenOkIsOffered() {
    Harness h;
    auto answer = h.Ask([](TID6_FIND& d) {
      Fill(d, FindMode::Matches, kColId6Artist, QStringLiteral("x"));
      // Return in the box accepts, because OK is offered for a non-empty Matches text.
      QTest::keyClick(Text(d), Qt::Key_Return);
    });
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, (FindQuery{u"x", kColId6Artist, FindMode::Matches}));

    bool stayed = false;
    answer = h.Ask([&stayed](TID6_FIND& d) {
      // Differs on the file name shows the no-pair note. Neither Return on the combo nor a direct
      // accept() closes the dialog, so Ask answers nothing.
      Fill(d, FindMode::Differs, kColFileName, QString());
      QTest::keyClick(Columns(d), Qt::Key_Return);
      d.accept();
      stayed = d.isVisible();
    });
    QVERIFY(stayed);
    QVERIFY(!answer.has_value());
  }

  void cancelHandsBackNothing() {
    Harness h;
    // Cancel by button and, below, by Escape both leave the answer empty even with a valid
    // Contains text.
    QVERIFY(!h.Ask([](TID6_FIND& d) {
                Fill(d, FindMode::Contains, kAllColumns, QStringLiteral("x"));
                QTest::mouseClick(Cancel(d), Qt::LeftButton);
              }).has_value());
    QVERIFY(!h.Ask([](TID6_FIND& d) {
                Fill(d, FindMode::Contains, kAllColumns, QStringLiteral("x"));
                QTest::keyClick(Text(d), Qt::Key_Escape);
              }).has_value());
  }

  void theNextDialogOpensOnTheQueryLastAccepted() {
    Harness h;
    const FindQuery accepted{u"ゲーム", kColXid6GameTitle, FindMode::Matches};
    QVERIFY(h.Ask([](TID6_FIND& d) {
               Fill(d, FindMode::Matches, kColXid6GameTitle, QStringLiteral("ゲーム"));
               QTest::mouseClick(Ok(d), Qt::LeftButton);
             }).has_value());
    // A new dialog opens on the last accepted query, with the combo on the matching caption and
    // the box text selected.
    QCOMPARE(h.Dialog().Query(), accepted);
    QCOMPARE(Columns(*h.dialog)->currentText(), QStringLiteral("XID6:ゲーム名"));
    QVERIFY(Text(*h.dialog)->hasSelectedText());

    // A cancelled dialog changes nothing of it.
    QVERIFY(!h.Ask([](TID6_FIND& d) {
                // A cancelled Empty query over the file name leaves the stored query as accepted.
                Fill(d, FindMode::Empty, kColFileName, QString());
                QTest::mouseClick(Cancel(d), Qt::LeftButton);
              }).has_value());
    QCOMPARE(h.Dialog().Query(), accepted);

    // A query with a mode that needs no text opens with the box greyed.
    QVERIFY(h.Ask([](TID6_FIND& d) {
               // The dialog opens on Matches "ゲーム". Choosing Differs greys the box before Fill
               // would type, so the accepted query keeps "ゲーム" alongside Differs and every column.
               Fill(d, FindMode::Differs, kAllColumns, QString());
               QTest::mouseClick(Ok(d), Qt::LeftButton);
             }).has_value());
    QVERIFY(!Text(h.Dialog())->isEnabled());
    QCOMPARE(h.dialog->Query(), (FindQuery{u"ゲーム", kAllColumns, FindMode::Differs}));
  }

  void aColumnOutsideTheTableSetsEveryColumn() {
    Harness h;
    TID6_FIND& d = h.Dialog();
    // kColumnCount is one past the last table column. SetQuery maps it to kAllColumns, which is
    // combo item 0.
    d.SetQuery({u"x", kColumnCount, FindMode::Contains});
    QCOMPARE(d.Query(), (FindQuery{u"x", kAllColumns, FindMode::Contains}));
    QCOMPARE(Columns(d)->currentIndex(), 0);
  }
};

}  // namespace quenda

// QTEST_MAIN supplies main() and runs each private slot as a test; the .moc include is needed
// because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(quenda::FindDialogTest)
#include "find_dialog_test.moc"
