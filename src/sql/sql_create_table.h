#pragma once
// CREATE TABLE on a folder: the new table is a file of the folder, a Visual FoxPro free table
// (the flavour the folder's SQL drivers have always made), whose fields come from the declared
// column types:
//   CHAR(n), VARCHAR(n), TEXT(n), ... n <= 254   C(n)      the same without n     C(254)
//   ... n > 254, CLOB, MEMO                      M
//   INT, INTEGER, SMALLINT, ...                  I         BIGINT, INT8           N(20)
//   DECIMAL(p,s), NUMERIC(p,s), NUMBER(p,s)      N(p,s)    without (p,s), NUM     N(20,6)
//   REAL, FLOAT, DOUBLE                          B         MONEY, CURRENCY        Y
//   DATE  D     DATETIME, TIMESTAMP  T     BOOLEAN, BOOL, LOGICAL, BIT  L     BLOB  W
//   no type                                      C(254)
// A column without NOT NULL takes null values. Column names are the field names, upper-cased:
// letters, digits and '_', starting with a letter, at most 10 characters (nothing is cut).
// Any other type or name refuses the statement with a message naming the column.

#include <string>
#include <vector>

namespace orvane {

// A column as SQLite declares it (PRAGMA table_info).
struct TSqlColumnDecl {
  std::string Name;
  std::string Type;  // the declared type as written, "" for none
  bool NotNull = false;
};

// The field lines (table_create.h) of the columns; raises ESqlError for a column that no field
// can hold.
std::vector<std::string> FieldLinesOfColumns(const std::vector<TSqlColumnDecl>& columns);

// The statement as a CREATE TEMP TABLE (the same text with TEMP after its CREATE keyword);
// raises ESqlError when it does not start with CREATE TABLE.
std::string TemporaryCreateStatement(const std::string& statement);

// Whether a CREATE TABLE statement says IF NOT EXISTS.
bool SaysIfNotExists(const std::string& statement);

}  // namespace orvane
