#include "components/radio_group.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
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
    item->installEventFilter(this);
  }
  FitItems();
  connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::ItemClicked);
  // A choice made by the keys, the mouse or the program moves the Tab stop.
  connect(buttons_, &QButtonGroup::idToggled, this, [this] { FixTabStop(); });
  if (options.start == Start::FirstItem) SetItemIndex(0);
  FixTabStop();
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
  FixTabStop();
}

QRadioButton* RadioGroup::Item(int index) const {
  return qobject_cast<QRadioButton*>(buttons_->button(index));
}

int RadioGroup::Count() const {
  return static_cast<int>(buttons_->buttons().size());
}

QRadioButton* RadioGroup::TabItem() const {
  if (auto* chosen = qobject_cast<QRadioButton*>(buttons_->checkedButton())) return chosen;
  return Item(0);
}

int RadioGroup::NeededItemWidth(const QRadioButton& item) {
  QStyleOptionButton option;
  option.initFrom(&item);
  const QStyle* style = item.style();
  const int indicator = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, &item) +
                        style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, &item);
  return indicator + QFontMetrics(item.font()).horizontalAdvance(item.text());
}

int RadioGroup::NeededWidth() const {
  return minimumSizeHint().width();
}

void RadioGroup::FitItems() {
  // A radio button asks for room for its focus frame as well, and a grid
  // short of room shares the shortage out evenly, cutting the widest
  // caption first. Each item asks for what its caption needs, so the
  // columns share the room by their captions.
  for (QAbstractButton* button : buttons_->buttons()) {
    auto* item = static_cast<QRadioButton*>(button);
    item->setMinimumWidth(NeededItemWidth(*item));
  }
}

void RadioGroup::FixTabStop() {
  const QRadioButton* stop = TabItem();
  for (QAbstractButton* item : buttons_->buttons()) {
    // The others still take the focus from a click and from the arrows.
    item->setFocusPolicy(item == stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

bool RadioGroup::eventFilter(QObject* watched, QEvent* event) {
  // The button that takes the focus makes itself the group's Tab stop, so
  // the next Tab leaves the group from there; once the focus has left, the
  // stop goes back to the chosen item.
  if (event->type() == QEvent::FocusOut) FixTabStop();
  return QGroupBox::eventFilter(watched, event);
}

void RadioGroup::changeEvent(QEvent* event) {
  QGroupBox::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) FitItems();
}

namespace {

// Room kept between the last child and the right edge of its parent.
constexpr int kRightEdge = 6;

int Reach(const QWidget& parent) {
  int reach = 0;
  for (const QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) reach = std::max(reach, child->geometry().right() + 1);
  }
  return reach;
}

// Widens widget by grow pixels, making room for it in its parent.
void GrowRight(QWidget& widget, int grow) {
  QWidget* parent = widget.parentWidget();
  const QRect before = widget.geometry();
  if (!parent || widget.isWindow()) {
    if (widget.minimumWidth() == widget.maximumWidth()) {
      widget.setFixedWidth(before.width() + grow);
    } else {
      widget.resize(before.width() + grow, before.height());
    }
    return;
  }
  const int reachBefore = Reach(*parent);
  widget.resize(before.width() + grow, before.height());
  for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QRect at = sibling->geometry();
    const bool beside = at.top() <= before.bottom() && at.bottom() >= before.top();
    if (sibling != &widget && !sibling->isWindow() && beside && at.left() > before.right()) {
      sibling->move(at.x() + grow, at.y());
    }
  }
  const int over = Reach(*parent) - std::max(reachBefore, parent->width() - kRightEdge);
  if (over > 0) GrowRight(*parent, over);
}

}  // namespace

void WidenToFit(RadioGroup& group) {
  const int grow = group.NeededWidth() - group.width();
  if (grow > 0) GrowRight(group, grow);
}

}  // namespace quenda
