// The grid's own keys, looked at before the shared key handler: Enter and Shift+Enter move
// along the record's columns, Ins starts a new record (with a row of its own in an empty
// table). Tab, the arrows, Home, End, PgUp, PgDn and their Ctrl forms are the view's own
// moves; Esc drops an edit (main_window_keys.cpp).

#include <QKeyEvent>
#include <QTableView>

#include "controls/navigator.h"
#include "viewer/grid_keys.h"
#include "viewer/grid_model.h"
#include "viewer/main_window.h"

namespace orvane {

void TfmOrvane::ConnectGridKeys() {
  auto* delegate = new TGridCellDelegate(FGrid);
  delegate->ColumnType = [this](int column) {
    TDataSetGridModel* model = FOpener->GridModel();
    TField* field = model != nullptr ? model->ColumnField(column) : nullptr;
    return field != nullptr ? field->DataType() : TFieldType::ftUnknown;
  };
  delegate->OnEnter = [this](bool backwards) { MoveGridColumn(backwards); };
  FGrid->setItemDelegate(delegate);
}

bool TfmOrvane::GridKey(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
      (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
    MoveGridColumn(mods == Qt::ShiftModifier);
    return true;
  }
  if (key == Qt::Key_Insert && mods == Qt::NoModifier && FOpener->State().DataSetOpen) {
    RunCommand([this] { InsertFromGrid(); });
    return true;
  }
  return false;
}

// Enter: the next column of the same record, from the last to the first; Shift+Enter the
// previous one, from the first to the last.
void TfmOrvane::MoveGridColumn(bool backwards) {
  TDataSetGridModel* model = FOpener->GridModel();
  const QModelIndex current = FGrid->currentIndex();
  if (model == nullptr || !current.isValid()) return;
  const int column = EnterColumn(current.column(), model->columnCount(), backwards);
  FGrid->selectionModel()->setCurrentIndex(model->index(current.row(), column),
                                           QItemSelectionModel::ClearAndSelect);
}

// Ins: a new record in the current row's place, as the navigator's Insert makes it; the grid
// shows it in the current row until it is posted or cancelled (Esc).
void TfmOrvane::InsertFromGrid() {
  const TSourceState& s = FOpener->State();
  if (!s.DataSetOpen || s.Editing || DataSetReadOnly(WindowState())) return;
  FNav->ClickNormal(TxbNavigateBtn::xbInsert);
  FGrid->viewport()->update();
}

void TfmOrvane::ShowNewRecordRow(TDataSetGridModel& model) {
  if (model.ShowsNewRecordRow() || model.rowCount() > 0) return;
  model.ShowNewRecordRow();
  FSyncingGrid = true;
  FGrid->setCurrentIndex(model.index(0, std::max(0, FGrid->currentIndex().column())));
  FSyncingGrid = false;
}

}  // namespace orvane
