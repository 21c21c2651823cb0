#pragma once
// Helpers of the source reader tests: a dataset's fields and rows as texts, for comparing a
// reader's result with a table of expected values.

#include <string>
#include <vector>

namespace orvane {
class TDataSet;
}

namespace orvane::test {

// "NAME:Type" per field ("QTY:Integer"), in field order.
std::vector<std::string> FieldSignature(TDataSet& dataSet);
// Every record, each field's AsString ("" for null, "<null>" marked when markNull), from the
// first record on. Opens nothing; requires an open dataset.
std::vector<std::vector<std::string>> RowTexts(TDataSet& dataSet, bool markNull = false);
// Compares what a reader read back with the records of the exported source, field by field
// (the exportable fields, in order): texts and memos as the export spells them, numbers,
// Booleans and date-times by value (date-times to the second), nulls as nulls.
// Memo texts holding control characters (binary data in a text memo) are not compared: text
// formats do not promise to carry them.
// withBinary: the XML writers' fields, plain binary ones among them (XmlExportableFields).
void ExpectSameRecords(TDataSet& source, TDataSet& readBack, bool withBinary = false);
bool IsBinaryText(const std::string& text);

// The message of what fn raises, "" when it raises nothing.
template <typename F>
std::string ErrorOf(F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace orvane::test
