#include "sources/source_test_support.h"

#include "dataset/dataset.h"

namespace orvane::test {

std::vector<std::string> FieldSignature(TDataSet& dataSet) {
  std::vector<std::string> result;
  for (int i = 0; i < dataSet.FieldCount(); ++i)
    result.push_back(dataSet.Fields(i).FieldName() + ":" +
                     FieldTypeName(dataSet.Fields(i).DataType()));
  return result;
}

std::vector<std::vector<std::string>> RowTexts(TDataSet& dataSet, bool markNull) {
  std::vector<std::vector<std::string>> rows;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
    std::vector<std::string> row;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
      const TField& field = dataSet.Fields(i);
      row.push_back(markNull && field.IsNull() ? "<null>" : field.AsString());
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace orvane::test
