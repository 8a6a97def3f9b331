#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "app/dark_style.h"
#include "app/settings.h"
#include "components/list_history.h"
#include "components/prompt.h"
#include "components/shoperation.h"
#include "components/tag_list_model.h"
#include "components/window_snap.h"
#include "archive/archive_walk.h"
#include "intake/import_file.h"
#include "intake/list_loader.h"
#include "intake/tab_import.h"
#include "io/journal.h"
#include "platform/gui/window_system.h"
#include "platform/path_text.h"
#include "tags/sort.h"
#include "tags/write_back.h"
#include "text/codepage.h"

namespace quenda {

namespace fs = std::filesystem;

namespace {

// The step of the history that an open command makes.
const QString kLoadStep = QStringLiteral("読み込み");

QStringList ShowOpenDialog(QWidget* owner, const FileDialogSpec& spec) {
  QFileDialog dialog(owner);
  SetUpFileDialog(dialog, spec);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

// The list's column header, measured for less at start, where measuring
// was most of the cost of the window. Qt measures a caption in bold, for
// highlighted sections; this list highlights none, and the bold faces of the
// fonts the captions need (a large one for Japanese) would be loaded for
// that measure alone: captions are measured in the font they are drawn in.
// And Qt lays out every caption to find the header's height, while every
// caption is one line holding Japanese, so each is as high as any other.
class ListHeader : public QHeaderView {
 public:
  using QHeaderView::QHeaderView;

  QSize sizeHint() const override {
    if (count() == 0) return QHeaderView::sizeHint();
    return sectionSizeFromContents(logicalIndex(0));
  }

 protected:
  QSize sectionSizeFromContents(int logicalIndex) const override {
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.section = logicalIndex;
    opt.fontMetrics = fontMetrics();
    opt.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
  }
};

// The wait cursor while a command works through the rows without taking input.
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// What the window says of an import that failed: the import's own message
// is English, for the command-line tool. Any other error is told in
// Japanese, its own text (from the system or a library) following.
QString ImportFailureText(const std::exception& error) {
  const auto* refused = dynamic_cast<const ImportError*>(&error);
  if (!refused) {
    return QStringLiteral("エラーが発生したため読み込みを中止しました。\n%1")
        .arg(QString::fromUtf8(error.what()));
  }
  const QString path = ToQString(PathToText(refused->path()));
  switch (refused->reason()) {
    case ImportError::Reason::TooLarge:
      return QStringLiteral("%1は%2を超えているため読み込みませんでした")
          .arg(path, QString::fromLatin1(kMaxImportText.data(),
                                         static_cast<qsizetype>(kMaxImportText.size())));
    case ImportError::Reason::CannotRead:
    case ImportError::Reason::LineCountMismatch:
      break;
  }
  return QStringLiteral("%1を読み込めません").arg(path);
}

}  // namespace

void SetUpFileDialog(QFileDialog& dialog, const FileDialogSpec& spec) {
  dialog.setWindowTitle(spec.title);
  dialog.setDirectory(spec.directory);
  // The descriptions name their patterns already: Qt's copy of them is
  // not shown a second time.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(ToQtFilter(spec.filter).split(QStringLiteral(";;")));
  if (!spec.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(spec.defaultSuffix);
}

QString ToQtFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

QString FolderPart(const QString& path) {
  // Qt gives '/' on every platform; native delimiters are turned into it
  // first, so a '\' in a file name elsewhere stays part of the name.
  const qsizetype cut = QDir::fromNativeSeparators(path).lastIndexOf(QLatin1Char('/'));
  return cut < 0 ? QString() : path.left(cut + 1);
}

TID6_MAIN::TID6_MAIN(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent),
      settingsPath_(std::move(options.settingsPath)),
      opener_(std::move(options.opener)),
      openFiles_(std::move(options.openFiles)),
      saveFile_(std::move(options.saveFile)),
      pumpIntervalMs_(options.pumpIntervalMs) {
  if (options.prompt) {
    prompt_ = options.prompt;
  } else {
    ownPrompt_ = std::make_unique<DialogPrompt>();
    prompt_ = ownPrompt_.get();
  }
  if (options.codePage) {
    codePage_ = options.codePage;
  } else {
    ownCodePage_ = CodePage::System();
    codePage_ = ownCodePage_.get();
  }
  // A settings file in 8-bit text is read in the window's code page.
  if (settingsPath_.empty()) {
    settingsPath_ = SettingsPath(ToPath(QCoreApplication::applicationFilePath()), *codePage_);
  }
  if (!opener_) opener_ = [](const QString& path) { return OpenWithDefaultProgram(path); };
  if (!openFiles_) openFiles_ = ShowOpenDialog;
  frameMargins_ = std::move(options.frameMargins);

  setWindowTitle(QString::fromLatin1(kProgramTitle));
  resize(1001, 212);

  OpenDialog.title = QStringLiteral("いろいろ開く");
  OpenDialog.filter = QStringLiteral(
      "spc (*.spc,*.sp1-.sp9)|*.spc;*.sp1;*.sp2;*.sp3;*.sp4;*.sp5;*.sp6;*.sp7;*.sp8;*.sp9|"
      "タブ区切りテキスト (*.txt)|*.txt|プレイリスト (*.spl)|*.spl|全てのファイル (*.*)|*.*");
  SaveDialog.title = QStringLiteral("タブ区切りテキスト形式で保存");
  SaveDialog.filter = QStringLiteral("タブ区切りテキスト (*.txt)|*.txt");
  SaveDialog.defaultSuffix = QStringLiteral("txt");

  // The look is settled before any widget exists; the option takes effect
  // at the next start only.
  const bool dark = LoadSettings(settingsPath_, *codePage_).darkMode;
  if (dark) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
      ApplyDarkStyle(*app);
    }
  }

  model_ = new TagListModel(this);
  history_ = new ListHistory(*model_, this);
  BuildList(dark);
  BuildMenus();

  StatusBar = statusBar();
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  unsaved_ = new QLabel(StatusBar);
  unsaved_->setObjectName(QStringLiteral("Unsaved"));
  StatusBar->addPermanentWidget(unsaved_);
  ShowUnsaved(0);
  connect(model_, &TagListModel::changedRowsCounted, this, &TID6_MAIN::ShowUnsaved);
  connect(history_, &ListHistory::changed, this, &TID6_MAIN::ShowHistoryState);
  ShowHistoryState();

  SHOP = new TSHOperation(this);
  SHOP->setObjectName(QStringLiteral("SHOP"));

  stopLoad_ = new QAction(this);
  stopLoad_->setObjectName(QStringLiteral("StopLoad"));
  stopLoad_->setShortcut(QKeySequence(Qt::Key_Escape));
  stopLoad_->setEnabled(false);
  connect(stopLoad_, &QAction::triggered, this, [this] { stopRequested_ = true; });
  addAction(stopLoad_);

  setAcceptDrops(true);
}

TID6_MAIN::~TID6_MAIN() = default;

void TID6_MAIN::BuildList(bool darkStyle) {
  ListView = new QTableView(this);
  ListView->setObjectName(QStringLiteral("ListView"));
  ListView->setHorizontalHeader(new ListHeader(Qt::Horizontal, ListView));
  ListView->setModel(model_);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->setShowGrid(!darkStyle);
  ListView->setWordWrap(false);
  ListView->setTabKeyNavigation(false);
  ListView->verticalHeader()->hide();
  ListView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ListView->verticalHeader()->setDefaultSectionSize(ListView->fontMetrics().height() + 4);
  QHeaderView* header = ListView->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setDefaultSectionSize(120);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  // A click sorts the rows themselves by the column; the view keeps no
  // order of its own.
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  connect(header, &QHeaderView::sectionClicked, this, &TID6_MAIN::SortByColumn);
  // Columns can be dragged into another order and hidden from the header's
  // menu; their numbers, which the exports and imports use, stay.
  header->setSectionsMovable(true);
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  columnMenu_ = new QMenu(this);
  columnMenu_->setObjectName(QStringLiteral("ColumnMenu"));
  for (int c = 0; c < kColumnCount; ++c) {
    QAction* show = columnMenu_->addAction(model_->headerData(c, Qt::Horizontal).toString());
    show->setObjectName(QStringLiteral("ShowColumn%1").arg(c));
    show->setCheckable(true);
    show->setChecked(true);
    connect(show, &QAction::toggled, this, [this, c](bool on) { ShowColumn(c, on); });
  }
  connect(header, &QWidget::customContextMenuRequested, this,
          [this, header](const QPoint& at) { columnMenu_->popup(header->mapToGlobal(at)); });

  // The selection stays as visible when the list loses the focus.
  QPalette palette = ListView->palette();
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  }
  ListView->setPalette(palette);

  // A double click anywhere in the list edits the focused row, also below
  // the last row, where the view itself reports nothing.
  ListView->viewport()->installEventFilter(this);
  // Space ticks rows from any column, not only from the check box's.
  ListView->installEventFilter(this);
  setCentralWidget(ListView);
}

void TID6_MAIN::TakeLock() {
  lockAfterPaint_ = false;
  if (isVisible() && !lock_) lock_ = std::make_unique<NamedLock>(QStringLiteral("Quenda"));
}

bool TID6_MAIN::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListView && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      ToggleTicks();
      return true;
    }
  }
  if (lockAfterPaint_ && watched == ListView->viewport() && event->type() == QEvent::Paint) {
    lockAfterPaint_ = false;
    QTimer::singleShot(0, this, [this] {
      TakeLock();
      // On the screen now, so framed: the frame may be measured.
      FitSavedFrame();
    });
  }
  if (watched == ListView->viewport() && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // After the view has moved the focus to the row under the pointer.
    QTimer::singleShot(0, this, [this] { S_ID666EditClick(); });
  }
  return QMainWindow::eventFilter(watched, event);
}

QString MenuCaption(const QAction* action) {
  return action->text().section(QLatin1Char('\t'), 0, 0);
}

QString MenuKeyLabel(const QAction* action) {
  const QString text = action->text();
  return text.contains(QLatin1Char('\t')) ? text.section(QLatin1Char('\t'), 1)
                                          : action->shortcut().toString(QKeySequence::NativeText);
}

void TID6_MAIN::ShowKeyAs(QAction* action, const QString& label) {
  // A menu shows what follows a tab in an item's text in place of the
  // shortcut's own name ("Return", "Del").
  action->setText(MenuCaption(action) + QLatin1Char('\t') + label);
}

void TID6_MAIN::BuildMenus() {
  auto menu = [this](QWidget* owner, const char* name, const QString& title) {
    QMenu* m = new QMenu(title, owner);
    m->setObjectName(QLatin1String(name));
    m->menuAction()->setObjectName(QLatin1String(name));
    if (auto* parentMenu = qobject_cast<QMenu*>(owner)) {
      parentMenu->addMenu(m);
    } else {
      menuBar()->addMenu(m);
    }
    return m;
  };
  auto item = [this](QMenu* in, const char* name, const QString& caption,
                     const QList<QKeySequence>& keys, void (TID6_MAIN::*handler)()) {
    QAction* a = in->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setShortcuts(keys);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  auto check = [](QMenu* in, const char* name, const QString& caption) {
    QAction* a = in->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(true);
    return a;
  };
  auto separator = [](QMenu* in, const char* name) {
    in->addSeparator()->setObjectName(QLatin1String(name));
  };
  using K = QKeySequence;
  const QList<K> none;

  S_File = menu(menuBar(), "S_File", QStringLiteral("ファイル(&F)"));
  S_Open = item(S_File, "S_Open", QStringLiteral("開く(&O)"), none, &TID6_MAIN::S_OpenClick);
  S_OpenFolder = item(S_File, "S_OpenFolder", QStringLiteral("フォルダを開く(&F)"), none,
                      &TID6_MAIN::S_OpenFolderClick);
  separator(S_File, "N_01");
  S_Write = menu(S_File, "S_Write", QStringLiteral("ID666書き込み"));
  S_WriteNowPos = item(S_Write, "S_WriteNowPos", QStringLiteral("現在位置のみ(&W)"),
                       {K(Qt::CTRL | Qt::Key_W)}, &TID6_MAIN::S_WriteNowPosClick);
  S_WriteCheckAll = item(S_Write, "S_WriteCheckAll", QStringLiteral("チェック付をまとめて(&S)"),
                         {K(Qt::CTRL | Qt::Key_S)}, &TID6_MAIN::S_WriteCheckAllClick);
  S_WriteAll = item(S_Write, "S_WriteAll", QStringLiteral("チェックの有無を問わず全部(&D)"),
                    {K(Qt::CTRL | Qt::Key_D)}, &TID6_MAIN::S_WriteAllClick);
  S_Save = menu(S_File, "S_Save", QStringLiteral("ファイル出力"));
  S_SaveCSV = item(S_Save, "S_SaveCSV", QStringLiteral("タブ区切りテキスト形式(&S)"),
                   {K(Qt::CTRL | Qt::Key_Q)}, &TID6_MAIN::S_SaveCSVClick);
  S_SaveSPL = item(S_Save, "S_SaveSPL", QStringLiteral("プレイリスト(&P)"),
                   {K(Qt::CTRL | Qt::Key_P)}, &TID6_MAIN::S_SaveSPLClick);
  S_SaveFRM = item(S_Save, "S_SaveFRM", QStringLiteral("FRM(&F)"), {K(Qt::CTRL | Qt::Key_O)},
                   &TID6_MAIN::S_SaveFRMClick);
  extract_ = item(S_File, "Extract", QStringLiteral("アーカイブから展開(&E)..."), none,
                  &TID6_MAIN::ExtractClick);
  separator(S_File, "N_02");
  S_Exit = item(S_File, "S_Exit", QStringLiteral("終了(&X)"), none, &TID6_MAIN::S_ExitClick);

  // Enter is Return on the main keyboard and Enter on the keypad.
  S_Edit = menu(menuBar(), "S_Edit", QStringLiteral("編集(&L)"));
  undo_ = item(S_Edit, "Undo", QStringLiteral("元に戻す(&Z)"), {K(Qt::CTRL | Qt::Key_Z)},
               &TID6_MAIN::UndoClick);
  redo_ = item(S_Edit, "Redo", QStringLiteral("やり直し(&Y)"), {K(Qt::CTRL | Qt::Key_Y)},
               &TID6_MAIN::RedoClick);
  separator(S_Edit, "N_Undo");
  S_ID666Edit = item(S_Edit, "S_ID666Edit", QStringLiteral("タグ編集(&E)"),
                     {K(Qt::Key_Return), K(Qt::Key_Enter)}, &TID6_MAIN::S_ID666EditClick);
  ShowKeyAs(S_ID666Edit, QStringLiteral("Enter"));
  S_ID666Fill = item(S_Edit, "S_ID666Fill", QStringLiteral("タグ一括埋込(&F)"),
                     {K(Qt::CTRL | Qt::Key_F)}, &TID6_MAIN::S_ID666FillClick);
  S_Exec =
      item(S_Edit, "S_Exec", QStringLiteral("関連付け実行(&X)"),
           {K(Qt::CTRL | Qt::Key_Return), K(Qt::CTRL | Qt::Key_Enter)}, &TID6_MAIN::S_ExecClick);
  ShowKeyAs(S_Exec, QStringLiteral("Ctrl+Enter"));
  find_ = item(S_Edit, "Find", QStringLiteral("検索して選択(&G)"), {K(Qt::CTRL | Qt::Key_E)},
               &TID6_MAIN::FindClick);
  separator(S_Edit, "N_Sets");
  check_ = item(S_Edit, "Check", QStringLiteral("タグ検査(&K)"), {K(Qt::CTRL | Qt::Key_K)},
                &TID6_MAIN::CheckClick);
  tagsFromNames_ = item(S_Edit, "TagsFromNames", QStringLiteral("ファイル名からタグ(&N)..."), none,
                        &TID6_MAIN::TagsFromNamesClick);
  namesFromTags_ = item(S_Edit, "NamesFromTags", QStringLiteral("タグからファイル名(&M)..."), none,
                        &TID6_MAIN::NamesFromTagsClick);
  separator(S_Edit, "N_03");
  S_CheckAll = item(S_Edit, "S_CheckAll", QStringLiteral("全てチェック(&A)"),
                    {K(Qt::CTRL | Qt::Key_A)}, &TID6_MAIN::S_CheckAllClick);
  S_UnCheckAll = item(S_Edit, "S_UnCheckAll", QStringLiteral("全てのチェックを解除(&U)"), none,
                      &TID6_MAIN::S_UnCheckAllClick);
  S_ReverseCheckAll = item(S_Edit, "S_ReverseCheckAll", QStringLiteral("全てのチェックを反転(&I)"),
                           none, &TID6_MAIN::S_ReverseCheckAllClick);
  separator(S_Edit, "N_04");
  S_Delete = item(S_Edit, "S_Delete", QStringLiteral("削除(&D)"), {K(Qt::Key_Delete)},
                  &TID6_MAIN::S_DeleteClick);
  ShowKeyAs(S_Delete, QStringLiteral("Delete"));
  separator(S_Edit, "N_05");
  S_DeleteAll = item(S_Edit, "S_DeleteAll", QStringLiteral("クリア(&C)"),
                     {K(Qt::CTRL | Qt::Key_Delete)}, &TID6_MAIN::S_DeleteAllClick);
  ShowKeyAs(S_DeleteAll, QStringLiteral("Ctrl+Delete"));

  // Check items flip themselves when clicked; for S_DirRecursive,
  // S_DarkMode and the preview that is the whole command, read when a
  // folder is loaded, before a write and when the settings are saved.
  S_Setting = menu(menuBar(), "S_Setting", QStringLiteral("設定(&S)"));
  S_Top = check(S_Setting, "S_Top", QStringLiteral("常に手前に表示(&T)"));
  connect(S_Top, &QAction::toggled, this, [this](bool on) { SetAlwaysOnTop(this, on); });
  S_DirRecursive =
      check(S_Setting, "S_DirRecursive", QStringLiteral("フォルダ読込時にサブフォルダも検索(&S)"));
  S_DarkMode = check(S_Setting, "S_DarkMode", QStringLiteral("ダークモード(&D)"));
  previewWrites_ = check(S_Setting, "PreviewWrites", QStringLiteral("書き込み前に変更を確認"));

  S_Help = menu(menuBar(), "S_Help", QStringLiteral("ヘルプ(&H)"));
  S_About =
      item(S_Help, "S_About", QStringLiteral("バージョン情報(&A)"), none, &TID6_MAIN::S_AboutClick);
  S_Readme = item(S_Help, "S_Readme", QStringLiteral("Readme.txt参照(&R)"), none,
                  &TID6_MAIN::S_ReadmeClick);
  S_History = item(S_Help, "S_History", QStringLiteral("History.txt参照(&H)"), none,
                   &TID6_MAIN::S_HistoryClick);
}

// ---------------------------------------------------------------------------
// Settings and lifetime

void TID6_MAIN::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shown_ && !event->spontaneous()) {
    shown_ = true;
    FormShow();
  }
}

void TID6_MAIN::FormShow() {
  // Writes a crash interrupted, whose journals wait in the state folder,
  // are finished once the window is up.
  QTimer::singleShot(0, this, [this] {
    recovered_ = RecoverJournals({}, SystemFileOps());
    ShowRecovered();
  });
  const MainSettings s = LoadSettings(settingsPath_, *codePage_);
  // The settings hold the outer frame. Until the window manager has framed
  // the window, its frame is unknown: the window is placed by its inner
  // area, with the frame it had when the settings were saved, and placed
  // again if the frame turns out otherwise.
  margins_ = QMargins(s.frameMargins[0], s.frameMargins[1], s.frameMargins[2], s.frameMargins[3]);
  if (const QMargins now = CurrentFrameMargins(); !now.isNull()) margins_ = now;
  savedFrame_ = QRect(s.x, s.y, s.w, s.h);
  PlaceFrame(*savedFrame_);
  // Later changes of the frame (a new theme) are the user's business.
  QTimer::singleShot(2000, this, [this] { savedFrame_.reset(); });

  OpenDialog.directory = ToQString(s.dir);
  S_DirRecursive->setChecked(s.dirRecursive);
  S_DarkMode->setChecked(s.darkMode);
  previewWrites_->setChecked(s.previewWrites);
  QHeaderView* header = ListView->horizontalHeader();
  for (int c = 0; c < kColumnCount; ++c) {
    const int width = s.columns[static_cast<std::size_t>(c)];
    // A width of 0 is a hidden column; shown again, it takes the default.
    header->resizeSection(c, width > 0 ? width : MainSettings::MakeDefaultColumns()[0]);
    ShowColumn(c, width > 0);
  }
  for (int v = 0; v < static_cast<int>(s.columnOrder.size()); ++v)
    header->moveSection(header->visualIndex(s.columnOrder[static_cast<std::size_t>(v)]), v);

  // Whether another copy holds the lock is not examined: both run alike.
  // Taken once the list has been painted (or a second after showing, should
  // it never be): making the lock file waits for the disk, and nothing
  // depends on the lock before the window is on the screen.
  lockAfterPaint_ = true;
  QTimer::singleShot(1000, this, [this] { TakeLock(); });
  snapper_ = std::make_unique<cWindowSnap>();
  AttachSnapper(this, snapper_.get());
}

QMargins TID6_MAIN::CurrentFrameMargins() const {
  return frameMargins_ ? frameMargins_(this) : FrameMarginsOf(this);
}

void TID6_MAIN::PlaceFrame(const QRect& frame) {
  // By the inner area: where the frame is not yet there, a position of the
  // frame would be taken as the inner area's, and the window would creep
  // by the frame's size at every start.
  const QRect inner = frame.marginsRemoved(margins_);
  setGeometry(QRect(inner.topLeft(), inner.size().expandedTo(QSize(1, 1))));
}

void TID6_MAIN::FitSavedFrame() {
  if (!savedFrame_ || !isVisible()) return;
  const QMargins now = CurrentFrameMargins();
  if (now.isNull() || now == margins_) return;
  margins_ = now;
  PlaceFrame(*savedFrame_);
}

void TID6_MAIN::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  FitSavedFrame();
}

void TID6_MAIN::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FitSavedFrame();
}

void TID6_MAIN::closeEvent(QCloseEvent* event) {
  if (!MayLoseChanges(QStringLiteral("書き込まずにウィンドウを閉じますか?"))) {
    event->ignore();
    return;
  }
  // A load running in this window's event pumping ends at its next step.
  if (loadDepth_ > 0) stopRequested_ = true;
  if (shown_) SaveWindowSettings();
  lock_.reset();
  // The snapper stays until the window is destroyed: its end-of-move watch
  // may still fire for a window that is closing.
  event->accept();
}

void TID6_MAIN::SaveWindowSettings() {
  MainSettings s;
  if (const QMargins now = CurrentFrameMargins(); !now.isNull()) margins_ = now;
  const QRect frame = geometry().marginsAdded(margins_);
  s.frameMargins = {margins_.left(), margins_.top(), margins_.right(), margins_.bottom()};
  s.x = frame.x();
  s.y = frame.y();
  s.w = frame.width();
  s.h = frame.height();
  s.dir = ToU16(OpenDialog.directory);
  s.dirRecursive = S_DirRecursive->isChecked();
  s.darkMode = S_DarkMode->isChecked();
  s.previewWrites = previewWrites_->isChecked();
  const QHeaderView* header = ListView->horizontalHeader();
  for (int c = 0; c < kColumnCount; ++c) {
    s.columns[static_cast<std::size_t>(c)] =
        header->isSectionHidden(c) ? 0 : header->sectionSize(c);
  }
  if (header->sectionsMoved()) {
    for (int v = 0; v < kColumnCount; ++v) s.columnOrder.push_back(header->logicalIndex(v));
  }
  // A settings file that cannot be written must not keep the program open.
  (void)SaveSettings(settingsPath_, s, *codePage_);
}

void TID6_MAIN::S_ExitClick() {
  close();
}

void TID6_MAIN::S_TopClick() {
  S_Top->toggle();
}

QString HelpFilePath(const QString& programDir, const QString& fileName) {
  const QDir dir(programDir);
  const QString beside = dir.filePath(fileName);
  const QStringList candidates{beside,
                               QDir::cleanPath(dir.filePath(QStringLiteral("../share/doc/quenda/")) +
                                               QLatin1Char('/') + fileName),
                               QStringLiteral("/usr/share/doc/quenda/") + fileName};
  for (const QString& candidate : candidates) {
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  return beside;
}

void TID6_MAIN::OpenBesideProgram(const QString& fileName) {
  opener_(HelpFilePath(QCoreApplication::applicationDirPath(), fileName));
}

void TID6_MAIN::S_ReadmeClick() {
  OpenBesideProgram(QStringLiteral("README.TXT"));
}

void TID6_MAIN::S_HistoryClick() {
  OpenBesideProgram(QStringLiteral("HISTORY.TXT"));
}

// ---------------------------------------------------------------------------
// Opening files

bool TID6_MAIN::IsPathListed(const fs::path& path) const {
  return model_->list().IsPathListed(PathToText(path));
}

void TID6_MAIN::AddFileRow(const fs::path& path) {
  history_->Do(kLoadStep, [&] {
    ListLoader(model_->list(), *codePage_,
               {.cannotOpen =
                    [this](const fs::path& p) {
                      prompt_->Error(this,
                                     ToQString(FileNameText(p)) + QStringLiteral("を開けません"));
                    }})
        .AddFile(path);
  });
}

bool TID6_MAIN::Pump(const QString& text) {
  if (loadDepth_ > 0 && sincePump_.elapsed() >= pumpIntervalMs_) {
    StatusBar->showMessage(text);
    QCoreApplication::processEvents();
    sincePump_.restart();
  }
  return !stopRequested_;
}

bool TID6_MAIN::LoadPath(const fs::path& path) {
  ListLoader loader(
      model_->list(), *codePage_,
      {.importFailed = [this](const fs::path& p, const std::exception& e) { ImportFailed(p, e); },
       .progress =
           [this](std::size_t done, std::size_t total) {
             // A single file counts as one of the paths the command was given.
             if (total <= 1 && commandTotal_ > 1) {
               done = commandDone_ + 1;
               total = commandTotal_;
             }
             return Pump(QStringLiteral("読み込み中 %1/%2 (Escで中止)").arg(done).arg(total));
           },
       // A large folder tree takes a while to list; the window stays awake.
       .scanning =
           [this](std::size_t found) {
             return Pump(QStringLiteral("フォルダを検索中 %1 (Escで中止)").arg(found));
           },
       .replaceTexts =
           [this](const fs::path& p) {
             // Asked once a command for each file, as the line count is.
             const auto [answer, fresh] = replaceAnswers_.try_emplace(p, true);
             if (fresh) {
               answer->second = MayLoseChanges(
                   QStringLiteral("%1のタグで置き換えますか?").arg(ToQString(PathToText(p))));
             }
             return answer->second;
           },
       .subfoldersPassedOver = [this](std::size_t count) { subfoldersPassedOver_ += count; },
       .recovered = [this](const RecoveredJournal& journal) { recovered_.push_back(journal); },
       .archivePassedOver =
           [this](const ArchiveReport& report) {
             archiveTexts_ << ToQString(ArchiveReportText(report));
           }});
  return loader.Load(path, S_DirRecursive->isChecked());
}

void TID6_MAIN::ImportFailed(const fs::path& path, const std::exception& error) {
  const auto* refused = dynamic_cast<const ImportError*>(&error);
  if (!refused || refused->reason() != ImportError::Reason::LineCountMismatch) {
    // Passed on as it came, to end the command in OpenPaths.
    if (const std::exception_ptr current = std::current_exception()) {
      std::rethrow_exception(current);
    }
    throw std::runtime_error(error.what());
  }
  // The open command hands its first file over twice: one question will do.
  const auto [answer, fresh] = mismatchAnswers_.try_emplace(path, false);
  if (fresh) {
    answer->second = prompt_->Confirm(
        this, QStringLiteral("%1の行数 (%2行) がリストの行数 (%3行) と一致しません。\n"
                             "読み込むと、タグが本来とは別の行に入るおそれがあります。\n"
                             "このまま読み込みますか?")
                  .arg(ToQString(PathToText(path)))
                  .arg(refused->lines())
                  .arg(refused->rows()));
  }
  if (answer->second) {
    LoadTabTextFile(path, model_->list(), *codePage_, LineCountMismatch::Apply);
  }
}

void TID6_MAIN::OpenPaths(const std::vector<fs::path>& paths) {
  // The whole command is one step, loads that nest in it included.
  history_->Do(kLoadStep, [&] { LoadPaths(paths); });
}

void TID6_MAIN::LoadPaths(const std::vector<fs::path>& paths) {
  if (loadDepth_++ == 0) {
    rowsBeforeLoad_ = model_->size();
    subfoldersPassedOver_ = 0;
    archiveTexts_.clear();
    stopRequested_ = false;
    stopLoad_->setEnabled(true);
  }
  sincePump_.start();
  const std::size_t outerDone = commandDone_, outerTotal = commandTotal_;
  commandTotal_ = paths.size();
  try {
    for (commandDone_ = 0; commandDone_ < paths.size() && !stopRequested_; ++commandDone_) {
      LoadPath(paths[commandDone_]);
    }
  } catch (const std::exception& e) {
    prompt_->Failure(this, ImportFailureText(e));
  }
  commandDone_ = outerDone;
  commandTotal_ = outerTotal;
  if (--loadDepth_ == 0) {
    mismatchAnswers_.clear();
    replaceAnswers_.clear();
    stopLoad_->setEnabled(false);
    // What the load did, in one line.
    QStringList parts;
    if (stopRequested_) parts << QStringLiteral("読み込みを中止しました");
    const std::size_t rows = model_->size();
    parts << QStringLiteral("%1 件読み込みました")
                 .arg(rows > rowsBeforeLoad_ ? rows - rowsBeforeLoad_ : 0);
    if (subfoldersPassedOver_ > 0) parts << QStringLiteral("サブフォルダは検索していません");
    // One sentence per archive that passed members over; the full list
    // waits in the status bar's tip when there are many.
    parts << archiveTexts_;
    parts << RecoveredTexts();
    StatusBar->showMessage(parts.join(QStringLiteral("。")));
  }
}

void TID6_MAIN::ShowRecovered() {
  const QStringList parts = RecoveredTexts();
  if (!parts.isEmpty()) StatusBar->showMessage(parts.join(QStringLiteral("。")));
}

QStringList TID6_MAIN::RecoveredTexts() {
  int completed = 0, discarded = 0, failed = 0;
  for (const RecoveredJournal& journal : recovered_) {
    switch (journal.outcome) {
      case Recovery::Completed:
        ++completed;
        break;
      case Recovery::Discarded:
        // A journal cut short was written before its file was touched:
        // nothing the user needs to hear about.
        if (!journal.target.empty()) ++discarded;
        break;
      case Recovery::Failed:
        ++failed;
        break;
    }
  }
  recovered_.clear();
  QStringList parts;
  if (completed > 0)
    parts << QStringLiteral("中断されていた書き込みを%1件完了しました").arg(completed);
  if (discarded > 0)
    parts << QStringLiteral(
                 "中断されていた書き込み%1件は、ファイルがその後変わっていたため"
                 "取りやめました")
                 .arg(discarded);
  if (failed > 0)
    parts << QStringLiteral("中断されていた書き込み%1件を完了できませんでした").arg(failed);
  return parts;
}

void TID6_MAIN::S_OpenClick() {
  const QStringList files = openFiles_(this, OpenDialog);
  if (files.isEmpty()) return;
  OpenDialog.directory = QDir::toNativeSeparators(FolderPart(files.front()));
  SHOP->FolderName = OpenDialog.directory;
  // The file named first is handed over once on its own and once more with
  // the rest; the duplicate test keeps an SPC file from being added twice.
  std::vector<fs::path> paths;
  paths.reserve(static_cast<std::size_t>(files.size()) + 1);
  paths.push_back(ToPath(files.front()));
  for (const QString& file : files) paths.push_back(ToPath(file));
  OpenPaths(paths);
}

void TID6_MAIN::S_OpenFolderClick() {
  if (!SHOP->BrowseFolder()) return;
  // FolderName has no trailing delimiter, so this is the parent of the
  // folder picked (a root stays itself).
  OpenDialog.directory = QDir::toNativeSeparators(FolderPart(SHOP->FolderName));
  OpenPaths({ToPath(SHOP->FolderName)});
}

void TID6_MAIN::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (!mime || !mime->hasUrls()) return;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
}

void TID6_MAIN::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (!mime) return;
  std::vector<fs::path> paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) paths.push_back(ToPath(url.toLocalFile()));
  }
  if (paths.empty()) return;
  event->acceptProposedAction();
  // The drop source waits until the drop returns, so the load runs after it.
  QTimer::singleShot(0, this, [this, paths = std::move(paths)] { OpenPaths(paths); });
}

// ---------------------------------------------------------------------------
// List commands

std::optional<std::size_t> TID6_MAIN::FocusedRow() const {
  const QModelIndex current = ListView->currentIndex();
  if (!current.isValid()) return std::nullopt;
  return static_cast<std::size_t>(current.row());
}

DialogContext TID6_MAIN::Context() {
  return {*model_,  *history_,      *codePage_,
          *prompt_, snapper_.get(), [this] { return FocusedRow(); }};
}

void TID6_MAIN::ShowWriteResult(std::size_t written, std::size_t failed) {
  QString text = QStringLiteral("%1件書き込みました").arg(written);
  if (failed > 0) text += QStringLiteral("、%1件失敗しました").arg(failed);
  StatusBar->showMessage(text);
}

void TID6_MAIN::S_WriteNowPosClick() {
  const auto row = FocusedRow();
  if (!row || !model_->list().row(*row).checked) return;
  WriteRows({*row});
}

bool TID6_MAIN::PreviewWrite(const std::vector<std::size_t>& rows) {
  if (!previewWrites_->isChecked()) return true;
  QList<Prompt::Change> changes;
  std::size_t files = 0;
  for (std::size_t r : rows) {
    const TagRow& row = model_->list().row(r);
    if (row.Unchanged()) continue;
    ++files;
    const QString file = model_->PathText(r);
    for (const CellChange& change : ChangedCells(row)) {
      changes.append({file, ToQString(kColumns[static_cast<std::size_t>(change.column)].caption),
                      ToQString(change.before), ToQString(change.after)});
    }
  }
  // Nothing to write that differs from its file: nothing to look at.
  if (files == 0) return true;
  return prompt_->ConfirmChanges(
      this, QStringLiteral("%1個のファイルに次の変更を書き込みます。").arg(files), changes);
}

void TID6_MAIN::WriteRows(const std::vector<std::size_t>& rows) {
  if (!PreviewWrite(rows)) {
    StatusBar->showMessage(QStringLiteral("書き込みを取りやめました"));
    return;
  }
  std::vector<WriteResult> results;
  {
    BusyCursor busy;
    // Written as one batch, which shares the waits for the disk.
    results = WriteListRows(model_->list(), rows, *codePage_);
  }
  QStringList failed;
  std::size_t inArchives = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (results[k].written) continue;
    // Rows of archives are left out by design, not failures.
    if (results[k].failure == WriteFailure::InArchive) {
      ++inArchives;
      continue;
    }
    failed << model_->PathText(rows[k]) + QStringLiteral(" — ") +
                  ToQString(WriteFailureText(results[k].failure));
  }
  ShowWriteResult(results.size() - inArchives - static_cast<std::size_t>(failed.size()),
                  static_cast<std::size_t>(failed.size()));
  if (inArchives > 0) {
    StatusBar->showMessage(
        StatusBar->currentMessage() +
        QStringLiteral("。アーカイブ内の %1 行は書き込みませんでした（展開すると書き込めます）")
            .arg(inArchives));
  }
  if (!failed.isEmpty()) {
    prompt_->FailureList(
        this,
        QStringLiteral("%1件のファイルに書き込めませんでした。理由は次のとおりです。")
            .arg(failed.size()),
        failed);
  }
}

void TID6_MAIN::S_WriteCheckAllClick() {
  if (model_->size() == 0) return;
  if (!prompt_->Confirm(this, QStringLiteral("チェック付のファイルをまとめて書き込みします\n"
                                             "よろしいですか?"))) {
    return;
  }
  WriteRows(RowsToWrite(model_->list(), true));
}

void TID6_MAIN::S_WriteAllClick() {
  if (model_->size() == 0) return;
  if (!prompt_->Confirm(this, QStringLiteral("チェックの有無に関係無くリスト中のSPC全部に対して"
                                             "まとめて書き込みします\nよろしいですか?"))) {
    return;
  }
  WriteRows(RowsToWrite(model_->list(), false));
}

void TID6_MAIN::S_ExecClick() {
  const auto row = FocusedRow();
  if (!row) return;
  // The program about to start must be able to come to the front.
  if (S_Top->isChecked()) S_TopClick();
  opener_(model_->PathText(*row));
}

void TID6_MAIN::SelectRows(const std::vector<std::size_t>& rows) {
  // As runs, so that thousands of rows make a short selection.
  QItemSelection selection;
  for (std::size_t k = 0; k < rows.size();) {
    std::size_t last = k;
    while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) ++last;
    selection.select(model_->index(static_cast<int>(rows[k]), 0),
                     model_->index(static_cast<int>(rows[last]), kColumnCount - 1));
    k = last + 1;
  }
  QItemSelectionModel* model = ListView->selectionModel();
  model->select(selection, QItemSelectionModel::ClearAndSelect);
  if (rows.empty()) {
    StatusBar->showMessage(QStringLiteral("一致する行はありません"));
    return;
  }
  const QModelIndex first = model_->index(static_cast<int>(rows.front()), 0);
  model->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
  ListView->scrollTo(first);
  StatusBar->showMessage(QStringLiteral("%1 行が一致しました").arg(rows.size()));
}

void TID6_MAIN::ShowColumn(int column, bool shown) {
  QHeaderView* header = ListView->horizontalHeader();
  if (!shown) {
    // The last column shown stays: a list without columns could not be
    // given one back from its header.
    int visible = 0;
    for (int c = 0; c < kColumnCount; ++c) visible += header->isSectionHidden(c) ? 0 : 1;
    if (visible <= 1 && !header->isSectionHidden(column)) shown = true;
  }
  header->setSectionHidden(column, !shown);
  if (header->sectionSize(column) == 0 && shown)
    header->resizeSection(column, MainSettings::MakeDefaultColumns()[0]);
  QAction* item = columnMenu_->actions().at(column);
  const QSignalBlocker quiet(item);
  item->setChecked(shown);
}

void TID6_MAIN::SortByColumn(int column) {
  if (column < 0 || column >= kColumnCount || model_->size() == 0) return;
  // Ctrl+click adds a key after those there; a click on the first key
  // turns it round; any other click starts again with that column.
  const bool adding = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
  const auto known = std::find_if(sortKeys_.begin(), sortKeys_.end(),
                                  [column](const SortColumn& k) { return k.column == column; });
  if (adding && !sortKeys_.empty()) {
    if (known != sortKeys_.end()) {
      known->descending = !known->descending;
    } else {
      sortKeys_.push_back({column, false});
    }
  } else if (!sortKeys_.empty() && sortKeys_.front().column == column && sortKeys_.size() == 1) {
    sortKeys_.front().descending = !sortKeys_.front().descending;
  } else {
    sortKeys_ = {{column, false}};
  }
  if (!collator_) collator_ = std::make_unique<Collator>(QLocale::system().name().toStdString());
  {
    BusyCursor busy;
    TagList& list = model_->list();
    history_->Do(QStringLiteral("並べ替え"),
                 [&] { list.Reorder(SortOrder(list, sortKeys_, *collator_)); });
  }
  QHeaderView* header = ListView->horizontalHeader();
  header->setSortIndicatorShown(true);
  header->setSortIndicator(sortKeys_.front().column,
                           sortKeys_.front().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TID6_MAIN::ToggleTicks() {
  const std::optional<std::size_t> focused = FocusedRow();
  if (!focused) return;
  // The selected rows when the focused one is among them, else that one;
  // all take the tick the focused row did not have.
  std::vector<std::size_t> rows;
  const QItemSelectionModel* selection = ListView->selectionModel();
  if (selection->isRowSelected(static_cast<int>(*focused), QModelIndex())) {
    for (const QItemSelectionRange& range : selection->selection()) {
      for (int r = range.top(); r <= range.bottom(); ++r)
        rows.push_back(static_cast<std::size_t>(r));
    }
  } else {
    rows.push_back(*focused);
  }
  TagList& list = model_->list();
  const bool tick = !list.row(*focused).checked;
  TagList::Batch batch(list);
  for (std::size_t r : rows) list.SetChecked(r, tick);
}

void TID6_MAIN::S_CheckAllClick() {
  model_->list().CheckAll(TagList::CheckChange::Check);
}

void TID6_MAIN::S_UnCheckAllClick() {
  model_->list().CheckAll(TagList::CheckChange::Uncheck);
}

void TID6_MAIN::S_ReverseCheckAllClick() {
  model_->list().CheckAll(TagList::CheckChange::Invert);
}

void TID6_MAIN::S_DeleteClick() {
  std::vector<std::size_t> rows;
  for (const QItemSelectionRange& range : ListView->selectionModel()->selection()) {
    for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(static_cast<std::size_t>(r));
  }
  history_->Do(QStringLiteral("削除"), [&] { model_->list().RemoveRows(rows); });
}

void TID6_MAIN::S_DeleteAllClick() {
  if (!prompt_->Confirm(this, QStringLiteral("リストを初期化します\nよろしいですか?"))) return;
  if (!MayLoseChanges(QStringLiteral("書き込まずにリストを初期化しますか?"))) return;
  history_->Do(QStringLiteral("クリア"), [&] { model_->list().Clear(); });
}

void TID6_MAIN::UndoClick() {
  history_->Undo();
}

void TID6_MAIN::RedoClick() {
  history_->Redo();
}

void TID6_MAIN::ShowHistoryState() {
  undo_->setEnabled(history_->CanUndo());
  redo_->setEnabled(history_->CanRedo());
  // The step the command takes, where the menu's caption cannot say it.
  undo_->setStatusTip(history_->UndoText());
  redo_->setStatusTip(history_->RedoText());
}

void TID6_MAIN::ShowUnsaved(qsizetype rows) {
  unsaved_->setText(rows > 0 ? QStringLiteral("未保存 %1 行").arg(rows) : QString());
  unsaved_->setVisible(rows > 0);
}

bool TID6_MAIN::MayLoseChanges(const QString& what) {
  const std::size_t changed = model_->list().ChangedRows();
  if (changed == 0) return true;
  return prompt_->Confirm(
      this, QStringLiteral("書き込んでいない変更が %1 行あります。%2").arg(changed).arg(what));
}

}  // namespace quenda
