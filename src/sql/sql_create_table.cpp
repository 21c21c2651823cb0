/*
 * Turns SQLite's column declarations into Visual FoxPro field lines "NAME;T;length;decimals",
 * adding ";N" for nullable columns, and rewrites CREATE TABLE text for the temporary pass.
 * FieldLine tests substrings of the upper-cased type in a fixed order, and the first hit decides,
 * so BIGINT is caught before INT and DATETIME before DATE.
 */
#include "sql/sql_create_table.h"

#include <cctype>
#include <regex>

#include "engine/core/text.h"
#include "sql/sql_value.h"

namespace orvane {
namespace {

constexpr int kMaxCharLength = 254;
constexpr int kMaxNumericLength = 20;
constexpr size_t kMaxFieldName = 10;

bool Has(const std::string& type, const char* part) {
  return type.find(part) != std::string::npos;
}

// The numbers in parentheses of a declared type: "DECIMAL(10, 2)" gives 10 and 2; -1 when
// missing.
void TypeSizes(const std::string& type, int& first, int& second) {
  // Only the first parenthesized group counts, and its digits are cut to 6 so that stoi cannot
  // overflow. Example: "NUMERIC( 12 , 3 )" gives 12 and 3, and "VARCHAR(40)" gives 40 and -1.
  static const std::regex sizes(R"(\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))");
  std::smatch m;
  first = second = -1;
  if (!std::regex_search(type, m, sizes)) return;
  first = std::stoi(m[1].str().substr(0, 6));
  if (m[2].matched) second = std::stoi(m[2].str().substr(0, 6));
}

// Example: Line("PRICE", 'N', 10, 2) gives "PRICE;N;10;2".
std::string Line(const std::string& name, char type, int length, int decimals) {
  return name + ";" + std::string(1, type) + ";" + std::to_string(length) + ";" +
         std::to_string(decimals);
}

[[noreturn]] void Refuse(const TSqlColumnDecl& column, const std::string& why) {
  throw ESqlError("Column " + column.Name + ": " + why);
}

std::string FieldLine(const TSqlColumnDecl& column) {
  const std::string name = UpperText(column.Name);
  static const std::regex fieldName("[A-Z][A-Z0-9_]*");
  if (!std::regex_match(name, fieldName))
    Refuse(column, "a field name has letters, digits and '_' and starts with a letter");
  if (name.size() > kMaxFieldName) Refuse(column, "a field name has at most 10 characters");
  const std::string type = UpperText(TrimSpaces(column.Type));
  int size = -1, scale = -1;
  TypeSizes(type, size, scale);
  if (type.empty()) return Line(name, 'C', kMaxCharLength, 0);
  if (Has(type, "CLOB") || Has(type, "MEMO")) return Line(name, 'M', 10, 0);
  // A size of -1 means no size was written and gives C(254); VARCHAR(300) becomes a memo.
  if (Has(type, "CHAR") || Has(type, "TEXT") || Has(type, "STRING")) {
    if (size == 0) Refuse(column, "a character field holds at least 1 character");
    if (size > kMaxCharLength) return Line(name, 'M', 10, 0);
    return Line(name, 'C', size < 0 ? kMaxCharLength : size, 0);
  }
  if (Has(type, "BIGINT") || Has(type, "INT8")) return Line(name, 'N', kMaxNumericLength, 0);
  // This is reached only after BIGINT and INT8 have failed, so INTEGER, SMALLINT, TINYINT and any
  // other type containing INT become the 4-byte I.
  if (Has(type, "INT")) return Line(name, 'I', 4, 0);
  if (Has(type, "DEC") || Has(type, "NUM")) {
    if (size < 0) return Line(name, 'N', kMaxNumericLength, 6);
    if (scale < 0) scale = 0;
    // The scale must leave room for the point and a leading digit. DECIMAL(10,2) passes, but
    // DECIMAL(5,4) fails because 4 > 3.
    if (size < 1 || size > kMaxNumericLength || (scale > 0 && scale > size - 2))
      Refuse(column, "a numeric field has 1 to 20 digits and up to width - 2 decimals");
    return Line(name, 'N', size, scale);
  }
  if (Has(type, "REAL") || Has(type, "FLOA") || Has(type, "DOUB")) return Line(name, 'B', 8, 6);
  if (Has(type, "MONEY") || Has(type, "CURRENCY")) return Line(name, 'Y', 8, 4);
  if (Has(type, "DATETIME") || Has(type, "TIMESTAMP")) return Line(name, 'T', 8, 0);
  if (Has(type, "DATE")) return Line(name, 'D', 8, 0);
  // BIT counts only as the whole type, not as part of a longer one.
  if (Has(type, "BOOL") || Has(type, "LOGICAL") || type == "BIT") return Line(name, 'L', 1, 0);
  if (Has(type, "BLOB") || Has(type, "BINARY")) return Line(name, 'W', 4, 0);
  Refuse(column, "no field type holds " + column.Type);
}

}  // namespace

std::vector<std::string> FieldLinesOfColumns(const std::vector<TSqlColumnDecl>& columns) {
  std::vector<std::string> lines;
  for (const TSqlColumnDecl& column : columns)
    lines.push_back(FieldLine(column) + (column.NotNull ? "" : ";N"));
  return lines;
}

std::string TemporaryCreateStatement(const std::string& statement) {
  static const std::regex create(R"(^\s*CREATE\s+TABLE\s)", std::regex::icase);
  std::smatch m;
  if (!std::regex_search(statement, m, create))
    throw ESqlError("Only CREATE TABLE makes a table of the folder");
  // TEMP goes into the first white space after the first word. Example: "  create table t(a)"
  // becomes "  create TEMP table t(a)".
  const size_t after = statement.find_first_of(" \t\r\n", statement.find_first_not_of(" \t\r\n"));
  return statement.substr(0, after) + " TEMP" + statement.substr(after);
}

bool SaysIfNotExists(const std::string& statement) {
  static const std::regex ifNotExists(R"(^\s*CREATE\s+TABLE\s+IF\s+NOT\s+EXISTS\s)",
                                      std::regex::icase);
  return std::regex_search(statement, ifNotExists);
}

}  // namespace orvane
