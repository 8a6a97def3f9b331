// The bulk fill dialog: one value into one column of every row from the top
// of the list, or from the focused row, to its end.
#pragma once

#include <QDialog>
#include <array>

#include "dialogs/dialog_context.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace quenda {

class RadioGroup;
struct FillInputs;

class TID6_FILL : public QDialog {
  Q_OBJECT
 public:
  // Fills the rows of context from its focused row or from the top, asks
  // through its prompt and snaps with its snapper when a move ends; parent
  // owns the dialog.
  TID6_FILL(const DialogContext& context, QWidget* parent);

 public slots:
  // Opens on the first field, the presence choice.
  void FormShow();
  // Offers the input of the chosen field: everything else is disabled, the
  // boxes greyed with their texts kept, the voice boxes cleared; the boxes
  // the field uses are emptied.
  void RG_SelectClick();
  // Holds a box whose text changed to its maximum length, in whole
  // characters.
  void E_TextMaxLengthCheck(QLineEdit* edit);
  // After a Yes, writes the chosen field's text into every row from the
  // start row to the end and ticks them.
  void B_WriteClick();
  void B_CloseClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The controls; each carries its name as its objectName.
  RadioGroup* RG_Select = nullptr;
  RadioGroup* RG_FillMode = nullptr;
  QPushButton* B_Write = nullptr;
  QPushButton* B_Close = nullptr;
  QGroupBox* GB_EditArea = nullptr;
  RadioGroup* RG_Emulator = nullptr;
  RadioGroup* RG_TagFormat = nullptr;
  RadioGroup* RG_TagExists = nullptr;
  QGroupBox* GB_Mute = nullptr;
  std::array<QCheckBox*, 8> C_Mute{};  // C_Mute1 to C_Mute8
  QLabel* L_01 = nullptr;
  QLineEdit* E_Text = nullptr;
  QLabel* L_02 = nullptr;
  QLineEdit* E_Time_H = nullptr;
  QLabel* L_03 = nullptr;
  QLineEdit* E_Time_M = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* E_Time_S = nullptr;
  QLabel* L_05 = nullptr;
  QLineEdit* E_Date_Y = nullptr;
  QLabel* L_06 = nullptr;
  QLineEdit* E_Date_M = nullptr;
  QLabel* L_07 = nullptr;
  QLineEdit* E_Date_D = nullptr;
  QLabel* L_08 = nullptr;

  QLineEdit* MakeEdit(const char* name, QWidget* parent, int left, int top, int width,
                      int maxLength, bool inputMethod);
  QLabel* MakeLabel(const char* name, const QString& caption, QWidget* parent, int left, int top);
  void Offer(QLineEdit* edit);
  FillInputs CurrentInputs() const;

  DialogContext context_;
  std::array<QLineEdit*, 7> edits_{};
  bool shown_ = false;
};

}  // namespace quenda
