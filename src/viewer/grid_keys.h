#pragma once
// The grid's own keys, apart from the window's shared key handler: Enter moving along the
// record's columns, the characters typed into date, time and logical cells, and the cell
// editor that applies both while a cell is being edited.

#include <QChar>
#include <QStyledItemDelegate>
#include <functional>

#include "dataset/db_types.h"

namespace orvane {

// The column Enter (backwards: Shift+Enter) moves to among count columns: the next one, from
// the last to the first; the previous one, from the first to the last. -1 without columns.
int EnterColumn(int column, int count, bool backwards);

// The character that typing `typed` into a cell of type puts there: in a date or date-time
// cell ",", "-" and "/" give the date separator, in a time cell the time separator; in a
// logical cell "0" gives "F" and "1" gives "T". Any other character stays.
QChar TypedCellChar(TFieldType type, QChar typed, QChar dateSeparator, QChar timeSeparator);

// The grid's cell editor: a line edit whose typed characters go through TypedCellChar, and on
// which Enter (Shift+Enter) posts the cell and hands over to OnEnter.
class TGridCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TGridCellDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

  // The field type of a column (ftUnknown when none).
  std::function<TFieldType(int column)> ColumnType;
  // Enter was pressed in the editor of column after the cell was posted.
  std::function<void(bool backwards)> OnEnter;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orvane
