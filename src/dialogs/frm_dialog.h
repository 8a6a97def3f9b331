// The FRM dialog: five boxes that describe a set of SPC files, prefilled
// from the focused row and the list, written as an FRM file in the layout the
// user picks.
#pragma once

#include <QDialog>
#include <cstddef>

#include "export/frm_file.h"

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace quenda {

class TID6_MAIN;

class TID6_FRM : public QDialog {
  Q_OBJECT
 public:
  // A dialog of owner for the row at focusedRow, which must exist
  // (std::out_of_range otherwise), placed on owner's top-left corner. It asks
  // for the file through owner's save dialog, writes in owner's code page,
  // reports through owner's prompter and snaps with owner's snapper.
  TID6_FRM(TID6_MAIN& owner, std::size_t focusedRow);

  // kFrmJapaneseLayout or kFrmOriginalLayout, as RG stands.
  int Layout() const;
  // Item index (0 or 1) of RG.
  QAbstractButton* RGItem(int index) const;
  // The boxes as they stand.
  FrmFields Fields() const;

  QGroupBox* RG = nullptr;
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

 public slots:
  // Labels the boxes for the chosen layout; their contents stay.
  void RGClick();
  // Asks for a file and writes it. The dialog closes once the file is
  // written; it stays open, boxes unchanged, when the user cancels or the
  // file cannot be written (which is shown).
  void B_OkClick();
  void B_CloseClick();

 protected:
  void showEvent(QShowEvent* event) override;
  // Enter anywhere creates the file and Esc closes, whichever control has
  // the focus.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TID6_MAIN& owner_;
  QButtonGroup* items_ = nullptr;
  bool shown_ = false;
};

}  // namespace quenda
