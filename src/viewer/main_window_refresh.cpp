// Bringing the main window up to date after every command (command state, layout, status bar,
// caption, pending errors), the application's exception handler, and the window's side of the
// tree and the opener.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <filesystem>

#include "settings/folder_history.h"
#include "viewer/grid_model.h"
#include "viewer/main_window.h"
#include "viewer/memo_field_editor.h"
#include "viewer/new_record_defaults.h"
#include "viewer/status_bar.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// True for an empty string or one holding only spaces, tabs, CR and LF, so an error text of "\r\n"
// counts as no error at all.
bool Blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// A fresh snapshot is built on each call from the opener's source state and the settings, so a
// setting written elsewhere takes effect at the next refresh. Nothing is cached between calls.
TWindowState TfmOrvane::WindowState() const {
  TWindowState w;
  w.Source = FOpener->State();
  w.NavigatorAvailable = FNav != nullptr;
  w.ReadOnlyChecked = FSettings->ReadBool("ReadOnly");
  w.ExclusiveChecked = FSettings->ReadBool("Exclusive");
  w.HideCaptionChecked = FSettings->ReadBool("HideCaption");
  w.HideHintChecked = FSettings->ReadBool("HideHint");
  w.HideTreeChecked = FSettings->ReadBool("HideTree");
  w.MultiSelectChecked = FSettings->ReadBool("MultiSelect");
  w.ShowDeletedChecked = FSettings->ReadBool("ShowDeleted");
  w.SqlPanelChecked = FSettings->ReadBool("ShowSQLPanel");
  // This reflects only whether error text is held. Whether that text has already been shown is
  // tracked separately by FErrorUnshown.
  w.ErrorPending = !Blank(FLastError);
  return w;
}

// The command state is computed from the snapshot before the layout, the status bar and the
// caption are updated. A quiet refresh leaves any pending error unshown so it can be shown later.
// While the window is closing, nothing is touched.
void TfmOrvane::RefreshUserInterface(bool quiet) {
  if (FClosing) return;
  TWindowState state = WindowState();
  ApplyCommandState(ComputeCommandState(state));
  ApplyLayoutState(state);
  UpdateStatusTexts();
  UpdateCaption();
  if (!quiet) ShowPendingError();
}

void TfmOrvane::ApplyCommandState(const TCommandState& state) {
  // Names with no matching action are skipped. The checked state is applied only to checkable
  // actions.
  for (const auto& [name, item] : state) {
    QAction* action = Action(name);
    if (!action) continue;
    action->setEnabled(item.Enabled);
    if (action->isCheckable()) action->setChecked(item.Checked);
  }
}

void TfmOrvane::ApplyLayoutState(const TWindowState& state) {
  const TSourceState& s = state.Source;
  FTree->setVisible(!state.HideTreeChecked);
  // The view's edit triggers and the model's editable flag come from the same value, so the grid
  // and its model agree on whether cells can be edited.
  bool readOnly = DataSetReadOnly(state);
  FGrid->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                  : QAbstractItemView::DoubleClicked |
                                        QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed);
  if (TDataSetGridModel* model = FOpener->GridModel()) model->SetEditable(!readOnly);
  FGrid->setVisible(s.DataSetOpen);
  FNavigator->setVisible(s.DataSetOpen);
  UpdateNavigator(state);
  FBanner->setVisible(s.DataSetOpen && FBannerShown);
  FSqlPanel->setVisible(state.SqlPanelChecked);
  // Only the select and update buttons depend on the connection and the source kind: both need a
  // connection that is neither Xml nor Cds. Buttons 0 and 3 are not changed here.
  bool sql = s.Connected && s.Kind != TSourceKind::Xml && s.Kind != TSourceKind::Cds;
  FSqlButtons[1]->setEnabled(sql);  // sbSqlSelect
  FSqlButtons[2]->setEnabled(sql);  // sbSqlUpdate
  UpdateMemoField();
}

void TfmOrvane::UpdateStatusTexts() {
  const TSourceState& s = FOpener->State();
  // FHintText is set by BeginWait and EndWait, so the last panel shows the wait or ready hint.
  TStatusTexts texts = {s.DriverText, s.DatabaseInfo, s.TableInfo,
                        s.RecordInfo, s.FieldInfo,    FHintText};
  // ClientPanel spans the window's width; the window's own width is current even while a
  // resize has not reached the panel's layout yet.
  FStatus->SetTexts(texts, width());
}

void TfmOrvane::UpdateCaption() {
  const TSourceState& s = FOpener->State();
  std::error_code ec;
  // The display name is used only while a data set is open. The folder is the parent of the
  // current source path, so "/data/people.dbf" gives "/data".
  std::string display = s.DataSetOpen ? s.DisplayName : std::string();
  std::string sourceFolder = fs::path(FCurrentSourcePath).parent_path().string();
  // current_path is given an error_code, so a failure yields an empty string instead of throwing.
  setWindowTitle(
      QString::fromStdString(WindowCaption(display, sourceFolder, fs::current_path(ec).string())));
}

// --- errors

void TfmOrvane::RecordError(const std::string& text) {
  // FErrorUnshown marks that a dialog is still owed for this error, even if an earlier one was
  // already shown.
  FLastError = MergeLastError(FLastError, text);
  FErrorUnshown = true;
}

void TfmOrvane::ReportError(const std::string& text) {
  RecordError(text);
  ShowPendingError();
}

void TfmOrvane::ShowPendingError() {
  // An error of the command line's file waits until the window is shown.
  if (!FErrorUnshown || !isVisible()) return;
  // The flag is cleared before the dialog, so a refresh run while the dialog is up cannot show the
  // same error again. The flag is cleared even when the text is blank and nothing is shown.
  FErrorUnshown = false;
  while (FWaitDepth > 0) EndWait();
  if (!Blank(FLastError)) FDialogs->ShowError(DisplayText(FLastError));
}

void TfmOrvane::HandleApplicationException(const std::exception& e) {
  // FBusy drops any exception that arrives while this handler's dialog is still open.
  if (FBusy || FClosing) return;
  FBusy = true;
  while (FWaitDepth > 0) EndWait();
  const TSourceState& s = FOpener->State();
  // The action depends on the exception, on whether a data set is open and being edited, and on
  // the error counters.
  TExceptionAction action = DecideExceptionAction(e, s.DataSetOpen, s.Editing, FCounters);
  bool end = false;
  if (action == TExceptionAction::Show) {
    FDialogs->ShowError(DisplayText(e.what()));
  } else if (action == TExceptionAction::AskFatal || action == TExceptionAction::AskFatalSystem) {
    end = FDialogs->AskYesNo(DisplayText(FormatText(FTexts.Message("ovDlgErrPlugin"), {e.what()})),
                             true);
    // Answering no to a system error resets its counter, so later system errors are counted from
    // zero again.
    if (!end && action == TExceptionAction::AskFatalSystem) FCounters.SystemErrors = 0;
  }
  // Only a yes answer ends the session: the edit is cancelled before everything is closed and the
  // window shuts.
  if (end) {
    FOpener->CancelEdit();
    CloseEverything();
    close();
  }
  FBusy = false;
}

// --- the tree's host

TListingOptions TfmOrvane::ListingOptions() {
  TListingOptions options;
  options.Ext2 = SecondDbfExtension(FSettings->Read("DbfExt2"));
  // When SecondDbfExtension reports that the stored value needs rewriting, the corrected form is
  // saved back to the settings.
  if (options.Ext2.Rewrite) FSettings->Write("DbfExt2", options.Ext2.Rewritten);
  options.Exclusions = FExclusions;
  return options;
}

std::vector<std::string> TfmOrvane::Drives() {
  return FDrives;
}
bool TfmOrvane::SingleClickMode() {
  return FSettings->ReadBool("SingleClick");
}
bool TfmOrvane::OpenOrConnected() {
  return FOpener->State().DataSetOpen || FOpener->State().Connected;
}
bool TfmOrvane::DataSetOpen() {
  return FOpener->State().DataSetOpen;
}
bool TfmOrvane::QueryMode() {
  return FOpener->State().QueryMode;
}
bool TfmOrvane::SourceReadOnlyByNature() {
  return ReadOnlyByNature(FOpener->State().Kind);
}

std::string TfmOrvane::CurrentSourceName() {
  // If there is no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is
  // returned. An empty path gives an empty name.
  return FCurrentSourcePath.substr(FCurrentSourcePath.rfind('/') + 1);
}

std::vector<std::string> TfmOrvane::FieldNamesOf(const std::string& path) {
  std::vector<std::string> names = FOpener->FieldNames();
  // Falls back to reading the table file only for XBase sources with a known path, and only when
  // the opener reports no field names.
  if (names.empty() && FOpener->State().Kind == TSourceKind::XBase && !path.empty())
    names = ReadTableFieldNames(path);
  return names;
}

void TfmOrvane::ClearLastError() {
  FLastError.clear();
  FErrorUnshown = false;
}

bool TfmOrvane::LastErrorPending() {
  return !Blank(FLastError);
}

void TfmOrvane::BeginWait() {
  // Waits nest by counter, and only the outermost pair sets the cursor and hint. For example,
  // Begin, Begin, End keeps the wait cursor until the second End.
  if (FWaitDepth++ == 0) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FHintText = WaitHint(FTexts);
    UpdateStatusTexts();
  }
}

void TfmOrvane::EndWait() {
  // An EndWait with no matching BeginWait does nothing.
  if (FWaitDepth == 0) return;
  if (--FWaitDepth == 0) {
    QApplication::restoreOverrideCursor();
    FHintText = ReadyHint(FTexts);
    UpdateStatusTexts();
  }
}

void TfmOrvane::WidenTree() {
  // The width is a quarter of the client panel less 5, but never below the tree's minimum. A panel
  // of 805 gives 200.
  int width = std::max(FTree->minimumWidth(), (FClientPanel->width() - 5) / 4);
  QList<int> sizes = FTreeSplitter->sizes();
  int total = sizes.value(0) + sizes.value(1);
  // The second pane takes the rest of the splitter's current total, clamped at 0. value() gives 0
  // for a pane that is absent.
  FTreeSplitter->setSizes({width, std::max(0, total - width)});
}

// --- the opener's events

void TfmOrvane::SourceOpened() {
  // The previous error and the memo binding are dropped before the new source is looked at.
  ClearLastError();
  FMemoEditor->Bind(nullptr, nullptr, true);
  const TSourceState& s = FOpener->State();
  FHistoryShown = s.IsHistoryTable;
  // The folder is recorded in the history unless the opened table is the history table itself.
  if (FHistory && !s.IsHistoryTable)
    FHistory->Update(fs::path(FCurrentSourcePath).parent_path().string());
  FTree->BindDataSet(FOpener->Holder());
  // Extended selection needs both the MultiSelect setting and a source that allows it.
  bool multi = FSettings->ReadBool("MultiSelect") && MultiSelectEnabled(s);
  FGrid->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                                : QAbstractItemView::SingleSelection);
  LinkNavigator();
  RefreshUserInterface(true);
  if (TDataSetGridModel* model = FOpener->GridModel()) {
    if (model->DataSet() != nullptr) UseNewRecordDefaults(*model->DataSet());
    ApplyColumnWidths();
    if (model->CurrentRow() >= 0) {
      // FSyncingGrid is true only for the duration of this setCurrentIndex call.
      FSyncingGrid = true;
      FGrid->setCurrentIndex(model->index(model->CurrentRow(), 0));
      FSyncingGrid = false;
    }
  }
}

void TfmOrvane::SourceClosed() {
  LinkNavigator();
  FTree->UnbindDataSet();
  FMemoEditor->Bind(nullptr, nullptr, true);
  // The history table shown in the grid is tidied up once the grid lets go of it.
  if (FHistoryShown && FHistory) FHistory->Pack();
  FHistoryShown = false;
  RefreshUserInterface(true);
}

// Scrolling updates only the status texts and the memo field, not the full interface.
void TfmOrvane::SourceScrolled() {
  UpdateStatusTexts();
  UpdateMemoField();
}

}  // namespace orvane
