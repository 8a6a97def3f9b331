// Archives in the main window: the members of archive rows extracted into
// files of their own, which the rows then stand for.
#include <QGuiApplication>
#include <QStatusBar>
#include <algorithm>

#include "app/main_window.h"
#include "archive/extract.h"
#include "components/prompt.h"
#include "components/qt_text.h"
#include "components/shoperation.h"
#include "components/tag_list_model.h"
#include "platform/path_text.h"

namespace quenda {

void TID6_MAIN::ExtractClick() {
  if (model_->size() == 0) return;
  // Extraction is refused while rows are still loading, and the status bar says so.
  if (loadDepth_ > 0) {
    StatusBar->showMessage(QStringLiteral("読み込み中は展開できません"));
    return;
  }
  std::vector<std::size_t> rows = CommandRows();
  const TagList& list = model_->list();
  // Of the command rows, only those whose InArchive() holds are kept; if none remain, nothing is
  // extracted.
  std::erase_if(rows, [&list](std::size_t r) { return !list.row(r).InArchive(); });
  if (rows.empty()) {
    StatusBar->showMessage(QStringLiteral("アーカイブ内のファイルの行がありません"));
    return;
  }
  if (S_Top->isChecked()) S_TopClick();
  // The shared folder dialog's title is swapped in for this one prompt and put back afterwards, so
  // other users of SHOP keep their own title.
  const QString title = SHOP->Title;
  SHOP->Title = QStringLiteral("展開先のフォルダ");
  const bool picked = SHOP->BrowseFolder();
  SHOP->Title = title;
  if (!picked) return;
  std::vector<Extracted> results;
  {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    results = ExtractListRows(model_->list(), rows, ToPath(SHOP->FolderName), *codePage_);
    QGuiApplication::restoreOverrideCursor();
  }
  QStringList failures;
  for (const Extracted& result : results) {
    if (!result.error.empty()) failures << ToQString(result.error);
  }
  // Each result with a non-empty error is a failure; for example 5 results with 2 errors report 3
  // extracted files and list the two messages.
  const auto done = results.size() - static_cast<std::size_t>(failures.size());
  StatusBar->showMessage(QStringLiteral("%1 個のファイルを展開しました").arg(done));
  if (!failures.isEmpty()) {
    prompt_->FailureList(this, QStringLiteral("展開できなかったファイルがあります"), failures);
  }
}

}  // namespace quenda
