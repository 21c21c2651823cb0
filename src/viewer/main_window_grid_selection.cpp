// The main window's side of the grid's multi-selection: the records selected whole (for the
// exports, the navigator's Delete and Print), marking and recalling them, and copying several
// cells or records at once. With a single cell or record selected the grid commands work on
// the current record alone (main_window_grid_commands.cpp).

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QTableView>

#include "dataset/bookmark_list.h"
#include "dataset/field.h"
#include "dataset/xb_table.h"
#include "viewer/grid_model.h"
#include "viewer/grid_selection.h"
#include "viewer/main_window.h"

namespace orvane {

// The rows selected whole; none unless Multi Select is on.
std::vector<TRowRun> TfmOrvane::SelectedRecordRows() const {
  TDataSetGridModel* model = FOpener->GridModel();
  if (model == nullptr || FGrid->selectionMode() != QAbstractItemView::ExtendedSelection ||
      FGrid->selectionModel() == nullptr)
    return {};
  return WholeSelectedRows(FGrid->selectionModel()->selection(), model->columnCount());
}

std::unique_ptr<TBookmarkList> TfmOrvane::SelectedRows(TDataSource& source) {
  auto list = std::make_unique<TBookmarkList>(source);
  TDataSetGridModel* model = FOpener->GridModel();
  const std::vector<TRowRun> runs = SelectedRecordRows();
  if (model == nullptr || runs.empty()) return list;
  model->VisitRows(runs, [&list](int) { list->SetCurrentRowSelected(true); });
  return list;
}

// Ctrl+C over several cells: one line per row, the row's selected cells separated by tabs, as
// spreadsheets paste them. False when at most one cell is selected.
bool TfmOrvane::CopySelectedCells() {
  TDataSetGridModel* model = FOpener->GridModel();
  if (model == nullptr || FGrid->selectionMode() != QAbstractItemView::ExtendedSelection)
    return false;
  const std::vector<TSelectionBand> bands =
      SelectionBands(FGrid->selectionModel()->selection(), model->columnCount());
  long long cells = 0;
  std::vector<TRowRun> runs;
  for (const TSelectionBand& band : bands) {
    cells += (band.Rows.Last - band.Rows.First + 1LL) * static_cast<long long>(band.Columns.size());
    runs.push_back(band.Rows);
  }
  if (cells < 2) return false;
  QStringList lines;
  size_t at = 0;
  model->VisitRows(runs, [&](int row) {
    while (bands[at].Rows.Last < row) ++at;
    QStringList cellTexts;
    for (int column : bands[at].Columns)
      cellTexts << ClipboardCell(QString::fromStdString(CellCopyText(*model->ColumnField(column))));
    lines << cellTexts.join('\t');
  });
  QApplication::clipboard()->setText(lines.join('\n'));
  return true;
}

// Shift+Ctrl+C over several records: each record's copy text on a line of its own.
bool TfmOrvane::CopySelectedRecords() {
  TDataSetGridModel* model = FOpener->GridModel();
  const std::vector<TRowRun> runs = SelectedRecordRows();
  if (model == nullptr || RowsIn(runs) < 2) return false;
  QStringList lines;
  model->VisitRows(
      runs, [&](int) { lines << QString::fromStdString(RecordCopyText(*model->DataSet())); });
  QApplication::clipboard()->setText(lines.join('\n'));
  return true;
}

// Ctrl+Del or Shift+Del over several records: as on one record, the keys mark them, and
// recall them when every one is marked already. Ctrl+Del asks first. False when fewer than two
// records are selected.
bool TfmOrvane::MarkSelectedRecords(bool ask) {
  const std::vector<TRowRun> runs = SelectedRecordRows();
  if (RowsIn(runs) < 2) return false;
  TxbTable* table = MarkableTable();
  if (table == nullptr) return true;
  std::vector<TBookmark> live;
  std::vector<TBookmark> marked;
  FOpener->GridModel()->VisitRows(
      runs, [&](int) { (table->IsDeleted() ? marked : live).push_back(table->GetBookmark()); });
  if (live.empty()) {
    ChangeDeletionMarks(*table, marked, false);
    return true;
  }
  if (ask && !FDialogs->AskYesNo(FTexts.Message("xBtnDeleteAllRecordQuest"), false)) return true;
  ChangeDeletionMarks(*table, live, true);
  return true;
}

// The menu's Recall over several records recalls the marked ones among them.
bool TfmOrvane::RecallSelectedRecords() {
  const std::vector<TRowRun> runs = SelectedRecordRows();
  if (RowsIn(runs) < 2) return false;
  TxbTable* table = MarkableTable();
  if (table == nullptr) return true;
  std::vector<TBookmark> marked;
  FOpener->GridModel()->VisitRows(runs, [&](int) {
    if (table->IsDeleted()) marked.push_back(table->GetBookmark());
  });
  ChangeDeletionMarks(*table, marked, false);
  return true;
}

// Marks (or recalls) the records, then shows the rows anew: hidden deleted records leave them.
// The current record stays current while it is still shown.
void TfmOrvane::ChangeDeletionMarks(TxbTable& table, const std::vector<TBookmark>& records,
                                    bool deleted) {
  if (records.empty()) return;
  const TBookmark current = table.GetBookmark();
  bool currentGone = false;
  {
    TControlsDisabler quiet(table);
    for (const TBookmark& record : records) {
      table.GotoBookmark(record);
      if (deleted)
        table.Delete();
      else
        table.Recall();
      currentGone = currentGone || (deleted && record == current && !table.UseDeleted());
    }
    if (!currentGone) table.GotoBookmark(current);
  }
  FOpener->GridModel()->Reload();
  SyncGridToModel();
}

}  // namespace orvane
