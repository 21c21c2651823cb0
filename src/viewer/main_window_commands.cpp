// The main window's command handlers (File, View, Tools and Help menus) and its public
// operations: open a file by path, change folder, close everything.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QTableView>
#include <QUrl>
#include <filesystem>

#include "dialogs/params_dialog.h"
#include "settings/folder_history.h"
#include "settings/install_layout.h"
#include "viewer/about_text.h"
#include "viewer/folder_listing.h"
#include "viewer/main_window.h"
#include "viewer/service_layer.h"

#ifndef ORVANE_VERSION_MAJOR
#define ORVANE_VERSION_MAJOR 0
#define ORVANE_VERSION_MINOR 0
#define ORVANE_VERSION_PATCH 0
#endif

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The error_code form of current_path does not throw; when the folder cannot be read the result is
// an empty string.
std::string CurrentFolder() {
  std::error_code ec;
  return fs::current_path(ec).string();
}

}  // namespace

// A std::exception from the command is recorded as the last error, not rethrown. The refresh runs
// after success and failure alike, and it is not quiet, so an error just recorded is shown at
// once.
void TfmOrvane::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    RecordError(e.what());
  }
  RefreshUserInterface(false);
}

// --- public operations

bool TfmOrvane::OpenFileByPath(const std::string& path) {
  TWaitGuard wait(*this);
  // The previous source is closed before the new path is stored, so nothing of it stays bound to
  // the tree or the grid.
  CloseEverything();
  // The path is kept even when the open fails, so ShowStructure and mnuHideTreeClick use it later.
  FCurrentSourcePath = path;
  std::error_code ec;
  fs::path folder = fs::path(path).parent_path();
  // The working folder moves to the file's folder when that exists. A bare name such as "data.dbf"
  // has an empty parent, so the folder stays as it is.
  if (fs::is_directory(folder, ec)) fs::current_path(folder, ec);
  bool opened = true;
  try {
    TOpenRequest request;
    request.Path = path;
    request.ReadOnly = FSettings->ReadBool("ReadOnly");
    request.Exclusive = FSettings->ReadBool("Exclusive");
    request.Interactive = isVisible();
    request.Ext2 = SecondDbfExtension(FSettings->Read("DbfExt2"));
    request.DeferIndexSelection = FSettings->ReadBool("DbfNonCompoundIdx");
    if (FHistory) request.HistoryTable = FHistory->TablePath();
    const std::string delimiter = FSettings->Read("Delimiter");
    const std::string decimal = FSettings->Read("DecimalSep");
    // Only the first non-space character counts: a delimiter setting of "  ;" gives ';'. An empty
    // or all-space setting keeps the request's default.
    const size_t d = delimiter.find_first_not_of(' '), p = decimal.find_first_not_of(' ');
    if (d != std::string::npos) request.TextSettings.Delimiter = static_cast<uint8_t>(delimiter[d]);
    if (p != std::string::npos) request.TextSettings.DecimalSep = static_cast<uint8_t>(decimal[p]);
    request.NoHeader = FSettings->ReadBool("NoHeader");
    request.ShowDeleted = FSettings->ReadBool("ShowDeleted");
    request.TextReaders = !FSettings->ReadBool(kDisableTextReadersKey);
    request.SqlBackEnd = !FSettings->ReadBool(kDisableSqlKey);
    GridColSize();  // a value out of range is written back as the default
    FOpener->OpenFile(request);
  } catch (const std::exception& e) {
    // Failures are not thrown to the caller. They become the last error, marked unshown for the
    // next refresh, and the result is false.
    FLastError = OpeningErrorText(FLastError, e);
    FErrorUnshown = true;
    opened = false;
  }
  return opened;
}

void TfmOrvane::ChangeFolder(const std::string& folder) {
  std::error_code ec;
  // Both sides pass through WithoutFinalSlash before they are compared. The current side is the
  // tree's folder when the tree is shown and has one, otherwise the process folder.
  std::string target = WithoutFinalSlash(fs::absolute(folder, ec).lexically_normal().string());
  const bool treeShown = !FSettings->ReadBool("HideTree");
  std::string current =
      treeShown && !FTree->TreeFolder().empty() ? FTree->TreeFolder() : CurrentFolder();
  if (target == WithoutFinalSlash(current)) return;
  // Everything is closed before the change is tried, so a folder that cannot be entered still
  // leaves nothing open.
  CloseEverything();
  fs::current_path(target, ec);
  if (ec) {
    throw EViewerError(FTexts.Message("ovDirNotFound") + "\n" + folder);
  }
  if (treeShown) FTree->BuildTree(isVisible());
}

void TfmOrvane::CloseEverything() {
  FOpener->CloseAll();
  // The tree is unbound after the opener closes its sources, and then the grid and navigator are
  // hidden.
  FTree->UnbindDataSet();
  FGrid->hide();
  FNavigator->hide();
}

void TfmOrvane::CloseDataSets() {
  FOpener->CloseDataSets();
}

// --- File menu

void TfmOrvane::mnuOpenClick() {
  // With the tree shown, Open picks a folder for the tree. With it hidden, Open picks one file and
  // clears the hidden tree.
  if (!FSettings->ReadBool("HideTree")) {
    auto folder =
        FDialogs->ChooseFolder(CurrentFolder(), FDrives, FSettings->ReadBool("SelectDirectory"));
    if (folder) ChangeFolder(*folder);
    return;
  }
  auto file = FDialogs->ChooseFile(CurrentFolder(), FTexts.Message("ovOpenFilter"));
  if (!file) return;
  CloseEverything();
  FTree->Clear();
  // The result is ignored; a failure is already recorded as the last error.
  OpenFileByPath(*file);
}

void TfmOrvane::mnuCloseClick() {
  const TSourceState& s = FOpener->State();
  if (!s.DataSetOpen && !s.Connected) return;
  // A connected source without a data set, or the history table, closes everything. An open query,
  // or an ordinary data set, closes only the data sets and keeps the source.
  if (!s.QueryMode && (!s.DataSetOpen || s.IsHistoryTable))
    CloseEverything();
  else
    FOpener->CloseDataSets();
}

void TfmOrvane::mnuExitClick() {
  // Exit during an edit only cancels the edit; a second Exit closes the window.
  if (FOpener->State().Editing) {
    FOpener->CancelEdit();
    return;
  }
  // Modified, non-empty SQL text brings the SQL panel into view and asks to save it. The window
  // closes whatever the answer.
  if (FSqlMemo->document()->isModified() && !FSqlMemo->document()->isEmpty()) {
    FSettings->WriteBool("ShowSQLPanel", true);
    RefreshUserInterface(true);
    FSqlMemo->setFocus();
    if (FDialogs->AskYesNo(DisplayText(FTexts.Message("ovDlgSqlSave")), false)) sbSqlSaveClick();
  }
  close();
}

// --- View menu

void TfmOrvane::ToggleSetting(const char* key) {
  // Only the stored value flips here; handlers that need an immediate effect apply it themselves.
  FSettings->WriteBool(key, !FSettings->ReadBool(key));
}

void TfmOrvane::mnuSqlPanelClick() {
  ToggleSetting("ShowSQLPanel");
}

void TfmOrvane::mnuHideTreeClick() {
  ToggleSetting("HideTree");
  // Showing the tree again builds it in the open source's folder, then selects and rebinds that
  // source.
  if (FSettings->ReadBool("HideTree")) {
    FTree->Clear();
    return;
  }
  std::error_code ec;
  fs::path folder = fs::path(FCurrentSourcePath).parent_path();
  if (FOpener->State().DataSetOpen && fs::is_directory(folder, ec)) fs::current_path(folder, ec);
  FTree->show();
  FTree->BuildTree(isVisible());
  if (FOpener->State().DataSetOpen) {
    FTree->SelectNodeByFileName(FCurrentSourcePath);
    FTree->BindDataSet(FOpener->Holder());
  }
}

void TfmOrvane::mnuHideCaptionClick() {
  ToggleSetting("HideCaption");
}
void TfmOrvane::mnuHideHintClick() {
  ToggleSetting("HideHint");
}

void TfmOrvane::mnuMultiSelectClick() {
  ToggleSetting("MultiSelect");
  // Extended selection needs both the setting and the open source's state.
  bool multi = FSettings->ReadBool("MultiSelect") && MultiSelectEnabled(FOpener->State());
  FGrid->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                                : QAbstractItemView::SingleSelection);
}

void TfmOrvane::mnuReadOnlyClick() {
  const TSourceState& s = FOpener->State();
  // A source that is read-only by nature ignores the toggle. Otherwise everything closes, since
  // OpenFileByPath reads the flag only when opening.
  if (s.DataSetOpen && ReadOnlyByNature(s.Kind)) return;
  ToggleSetting("ReadOnly");
  CloseEverything();
}

void TfmOrvane::mnuExclusiveClick() {
  ToggleSetting("Exclusive");
  CloseEverything();
}

// --- Help menu

void TfmOrvane::mnuErrorInfoClick() {
  // Nothing appears when no error has been recorded.
  if (!FLastError.empty()) FDialogs->ShowError(DisplayText(FLastError));
}

void TfmOrvane::mnuInternetClick() {
  if (!FSiteAddress.empty()) QDesktopServices::openUrl(QUrl(QString::fromStdString(FSiteAddress)));
  // The banner flag flips on every call, with or without an address.
  FBannerShown = !FBannerShown;
}

std::string TfmOrvane::AboutBoxCaption() const {
  return AboutCaption(FTexts, FStartup.ProgramPath);
}

std::string TfmOrvane::AboutBoxText() const {
  TAboutFacts facts;
  facts.Major = ORVANE_VERSION_MAJOR;
  facts.Minor = ORVANE_VERSION_MINOR;
  facts.Release = ORVANE_VERSION_PATCH;
  facts.ProgramPath = FStartup.ProgramPath;
  facts.ServiceMode = FStartup.Service.Mode;
  const std::string& service = FStartup.Service.Folder;
  // Without a service folder the settings file, history table and extension file stay unset. The
  // extension file is listed only when it exists.
  if (!service.empty()) {
    facts.SettingsFile = FSettings->FileName();
    facts.HistoryTable = HistoryTablePath(service);
    std::error_code ec;
    if (fs::exists(ExtensionListPath(service), ec))
      facts.ExtensionFile = ExtensionListPath(service);
  }
  return AboutText(FTexts, facts);
}

void TfmOrvane::mnuAboutClick() {
  FDialogs->ShowInfo(AboutBoxCaption(), AboutBoxText());
}

}  // namespace orvane
