// The bulk fill dialog on the offscreen platform: what each field offers,
// what a fill writes into the rows and from which row, and the command that
// opens it.
#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/main_window.h"
#include "components/radio_group.h"
#include "components/tag_list_model.h"
#include "dialogs/fill_dialog.h"
#include "gui_support.h"
#include "spc_image.h"
#include "tags/write_back.h"
#include "text/codepage.h"

namespace quenda {
namespace {

// The question asked before every write; the tests compare it whole.
const QString kQuestion = QStringLiteral("選択した内容で変更します\nよろしいですか?");

// A row whose cells say where they are: "r<row>c<column>".
RowTexts TaggedRow(int row) {
  // Every cell gets a distinct text, for example row 1, column 2 gets "r1c2". A fill into the
  // wrong row or column then shows up.
  RowTexts texts;
  for (int c = 0; c < kColumnCount; ++c) {
    const std::string tag = "r" + std::to_string(row) + "c" + std::to_string(c);
    // The tag is pure ASCII, so widening each byte to char16_t yields the same characters.
    texts[static_cast<std::size_t>(c)] = std::u16string(tag.begin(), tag.end());
  }
  return texts;
}

// A main window over rows made by TaggedRow(), with its questions answered by a
// script.
struct Harness : test::Harness {
  explicit Harness(int rows = 3) {
    // AddRow belongs to the base harness; rows 0 to rows-1 get TaggedRow texts, and Harness(0)
    // leaves the list empty.
    for (int r = 0; r < rows; ++r) AddRow(TaggedRow(r));
  }

  // The dialog shown without the modal loop, so the test can drive it.
  TID6_FILL& Dialog() {
    // A new dialog is built on each call, over the window's context and parented to the window.
    // Assigning it to the unique_ptr deletes any earlier dialog.
    dialog = std::make_unique<TID6_FILL>(window->Context(), window.get());
    // show() rather than exec(): no modal loop runs, so control returns to the test, which drives
    // the controls itself.
    dialog->show();
    // It throws instead of using QVERIFY, because QVERIFY expands to a plain return, which a
    // function returning a reference cannot use.
    if (!QTest::qWaitForWindowExposed(dialog.get())) throw std::runtime_error("not exposed");
    return *dialog;
  }

  // Declared in the derived harness, so it is destroyed before the base's members, and the dialog
  // goes before the window that parents it.
  std::unique_ptr<TID6_FILL> dialog;
};

// The dialog's controls, by name.
RadioGroup* Group(const QWidget& d, const QString& name) {
  return test::Find<RadioGroup>(d, name);
}
QLineEdit* Edit(const QWidget& d, const QString& name) {
  return test::Find<QLineEdit>(d, name);
}
QPushButton* Button(const QWidget& d, const QString& name) {
  return test::Find<QPushButton>(d, name);
}
QGroupBox* Box(const QWidget& d, const QString& name) {
  return test::Find<QGroupBox>(d, name);
}
// Voice 1 to 8.
QCheckBox* Voice(const QWidget& d, int voice) {
  // The voice boxes are named C_Mute1 to C_Mute8.
  return test::Find<QCheckBox>(d, QStringLiteral("C_Mute%1").arg(voice));
}

// Does what one step of a table says, as the user would: "E_Text=abc" types
// into a box (which must be enabled), "RG_Emulator=2" clicks a choice,
// "C_Mute1" clicks a voice box. A disabled control ignores the click.
void Act(TID6_FILL& d, const QString& step) {
  // section splits at the first '=' only, so the value may itself contain '='. For a step with no
  // '=' such as "C_Mute1", the whole step is the name.
  const QString name = step.section(QLatin1Char('='), 0, 0);
  const QString value = step.section(QLatin1Char('='), 1);
  // Lookup order: a line edit first, then a radio group, then a check box.
  if (auto* edit = d.findChild<QLineEdit*>(name)) {
    // On failure, QVERIFY2 returns from Act only; the callers check QTest::currentTestFailed to
    // stop.
    QVERIFY2(edit->isEnabled(), qPrintable(name + QStringLiteral(" is disabled")));
    edit->setFocus();
    // insert() goes through the box's own limit, as typing does, and takes
    // characters that no key sends.
    edit->insert(value);
  } else if (auto* group = d.findChild<RadioGroup*>(name)) {
    // The value is the item's index, so "RG_Emulator=2" clicks the third item; the check below
    // catches an index that yields no item.
    QRadioButton* item = group->Item(value.toInt());
    QVERIFY2(item, qPrintable(step));
    // A real mouse click, so a disabled choice stays unchanged and the group reacts as it would to
    // the user.
    QTest::mouseClick(item, Qt::LeftButton);
  } else if (auto* box = d.findChild<QCheckBox*>(name)) {
    // Each click toggles the box; listing a voice twice would leave it clear.
    QTest::mouseClick(box, Qt::LeftButton);
  } else {
    QFAIL(qPrintable(QStringLiteral("no control ") + name));
  }
}

void Choose(TID6_FILL& d, int field) {
  // Selects the field by its index in RG_Select. The check that follows confirms the click took,
  // which it would not on a disabled item.
  QRadioButton* item = Group(d, "RG_Select")->Item(field);
  QVERIFY(item);
  QTest::mouseClick(item, Qt::LeftButton);
  QCOMPARE(Group(d, "RG_Select")->ItemIndex(), field);
}

bool Greyed(const TID6_FILL& d, const QLineEdit* edit) {
  // Greyed is judged by colour, not by isEnabled. The dialog paints an unused edit with its own
  // button colour, and a greyed edit may still hold text.
  return edit->palette().color(QPalette::Base) == d.palette().color(QPalette::Button);
}

QStringList EnabledInputs(const TID6_FILL& d) {
  // The order is fixed: the groups and the mute box, then the seven edits, then voices 1 to 8. The
  // expected lists in the data rows follow it.
  QStringList names;
  for (QWidget* w : std::initializer_list<QWidget*>{
           Group(d, "RG_Emulator"), Group(d, "RG_TagFormat"), Group(d, "RG_TagExists"),
           Box(d, "GB_Mute"), Edit(d, "E_Text"), Edit(d, "E_Time_H"), Edit(d, "E_Time_M"),
           Edit(d, "E_Time_S"), Edit(d, "E_Date_Y"), Edit(d, "E_Date_M"), Edit(d, "E_Date_D")}) {
    if (w->isEnabled()) names << w->objectName();
  }
  for (int voice = 1; voice <= 8; ++voice) {
    if (Voice(d, voice)->isEnabled()) names << Voice(d, voice)->objectName();
  }
  return names;
}

}  // namespace

class FillDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void dialogOpensOnThePresenceChoice() {
    Harness h;
    TID6_FILL& d = h.Dialog();
    QCOMPARE(d.windowTitle(), QStringLiteral("タグ一括埋込"));
    // A new dialog selects field 0, fills from the top, and marks the tag as present.
    QCOMPARE(Group(d, "RG_Select")->ItemIndex(), 0);
    QCOMPARE(Group(d, "RG_FillMode")->ItemIndex(), 0);
    QCOMPARE(Group(d, "RG_TagExists")->ItemIndex(), 0);
    // With field 0 chosen, only the presence choice is enabled.
    QCOMPARE(EnabledInputs(d), QStringList{"RG_TagExists"});
    for (QLineEdit* edit :
         {Edit(d, "E_Text"), Edit(d, "E_Time_H"), Edit(d, "E_Time_S"), Edit(d, "E_Date_D")}) {
      QVERIFY(edit->text().isEmpty());
      QVERIFY(Greyed(d, edit));
    }
    QCOMPARE(Button(d, "B_Write")->text(), QStringLiteral("書き込む"));
    QCOMPARE(Button(d, "B_Close")->text(), QStringLiteral("閉じる"));
  }

  void controlsCarryTheirNamesCaptionsAndItems() {
    Harness h;
    TID6_FILL& d = h.Dialog();
    for (const char* name :
         {"RG_Select",    "RG_FillMode",  "B_Write",  "B_Close", "GB_EditArea", "RG_Emulator",
          "RG_TagFormat", "RG_TagExists", "GB_Mute",  "C_Mute1", "C_Mute8",     "L_01",
          "E_Text",       "L_02",         "E_Time_H", "L_03",    "E_Time_M",    "Label1",
          "E_Time_S",     "L_05",         "E_Date_Y", "L_06",    "E_Date_M",    "L_07",
          "E_Date_D",     "L_08"}) {
      // QVERIFY2 prints the name of any control that cannot be found.
      QVERIFY2(d.findChild<QWidget*>(QLatin1String(name)), name);
    }

    // Collects a group's item captions in index order.
    auto items = [](const RadioGroup* group) {
      QStringList texts;
      for (int i = 0; i < group->Count(); ++i) texts << group->Item(i)->text();
      return texts;
    };
    QCOMPARE(Group(d, "RG_Select")->title(), QStringLiteral("一括埋込する項目"));
    const QStringList fields = items(Group(d, "RG_Select"));
    // 32 fields. Field n fills row column n+1, so the captions checked here fix the indices used
    // by the data rows below.
    QCOMPARE(fields.size(), 32);
    QCOMPARE(fields[0], QStringLiteral("ID6:有効"));
    QCOMPARE(fields[11], QStringLiteral("XID6:有効"));
    QCOMPARE(fields[24], QStringLiteral("XID6:トラック(補足)"));
    QCOMPARE(fields[31], QStringLiteral("XID6:音量倍率"));
    // Two columns, the first sixteen down the left one.
    const QPoint first = Group(d, "RG_Select")->Item(0)->pos();
    QCOMPARE(Group(d, "RG_Select")->Item(15)->x(), first.x());
    QVERIFY(Group(d, "RG_Select")->Item(15)->y() > first.y());
    QVERIFY(Group(d, "RG_Select")->Item(16)->x() > first.x());
    QCOMPARE(Group(d, "RG_Select")->Item(16)->y(), first.y());

    QCOMPARE(Group(d, "RG_FillMode")->title(), QStringLiteral("埋込開始位置"));
    QCOMPARE(items(Group(d, "RG_FillMode")), (QStringList{"リスト先頭から", "カーソル位置から"}));
    QCOMPARE(Group(d, "RG_Emulator")->title(), QStringLiteral("SPC作成元"));
    QCOMPARE(items(Group(d, "RG_Emulator")),
             (QStringList{"Unknown", "ZSNES", "SNES9X", "ZST2SPC", "ETC", "SNEShout", "ZSNES/W",
                          "SNES9Xpp", "SNESGT"}));
    QCOMPARE(Group(d, "RG_TagFormat")->title(), QStringLiteral("タグ種別"));
    QCOMPARE(items(Group(d, "RG_TagFormat")), (QStringList{"Text", "Binary"}));
    QCOMPARE(Group(d, "RG_TagExists")->title(), QStringLiteral("タグ有効"));
    QCOMPARE(items(Group(d, "RG_TagExists")), (QStringList{"有効", "無効"}));
    QCOMPARE(Box(d, "GB_Mute")->title(), QStringLiteral("ミュート"));

    // The seconds box belongs to the form, on the line of the other two and
    // after them, wherever the groups' captions pushed the edit area.
    QCOMPARE(Edit(d, "E_Time_S")->parentWidget(), &d);
    QCOMPARE(Edit(d, "E_Time_S")->y(), Box(d, "GB_EditArea")->y() + Edit(d, "E_Time_M")->y());
    // The minutes box's right edge in the dialog's coordinates: the box's x plus the edit's right
    // edge inside it.
    const int minutesRight = Box(d, "GB_EditArea")->x() + Edit(d, "E_Time_M")->geometry().right();
    QVERIFY(Edit(d, "E_Time_S")->x() > minutesRight);
    // Every caption whole, "XID6:トラック(補足)" and "SNES9Xpp" among them.
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // CutCaptions is expected to return no captions, so every caption is shown whole.
    QCOMPARE(test::CutCaptions(d), QStringList{});
    // Time parts take two digits and the year takes four.
    QCOMPARE(Edit(d, "E_Time_H")->maxLength(), 2);
    QCOMPARE(Edit(d, "E_Time_S")->maxLength(), 2);
    QCOMPARE(Edit(d, "E_Date_Y")->maxLength(), 4);
    QCOMPARE(Edit(d, "E_Date_D")->maxLength(), 2);
    // Input methods are on only for the text line, where kanji can be typed, and off for the
    // numeric date box.
    QVERIFY(Edit(d, "E_Text")->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(!Edit(d, "E_Date_Y")->testAttribute(Qt::WA_InputMethodEnabled));
  }

  // Which inputs each kind of field offers, and the text line's limit.
  void eachFieldOffersItsInput_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<int>("maxLength");
    const QStringList mute{"GB_Mute", "C_Mute1", "C_Mute2", "C_Mute3", "C_Mute4",
                           "C_Mute5", "C_Mute6", "C_Mute7", "C_Mute8"};
    const QStringList time{"E_Time_H", "E_Time_M", "E_Time_S"};
    const QStringList date{"E_Date_Y", "E_Date_M", "E_Date_D"};
    const QStringList text{"E_Text"};
    // Each row gives a field index, the inputs it enables in EnabledInputs order, and E_Text's
    // limit, or -1 when the field does not use the text line.
    QTest::newRow("XID6 presence") << 11 << QStringList{"RG_TagExists"} << -1;
    QTest::newRow("ID6 emulator") << 9 << QStringList{"RG_Emulator"} << -1;
    QTest::newRow("XID6 emulator") << 18 << QStringList{"RG_Emulator"} << -1;
    QTest::newRow("tag format") << 10 << QStringList{"RG_TagFormat"} << -1;
    QTest::newRow("mute") << 30 << mute << -1;
    QTest::newRow("ID6 date") << 6 << date << -1;
    QTest::newRow("XID6 date") << 17 << date << -1;
    QTest::newRow("intro") << 25 << time << -1;
    QTest::newRow("loop") << 26 << time << -1;
    QTest::newRow("end") << 28 << time << -1;
    // The XID6 fade offers only the seconds box, while the other time fields offer all three
    // boxes.
    QTest::newRow("XID6 fade") << 29 << QStringList{"E_Time_S"} << -1;
    QTest::newRow("ID6 title") << 1 << text << 32;
    QTest::newRow("ID6 game") << 2 << text << 32;
    QTest::newRow("ID6 artist") << 3 << text << 32;
    QTest::newRow("ID6 dumper") << 4 << text << 16;
    QTest::newRow("ID6 comment") << 5 << text << 32;
    // ID6 song time takes 3 characters and ID6 fade takes 5. The XID6 texts below allow 256.
    QTest::newRow("ID6 song time") << 7 << text << 3;
    QTest::newRow("ID6 fade") << 8 << text << 5;
    QTest::newRow("XID6 title") << 12 << text << 256;
    QTest::newRow("XID6 dumper") << 15 << text << 256;
    QTest::newRow("XID6 comment") << 16 << text << 256;
    QTest::newRow("soundtrack") << 19 << text << 256;
    QTest::newRow("publisher") << 20 << text << 256;
    QTest::newRow("copyright year") << 21 << text << 4;
    QTest::newRow("disc") << 22 << text << 2;
    QTest::newRow("track") << 23 << text << 2;
    QTest::newRow("track suffix") << 24 << text << 1;
    QTest::newRow("loop count") << 27 << text << 2;
    QTest::newRow("amplification") << 31 << text << 2;
  }
  void eachFieldOffersItsInput() {
    QFETCH(int, field);
    QFETCH(QStringList, enabled);
    QFETCH(int, maxLength);
    Harness h;
    TID6_FILL& d = h.Dialog();
    Choose(d, field);
    QCOMPARE(EnabledInputs(d), enabled);
    // The limit is checked only for text fields; for the others the edit's maxLength is left as it
    // is.
    if (maxLength > 0) QCOMPARE(Edit(d, "E_Text")->maxLength(), maxLength);
    for (QLineEdit* edit :
         {Edit(d, "E_Text"), Edit(d, "E_Time_H"), Edit(d, "E_Time_M"), Edit(d, "E_Time_S"),
          Edit(d, "E_Date_Y"), Edit(d, "E_Date_M"), Edit(d, "E_Date_D")}) {
      // Each edit is greyed exactly when the field does not offer it.
      QCOMPARE(Greyed(d, edit), !enabled.contains(edit->objectName()));
    }
  }

  void switchingFieldsEmptiesOfferedBoxesAndGreysTheRest() {
    Harness h;
    TID6_FILL& d = h.Dialog();
    Choose(d, 4);  // ID6 dumper: at most 16 characters
    Act(d, QStringLiteral("E_Text=ABCDEFGHIJKLMNOPQRST"));
    // Twenty letters are typed and the 16-character limit keeps the first sixteen.
    QCOMPARE(Edit(d, "E_Text")->text(), QStringLiteral("ABCDEFGHIJKLMNOP"));

    // Leaving a text field disables and greys the line but keeps its text.
    Choose(d, 6);  // the date takes over; the text line keeps its text, greyed
    QVERIFY(!Edit(d, "E_Text")->isEnabled());
    QVERIFY(Greyed(d, Edit(d, "E_Text")));
    QCOMPARE(Edit(d, "E_Text")->text(), QStringLiteral("ABCDEFGHIJKLMNOP"));
    Act(d, QStringLiteral("E_Date_Y=2019"));

    Choose(d, 30);
    Act(d, QStringLiteral("C_Mute2"));
    QVERIFY(Voice(d, 2)->isChecked());
    // Choosing the mute field leaves the year typed into the date boxes as it was.
    QCOMPARE(Edit(d, "E_Date_Y")->text(), QStringLiteral("2019"));

    // Entering a text field empties the line and applies the new field's limit. The voices are
    // cleared and disabled because mute is no longer offered.
    Choose(d, 15);  // XID6 dumper: emptied, 256 allowed, voices cleared
    QVERIFY(Edit(d, "E_Text")->text().isEmpty());
    QCOMPARE(Edit(d, "E_Text")->maxLength(), 256);
    QVERIFY(!Greyed(d, Edit(d, "E_Text")));
    QVERIFY(!Voice(d, 2)->isChecked());
    QVERIFY(!Voice(d, 2)->isEnabled());
    // 300 characters are typed and the limit of 256 holds.
    Act(d, QStringLiteral("E_Text=") + QString(300, QLatin1Char('x')));
    QCOMPARE(Edit(d, "E_Text")->text().size(), 256);

    // Entering a date field empties the date boxes, so the year typed under field 6 does not carry
    // over to field 17.
    Choose(d, 17);  // the other date: the year typed before is gone
    QVERIFY(Edit(d, "E_Date_Y")->text().isEmpty());

    Choose(d, 9);
    Act(d, QStringLiteral("RG_Emulator=3"));
    // A second emulator field starts again at item 0, not at the item 3 picked under field 9.
    Choose(d, 18);  // offered again from its first item
    QCOMPARE(Group(d, "RG_Emulator")->ItemIndex(), 0);
  }

  // The boxes hold typing to their limit; the check keeps what is left whole.
  void textLineKeepsWholeCharactersWithinItsLimit_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // One character outside the Basic Multilingual Plane, stored as two UTF-16 units.
    const QString face = QString::fromUtf8("\U0001F600");
    QTest::newRow("fits") << 24 << "a"
                          << "a";
    QTest::newRow("longer") << 22 << "123"
                            << "12";
    // Field 24 allows one unit, so the two-unit face cannot fit and nothing is kept rather than
    // half of it.
    QTest::newRow("pair in a one-character box") << 24 << face << "";
    // Field 22 allows two units. "a" plus the face is three units; the box keeps "a" and the first
    // half of the pair, and the check then drops the lone half.
    QTest::newRow("pair across the limit") << 22 << QStringLiteral("a") + face << "a";
    // The face alone is exactly two units, so it fits in field 22.
    QTest::newRow("pair within the limit") << 22 << face << face;
  }
  void textLineKeepsWholeCharactersWithinItsLimit() {
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Harness h;
    TID6_FILL& d = h.Dialog();
    Choose(d, field);
    Act(d, QStringLiteral("E_Text=") + typed);
    QCOMPARE(Edit(d, "E_Text")->text(), kept);
  }

  // One fill from the top, per kind of input: the column of every row gets
  // the text and every row is ticked; nothing else changes.
  void fillWritesTheTextIntoTheColumn_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    // Presence is written as "○" when present and as empty text when absent.
    QTest::newRow("ID6 present") << 0 << QStringList{} << "○";
    QTest::newRow("ID6 absent") << 0 << QStringList{"RG_TagExists=1"} << "";
    QTest::newRow("XID6 absent") << 11 << QStringList{"RG_TagExists=1"} << "";
    QTest::newRow("title in kanji") << 1 << QStringList{"E_Text=新しい曲"} << "新しい曲";
    // A character outside the code page becomes '?'.
    QTest::newRow("title outside the code page") << 12 << QStringList{"E_Text=a한b"} << "a?b";
    QTest::newRow("dumper held to 16")
        << 4 << QStringList{"E_Text=ABCDEFGHIJKLMNOPQRST"} << "ABCDEFGHIJKLMNOP";
    QTest::newRow("song time unchecked") << 7 << QStringList{"E_Text=abc"} << "abc";
    QTest::newRow("empty text line") << 13 << QStringList{} << "";
    // The track suffix holds one character, so "ab" becomes "a".
    QTest::newRow("track suffix") << 24 << QStringList{"E_Text=ab"} << "a";
    QTest::newRow("date") << 6 << QStringList{"E_Date_Y=2019", "E_Date_M=5", "E_Date_D=11"}
                          << "2019/05/11";
    // A date missing its day is written as empty text. A complete date is written without a
    // calendar check, as the next row shows.
    QTest::newRow("date without a day") << 17 << QStringList{"E_Date_Y=2019", "E_Date_M=5"} << "";
    QTest::newRow("date out of the calendar")
        << 17 << QStringList{"E_Date_Y=2019", "E_Date_M=13", "E_Date_D=40"} << "2019/13/40";
    // Each time part is zero-padded to two digits, and an empty part counts as 00.
    QTest::newRow("time") << 25 << QStringList{"E_Time_M=3", "E_Time_S=5"} << "00:03:05";
    QTest::newRow("time all empty") << 26 << QStringList{} << "00:00:00";
    QTest::newRow("time held to two digits")
        << 28 << QStringList{"E_Time_H=123", "E_Time_M=4", "E_Time_S=x"} << "12:04:00";
    QTest::newRow("seconds") << 29 << QStringList{"E_Time_S=7"} << "07";
    // Eight characters, voice 1 first: 'O' for a ticked voice, '-' otherwise.
    QTest::newRow("mute first and last") << 30 << QStringList{"C_Mute1", "C_Mute8"} << "O------O";
    QTest::newRow("mute first and third") << 30 << QStringList{"C_Mute1", "C_Mute3"} << "O-O-----";
    QTest::newRow("mute none") << 30 << QStringList{} << "--------";
    QTest::newRow("amplification 1") << 31 << QStringList{"E_Text=1"} << "4096";
    // 1 becomes 4096 and 99 becomes 405504, which is 99 × 4096. Letters or an empty line give
    // 65536.
    QTest::newRow("amplification 99") << 31 << QStringList{"E_Text=99"} << "405504";
    QTest::newRow("amplification letters") << 31 << QStringList{"E_Text=ab"} << "65536";
    QTest::newRow("amplification empty") << 31 << QStringList{} << "65536";
    QTest::newRow("ID6 emulator") << 9 << QStringList{"RG_Emulator=2"} << "SNES9X";
    QTest::newRow("XID6 emulator") << 18 << QStringList{"RG_Emulator=8"} << "SNESGT";
    QTest::newRow("emulator first") << 9 << QStringList{} << "Unknown";
    QTest::newRow("tag format binary") << 10 << QStringList{"RG_TagFormat=1"} << "Binary";
    QTest::newRow("tag format text") << 10 << QStringList{} << "Text";
  }
  void fillWritesTheTextIntoTheColumn() {
    QFETCH(int, field);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    Harness h;
    // Row 1 is ticked beforehand; after a fill from the top, every row must be ticked.
    h.window->Model().list().SetChecked(1, true);
    TID6_FILL& d = h.Dialog();
    Choose(d, field);
    for (const QString& step : steps) {
      Act(d, step);
      // A failed Act only returns from Act, so the test stops here.
      if (QTest::currentTestFailed()) return;
    }
    h.prompt.answers = {true};
    QTest::mouseClick(Button(d, "B_Write"), Qt::LeftButton);

    QCOMPARE(h.prompt.confirms, QStringList{kQuestion});
    // Field n fills column n+1; every other column of every row must keep its TaggedRow text.
    const int column = field + 1;
    for (int r = 0; r < 3; ++r) {
      QVERIFY(h.Checked(r));
      for (int c = 0; c < kColumnCount; ++c) {
        const QString want =
            c == column ? expected : ToQString(TaggedRow(r)[static_cast<std::size_t>(c)]);
        QCOMPARE(h.Cell(r, c), want);
      }
    }
    // The dialog stays open after a write, ready for the next fill.
    QVERIFY(d.isVisible());  // open for the next fill
  }

  void fillStartsAtTheChosenRow_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("start");
    // Mode 0 ignores the focus. Mode 1 starts at the focused row, and with no focus (-1) it starts
    // at row 0.
    QTest::newRow("top, focus ignored") << 0 << 2 << 0;
    QTest::newRow("cursor on the third row") << 1 << 2 << 2;
    QTest::newRow("cursor on the last row") << 1 << 4 << 4;
    QTest::newRow("cursor without focus") << 1 << -1 << 0;
  }
  void fillStartsAtTheChosenRow() {
    QFETCH(int, mode);
    QFETCH(int, focus);
    QFETCH(int, start);
    Harness h(5);
    // Ticks before the fill: rows 0 and 3.
    h.window->Model().list().SetChecked(0, true);
    h.window->Model().list().SetChecked(3, true);
    const QList<bool> ticksBefore{true, false, false, true, false};
    h.Focus(focus);
    // The selection is not the focus.
    h.List()->selectionModel()->select(h.window->Model().index(1, 0), QItemSelectionModel::Select);
    TID6_FILL& d = h.Dialog();
    Choose(d, 1);
    Act(d, QStringLiteral("E_Text=New"));
    Act(d, QStringLiteral("RG_FillMode=%1").arg(mode));
    h.prompt.answers = {true};
    QTest::mouseClick(Button(d, "B_Write"), Qt::LeftButton);

    for (int r = 0; r < 5; ++r) {
      // Rows from the start down are filled; the others keep "r<row>c2", their song title from
      // TaggedRow.
      const bool filled = r >= start;
      QCOMPARE(h.Cell(r, kColId6SongTitle),
               filled ? QStringLiteral("New") : QStringLiteral("r%1c2").arg(r));
      // A fill ticks the rows it writes and keeps earlier ticks. With a start of 2, rows 0, 2, 3
      // and 4 end up ticked.
      QCOMPARE(h.Checked(r), filled || ticksBefore[r]);
    }
    // No change of focus or selection.
    QCOMPARE(
        h.window->FocusedRow(),
        focus < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(focus)));
    QVERIFY(h.List()->selectionModel()->isSelected(h.window->Model().index(1, 0)));
  }

  void noLeavesEveryRowAndTheDialogAsTheyWere() {
    Harness h;
    TID6_FILL& d = h.Dialog();
    Choose(d, 1);
    Act(d, QStringLiteral("E_Text=New"));
    QSignalSpy changes(&h.window->Model(), &QAbstractItemModel::dataChanged);
    // Answering no must change nothing and keep what was typed.
    h.prompt.answers = {false};
    QTest::mouseClick(Button(d, "B_Write"), Qt::LeftButton);
    QCOMPARE(h.prompt.confirms, QStringList{kQuestion});
    QCOMPARE(changes.count(), 0);
    for (int r = 0; r < 3; ++r) {
      QCOMPARE(h.Cell(r, kColId6SongTitle), QStringLiteral("r%1c2").arg(r));
      QVERIFY(!h.Checked(r));
    }
    QVERIFY(d.isVisible());
    QCOMPARE(Edit(d, "E_Text")->text(), QStringLiteral("New"));

    // The same dialog fills once the answer is Yes, and again after that.
    h.prompt.answers = {true, true};
    QTest::mouseClick(Button(d, "B_Write"), Qt::LeftButton);
    QCOMPARE(h.Cell(2, kColId6SongTitle), QStringLiteral("New"));
    Choose(d, 5);
    Act(d, QStringLiteral("E_Text=Note"));
    QTest::mouseClick(Button(d, "B_Write"), Qt::LeftButton);
    QCOMPARE(h.Cell(2, kColId6Comment), QStringLiteral("Note"));
    // The second fill, into the comment column, leaves the title written by the first fill.
    QCOMPARE(h.Cell(2, kColId6SongTitle), QStringLiteral("New"));
  }

  // The views hear of the whole fill at once: the filled cells and the ticks.
  void fillTellsTheViewsOfTheCellsAndTicks() {
    Harness h(4);
    // With the focus on row 1 and a fill from the cursor, rows 1 to 3 are filled.
    h.Focus(1);
    TID6_FILL& d = h.Dialog();
    Choose(d, 29);
    Act(d, QStringLiteral("E_Time_S=9"));
    Act(d, QStringLiteral("RG_FillMode=1"));
    QSignalSpy changes(&h.window->Model(), &QAbstractItemModel::dataChanged);
    h.prompt.answers = {true};
    QTest::mouseClick(Button(d, "B_Write"), Qt::LeftButton);
    // Two signals: the fade column over rows 1 to 3, then the file name column over the same rows
    // for the ticks.
    QCOMPARE(changes.count(), 2);
    QList<QPair<QModelIndex, QModelIndex>> ranges;
    for (const auto& signal : changes) {
      ranges << qMakePair(signal[0].toModelIndex(), signal[1].toModelIndex());
    }
    QCOMPARE(ranges[0].first, h.window->Model().index(1, kColXid6Fade));
    QCOMPARE(ranges[0].second, h.window->Model().index(3, kColXid6Fade));
    QCOMPARE(ranges[1].first, h.window->Model().index(1, kColFileName));
    QCOMPARE(ranges[1].second, h.window->Model().index(3, kColFileName));
    // The seconds are zero-padded, so "9" becomes "09".
    QCOMPARE(h.List()->model()->index(3, kColXid6Fade).data().toString(), QStringLiteral("09"));
  }

  void closeButtonEndsTheDialog() {
    Harness h;
    TID6_FILL& d = h.Dialog();
    QSignalSpy finished(&d, &QDialog::finished);
    QTest::mouseClick(Button(d, "B_Close"), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    // Close ends the dialog as accepted.
    QCOMPARE(finished[0][0].toInt(), int(QDialog::Accepted));
    QVERIFY(!d.isVisible());
  }

  void commandDoesNothingOnAnEmptyList() {
    Harness h(0);
    // The stay-on-top action is checked, to show that an empty list leaves it as it was.
    h.Action("S_Top")->setChecked(true);
    bool opened = false;
    // The second callable runs only if a modal window appears, so opened stays false when no
    // dialog opens.
    test::WithModal([&] { h.window->S_ID666FillClick(); }, [&](QWidget*) { opened = true; });
    QVERIFY(!opened);
    QVERIFY(h.Action("S_Top")->isChecked());
  }

  void commandOpensTheDialogModallyAtTheWindowAndDestroysIt() {
    Harness h;
    h.window->move(140, 120);
    h.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // Turns stay-on-top on, so the test can see what opening the dialog does to it.
    h.window->S_TopClick();
    QVERIFY(h.Action("S_Top")->isChecked());

    QPointer<TID6_FILL> seen;
    bool topWhileOpen = true;
    QPoint at;
    test::WithModal([&] { h.Action("S_ID666Fill")->trigger(); },
                    [&](QWidget* modal) {
                      seen = qobject_cast<TID6_FILL*>(modal);
                      if (!seen) return;
                      // Read while the dialog is open: the window is no longer kept on top.
                      topWhileOpen = h.Action("S_Top")->isChecked();
                      // Recorded to show that the dialog opens at the window's top-left corner.
                      at = seen->frameGeometry().topLeft();
                      QVERIFY(seen->isModal());
                      QCOMPARE(seen->parentWidget(), h.window.get());
                      QCOMPARE(Group(*seen, "RG_Select")->ItemIndex(), 0);
                      QTest::mouseClick(Button(*seen, "B_Close"), Qt::LeftButton);
                    });
    QVERIFY(!topWhileOpen);
    QCOMPARE(at, h.window->frameGeometry().topLeft());
    // QPointer becomes null once the dialog it points to is deleted.
    QVERIFY(seen.isNull());  // destroyed on close
    QVERIFY(!h.Action("S_Top")->isChecked());
    QVERIFY(h.window->findChildren<TID6_FILL*>().isEmpty());
  }

  void eachOpeningStartsFromTheDefaults() {
    Harness h;
    // Two openings. Each leaves a field, some text and a mode behind, and the next opening must
    // start from the defaults again.
    for (int opening = 0; opening < 2; ++opening) {
      int mode = -1;
      QString text = QStringLiteral("unset");
      test::WithModal([&] { h.window->S_ID666FillClick(); },
                      [&](QWidget* modal) {
                        auto* d = qobject_cast<TID6_FILL*>(modal);
                        if (!d) return;
                        mode = Group(*d, "RG_FillMode")->ItemIndex();
                        text = Edit(*d, "E_Text")->text();
                        // Left behind for the next opening, which must not see it.
                        Choose(*d, 1);
                        Act(*d, QStringLiteral("E_Text=left"));
                        Act(*d, QStringLiteral("RG_FillMode=1"));
                      });
      QCOMPARE(mode, 0);
      QCOMPARE(text, QString());
    }
  }

  void aMovedDialogSnapsWithTheWindowsSnapper() {
    Harness h;
    h.window->show();  // the snapper exists from the first showing
    QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
    // The dialog is built over this context, so it uses the window's snapper.
    QVERIFY(h.window->Context().snapper);
    TID6_FILL& d = h.Dialog();
    test::MoveEnd(d);
    // Dragged left to x 6, the dialog ends at x 0 with its y unchanged.
    test::Drag(d, {{200, 150}, {100, 150}, {6, 150}});
    test::MoveEnd(d).EndMove();
    QCOMPARE(d.frameGeometry().topLeft(), QPoint(0, 150));
  }

  // What a fill puts into the rows is what the write stores in the file.
  void filledRowsWriteTheFieldIntoTheirFiles() {
    Harness h(0);
    // A file whose 32-byte title field at 0x2E holds "Old title"; the file name is in kanji.
    const auto path = h.dir.Write("曲.spc", test::SpcImage().Text(0x2E, "Old title", 32).bytes);
    const test::Bytes before = test::ReadAll(path);
    // One row read from the file.
    h.window->AddFileRow(path);
    QCOMPARE(h.window->Model().size(), std::size_t(1));

    TID6_FILL& d = h.Dialog();
    Choose(d, 1);
    // The last character is outside the code page, so the cell shows '?' in its place.
    Act(d, QStringLiteral("E_Text=新曲한"));
    h.prompt.answers = {true};
    QTest::mouseClick(Button(d, "B_Write"), Qt::LeftButton);
    QCOMPARE(h.Cell(0, kColId6SongTitle), QStringLiteral("新曲?"));
    QVERIFY(h.Checked(0));

    // Writes the row's texts into the file with the same code page; the write must succeed.
    QVERIFY(WriteRow(h.window->Model().list().row(0).texts, h.codePage));
    const test::Bytes after = test::ReadAll(path);
    // The write keeps the file's size.
    QCOMPARE(after.size(), before.size());
    test::Bytes title(after.begin() + 0x2E, after.begin() + 0x2E + 32);
    // Fixed bytes, then '?' for the character outside the code page, zero-filled to the field's 32
    // bytes.
    test::Bytes expected{0x90, 0x56, 0x8B, 0xC8, '?'};
    expected.resize(32, 0);
    QCOMPARE(title, expected);
    // The sound image after the header is as it was.
    QVERIFY(std::equal(before.begin() + 0x100, before.end(), after.begin() + 0x100));
  }
};

}  // namespace quenda

// The class is declared with Q_OBJECT in this .cpp, so the generated .moc file has to be included
// here.
QTEST_MAIN(quenda::FillDialogTest)
#include "fill_dialog_test.moc"
