// The FRM dialog: five boxes that describe a set of SPC files, prefilled
// from the focused row and the list, handed on with the layout the user picks
// to whoever writes the FRM file.
#pragma once

#include <QDialog>
#include <cstddef>
#include <functional>

#include "dialogs/dialog_context.h"
#include "export/frm_file.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace quenda {

class RadioGroup;

// What the create button does with the boxes: asks for a file and writes
// fields there in layout, over the dialog. True once the file is written;
// false when the user cancelled or the file could not be written (which the
// handler has shown by then).
using FrmCreate = std::function<bool(QWidget* dialog, const FrmFields& fields, int layout)>;

class TID6_FRM : public QDialog {
  Q_OBJECT
 public:
  // A dialog of owner for the row of context at focusedRow, which must
  // exist (std::out_of_range otherwise), placed on owner's top-left corner
  // and snapping with the snapper of context. The create button hands the
  // boxes to create.
  TID6_FRM(const DialogContext& context, QWidget* owner, std::size_t focusedRow, FrmCreate create);

  // kFrmJapaneseLayout or kFrmOriginalLayout, as RG stands.
  int Layout() const;
  // The boxes as they stand.
  FrmFields Fields() const;

 public slots:
  // Labels the boxes for the chosen layout; their contents stay.
  void RGClick();
  // Hands the boxes and the layout to the create handler. The dialog closes
  // once the file is written; it stays open, boxes unchanged, when the user
  // cancels or the file cannot be written.
  void B_OkClick();
  void B_CloseClick();

 protected:
  void showEvent(QShowEvent* event) override;
  // Enter anywhere creates the file and Esc closes, whichever control has
  // the focus.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The controls; each carries its name as its objectName, the layout
  // items "RG_Item0" and "RG_Item1".
  RadioGroup* RG = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLineEdit* E_dumper = nullptr;
  QLineEdit* E_dumpdate = nullptr;
  QLineEdit* E_maker = nullptr;
  QLineEdit* E_gametitle = nullptr;
  QLineEdit* E_songnum = nullptr;
  QPushButton* B_Ok = nullptr;
  QPushButton* B_Close = nullptr;

  FrmCreate create_;
  bool shown_ = false;
};

}  // namespace quenda
