/*
 * Runs a statement on a folder and turns its result into a read-only in-memory dataset. OpenQuery
 * clears the kept names and rows, lets TSqlFolder::Run fill them through a sink, derives one field
 * definition per column from the collected values, and then opens. InternalOpen then appends the
 * kept rows, converted to those field types. The types depend on the data, so the rows must be
 * collected before DefineFields runs, and the fields defined before Open.
 */
#include "sql/sql_query.h"

#include <algorithm>
#include <limits>

#include "sql/sql_folder.h"

namespace orvane {
namespace {

// Writes straight into the query's own vectors by reference, so it must not outlive them; Row
// copies each row it receives.
class TCollectSink : public TSqlRowSink {
 public:
  TCollectSink(std::vector<std::string>& names, std::vector<std::vector<TSqlValue>>& rows)
      : FNames(names), FRows(rows) {}
  void Columns(const std::vector<std::string>& names) override { FNames = names; }
  void Row(const std::vector<TSqlValue>& values) override { FRows.push_back(values); }

 private:
  std::vector<std::string>& FNames;
  std::vector<std::vector<TSqlValue>>& FRows;
};

bool FitsInt32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): the two bytes of "é" count
// as one character.
int Utf8Length(const std::string& text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The text that string cells store and that widths are measured on: integers in decimal, reals as
// the dataset formats them, and text and blobs as their bytes.
std::string TextOf(const TSqlValue& v) {
  switch (v.Kind) {
    case TSqlValueKind::Integer:
      return std::to_string(v.Integer);
    case TSqlValueKind::Real:
      return TValue(v.Real).AsText();
    default:
      return v.Bytes;
  }
}

}  // namespace

TSqlQuery::~TSqlQuery() {
  Close();
}

void TSqlQuery::OpenQuery(TSqlFolder& folder, const std::string& statement) {
  FNames.clear();
  FRows.clear();
  TCollectSink sink(FNames, FRows);
  folder.Run(statement, &sink);
  DefineFields();
  Open();
}

void TSqlQuery::DefineFields() {
  FieldDefs().Clear();
  for (size_t c = 0; c < FNames.size(); ++c) {
    // Each flag drops on the first non-null value that breaks it, and NULLs are skipped so they
    // never decide the type. Values 3 and 2.5 clear ints at 2.5 but keep numbers, so the column
    // becomes ftFloat; 3000000000 clears ints as well.
    bool ints = true, numbers = true, blobs = true, any = false;
    int width = 1;
    for (const auto& row : FRows) {
      const TSqlValue& v = row[c];
      if (v.IsNull()) continue;
      any = true;
      ints = ints && v.Kind == TSqlValueKind::Integer && FitsInt32(v.Integer);
      numbers = numbers && (v.Kind == TSqlValueKind::Integer || v.Kind == TSqlValueKind::Real);
      blobs = blobs && v.Kind == TSqlValueKind::Blob;
      width = std::max(width, Utf8Length(TextOf(v)));
    }
    // Result columns may repeat a name ("SELECT a.X, b.X"); the dataset needs them unique.
    std::string name = FNames[c];
    while (FieldDefs().IndexOf(name) >= 0) name += "_";
    const TFieldType type = !any      ? TFieldType::ftString
                            : ints    ? TFieldType::ftInteger
                            : numbers ? TFieldType::ftFloat
                            : blobs   ? TFieldType::ftBlob
                                      : TFieldType::ftString;
    // Only string fields get a size: 'abc' and 12345 in one column make an ftString of width 5.
    FieldDefs().Add(name, type, type == TFieldType::ftString ? width : 0);
  }
}

void TSqlQuery::InternalOpen() {
  TMemDataSet::InternalOpen();
  for (const auto& row : FRows) {
    std::vector<TValue> values;
    for (size_t c = 0; c < row.size(); ++c) {
      const TSqlValue& v = row[c];
      const TFieldType type = FieldDefs()[static_cast<int>(c)].DataType;
      if (v.IsNull())
        values.emplace_back();
      else if (type == TFieldType::ftInteger)
        values.emplace_back(v.Integer);
      else if (type == TFieldType::ftFloat)
        values.emplace_back(v.Kind == TSqlValueKind::Integer ? static_cast<double>(v.Integer)
                                                             : v.Real);
      else
        values.emplace_back(TextOf(v));
    }
    AppendRow(std::move(values));
  }
}

}  // namespace orvane
