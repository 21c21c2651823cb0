// The grid's commands: deleting and recalling records of xBase tables and showing the deleted
// ones, copying a cell or a whole record, pasting into a cell, and fitting the column widths.

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTableView>

#include "dataset/field.h"
#include "dataset/xb_table.h"
#include "viewer/grid_columns.h"
#include "viewer/grid_model.h"
#include "viewer/grid_selection.h"
#include "viewer/main_window.h"
#include "viewer/memo_text.h"

namespace orvane {

// The engine table of the grid when its records may be marked; nullptr otherwise.
TxbTable* TfmOrvane::MarkableTable() {
  const TWindowState state = WindowState();
  TxbTable* table = FOpener->EngineTable();
  TDataSetGridModel* model = FOpener->GridModel();
  if (table == nullptr || model == nullptr || model->DataSet() != table || !table->Active() ||
      DataSetReadOnly(state) || state.Source.Editing || table->IsEmpty())
    return nullptr;
  return table;
}

// Ctrl+Del asks first, Shift+Del does not; on a record already marked both recall it.
void TfmOrvane::DeleteRecord(bool ask) {
  if (MarkSelectedRecords(ask)) return;
  TxbTable* table = MarkableTable();
  if (table == nullptr) return;
  if (table->IsDeleted()) {
    RecallRecord();
    return;
  }
  if (ask && !FDialogs->AskYesNo(FTexts.Message("xBtnDeleteRecordQuestion"), false)) return;
  TDataSetGridModel* model = FOpener->GridModel();
  const int row = model->CurrentRow();
  table->Delete();
  // A shown deleted record stays in its row; a hidden one leaves the rows.
  if (table->UseDeleted())
    model->RefreshRow(row);
  else
    model->Reload();
  SyncGridToModel();
}

void TfmOrvane::RecallRecord() {
  if (RecallSelectedRecords()) return;
  TxbTable* table = MarkableTable();
  if (table == nullptr || !table->IsDeleted()) return;
  table->Recall();
  FOpener->GridModel()->RefreshRow(FOpener->GridModel()->CurrentRow());
}

void TfmOrvane::mnuShowDeletedClick() {
  ToggleSetting("ShowDeleted");
  TxbTable* table = FOpener->EngineTable();
  TDataSetGridModel* model = FOpener->GridModel();
  if (table == nullptr || model == nullptr || model->DataSet() != table || !table->Active()) return;
  table->CheckBrowseMode();
  table->SetUseDeleted(FSettings->ReadBool("ShowDeleted"));
  // The record shown may be a deleted one that is hidden now.
  if (!table->UseDeleted() && table->IsDeleted()) table->First();
  model->Reload();
  SyncGridToModel();
}

// Puts the grid's current cell on the model's current row, keeping the column.
void TfmOrvane::SyncGridToModel() {
  TDataSetGridModel* model = FOpener->GridModel();
  if (model == nullptr || model->CurrentRow() < 0) return;
  FSyncingGrid = true;
  FGrid->setCurrentIndex(
      model->index(model->CurrentRow(), std::max(0, FGrid->currentIndex().column())));
  FSyncingGrid = false;
}

// The value of the grid's selected field as text: a memo whole, others as displayed.
std::string TfmOrvane::GridCellCopyText() {
  TDataSetGridModel* model = FOpener->GridModel();
  if (model == nullptr || !FGrid->currentIndex().isValid()) return std::string();
  TField* field = model->ColumnField(FGrid->currentIndex().column());
  if (field == nullptr || model->DataSet() == nullptr || model->DataSet()->IsEmpty())
    return std::string();
  return CellCopyText(*field);
}

void TfmOrvane::CopyRecord() {
  if (CopySelectedRecords()) return;
  TDataSetGridModel* model = FOpener->GridModel();
  if (model == nullptr || model->DataSet() == nullptr || model->DataSet()->IsEmpty()) return;
  QApplication::clipboard()->setText(QString::fromStdString(RecordCopyText(*model->DataSet())));
}

// The clipboard's text becomes the selected field's value (edit, set, post).
void TfmOrvane::PasteIntoGrid() {
  TDataSetGridModel* model = FOpener->GridModel();
  if (model == nullptr || DataSetReadOnly(WindowState()) || !FGrid->currentIndex().isValid())
    return;
  TField* field = model->ColumnField(FGrid->currentIndex().column());
  if (field == nullptr || !field->CanModify()) return;
  model->PostFieldText(FGrid->currentIndex().row(), *field, QApplication::clipboard()->text());
}

void TfmOrvane::mnuSizeClick() {
  TDataSetGridModel* model = FOpener->GridModel();
  if (model == nullptr || model->columnCount() == 0 || !MultiSelectEnabled(FOpener->State()))
    return;
  try {
    const int rows = std::max(1, FGrid->viewport()->height() /
                                     std::max(1, FGrid->verticalHeader()->defaultSectionSize()));
    FitColumnWidths(*FGrid, *model, std::max(0, model->CurrentRow()), rows, false);
  } catch (const std::exception& e) {
    throw EViewerError(
        FormatText(FTexts.Message("ovProcedureError"), {"SetAutoGridSize", e.what()}));
  }
}

}  // namespace orvane
