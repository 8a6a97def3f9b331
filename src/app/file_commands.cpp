// The exports of the file menu: the tab-separated text, the playlist and the
// FRM file.
#include <QDir>
#include <QFileDialog>
#include <QStatusBar>
#include <array>
#include <cstddef>

#include "app/main_window.h"
#include "components/prompt.h"
#include "components/tag_list_model.h"
#include "dialogs/frm_dialog.h"
#include "export/frm_file.h"
#include "export/playlist_export.h"
#include "export/tab_export.h"
#include "platform/path_text.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

// An instance rather than QFileDialog::getSaveFileName: only an instance
// takes the default suffix, so "list" typed by the user is saved as list.spl.
QString ShowSaveDialog(QWidget* owner, const FileDialogSpec& spec) {
  QFileDialog dialog(owner);
  SetUpFileDialog(dialog, spec);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}

QString CannotWrite(const QString& file) {
  return QDir::toNativeSeparators(file) + QStringLiteral("に書き込めません");
}

// The save dialog's filter for an FRM file, indexed by layout.
const std::array<const char*, 2> kFrmFilters{
    "日本仕様FRM (*.frm)|*.frm",
    "本家仕様FRM (*.frm)|*.frm",
};

}  // namespace

QString TID6_MAIN::RunSaveDialog(QWidget* owner) {
  return saveFile_ ? saveFile_(owner, SaveDialog) : ShowSaveDialog(owner, SaveDialog);
}

void TID6_MAIN::S_SaveCSVClick() {
  if (model_->size() == 0) return;
  SaveDialog.defaultSuffix = QStringLiteral("txt");
  SaveDialog.filter = QStringLiteral("タブ区切りテキスト (*.txt)|*.txt");
  SaveDialog.title = QStringLiteral("タブ区切りテキスト形式で保存");
  const QString file = RunSaveDialog(this);
  if (file.isEmpty()) return;
  // The open dialog takes the folder of the save before this one: the
  // assignments run in this order on purpose.
  OpenDialog.directory = SaveDialog.directory;
  SaveDialog.directory = QDir::toNativeSeparators(FolderPart(file));
  if (!SaveTabText(ToPath(file), model_->list(), *codePage_)) {
    prompt_->Failure(this, CannotWrite(file));
    return;
  }
  // Written all the same: the file holds what the rows hold, and the user
  // may mean to edit those lines before reading it back.
  if (const std::size_t rows = RowsOutOfPlace(model_->list()); rows > 0) {
    StatusBar->showMessage(QStringLiteral("%1行の項目に改行またはタブが含まれています。"
                                          "これらの行は読み込み時に元の位置へ戻りません")
                               .arg(rows));
  }
}

void TID6_MAIN::S_SaveSPLClick() {
  if (model_->size() == 0) return;
  SaveDialog.defaultSuffix = QStringLiteral("spl");
  SaveDialog.filter = QStringLiteral("VellumSPC プレイリスト (*.spl)|*.spl");
  SaveDialog.title = QStringLiteral("プレイリスト出力");
  const QString file = RunSaveDialog(this);
  if (file.isEmpty()) return;
  SaveDialog.directory = QDir::toNativeSeparators(FolderPart(file));
  OpenDialog.directory = SaveDialog.directory;
  std::size_t leftOut = 0;
  if (!SavePlaylist(ToPath(file), model_->list(), &leftOut)) {
    prompt_->Failure(this, CannotWrite(file));
    return;
  }
  if (leftOut > 0) {
    StatusBar->showMessage(
        QStringLiteral("%1件のファイルはパスをプレイリストの1行として正しく書けないため、"
                       "出力しませんでした")
            .arg(leftOut));
  }
}

void TID6_MAIN::S_SaveFRMClick() {
  const auto row = FocusedRow();
  if (!row) return;
  // Unlike the other dialogs this one leaves the always-on-top state alone.
  auto* dialog = new TID6_FRM(Context(), this, *row,
                              [this](QWidget* owner, const FrmFields& fields, int layout) {
                                return CreateFrmFile(owner, fields, layout);
                              });
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->exec();
}

bool TID6_MAIN::CreateFrmFile(QWidget* owner, const FrmFields& fields, int layout) {
  SaveDialog.title = QStringLiteral("FRM出力");
  SaveDialog.defaultSuffix = QStringLiteral("frm");
  SaveDialog.filter = QString::fromUtf8(kFrmFilters.at(static_cast<std::size_t>(layout)));
  const QString file = RunSaveDialog(owner);
  if (file.isEmpty()) return false;
  if (!SaveFrm(ToPath(file), fields, layout, *codePage_)) {
    prompt_->Failure(owner, CannotWrite(file));
    return false;
  }
  // Only the save dialog follows the file; the next open starts where it did.
  SaveDialog.directory = QDir::toNativeSeparators(FolderPart(file));
  return true;
}

}  // namespace quenda
