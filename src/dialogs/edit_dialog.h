// The tag edit dialog: one row of the list field by field, stored back into
// the same row, with steps up and down the list and hold boxes that carry
// fields from row to row. The rules live in tags/edit_rules.h; the dialog
// moves texts between them, its widgets and the rows of its context.
#pragma once

#include <QDialog>
#include <QHash>
#include <array>
#include <cstdint>
#include <functional>

#include "dialogs/dialog_context.h"
#include "tags/edit_rules.h"
#include "text/parse.h"

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quenda {

class RadioGroup;

struct EditDialogOptions {
  // Today's local date for the "!" buttons of the dates; null: the system clock.
  std::function<Date()> today;
};

class TID6_EDIT : public QDialog {
  Q_OBJECT
 public:
  // The rows, the questions, the code page, the snapper and the row to
  // start on all come from context; parent owns the dialog.
  TID6_EDIT(const DialogContext& context, QWidget* parent, EditDialogOptions options = {});
  ~TID6_EDIT() override;

  // The row the dialog shows: set when it is shown, moved only by "↑" and
  // "↓"; -1 when the list had no focused row.
  std::int32_t EditRowIndex = -1;

  // Empties and unticks every control, hold boxes included.
  void ResetControls();
  // Fills the controls from the row at EditRowIndex, held fields aside.
  void LoadRow();
  // Corrects the xid6 length boxes and gives the play and fade seconds.
  Xid6Seconds ReadXID6Times();

 public slots:
  // Stores the controls into the row and ticks it.
  void B_WriteClick();
  // Asks, then resets the controls.
  void B_ClearClick();
  // Store, then step to the next or previous row and load it; at an end of
  // the list the row is stored and the dialog stays.
  void B_DownClick();
  void B_UpClick();
  // Closes without storing.
  void B_CloseClick();

  // The copies between the blocks, each after its question.
  void B_ID6_ToXID6Click();
  void B_ID6_ToXID6ORClick();
  void B_XID6_ToID666Click();
  void B_XID6_ToID666ORClick();
  // Today's date into the date boxes of the button's block.
  void B_ID666_CalcDateClick();
  void B_XID6_CalcDateClick();
  // Asks for a player volume and turns it into the amplification.
  void B_XID6_CalcAmpClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls; each carries its name as its objectName.
  QLineEdit* Box(EditBox box) const { return boxes_[Index(box)]; }
  QCheckBox* Hold(EditHold hold) const { return holds_[static_cast<std::size_t>(hold)]; }

  QGroupBox* GB_ID666 = nullptr;
  QGroupBox* GB_XID6 = nullptr;
  QCheckBox* C_ID666_tagexists = nullptr;
  QCheckBox* C_XID6_tagxid6exists = nullptr;
  RadioGroup* RG_ID666_emulator = nullptr;
  RadioGroup* RG_ID666_tagformat = nullptr;
  RadioGroup* RG_XID6_emulator = nullptr;
  std::array<QCheckBox*, kMuteVoices> C_XID6_channeldis{};
  QLabel* L_XID6_totaltime = nullptr;

  QPushButton* B_Write = nullptr;
  QPushButton* B_Clear = nullptr;
  QPushButton* B_Down = nullptr;
  QPushButton* B_Up = nullptr;
  QPushButton* B_Close = nullptr;
  QPushButton* B_ID6_ToXID6 = nullptr;
  QPushButton* B_ID6_ToXID6OR = nullptr;
  QPushButton* B_ID666_CalcDate = nullptr;
  QPushButton* B_XID6_ToID666 = nullptr;
  QPushButton* B_XID6_ToID666OR = nullptr;
  QPushButton* B_XID6_CalcDate = nullptr;
  QPushButton* B_XID6_CalcAmp = nullptr;

  struct TextRow;
  struct DateRow;

  void BuildId666Group();
  void BuildXid6Group();
  void BuildButtons();
  // Tab runs through the fields and buttons as they stand: each group's
  // left column top to bottom (left to right along a line), then its right
  // column, then the buttons below the groups. The hold boxes are no stops.
  void SetTabOrder();
  // Which hold belongs to each field's controls, for Ctrl+H.
  void MapHolds();
  QLineEdit* AddBox(QWidget* parent, EditBox box, const char* name, int x, int y, int width,
                    bool latinOnly);
  QCheckBox* AddHold(QWidget* parent, EditHold hold, const char* name, int x, int y);
  void AddTextRow(QWidget* group, const TextRow& row);
  QPushButton* AddDateRow(QWidget* group, const DateRow& row);

  void FormShow();
  // The dialog's own keys; true when the key was taken.
  bool FormShortCut(const QKeyEvent& event);
  // Ctrl+H: ticks or unticks the hold of the field with the focus.
  void ToggleFocusedHold();
  // Cuts a box's text to its maximum length.
  void E_ID666_MaxLengthCheck(EditBox box);
  // Length check, time check and total-time label after a length box changed.
  void E_XID6_EditTimeChange(EditBox box);
  void RefreshTotalTime();

  bool HasRow() const;
  EditFields ReadControls() const;
  EditHolds ReadHolds() const;
  // Puts fields into the controls; the time check runs once at the end when
  // a length box changed, not after each of them.
  void ShowFields(const EditFields& fields);
  void SetDate(EditBox yearBox);

  DialogContext context_;
  std::function<Date()> today_;
  std::array<QLineEdit*, kEditBoxCount> boxes_{};
  std::array<QCheckBox*, kEditHoldCount> holds_{};
  // The hold of each control of a field: boxes, radio groups, check boxes.
  QHash<const QWidget*, EditHold> holdOf_;
  int showDepth_ = 0;
  bool lengthChanged_ = false;
};

}  // namespace quenda
