#pragma once
// TStoredRowsDataSet: the base of the readers that parse their whole file once while opening
// and keep its rows as texts in a TRowStore (XML data packets, ADO XML, HTML tables). Each
// record read converts its row's texts to the values of the field types the reader defined.
//
// A text that does not convert raises "<file>: row <n>, column <name>: <reason>" when its
// record is read; the dataset stays open.

#include <optional>
#include <string_view>
#include <vector>

#include "sources/row_store.h"
#include "sources/source_dataset.h"

namespace orvane {

class TStoredRowsDataSet : public TSourceDataSet {
 protected:
  TRowStore& Rows() { return FRows; }
  int64_t RowCount() const override { return FRows.Count(); }
  void ReadRow(int64_t row, std::vector<TValue>& values) override;
  // Descendants that keep more call this from their own CloseSource.
  void CloseSource() noexcept override { FRows.Clear(); }

  // The value of text in column (0-based field definition); false when it is none, with the
  // reason in reason.
  virtual bool ConvertCell(size_t column, std::string_view text, TValue& value,
                           std::string& reason) = 0;

 private:
  TRowStore FRows;
  std::vector<std::optional<std::string_view>> FCells;
};

}  // namespace orvane
