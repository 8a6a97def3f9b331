// The tag check in the main window: the findings of every row in a dock
// beside the list, a click on one showing its cell, and a button that
// selects the rows of one check so that the fill or the edit dialog mends
// them together.
#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>

#include "app/main_window.h"
#include "check/check.h"
#include "components/findings_model.h"
#include "components/tag_list_model.h"
#include "platform/path_text.h"
#include "tags/columns.h"

namespace quenda {

// The dock is built on first use by CheckClick and then kept. Both currentRowChanged and clicked
// lead to ShowFinding: keys that move the current finding show its cell, and a click on the
// finding that is already current still shows it, though the current row does not change.
void TID6_MAIN::BuildCheckDock() {
  checkDock_ = new QDockWidget(QStringLiteral("タグ検査"), this);
  // QMainWindow's saveState and restoreState tell docks apart by their object names.
  checkDock_->setObjectName(QStringLiteral("D_Check"));
  checkDock_->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea |
                              Qt::RightDockWidgetArea | Qt::LeftDockWidgetArea);
  auto* body = new QWidget(checkDock_);
  findings_ = new FindingsModel(this);
  findingsView_ = new QTableView(body);
  findingsView_->setObjectName(QStringLiteral("V_Findings"));
  findingsView_->setModel(findings_);
  findingsView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One finding at a time, so SelectFindingsOfCheck has a single current finding whose check code
  // it reads.
  findingsView_->setSelectionMode(QAbstractItemView::SingleSelection);
  findingsView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  findingsView_->setWordWrap(false);
  findingsView_->verticalHeader()->hide();
  findingsView_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  findingsView_->horizontalHeader()->setStretchLastSection(true);
  findingsView_->setColumnWidth(FindingsModel::kSeverity, 70);
  findingsView_->setColumnWidth(FindingsModel::kCheck, 200);
  findingsView_->setColumnWidth(FindingsModel::kFile, 160);
  findingsView_->setColumnWidth(FindingsModel::kColumns, 140);
  connect(findingsView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TID6_MAIN::ShowFinding);
  connect(findingsView_, &QTableView::clicked, this, &TID6_MAIN::ShowFinding);

  checkSummary_ = new QLabel(body);
  checkSummary_->setObjectName(QStringLiteral("L_CheckSummary"));
  auto* selectAll = new QPushButton(QStringLiteral("この検査の行を全て選択"), body);
  selectAll->setObjectName(QStringLiteral("B_SelectCheckRows"));
  connect(selectAll, &QPushButton::clicked, this, &TID6_MAIN::SelectFindingsOfCheck);
  auto* again = new QPushButton(QStringLiteral("再検査"), body);
  again->setObjectName(QStringLiteral("B_CheckAgain"));
  // A rerun goes through CheckClick, which keeps the dock already built and only refills its
  // model.
  connect(again, &QPushButton::clicked, this, &TID6_MAIN::CheckClick);

  auto* bar = new QHBoxLayout;
  bar->addWidget(checkSummary_, 1);
  bar->addWidget(selectAll);
  bar->addWidget(again);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(findingsView_, 1);
  layout->addLayout(bar);
  checkDock_->setWidget(body);
  addDockWidget(Qt::BottomDockWidgetArea, checkDock_);
}

void TID6_MAIN::CheckClick() {
  if (model_->size() == 0) return;
  if (!checkDock_) BuildCheckDock();
  std::vector<Finding> findings;
  {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer sincePaint;
    sincePaint.start();
    CheckHooks hooks;
    // The window repaints now and then; it takes no input meanwhile.
    hooks.progress = [&](std::size_t done, std::size_t total) {
      if (sincePaint.elapsed() < 100) return;
      sincePaint.restart();
      StatusBar->showMessage(QStringLiteral("検査しています… %1 / %2").arg(done).arg(total));
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    findings = CheckList(model_->list(), *codePage_, hooks);
    QGuiApplication::restoreOverrideCursor();
  }
  // Severity values index the counts: 0 errors, 1 warnings, 2 notes, as the summary reads them.
  // For example, severities 0, 0 and 2 give "エラー 2 件、警告 0 件、注意 1 件". The counting runs before the
  // findings are moved into the model.
  int counts[3] = {0, 0, 0};
  for (const Finding& f : findings) ++counts[static_cast<int>(f.severity)];
  findings_->Reset(std::move(findings));
  const QString summary =
      findings_->rowCount() == 0
          ? QStringLiteral("問題は見つかりませんでした")
          : QStringLiteral("エラー %1 件、警告 %2 件、注意 %3 件")
                .arg(counts[0])
                .arg(counts[1])
                .arg(counts[2]);
  checkSummary_->setText(summary);
  StatusBar->showMessage(QStringLiteral("タグ検査: ") + summary);
  checkDock_->show();
  checkDock_->raise();
}

// The row is found again by its path, not kept as an index, since rows can be added or removed
// after the check; a finding whose file is no longer listed only sets a status message.
void TID6_MAIN::ShowFinding(const QModelIndex& index) {
  if (!index.isValid()) return;
  const Finding& f = findings_->finding(index.row());
  const std::optional<std::size_t> row = RowOfPath(f.file);
  if (!row) {
    StatusBar->showMessage(QStringLiteral("この行はもうリストにありません"));
    return;
  }
  // A finding that names no column points at the file-name cell.
  const int column = f.columns.empty() ? kColFileName : f.columns.front();
  const QModelIndex cell = model_->index(static_cast<int>(*row), column);
  QItemSelectionModel* selection = ListView->selectionModel();
  // The whole row is selected and any other selection is cleared. NoUpdate then moves the current
  // cell to the finding's column without undoing that selection.
  selection->select(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selection->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
  ListView->scrollTo(cell);
}

// All rows that have a finding of the same check code as the current finding are selected
// together.
void TID6_MAIN::SelectFindingsOfCheck() {
  const QModelIndex current = findingsView_->currentIndex();
  if (!current.isValid()) {
    StatusBar->showMessage(QStringLiteral("検査結果を選んでください"));
    return;
  }
  const std::string code = findings_->finding(current.row()).code;
  // Paths to rows once, for checks that found thousands.
  const auto rowOf = RowsByPath();
  std::vector<std::size_t> rows;
  for (const Finding& f : findings_->findings()) {
    if (f.code != code) continue;
    // Findings whose file is no longer in the list are skipped without a message.
    if (const auto found = rowOf.find(PathToText(f.file)); found != rowOf.end()) {
      rows.push_back(found->second);
    }
  }
  // A file with several findings of one check would appear more than once; sorting and dropping
  // repeats turns rows 4, 2, 4 into 2, 4.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  SelectRows(rows);
}

}  // namespace quenda
