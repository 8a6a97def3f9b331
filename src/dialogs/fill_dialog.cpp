/*
 * Builds the bulk fill dialog at fixed pixel positions, offers only the input that the chosen
 * field needs, and writes one value down a column of the list. Construction makes and connects
 * every control. The first show the program makes runs FormShow, which picks the first field and
 * runs RG_SelectClick. RG_SelectClick disables and greys every input, then enables the inputs
 * named by that field's entry in kFillFields, while edits_ keeps each box trimmed to its length.
 * B_WriteClick confirms, reads every control through CurrentInputs, builds one text and hands the
 * column fill to the history, which does it from the start row to the end.
 */
#include "dialogs/fill_dialog.h"

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <cstddef>
#include <string>

#include "components/list_history.h"
#include "components/prompt.h"
#include "components/qt_text.h"
#include "components/radio_group.h"
#include "components/tag_list_model.h"
#include "components/window_snap.h"
#include "tags/edit_rules.h"
#include "tags/fill_rules.h"
#include "tags/id666.h"

namespace quenda {

namespace {

// The height of every box that MakeEdit makes.
constexpr int kEditHeight = 21;

// Converts each UTF-16 view in any range of them, for example kTagPresentChoices, into a list item
// in the same order.
QStringList Captions(const auto& texts) {
  QStringList out;
  for (std::u16string_view text : texts) out << ToQString(text);
  return out;
}

// The items of RG_Select in the order of kFillFields, so a selected index is also an index into
// kFillFields, as RG_SelectClick and B_WriteClick use it.
QStringList FieldCaptions() {
  QStringList out;
  for (const FillField& field : kFillFields) out << ToQString(field.caption);
  return out;
}

QStringList EmulatorNames() {
  QStringList out;
  // Codes 0 up to kEmulatorNameCount - 1, so an item's index is the code whose name it shows.
  for (int code = 0; code < kEmulatorNameCount; ++code) out << ToQString(TypeNameText(code));
  return out;
}

QStringList TagFormatNames() {
  QStringList out;
  for (int f = 0; f < kTagFormatChoiceCount; ++f) {
    // Item f names code kTagFormatNameBase + f; for example, item 1 shows the name of
    // kTagFormatNameBase + 1.
    out << ToQString(TypeNameText(kTagFormatNameBase + f));
  }
  return out;
}

// A group of this dialog: a choice is always made, from the first item on.
RadioGroup* MakeGroup(const char* name, const QString& caption, const QStringList& items,
                      int columns, QWidget* parent) {
  auto* group = new RadioGroup(caption, items,
                               {.columns = columns,
                                .start = RadioGroup::Start::FirstItem,
                                .margins = QMargins(6, 0, 4, 0),
                                .columnSpacing = 4},
                               parent);
  group->setObjectName(QLatin1String(name));
  return group;
}

}  // namespace

TID6_FILL::TID6_FILL(const DialogContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      context_(context) {
  setObjectName(QStringLiteral("ID6_FILL"));
  setWindowTitle(QStringLiteral("タグ一括埋込"));
  setFont(PixelFont("Tahoma", 11));
  // The size is fixed, and every geometry below is in absolute pixels.
  setFixedSize(591, 352);

  RG_Select = MakeGroup("RG_Select", QStringLiteral("一括埋込する項目"), FieldCaptions(), 2, this);
  RG_Select->setGeometry(8, 8, 249, 337);
  RG_FillMode =
      MakeGroup("RG_FillMode", QStringLiteral("埋込開始位置"),
                {QStringLiteral("リスト先頭から"), QStringLiteral("カーソル位置から")}, 1, this);
  // Item 0 fills from the top of the list and item 1 from the focused row, which is how
  // B_WriteClick reads the index.
  RG_FillMode->setGeometry(264, 288, 137, 57);

  B_Write = new QPushButton(QStringLiteral("書き込む"), this);
  B_Write->setObjectName(QStringLiteral("B_Write"));
  B_Write->setGeometry(512, 280, 73, 25);
  // With auto-default off, Enter in a box does not press Write or Close.
  B_Write->setAutoDefault(false);
  B_Close = new QPushButton(QStringLiteral("閉じる"), this);
  B_Close->setObjectName(QStringLiteral("B_Close"));
  B_Close->setGeometry(512, 320, 73, 25);
  B_Close->setAutoDefault(false);

  GB_EditArea = new QGroupBox(this);
  GB_EditArea->setObjectName(QStringLiteral("GB_EditArea"));
  // The inputs below are its children, so their coordinates are relative to this group box.
  GB_EditArea->setGeometry(264, 8, 321, 241);

  RG_Emulator =
      MakeGroup("RG_Emulator", QStringLiteral("SPC作成元"), EmulatorNames(), 1, GB_EditArea);
  RG_Emulator->setGeometry(8, 16, 89, 161);
  RG_TagFormat =
      MakeGroup("RG_TagFormat", QStringLiteral("タグ種別"), TagFormatNames(), 1, GB_EditArea);
  RG_TagFormat->setGeometry(104, 16, 89, 49);
  RG_TagExists = MakeGroup("RG_TagExists", QStringLiteral("タグ有効"), Captions(kTagPresentChoices),
                           1, GB_EditArea);
  RG_TagExists->setGeometry(200, 16, 89, 49);

  GB_Mute = new QGroupBox(QStringLiteral("ミュート"), GB_EditArea);
  GB_Mute->setObjectName(QStringLiteral("GB_Mute"));
  GB_Mute->setGeometry(104, 72, 145, 41);
  for (std::size_t i = 0; i < C_Mute.size(); ++i) {
    // The caption is the box's own name; the box is too small to show it.
    const QString name = QStringLiteral("C_Mute%1").arg(i + 1);
    C_Mute[i] = new QCheckBox(name, GB_Mute);
    C_Mute[i]->setObjectName(name);
    // Boxes 16 pixels apart from x = 8: the eighth box (i = 7) sits at x = 120, inside the
    // 145-pixel group.
    C_Mute[i]->setGeometry(8 + 16 * static_cast<int>(i), 16, 14, 17);
  }

  L_01 = MakeLabel("L_01", QStringLiteral("文字"), GB_EditArea, 8, 192);
  // Only the text box takes an input method. Its length of 32 lasts only until RG_SelectClick sets
  // the chosen field's own length.
  E_Text = MakeEdit("E_Text", GB_EditArea, 40, 184, 273, 32, true);
  L_02 = MakeLabel("L_02", QStringLiteral("時間"), GB_EditArea, 8, 216);
  E_Time_H = MakeEdit("E_Time_H", GB_EditArea, 40, 208, 20, 2, false);
  L_03 = MakeLabel("L_03", QStringLiteral("："), GB_EditArea, 62, 212);
  E_Time_M = MakeEdit("E_Time_M", GB_EditArea, 72, 208, 20, 2, false);
  Label1 = MakeLabel("Label1", QStringLiteral("："), GB_EditArea, 94, 212);
  L_05 = MakeLabel("L_05", QStringLiteral("日付"), GB_EditArea, 135, 216);
  E_Date_Y = MakeEdit("E_Date_Y", GB_EditArea, 167, 208, 33, 4, false);
  L_06 = MakeLabel("L_06", QStringLiteral("年"), GB_EditArea, 203, 212);
  E_Date_M = MakeEdit("E_Date_M", GB_EditArea, 223, 208, 25, 2, false);
  L_07 = MakeLabel("L_07", QStringLiteral("月"), GB_EditArea, 251, 212);
  E_Date_D = MakeEdit("E_Date_D", GB_EditArea, 271, 208, 25, 2, false);
  L_08 = MakeLabel("L_08", QStringLiteral("日"), GB_EditArea, 299, 212);
  // A child of the form, not of the group box, made after it so it lies on
  // top: on the time line it reads as the third box.
  E_Time_S = MakeEdit("E_Time_S", this, 368, 216, 20, 2, false);

  // Each caption whole in whatever font stands in for Tahoma; the fields'
  // list first, whose room moves everything on its right.
  for (RadioGroup* group : {RG_Emulator, RG_TagFormat, RG_TagExists, RG_Select, RG_FillMode}) {
    WidenToFit(*group);
  }

  // The seven boxes that RG_SelectClick greys together and that each get the length check below.
  edits_ = {E_Text, E_Time_H, E_Time_M, E_Time_S, E_Date_Y, E_Date_M, E_Date_D};
  for (QLineEdit* edit : edits_) {
    // The lambda captures the box, so one slot serves all seven.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { E_TextMaxLengthCheck(edit); });
  }

  // Runs on a click. FormShow calls RG_SelectClick itself after setting the first item.
  connect(RG_Select, &RadioGroup::ItemClicked, this, [this] { RG_SelectClick(); });
  connect(B_Write, &QPushButton::clicked, this, &TID6_FILL::B_WriteClick);
  connect(B_Close, &QPushButton::clicked, this, &TID6_FILL::B_CloseClick);

  AttachSnapper(this, context_.snapper);
}

QLineEdit* TID6_FILL::MakeEdit(const char* name, QWidget* parent, int left, int top, int width,
                               int maxLength, bool inputMethod) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  // Every box gets the same height; its width and position come from the caller.
  edit->setGeometry(left, top, width, kEditHeight);
  edit->setMaxLength(maxLength);
  // Numbers only: an input method would sit between the keys and the box.
  edit->setAttribute(Qt::WA_InputMethodEnabled, inputMethod);
  return edit;
}

// Placed at left and top, then sized to fit its caption.
QLabel* TID6_FILL::MakeLabel(const char* name, const QString& caption, QWidget* parent, int left,
                             int top) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

void TID6_FILL::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show that the program makes runs FormShow. A spontaneous show from the window
  // system, or a later show of this same dialog, keeps the current choice.
  if (!shown_ && !event->spontaneous()) {
    shown_ = true;
    FormShow();
  }
}

void TID6_FILL::FormShow() {
  // Selects the first field and runs its click handler so that the field's input is offered at
  // once.
  RG_Select->SetItemIndex(0);
  RG_SelectClick();
}

namespace {

// The box's background: the button face while it is not offered, the
// window colour while it is.
void Paint(QLineEdit* edit, const QColor& colour) {
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, colour);
  edit->setPalette(palette);
}

}  // namespace

void TID6_FILL::Offer(QLineEdit* edit) {
  // The box is enabled, given the dialog's window colour and emptied.
  edit->setEnabled(true);
  Paint(edit, palette().color(QPalette::Active, QPalette::Base));
  edit->clear();
}

void TID6_FILL::RG_SelectClick() {
  RG_Emulator->setEnabled(false);
  RG_TagFormat->setEnabled(false);
  RG_TagExists->setEnabled(false);
  GB_Mute->setEnabled(false);
  // Unchecks and disables every check box in the dialog, and the eight mute boxes are the only
  // ones.
  for (QCheckBox* box : findChildren<QCheckBox*>()) {
    box->setChecked(false);
    box->setEnabled(false);
  }
  // Texts stay, shown from their start: a box the next field offers again
  // is emptied then.
  for (QLineEdit* edit : edits_) {
    edit->setEnabled(false);
    // Greyed with the button colour, against the window colour that Offer gives.
    Paint(edit, palette().color(QPalette::Active, QPalette::Button));
    edit->setCursorPosition(0);
  }

  const int field = RG_Select->ItemIndex();
  // An index outside the table, such as -1 when nothing is chosen, leaves every input disabled.
  if (field < 0 || field >= kFillFieldCount) return;
  const FillField& f = kFillFields[static_cast<std::size_t>(field)];
  switch (f.input) {
    case FillInput::TagPresent:
      RG_TagExists->setEnabled(true);
      RG_TagExists->SetItemIndex(0);
      break;
    case FillInput::Emulator:
      RG_Emulator->setEnabled(true);
      RG_Emulator->SetItemIndex(0);
      break;
    case FillInput::TagFormat:
      RG_TagFormat->setEnabled(true);
      RG_TagFormat->SetItemIndex(0);
      break;
    case FillInput::Mute:
      GB_Mute->setEnabled(true);
      for (QCheckBox* box : C_Mute) box->setEnabled(true);
      break;
    // Both kinds share E_Text. The length is set before Offer, which then empties the box anyway.
    case FillInput::Text:
    case FillInput::Amplification:
      E_Text->setMaxLength(f.maxLength);
      Offer(E_Text);
      break;
    case FillInput::Time:
      Offer(E_Time_H);
      Offer(E_Time_M);
      Offer(E_Time_S);
      break;
    case FillInput::Seconds:
      // Seconds alone uses the box that also serves as the seconds of a time.
      Offer(E_Time_S);
      break;
    case FillInput::Date:
      Offer(E_Date_Y);
      Offer(E_Date_M);
      Offer(E_Date_D);
      break;
  }
}

void TID6_FILL::E_TextMaxLengthCheck(QLineEdit* edit) {
  const std::u16string text = ToU16(edit->text());
  // Trims to the box's maximum length, counted by CutToBoxLength. When nothing is cut, the sizes
  // match and the text stays.
  const std::u16string cut = CutToBoxLength(text, static_cast<std::size_t>(edit->maxLength()));
  if (cut.size() == text.size()) return;
  // Setting the cut text comes back here once and finds it short enough.
  // The cursor stays where the typing left it.
  const int cursor = edit->cursorPosition();
  edit->setText(ToQString(cut));
  // For example, with a maximum of 2, typing "123" with the cursor at 3 gives "12" with the cursor
  // at min(3, 2) = 2.
  edit->setCursorPosition(std::min(cursor, static_cast<int>(cut.size())));
}

FillInputs TID6_FILL::CurrentInputs() const {
  // Reads every control, whatever field is offered. FillText picks the inputs that it needs by the
  // field's kind.
  FillInputs in;
  in.text = ToU16(E_Text->text());
  in.hours = ToU16(E_Time_H->text());
  in.minutes = ToU16(E_Time_M->text());
  in.seconds = ToU16(E_Time_S->text());
  in.year = ToU16(E_Date_Y->text());
  in.month = ToU16(E_Date_M->text());
  in.day = ToU16(E_Date_D->text());
  in.tagPresent = RG_TagExists->ItemIndex();
  in.emulator = RG_Emulator->ItemIndex();
  in.tagFormat = RG_TagFormat->ItemIndex();
  for (std::size_t i = 0; i < C_Mute.size(); ++i) in.muted[i] = C_Mute[i]->isChecked();
  return in;
}

void TID6_FILL::B_WriteClick() {
  if (!context_.prompt.Confirm(this, QStringLiteral("選択した内容で変更します\nよろしいですか?"))) {
    return;
  }
  // In cursor mode with no focused row, the fill starts at row 0. With the focused row at 5, it
  // covers row 5 to the end.
  const std::size_t start = RG_FillMode->ItemIndex() == 1 ? context_.focusedRow().value_or(0) : 0;
  const int field = RG_Select->ItemIndex();
  // Checked again after the prompt, since the text is built from the field's table entry.
  if (field < 0 || field >= kFillFieldCount) return;
  // Built once for all rows, and shown as a write will store it.
  const std::u16string text =
      ThroughCodePage(FillText(kFillFields[static_cast<std::size_t>(field)].input, CurrentInputs()),
                      context_.codePage);
  // The fill runs through the history under the command's name.
  context_.history.Do(QStringLiteral("タグ一括埋込"),
                      [&] { context_.model.list().FillColumn(start, FillColumn(field), text); });
}

void TID6_FILL::B_CloseClick() {
  // Closes as accepted, whether or not anything was written.
  accept();
}

}  // namespace quenda
