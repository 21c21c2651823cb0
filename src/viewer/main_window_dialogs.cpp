// The main window's dialogs of options and tools: Options, folder history, code page and the
// driver report.

#include <QTableView>
#include <filesystem>

#include "dataset/xb_table.h"
#include "dialogs/code_page_dialog.h"
#include "dialogs/drivers_dialog.h"
#include "dialogs/history_dialog.h"
#include "dialogs/params_dialog.h"
#include "settings/folder_history.h"
#include "viewer/folder_listing.h"
#include "viewer/main_window.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kExtensionChangedText =
    "DBF extension was changed, you must change WINCMD.INI.";

}  // namespace

TDriverAvailability TfmOrvane::DriverAvailability() const {
  TDriverAvailability a;
  a.TextReaders = FOpener->State().TextReaders && !FSettings->ReadBool(kDisableTextReadersKey);
  // SQLite is built in; the report says N/A when the Options switch turns it off.
  a.SqlBackEnd = !FSettings->ReadBool(kDisableSqlKey);
  return a;
}

void TfmOrvane::mnuParametersClick() {
  std::vector<std::string> rows;
  for (const TDriverRow& row : DriverRows(DriverAvailability()))
    rows.push_back(row.Name + "  " + row.Version);
  const std::string ext2 = FSettings->Read("DbfExt2");
  const bool noMaximize = FSettings->ReadBool("NoMaximize");
  TfmParams dialog(*FSettings, FStartup.Service.Folder, static_cast<TParamsPage>(FOptionsPage),
                   rows, FTexts, this);
  ApplyConfiguredFont(dialog);
  const int result = dialog.exec();
  FOptionsPage = static_cast<int>(dialog.CurrentPage());
  if (result != QDialog::Accepted) return;
  ApplyFlatInterface();
  const bool extChanged = FSettings->Read("DbfExt2") != ext2;
  if (extChanged && !FSettings->ReadBool("HideTree")) FTree->BuildTree(isVisible());
  // The service folder is shown only, so of the two restart reasons only NoMaximize is left.
  if (FSettings->ReadBool("NoMaximize") == noMaximize) return;
  std::string question = FTexts.Message("ovMsgRestart");
  // A file manager that hands DBF files to this program by extension needs the new one too.
  if (extChanged) question = std::string(kExtensionChangedText) + "\n" + question;
  if (FDialogs->AskYesNo(DisplayText(question), false)) close();
}

void TfmOrvane::ApplyFlatInterface() {
  const QFrame::Shape shape =
      FSettings->ReadBool("FlatInterface") ? QFrame::NoFrame : QFrame::StyledPanel;
  FTree->setFrameShape(shape);
  FGrid->setFrameShape(shape);
}

// The history's folders by use; the chosen one becomes the tree's folder, or leaves the
// history when it no longer exists.
void TfmOrvane::mnuHistoryClick() {
  if (!FHistory || FOpener->State().IsHistoryTable) return;
  TfmHistory dialog(*FHistory, FTexts, this);
  ApplyConfiguredFont(dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string folder = dialog.SelectedFolder();
  if (folder.empty()) return;
  const std::string existing = ExistingFolderAnyCase(folder);
  if (!existing.empty()) {
    ChangeFolder(existing);
    return;
  }
  dialog.DeleteCurrent();
}

void TfmOrvane::mnuAutoCPClick() {
  TxbTable* table = FOpener->EngineTable();
  if (!table) return;
  bool changed = false;
  {
    TfmCodePage dialog(*table, FTexts, this);
    ApplyConfiguredFont(dialog);
    changed = dialog.exec() == QDialog::Accepted;
  }
  if (changed) OpenFileByPath(FCurrentSourcePath);
}

void TfmOrvane::mnuDriversInfoClick() {
  TfmDrvsInfo dialog(DriverRows(DriverAvailability()), FTexts, this);
  ApplyConfiguredFont(dialog);
  dialog.exec();
}

void TfmOrvane::ApplyConfiguredFont(QWidget& dialog) const {
  QFont font = dialog.font();
  const std::string family = FSettings->Read("FontName");
  if (!family.empty()) font.setFamily(QString::fromStdString(family));
  bool ok = false;
  const int size = QString::fromStdString(FSettings->Read("FontSize")).toInt(&ok);
  if (ok && size > 0) font.setPointSize(size);
  dialog.setFont(font);
}

}  // namespace orvane
