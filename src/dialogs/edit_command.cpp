// The tag edit command of the main window.
#include "app/main_window.h"
#include "dialogs/edit_dialog.h"

namespace quenda {

void TID6_MAIN::S_ID666EditClick() {
  if (!FocusedRow()) return;
  if (S_Top->isChecked()) S_TopClick();
  // A dialog per opening: every opening starts reset on the focused row, and
  // the hold boxes last only until it closes. Modal without a loop of its
  // own: the main window takes no input while it is up, and the command
  // returns at once.
  auto* dialog = new TID6_EDIT(*this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->move(pos());
  dialog->show();
}

}  // namespace quenda
