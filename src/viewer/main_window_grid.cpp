// The main window's side of the grid: the model of the open source, the current cell that
// follows and moves the data set, column widths after open, and cancelling an edit with Esc.

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>

#include "viewer/grid_columns.h"
#include "viewer/grid_model.h"
#include "viewer/main_window.h"
#include "viewer/memo_text.h"

namespace orvane {
namespace {

constexpr int kIndicatorWidth = 14;
constexpr int kDefaultGridColSize = 16;

}  // namespace

void TfmOrvane::ConnectGrid() {
  ConnectGridKeys();
  FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 4);
  FGrid->verticalHeader()->setFixedWidth(kIndicatorWidth);
  FGrid->horizontalHeader()->setHighlightSections(false);
  TDataSetGridModel* model = FOpener->GridModel();
  if (model == nullptr) return;
  FGrid->setModel(model);
  connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            GridCurrentChanged(current, previous);
          });
}

// The user moved the grid's current cell: the data set follows (posting a pending edit first).
// A failed post is reported and the cell goes back to the record being edited.
void TfmOrvane::GridCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
  TDataSetGridModel* model = FOpener->GridModel();
  if (FSyncingGrid || model == nullptr || !current.isValid()) return;
  if (current.row() != model->CurrentRow()) {
    try {
      // A new record posted on leaving it takes a row of its own: the rows are read again.
      TDataSet* dataSet = model->DataSet();
      if (dataSet != nullptr && dataSet->State() == TDataSetState::dsInsert) {
        dataSet->Post();
        FSyncingGrid = true;
        model->Reload();
        FGrid->setCurrentIndex(model->index(current.row(), current.column()));
        FSyncingGrid = false;
      }
      model->MoveToRow(current.row());
    } catch (const std::exception& e) {
      ReportError(e.what());
      FSyncingGrid = true;
      FGrid->selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
      FSyncingGrid = false;
      return;
    }
  }
  FOpener->SelectColumn(current.column());
  UpdateStatusTexts();
  UpdateMemoField();
}

int TfmOrvane::GridColSize() {
  bool ok = false;
  int size = QString::fromStdString(FSettings->Read("GridColSize")).trimmed().toInt(&ok);
  if (!ok || size < 8 || size > 64) {
    size = kDefaultGridColSize;
    FSettings->Write("GridColSize", std::to_string(size));
  }
  return size;
}

// Default widths from the fields' display widths; a read-only source narrows its wide text
// columns to GridColSize characters, or with Multi Select fits every column to the rows shown.
void TfmOrvane::ApplyColumnWidths() {
  TDataSetGridModel* model = FOpener->GridModel();
  if (model == nullptr || model->columnCount() == 0) return;
  const int average = AverageCharWidth(FGrid->fontMetrics());
  const QFontMetrics titles(FGrid->horizontalHeader()->font());
  std::vector<int> widths;
  std::vector<int> sizes;
  for (int c = 0; c < model->columnCount(); ++c) {
    TField* field = model->ColumnField(c);
    // A memo column has room for a good part of the line it shows.
    const bool memo = IsTextMemoType(field->DataType());
    const int chars =
        memo ? std::max(field->DisplayWidth(), kMemoCellChars / 2) : field->DisplayWidth();
    sizes.push_back(chars);
    widths.push_back(DefaultColumnWidth(
        chars, titles.horizontalAdvance(QString::fromStdString(field->DisplayLabel())), average));
  }
  const TWindowState state = WindowState();
  const bool readOnly = DataSetReadOnly(state);
  if (readOnly && !(state.MultiSelectChecked && MultiSelectEnabled(state.Source)))
    widths = NarrowWideColumns(widths, sizes, average, GridColSize());
  for (int c = 0; c < model->columnCount(); ++c)
    FGrid->setColumnWidth(c, widths[static_cast<size_t>(c)]);
  if (readOnly && state.MultiSelectChecked && MultiSelectEnabled(state.Source)) {
    const int rows = std::max(1, FGrid->viewport()->height() /
                                     std::max(1, FGrid->verticalHeader()->defaultSectionSize()));
    FitColumnWidths(*FGrid, *model, std::max(0, model->CurrentRow()), rows, false);
  }
}

void TfmOrvane::SourceError(const std::string& text) {
  ReportError(text);
}

}  // namespace orvane
