/*
 * Builds the find dialog and keeps OK enabled only while the text, column and mode form a query
 * that can be asked. Every change to any of the three reruns UpdateControls, which greys the text
 * box for modes without text and writes the reason into L_Note. Ask shows the dialog modally and
 * returns Query() on OK. accept stores that query in a function-local static, and the next
 * dialog's constructor reloads it through SetQuery. That call must come after every control exists
 * and is connected, because UpdateControls reads them all.
 */
#include "dialogs/find_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>

#include "components/qt_text.h"
#include "components/radio_group.h"
#include "components/window_snap.h"
#include "tags/columns.h"

namespace quenda {

namespace {

// The query accepted last, which the next dialog opens on: one a session
// reuses while it works through a list.
FindQuery& LastQuery() {
  // Lives for the whole run and starts default-constructed.
  static FindQuery last;
  return last;
}

// The items of RG_Mode, in the order of FindMode.
const QStringList& ModeCaptions() {
  static const QStringList captions{QStringLiteral("一致する"), QStringLiteral("含む"),
                                    QStringLiteral("空欄"), QStringLiteral("ID666とxid6で異なる")};
  return captions;
}

bool NeedsText(FindMode mode) {
  // Only these two modes compare against the text. The other two ignore it.
  return mode == FindMode::Matches || mode == FindMode::Contains;
}

}  // namespace

TID6_FIND::TID6_FIND(const DialogContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("ID6_FIND"));
  setWindowTitle(QStringLiteral("検索して選択"));
  setFont(PixelFont("Tahoma", 11));
  setFixedSize(337, 205);

  L_Text = new QLabel(QStringLiteral("検索する文字"), this);
  L_Text->setObjectName(QStringLiteral("L_Text"));
  L_Text->setGeometry(8, 12, 81, 16);
  E_Text = new QLineEdit(this);
  E_Text->setObjectName(QStringLiteral("E_Text"));
  E_Text->setGeometry(96, 8, 233, 22);
  E_Text->setFont(PixelFont("MS UI Gothic", 12));
  L_Text->setBuddy(E_Text);

  L_Column = new QLabel(QStringLiteral("対象の列"), this);
  L_Column->setObjectName(QStringLiteral("L_Column"));
  L_Column->setGeometry(8, 42, 81, 16);
  CB_Column = new QComboBox(this);
  CB_Column->setObjectName(QStringLiteral("CB_Column"));
  CB_Column->setGeometry(96, 38, 233, 22);
  // One row more than the table, for the every-column item, so the whole list shows without
  // scrolling.
  CB_Column->setMaxVisibleItems(kColumnCount + 1);
  // Each item carries its column as data, so Query reads the data and is not thrown off by the
  // extra first item.
  CB_Column->addItem(QStringLiteral("すべての列"), kAllColumns);
  for (int c = 0; c < kColumnCount; ++c) CB_Column->addItem(ToQString(Column(c).caption), c);
  L_Column->setBuddy(CB_Column);

  RG_Mode = new RadioGroup(QStringLiteral("検索方法"), ModeCaptions(),
                           {.columns = 2,
                            .start = RadioGroup::Start::FirstItem,
                            .margins = QMargins(8, 0, 8, 2),
                            .columnSpacing = -1},
                           this);
  RG_Mode->setObjectName(QStringLiteral("RG_Mode"));
  RG_Mode->setGeometry(8, 68, 321, 65);

  L_Note = new QLabel(this);
  L_Note->setObjectName(QStringLiteral("L_Note"));
  L_Note->setGeometry(8, 140, 321, 16);

  B_Ok = new QPushButton(QStringLiteral("選択"), this);
  B_Ok->setObjectName(QStringLiteral("B_Ok"));
  B_Ok->setGeometry(176, 172, 73, 25);
  // Enter presses OK, which still goes through accept and its check.
  B_Ok->setDefault(true);
  B_Cancel = new QPushButton(QStringLiteral("キャンセル"), this);
  B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
  B_Cancel->setGeometry(256, 172, 73, 25);
  B_Cancel->setAutoDefault(false);

  connect(E_Text, &QLineEdit::textChanged, this, &TID6_FIND::UpdateControls);
  connect(CB_Column, &QComboBox::currentIndexChanged, this, &TID6_FIND::UpdateControls);
  connect(RG_Mode, &RadioGroup::ItemClicked, this, &TID6_FIND::UpdateControls);
  connect(B_Ok, &QPushButton::clicked, this, &TID6_FIND::accept);
  connect(B_Cancel, &QPushButton::clicked, this, &TID6_FIND::reject);

  // SetQuery runs after the connections, so its own UpdateControls call sees every control.
  SetQuery(LastQuery());
  AttachSnapper(this, context.snapper);
}

std::optional<FindQuery> TID6_FIND::Ask() {
  if (exec() != QDialog::Accepted) return std::nullopt;
  return Query();
}

FindQuery TID6_FIND::Query() const {
  FindQuery query;
  query.text = ToU16(E_Text->text());
  query.column = CB_Column->currentData().toInt();
  const int mode = RG_Mode->ItemIndex();
  // With no item chosen (index -1), the query counts as Contains.
  query.mode = mode < 0 ? FindMode::Contains : static_cast<FindMode>(mode);
  return query;
}

void TID6_FIND::SetQuery(const FindQuery& query) {
  E_Text->setText(ToQString(query.text));
  const int item = CB_Column->findData(query.column);
  // findData returns -1 for a column not in the list, which falls back to item 0, every column.
  CB_Column->setCurrentIndex(item < 0 ? 0 : item);
  RG_Mode->SetItemIndex(static_cast<int>(query.mode));
  UpdateControls();
  // Typing replaces the text offered.
  E_Text->selectAll();
  // The box takes the focus only when the mode uses text.
  if (E_Text->isEnabled()) E_Text->setFocus();
}

void TID6_FIND::UpdateControls() {
  const FindQuery query = Query();
  const bool needsText = NeedsText(query.mode);
  E_Text->setEnabled(needsText);
  L_Text->setEnabled(needsText);
  QString note;
  // A missing text is reported before a column that does not fit, so only one reason shows at a
  // time.
  if (needsText && query.text.empty()) {
    note = QStringLiteral("検索する文字を入力してください");
  } else if (!FindColumnFits(query)) {
    note = QStringLiteral("この列はID666とxid6の両方にある項目ではありません");
  }
  L_Note->setText(note);
  // OK is enabled exactly when no reason was written.
  B_Ok->setEnabled(note.isEmpty());
}

void TID6_FIND::accept() {
  // Not for a query that cannot be asked, however accept is reached.
  if (!B_Ok->isEnabled()) return;
  // Only an accepted query is kept. Cancel leaves the last one as it was.
  LastQuery() = Query();
  QDialog::accept();
}

}  // namespace quenda
