// The main window's shared key handler: keys of the grid, the memo-field editor, and the keys
// that the tree and the SQL editor leave unused.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>

#include "controls/navigator.h"
#include "dataset/xb_table.h"
#include "viewer/grid_model.h"
#include "viewer/main_window.h"

namespace orvane {
namespace {

// Maps the Qt key codes that DecideKey acts on to TKey. Every other key becomes TKey::Other,
// including letters and function keys not listed here. SharedKey still passes TKey::Other to
// DecideKey together with the modifiers.
TKey KeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_F7:
      return TKey::F7;
    case Qt::Key_F8:
      return TKey::F8;
    case Qt::Key_F9:
      return TKey::F9;
    case Qt::Key_C:
      return TKey::C;
    case Qt::Key_I:
      return TKey::I;
    case Qt::Key_J:
      return TKey::J;
    case Qt::Key_K:
      return TKey::K;
    case Qt::Key_O:
      return TKey::O;
    case Qt::Key_P:
      return TKey::P;
    case Qt::Key_T:
      return TKey::T;
    case Qt::Key_V:
      return TKey::V;
    case Qt::Key_W:
      return TKey::W;
    case Qt::Key_Y:
      return TKey::Y;
    case Qt::Key_Delete:
      return TKey::Delete;
    default:
      return TKey::Other;
  }
}

// Folds Qt's modifier flags into the kmShift, kmCtrl and kmAlt bits and drops the rest, such as
// Meta. For example, Ctrl+Shift gives kmShift|kmCtrl.
uint8_t ModifiersOf(const QKeyEvent* event) {
  Qt::KeyboardModifiers m = event->modifiers();
  return static_cast<uint8_t>((m & Qt::ShiftModifier ? kmShift : 0) |
                              (m & Qt::ControlModifier ? kmCtrl : 0) |
                              (m & Qt::AltModifier ? kmAlt : 0));
}

// A notice shown once by Ctrl+Shift+Alt+K, kept scrambled with a one-byte XOR.
constexpr unsigned char kNoticeKey = 0x5A;
// ShowNotice walks every byte of the array with a range-for, so the text needs no terminating zero
// byte.
constexpr unsigned char kNotice[] = {
    0x15, 0x28, 0x2C, 0x3B, 0x34, 0x3F, 0x1E, 0x18, 0x1C, 0x60, 0x7A, 0x2E,
    0x32, 0x3B, 0x34, 0x31, 0x7A, 0x23, 0x35, 0x2F, 0x7A, 0x3C, 0x35, 0x28,
    0x7A, 0x2F, 0x29, 0x33, 0x34, 0x3D, 0x7A, 0x33, 0x2E, 0x7B,
};

}  // namespace

// Gathers what DecideKey needs. Focus is set only for the four watched widgets and keeps
// TKeyContext's default for any other. Sort needs a current grid column that is not a memo or blob
// field, and Size needs multi-select; both also need an open data set with no edit in progress.
TKeyContext TfmOrvane::KeyContext() const {
  TKeyContext c;
  QWidget* focus = QApplication::focusWidget();
  if (focus == FTree) c.Focus = TKeyFocus::Tree;
  if (focus == FGrid) c.Focus = TKeyFocus::Grid;
  if (focus == FMemoField) c.Focus = TKeyFocus::MemoField;
  if (focus == FSqlMemo) c.Focus = TKeyFocus::SqlMemo;
  TWindowState state = WindowState();
  c.DataSetOpen = state.Source.DataSetOpen;
  // Writable implies open, so a closed data set never reports writable, whatever its read-only
  // state.
  c.DataSetWritable = c.DataSetOpen && !DataSetReadOnly(state);
  c.SortEnabled = c.DataSetOpen && !state.Source.Editing && GridScalarFieldSelected();
  c.SizeEnabled = c.DataSetOpen && !state.Source.Editing && MultiSelectEnabled(state.Source);
  const TxbTable* table = FOpener->EngineTable();
  // Only an active engine table allows the index-file commands; any other data set leaves this
  // false.
  c.IndexFilesAllowed = table != nullptr && table->Active();
  return c;
}

// A key with no action falls through to the navigator's Ctrl shortcuts, whose answer tells the
// event filter whether the key was consumed. A key with an action runs it through RunCommand and
// is always reported as consumed.
bool TfmOrvane::SharedKey(QKeyEvent* event) {
  TKeyAction action = DecideKey(KeyOf(event->key()), ModifiersOf(event), KeyContext());
  if (action == TKeyAction::None) return NavigatorKey(event);
  RunCommand([this, action] { RunKeyAction(action); });
  return true;
}

void TfmOrvane::RunKeyAction(TKeyAction action) {
  switch (action) {
    case TKeyAction::NavigatorFind:
      mnuFindClick();
      return;
    case TKeyAction::NavigatorPrint:
      // Print exports only while a data set is open at the moment the command runs; otherwise the
      // key does nothing.
      if (FOpener->State().DataSetOpen) mnuExportXLSClick();
      return;
    case TKeyAction::Sort:
      mnuSortClick();
      return;
    case TKeyAction::Size:
      mnuSizeClick();
      return;
    case TKeyAction::Options:
      mnuParametersClick();
      return;
    case TKeyAction::ClearSql:
      mnuSqlClearClick();
      return;
    case TKeyAction::CloseTwice:
      mnuCloseClick();
      mnuCloseClick();
      return;
    case TKeyAction::KeyboardTips:
      FDialogs->ShowInfo(FTexts.Message("xMsgCaption"),
                         DisplayText(FTexts.Message("ovKeyboardTips")));
      return;
    case TKeyAction::SelectIndexFiles:
      SelectIndexFiles();
      return;
    case TKeyAction::ToggleNonCompoundIdx:
      ToggleNonCompoundIndexes();
      return;
    case TKeyAction::DeleteConfirmed:
      DeleteRecord(true);
      return;
    case TKeyAction::DeleteUnconfirmed:
      DeleteRecord(false);
      return;
    case TKeyAction::CopyRecord:
      CopyRecord();
      return;
    case TKeyAction::Paste:
      PasteIntoGrid();
      return;
    case TKeyAction::Copy:
      mnuCopyClick();
      return;
    case TKeyAction::Notice:
      ShowNotice();
      return;
    case TKeyAction::None:
      return;
  }
}

// Flips DbfNonCompoundIdx between "1" and "0", so any value other than "1", including an unset
// one, becomes "1". Then everything is closed. If either step throws, the error is shown with its
// message, and a failed close leaves the new setting already written.
void TfmOrvane::ToggleNonCompoundIndexes() {
  try {
    FSettings->Write("DbfNonCompoundIdx", FSettings->Read("DbfNonCompoundIdx") == "1" ? "0" : "1");
    CloseEverything();
  } catch (const std::exception& e) {
    FDialogs->ShowError(FTexts.Message("ovShiftCtrlJError") + "\n" + e.what());
  }
}

// FNoticeShown is set before the dialog opens, so the notice appears at most once per window even
// if the key is pressed again.
void TfmOrvane::ShowNotice() {
  if (FNoticeShown) return;
  FNoticeShown = true;
  std::string text;
  for (unsigned char c : kNotice) text += static_cast<char>(c ^ kNoticeKey);
  FDialogs->ShowInfo(FTexts.Message("xMsgCaption"), text);
}

// Checks run in order: Esc during an edit in the grid, then the grid's and SQL editor's own keys,
// then memo-editor events of any type, then the shared keys. Returning true keeps the event from
// the watched widget.
bool TfmOrvane::eventFilter(QObject* watched, QEvent* event) {
  // Esc in the grid drops an edit that could not be posted.
  if (event->type() == QEvent::KeyPress && watched == FGrid &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && FOpener->State().Editing) {
    // Cancelling before the reload makes the model reload without the dropped record.
    FOpener->CancelEdit();
    // The row shown for a new record of an empty table goes with it.
    TDataSetGridModel* model = FOpener->GridModel();
    if (model != nullptr && model->ShowsNewRecordRow()) model->Reload();
    FGrid->viewport()->update();
    RefreshUserInterface(true);
    return true;
  }
  if (event->type() == QEvent::KeyPress && watched == FGrid &&
      GridKey(static_cast<QKeyEvent*>(event)))
    return true;
  if (event->type() == QEvent::KeyPress && watched == FSqlMemo &&
      SqlMemoKey(static_cast<QKeyEvent*>(event)))
    return true;
  // No KeyPress check here, because the memo editor's focus-out must also be seen so typed text
  // gets posted.
  if (watched == FMemoField && MemoFieldEvent(event)) return true;
  if (event->type() == QEvent::KeyPress && (watched == FGrid || watched == FSqlMemo)) {
    // SharedKey's false leaves an unhandled key to the grid or SQL editor itself.
    return SharedKey(static_cast<QKeyEvent*>(event));
  }
  if (watched == FBannerLabel && event->type() == QEvent::MouseButtonRelease) {
    RunCommand([this] { mnuInternetClick(); });
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace orvane
