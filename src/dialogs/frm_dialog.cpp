#include "dialogs/frm_dialog.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <array>
#include <limits>
#include <utility>

#include "components/qt_text.h"
#include "components/radio_group.h"
#include "components/tag_list_model.h"
#include "components/window_snap.h"

namespace quenda {

namespace {

// The items of RG stand in layout order: an item's index is its layout.
static_assert(kFrmJapaneseLayout == 0 && kFrmOriginalLayout == 1);

using LayoutLabels = std::array<const char*, 5>;

// Indexed by layout. The second layout puts "complete or incomplete" in the
// maker box and the file name in the song-count box.
const std::array<LayoutLabels, 2> kLayoutLabels{{
    {"SPC作成者", "作成月日", "メーカー", "ゲーム名", "曲数"},
    {"SPC作成者", "作成月日", "完全/不完全", "ゲーム名", "ファイル名"},
}};

}  // namespace

TID6_FRM::TID6_FRM(const DialogContext& context, QWidget* owner, std::size_t focusedRow,
                   FrmCreate create)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      create_(std::move(create)) {
  const FrmFields prefill = PrefillFrm(context.model.list(), focusedRow);

  setObjectName(QStringLiteral("ID6_FRM"));
  setWindowTitle(QStringLiteral("FRM作成"));
  setFont(PixelFont("Tahoma", 11));
  setFixedSize(299, 218);

  // The two items side by side, the first layout chosen.
  RG = new RadioGroup(QStringLiteral("出力形式"),
                      {QStringLiteral("日本仕様"), QStringLiteral("本家仕様")},
                      {.columns = 2,
                       .start = RadioGroup::Start::FirstItem,
                       .margins = QMargins(8, 0, 8, 2),
                       .columnSpacing = -1},
                      this);
  RG->setObjectName(QStringLiteral("RG"));
  RG->setGeometry(80, 8, 185, 41);
  for (int i = 0; i < RG->Count(); ++i) {
    RG->Item(i)->setObjectName(QStringLiteral("RG_Item%1").arg(i));
  }

  const std::array<int, 5> labelTops{60, 87, 111, 135, 159};
  const std::array<const char*, 5> labelNames{"Label1", "Label2", "Label3", "Label4", "Label5"};
  std::array<QLabel**, 5> labels{&Label1, &Label2, &Label3, &Label4, &Label5};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(labelNames[i]));
    // Right edge at 71, the boxes start at 77.
    label->setGeometry(0, labelTops[i], 71, 16);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    *labels[i] = label;
  }

  struct Box {
    QLineEdit** edit;
    const char* name;
    int top, width;
    const std::u16string* text;
  };
  const std::array<Box, 5> boxes{{
      {&E_dumper, "E_dumper", 56, 212, &prefill.dumper},
      {&E_dumpdate, "E_dumpdate", 80, 124, &prefill.dumpdate},
      {&E_maker, "E_maker", 104, 212, &prefill.maker},
      {&E_gametitle, "E_gametitle", 128, 212, &prefill.gametitle},
      {&E_songnum, "E_songnum", 152, 121, &prefill.songnum},
  }};
  const QFont boxFont = PixelFont("MS UI Gothic", 12);
  for (const Box& box : boxes) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(box.name));
    edit->setGeometry(77, box.top, box.width, 22);
    edit->setFont(boxFont);
    // No limit: any text is written as it stands.
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setText(ToQString(*box.text));
    // A long prefill shows from its start, not scrolled to its end.
    edit->setCursorPosition(0);
    *box.edit = edit;
  }

  B_Ok = new QPushButton(QStringLiteral("作成"), this);
  B_Ok->setObjectName(QStringLiteral("B_Ok"));
  B_Ok->setGeometry(64, 184, 75, 25);
  B_Close = new QPushButton(QStringLiteral("キャンセル"), this);
  B_Close->setObjectName(QStringLiteral("B_Close"));
  B_Close->setGeometry(168, 184, 75, 25);
  // Enter is the dialog's (keyPressEvent), not that of the focused button.
  for (QPushButton* button : {B_Ok, B_Close}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }

  // The boxes first, in their order, the layout choice last.
  setTabOrder(E_dumper, E_dumpdate);
  setTabOrder(E_dumpdate, E_maker);
  setTabOrder(E_maker, E_gametitle);
  setTabOrder(E_gametitle, E_songnum);
  setTabOrder(E_songnum, B_Ok);
  setTabOrder(B_Ok, B_Close);
  setTabOrder(B_Close, RG->Item(0));
  setTabOrder(RG->Item(0), RG->Item(1));
  E_dumper->setFocus();

  connect(RG, &RadioGroup::ItemClicked, this, &TID6_FRM::RGClick);
  connect(B_Ok, &QPushButton::clicked, this, &TID6_FRM::B_OkClick);
  connect(B_Close, &QPushButton::clicked, this, &TID6_FRM::B_CloseClick);
  RGClick();

  if (owner) move(owner->pos());
  AttachSnapper(this, context.snapper);
}

int TID6_FRM::Layout() const {
  return RG->ItemIndex() == kFrmOriginalLayout ? kFrmOriginalLayout : kFrmJapaneseLayout;
}

FrmFields TID6_FRM::Fields() const {
  return {ToU16(E_dumper->text()), ToU16(E_dumpdate->text()), ToU16(E_maker->text()),
          ToU16(E_gametitle->text()), ToU16(E_songnum->text())};
}

void TID6_FRM::RGClick() {
  const LayoutLabels& texts = kLayoutLabels[static_cast<std::size_t>(Layout())];
  const std::array<QLabel*, 5> labels{Label1, Label2, Label3, Label4, Label5};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    labels[i]->setText(QString::fromUtf8(texts[i]));
  }
}

void TID6_FRM::B_OkClick() {
  if (create_ && create_(this, Fields(), Layout())) B_CloseClick();
}

void TID6_FRM::B_CloseClick() {
  reject();
}

void TID6_FRM::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_ || event->spontaneous()) return;
  shown_ = true;
  // The owner may have moved since the dialog was made.
  if (QWidget* owner = parentWidget()) move(owner->pos());
}

void TID6_FRM::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      B_OkClick();
      return;
    case Qt::Key_Escape:
      event->accept();
      B_CloseClick();
      return;
    default:
      break;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace quenda
