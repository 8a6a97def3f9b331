// The About command of the main window.
#include "app/main_window.h"
#include "components/about_box.h"

namespace quenda {

void TID6_MAIN::S_AboutClick() {
  // Out of the topmost band for good, as for every command that opens a window.
  if (S_Top->isChecked()) S_TopClick();
  TID6_ABOUT box(this, QString::fromLatin1(kProgramTitle));
  box.move(pos());
  box.exec();
}

}  // namespace quenda
