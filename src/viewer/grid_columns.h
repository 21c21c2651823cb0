#pragma once
// The grid's column rules after a source opens: number display formats, and column widths
// (default, narrowed for wide text fields, or fitted to the rows shown).

#include <QFontMetrics>
#include <vector>

#include "dataset/dataset.h"

class QTableView;

namespace orvane {

class TDataSetGridModel;

// Every floating-point, BCD and currency field shows "##################.####"; every
// auto-increment field is read-only exactly when the dataset is.
inline constexpr const char* kGridNumberFormat = "##################.####";
void ApplyNumberFormats(TDataSet& dataSet, bool readOnly);

// The pixel width of the 26 Latin letters in both cases followed by the 33 Cyrillic letters in
// both cases, divided by 118 (at least 1).
int AverageCharWidth(const QFontMetrics& metrics);

// A column's width in pixels without any rule applied: its field's display width in average
// characters or its title, whichever is wider, plus the cell margins.
int DefaultColumnWidth(int displayChars, int titleWidth, int averageCharWidth);

// Widths after open for a read-only source when Multi Select is off: fields longer than 64
// characters get averageCharWidth * gridColSize; other columns keep `widths`.
std::vector<int> NarrowWideColumns(std::vector<int> widths, const std::vector<int>& fieldSizes,
                                   int averageCharWidth, int gridColSize);

// Fitted widths: for each column the widest of its title (+5) and the display texts of up to
// `rows` rows from `firstRow`, plus the grid line and 8 pixels, at least 7 average characters.
// `growOnly` keeps columns that are already wider. Answers 37 + the sum of the widths.
int FitColumnWidths(QTableView& view, TDataSetGridModel& model, int firstRow, int rows,
                    bool growOnly);

}  // namespace orvane
