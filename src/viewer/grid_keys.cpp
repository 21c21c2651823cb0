/*
 * Handles Enter and typed characters in the grid's cell editor. createEditor tags each editor with
 * its column, and eventFilter reads that column back to ask ColumnType for the field type and
 * passes single typed characters through TypedCellChar. Enter posts the cell and closes the editor
 * before OnEnter runs; EnterColumn computes the wrap-around column for such moves.
 */
#include "viewer/grid_keys.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "engine/core/locale.h"

namespace orvane {
namespace {

constexpr const char* kColumnProperty = "orvaneColumn";

}  // namespace

int EnterColumn(int column, int count, bool backwards) {
  if (count <= 0) return -1;
  // With count 5: backwards from 0, or from an out-of-range 7, gives 4; forwards from 4, or from
  // -1, gives 0.
  if (backwards) return column <= 0 || column >= count ? count - 1 : column - 1;
  return column < 0 || column + 1 >= count ? 0 : column + 1;
}

QChar TypedCellChar(TFieldType type, QChar typed, QChar dateSeparator, QChar timeSeparator) {
  const bool separator = typed == ',' || typed == '-' || typed == '/';
  switch (type) {
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
      return separator ? dateSeparator : typed;
    case TFieldType::ftTime:
      return separator ? timeSeparator : typed;
    case TFieldType::ftBoolean:
      return typed == '0' ? QChar('F') : typed == '1' ? QChar('T') : typed;
    default:
      return typed;
  }
}

QWidget* TGridCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (editor != nullptr) editor->setProperty(kColumnProperty, index.column());
  return editor;
}

bool TGridCellDelegate::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr || event->type() != QEvent::KeyPress)
    return QStyledItemDelegate::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // The keypad flag is masked out so keypad Enter is treated like the main Enter key.
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
      (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
    // Commit comes before close, and both before OnEnter, so the cell is posted before any move;
    // returning true keeps the default delegate from handling the key again.
    emit commitData(edit);
    emit closeEditor(edit, QAbstractItemDelegate::NoHint);
    if (OnEnter) OnEnter(mods == Qt::ShiftModifier);
    return true;
  }
  // An editor without the property reads as column 0.
  const int column = edit->property(kColumnProperty).toInt();
  if (key->text().size() == 1 && ColumnType) {
    const TxbLocale& locale = EngineLocale();
    const QChar typed = key->text().at(0);
    const QChar put = TypedCellChar(ColumnType(column), typed, QChar(locale.DateSeparator),
                                    QChar(locale.TimeSeparator));
    if (put != typed) {
      // insert replaces any selected text, as the typed key itself would.
      edit->insert(QString(put));
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace orvane
