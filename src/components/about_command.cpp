// The About command of the main window.
#include "app/main_window.h"

namespace quenda {

void TID6_MAIN::S_AboutClick() {
  if (S_Top->isChecked()) S_TopClick();
}

}  // namespace quenda
