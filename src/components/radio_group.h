// A captioned group of exclusive choices laid out in columns, filled top to
// bottom, whose chosen item is an index. The tag dialogs and the FRM dialog
// all choose through it.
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

 signals:
  // The user picked an item, with the mouse or the keys; SetItemIndex does
  // not report.
  void ItemClicked(int index);

 private:
  QButtonGroup* buttons_;
};

}  // namespace quenda
