/*
 * Drives the tag edit dialog through a test harness window. Each test adds rows of column texts,
 * opens the dialog on one row, sets controls by object name the way a user would, and compares
 * control states, the row's cells and its tick against table-driven expectations. Rows are built
 * by applying "column=text" strings onto a blank row that has both presence markers, and are read
 * back as such strings, so a failed comparison names the column. Harness::Open must run after the
 * rows are added and before Find, Set, Type, State or Click, since each of these looks controls up
 * inside the dialog it creates.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/main_window.h"
#include "components/radio_group.h"
#include "components/tag_list_model.h"
#include "dialogs/edit_dialog.h"
#include "gui_support.h"
#include "spc_image.h"
#include "tags/write_back.h"
#include "text/codepage.h"

namespace quenda {
namespace {

namespace fs = std::filesystem;

// The exact text the clear command must put to the user; both the Clear button and Ctrl+Delete are
// checked against it.
const QString kClearQuestion = QStringLiteral("入力内容を初期化します\nよろしいですか?");

// A row with both blocks present and nothing else, named name.
RowTexts BlankRow(const QString& name) {
  // Every other column stays empty, so the tests that open this row expect empty boxes, a total of
  // 00:00:00 and no radio item chosen.
  RowTexts row;
  row[kColFileName] = ToU16(name);
  // The path is never opened; storedRowWritesIntoItsFile, the test that writes a file, takes its
  // row from OpenPaths instead.
  row[kColFullPath] = u"/music/" + ToU16(name);
  row[kColId6Valid] = kPresenceMarker;
  row[kColXid6Valid] = kPresenceMarker;
  return row;
}

// What a store from reset controls writes: both markers and no muted voice.
RowTexts StoredBlank(const QString& name) {
  // Storing a blank form writes the mute column as eight dashes, one per voice with none ticked,
  // where the loaded blank had it empty. Expected rows after B_Write therefore start from this
  // rather than from BlankRow.
  RowTexts row = BlankRow(name);
  row[kColXid6Mute] = u"--------";
  return row;
}

// "column=text" pairs, as the tables give them.
void Apply(RowTexts& row, const QStringList& cells) {
  // Each cell must hold '='. The text before the first '=' is the column number and everything
  // after it becomes the cell, so "7=2019/05/11" sets column 7 and "12=" empties column 12.
  for (const QString& cell : cells) {
    const qsizetype eq = cell.indexOf(QLatin1Char('='));
    row[static_cast<std::size_t>(cell.left(eq).toInt())] = ToU16(cell.mid(eq + 1));
  }
}

// A row as "column=text" items, so a failed comparison names the column.
QStringList Cells(const PackedTexts& row) {
  QStringList cells;
  // Every column from 0 to kColumnCount-1 is listed, empty ones included, so a write to an
  // unexpected column also shows as a mismatch.
  for (int c = 0; c < kColumnCount; ++c) {
    cells << QString::number(c) + QLatin1Char('=') + ToQString(row[static_cast<std::size_t>(c)]);
  }
  return cells;
}

// The main window with rows of the test's making, and the dialog on it.
struct Harness : test::Harness {
  // Rows are named r0.spc, r1.spc and so on; window titles and expectations such as
  // StoredBlank("r0.spc") rely on these names.
  void AddRows(int count) {
    for (int i = 0; i < count; ++i) AddRow(BlankRow(QStringLiteral("r%1.spc").arg(i)));
  }

  // The dialog as the command shows it, without the modal loop, on row.
  TID6_EDIT& Open(int row) {
    // Focus picks the row the dialog opens on. The today callback reads the member each time it is
    // called, so a test may change today at any point before pressing a date button.
    Focus(row);
    EditDialogOptions options;
    options.today = [this] { return today; };
    // Assigning destroys any dialog an earlier Open made. show() rather than exec() lets the test
    // go on while the dialog is up.
    dialog = std::make_unique<TID6_EDIT>(window->Context(), window.get(), options);
    dialog->show();
    return *dialog;
  }

  // Looks a control up by object name inside the current dialog, so Open must have run first.
  template <typename T>
  T* Find(const QString& name) const {
    return test::Find<T>(*dialog, name);
  }

  // Types text into a box as the user would, replacing what it held.
  void Type(const QString& name, const QString& text) {
    auto* box = Find<QLineEdit>(name);
    // Selecting everything first makes the typed text replace the old text instead of being
    // inserted at the cursor. For an empty text a Backspace deletes the selection, since typing an
    // empty string would change nothing.
    box->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(box, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(box, text);
    }
  }

  // "name=value": a box gets value typed, a check box is ticked for 1, a
  // radio group gets item value chosen.
  void Set(const QString& setting) {
    // Splits at the first '='. The value may be empty, as in "E_XID6_loopcount=", which empties
    // the box.
    const qsizetype eq = setting.indexOf(QLatin1Char('='));
    const QString name = setting.left(eq);
    const QString value = setting.mid(eq + 1);
    // The kind of control decides what the value means: line edits get keystrokes, so their length
    // limit and change handling apply; check boxes are set directly; radio groups take an item
    // index.
    QObject* control = dialog->findChild<QObject*>(name);
    if (qobject_cast<QLineEdit*>(control)) {
      Type(name, value);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
      // Any value other than "1" unticks, so "0" clears a hold.
      check->setChecked(value == QLatin1String("1"));
    } else if (auto* group = qobject_cast<RadioGroup*>(control)) {
      // toInt gives 0 for a value that is not a number, so such a value chooses the first item.
      group->SetItemIndex(value.toInt());
    } else {
      // An unknown name throws instead of being ignored, so a misspelt name in a table cannot pass
      // unnoticed.
      throw std::runtime_error("no control " + name.toStdString());
    }
  }
  // Settings apply in list order, and later ones see the effects of earlier ones, such as length
  // boxes corrected as they change.
  void SetAll(const QStringList& settings) {
    for (const QString& s : settings) Set(s);
  }

  // The state of a control in the form Set takes.
  QString State(const QString& name) const {
    // Returns the forms Set takes: the box text, "1" or "0" for a check box, and the chosen item
    // index for a radio group, which the tests expect as "-1" while none is chosen.
    QObject* control = dialog->findChild<QObject*>(name);
    if (auto* box = qobject_cast<QLineEdit*>(control)) return box->text();
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
      return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (auto* group = qobject_cast<RadioGroup*>(control))
      return QString::number(group->ItemIndex());
    throw std::runtime_error("no control " + name.toStdString());
  }
  // "name=value" for each of names, to compare with a table's expectation.
  QStringList States(const QStringList& settings) const {
    QStringList out;
    for (const QString& s : settings) {
      // Only the name part of each item is used, and its value is replaced by the control's state,
      // so comparing States(expected) with expected checks every named control at once.
      const QString name = s.left(s.indexOf(QLatin1Char('=')));
      out << name + QLatin1Char('=') + State(name);
    }
    return out;
  }

  // QAbstractButton::click emits the button's signals as a click does, and needs neither the mouse
  // nor the dialog to have focus.
  void Click(const QString& name) { Find<QPushButton>(name)->click(); }

  // The dialog from the last Open; null until then.
  std::unique_ptr<TID6_EDIT> dialog;
  // The date the dialog's today callback returns; the date buttons are expected to fill in 2019, 5
  // and 11 from it.
  Date today{2019, 5, 11};
};

// Converts a cell for comparison with QString literals.
QString Text(std::u16string_view text) {
  return ToQString(text);
}

// Every Tab stop of the dialog, in the order Tab reaches them from the
// first: each group's left column top to bottom, then its right column,
// then the buttons below the groups. A radio group stands by its name.
const QStringList kTabStops{
    "C_ID666_tagexists", "E_ID666_songtitle", "E_ID666_gametitle", "E_ID666_artist",
    "E_ID666_dumper", "E_ID666_dumpdate_y", "E_ID666_dumpdate_m", "E_ID666_dumpdate_d",
    "B_ID666_CalcDate", "E_ID666_comment", "E_ID666_songtime", "E_ID666_fadelength",
    "RG_ID666_emulator", "RG_ID666_tagformat", "B_ID6_ToXID6", "B_ID6_ToXID6OR",
    "C_XID6_tagxid6exists", "E_XID6_songtitle", "E_XID6_gametitle", "E_XID6_artist",
    "E_XID6_dumper", "E_XID6_dumpdate_y", "E_XID6_dumpdate_m", "E_XID6_dumpdate_d",
    "B_XID6_CalcDate", "E_XID6_comment", "E_XID6_osttitle", "E_XID6_publisher",
    "E_XID6_introduction_len_h", "E_XID6_introduction_len_m", "E_XID6_introduction_len_s",
    "E_XID6_loop_len_h", "E_XID6_loop_len_m", "E_XID6_loop_len_s", "E_XID6_loopcount",
    "E_XID6_end_len_h", "E_XID6_end_len_m", "E_XID6_end_len_s", "E_XID6_fade_len_s",
    "C_XID6_channeldis1", "C_XID6_channeldis2", "C_XID6_channeldis3", "C_XID6_channeldis4",
    "C_XID6_channeldis5", "C_XID6_channeldis6", "C_XID6_channeldis7", "C_XID6_channeldis8",
    "RG_XID6_emulator", "E_XID6_copyrightyear", "E_XID6_ostdisc", "E_XID6_osttrack",
    "E_XID6_osttrack_opt", "E_XID6_amp", "B_XID6_CalcAmp", "B_XID6_ToID666", "B_XID6_ToID666OR",
    "B_Write", "B_Clear", "B_Down", "B_Up", "B_Close"};

// A control as the Tab stops name it: a radio item by its group.
QWidget* Stop(QWidget* w) {
  // The focused widget is a single radio button, but kTabStops names whole groups. A radio button
  // whose parent is a RadioGroup is therefore reported as that group.
  if (w && qobject_cast<QRadioButton*>(w) && qobject_cast<RadioGroup*>(w->parentWidget())) {
    return w->parentWidget();
  }
  return w;
}
QString StopName(QWidget* w) {
  w = Stop(w);
  // A null focus gives "(none)", so a walk that loses focus shows up as a name mismatch instead of
  // a crash.
  return w ? w->objectName() : QStringLiteral("(none)");
}

// Presses key with modifiers on the control with the focus; the name of the
// stop that has it afterwards.
QString Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Sends the key to whatever holds focus at that moment, so consecutive presses follow the focus
  // as Tab moves it.
  QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  return StopName(QApplication::focusWidget());
}

// Tests grouped by topic; each one builds its own Harness, so no state carries from one test to
// the next.
class EditDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // -------------------------------------------------------------------------
  // The form

  void boxesHaveTheirNameGroupAndLength_data() {
    // Each row gives a box, the group box that must be its parent, its character limit, and
    // whether input methods are switched off for it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("imeOff");
    auto row = [](const char* name, const char* group, int max, bool imeOff) {
      QTest::newRow(name) << name << group << max << imeOff;
    };
    // The four ID666 text fields share a 32-character limit; the dumper allows 16.
    for (const char* n :
         {"E_ID666_songtitle", "E_ID666_gametitle", "E_ID666_artist", "E_ID666_comment"}) {
      row(n, "GB_ID666", 32, false);
    }
    row("E_ID666_dumper", "GB_ID666", 16, false);
    row("E_ID666_dumpdate_y", "GB_ID666", 4, true);
    row("E_ID666_dumpdate_m", "GB_ID666", 2, true);
    row("E_ID666_dumpdate_d", "GB_ID666", 2, true);
    row("E_ID666_songtime", "GB_ID666", 3, true);
    row("E_ID666_fadelength", "GB_ID666", 5, true);
    // Each XID6 text field allows 255 characters.
    for (const char* n : {"E_XID6_songtitle", "E_XID6_gametitle", "E_XID6_artist", "E_XID6_dumper",
                          "E_XID6_comment", "E_XID6_osttitle", "E_XID6_publisher"}) {
      row(n, "GB_XID6", 255, false);
    }
    row("E_XID6_dumpdate_y", "GB_XID6", 4, true);
    row("E_XID6_dumpdate_m", "GB_XID6", 2, true);
    row("E_XID6_dumpdate_d", "GB_XID6", 2, true);
    row("E_XID6_copyrightyear", "GB_XID6", 4, true);
    row("E_XID6_ostdisc", "GB_XID6", 2, true);
    row("E_XID6_osttrack", "GB_XID6", 2, true);
    row("E_XID6_osttrack_opt", "GB_XID6", 1, true);
    // The hour, minute and second parts of each length, the loop count and the fade seconds each
    // take two characters.
    for (const char* n :
         {"E_XID6_introduction_len_h", "E_XID6_introduction_len_m", "E_XID6_introduction_len_s",
          "E_XID6_loop_len_h", "E_XID6_loop_len_m", "E_XID6_loop_len_s", "E_XID6_loopcount",
          "E_XID6_end_len_h", "E_XID6_end_len_m", "E_XID6_end_len_s", "E_XID6_fade_len_s"}) {
      row(n, "GB_XID6", 2, true);
    }
    row("E_XID6_amp", "GB_XID6", 7, true);
  }
  void boxesHaveTheirNameGroupAndLength() {
    QFETCH(QString, name);
    QFETCH(QString, group);
    QFETCH(int, maxLength);
    QFETCH(bool, imeOff);
    Harness h;
    h.AddRows(1);
    h.Open(0);
    auto* box = h.Find<QLineEdit>(name);
    // The direct parent widget must be the group box itself, so a box nested in another container
    // would fail.
    QCOMPARE(box->parentWidget()->objectName(), group);
    QCOMPARE(box->maxLength(), maxLength);
    // The widget attribute and the input hint are checked separately, and each must agree with
    // imeOff.
    QCOMPARE(box->testAttribute(Qt::WA_InputMethodEnabled), !imeOff);
    QCOMPARE(box->inputMethodHints().testFlag(Qt::ImhLatinOnly), imeOff);
  }

  void otherControlsHaveTheirCaptionAndGroup_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("caption");
    auto row = [](const char* name, const char* parent, const QString& caption) {
      QTest::newRow(name) << name << parent << caption;
    };
    row("GB_ID666", "ID6_EDIT", "ID666");
    row("GB_XID6", "ID6_EDIT", "XID6");
    row("C_ID666_tagexists", "GB_ID666", "無効");
    row("C_XID6_tagxid6exists", "GB_XID6", "無効");
    // C_ID666 and C_XID6 sit on the dialog itself with no caption; they are the holds Ctrl+H ticks
    // from the two 無効 boxes.
    row("C_ID666", "ID6_EDIT", "");
    row("C_XID6", "ID6_EDIT", "");
    row("RG_ID666_emulator", "GB_ID666", "SPC作成元");
    row("RG_ID666_tagformat", "GB_ID666", "タグ種別");
    row("RG_XID6_emulator", "GB_XID6", "SPC作成元");
    row("B_Write", "ID6_EDIT", "登録");
    row("B_Clear", "ID6_EDIT", "クリア");
    row("B_Down", "ID6_EDIT", "↓");
    row("B_Up", "ID6_EDIT", "↑");
    row("B_Close", "ID6_EDIT", "閉じる");
    row("B_ID6_ToXID6", "GB_ID666", "ID666 -> XID6↓");
    row("B_ID6_ToXID6OR", "GB_ID666", "重↓");
    row("B_ID666_CalcDate", "GB_ID666", "!");
    row("B_XID6_ToID666", "GB_XID6", "XID6 -> ID666↑");
    row("B_XID6_ToID666OR", "GB_XID6", "重↑");
    row("B_XID6_CalcDate", "GB_XID6", "!");
    row("B_XID6_CalcAmp", "GB_XID6", "!");
    // The total-time label reads 00:00:00 on a blank row.
    row("L_XID6_totaltime", "GB_XID6", "00:00:00");
    // The eight voice boxes are named channeldis1 to channeldis8 and captioned C_Mute1 to C_Mute8.
    for (int i = 1; i <= 8; ++i) {
      QTest::newRow(qPrintable(QStringLiteral("mute %1").arg(i)))
          << QStringLiteral("C_XID6_channeldis%1").arg(i) << "GB_XID6"
          << QStringLiteral("C_Mute%1").arg(i);
    }
    // Holds have no caption, and each sits in the group box of its block. One hold serves all
    // three date boxes, just as one serves the three parts of each XID6 length.
    for (const char* hold :
         {"C_ID666_songtitle", "C_ID666_gametitle", "C_ID666_artist", "C_ID666_dumper",
          "C_ID666_comment", "C_ID666_dumpdate", "C_ID666_songtime", "C_ID666_fadelength",
          "C_ID666_emulator", "C_ID666_tagformat"}) {
      row(hold, "GB_ID666", "");
    }
    for (const char* hold :
         {"C_XID6_songtitle", "C_XID6_gametitle", "C_XID6_artist", "C_XID6_dumper",
          "C_XID6_comment", "C_XID6_dumpdate", "C_XID6_emulator", "C_XID6_osttitle",
          "C_XID6_publisher", "C_XID6_copyrightyear", "C_XID6_ostdisc", "C_XID6_osttrack",
          "C_XID6_introduction_len", "C_XID6_loop_len", "C_XID6_loopcount", "C_XID6_end_len",
          "C_XID6_fade_len", "C_XID6_channeldis", "C_XID6_amp"}) {
      row(hold, "GB_XID6", "");
    }
  }
  void otherControlsHaveTheirCaptionAndGroup() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, caption);
    Harness h;
    h.AddRows(1);
    TID6_EDIT& d = h.Open(0);
    QWidget* w = d.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->parentWidget()->objectName(), parent);
    // Each cast that succeeds sets shown, so the caption is read according to the widget's own
    // kind.
    QString shown;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) shown = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) shown = group->title();
    if (auto* label = qobject_cast<QLabel*>(w)) shown = label->text();
    QCOMPARE(shown, caption);
  }

  void radioGroupsListTheirItemsInOrder() {
    Harness h;
    h.AddRows(1);
    h.Open(0);
    auto items = [&](const QString& name) {
      QStringList texts;
      auto* group = h.Find<RadioGroup>(name);
      for (int i = 0; i < group->Count(); ++i) texts << group->Item(i)->text();
      return texts;
    };
    // Both emulator groups list the same nine names in the same order. Indices used elsewhere
    // count from 0 in this list: 2 is SNES9X and 8 is SNESGT.
    const QStringList emulators{"Unknown",  "ZSNES",   "SNES9X",   "ZST2SPC", "ETC",
                                "SNEShout", "ZSNES/W", "SNES9Xpp", "SNESGT"};
    QCOMPARE(items("RG_ID666_emulator"), emulators);
    QCOMPARE(items("RG_XID6_emulator"), emulators);
    QCOMPARE(items("RG_ID666_tagformat"), (QStringList{"テキスト", "バイナリ"}));
  }

  // -------------------------------------------------------------------------
  // Loading

  void loadRules_data() {
    // Cells are applied to a blank row before the dialog opens; expected lists control states
    // right after loading.
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("expected");
    // Dates load as separate year, month and day, with leading zeros dropped: 05 shows as 5.
    QTest::newRow("ID666 date") << QStringList{"7=2019/05/11"}
                                << QStringList{"E_ID666_dumpdate_y=2019", "E_ID666_dumpdate_m=5",
                                               "E_ID666_dumpdate_d=11"};
    // 30 February loads as it stands, but a month of 00 empties all three boxes.
    QTest::newRow("date that is no calendar date keeps its numbers")
        << QStringList{"18=2019/02/30"}
        << QStringList{"E_XID6_dumpdate_y=2019", "E_XID6_dumpdate_m=2", "E_XID6_dumpdate_d=30"};
    QTest::newRow("date the store never writes")
        << QStringList{"18=2019/00/30"}
        << QStringList{"E_XID6_dumpdate_y=", "E_XID6_dumpdate_m=", "E_XID6_dumpdate_d="};
    // Hours stay in their own box, so 02:05:09 loads as 2, 5 and 9 rather than as minutes past
    // 100.
    QTest::newRow("length past 100 minutes")
        << QStringList{"29=02:05:09"}
        << QStringList{"E_XID6_end_len_h=2", "E_XID6_end_len_m=5", "E_XID6_end_len_s=9"};
    QTest::newRow("intro") << QStringList{"26=00:01:30"}
                           << QStringList{"E_XID6_introduction_len_h=0",
                                          "E_XID6_introduction_len_m=1",
                                          "E_XID6_introduction_len_s=30"};
    // 90 in the minute part is no time, so all three end boxes stay empty.
    QTest::newRow("end that is no time")
        << QStringList{"29=00:90:00"}
        << QStringList{"E_XID6_end_len_h=", "E_XID6_end_len_m=", "E_XID6_end_len_s="};
    // The fade loads as "08", keeping the leading zero that date and length parts lose.
    QTest::newRow("loop, count and fade")
        << QStringList{"27=00:02:00", "28=3", "30=08"}
        << QStringList{"E_XID6_loop_len_m=2", "E_XID6_loopcount=3", "E_XID6_fade_len_s=08"};
    // Names choose items by position: SNESGT is emulator item 8, Binary is format item 1, and
    // Unknown is emulator item 0.
    QTest::newRow("names") << QStringList{"10=SNESGT", "11=Binary", "19=Unknown"}
                           << QStringList{"RG_ID666_emulator=8", "RG_ID666_tagformat=1",
                                          "RG_XID6_emulator=0"};
    // A format name matching no item chooses item 1, the last one, while an empty cell leaves the
    // group unchosen, as tabEntersARadioGroupOnItsChosenItem shows.
    QTest::newRow("unknown tag format falls on the last item")
        << QStringList{"11=Unknown"} << QStringList{"RG_ID666_tagformat=1"};
    // Each character of the mute text stands for one voice in order, and O ticks that voice, so
    // -O-O---- ticks voices 2 and 4.
    QTest::newRow("mute") << QStringList{"31=-O-O----"}
                          << QStringList{"C_XID6_channeldis1=0", "C_XID6_channeldis2=1",
                                         "C_XID6_channeldis3=0", "C_XID6_channeldis4=1",
                                         "C_XID6_channeldis8=0"};
    QTest::newRow("texts as they are")
        << QStringList{"5=Dumper", "20=OST", "22=1995", "23=2", "24=14", "25=b", "32=65536"}
        << QStringList{"E_ID666_dumper=Dumper", "E_XID6_osttitle=OST", "E_XID6_copyrightyear=1995",
                       "E_XID6_ostdisc=2",      "E_XID6_osttrack=14",  "E_XID6_osttrack_opt=b",
                       "E_XID6_amp=65536"};
    // The title box cuts a 40-letter text to its 32-character limit on loading, while loadRules
    // checks that the row itself keeps all 40.
    QTest::newRow("40 letters load as 32")
        << QStringList{"2=" + QString(40, QLatin1Char('a'))}
        << QStringList{"E_ID666_songtitle=" + QString(32, QLatin1Char('a'))};
    // The box counts characters; the write-back cuts to the tag's bytes.
    QTest::newRow("40 kanji load as 32")
        << QStringList{"2=" + QString(40, QChar(0x4E9C))}
        << QStringList{"E_ID666_songtitle=" + QString(32, QChar(0x4E9C))};
    // A non-empty column 1 leaves the ID666 absent box unticked; an empty column 12 ticks the XID6
    // one.
    QTest::newRow("presence") << QStringList{"1=○", "12="}
                              << QStringList{"C_ID666_tagexists=0", "C_XID6_tagxid6exists=1"};
  }
  void loadRules() {
    QFETCH(QStringList, cells);
    QFETCH(QStringList, expected);
    Harness h;
    RowTexts row = BlankRow("a.spc");
    Apply(row, cells);
    h.AddRow(row);
    TID6_EDIT& d = h.Open(0);
    // Loading must not touch the row: it stays unticked, and its cells equal what was added.
    QCOMPARE(h.States(expected), expected);
    QCOMPARE(d.windowTitle(), QStringLiteral("a.spc"));
    QVERIFY(!h.Checked(0));
    QCOMPARE(Cells(h.Row(0)), Cells(row));
  }

  // -------------------------------------------------------------------------
  // Storing

  void storeRules_data() {
    // Settings are typed into a blank form; cells are applied over StoredBlank to give the row
    // expected after B_Write; after lists control states the store leaves behind.
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("after");
    // Texts are stored exactly as typed.
    QTest::newRow("texts as they stand")
        << QStringList{"E_ID666_songtitle=Song", "E_XID6_artist=Art", "E_XID6_osttrack=7",
                       "E_XID6_osttrack_opt=a", "E_XID6_copyrightyear=1995"}
        << QStringList{"2=Song", "15=Art", "24=7", "25=a", "22=1995"} << QStringList{};
    // Date parts are stored zero-padded as yyyy/mm/dd, while the month box keeps showing 5.
    QTest::newRow("date") << QStringList{"E_ID666_dumpdate_y=2019", "E_ID666_dumpdate_m=5",
                                         "E_ID666_dumpdate_d=11"}
                          << QStringList{"7=2019/05/11"} << QStringList{"E_ID666_dumpdate_m=5"};
    // A 1900 date is not stored, and the store empties all three of its boxes.
    QTest::newRow("date of 1900")
        << QStringList{"E_XID6_dumpdate_y=1900", "E_XID6_dumpdate_m=1", "E_XID6_dumpdate_d=1"}
        << QStringList{}
        << QStringList{"E_XID6_dumpdate_y=", "E_XID6_dumpdate_m=", "E_XID6_dumpdate_d="};
    // A month of 13 and a day of 45 are stored as typed, so steppingDownAndUpKeepsTheTextsOfARow
    // can bring them back.
    QTest::newRow("month 13, day 45")
        << QStringList{"E_XID6_dumpdate_y=2019", "E_XID6_dumpdate_m=13", "E_XID6_dumpdate_d=45"}
        << QStringList{"18=2019/13/45"} << QStringList{};
    // Counts lose leading zeros in the row, so "007" stores as 7, yet the box keeps showing 007. A
    // fade of 0 is stored as 0.
    QTest::newRow("counts") << QStringList{"E_ID666_songtime=007", "E_ID666_fadelength=0"}
                            << QStringList{"8=7", "9=0"} << QStringList{"E_ID666_songtime=007"};
    // A count that is not a number is not stored, and its box is emptied.
    QTest::newRow("count that is no number")
        << QStringList{"E_ID666_songtime=3s"} << QStringList{} << QStringList{"E_ID666_songtime="};
    // An empty hour stores as 00 and stays empty in the box.
    QTest::newRow("intro without hours")
        << QStringList{"E_XID6_introduction_len_m=3", "E_XID6_introduction_len_s=5"}
        << QStringList{"26=00:03:05"} << QStringList{"E_XID6_introduction_len_h="};
    // A length of all zeros stores nothing, though the boxes keep their zeros.
    QTest::newRow("end of zeros") << QStringList{"E_XID6_end_len_h=0", "E_XID6_end_len_m=0",
                                                 "E_XID6_end_len_s=0"}
                                  << QStringList{} << QStringList{"E_XID6_end_len_h=0"};
    // A loop count of 1 is dropped from the row and its box emptied; 2 is kept, as the next row
    // shows.
    QTest::newRow("loop count 1") << QStringList{"E_XID6_loop_len_s=20", "E_XID6_loopcount=1"}
                                  << QStringList{"27=00:00:20"} << QStringList{"E_XID6_loopcount="};
    QTest::newRow("loop count 2") << QStringList{"E_XID6_loop_len_s=20", "E_XID6_loopcount=2"}
                                  << QStringList{"27=00:00:20", "28=2"}
                                  << QStringList{"E_XID6_loopcount=2"};
    // Fade seconds are stored with two digits, so 5 becomes 05.
    QTest::newRow("fade 5") << QStringList{"E_XID6_fade_len_s=5"} << QStringList{"30=05"}
                            << QStringList{"E_XID6_fade_len_s=5"};
    // The fade is capped at 60: typing 75 stores 60 and shows 60.
    QTest::newRow("fade typed as 75") << QStringList{"E_XID6_fade_len_s=75"} << QStringList{"30=60"}
                                      << QStringList{"E_XID6_fade_len_s=60"};
    // An amplification of 4095 is dropped and its box emptied, while 65536 is stored.
    QTest::newRow("amplification 4095")
        << QStringList{"E_XID6_amp=4095"} << QStringList{} << QStringList{"E_XID6_amp="};
    QTest::newRow("amplification 65536")
        << QStringList{"E_XID6_amp=65536"} << QStringList{"32=65536"}
        << QStringList{"E_XID6_amp=65536"};
    // Ticked voices 1 and 8 store as an O at each end of eight characters.
    QTest::newRow("mute 1 and 8") << QStringList{"C_XID6_channeldis1=1", "C_XID6_channeldis8=1"}
                                  << QStringList{"31=O------O"} << QStringList{};
    // Item indices are stored as names: emulator 2 is SNES9X, format 1 is Binary, emulator 8 is
    // SNESGT.
    QTest::newRow("names") << QStringList{"RG_ID666_emulator=2", "RG_ID666_tagformat=1",
                                          "RG_XID6_emulator=8"}
                           << QStringList{"10=SNES9X", "11=Binary", "19=SNESGT"} << QStringList{};
    // A ticked ID666 absent box empties column 1 and stores none of the block's fields. The boxes
    // keep what was typed, even the 1900 year that a present block would empty.
    QTest::newRow("ID666 absent") << QStringList{"C_ID666_tagexists=1", "E_ID666_songtitle=Kept",
                                                 "E_ID666_dumpdate_y=1900"}
                                  << QStringList{"1="}
                                  << QStringList{"E_ID666_songtitle=Kept",
                                                 "E_ID666_dumpdate_y=1900"};
    // An absent XID6 block likewise empties column 12 and the mute column 31, which would
    // otherwise hold dashes, and the boxes keep the artist and the amplification of 1.
    QTest::newRow("xid6 absent") << QStringList{"C_XID6_tagxid6exists=1", "E_XID6_artist=Kept",
                                                "E_XID6_amp=1"}
                                 << QStringList{"12=", "31="}
                                 << QStringList{"E_XID6_artist=Kept", "E_XID6_amp=1"};
  }
  void storeRules() {
    QFETCH(QStringList, settings);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, after);
    Harness h;
    h.AddRow(BlankRow("a.spc"));
    h.Open(0);
    h.SetAll(settings);
    h.Click("B_Write");
    RowTexts expected = StoredBlank("a.spc");
    Apply(expected, cells);
    QCOMPARE(Cells(h.Row(0)), Cells(expected));
    // Any store ticks the row.
    QVERIFY(h.Checked(0));
    QCOMPARE(h.States(after), after);
  }

  // A store must signal exactly twice, both times covering row 1 alone. The second signal must
  // carry only Qt::CheckStateRole, for the tick.
  void storeTellsTheViewsOfTheRowAndItsTick() {
    Harness h;
    h.AddRows(2);
    h.Open(1);
    QSignalSpy changes(&h.window->Model(), &QAbstractItemModel::dataChanged);
    h.Type("E_ID666_songtitle", "Song");
    h.Click("B_Write");
    QCOMPARE(changes.count(), 2);
    for (const QList<QVariant>& change : changes) {
      QCOMPARE(change.at(0).toModelIndex().row(), 1);
      QCOMPARE(change.at(1).toModelIndex().row(), 1);
    }
    QCOMPARE(changes.at(1).at(2).value<QList<int>>(), QList<int>{Qt::CheckStateRole});
  }

  void storedRowWritesIntoItsFile() {
    Harness h;
    // An SPC file with an ID666 block is built with the test image helper, placing each text at a
    // fixed offset with its field width.
    const test::Bytes original = test::SpcImage()
                                     .Text(0x2E, "Old", 32)
                                     .Text(0x4E, "Game", 32)
                                     .Text(0x6E, "Dumper", 16)
                                     .Text(0x7E, "Comment", 32)
                                     .Text(0x9E, "05/11/2019", 11)
                                     .Text(0xA9, "180", 3)
                                     .Text(0xAC, "10000", 5)
                                     .Text(0xB1, "Artist", 32)
                                     .Byte(0xD2, '1')
                                     .bytes;
    const fs::path path = h.dir.Write("song.spc", original);
    h.window->OpenPaths({path});
    QCOMPARE(h.window->Model().size(), std::size_t{1});
    h.Open(0);
    QCOMPARE(h.State("E_ID666_songtitle"), QStringLiteral("Old"));
    // The file has no XID6 block, so its absent box loads ticked.
    QCOMPARE(h.State("C_XID6_tagxid6exists"), QStringLiteral("1"));
    h.Type("E_ID666_songtitle", "New");
    h.Type("E_ID666_songtime", "240");
    h.Click("B_Write");
    // The row is written with the harness's code page. The file must then equal the same image
    // with only the title and song time changed, so every other byte is left as it was.
    QVERIFY(WriteRow(h.Row(0), h.codePage));

    const test::Bytes expected = test::SpcImage()
                                     .Text(0x2E, "New", 32)
                                     .Text(0x4E, "Game", 32)
                                     .Text(0x6E, "Dumper", 16)
                                     .Text(0x7E, "Comment", 32)
                                     .Text(0x9E, "05/11/2019", 11)
                                     .Text(0xA9, "240", 3)
                                     .Text(0xAC, "10000", 5)
                                     .Text(0xB1, "Artist", 32)
                                     .Byte(0xD2, '1')
                                     .bytes;
    QVERIFY(test::ReadAll(path) == expected);
  }

  // -------------------------------------------------------------------------
  // Moving, holds and clearing

  void heldFieldIsCarriedDownTheList() {
    Harness h;
    for (const char* name : {"a.spc", "b.spc", "c.spc"}) {
      RowTexts row = BlankRow(name);
      row[kColXid6Artist] = ToU16(QStringLiteral("artist of %1").arg(name));
      row[kColXid6SongTitle] = ToU16(QStringLiteral("title of %1").arg(name));
      h.AddRow(row);
    }
    TID6_EDIT& d = h.Open(0);
    // Holding the XID6 artist lets the typed X survive the step: Down stores row 0, then loads row
    // 1 but keeps X in the artist box, while the title, not held, shows row 1's.
    h.Set("C_XID6_artist=1");
    h.Type("E_XID6_artist", "X");
    h.Click("B_Down");
    QCOMPARE(d.EditRowIndex, 1);
    QCOMPARE(Text(h.Row(0)[kColXid6Artist]), QStringLiteral("X"));
    QCOMPARE(h.State("E_XID6_artist"), QStringLiteral("X"));
    QCOMPARE(h.State("E_XID6_songtitle"), QStringLiteral("title of b.spc"));
    QCOMPARE(d.windowTitle(), QStringLiteral("b.spc"));
    // The second Down stores X into row 1 and leaves the hold ticked. Row 2, only loaded, keeps
    // its own artist and stays unticked.
    h.Click("B_Down");
    QCOMPARE(Text(h.Row(1)[kColXid6Artist]), QStringLiteral("X"));
    QCOMPARE(Text(h.Row(1)[kColXid6SongTitle]), QStringLiteral("title of b.spc"));
    QCOMPARE(h.State("C_XID6_artist"), QStringLiteral("1"));
    QCOMPARE(Text(h.Row(2)[kColXid6Artist]), QStringLiteral("artist of c.spc"));
    QVERIFY(h.Checked(0) && h.Checked(1) && !h.Checked(2));
  }

  // A row naming no emulator shows none, so stepping on through it does not
  // write the emulator of the row before; a held choice is carried on.
  void emulatorOfThePreviousRowIsNotCarriedUnlessHeld_data() {
    QTest::addColumn<bool>("held");
    QTest::newRow("not held") << false;
    QTest::newRow("held") << true;
  }
  void emulatorOfThePreviousRowIsNotCarriedUnlessHeld() {
    QFETCH(bool, held);
    Harness h;
    RowTexts first = BlankRow("a.spc");
    first[kColId6Emulator] = u"ZSNES";
    h.AddRow(first);
    h.AddRow(BlankRow("b.spc"));
    h.AddRow(BlankRow("c.spc"));
    h.Open(0);
    // Ticking C_ID666_emulator holds the choice of ZSNES, item 1, across rows whose own emulator
    // column is empty.
    if (held) h.Set("C_ID666_emulator=1");
    h.Click("B_Down");
    // Without a hold, row b, which names no emulator, shows no choice (-1), so storing it on the
    // next Down leaves its column empty instead of writing ZSNES.
    QCOMPARE(h.State("RG_ID666_emulator"), held ? QStringLiteral("1") : QStringLiteral("-1"));
    h.Click("B_Down");
    QCOMPARE(Text(h.Row(1)[kColId6Emulator]), held ? QStringLiteral("ZSNES") : QString());
  }

  void loopThatIsNoTimeEmptiesAHeldLoopCount() {
    Harness h;
    RowTexts first = BlankRow("a.spc");
    first[kColXid6Loop] = u"00:00:20";
    first[kColXid6LoopCount] = u"3";
    h.AddRow(first);
    h.AddRow(BlankRow("b.spc"));
    h.Open(0);
    // The held count of 3 would carry to row b, but row b has no loop length, and the expected
    // state empties the count along with the loop.
    h.Set("C_XID6_loopcount=1");
    h.Click("B_Down");
    QCOMPARE(h.States({"E_XID6_loop_len_s=", "E_XID6_loopcount="}),
             (QStringList{"E_XID6_loop_len_s=", "E_XID6_loopcount="}));
  }

  // Each row gives the row count, the start row, the button pressed, and the row the dialog should
  // end on.
  void endsOfTheListStoreAndStay_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("end");
    // At either end the press still stores the row, but the dialog stays where it is; from a
    // middle row Up moves by one.
    QTest::newRow("down from the last") << 3 << 2 << "B_Down" << 2;
    QTest::newRow("up from the first") << 3 << 0 << "B_Up" << 0;
    QTest::newRow("down from the only row") << 1 << 0 << "B_Down" << 0;
    QTest::newRow("up from the middle") << 3 << 1 << "B_Up" << 0;
  }
  void endsOfTheListStoreAndStay() {
    QFETCH(int, rows);
    QFETCH(int, start);
    QFETCH(QString, button);
    QFETCH(int, end);
    Harness h;
    h.AddRows(rows);
    TID6_EDIT& d = h.Open(start);
    h.Type("E_ID666_comment", "stored");
    h.Click(button);
    QCOMPARE(d.EditRowIndex, end);
    // The start row is stored and ticked whether or not the dialog moved.
    QVERIFY(h.Checked(start));
    QCOMPARE(Text(h.Row(start)[kColId6Comment]), QStringLiteral("stored"));
    // The list's own focus stays where it was.
    QVERIFY(h.window->FocusedRow() == std::optional<std::size_t>(start));
  }

  void clearAsksThenResetsEverythingButTheRow_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }
  void clearAsksThenResetsEverythingButTheRow() {
    QFETCH(bool, yes);
    Harness h;
    RowTexts row = BlankRow("a.spc");
    row[kColId6SongTitle] = u"Song";
    row[kColXid6Mute] = u"O-------";
    row[kColXid6Intro] = u"00:01:00";
    h.AddRow(row);
    h.Open(0);
    // A ticked absent box and a ticked hold show that Clear resets presence boxes and holds too,
    // not only field texts.
    h.Set("C_ID666_tagexists=1");
    h.Set("C_XID6_amp=1");
    // One queued answer, for the one confirmation Clear asks.
    h.prompt.answers = {yes};
    h.Click("B_Clear");
    QCOMPARE(h.prompt.confirms, QStringList{kClearQuestion});
    const QStringList after{"E_ID666_songtitle=", "C_XID6_channeldis1=0", "C_ID666_tagexists=0",
                            "C_XID6_amp=0"};
    const QStringList before{"E_ID666_songtitle=Song", "C_XID6_channeldis1=1",
                             "C_ID666_tagexists=1", "C_XID6_amp=1"};
    // With no, every control keeps its state; with yes, the title, voice 1, the absent box and the
    // hold are all reset.
    QCOMPARE(h.States(after), yes ? after : before);
    // The total follows the cleared intro: 00:01:00 before, 00:00:00 after a yes.
    QCOMPARE(h.Find<QLabel>("L_XID6_totaltime")->text(),
             yes ? QStringLiteral("00:00:00") : "00:01:00");
    // Clear only changes the form; the row changes at the next store.
    QCOMPARE(Cells(h.Row(0)), Cells(row));
    h.Click("B_Write");
    // After a yes, storing writes what a fresh blank form writes.
    if (yes) QCOMPARE(Cells(h.Row(0)), Cells(StoredBlank("a.spc")));
  }

  // -------------------------------------------------------------------------
  // Keys

  void keys_data() {
    // Each row types "Edited" into row 1's title and chooses emulator item 1, then sends one key
    // to a box or to item 1 of the emulator group.
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("rowAfter");      // EditRowIndex
    QTest::addColumn<bool>("stored");       // row 1 stored and ticked
    QTest::addColumn<bool>("open");         // the dialog still shown
    QTest::addColumn<QString>("title");     // E_ID666_songtitle afterwards
    QTest::addColumn<QString>("emulator");  // RG_ID666_emulator afterwards
    const QString box = QStringLiteral("E_ID666_songtitle");
    const QString radio = QStringLiteral("RG_ID666_emulator");
    // Row 1 shows "Edited" and emulator item 1 when the key arrives.
    auto row = [](const char* name, const QString& target, int key, int modifiers, int rowAfter,
                  bool stored, bool open, const char* title, const char* emulator) {
      QTest::newRow(name) << target << key << modifiers << rowAfter << stored << open << title
                          << emulator;
    };
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    // clang-format off
    row("Enter stores",           box,   Qt::Key_Return, none, 1, true,  true,  "Edited", "1");
    // Return, keypad Enter and Ctrl+Return each store row 1 and stay on it, keeping the typed
    // title.
    row("keypad Enter stores",    box,   Qt::Key_Enter,  Qt::KeypadModifier,
                                                               1, true,  true,  "Edited", "1");
    row("Ctrl+Enter stores",      box,   Qt::Key_Return, ctrl, 1, true,  true,  "Edited", "1");
    // Esc closes without storing, and the dialog ends rejected.
    row("Esc closes",             box,   Qt::Key_Escape, none, 1, false, false, "Edited", "1");
    // Ctrl+Down and Ctrl+Up store row 1 and then step. The next row's title loads, and with no
    // hold no emulator is chosen.
    row("Ctrl+Down steps down",   box,   Qt::Key_Down,   ctrl, 2, true,  true,  "r2",     "-1");
    row("Ctrl+Up steps up",       radio, Qt::Key_Up,     ctrl, 0, true,  true,  "r0",     "-1");
    // Plain Delete with the cursor at the start of "Edited" removes no letter and stores nothing.
    row("Delete in a box",        box,   Qt::Key_Delete, none, 1, false, true,  "Edited", "1");
    row("Down in a box",          box,   Qt::Key_Down,   none, 1, false, true,  "Edited", "1");
    // Arrows move the choice within the group. Items run down columns of three, so from item 1
    // Down gives 2, Up gives 0 and Right gives 4.
    row("Down in a radio group",  radio, Qt::Key_Down,   none, 1, false, true,  "Edited", "2");
    row("Up in a radio group",    radio, Qt::Key_Up,     none, 1, false, true,  "Edited", "0");
    row("Right in a radio group", radio, Qt::Key_Right,  none, 1, false, true,  "Edited", "4");
    // Shift does not change what Up does in a group.
    row("Shift+Up in a radio group", radio, Qt::Key_Up,  Qt::ShiftModifier,
                                                               1, false, true,  "Edited", "0");
    // Delete on a radio item leaves the choice as it was.
    row("Delete in a radio group", radio, Qt::Key_Delete, none, 1, false, true, "Edited", "1");
    // Other letters are typed into the box as usual; the cursor is moved to the end first, so the
    // s is appended.
    row("letters reach the box",  box,   Qt::Key_S,      none, 1, false, true,  "Editeds", "1");
    // clang-format on
  }
  void keys() {
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, rowAfter);
    QFETCH(bool, stored);
    QFETCH(bool, open);
    QFETCH(QString, title);
    QFETCH(QString, emulator);
    Harness h;
    for (int i = 0; i < 3; ++i) {
      RowTexts row = BlankRow(QStringLiteral("r%1.spc").arg(i));
      row[kColId6SongTitle] = ToU16(QStringLiteral("r%1").arg(i));
      h.AddRow(row);
    }
    TID6_EDIT& d = h.Open(1);
    // A radio item moves the choice only while it has the focus.
    d.activateWindow();
    // Key tests wait for the dialog to become the active window, because the keys are handled
    // through real focus.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    h.Type("E_ID666_songtitle", "Edited");
    h.Set("RG_ID666_emulator=1");
    QWidget* widget = h.Find<QWidget>(target);
    // For a radio group the key goes to item 1, the item just chosen, so it reaches a focused
    // radio button.
    if (auto* group = qobject_cast<RadioGroup*>(widget)) widget = group->Item(1);
    // With the cursor at the start, a Delete that reached the box unhandled would remove the E.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setCursorPosition(0);
    // Only for the letter row: moving to the end makes the typed s follow "Edited".
    if (key == Qt::Key_S) qobject_cast<QLineEdit*>(widget)->end(false);
    widget->setFocus();
    QVERIFY(widget->hasFocus());
    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(d.EditRowIndex, rowAfter);
    // Stored means row 1 is ticked and holds "Edited"; otherwise it keeps its loaded title, r1.
    QCOMPARE(h.Checked(1), stored);
    QCOMPARE(Text(h.Row(1)[kColId6SongTitle]),
             stored ? QStringLiteral("Edited") : QStringLiteral("r1"));
    QCOMPARE(d.isVisible(), open);
    if (!open) QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(h.State("E_ID666_songtitle"), title);
    QCOMPARE(h.State("RG_ID666_emulator"), emulator);
    // None of these keys may raise a confirmation.
    QVERIFY(h.prompt.confirms.isEmpty());
  }

  // Ctrl+Delete asks the same question as the Clear button, and answered yes it empties the box
  // even though the cursor stood at its start.
  void ctrlDeleteAsksTheQuestionOfClear() {
    Harness h;
    h.AddRows(1);
    h.Open(0);
    h.Type("E_ID666_songtitle", "Song");
    auto* box = h.Find<QLineEdit>("E_ID666_songtitle");
    box->setCursorPosition(0);
    h.prompt.answers = {true};
    QTest::keyClick(box, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(h.prompt.confirms, QStringList{kClearQuestion});
    QCOMPARE(box->text(), QString());
  }

  // -------------------------------------------------------------------------
  // Tools

  void copiesAskAndCarryFields_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("cells");  // after a store, when the answer was yes
    // Copy down copies the ID666 texts and date into XID6. The XID6 emulator chosen as 3 is stored
    // empty because no ID666 emulator was chosen, while the XID6 loop length and voice 3 stay.
    QTest::newRow("copy down")
        << "B_ID6_ToXID6"
        << "ID666の内容をXID6にコピーします\n現在のXID6の内容は上書きされます、よろしいですか?"
        << QStringList{"E_ID666_songtitle=Song", "E_ID666_artist=Art",
                       "E_ID666_dumper=Dump",    "E_ID666_comment=Note",
                       "E_ID666_gametitle=Game", "E_ID666_dumpdate_y=2019",
                       "E_ID666_dumpdate_m=5",   "E_ID666_dumpdate_d=11",
                       "E_ID666_songtime=100",   "C_XID6_channeldis3=1",
                       "E_XID6_loop_len_s=7",    "RG_XID6_emulator=3"}
        << QStringList{"2=Song",        "3=Game",       "4=Art",       "5=Dump",
                       "6=Note",        "7=2019/05/11", "8=100",       "13=Song",
                       "14=Game",       "15=Art",       "16=Dump",     "17=Note",
                       "18=2019/05/11", "19=",          "27=00:00:07", "31=--O-----"};
    // Copy up cuts the 20-letter dumper to the ID666 limit of 16. Song time is intro plus loop
    // times count plus end: 50 + 60 × 3 + 10 = 240 seconds. The fade of 8 seconds becomes 8000.
    // Emulator item 5 becomes SNEShout in both blocks, and format 0 stores Text.
    QTest::newRow("copy up")
        << "B_XID6_ToID666"
        << "XID6の内容をID666にコピーします\n現在のID666の内容は上書きされます、よろしいですか?"
        << QStringList{"E_XID6_dumper=" + QString(20, QLatin1Char('d')),
                       "E_XID6_introduction_len_s=50",
                       "E_XID6_loop_len_m=1",
                       "E_XID6_loopcount=3",
                       "E_XID6_end_len_s=10",
                       "E_XID6_fade_len_s=8",
                       "RG_XID6_emulator=5",
                       "RG_ID666_tagformat=0"}
        << QStringList{"5=" + QString(16, QLatin1Char('d')),
                       "8=240",
                       "9=8000",
                       "10=SNEShout",
                       "11=Text",
                       "16=" + QString(20, QLatin1Char('d')),
                       "19=SNEShout",
                       "26=00:00:50",
                       "27=00:01:00",
                       "28=3",
                       "29=00:00:10",
                       "30=08"};
    // A loop of 1:40:00 played 5 times is 30000 seconds, more than the three-digit song time
    // holds, so it stores 999. With no fade, the ID666 fade stores 0.
    QTest::newRow("copy up, capped play time")
        << "B_XID6_ToID666"
        << "XID6の内容をID666にコピーします\n現在のID666の内容は上書きされます、よろしいですか?"
        << QStringList{"E_XID6_loop_len_h=1", "E_XID6_loop_len_m=40", "E_XID6_loopcount=5"}
        << QStringList{"8=999", "9=0", "27=01:40:00", "28=5"};
    // Overlay lays the source over the start of the target, so ABC over ABXDEFG gives ABCDEFG. A
    // longer source replaces the whole target, and an empty source, as the comment is here, leaves
    // the target unchanged. The lone year gives no stored date.
    QTest::newRow("overlay down")
        << "B_ID6_ToXID6OR"
        << "ID666の内容でテキストの項目をXID6の同項目に重ね合わせします\nよろしいですか?"
        << QStringList{"E_ID666_songtitle=ABC",      "E_XID6_songtitle=ABXDEFG",
                       "E_ID666_gametitle=ABCDEFGH", "E_XID6_gametitle=XY",
                       "E_XID6_comment=Note",        "E_ID666_dumpdate_y=2019"}
        << QStringList{"2=ABC", "3=ABCDEFGH", "13=ABCDEFG", "14=ABCDEFGH", "17=Note"};
    // Going up, 40 t's are cut to the 32 the ID666 title holds, and AB over xyz gives ABz.
    QTest::newRow("overlay up")
        << "B_XID6_ToID666OR"
        << "XID6の内容でテキストの項目をID666の同項目に重ね合わせします\nよろしいですか?"
        << QStringList{"E_XID6_songtitle=" + QString(40, QLatin1Char('t')),
                       "E_ID666_songtitle=short", "E_XID6_artist=AB", "E_ID666_artist=xyz"}
        << QStringList{"2=" + QString(32, QLatin1Char('t')), "4=ABz",
                       "13=" + QString(40, QLatin1Char('t')), "15=AB"};
  }
  void copiesAskAndCarryFields() {
    QFETCH(QString, button);
    QFETCH(QString, question);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, cells);
    // Each row runs twice on fresh harnesses, first answering no and then yes.
    for (const bool yes : {false, true}) {
      Harness h;
      h.AddRows(1);
      h.Open(0);
      h.SetAll(settings);
      // The tools pay no heed to holds.
      h.SetAll({"C_ID666=1", "C_XID6=1", "C_XID6_songtitle=1", "C_ID666_songtitle=1"});
      const QStringList before = h.States(settings);
      h.prompt.answers = {yes};
      h.Click(button);
      QCOMPARE(h.prompt.confirms, QStringList{question});
      // With no, every control the row set must read as it did before the click.
      if (!yes) {
        QCOMPARE(h.States(settings), before);
        continue;
      }
      h.Click("B_Write");
      // AddRows(1) names its only row r0.spc.
      RowTexts expected = StoredBlank("r0.spc");
      Apply(expected, cells);
      QCOMPARE(Cells(h.Row(0)), Cells(expected));
    }
  }

  void todaysDateFillsTheDateOfItsBlock_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("column");
    QTest::newRow("ID666") << "B_ID666_CalcDate"
                           << "E_ID666_dumpdate_"
                           << "E_XID6_dumpdate_" << kColId6DumpDate;
    QTest::newRow("xid6") << "B_XID6_CalcDate"
                          << "E_XID6_dumpdate_"
                          << "E_ID666_dumpdate_" << kColXid6DumpDate;
  }
  void todaysDateFillsTheDateOfItsBlock() {
    QFETCH(QString, button);
    QFETCH(QString, prefix);
    QFETCH(QString, other);
    QFETCH(int, column);
    Harness h;
    h.AddRows(1);
    h.today = Date{2019, 5, 11};
    h.Open(0);
    // A day typed beforehand must be overwritten by today's day.
    h.Set(prefix + "d=1");  // held fields are filled all the same
    h.Set(QStringLiteral("C_ID666_dumpdate=1"));
    h.Set(QStringLiteral("C_XID6_dumpdate=1"));
    h.Click(button);
    QCOMPARE(h.States({prefix + "y=", prefix + "m=", prefix + "d="}),
             (QStringList{prefix + "y=2019", prefix + "m=5", prefix + "d=11"}));
    // The other block's date stays empty, because the button fills only its own block.
    QCOMPARE(h.States({other + "y="}), QStringList{other + "y="});
    h.Click("B_Write");
    // The store writes today as 2019/05/11 in the block's date column.
    QCOMPARE(Text(h.Row(0)[static_cast<std::size_t>(column)]), QStringLiteral("2019/05/11"));
    QVERIFY(h.prompt.confirms.isEmpty());
  }

  // Each row gives the box text, the volume the prompt offers, whether it is answered, the answer,
  // the box afterwards and the stored column. Each numeric result here is a volume times 4096: 8
  // gives 32768 and 16 gives 65536.
  void amplificationFromAVolume_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("stored");
    // An empty box offers 16, and cancelling still writes 16 × 4096 = 65536 into the box.
    QTest::newRow("empty box, 8") << ""
                                  << "16" << true << "8"
                                  << "32768"
                                  << "32768";
    QTest::newRow("empty box, cancelled") << ""
                                          << "16" << false << ""
                                          << "65536"
                                          << "65536";
    // 70000 offers 17, the whole part of 70000 / 4096 (about 17.09). Cancelling writes 17 × 4096 =
    // 69632, so even a cancel changes the box.
    QTest::newRow("70000, cancelled") << "70000"
                                      << "17" << false << ""
                                      << "69632"
                                      << "69632";
    // A box below 4096 offers 16, as an empty box does; the answer 70 gives 70 × 4096 = 286720.
    QTest::newRow("below 4096 offers 16") << "100"
                                          << "16" << true << "70"
                                          << "286720"
                                          << "286720";
    // An answer above the asked range is not capped: 100 gives 409600.
    QTest::newRow("100, not held to 70") << "65536"
                                         << "16" << true << "100"
                                         << "409600"
                                         << "409600";
    // An answer that is no number leaves the box as it was.
    QTest::newRow("a word") << "65536"
                            << "16" << true << "loud"
                            << "65536"
                            << "65536";
    // An answer of 0 writes 0 into the box; the store then drops it and leaves the column empty.
    QTest::newRow("0, dropped by the store") << "65536"
                                             << "16" << true << "0"
                                             << "0"
                                             << "";
  }
  void amplificationFromAVolume() {
    QFETCH(QString, box);
    QFETCH(QString, offered);
    QFETCH(bool, answered);
    QFETCH(QString, answer);
    QFETCH(QString, result);
    QFETCH(QString, stored);
    Harness h;
    h.AddRows(1);
    h.Open(0);
    h.Type("E_XID6_amp", box);
    // One queued input answer; nullopt is the cancelled prompt.
    h.prompt.inputAnswers = {answered ? std::optional<QString>(answer) : std::nullopt};
    h.Click("B_XID6_CalcAmp");
    QCOMPARE(h.prompt.inputCaptions, QStringList{"音量倍率の計算"});
    QCOMPARE(h.prompt.inputs, QStringList{"VellumSPCで使われている音量を入力(0～70)"});
    QCOMPARE(h.prompt.inputOffers, QStringList{offered});
    QCOMPARE(h.State("E_XID6_amp"), result);
    h.Click("B_Write");
    QCOMPARE(Text(h.Row(0)[kColXid6Amp]), stored);
  }

  void totalTimeFollowsTheLengthBoxes_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("labels");  // after each step
    // The total is intro plus loop times count plus end plus fade. An empty count counts as one,
    // so emptying a count of 2 takes the total from 2:00 back to 1:30.
    QTest::newRow("intro, loop, count")
        << QStringList{"E_XID6_introduction_len_m=1", "E_XID6_loop_len_s=30", "E_XID6_loopcount=2",
                       "E_XID6_loopcount="}
        << QStringList{"00:01:00", "00:01:30", "00:02:00", "00:01:30"};
    // 1:30 of intro, 2:00 played twice and 10 s of fade give 90 + 240 + 10 = 340 s, shown as
    // 00:05:40.
    QTest::newRow("with fade") << QStringList{"E_XID6_introduction_len_m=1",
                                              "E_XID6_introduction_len_s=30", "E_XID6_loop_len_m=2",
                                              "E_XID6_loopcount=2", "E_XID6_fade_len_s=10"}
                               << QStringList{"00:01:00", "00:01:30", "00:03:30", "00:05:30",
                                              "00:05:40"};
    // 1:40:00 played ten times shows 16:40:00.
    QTest::newRow("long loop") << QStringList{"E_XID6_loop_len_h=1", "E_XID6_loop_len_m=40",
                                              "E_XID6_loopcount=10"}
                               << QStringList{"01:00:00", "01:40:00", "16:40:00"};
    QTest::newRow("two-hour intro") << QStringList{"E_XID6_introduction_len_h=2"}
                                    << QStringList{"02:00:00"};
    // Each length at most what a field holds, 9:19:14; their sum is not capped.
    QTest::newRow("hours are not capped")
        << QStringList{"E_XID6_introduction_len_h=99", "E_XID6_loop_len_h=99",
                       "E_XID6_loopcount=99", "E_XID6_end_len_h=99", "E_XID6_fade_len_s=99"}
        << QStringList{"09:19:14", "18:38:28", "932:03:20", "941:22:34", "941:23:34"};
  }
  // In the uncapped row, each 99-hour field is corrected to 9:19:14, which is 33554 s. With a
  // count of 99 the total is intro plus 99 loops, 100 × 33554 = 3355400 s, shown as 932:03:20,
  // with more than two digits of hours.
  void totalTimeFollowsTheLengthBoxes() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, labels);
    Harness h;
    h.AddRows(1);
    h.Open(0);
    QCOMPARE(h.Find<QLabel>("L_XID6_totaltime")->text(), QStringLiteral("00:00:00"));
    QStringList shown;
    for (const QString& step : steps) {
      h.Set(step);
      // The label is read after each single setting, so it must update on every change, not only
      // on a store.
      shown << h.Find<QLabel>("L_XID6_totaltime")->text();
    }
    QCOMPARE(shown, labels);
  }

  void timeCheckCorrectsWhatIsTyped_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("shown");
    // An hour and 50 minutes is kept as typed, and the empty seconds box is not filled in.
    QTest::newRow("past 100 minutes stays")
        << QStringList{"E_XID6_introduction_len_h=1", "E_XID6_introduction_len_m=50"}
        << QStringList{"E_XID6_introduction_len_h=1", "E_XID6_introduction_len_m=50",
                       "E_XID6_introduction_len_s="};
    // 10 hours is more than a length field holds, so all three parts are replaced by the largest,
    // 9:19:14.
    QTest::newRow("longer than a field holds")
        << QStringList{"E_XID6_loop_len_h=10"}
        << QStringList{"E_XID6_loop_len_h=9", "E_XID6_loop_len_m=19", "E_XID6_loop_len_s=14"};
    QTest::newRow("fade above 60")
        << QStringList{"E_XID6_fade_len_s=75"} << QStringList{"E_XID6_fade_len_s=60"};
    // A box holding a letter or a lone minus sign is emptied.
    QTest::newRow("not a number") << QStringList{"E_XID6_end_len_s=x"}
                                  << QStringList{"E_XID6_end_len_s="};
    QTest::newRow("a minus sign alone")
        << QStringList{"E_XID6_loop_len_m=-"} << QStringList{"E_XID6_loop_len_m="};
  }
  void timeCheckCorrectsWhatIsTyped() {
    QFETCH(QStringList, typed);
    QFETCH(QStringList, shown);
    Harness h;
    h.AddRows(1);
    h.Open(0);
    h.SetAll(typed);
    QCOMPARE(h.States(shown), shown);
  }

  void loadingARowRefreshesTheTotalOnce() {
    Harness h;
    RowTexts row = BlankRow("a.spc");
    // Longer than a field holds, it becomes 9:19:14. Were the length
    // checked after each box, 9:30 would become 9:19:14 and then lose its
    // 14 seconds to the row's 00.
    row[kColXid6Intro] = u"09:30:00";
    // The loop of 30 s played twice and the 10 s fade add 70 s to the corrected intro: 9:19:14 +
    // 0:01:10 = 9:20:24.
    row[kColXid6Loop] = u"00:00:30";
    row[kColXid6LoopCount] = u"2";
    row[kColXid6Fade] = u"10";
    h.AddRow(row);
    h.Open(0);
    QCOMPARE(h.States({"E_XID6_introduction_len_h=", "E_XID6_introduction_len_m=",
                       "E_XID6_introduction_len_s="}),
             (QStringList{"E_XID6_introduction_len_h=9", "E_XID6_introduction_len_m=19",
                          "E_XID6_introduction_len_s=14"}));
    QCOMPARE(h.Find<QLabel>("L_XID6_totaltime")->text(), QStringLiteral("09:20:24"));
  }


  // -------------------------------------------------------------------------
  // The keyboard: Tab, the radio groups, the holds

  void tabWalksThroughTheFormAsItStands() {
    Harness h;
    h.AddRows(1);
    TID6_EDIT& d = h.Open(0);
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // The walk starts from the first stop, with focus set directly, then presses Tab once for each
    // remaining stop.
    h.Find<QWidget>(kTabStops.front())->setFocus();
    QStringList walked{StopName(QApplication::focusWidget())};
    for (qsizetype i = 1; i < kTabStops.size(); ++i) walked << Press(Qt::Key_Tab);
    QCOMPARE(walked, kTabStops);
    // Round and back: Tab from the last stop comes to the first, Shift+Tab
    // walks the same stops backwards.
    QCOMPARE(Press(Qt::Key_Tab), kTabStops.front());
    QStringList back;
    // Backtab results are prepended, so the backwards walk compares with the forward list; its
    // first press goes from the first stop round to the last.
    for (qsizetype i = 0; i < kTabStops.size(); ++i) back.prepend(Press(Qt::Key_Backtab));
    QCOMPARE(back, kTabStops);
  }

  // The order is the order of the form: within a column of a group no stop
  // lies above the one before it, and along a line they run left to right.
  void tabStopsRunTopToBottomWithinEachColumn() {
    Harness h;
    h.AddRows(1);
    TID6_EDIT& d = h.Open(0);
    QWidget* previous = nullptr;
    for (const QString& name : kTabStops) {
      QWidget* stop = h.Find<QWidget>(name);
      const QWidget* group = stop->parentWidget();
      const QRect at(stop->mapTo(&d, QPoint(0, 0)), stop->size());
      // A stop whose left edge lies at 283 px or more inside its group counts as the right column.
      // A stop is compared only with the one before it when both share a group and a column.
      const bool right = stop->mapTo(group, QPoint(0, 0)).x() >= 283;
      if (previous && previous->parentWidget() == group &&
          (previous->mapTo(group, QPoint(0, 0)).x() >= 283) == right) {
        const QRect before(previous->mapTo(&d, QPoint(0, 0)), previous->size());
        // Tops within 3 px count as one line, which must then run left to right; otherwise each
        // stop must lie lower than the one before.
        const bool sameLine = std::abs(at.top() - before.top()) <= 3;
        QVERIFY2(sameLine ? at.left() > before.left() : at.top() > before.top(),
                 qPrintable(previous->objectName() + " before " + name));
      }
      previous = stop;
    }
  }

  void holdBoxesAreNoTabStopsButTakeClicks() {
    Harness h;
    h.AddRows(1);
    TID6_EDIT& d = h.Open(0);
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    const QList<QCheckBox*> holds = d.findChildren<QCheckBox*>();
    int count = 0;
    for (QCheckBox* box : holds) {
      if (!box->text().isEmpty()) continue;  // the 無効 and voice boxes
      ++count;
      QCOMPARE(box->focusPolicy(), Qt::NoFocus);
      QVERIFY(!kTabStops.contains(box->objectName()));
    }
    // Every check box without a caption is a hold, C_ID666 and C_XID6 included, and their number
    // must equal kEditHoldCount.
    QCOMPARE(count, kEditHoldCount);
    // A click ticks a hold and leaves the focus on the field.
    auto* title = h.Find<QLineEdit>("E_XID6_songtitle");
    title->setFocus();
    // Clicking a NoFocus box ticks it without taking focus from the title.
    QTest::mouseClick(h.Find<QCheckBox>("C_XID6_songtitle"), Qt::LeftButton);
    QCOMPARE(h.State("C_XID6_songtitle"), QStringLiteral("1"));
    QCOMPARE(QApplication::focusWidget(), title);
  }

  // Each field is paired with the one hold Ctrl+H must tick for it. Date, length and track parts
  // share a hold, the absent boxes tick the block holds C_ID666 and C_XID6, and voices 1 and 8
  // stand for the shared voice hold.
  void ctrlHTogglesTheHoldOfTheFieldWithTheFocus_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("hold");
    auto row = [](const char* field, const char* hold) {
      QTest::newRow(field) << QString::fromLatin1(field) << QString::fromLatin1(hold);
    };
    row("C_ID666_tagexists", "C_ID666");
    row("E_ID666_songtitle", "C_ID666_songtitle");
    row("E_ID666_gametitle", "C_ID666_gametitle");
    row("E_ID666_artist", "C_ID666_artist");
    row("E_ID666_dumper", "C_ID666_dumper");
    row("E_ID666_comment", "C_ID666_comment");
    for (const char* part : {"E_ID666_dumpdate_y", "E_ID666_dumpdate_m", "E_ID666_dumpdate_d"}) {
      row(part, "C_ID666_dumpdate");
    }
    row("E_ID666_songtime", "C_ID666_songtime");
    row("E_ID666_fadelength", "C_ID666_fadelength");
    row("RG_ID666_emulator", "C_ID666_emulator");
    row("RG_ID666_tagformat", "C_ID666_tagformat");
    row("C_XID6_tagxid6exists", "C_XID6");
    row("E_XID6_songtitle", "C_XID6_songtitle");
    row("E_XID6_gametitle", "C_XID6_gametitle");
    row("E_XID6_artist", "C_XID6_artist");
    row("E_XID6_dumper", "C_XID6_dumper");
    row("E_XID6_comment", "C_XID6_comment");
    for (const char* part : {"E_XID6_dumpdate_y", "E_XID6_dumpdate_m", "E_XID6_dumpdate_d"}) {
      row(part, "C_XID6_dumpdate");
    }
    row("RG_XID6_emulator", "C_XID6_emulator");
    row("E_XID6_osttitle", "C_XID6_osttitle");
    row("E_XID6_publisher", "C_XID6_publisher");
    row("E_XID6_copyrightyear", "C_XID6_copyrightyear");
    row("E_XID6_ostdisc", "C_XID6_ostdisc");
    row("E_XID6_osttrack", "C_XID6_osttrack");
    row("E_XID6_osttrack_opt", "C_XID6_osttrack");
    for (const char* part :
         {"E_XID6_introduction_len_h", "E_XID6_introduction_len_m", "E_XID6_introduction_len_s"}) {
      row(part, "C_XID6_introduction_len");
    }
    for (const char* part : {"E_XID6_loop_len_h", "E_XID6_loop_len_m", "E_XID6_loop_len_s"}) {
      row(part, "C_XID6_loop_len");
    }
    row("E_XID6_loopcount", "C_XID6_loopcount");
    for (const char* part : {"E_XID6_end_len_h", "E_XID6_end_len_m", "E_XID6_end_len_s"}) {
      row(part, "C_XID6_end_len");
    }
    row("E_XID6_fade_len_s", "C_XID6_fade_len");
    for (const char* voice : {"C_XID6_channeldis1", "C_XID6_channeldis8"}) {
      row(voice, "C_XID6_channeldis");
    }
    row("E_XID6_amp", "C_XID6_amp");
  }
  void ctrlHTogglesTheHoldOfTheFieldWithTheFocus() {
    QFETCH(QString, field);
    QFETCH(QString, hold);
    Harness h;
    RowTexts row = BlankRow("a.spc");
    // A title and the emulator ETC give the key something it could wrongly change.
    row[kColId6SongTitle] = u"Title";
    row[kColId6Emulator] = u"ETC";
    h.AddRow(row);
    TID6_EDIT& d = h.Open(0);
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QWidget* target = h.Find<QWidget>(field);
    // For a group the key goes to the item Tab would enter on.
    if (auto* group = qobject_cast<RadioGroup*>(target)) target = group->TabItem();
    target->setFocus();
    QVERIFY(target->hasFocus());
    const QString title = h.State("E_ID666_songtitle");
    const QString emulator = h.State("RG_ID666_emulator");
    auto* edit = qobject_cast<QLineEdit*>(target);
    auto* check = qobject_cast<QCheckBox*>(target);
    const QString text = edit ? edit->text() : QString();
    const bool checked = check && check->isChecked();

    // Lists every ticked check box without a caption, so an extra hold ticked by mistake also
    // shows.
    auto ticked = [&] {
      QStringList names;
      for (QCheckBox* box : d.findChildren<QCheckBox*>()) {
        if (box->text().isEmpty() && box->isChecked()) names << box->objectName();
      }
      return names;
    };
    // The first press ticks exactly this hold, and the second unticks it.
    QTest::keyClick(target, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(ticked(), QStringList{hold});
    QTest::keyClick(target, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(ticked().isEmpty());
    // The key reaches no field: no letter typed, no choice or box changed.
    QVERIFY(target->hasFocus());
    QCOMPARE(h.State("E_ID666_songtitle"), title);
    QCOMPARE(h.State("RG_ID666_emulator"), emulator);
    if (edit) QCOMPARE(edit->text(), text);
    if (check) QCOMPARE(check->isChecked(), checked);
  }

  // Ctrl+H on a button has no field to hold, so no box is ticked and nothing is stored.
  void ctrlHOnAButtonTicksNothing() {
    Harness h;
    h.AddRows(1);
    TID6_EDIT& d = h.Open(0);
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto* button = h.Find<QPushButton>("B_Write");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_H, Qt::ControlModifier);
    for (QCheckBox* box : d.findChildren<QCheckBox*>()) QVERIFY(!box->isChecked());
    QVERIFY(!h.Checked(0));
  }

  // Tab enters a group on its chosen item, or on the first while none is
  // chosen; the arrows choose within it; Tab leaves it.
  void tabEntersARadioGroupOnItsChosenItem() {
    Harness h;
    RowTexts row = BlankRow("a.spc");
    row[kColId6Emulator] = u"ZST2SPC";  // item 3: first line, second column
    h.AddRow(row);
    TID6_EDIT& d = h.Open(0);
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto* emulator = h.Find<RadioGroup>("RG_ID666_emulator");
    auto* format = h.Find<RadioGroup>("RG_ID666_tagformat");
    // An empty format column leaves the format group unchosen.
    QCOMPARE(format->ItemIndex(), -1);
    h.Find<QLineEdit>("E_ID666_fadelength")->setFocus();

    // Tab from the fade box lands on the chosen item 3, then on the first item of the unchosen
    // format group without choosing it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), emulator->Item(3));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), format->Item(0));
    QCOMPARE(format->ItemIndex(), -1);  // entered, not chosen
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), emulator->Item(3));

    // Items run down columns of three, so Right from 3 goes to 6, Down to 7, Left back to 4 and Up
    // to 3; each arrow moves the choice along with the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), emulator->Item(6));
    QCOMPARE(emulator->ItemIndex(), 6);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(emulator->ItemIndex(), 7);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(emulator->ItemIndex(), 4);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(emulator->ItemIndex(), 3);
    QCOMPARE(QApplication::focusWidget(), emulator->Item(3));
    // After Down to 4, Backtab comes back into the group on item 4, the choice made since.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), format->Item(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), emulator->Item(4));
    // Backtab from the group leaves it for the box before it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(StopName(QApplication::focusWidget()), QStringLiteral("E_ID666_fadelength"));

    // The next row's choice is where Tab enters next.
    row[kColId6Emulator] = u"SNESGT";
    // A second row is added while the dialog is open; after stepping down, Tab must enter on that
    // row's choice, SNESGT at 8.
    h.AddRow(row);
    h.Click("B_Down");
    QCOMPARE(emulator->ItemIndex(), 8);
    h.Find<QLineEdit>("E_ID666_fadelength")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), emulator->Item(8));
  }

  // -------------------------------------------------------------------------
  // What the boxes show

  void textsTheProgramPutsInShowFromTheirStart() {
    Harness h;
    for (const char* name : {"a.spc", "b.spc"}) {
      RowTexts row = BlankRow(name);
      // Texts longer than their boxes, so a cursor left at the end would scroll the start out of
      // view.
      row[kColId6Comment] = ToU16(QStringLiteral("Comment of %1 ").arg(name) + QString(20, 'c'));
      row[kColXid6SongTitle] = ToU16(QStringLiteral("Title of %1 ").arg(name) + QString(200, 't'));
      row[kColXid6Publisher] = ToU16(QString(100, QChar(0x4E9C)));
      h.AddRow(row);
    }
    TID6_EDIT& d = h.Open(0);
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Names every line edit whose cursor is not at position 0.
    auto atStart = [&] {
      QStringList wrong;
      for (QLineEdit* box : d.findChildren<QLineEdit*>()) {
        if (box->cursorPosition() != 0) wrong << box->objectName();
      }
      return wrong;
    };
    auto* title = h.Find<QLineEdit>("E_XID6_songtitle");
    QVERIFY(title->text().startsWith(QStringLiteral("Title of a.spc")));
    QCOMPARE(atStart(), QStringList{});
    // The start is what shows: the cursor stands at the left of the box.
    QVERIFY(title->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < title->width() / 4);

    h.Click("B_Down");
    QVERIFY(title->text().startsWith(QStringLiteral("Title of b.spc")));
    QCOMPARE(atStart(), QStringList{});

    // Copy up puts program-made text into the ID666 boxes, and their cursors must also stand at
    // the start.
    h.prompt.answers = {true};
    h.Click("B_XID6_ToID666");
    QCOMPARE(h.State("E_ID666_songtitle").left(14), QStringLiteral("Title of b.spc"));
    QCOMPARE(atStart(), QStringList{});

    // What the user types stays where the typing left it.
    h.Type("E_ID666_comment", QStringLiteral("typed"));
    QCOMPARE(h.Find<QLineEdit>("E_ID666_comment")->cursorPosition(), 5);
  }

  // -------------------------------------------------------------------------
  // Round trips

  void steppingDownAndUpKeepsTheTextsOfARow_data() {
    // Cells that loading and storing must carry unchanged both ways, including dates no calendar
    // has and lengths as long as a field holds.
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("month 13, day 45") << QStringList{"7=2019/13/45", "18=2019/13/45"};
    QTest::newRow("30 February") << QStringList{"7=2019/02/30"};
    QTest::newRow("largest parts") << QStringList{"18=9999/99/99"};
    QTest::newRow("two-hour intro") << QStringList{"26=02:00:00"};
    QTest::newRow("100-minute loop, three times") << QStringList{"27=01:40:00", "28=3"};
    QTest::newRow("past 100 minutes") << QStringList{"29=01:40:01"};
    // 09:19:14 is the longest length a field holds, so it survives loading uncorrected.
    QTest::newRow("longest a field holds") << QStringList{"26=09:19:14", "29=05:00:00"};
    QTest::newRow("dates and lengths")
        << QStringList{"7=2019/13/45", "18=2020/02/31", "26=03:00:00", "27=02:30:15", "28=2",
                       "29=01:59:59"};
  }
  void steppingDownAndUpKeepsTheTextsOfARow() {
    QFETCH(QStringList, cells);
    Harness h;
    RowTexts row = StoredBlank("a.spc");
    Apply(row, cells);
    h.AddRow(row);
    h.AddRow(StoredBlank("b.spc"));
    TID6_EDIT& d = h.Open(0);
    // Two down-and-up trips store both rows each time, and afterwards both must equal what was
    // added, cell for cell.
    for (int i = 0; i < 2; ++i) {
      h.Click("B_Down");
      QCOMPARE(d.EditRowIndex, 1);
      h.Click("B_Up");
      QCOMPARE(d.EditRowIndex, 0);
    }
    QCOMPARE(Cells(h.Row(0)), Cells(row));
    QCOMPARE(Cells(h.Row(1)), Cells(StoredBlank("b.spc")));
    // A store from the keys is a store too.
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto* box = h.Find<QLineEdit>("E_ID666_songtitle");
    box->setFocus();
    // Ctrl+Down stores row 0, Ctrl+Up stores row 1 and returns, and Return stores row 0 again; the
    // row must still be unchanged.
    QTest::keyClick(box, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(Cells(h.Row(0)), Cells(row));
  }

  // -------------------------------------------------------------------------
  // Captions

  void everyRadioItemShowsItsCaptionWhole() {
    Harness h;
    h.AddRows(1);
    TID6_EDIT& d = h.Open(0);
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // test::CutCaptions must report no caption drawn cut short.
    QCOMPARE(test::CutCaptions(d), QStringList{});
    int items = 0;
    for (const RadioGroup* group : d.findChildren<RadioGroup*>()) items += group->Count();
    // Nine items in each emulator group and two tag formats.
    QCOMPARE(items, 9 + 2 + 9);
    QCOMPARE(h.Find<RadioGroup>("RG_ID666_emulator")->Item(7)->text(), QStringLiteral("SNES9Xpp"));
    // The holds beside the groups stay clear of them.
    for (const char* name : {"RG_ID666_emulator", "RG_XID6_emulator"}) {
      const QRect group = h.Find<QWidget>(name)->geometry();
      const QString hold = QString::fromLatin1(name).replace("RG_", "C_");
      QVERIFY(!group.intersects(h.Find<QWidget>(hold)->geometry()));
      // The point 16 px to the right of the hold's top-left corner must still lie inside the
      // dialog.
      QVERIFY(d.rect().contains(h.Find<QWidget>(hold)->mapTo(&d, QPoint(16, 0))));
    }
  }

  // -------------------------------------------------------------------------
  // The command

  void commandOpensAModalDialogOnTheFocusedRow() {
    Harness h;
    h.AddRows(3);
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // S_Top is on before the command; the dialog must turn it off while open, and it stays off
    // after.
    h.window->S_TopClick();
    QVERIFY(h.Action("S_Top")->isChecked());
    h.Focus(2);

    // Triggering the action, rather than calling Open, must give a modal child dialog at the
    // window's position, on the focused row 2.
    h.Action("S_ID666Edit")->trigger();
    const QList<TID6_EDIT*> open = h.window->findChildren<TID6_EDIT*>();
    QCOMPARE(open.size(), qsizetype{1});
    TID6_EDIT* d = open.front();
    QVERIFY(d->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), d);
    QCOMPARE(d->pos(), h.window->pos());
    QCOMPARE(d->EditRowIndex, 2);
    QCOMPARE(d->windowTitle(), QStringLiteral("r2.spc"));
    QVERIFY(!h.Action("S_Top")->isChecked());

    // Text typed here is never stored; after Esc, QTRY_VERIFY retries until no dialog child
    // remains.
    d->findChild<QLineEdit*>(QStringLiteral("E_ID666_songtitle"))->setText("Not stored");
    QTest::keyClick(d, Qt::Key_Escape);
    // Gone once closed; nothing was stored.
    QTRY_VERIFY(h.window->findChildren<TID6_EDIT*>().isEmpty());
    QVERIFY(!h.Checked(2));
    QCOMPARE(Text(h.Row(2)[kColId6SongTitle]), QString());
    QVERIFY(!h.Action("S_Top")->isChecked());
  }

  void keyboardAloneOpensEditsAndStores() {
    Harness h;
    h.AddRows(2);
    h.window->show();
    h.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    h.Focus(1);
    h.List()->setFocus();

    // Return on the list opens the dialog on the focused row 1.
    QTest::keyClick(h.List(), Qt::Key_Return);
    QCOMPARE(h.window->findChildren<TID6_EDIT*>().size(), qsizetype{1});
    TID6_EDIT* d = h.window->findChildren<TID6_EDIT*>().front();
    QVERIFY(QTest::qWaitForWindowActive(d));
    auto* box = d->findChild<QLineEdit*>(QStringLiteral("E_ID666_songtitle"));
    QTest::keyClicks(box, QStringLiteral("Typed"));
    // Return inside the dialog stores row 1 and must not reach the list and open a second dialog.
    QTest::keyClick(box, Qt::Key_Return);
    // Enter in the dialog stores; it does not open a second one.
    QCOMPARE(h.window->findChildren<TID6_EDIT*>().size(), qsizetype{1});
    QVERIFY(h.Checked(1));
    QCOMPARE(Text(h.Row(1)[kColId6SongTitle]), QStringLiteral("Typed"));
    QVERIFY(!h.Checked(0));
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(h.window->findChildren<TID6_EDIT*>().isEmpty());
  }

  void dialogSnapsToTheScreenEdgeWhenAMoveEnds() {
    Harness h;
    h.AddRows(1);
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // Snapping needs the window's snapper, present once the window is shown.
    QVERIFY(h.window->Context().snapper);
    TID6_EDIT& d = h.Open(0);
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The user drags the dialog to 5 px from the left edge of the screen.
    test::MoveEnd(d);
    // Dragging from x 60 to 5 and ending the move snaps the frame's left edge to 0, while y stays
    // 40.
    test::Drag(d, {{60, 40}, {5, 40}});
    test::MoveEnd(d).EndMove();
    QCOMPARE(d.frameGeometry().topLeft(), QPoint(0, 40));
  }

  void commandWithoutAFocusedRowOpensNothing() {
    Harness h;
    h.AddRows(2);
    h.List()->selectRow(1);
    // Row 1 is selected but the current index is cleared, so there is no focused row and the
    // command opens nothing.
    h.List()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    h.window->S_ID666EditClick();
    QVERIFY(h.window->findChildren<TID6_EDIT*>().isEmpty());
  }
};

}  // namespace
}  // namespace quenda

QTEST_MAIN(quenda::EditDialogTest)
#include "edit_dialog_test.moc"
