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
