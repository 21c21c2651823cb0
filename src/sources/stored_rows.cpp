/*
 * ReadRow decodes a stored row into reused views and converts each non-null text with the reader's
 * ConvertCell.
 */
#include "sources/stored_rows.h"

namespace orvane {

void TStoredRowsDataSet::ReadRow(int64_t row, std::vector<TValue>& values) {
  FCells.resize(values.size());
  FRows.Read(row, FCells);
  std::string reason;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!FCells[i]) continue;
    if (!ConvertCell(i, *FCells[i], values[i], reason))
      RaiseRowError(FileName(), row + 1, FieldDefs()[static_cast<int>(i)].Name, reason);
  }
}

}  // namespace orvane
