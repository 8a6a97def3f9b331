// The bulk fill command of the main window.
#include "app/main_window.h"
#include "app/tag_list_model.h"
#include "dialogs/fill_dialog.h"

namespace quenda {

void TID6_MAIN::S_ID666FillClick() {
  if (Model().size() == 0) return;
  // Out of the topmost band for good, as for every command that opens a window.
  if (S_Top->isChecked()) S_TopClick();
  TID6_FILL dialog(*this);
  dialog.move(pos());
  dialog.exec();
}

}  // namespace quenda
