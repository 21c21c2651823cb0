// The main window's table-design commands: "Structure", "Create DBF" and "Indexes" open the
// structure editor and the index manager on the open engine table, read-only when the data set
// is read-only or not open exclusively, after its filter and order are cleared.

#include <QListWidget>
#include <algorithm>
#include <filesystem>

#include "dataset/xb_table.h"
#include "dialogs/index_dialog.h"
#include "dialogs/index_files_dialog.h"
#include "dialogs/struct_dialog.h"
#include "engine/core/text.h"
#include "viewer/data_tree.h"
#include "viewer/main_window.h"
#include "viewer/source_opener.h"

namespace orvane {
namespace {

// The dialogs change the table only through commands a read-only or shared table must refuse.
bool DesignReadOnly(const TxbTable& table) {
  return table.ReadOnly() || !table.Exclusive();
}

// Single-index files beside the table, by file name; a compound file (CDX, MDX) of another
// name is offered too, the table's own production index is opened anyway.
std::vector<std::string> IndexFilesBeside(const TxbTable& table) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  const fs::path tablePath(table.FileName());
  const std::string production =
      UpperText(fs::path(table.ProductionIndexName()).filename().string());
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(tablePath.parent_path(), ec)) {
    const std::string ext = UpperText(entry.path().extension().string());
    const std::string name = entry.path().filename().string();
    if ((ext == ".IDX" || ext == ".NTX" || ext == ".NDX" || ext == ".CDX" || ext == ".MDX") &&
        UpperText(name) != production && entry.is_regular_file(ec))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void TfmOrvane::SelectIndexFiles() {
  TxbTable* table = FOpener->EngineTable();
  if (!table || !table->Active()) return;
  TxBaseInd dialog(this);
  ApplyConfiguredFont(dialog);
  for (const std::string& name : IndexFilesBeside(*table))
    dialog.SrcList()->addItem(QString::fromStdString(name));
  for (const std::string& name : table->IndexFiles())
    dialog.DstList()->addItem(QString::fromStdString(name));
  if (dialog.exec() != QDialog::Accepted) return;
  std::vector<std::string> chosen;
  for (const QString& name : dialog.Selected()) chosen.push_back(name.toStdString());
  table->ChangeIndexFiles(chosen);
  RefreshWindow(true);
}

void TfmOrvane::ShowStructure(bool createMode) {
  TxbTable* table = FOpener->EngineTable();
  if (table && table->Active()) ClearFilterAndOrder(*table);
  const bool readOnly = table && table->Active() && DesignReadOnly(*table);
  std::string created;
  bool modified = false;
  {
    TfmStruct dialog(table, readOnly, createMode, FTexts, this);
    ApplyConfiguredFont(dialog);
    if (dialog.exec() == QDialog::Accepted) created = dialog.ResultFile();
    modified = dialog.Restructured();
  }
  // The grid shows the new field list only after the source is opened again.
  if (modified) OpenFileByPath(FCurrentSourcePath);
  if (!created.empty()) FTree->AddNewFileNode(created);
}

void TfmOrvane::mnuStructClick() {
  if (!FOpener->EngineTable()) return;
  ShowStructure(false);
}

void TfmOrvane::mnuCreateDatabaseClick() {
  ShowStructure(true);
}

void TfmOrvane::mnuIndexClick() {
  TxbTable* table = FOpener->EngineTable();
  if (!table || !table->Active()) return;
  ClearFilterAndOrder(*table);
  TfmIndex dialog(*table, DesignReadOnly(*table), FTexts, this);
  ApplyConfiguredFont(dialog);
  dialog.exec();
  RefreshWindow(true);
}

}  // namespace orvane
