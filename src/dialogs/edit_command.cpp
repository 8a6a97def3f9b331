// The tag edit command of the main window.
#include "app/main_window.h"

namespace quenda {

void TID6_MAIN::S_ID666EditClick() {
  if (!FocusedRow()) return;
  if (S_Top->isChecked()) S_TopClick();
}

}  // namespace quenda
