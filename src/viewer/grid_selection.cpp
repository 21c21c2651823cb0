/*
 * Reads a Qt item selection as row bands and whole-row runs by sweeping only the edges of its
 * rectangles, never each row, and builds the texts that Copy takes of cells and records. Rects
 * clips each range to the grid's columns. SelectionBands sorts their top and bottom edges and asks
 * ColumnsAt which columns each stretch between two edges holds. WholeSelectedRows keeps only the
 * bands that span all columns, and RowsIn counts them.
 */
#include "viewer/grid_selection.h"

#include <QItemSelection>
#include <algorithm>

#include "dataset/dataset.h"
#include "dataset/field.h"
#include "viewer/memo_text.h"

namespace orvane {
namespace {

// A selection range clipped to the grid's columns; Top..Bottom and Left..Right are both inclusive.
struct TRect {
  int Top, Bottom, Left, Right;
};

std::vector<TRect> Rects(const QItemSelection& selection, int columnCount) {
  std::vector<TRect> rects;
  for (const QItemSelectionRange& range : selection) {
    if (!range.isValid()) continue;
    // A range reaching past the last column is cut at columnCount - 1; a range lying wholly past
    // it ends with left > right and is dropped.
    const int right = std::min(range.right(), columnCount - 1);
    if (range.left() > right) continue;
    rects.push_back({range.top(), range.bottom(), std::max(0, range.left()), right});
  }
  return rects;
}

// The columns selected in row of rects, ascending.
std::vector<int> ColumnsAt(const std::vector<TRect>& rects, int row, int columnCount) {
  // One mark per column, so a column covered by overlapping rectangles counts once and the result
  // comes out ascending without sorting.
  std::vector<bool> on(static_cast<size_t>(columnCount), false);
  for (const TRect& r : rects)
    if (r.Top <= row && row <= r.Bottom)
      for (int c = r.Left; c <= r.Right; ++c) on[static_cast<size_t>(c)] = true;
  std::vector<int> columns;
  for (int c = 0; c < columnCount; ++c)
    if (on[static_cast<size_t>(c)]) columns.push_back(c);
  return columns;
}

}  // namespace

// Between two consecutive edges (a top, or a bottom + 1) the rectangles covering a row stay the
// same, and so do its columns: one band per stretch, neighbours with equal columns merged.
std::vector<TSelectionBand> SelectionBands(const QItemSelection& selection, int columnCount) {
  std::vector<TSelectionBand> bands;
  if (columnCount <= 0) return bands;
  const std::vector<TRect> rects = Rects(selection, columnCount);
  std::vector<int> edges;
  for (const TRect& r : rects) {
    edges.push_back(r.Top);
    // Bottom + 1 is the first row after the rectangle. Example: rows 2..4 and 3..7 give edges 2,
    // 3, 5, 8 and the stretches 2..2, 3..4 and 5..7.
    edges.push_back(r.Bottom + 1);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // The last edge only closes the final stretch and starts none.
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    std::vector<int> columns = ColumnsAt(rects, edges[i], columnCount);
    // A stretch lying in a gap between rectangles has no columns and makes no band.
    if (columns.empty()) continue;
    const TRowRun rows{edges[i], edges[i + 1] - 1};
    // Example: rectangles at rows 2..4 and 5..7, both over columns 0..1, make one band 2..7.
    if (!bands.empty() && bands.back().Rows.Last + 1 == rows.First &&
        bands.back().Columns == columns) {
      bands.back().Rows.Last = rows.Last;
      continue;
    }
    bands.push_back({rows, std::move(columns)});
  }
  return bands;
}

std::vector<TRowRun> WholeSelectedRows(const QItemSelection& selection, int columnCount) {
  std::vector<TRowRun> runs;
  for (const TSelectionBand& band : SelectionBands(selection, columnCount)) {
    // The size equals columnCount only when ColumnsAt marked every column from 0 to columnCount -
    // 1.
    if (static_cast<int>(band.Columns.size()) != columnCount) continue;
    if (!runs.empty() && runs.back().Last + 1 == band.Rows.First)
      runs.back().Last = band.Rows.Last;
    else
      runs.push_back(band.Rows);
  }
  return runs;
}

long long RowsIn(const std::vector<TRowRun>& runs) {
  long long count = 0;
  for (const TRowRun& run : runs) count += run.Last - run.First + 1;
  return count;
}

QString ClipboardCell(const QString& text) {
  // Text holding none of the four characters goes out unchanged. Otherwise a"b becomes "a""b",
  // with its quote doubled and the whole text wrapped in quotes.
  if (!text.contains('\t') && !text.contains('\n') && !text.contains('\r') && !text.contains('"'))
    return text;
  QString quoted = text;
  quoted.replace('"', "\"\"");
  return '"' + quoted + '"';
}

std::string CellCopyText(const TField& field) {
  return IsMemoOrBlobType(field.DataType()) ? field.AsString() : field.DisplayText();
}

std::string RecordCopyText(const TDataSet& dataSet) {
  std::string text;
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    const TField& field = dataSet.Fields(i);
    if (!field.Visible() || IsMemoOrBlobType(field.DataType())) continue;
    // Each field adds its text and one blank; the trailing blank is cut below, and the result is
    // empty when no field qualifies.
    text += field.DisplayText() + " ";
  }
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace orvane
