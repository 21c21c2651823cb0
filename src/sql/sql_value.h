#pragma once
// The values that cross between SQLite and the dataset, and how a field of an xBase table
// looks in SQL.
//
// Column classes, by the field's DBF type letter and dataset type:
//   class      DBF types                       SQL value
//   Text       C (and V), M memo               TEXT, UTF-8 as the dataset decodes it
//   Integer    I, N and F without decimals     INTEGER
//   Real       N and F with decimals, B double, REAL
//              Y currency
//   Date       D                               TEXT 'yyyy-mm-dd'
//   DateTime   T                               TEXT 'yyyy-mm-dd hh:mm:ss'
//   Logical    L                               INTEGER 0 or 1
//   Blob       G, binary memos (B, Q, W)       BLOB
// NULL is a blank N, F, D, T or L field and a memo without a block (what Visual FoxPro stores
// in a null-able field that holds null, too). A blank C field is the empty text, as xBase
// programs see it.
//
// Writing checks that the value fits the field: a C field takes at most its length in
// characters, an N or F field a number that its width and decimals can write, an I field a
// 32-bit integer, a D or T field a date of the years 1 to 9999 in the forms above. A value that
// does not fit raises ESqlError naming the field; xBase programs would cut it silently, but a
// statement must not store something other than what it says.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvane {

class TField;
class TxbTable;

// SQLite's message, or ours in SQLite's place.
class ESqlError : public std::runtime_error {
 public:
  explicit ESqlError(const std::string& message) : std::runtime_error(message) {}
};

enum class TSqlValueKind : uint8_t { Null, Integer, Real, Text, Blob };

struct TSqlValue {
  TSqlValueKind Kind = TSqlValueKind::Null;
  int64_t Integer = 0;
  double Real = 0;
  std::string Bytes;  // Text (UTF-8) and Blob

  static TSqlValue OfInteger(int64_t v) { return {TSqlValueKind::Integer, v, 0, {}}; }
  static TSqlValue OfReal(double v) { return {TSqlValueKind::Real, 0, v, {}}; }
  static TSqlValue OfText(std::string v) { return {TSqlValueKind::Text, 0, 0, std::move(v)}; }
  static TSqlValue OfBlob(std::string v) { return {TSqlValueKind::Blob, 0, 0, std::move(v)}; }
  bool IsNull() const { return Kind == TSqlValueKind::Null; }
};

enum class TSqlColumnClass : uint8_t { Text, Integer, Real, Date, DateTime, Logical, Blob };

struct TSqlColumn {
  std::string Name;  // the field name
  TSqlColumnClass Class = TSqlColumnClass::Text;
  char Type = 'C';  // DBF type letter
  int Length = 0;   // field length (characters for C)
  int Decimals = 0;
  bool Nullable = false;  // the table keeps a Visual FoxPro null flag for the field
  int FieldIndex = 0;     // position among the dataset's fields
  int Offset = -1;        // in the record image, for numbers read straight from their text
};

// The column description of field of an open table.
TSqlColumn DescribeColumn(TxbTable& table, const TField& field);
// The declared type SQLite sees: TEXT, INTEGER, REAL, DATE, DATETIME, BOOLEAN, BLOB.
const char* DeclaredType(TSqlColumnClass columnClass);

// The column's value in the table's active record as SQL sees it.
TSqlValue ReadColumn(TxbTable& table, const TSqlColumn& column);
// Stores value into field (edit or insert state). Raises ESqlError when it does not fit.
void WriteColumn(const TSqlColumn& column, TField& field, const TSqlValue& value);

// 'yyyy-mm-dd' and 'yyyy-mm-dd hh:mm:ss' of a date serial; "" for no date.
std::string SqlDateText(double serial);
std::string SqlDateTimeText(double serial);
// Reads 'yyyy-mm-dd', optionally followed by ' ' or 'T' and hh:mm[:ss[.fff]], into a date
// serial; false for any other text or an impossible date.
bool ParseSqlDateTime(const std::string& text, double& serial);

}  // namespace orvane
