// A captioned group of exclusive choices laid out in columns, filled top to
// bottom, whose chosen item is an index. The tag dialogs and the FRM dialog
// all choose through it.
//
// The group is one stop of the Tab chain: Tab enters it on the chosen item
// (on the first while none is chosen) and the next Tab leaves it; the arrow
// keys move between its items, choosing as they go when an item is chosen.
// Each column is as wide as its widest caption needs, so no caption is cut
// while the group is as wide as NeededWidth().
#pragma once

#include <QGroupBox>
#include <QMargins>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace quenda {

class RadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  // What the group shows before anything is set: no item, where the group
  // shows a value that may be missing, or the first item, where a choice is
  // always made.
  enum class Start { NoItem, FirstItem };

  struct Options {
    int columns = 1;
    Start start = Start::NoItem;
    // Room between the frame and the items, and between two columns; -1
    // for the style's spacing.
    QMargins margins{4, 2, 2, 2};
    int columnSpacing = 2;
  };

  RadioGroup(const QString& caption, const QStringList& items, const Options& options,
             QWidget* parent);

  // -1 while no item is chosen.
  int ItemIndex() const;
  // -1, or an index past the items, leaves no item chosen.
  void SetItemIndex(int index);
  QRadioButton* Item(int index) const;
  int Count() const;

  // The item Tab enters the group on: the chosen one, or the first.
  QRadioButton* TabItem() const;
  // The least width that shows every caption whole in the group's font.
  int NeededWidth() const;
  // The width an item needs for its indicator and its whole caption.
  static int NeededItemWidth(const QRadioButton& item);

 signals:
  // The user picked an item, with the mouse or the keys; SetItemIndex does
  // not report.
  void ItemClicked(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Makes TabItem the only item Tab stops on.
  void FixTabStop();
  // Gives every item the width its caption needs.
  void FitItems();

  QButtonGroup* buttons_;
};

// Widens group to its NeededWidth when it is narrower, for a group placed
// at fixed coordinates: what stands to its right beside it moves right as
// far, and a parent that it or they would then overrun widens in turn, up
// to the window. Does nothing to a group wide enough.
void WidenToFit(RadioGroup& group);

}  // namespace quenda
