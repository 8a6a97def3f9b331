// The commands of the main window that open a dialog of their own: the tag
// edit, the bulk fill, the find and the About box.
#include "app/main_window.h"
#include "components/about_box.h"
#include "components/tag_list_model.h"
#include "dialogs/edit_dialog.h"
#include "dialogs/fill_dialog.h"
#include "dialogs/find_dialog.h"
#include "tags/find.h"

namespace quenda {

void TID6_MAIN::S_ID666EditClick() {
  if (!FocusedRow()) return;
  if (S_Top->isChecked()) S_TopClick();
  // A dialog per opening: every opening starts reset on the focused row, and
  // the hold boxes last only until it closes. Modal without a loop of its
  // own: the main window takes no input while it is up, and the command
  // returns at once.
  auto* dialog = new TID6_EDIT(Context(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->move(pos());
  dialog->show();
}

void TID6_MAIN::S_ID666FillClick() {
  if (Model().size() == 0) return;
  // Out of the topmost band for good, as for every command that opens a window.
  if (S_Top->isChecked()) S_TopClick();
  TID6_FILL dialog(Context(), this);
  dialog.move(pos());
  dialog.exec();
}

void TID6_MAIN::FindClick() {
  if (model_->size() == 0) return;
  if (S_Top->isChecked()) S_TopClick();
  TID6_FIND dialog(Context(), this);
  dialog.move(pos());
  const std::optional<FindQuery> query = dialog.Ask();
  if (!query) return;
  SelectRows(FindRows(model_->list(), *query));
}

void TID6_MAIN::S_AboutClick() {
  // Out of the topmost band for good, as for every command that opens a window.
  if (S_Top->isChecked()) S_TopClick();
  TID6_ABOUT box(this, QString::fromLatin1(kProgramTitle));
  box.move(pos());
  box.exec();
}

}  // namespace quenda
