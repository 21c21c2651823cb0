// The grid's selection read as records and cell blocks, and the grid's own key rules.

#include "viewer/grid_selection.h"

#include <gtest/gtest.h>

#include <QAbstractTableModel>
#include <QItemSelection>

#include "viewer/grid_keys.h"

namespace orvane {
namespace {

// A model of any size that holds nothing.
class TEmptyModel : public QAbstractTableModel {
 public:
  // The size is fixed at construction and data() is empty for every cell, so these tests depend
  // only on the row and column counts that index() checks.
  TEmptyModel(int rows, int columns) : FRows(rows), FColumns(columns) {}
  int rowCount(const QModelIndex& = QModelIndex()) const override { return FRows; }
  int columnCount(const QModelIndex& = QModelIndex()) const override { return FColumns; }
  QVariant data(const QModelIndex&, int) const override { return {}; }

 private:
  int FRows, FColumns;
};

// An inclusive block of cells from (Top, Left) to (Bottom, Right), the same corners
// QItemSelection::select takes.
struct TRect {
  int Top, Left, Bottom, Right;
};

// One range is added per rectangle, in the given order; merging and sorting are left to the
// functions under test.
QItemSelection Select(QAbstractItemModel& model, std::initializer_list<TRect> rects) {
  QItemSelection selection;
  for (const TRect& r : rects)
    selection.select(model.index(r.Top, r.Left), model.index(r.Bottom, r.Right));
  return selection;
}

// A row counts only when all three columns are selected, possibly by several ranges together: in
// "columns side by side" column 0 of rows 0-9 plus columns 1-2 of rows 3-5 cover rows 3-5 fully,
// giving the run {3, 5}, while in "a column missing" column 1 is never covered and no run results.
TEST(GridSelectionTest, WholeRowsNeedEveryColumn) {
  TEmptyModel model(100, 3);
  struct TCase {
    const char* Name;
    std::initializer_list<TRect> Rects;
    std::vector<TRowRun> Rows;
  };
  // Runs {2..4} and {5..7} touch and come back as {2, 7}; ranges given out of order come back
  // sorted by row.
  const TCase cases[] = {
      {"nothing", {}, {}},
      {"one cell", {{4, 1, 4, 1}}, {}},
      {"two rows apart", {{2, 0, 2, 2}, {5, 0, 5, 2}}, {{2, 2}, {5, 5}}},
      {"touching runs merge", {{2, 0, 4, 2}, {5, 0, 7, 2}}, {{2, 7}}},
      {"overlapping runs merge", {{2, 0, 6, 2}, {4, 0, 9, 2}}, {{2, 9}}},
      // Column blocks that together cover every column of some rows.
      {"columns side by side", {{0, 0, 9, 0}, {3, 1, 5, 2}}, {{3, 5}}},
      {"a column missing", {{0, 0, 9, 0}, {3, 2, 5, 2}}, {}},
      {"out of order", {{50, 0, 60, 2}, {1, 0, 1, 2}}, {{1, 1}, {50, 60}}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(WholeSelectedRows(Select(model, c.Rects), 3), c.Rows) << c.Name;
}

// Rows with the same column set share a band. Rows 0 and 2 have {0} and row 1 has {0, 3}, so no
// neighbours match and three bands result; in the second check, rows 0-6 with columns 1-2 from two
// ranges form a single band.
TEST(GridSelectionTest, BandsKeepEachRowsColumns) {
  TEmptyModel model(10, 4);
  // Column 0 of rows 0-2 and the cell (1, 3): the three rows copy as three lines.
  const std::vector<TSelectionBand> bands =
      SelectionBands(Select(model, {{0, 0, 2, 0}, {1, 3, 1, 3}}), 4);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0].Rows, (TRowRun{0, 0}));
  EXPECT_EQ(bands[0].Columns, std::vector<int>{0});
  EXPECT_EQ(bands[1].Rows, (TRowRun{1, 1}));
  EXPECT_EQ(bands[1].Columns, (std::vector<int>{0, 3}));
  EXPECT_EQ(bands[2].Rows, (TRowRun{2, 2}));
  // Equal neighbours make one band.
  EXPECT_EQ(SelectionBands(Select(model, {{0, 1, 3, 2}, {4, 1, 6, 2}}), 4).size(), 1u);
}

// RowsIn adds up run lengths: 1999999 - 0 + 1 gives 2000000.
TEST(GridSelectionTest, AMillionSelectedRowsAreOneRun) {
  // The ranges are read, not the rows: a selection as Ctrl+A makes it on a big table.
  QItemSelection selection;
  TEmptyModel big(2000000, 2);
  selection.select(big.index(0, 0), big.index(1999999, 1));
  const std::vector<TRowRun> runs = WholeSelectedRows(selection, 2);
  EXPECT_EQ(runs, (std::vector<TRowRun>{{0, 1999999}}));
  EXPECT_EQ(RowsIn(runs), 2000000);
}

// A cell holding a tab, a line break or a double quote is wrapped in quotes with inner quotes
// doubled; any other text is copied as it is.
TEST(GridSelectionTest, ClipboardCellsAreQuotedOnlyWhenNeeded) {
  EXPECT_EQ(ClipboardCell("plain text"), QString("plain text"));
  EXPECT_EQ(ClipboardCell("a\tb"), QString("\"a\tb\""));
  EXPECT_EQ(ClipboardCell("two\r\nlines"), QString("\"two\r\nlines\""));
  EXPECT_EQ(ClipboardCell("say \"hi\""), QString("\"say \"\"hi\"\"\""));
}

// Arguments are the current column, the column count and backwards. From 3 of 4 forward wraps to
// 0, from 0 backwards wraps to 3, one column stays at 0, and no columns give -1.
TEST(GridKeysTest, EnterWrapsWithinTheRecord) {
  EXPECT_EQ(EnterColumn(0, 4, false), 1);
  EXPECT_EQ(EnterColumn(3, 4, false), 0);
  EXPECT_EQ(EnterColumn(0, 4, true), 3);
  EXPECT_EQ(EnterColumn(2, 4, true), 1);
  EXPECT_EQ(EnterColumn(0, 1, false), 0);
  EXPECT_EQ(EnterColumn(0, 0, false), -1);
}

// Date and date-time separators '/', '-' and ',' become the date separator passed in ('.'), '-' in
// a time becomes ':', and '0'/'1' in a boolean become 'F'/'T'. Every other character and type
// passes through unchanged.
TEST(GridKeysTest, TypedCharactersFollowTheFieldType) {
  struct TCase {
    TFieldType Type;
    char Typed;
    char Put;
  };
  const TCase cases[] = {
      {TFieldType::ftDate, '/', '.'},    {TFieldType::ftDate, '-', '.'},
      {TFieldType::ftDate, ',', '.'},    {TFieldType::ftDateTime, '/', '.'},
      {TFieldType::ftTime, '-', ':'},    {TFieldType::ftDate, '5', '5'},
      {TFieldType::ftBoolean, '0', 'F'}, {TFieldType::ftBoolean, '1', 'T'},
      {TFieldType::ftBoolean, 'y', 'y'}, {TFieldType::ftString, '/', '/'},
      {TFieldType::ftInteger, '-', '-'}, {TFieldType::ftString, '1', '1'},
  };
  // A failure names the field type and the typed character.
  for (const TCase& c : cases)
    EXPECT_EQ(TypedCellChar(c.Type, QChar(c.Typed), QChar('.'), QChar(':')), QChar(c.Put))
        << FieldTypeName(c.Type) << " '" << c.Typed << "'";
}

}  // namespace
}  // namespace orvane
