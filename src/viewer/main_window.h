#pragma once
// TfmOrvane: the program's one window. It wires the parts together: the data-source tree on
// the left (data_tree.h), the data panel on the right with the navigator place, the banner, the
// grid place and the SQL panel place with the memo-field editor, and the six-panel status bar
// (status_bar.h); the main menu and the pop-up menu built from the command table
// (command_table.h); the opener of sources (source_opener.h); the settings (viewer_settings.h).
//
// Owns: the settings, the keyed texts, the user dialogs, the opener and every widget. Exactly
// one source is open at a time, through the opener. Every command runs through one dispatcher
// that records a failure as the last error text and shows it; then the whole visible state is
// brought up to date from TWindowState (command_state.h).
//
// The parts live in separate files: main_window.cpp (construction, layout, start-up, dropped
// files), main_window_menus.cpp (menus and pop-up menu), main_window_commands.cpp (command
// handlers), main_window_keys.cpp (the shared key handler), main_window_refresh.cpp (refresh,
// status bar, caption, errors, the tree's host).

#include <QMainWindow>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataset/db_types.h"
#include "dialogs/drivers_dialog.h"
#include "settings/keyed_texts.h"
#include "settings/service_folder.h"
#include "settings/viewer_settings.h"
#include "viewer/command_state.h"
#include "viewer/command_table.h"
#include "viewer/data_tree.h"
#include "viewer/error_rules.h"
#include "viewer/key_table.h"
#include "viewer/source_opener.h"
#include "viewer/user_dialogs.h"

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTableView;
class QTimer;
class QToolButton;
class QModelIndex;
class QMimeData;

namespace orvane {

class TBookmarkList;
struct TExportOptions;
class TDataSet;
class TDataSource;
class TDataSetGridModel;
class TFileRollback;
class TFolderHistory;
class TMemoFieldEditor;
class TxbNavigator;
enum class TxbNavigateBtn;
class TStatusBar;
struct TRowRun;
class TSqlMemo;
class TfrmProgress;
class TxbTable;

struct TViewerStartup {
  std::string ProgramPath;             // the running program file
  TServiceFolder Service;              // the service folder chosen at start (may be off)
  std::vector<std::string> Arguments;  // command-line parameters; the first one is used
  bool BuiltInTexts = false;           // no language file is read (the English file is made)
};

class TfmOrvane : public QMainWindow, public TTreeHost, public TSourceEvents {
  Q_OBJECT

 public:
  // `dialogs` and `opener` default to the desktop's dialogs and the xBase opener.
  explicit TfmOrvane(const TViewerStartup& startup, std::unique_ptr<TUserDialogs> dialogs = nullptr,
                     std::unique_ptr<TSourceOpener> opener = nullptr);
  ~TfmOrvane() override;

  // --- operations used by the other parts of the viewer
  // Opens a file (closes everything first); false when it failed (the error is recorded).
  bool OpenFileByPath(const std::string& path) override;
  // Makes a folder the tree's folder; raises EViewerError "Directory not found:" when it
  // cannot be entered.
  void ChangeFolder(const std::string& folder);
  void CloseEverything();
  // Brings commands, layout, status bar and caption up to date; unless quiet, shows a pending
  // error.
  void RefreshUserInterface(bool quiet = false);
  void ReportError(const std::string& text) override;
  // Saves the SQL editor's text (asking for the file); false when there was nothing to save or
  // the user cancelled. Clears the editor's modified flag. Exit calls it too.
  bool sbSqlSaveClick();
  // A file dropped from the desktop (also the command line's file after start).
  void OpenDroppedFile(const std::string& path);
  // Runs a command through the dispatcher.
  void RunCommand(const std::function<void()>& command);
  // The application's handler for an exception that escaped every command.
  void HandleApplicationException(const std::exception& e);

  // --- state, for the other parts and for tests
  const TKeyedTexts& Texts() const { return FTexts; }
  TViewerSettings& Settings() { return *FSettings; }
  TSourceOpener& Opener() { return *FOpener; }
  TDataTree* Tree() const { return FTree; }
  QTableView* Grid() const { return FGrid; }
  QWidget* NavigatorPlace() const { return FNavigator; }
  TxbNavigator* Navigator() const { return FNav; }
  TStatusBar* StatusPanels() const { return FStatus; }
  // The folder history; nullptr while the service layer is off.
  TFolderHistory* History() const { return FHistory.get(); }
  const std::string& LastErrorText() const { return FLastError; }
  const std::string& CurrentSourcePath() const { return FCurrentSourcePath; }
  TWindowState WindowState() const;
  std::string AboutBoxCaption() const;
  std::string AboutBoxText() const;
  // Prepares the pop-up menu's items for the focused control (what opening it does).
  void PrepareLocalMenu();
  QMenu* LocalMenu() const { return FLocalMenu; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // main_window.cpp
  void BuildLayout();
  QWidget* BuildDataPanel();
  QWidget* BuildSqlPanel();
  void ApplyPlacement();
  void OpenCommandLine();
  void OpenHistory();
  void ConnectGrid();
  void GridCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
  void ApplyColumnWidths();
  int GridColSize();

  // main_window_menus.cpp
  void BuildMenus();
  void AddMenuItem(const TMenuItemDef& item, std::map<std::string, QMenu*>& menus);
  void ConnectCommands();
  QAction* Action(const std::string& name) const;
  std::string CaptionOf(const std::string& name) const;
  void ShowLocalMenu(QWidget* source, const QPoint& position);
  TLocalMenuInput LocalMenuInput() const;

  // main_window_commands.cpp
  void mnuOpenClick();
  void mnuCloseClick();
  void mnuExitClick();
  void mnuSqlPanelClick();
  void mnuHideTreeClick();
  void mnuHideCaptionClick();
  void mnuHideHintClick();
  void mnuMultiSelectClick();
  void mnuReadOnlyClick();
  void mnuExclusiveClick();
  void mnuErrorInfoClick();
  void mnuInternetClick();
  void mnuAboutClick();
  void mnuCopyClick();
  void mnuPasteClick();
  void mnuSqlClearClick();
  void ToggleSetting(const char* key);

  // main_window_export.cpp (Import and Export menus)
  void mnuExportClick(int tag);
  void mnuExportTXTClick();
  void mnuExportXLSClick();
  void mnuImportClick(int tag);
  // The open data set when it has records; raises ovBadDataSet otherwise.
  TDataSet& DataSetToExport() const;
  std::unique_ptr<TfrmProgress> MakeProgress();
  TExportOptions ExportOptions(TBookmarkList* selection, TfrmProgress& progress) const;
  // Asks before an existing file is replaced (Yes/No); false: keep it and stop.
  bool ConfirmOverwrite(const std::string& path);
  void ShowTransferResult(int count, const std::string& path, bool cancelled = false);
  int WriteExport(int tag, TDataSet& dataSet, std::string& file, bool append,
                  TBookmarkList* selection, TfrmProgress& progress);
  int ExportToDbf(TDataSet& dataSet, const std::string& file, bool append, TBookmarkList* selection,
                  TfrmProgress& progress);

  // main_window_tools.cpp (maintenance commands of the Tools menu)
  void mnuReindexClick();
  void mnuPackClick();
  void mnuZapClick();
  void mnuRenameClick();
  void mnuConvertClick();
  // Switches the filter off and drops the index order of the open table.
  void ClearFilterAndOrder(TxbTable& table);
  // The index-file selection dialog for the open table (Shift+Ctrl+I).
  void SelectIndexFiles();
  // Runs a whole-table operation with the progress window, after the question.
  void RunMaintenance(const char* questionKey, const std::function<void(TxbTable&)>& operation);

  // main_window_language.cpp
  std::vector<std::string> LanguageSearchFolders() const;
  void ResolveLanguage();
  // Loads the language's file and applies it; false (nothing changed) when the file is missing
  // or malformed.
  bool SelectLanguage(const std::string& language);
  void RebuildFileKindCaptions(const std::string& language);
  void mnuLanguageClick(QAction* item);

  // main_window_dialogs.cpp
  void mnuParametersClick();
  void mnuHistoryClick();
  void mnuAutoCPClick();
  void mnuDriversInfoClick();
  // Structure editor and index manager (main_window_design.cpp).
  void mnuStructClick();
  void mnuCreateDatabaseClick();
  void mnuIndexClick();
  void ShowStructure(bool createMode);
  void ApplyFlatInterface();
  void ApplyConfiguredFont(QWidget& dialog) const;
  TDriverAvailability DriverAvailability() const;

  // main_window_grid_commands.cpp
  TxbTable* MarkableTable();
  void DeleteRecord(bool ask);
  void RecallRecord();
  void mnuShowDeletedClick();
  void SyncGridToModel();
  std::string GridCellCopyText();
  void CopyRecord();
  void PasteIntoGrid();
  void mnuSizeClick();

  // main_window_grid_selection.cpp (several rows or cells selected in the grid)
  std::vector<TRowRun> SelectedRecordRows() const;
  // The grid's rows selected whole, as a bookmark list of source (empty without any).
  std::unique_ptr<TBookmarkList> SelectedRows(TDataSource& source);
  bool CopySelectedCells();
  bool CopySelectedRecords();
  bool MarkSelectedRecords(bool ask);
  bool RecallSelectedRecords();
  void ChangeDeletionMarks(TxbTable& table, const std::vector<TBookmark>& records, bool deleted);

  // main_window_grid_keys.cpp (Enter, Ins and the cell editor)
  void ConnectGridKeys();
  bool GridKey(QKeyEvent* event);
  void MoveGridColumn(bool backwards);
  void InsertFromGrid();
  void ShowNewRecordRow(TDataSetGridModel& model);

  // main_window_memo.cpp
  void UpdateMemoField();
  bool MemoFieldEvent(QEvent* event);

  // main_window_sql_panel.cpp
  void ConnectSqlPanel();
  std::string SqlStatement() const;
  std::string SourceFolder() const;
  void sbSqlSelectClick();
  void sbSqlUpdateClick();
  void sbSqlLoadClick();
  bool MemoFieldWritable() const;
  void ExpandSqlEditorTemplate();
  void mnuSqlTemplateClick(int tag);
  bool SqlMemoKey(QKeyEvent* event);
  // Dragging names from the tree and values from the grid into the SQL editor.
  TSqlMemo& SqlEditor() const;
  bool SqlMemoAcceptsDrop(const QMimeData& mime) const;
  void SqlMemoDrop(const QMimeData& mime, const QPoint& point);
  void DropTreeNodes(const QPoint& point);
  std::string QuickOpenTemplate(const std::string& fileName) const;
  std::optional<std::string> GridValueText() const;

  // main_window_navigator.cpp (the record navigator and the grid's Find, Filter, Hide, Sort)
  void BuildNavigator();
  void LinkNavigator();
  void UpdateNavigator(const TWindowState& state);
  bool NavigatorBeforeAction(TxbNavigateBtn b);
  void NavigatorClicked(TxbNavigateBtn b);
  void FollowNavigatorMove(TxbNavigateBtn b);
  bool PrepareWorkbookName();
  bool GridScalarFieldSelected() const;
  // The navigator's shortcuts (Ctrl+1 ...) while a data set is open; true when consumed.
  bool NavigatorKey(QKeyEvent* event);
  void mnuFindClick();
  void mnuFilterClick();
  void mnuHideClick();
  void mnuSortClick();
  // main_window_keys.cpp
  bool SharedKey(QKeyEvent* event) override;
  TKeyContext KeyContext() const;
  void RunKeyAction(TKeyAction action);
  void ToggleNonCompoundIndexes();
  void ShowNotice();

  // main_window_refresh.cpp
  void ApplyCommandState(const TCommandState& state);
  void ApplyLayoutState(const TWindowState& state);
  void UpdateStatusTexts();
  void UpdateCaption();
  void ShowPendingError();
  void RecordError(const std::string& text);

  // TTreeHost
  TListingOptions ListingOptions() override;
  std::vector<std::string> Drives() override;
  bool SingleClickMode() override;
  bool OpenOrConnected() override;
  bool DataSetOpen() override;
  bool QueryMode() override;
  bool SourceReadOnlyByNature() override;
  std::string CurrentSourceName() override;
  void CloseAll() override { CloseEverything(); }
  void CloseDataSets() override;
  std::vector<std::string> FieldNamesOf(const std::string& path) override;
  void ClearLastError() override;
  bool LastErrorPending() override;
  void BeginWait() override;
  void EndWait() override;
  void RefreshWindow(bool quiet) override { RefreshUserInterface(quiet); }
  void WidenTree() override;

  // TSourceEvents
  void SourceOpened() override;
  void SourceClosed() override;
  void SourceScrolled() override;
  void SourceError(const std::string& text) override;

  TViewerStartup FStartup;
  TKeyedTexts FTexts;
  std::unique_ptr<TUserDialogs> FDialogs;
  std::unique_ptr<TViewerSettings> FSettings;
  std::unique_ptr<TSourceOpener> FOpener;
  std::unique_ptr<TFolderHistory> FHistory;
  std::vector<std::string> FExclusions;  // OrvaneDBF.ext, upper case, sorted
  std::vector<std::string> FDrives;

  std::string FCurrentSourcePath;
  std::string FLastError;
  bool FErrorUnshown = false;
  TExceptionCounters FCounters;
  bool FBusy = false;
  bool FClosing = false;
  bool FHistoryShown = false;  // the open table is the folder history itself
  bool FSyncingGrid = false;   // the grid's current cell is set by the window
  bool FBannerShown = true;
  bool FNoticeShown = false;
  std::string FSiteAddress;
  int FOptionsPage = 0;  // the page the Options dialog shows first
  std::string FHintText;
  int FWaitDepth = 0;

  std::map<std::string, QAction*> FActions;
  QActionGroup* FLanguageGroup = nullptr;
  QMenu* FLocalMenu = nullptr;
  TDataTree* FTree = nullptr;
  QSplitter* FTreeSplitter = nullptr;
  QWidget* FClientPanel = nullptr;
  QWidget* FDataPanel = nullptr;
  QWidget* FNavigator = nullptr;
  TxbNavigator* FNav = nullptr;  // in FNavigator
  QWidget* FBanner = nullptr;
  QLabel* FBannerLabel = nullptr;
  QSplitter* FSqlSplitter = nullptr;
  QTableView* FGrid = nullptr;
  QWidget* FSqlPanel = nullptr;
  QSplitter* FBlobSplit = nullptr;
  QPlainTextEdit* FSqlMemo = nullptr;
  QPlainTextEdit* FMemoField = nullptr;
  std::unique_ptr<TMemoFieldEditor> FMemoEditor;
  std::array<QToolButton*, 4> FSqlButtons{};
  TStatusBar* FStatus = nullptr;
  QFrame* FLine1 = nullptr;
  QFrame* FLine2 = nullptr;
  QTimer* FSelectionTimer = nullptr;
  QObject* FToolTipFilter = nullptr;
};

}  // namespace orvane
