#include "sources/source_test_support.h"

#include <gtest/gtest.h>

#include "../export/export_fixture.h"
#include "dataset/dataset.h"
#include "export/export_values.h"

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

void ExpectSameRecords(TDataSet& source, TDataSet& readBack) {
  const std::vector<TField*> fields = ExportableFields(source);
  ASSERT_EQ(static_cast<int>(fields.size()), readBack.FieldCount());
  readBack.First();
  for (source.First(); !source.Eof(); source.Next(), readBack.Next()) {
    ASSERT_FALSE(readBack.Eof());
    for (size_t i = 0; i < fields.size(); ++i) {
      const TField& ours = *fields[i];
      const TField& theirs = readBack.Fields(static_cast<int>(i));
      SCOPED_TRACE(ours.FieldName() + " in record " + std::to_string(source.RecNo()));
      switch (theirs.DataType()) {
        case TFieldType::ftString:
        case TFieldType::ftWideString:
        case TFieldType::ftMemo:
        case TFieldType::ftWideMemo:
          EXPECT_EQ(theirs.AsString(),
                    ExportValueText(ours, TExportValueStyle::Text, PlainSettings(), false).Text);
          break;
        case TFieldType::ftBoolean:
          EXPECT_EQ(theirs.IsNull(), ours.IsNull());
          EXPECT_EQ(theirs.AsBoolean(), ours.AsBoolean());
          break;
        default:
          EXPECT_EQ(theirs.IsNull(), ours.IsNull());
          if (!ours.IsNull()) {
            EXPECT_NEAR(theirs.AsFloat(), ours.AsFloat(), 1e-9);
          }
      }
    }
  }
  EXPECT_TRUE(readBack.Eof());
}

}  // namespace orvane::test
