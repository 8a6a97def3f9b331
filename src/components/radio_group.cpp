#include "components/radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

namespace quenda {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, const Options& options,
                       QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(options.margins);
  grid->setHorizontalSpacing(options.columnSpacing);
  grid->setVerticalSpacing(0);
  const auto count = static_cast<int>(items.size());
  const int columns = std::max(1, options.columns);
  const int rows = std::max(1, (count + columns - 1) / columns);
  for (int i = 0; i < count; ++i) {
    auto* item = new QRadioButton(items[i], this);
    buttons_->addButton(item, i);
    // Items fill each column from the top before the next column starts.
    grid->addWidget(item, i % rows, i / rows);
  }
  connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::ItemClicked);
  if (options.start == Start::FirstItem) SetItemIndex(0);
}

int RadioGroup::ItemIndex() const {
  return buttons_->checkedId();
}

void RadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < Count()) {
    buttons_->button(index)->setChecked(true);
    return;
  }
  // An exclusive group never lets its last chosen item go by itself.
  if (QAbstractButton* chosen = buttons_->checkedButton()) {
    buttons_->setExclusive(false);
    chosen->setChecked(false);
    buttons_->setExclusive(true);
  }
}

QRadioButton* RadioGroup::Item(int index) const {
  return qobject_cast<QRadioButton*>(buttons_->button(index));
}

int RadioGroup::Count() const {
  return static_cast<int>(buttons_->buttons().size());
}

}  // namespace quenda
