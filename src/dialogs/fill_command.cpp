// The bulk fill command of the main window.
#include "app/main_window.h"
#include "app/tag_list_model.h"

namespace quenda {

void TID6_MAIN::S_ID666FillClick() {
  if (Model().size() == 0) return;
  if (S_Top->isChecked()) S_TopClick();
}

}  // namespace quenda
