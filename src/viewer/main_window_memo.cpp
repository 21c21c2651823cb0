// The main window's side of the memo-field editor beside the SQL editor: which field it shows,
// when it is visible, and posting or cancelling what was typed in it (memo_field_editor.h).

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>

#include "viewer/grid_model.h"
#include "viewer/main_window.h"
#include "viewer/memo_field_editor.h"

namespace orvane {

// After every open, refresh and move: the editor shows a memo field of the open data set while
// the SQL panel is shown, and follows the grid's current record and column.
void TfmOrvane::UpdateMemoField() {
  TDataSetGridModel* model = FOpener->GridModel();
  const TWindowState state = WindowState();
  TField* field = nullptr;
  if (state.SqlPanelChecked && state.Source.DataSetOpen && model != nullptr &&
      model->DataSet() != nullptr && model->DataSet()->Active())
    field = ChooseMemoField(*model, model->ColumnField(FGrid->currentIndex().column()),
                            FMemoEditor->BoundField());
  FMemoEditor->Bind(model, field, DataSetReadOnly(state));
  if (FMemoField->isHidden() && field != nullptr) {
    // A splitter gives a widget that was hidden no room: it comes back at its own width.
    FMemoField->show();
    const int total = FBlobSplit->width();
    const int memo = std::min(total / 2, FMemoField->sizeHint().width());
    FBlobSplit->setSizes({total - memo, memo});
  }
  FMemoField->setVisible(field != nullptr);
}

// Leaving the editor posts the typed text; Esc drops it and Ctrl+Enter posts it at once.
bool TfmOrvane::MemoFieldEvent(QEvent* event) {
  if (FClosing) return false;
  if (event->type() == QEvent::FocusOut && FMemoEditor->Modified()) {
    RunCommand([this] { FMemoEditor->Post(); });
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Escape && FMemoEditor->Modified()) {
    FMemoEditor->Cancel();
    return true;
  }
  if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
      key->modifiers() == Qt::ControlModifier) {
    RunCommand([this] { FMemoEditor->Post(); });
    return true;
  }
  return SharedKey(key);
}

}  // namespace orvane
