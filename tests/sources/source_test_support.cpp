/*
 * Turns a dataset's fields and records into strings, and compares a reader's records with those of
 * an exported source, field by field. RowTexts and ExpectSameRecords move the cursors themselves
 * from First to Eof, so a caller's position is lost and the datasets end at Eof. The expected
 * texts and numbers come from ExportValueText with PlainSettings, the same settings the tests
 * export with, so both sides spell values alike. Fields are matched by position: the source's
 * exportable fields, in order, against the read-back fields.
 */
#include "sources/source_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

// Starts at First and leaves the dataset at Eof; without markNull a null field shows as whatever
// AsString gives for it.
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

// Any byte below 0x20 other than tab, CR and LF counts, so "a\r\nb" is text while a value holding
// "\x01" is binary; bytes of 0x80 and above, as in UTF-8, never count.
bool IsBinaryText(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') return true;
  return false;
}

void ExpectSameRecords(TDataSet& source, TDataSet& readBack, bool withBinary) {
  const std::vector<TField*> fields =
      withBinary ? XmlExportableFields(source) : ExportableFields(source);
  // An ASSERT in this helper only returns from it; the calling test goes on after a failure here.
  ASSERT_EQ(static_cast<int>(fields.size()), readBack.FieldCount());
  readBack.First();
  for (source.First(); !source.Eof(); source.Next(), readBack.Next()) {
    ASSERT_FALSE(readBack.Eof());
    for (size_t i = 0; i < fields.size(); ++i) {
      const TField& ours = *fields[i];
      const TField& theirs = readBack.Fields(static_cast<int>(i));
      // HasFailure also sees failures from before this call in the running test, so any earlier
      // failure ends the comparison at once.
      if (::testing::Test::HasFailure()) return;  // the first difference is the one to read
      SCOPED_TRACE(ours.FieldName() + " in record " + std::to_string(source.RecNo()));
      switch (theirs.DataType()) {
        case TFieldType::ftString:
        case TFieldType::ftWideString:
        case TFieldType::ftMemo:
        case TFieldType::ftWideMemo: {
          const std::string text =
              ExportValueText(ours, TExportValueStyle::Text, PlainSettings(), false).Text;
          if (!IsBinaryText(text)) {
            EXPECT_EQ(theirs.AsString(), text);
          }
          break;
        }
        case TFieldType::ftBoolean:
          EXPECT_EQ(theirs.IsNull(), ours.IsNull());
          // AsBoolean is compared even for nulls, so both readers must give the same value for a
          // null field.
          EXPECT_EQ(theirs.AsBoolean(), ours.AsBoolean());
          break;
        case TFieldType::ftBlob:
          // Binary values travel in base64 and come back byte for byte.
          EXPECT_EQ(theirs.IsNull(), ours.IsNull());
          if (!ours.IsNull()) {
            EXPECT_EQ(theirs.Value().Text(), ours.Value().Text());
          }
          break;
        default:
          EXPECT_EQ(theirs.IsNull(), ours.IsNull());
          if (ours.IsNull()) break;
          if (FieldTypeValueKind(theirs.DataType()) == TValueKind::vkDateTime) {
            // Date-times travel as whole seconds in every text form.
            EXPECT_NEAR(theirs.AsFloat(), ours.AsFloat(), 1.0001 / 86400);
          } else {
            // Numbers travel as the field's text (its decimals), which is what comes back.
            const std::string text =
                ExportValueText(ours, TExportValueStyle::Text, PlainSettings(), false).Text;
            // The number is parsed back from the exported text, for example "12.50" gives 12.5.
            // The tolerance grows with the size of the number: it is 1e-9 up to a magnitude of 1
            // and 1e-3 at 1e6.
            const double expected = std::strtod(text.c_str(), nullptr);
            // NaN never compares equal, so a NaN is checked as NaN on both sides.
            if (std::isnan(expected)) {
              EXPECT_TRUE(std::isnan(theirs.AsFloat()));
            } else {
              EXPECT_NEAR(theirs.AsFloat(), expected, 1e-9 * std::max(1.0, std::abs(expected)));
            }
          }
      }
    }
  }
  // Fails when the read-back dataset has records beyond the source's.
  EXPECT_TRUE(readBack.Eof());
}

}  // namespace orvane::test
