// The tools of the tag edit dialog: the copies between the two blocks, the
// date and amplification buttons, and the total play time of the xid6
// lengths. They change controls only; the row changes with the next store.
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "components/prompt.h"
#include "components/tag_list_model.h"
#include "dialogs/edit_dialog.h"

namespace quenda {

void TID6_EDIT::E_XID6_EditTimeChange(EditBox box) {
  E_ID666_MaxLengthCheck(box);
  // While several boxes are being set, the check waits for the last of them:
  // a check between two of them would see a length that is half old.
  if (showDepth_ > 0) {
    lengthChanged_ = true;
    return;
  }
  RefreshTotalTime();
}

void TID6_EDIT::RefreshTotalTime() {
  const Xid6Seconds seconds = ReadXID6Times();
  L_XID6_totaltime->setText(ToQString(TotalTimeText(std::int64_t{seconds.play} + seconds.fade)));
}

Xid6Seconds TID6_EDIT::ReadXID6Times() {
  EditFields f = ReadControls();
  const Xid6Seconds seconds = CheckXid6Times(f);
  // The corrected boxes need no second check: it would find nothing to do.
  const bool pending = lengthChanged_;
  ++showDepth_;
  ShowFields(f);
  --showDepth_;
  lengthChanged_ = pending;
  return seconds;
}

void TID6_EDIT::B_ID6_ToXID6Click() {
  if (!context_.prompt.Confirm(this, QStringLiteral("ID666の内容をXID6にコピーします\n"
                                                    "現在のXID6の内容は上書きされます、"
                                                    "よろしいですか?"))) {
    return;
  }
  EditFields f = ReadControls();
  CopyId666ToXid6(f);
  ShowFields(f);
}

void TID6_EDIT::B_ID6_ToXID6ORClick() {
  if (!context_.prompt.Confirm(this, QStringLiteral("ID666の内容でテキストの項目をXID6の"
                                                    "同項目に重ね合わせします\nよろしいですか?"))) {
    return;
  }
  EditFields f = ReadControls();
  OverlayId666OntoXid6(f, context_.codePage);
  ShowFields(f);
}

void TID6_EDIT::B_XID6_ToID666Click() {
  if (!context_.prompt.Confirm(this, QStringLiteral("XID6の内容をID666にコピーします\n"
                                                    "現在のID666の内容は上書きされます、"
                                                    "よろしいですか?"))) {
    return;
  }
  EditFields f = ReadControls();
  CopyXid6ToId666(f);
  ShowFields(f);
}

void TID6_EDIT::B_XID6_ToID666ORClick() {
  if (!context_.prompt.Confirm(this, QStringLiteral("XID6の内容でテキストの項目をID666の"
                                                    "同項目に重ね合わせします\nよろしいですか?"))) {
    return;
  }
  EditFields f = ReadControls();
  OverlayXid6OntoId666(f, context_.codePage);
  ShowFields(f);
}

void TID6_EDIT::SetDate(EditBox yearBox) {
  // One reading of the clock, so a click at midnight cannot mix two days.
  const auto texts = DateBoxTexts(today_());
  EditFields f = ReadControls();
  std::copy(texts.begin(), texts.end(), f.Three(yearBox).begin());
  ShowFields(f);
}

void TID6_EDIT::B_ID666_CalcDateClick() {
  SetDate(EditBox::Id6Year);
}

void TID6_EDIT::B_XID6_CalcDateClick() {
  SetDate(EditBox::Xid6Year);
}

void TID6_EDIT::B_XID6_CalcAmpClick() {
  QLineEdit* amp = Box(EditBox::Xid6Amp);
  const QString offered = ToQString(AmpDefaultAnswer(ToU16(amp->text())));
  const auto answer =
      context_.prompt.Input(this, QStringLiteral("音量倍率の計算"),
                            QStringLiteral("VellumSPCで使われている音量を入力(0～70)"), offered);
  // Cancelling answers with the offer, so the box is rewritten either way.
  amp->setText(ToQString(AmpFromAnswer(ToU16(answer.value_or(offered)))));
  amp->setCursorPosition(0);
}

}  // namespace quenda
