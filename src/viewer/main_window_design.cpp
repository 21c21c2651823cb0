// The main window's table-design commands: "Structure", "Create DBF" and "Indexes" open the
// structure editor and the index manager on the open engine table, read-only when the data set
// is read-only or not open exclusively, after its filter and order are cleared.

#include "dataset/xb_table.h"
#include "dialogs/index_dialog.h"
#include "dialogs/struct_dialog.h"
#include "viewer/data_tree.h"
#include "viewer/main_window.h"
#include "viewer/source_opener.h"

namespace orvane {
namespace {

// The dialogs change the table only through commands a read-only or shared table must refuse.
bool DesignReadOnly(const TxbTable& table) {
  return table.ReadOnly() || !table.Exclusive();
}

}  // namespace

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
