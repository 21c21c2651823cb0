#pragma once
// The grid's multi-selection read as records. A selection is a set of cell rectangles (Qt's
// ranges): a row is "selected" as a record when every column of it is selected (a click on the
// row indicator, Ctrl+A, a drag over all columns); cells selected in only some columns form a
// block that Copy puts on the clipboard. Only the ranges are read, never every row, so a
// selection of millions of rows costs as much as one of a few.

#include <QString>
#include <string>
#include <vector>

class QItemSelection;

namespace orvane {

class TDataSet;
class TField;

// Consecutive rows, First and Last included.
struct TRowRun {
  int First = 0;
  int Last = -1;
  bool operator==(const TRowRun&) const = default;
};

// Rows First..Last all have the same selected columns (ascending).
struct TSelectionBand {
  TRowRun Rows;
  std::vector<int> Columns;
};

// The rows holding a selected cell, cut into bands of equal selected columns; ascending and
// disjoint. Columns at or past columnCount are ignored.
std::vector<TSelectionBand> SelectionBands(const QItemSelection& selection, int columnCount);

// The rows whose every one of columnCount columns is selected, as ascending, disjoint runs of
// which no two touch.
std::vector<TRowRun> WholeSelectedRows(const QItemSelection& selection, int columnCount);

// The number of rows of runs.
long long RowsIn(const std::vector<TRowRun>& runs);

// A cell of a block put on the clipboard, quoted as spreadsheets read it: a text holding a tab,
// a line break or a double quote goes in double quotes, its quotes doubled.
QString ClipboardCell(const QString& text);

// What Copy takes of a cell: a memo or blob whole, any other field as displayed.
std::string CellCopyText(const TField& field);
// What Shift+Ctrl+C takes of the current record: the display texts of the visible fields other
// than memos and blobs, in field order, separated by one blank.
std::string RecordCopyText(const TDataSet& dataSet);

}  // namespace orvane
