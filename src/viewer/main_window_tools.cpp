// The main window's maintenance commands of the Tools menu on the open engine table: Reindex,
// Pack, Zap, Rename and Convert (Page Code is in main_window_dialogs.cpp).
//
// Reindex, Pack and Zap run the table's own operations, which build every tag of the open
// index files again from its definition - key, FOR condition, uniqueness and order - so that a
// filtered tag stays filtered (recreating tags from a remembered key alone would turn it into a
// full one, which the table's other programs would then read wrongly). Pack writes the new
// table, memo and indexes beside the old ones and replaces them together; Convert does the same
// through table_convert.h. A failure or a kill leaves the old files whole.

#include <QString>
#include <QTableView>
#include <filesystem>

#include "dataset/table_convert.h"
#include "dataset/xb_table.h"
#include "dialogs/progress_window.h"
#include "engine/core/file.h"
#include "viewer/folder_listing.h"
#include "viewer/grid_model.h"
#include "viewer/main_window.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOemName = "OEM (MS-DOS)";
constexpr const char* kAnsiName = "ANSI (Windows)";
constexpr const char* kConvertFailed = "Convert of DBF failed.";

// The name typed for Rename as a file name in folder: the file part only, with the extension
// ".DBF" unless it already has that extension in some case.
// The typed name in the table's folder, with the extension ".DBF" forced: in the letter case of
// the old name's extension, so that people.dbf renamed to "staff" gives staff.dbf with
// staff.fpt and staff.cdx rather than a mix of cases.
std::string RenameTarget(const std::string& oldPath, const std::string& typed) {
  fs::path name = fs::path(typed).filename();
  if (!SameTextNoCase(name.extension().string(), ".dbf"))
    name.replace_extension(CompanionExtension(oldPath, ".DBF"));
  return (fs::path(oldPath).parent_path() / name).string();
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

}  // namespace

void TfmOrvane::ClearFilterAndOrder(TxbTable& table) {
  if (table.State() != TDataSetState::dsBrowse) table.Cancel();
  if (table.Filtered()) {
    table.SetFiltered(false);
    table.SetFilterText(std::string());
  }
  table.SetIndexName(std::string());
}

void TfmOrvane::RunMaintenance(const char* questionKey,
                               const std::function<void(TxbTable&)>& operation) {
  TxbTable* table = FOpener->EngineTable();
  if (table == nullptr || !table->Active()) return;
  if (!FDialogs->AskYesNo(DisplayText(FTexts.Message(questionKey)), false)) return;
  TWaitGuard wait(*this);
  ClearFilterAndOrder(*table);
  auto progress = MakeProgress();
  struct TStatusGuard {
    TxbTable& Table;
    ~TStatusGuard() { Table.OnStatus = nullptr; }
  } status{*table};
  table->OnStatus = progress->HandlerReport();
  try {
    operation(*table);
  } catch (...) {
    if (TDataSetGridModel* model = FOpener->GridModel()) model->Reload();
    throw;
  }
  if (TDataSetGridModel* model = FOpener->GridModel()) model->Reload();
}

void TfmOrvane::mnuReindexClick() {
  RunMaintenance("ovDlgReindex", [](TxbTable& t) { t.Reindex(); });
}

void TfmOrvane::mnuPackClick() {
  RunMaintenance("ovDlgPack", [](TxbTable& t) { t.Pack(); });
}

void TfmOrvane::mnuZapClick() {
  RunMaintenance("ovDlgZap", [](TxbTable& t) { t.Zap(); });
}

void TfmOrvane::mnuRenameClick() {
  TxbTable* table = FOpener->EngineTable();
  if (table == nullptr || !table->Active()) return;
  const std::string oldPath = table->FileName();
  const std::string oldName = fs::path(oldPath).filename().string();
  auto typed = FDialogs->AskText(FTexts.Message("ovDlgRenCaption"),
                                 FTexts.Message("ovDlgRenPrompt"), oldName);
  if (!typed) return;
  const std::string name = QString::fromStdString(*typed).trimmed().toStdString();
  if (name.empty() || SameTextNoCase(name, oldName)) return;
  const std::string newPath = RenameTarget(oldPath, name);
  const std::string newName = fs::path(newPath).filename().string();
  if (SameTextNoCase(newName, oldName)) return;
  if (Exists(newPath))
    throw EViewerError(FormatText(FTexts.Message("ovErrFlieExisting"), {newName}));
  TNodeItem* node = FTree->ActiveNode();
  try {
    ClearFilterAndOrder(*table);
    table->RenameTable(newPath);  // the index list (._ID) follows the table
  } catch (const std::exception& e) {
    throw EViewerError(FormatText(FTexts.Message("ovErrRename"), {oldName, e.what()}));
  }
  if (node != nullptr && FTree->Contains(node)) {
    node->Data().Name = newName;
    node->setText(0, QString::fromStdString(newName));
  }
  OpenFileByPath(newPath);
}

void TfmOrvane::mnuConvertClick() {
  TxbTable* table = FOpener->EngineTable();
  if (table == nullptr || !table->Active()) return;
  if (table->CodePage() == 0) throw EViewerError(FTexts.Message("ovMsgDbfEmptyCP"));
  const bool oem = table->OemText();
  const std::string question = FormatText(FTexts.Message("ovMsgDbfConvert"),
                                          {oem ? kOemName : kAnsiName, oem ? kAnsiName : kOemName});
  if (!FDialogs->AskYesNo(DisplayText(question), false)) return;
  const std::string path = table->FileName();
  const std::string password = table->Password;
  // The memo and index files, each once, by their full names (the table reports index files
  // by the names they were opened with, which may be relative to its folder).
  std::vector<std::string> candidates = table->IndexFiles();
  candidates.insert(candidates.begin(), {table->MemoFileName(), table->ProductionIndexName()});
  const std::vector<std::string> companions = ExistingCompanions(path, candidates);
  CloseEverything();
  std::string failure;
  try {
    TWaitGuard wait(*this);
    auto progress = MakeProgress();
    ConvertTableCodePage(path, companions, password, progress->HandlerReport());
  } catch (const std::exception& e) {
    failure = std::string(kConvertFailed) + "\n" + e.what();
  }
  // Opening clears the last error: a failure is reported once the table shows again.
  OpenFileByPath(path);
  FGrid->setFocus();
  if (!failure.empty()) throw EViewerError(failure);
}

}  // namespace orvane
