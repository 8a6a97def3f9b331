// The main window: the tag list, the menus and the settings file. It turns
// menu commands, drops and key presses into calls of the core and shows what
// they give back; the work itself is done by the core.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "dialogs/dialog_context.h"
#include "io/journal.h"
#include "platform/collation.h"
#include "tags/sort.h"

class QAction;
class QDockWidget;
class QFileDialog;
class QLabel;
class QMenu;
class QStatusBar;
class QTableView;

namespace quenda {

class CodePage;
class FindingsModel;
struct RenameRecord;
class ListHistory;
struct FrmFields;
class NamedLock;
class Prompt;
class TSHOperation;
class TagListModel;
class cWindowSnap;

inline constexpr char kProgramTitle[] = "Quenda 190511";

// The settings of a file dialog, kept between openings. The filter is written
// as "description|patterns|description|patterns", patterns separated by ";".
struct FileDialogSpec {
  QString title;
  QString filter;
  QString defaultSuffix;
  QString directory;  // where the dialog starts
};

// A filter of FileDialogSpec in Qt's form: "description (*.a *.b);;...".
// "*.*" becomes "*", which matches names without a dot as well.
QString ToQtFilter(const QString& filter);

// Gives dialog the title, folder, filters and default suffix of spec.
void SetUpFileDialog(QFileDialog& dialog, const FileDialogSpec& spec);

// A menu item's caption, and the name of its key as the menu shows it.
// Where the Help menu finds fileName (README.TXT, HISTORY.TXT) for a program
// in programDir: beside it, as a build or an unpacked copy keeps it; else in
// the documentation folder of its installation prefix
// (programDir/../share/doc/quenda), or the system's (/usr/share/doc/quenda).
// The path beside the program when none holds it, so the opener can say so.
QString HelpFilePath(const QString& programDir, const QString& fileName);

QString MenuCaption(const QAction* action);
QString MenuKeyLabel(const QAction* action);

// The text of path up to and including its last delimiter; empty without one.
QString FolderPart(const QString& path);

// What the window uses from outside; tests put their own in.
struct MainWindowOptions {
  std::filesystem::path settingsPath;          // empty: beside the executable
  Prompt* prompt = nullptr;                    // nullptr: message boxes
  std::function<bool(const QString&)> opener;  // nullptr: the desktop's default program
  const CodePage* codePage = nullptr;          // nullptr: the system's
  // Shows the open dialog and gives the files chosen, empty when cancelled.
  // nullptr: the toolkit's file dialog.
  std::function<QStringList(QWidget*, const FileDialogSpec&)> openFiles;
  // Shows the save dialog and gives the file chosen, empty when cancelled.
  // nullptr: the toolkit's file dialog, which asks before replacing a file.
  std::function<QString(QWidget*, const FileDialogSpec&)> saveFile;
  // How often a running load lets the window repaint and take input. After
  // every file would cost more than reading the file itself. Well under the
  // 50 ms a window may stay deaf: the pass comes only after the file that
  // crosses the interval, the repaint takes its own time, and on a busy
  // machine the thread may not get the processor at once.
  int pumpIntervalMs = 15;
  // The margins the window system's frame adds around the window; none
  // until it has framed it. nullptr: the window system's.
  std::function<QMargins(const QWidget*)> frameMargins;
};

class TID6_MAIN : public QMainWindow {
  Q_OBJECT
 public:
  explicit TID6_MAIN(MainWindowOptions options = {}, QWidget* parent = nullptr);
  ~TID6_MAIN() override;

  // Reads an SPC file and appends its row unless its path is listed; a file
  // that cannot be read gives the error box "<name>を開けません" and no row.
  void AddFileRow(const std::filesystem::path& path);
  bool IsPathListed(const std::filesystem::path& path) const;

  // One open command: the paths in order, as the open driver takes them (a
  // folder is scanned with its subfolders when S_DirRecursive is ticked;
  // playlists add the files they name; tab-separated text replaces the
  // texts of the rows by position, after a question when its line count is
  // not the row count), until Esc stops the load or an import fails; the
  // failure is shown and the rows added before stay.
  void OpenPaths(const std::vector<std::filesystem::path>& paths);

  // Asks through the save dialog for an FRM file and writes fields there in
  // layout, in the window's code page, over owner (the FRM dialog). True once
  // written: the save dialog then starts in the file's folder next time.
  // False when cancelled, or when the file cannot be written, which is shown.
  bool CreateFrmFile(QWidget* owner, const FrmFields& fields, int layout);

  // The row with the focus rectangle, if any.
  std::optional<std::size_t> FocusedRow() const;

  TagListModel& Model() { return *model_; }
  // The steps of the list's changes, for undo and redo.
  ListHistory& History() { return *history_; }
  // What the tag dialogs use of the window. The snapper in it is null before
  // the window was first shown.
  DialogContext Context();

  // The settings of the open dialog, and of the save dialog that the exports
  // and the FRM file share, kept between openings.
  FileDialogSpec& OpenDialogSettings() { return OpenDialog; }
  FileDialogSpec& SaveDialogSettings() { return SaveDialog; }

 public slots:
  void S_OpenClick();
  void S_OpenFolderClick();
  void S_WriteNowPosClick();
  void S_WriteCheckAllClick();
  void S_WriteAllClick();
  void S_SaveCSVClick();
  void S_SaveSPLClick();
  void S_SaveFRMClick();
  // Extracts the members of the selected archive rows into a folder the
  // user picks (one subfolder per archive, never over a file); the rows
  // then stand for the new files and can be written.
  void ExtractClick();
  void S_ExitClick();
  void S_ID666EditClick();
  void S_ID666FillClick();
  void S_ExecClick();
  void S_CheckAllClick();
  void S_UnCheckAllClick();
  void S_ReverseCheckAllClick();
  void S_DeleteClick();
  void S_DeleteAllClick();
  // Asks for a query and selects the rows it finds.
  void FindClick();
  // The tag check over every row: its findings in the dock, the status bar
  // saying how many of each severity.
  void CheckClick();
  // The file-name commands over the selected rows (all rows when none is
  // selected), each after its pattern dialog and preview.
  void TagsFromNamesClick();
  void NamesFromTagsClick();
  void UndoClick();
  void RedoClick();
  // Flips S_Top, which puts the window into or out of the always-on-top band.
  void S_TopClick();
  void S_AboutClick();
  void S_ReadmeClick();
  void S_HistoryClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls; each carries its name as its objectName.
  QTableView* ListView = nullptr;
  QStatusBar* StatusBar = nullptr;
  TSHOperation* SHOP = nullptr;

  QMenu* S_File = nullptr;
  QAction* S_Open = nullptr;
  QAction* S_OpenFolder = nullptr;
  QMenu* S_Write = nullptr;
  QAction* S_WriteNowPos = nullptr;
  QAction* S_WriteCheckAll = nullptr;
  QAction* S_WriteAll = nullptr;
  QMenu* S_Save = nullptr;
  QAction* S_SaveCSV = nullptr;
  QAction* S_SaveSPL = nullptr;
  QAction* S_SaveFRM = nullptr;
  QAction* extract_ = nullptr;
  QAction* S_Exit = nullptr;
  QMenu* S_Edit = nullptr;
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
  QAction* find_ = nullptr;
  QAction* check_ = nullptr;
  QAction* tagsFromNames_ = nullptr;
  QAction* namesFromTags_ = nullptr;
  QMenu* columnMenu_ = nullptr;  // the columns shown, on the header
  QAction* S_ID666Edit = nullptr;
  QAction* S_ID666Fill = nullptr;
  QAction* S_Exec = nullptr;
  QAction* S_CheckAll = nullptr;
  QAction* S_UnCheckAll = nullptr;
  QAction* S_ReverseCheckAll = nullptr;
  QAction* S_Delete = nullptr;
  QAction* S_DeleteAll = nullptr;
  QMenu* S_Setting = nullptr;
  QAction* S_Top = nullptr;
  QAction* S_DirRecursive = nullptr;
  QAction* S_DarkMode = nullptr;
  QAction* previewWrites_ = nullptr;
  QMenu* S_Help = nullptr;
  QAction* S_About = nullptr;
  QAction* S_Readme = nullptr;
  QAction* S_History = nullptr;

  FileDialogSpec OpenDialog;
  FileDialogSpec SaveDialog;

  void BuildMenus();
  // Names the item's key in the menu as the user knows it.
  static void ShowKeyAs(QAction* action, const QString& label);
  void BuildList(bool darkStyle);
  void FormShow();
  void TakeLock();
  // Places the window so that its outer frame is frame.
  void PlaceFrame(const QRect& frame);
  // Places the window again once the frame turns out other than assumed.
  void FitSavedFrame();
  QMargins CurrentFrameMargins() const;
  void SaveWindowSettings();
  void OpenBesideProgram(const QString& fileName);
  // Shows SaveDialog as it stands, over owner; the file chosen, empty when
  // cancelled. The exports and the FRM file share it.
  QString RunSaveDialog(QWidget* owner);
  // OpenPaths without making a step of it.
  void LoadPaths(const std::vector<std::filesystem::path>& paths);
  // Loads one path of an open command; false once Esc stopped the load.
  bool LoadPath(const std::filesystem::path& path);
  // A playlist or tab-separated text the load could not take. Tab-separated
  // text whose line count is not the row count is applied only when the
  // user says so, asked once a command for each file; any other failure
  // ends the command.
  void ImportFailed(const std::filesystem::path& path, const std::exception& error);
  // Lets the window repaint and take input now and then during a load,
  // with text in the status bar; false once Esc asked to stop.
  bool Pump(const QString& text);
  // Writes the rows back into their files; a written row loses its tick.
  // The files that could not be written are listed with the reasons.
  void WriteRows(const std::vector<std::size_t>& rows);
  // When rows differ from their files, asks whether to go on and lose that
  // (what is about to happen, e.g. "ウィンドウを閉じますか?"); true when
  // nothing is lost or the user says Yes.
  bool MayLoseChanges(const QString& what);
  // With the preview on, shows what writing the rows will change; false
  // when the user cancels.
  bool PreviewWrite(const std::vector<std::size_t>& rows);
  void ShowUnsaved(qsizetype rows);
  void ShowHistoryState();
  // Selects exactly those rows, scrolls to the first and says how many.
  void SelectRows(const std::vector<std::size_t>& rows);
  // Shows or hides a column, and ticks its item in the header's menu.
  void ShowColumn(int column, bool shown);
  // A click on the header: sorts the rows by the column (see the keys).
  void SortByColumn(int column);
  // Space: flips the tick of the focused row, and gives the selected rows
  // the same tick when the focused one is among them.
  void ToggleTicks();
  // Tells in the status bar what became of the journals recovered since.
  void ShowRecovered();
  // The same as parts of a sentence; forgets the journals told.
  QStringList RecoveredTexts();
  void ShowWriteResult(std::size_t written, std::size_t failed);
  // The rows the file-name commands work on: the selected ones in list
  // order, or every row when none is selected.
  std::vector<std::size_t> CommandRows() const;
  // The row whose full path is path, if one is.
  std::optional<std::size_t> RowOfPath(const std::filesystem::path& path) const;
  // Every row by its full path, for commands that look up many at once.
  std::unordered_map<std::u16string, std::size_t> RowsByPath() const;
  // The dock of the check's findings, made at the first check.
  void BuildCheckDock();
  // A click on a finding: selects its row and the cell of its first column.
  void ShowFinding(const QModelIndex& index);
  // Selects the row of every finding of the current finding's check.
  void SelectFindingsOfCheck();
  // Gives the renamed rows their new paths and keeps the renames as a step;
  // lists the renames that failed.
  void FinishRenames(const std::vector<RenameRecord>& done, const QStringList& failures);

  std::filesystem::path settingsPath_;
  std::unique_ptr<Prompt> ownPrompt_;
  Prompt* prompt_ = nullptr;
  std::unique_ptr<CodePage> ownCodePage_;
  const CodePage* codePage_ = nullptr;
  std::function<bool(const QString&)> opener_;
  std::function<QStringList(QWidget*, const FileDialogSpec&)> openFiles_;
  std::function<QString(QWidget*, const FileDialogSpec&)> saveFile_;

  TagListModel* model_ = nullptr;
  QDockWidget* checkDock_ = nullptr;
  FindingsModel* findings_ = nullptr;
  QTableView* findingsView_ = nullptr;
  QLabel* checkSummary_ = nullptr;
  // The keys of the last sort, the first deciding first; the collation of
  // the user's locale, made at the first sort.
  std::vector<SortColumn> sortKeys_;
  std::unique_ptr<Collator> collator_;
  ListHistory* history_ = nullptr;
  QLabel* unsaved_ = nullptr;
  QAction* stopLoad_ = nullptr;
  std::unique_ptr<cWindowSnap> snapper_;
  std::unique_ptr<NamedLock> lock_;
  bool lockAfterPaint_ = false;  // the lock is taken after the first paint of the list
  bool shown_ = false;
  // The outer frame the settings asked for, while the window system may still
  // report the size of the frame around it.
  std::optional<QRect> savedFrame_;
  // The frame around the window, as last known.
  QMargins margins_;
  std::function<QMargins(const QWidget*)> frameMargins_;

  // The state of a running load; loads may nest when a drop or a menu
  // command arrives while the window takes input during one.
  int loadDepth_ = 0;
  std::size_t rowsBeforeLoad_ = 0;
  std::size_t subfoldersPassedOver_ = 0;
  QStringList archiveTexts_;  // what the archives of the load passed over
  // Journals of interrupted writes recovered during a load or at start.
  std::vector<RecoveredJournal> recovered_;
  bool stopRequested_ = false;
  int pumpIntervalMs_ = 15;
  QElapsedTimer sincePump_;
  std::size_t commandDone_ = 0;
  std::size_t commandTotal_ = 0;
  // The answers of the running command, by file, to whether tab-separated
  // text of another line count is to be applied.
  std::map<std::filesystem::path, bool> mismatchAnswers_;
  // The same for whether tab-separated text may replace changed rows.
  std::map<std::filesystem::path, bool> replaceAnswers_;
};

}  // namespace quenda
