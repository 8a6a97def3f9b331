/*
 * Shows a pattern box, an optional replacement character and a live preview, and returns the
 * chosen pattern without changing any files. Each edit restarts a single-shot 150 ms timer. Its
 * timeout runs UpdatePreview, which asks the caller's preview function what the pattern would do.
 * The result is stored in preview_, which NamePreviewModel reads by pointer to fill the table.
 * UpdatePreview also sets the summary line and decides whether 実行 is enabled. Ask runs the dialog
 * modally and returns Current only when it is accepted.
 */
#include "dialogs/name_dialog.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "components/window_snap.h"

namespace quenda {

// The preview's rows as a table: thousands of rows without an item each.
class NamePreviewModel : public QAbstractTableModel {
 public:
  // The direction only chooses the header texts; the rows look the same either way.
  NamePreviewModel(NameDirection direction, QObject* parent)
      : QAbstractTableModel(parent), direction_(direction) {}

  // The vector is borrowed, not copied: it must stay alive and unchanged until the next Reset.
  // nullptr shows an empty table.
  void Reset(const std::vector<NamePreviewRow>* rows) {
    beginResetModel();
    rows_ = rows;
    endResetModel();
  }

  // A flat table: child indexes get no rows, and there are none at all until Reset hands over a
  // vector.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!rows_ || !index.isValid()) return {};
    // The row is not range-checked; the view only asks for rows below rowCount.
    const NamePreviewRow& row = (*rows_)[static_cast<std::size_t>(index.row())];
    // The tooltip repeats the cell's text, since the view does not wrap and the column widths are
    // fixed.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
      switch (index.column()) {
        case 0:
          return row.before;
        case 1:
          return row.after;
        default:
          return row.note;
      }
    }
    // A conflicting row is red in all three columns.
    if (role == Qt::ForegroundRole && row.conflict) return QBrush(Qt::red);
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The first two columns mean different things per direction: the current and new file name, or
    // the file name and the tag read from it.
    const bool names = direction_ == NameDirection::NamesFromTags;
    switch (section) {
      case 0:
        return names ? QStringLiteral("現在のファイル名") : QStringLiteral("ファイル名");
      case 1:
        return names ? QStringLiteral("新しいファイル名") : QStringLiteral("読み取るタグ");
      default:
        return QStringLiteral("状態");
    }
  }

 private:
  NameDirection direction_;
  const std::vector<NamePreviewRow>* rows_ = nullptr;
};

TID6_NAMES::TID6_NAMES(const DialogContext& context, QWidget* parent, NameDirection direction,
                       std::vector<PatternPreset> presets, QString fieldHelp, PreviewFn preview)
    : QDialog(parent),
      direction_(direction),
      presets_(std::move(presets)),
      previewFn_(std::move(preview)) {
  const bool names = direction == NameDirection::NamesFromTags;
  setObjectName(names ? QStringLiteral("ID6_NAMESFROMTAGS") : QStringLiteral("ID6_TAGSFROMNAMES"));
  setWindowTitle(names ? QStringLiteral("タグからファイル名") : QStringLiteral("ファイル名からタグ"));
  resize(760, 520);

  CB_Pattern = new QComboBox(this);
  CB_Pattern->setObjectName(QStringLiteral("CB_Pattern"));
  // The box is editable, but NoInsert keeps typed patterns out of the list, so the items stay
  // exactly the presets.
  CB_Pattern->setEditable(true);
  CB_Pattern->setInsertPolicy(QComboBox::NoInsert);
  for (const PatternPreset& preset : presets_) {
    CB_Pattern->addItem(preset.pattern);
    // The label goes on the item just added, at count() - 1, as its tooltip.
    CB_Pattern->setItemData(CB_Pattern->count() - 1, preset.label, Qt::ToolTipRole);
  }

  L_Fields = new QLabel(fieldHelp);
  L_Fields->setObjectName(QStringLiteral("L_Fields"));
  L_Fields->setWordWrap(true);
  L_Fields->setTextInteractionFlags(Qt::TextSelectableByMouse);
  L_Fields->setMargin(4);
  // The fields' help scrolls in a few lines: the preview keeps the room.
  auto* fields = new QScrollArea(this);
  fields->setObjectName(QStringLiteral("SA_Fields"));
  fields->setWidget(L_Fields);
  fields->setWidgetResizable(true);
  // Six lines high at most, however long the help is; longer help scrolls.
  fields->setFixedHeight(6 * fontMetrics().lineSpacing());

  E_Replace = new QLineEdit(QStringLiteral("_"), this);
  E_Replace->setObjectName(QStringLiteral("E_Replace"));
  // One character at most; Current falls back to '_' when the box is emptied.
  E_Replace->setMaxLength(1);
  E_Replace->setFixedWidth(40);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("パターン(&P)"), CB_Pattern);
  form->addRow(QStringLiteral("項目"), fields);
  // The box is shown only for names; when it is hidden, Current still reads its starting "_".
  if (names) {
    form->addRow(QStringLiteral("使えない文字の置換(&R)"), E_Replace);
  } else {
    E_Replace->hide();
  }

  model_ = new NamePreviewModel(direction, this);
  V_Preview = new QTableView(this);
  V_Preview->setObjectName(QStringLiteral("V_Preview"));
  V_Preview->setModel(model_);
  V_Preview->setSelectionMode(QAbstractItemView::NoSelection);
  V_Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  V_Preview->setWordWrap(false);
  V_Preview->verticalHeader()->hide();
  V_Preview->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  V_Preview->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  V_Preview->horizontalHeader()->setStretchLastSection(true);
  V_Preview->setColumnWidth(0, 260);
  V_Preview->setColumnWidth(1, 300);

  L_Summary = new QLabel(this);
  L_Summary->setObjectName(QStringLiteral("L_Summary"));

  B_Ok = new QPushButton(QStringLiteral("実行"), this);
  B_Ok->setObjectName(QStringLiteral("B_Ok"));
  B_Ok->setDefault(true);
  B_Cancel = new QPushButton(QStringLiteral("キャンセル"), this);
  B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
  // Only 実行 answers Enter, and only while it is enabled.
  B_Cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(L_Summary, 1);
  buttons->addWidget(B_Ok);
  buttons->addWidget(B_Cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(V_Preview, 1);
  layout->addLayout(buttons);

  // Typing waits for a pause before the rows are worked through again.
  pending_ = new QTimer(this);
  pending_->setSingleShot(true);
  pending_->setInterval(150);
  connect(pending_, &QTimer::timeout, this, &TID6_NAMES::UpdatePreview);
  // Every keystroke restarts the timer, so the preview runs once, 150 ms after the last change.
  connect(CB_Pattern, &QComboBox::editTextChanged, pending_, qOverload<>(&QTimer::start));
  connect(E_Replace, &QLineEdit::textChanged, pending_, qOverload<>(&QTimer::start));
  connect(B_Ok, &QPushButton::clicked, this, &TID6_NAMES::accept);
  connect(B_Cancel, &QPushButton::clicked, this, &TID6_NAMES::reject);

  AttachSnapper(this, context.snapper);
  // The first preview runs before the dialog is shown, so the table and the 実行 state are right
  // from the start.
  UpdatePreview();
}

TID6_NAMES::~TID6_NAMES() = default;

std::optional<TID6_NAMES::Answer> TID6_NAMES::Ask() {
  // Closing the window counts as a rejection here, the same as キャンセル.
  if (exec() != QDialog::Accepted) return std::nullopt;
  return Current();
}

TID6_NAMES::Answer TID6_NAMES::Current() const {
  const QString replace = E_Replace->text();
  // An empty replacement box gives '_', not an empty character.
  return {CB_Pattern->currentText(), replace.isEmpty() ? QChar(u'_') : replace.front()};
}

void TID6_NAMES::SetPattern(const QString& pattern) {
  CB_Pattern->setEditText(pattern);
  // setEditText starts the timer through editTextChanged; stopping it avoids a second, redundant
  // run after the direct one.
  pending_->stop();
  UpdatePreview();
}

void TID6_NAMES::UpdatePreview() {
  // A direct call cancels any pending timer run for the same text.
  pending_->stop();
  // The model lets go of the rows before preview_ is replaced, so the view never reads a vector
  // that is being overwritten.
  model_->Reset(nullptr);
  const Answer answer = Current();
  // Without a preview function the preview is empty: no rows, the no-change summary, and 実行
  // disabled.
  preview_ = previewFn_ ? previewFn_(answer.pattern, answer.replacement) : NamePreview{};
  model_->Reset(&preview_.rows);
  QString summary;
  if (!preview_.error.isEmpty()) {
    summary = preview_.error;
  } else if (preview_.changes == 0) {
    summary = QStringLiteral("変更する行はありません");
  } else {
    summary = QStringLiteral("%1 行を変更します").arg(preview_.changes);
  }
  // For example, 3 changes and 1 conflict give "3 行を変更します（赤い 1 行は変更しません）". With an error, the
  // summary shows only the error text.
  if (preview_.error.isEmpty() && preview_.conflicts > 0) {
    summary += QStringLiteral("（赤い %1 行は変更しません）").arg(preview_.conflicts);
  }
  L_Summary->setText(summary);
  // 実行 stays disabled on an error or when nothing would change.
  B_Ok->setEnabled(preview_.error.isEmpty() && preview_.changes > 0);
}

}  // namespace quenda
