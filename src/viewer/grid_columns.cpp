/*
 * Sets up the grid's columns after a dataset opens: number display formats and auto-increment
 * read-only flags on the fields, and pixel widths derived from font metrics. AverageCharWidth
 * gives the per-character unit that DefaultColumnWidth, NarrowWideColumns and the minimum in
 * FitColumnWidths scale by. FitColumnWidths measures titles and row texts through the model and
 * writes the widths straight into the view.
 */
#include "viewer/grid_columns.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>

#include "dataset/field_types.h"
#include "viewer/grid_model.h"

namespace orvane {
namespace {

constexpr int kCellMargin = 8;
constexpr int kTitlePadding = 5;
constexpr int kGridLineWidth = 1;
constexpr int kMinimumChars = 7;
constexpr int kFitBase = 37;
constexpr int kWideFieldChars = 64;

}  // namespace

// Auto-increment fields are set in both directions, so applying again with readOnly false unlocks
// them; float, BCD and currency fields that are not TNumericField objects are skipped by the cast.
void ApplyNumberFormats(TDataSet& dataSet, bool readOnly) {
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField& field = dataSet.Fields(i);
    switch (field.DataType()) {
      case TFieldType::ftAutoInc:
        field.SetReadOnly(readOnly);
        break;
      case TFieldType::ftFloat:
      case TFieldType::ftBCD:
      case TFieldType::ftCurrency:
        if (auto* number = dynamic_cast<TNumericField*>(&field))
          number->SetDisplayFormat(kGridNumberFormat);
        break;
      default:
        break;
    }
  }
}

int AverageCharWidth(const QFontMetrics& metrics) {
  static const QString letters = QStringLiteral(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
      "\u0410\u0411\u0412\u0413\u0414\u0415\u0401\u0416\u0417\u0418\u0419\u041A\u041B\u041C"
      "\u041D\u041E\u041F\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427\u0428\u0429\u042A"
      "\u042B\u042C\u042D\u042E\u042F"
      "\u0430\u0431\u0432\u0433\u0434\u0435\u0451\u0436\u0437\u0438\u0439\u043A\u043B\u043C"
      "\u043D\u043E\u043F\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u0449\u044A"
      "\u044B\u044C\u044D\u044E\u044F");
  // The string holds 52 Latin and 66 Cyrillic characters, 118 in all, so the quotient is the mean
  // advance; the floor of 1 keeps widths built on it above zero.
  return std::max(1, metrics.horizontalAdvance(letters) / 118);
}

int DefaultColumnWidth(int displayChars, int titleWidth, int averageCharWidth) {
  // With 10 characters at 7 px the text gives 70 and a 50 px title gives 55; the larger, 70, plus
  // the margin of 8 gives 78.
  return std::max(displayChars * averageCharWidth, titleWidth + kTitlePadding) + kCellMargin;
}

std::vector<int> NarrowWideColumns(std::vector<int> widths, const std::vector<int>& fieldSizes,
                                   int averageCharWidth, int gridColSize) {
  // Only indices present in both vectors are checked; widths past the end of fieldSizes stay as
  // passed in.
  for (size_t i = 0; i < widths.size() && i < fieldSizes.size(); ++i)
    if (fieldSizes[i] > kWideFieldChars) widths[i] = averageCharWidth * gridColSize;
  return widths;
}

int FitColumnWidths(QTableView& view, TDataSetGridModel& model, int firstRow, int rows,
                    bool growOnly) {
  const QFontMetrics cells(view.font());
  const QFontMetrics titles(view.horizontalHeader()->font());
  const int minimum = kMinimumChars * AverageCharWidth(cells);
  const int columns = model.columnCount();
  std::vector<int> widths(static_cast<size_t>(columns), 0);
  for (int c = 0; c < columns; ++c) {
    if (view.isColumnHidden(c)) continue;
    widths[static_cast<size_t>(c)] =
        titles.horizontalAdvance(model.headerData(c, Qt::Horizontal).toString()) + kTitlePadding;
  }
  // A negative firstRow starts at 0 and rows past the model's end are not read; rows not yet
  // cached are fetched by model.data, which may move the dataset.
  const int last = std::min(model.rowCount(), std::max(0, firstRow) + rows);
  for (int r = std::max(0, firstRow); r < last; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (view.isColumnHidden(c)) continue;
      const QString text = model.data(model.index(r, c)).toString();
      widths[static_cast<size_t>(c)] =
          std::max(widths[static_cast<size_t>(c)], cells.horizontalAdvance(text));
    }
  }
  int total = kFitBase;
  for (int c = 0; c < columns; ++c) {
    if (view.isColumnHidden(c)) continue;
    // Hidden columns keep 0 and add nothing to the total; a column left wider under growOnly still
    // adds its own current width.
    const int wanted = std::max(minimum, widths[static_cast<size_t>(c)] + kGridLineWidth + 8);
    if (!growOnly || view.columnWidth(c) < wanted) view.setColumnWidth(c, wanted);
    total += view.columnWidth(c);
  }
  return total;
}

}  // namespace orvane
