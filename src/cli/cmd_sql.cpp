/*
 * sql: runs one statement on a folder of xBase tables through TSqlFolder and hands any result to a
 * row sink chosen by --json. TCsvSink writes the column names as a CSV header line and each row as
 * a CSV line. TJsonSink keeps the JSON-quoted names and writes one object per row. After Run,
 * standard output is flushed, and when no rows came back the change count is written to standard
 * error.
 */
#include <iostream>

#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/field_text.h"
#include "sql/sql_folder.h"

namespace orvane::cli {

const char* const kSqlHelp =
    "Usage: orvanedbf-cli sql DIR STATEMENT [--json]\n"
    "\n"
    "Runs one SQL statement (SQLite's dialect) on the xBase tables of the folder DIR. Each DBF\n"
    "file is a table named by its base name; its columns are the fields, and the hidden columns\n"
    "_RECNO (the record number) and _DELETED (1 for a deleted record) can be named. Deleted\n"
    "records take part only when the statement names _DELETED. Dates are 'yyyy-mm-dd' texts,\n"
    "date-times 'yyyy-mm-dd hh:mm:ss', logical fields 0 or 1.\n"
    "\n"
    "A statement that returns rows prints them as CSV (UTF-8, a header line first; numbers as\n"
    "the shortest text that reads back, blobs as their length in bytes, NULL as an empty\n"
    "field). INSERT, UPDATE and DELETE write through the tables' indexes and memo files; DELETE\n"
    "marks records deleted. They print \"N rows changed\" on standard error. A statement that\n"
    "fails changes nothing and exits with 1 and SQLite's message.\n"
    "\n"
    "  --json   rows as JSON objects, one a line\n";

namespace {

// Maps a value to CSV text. NULL becomes an empty field, integers use to_string, reals use
// ShortestNumber (12.5 gives "12.5"), text passes through unchanged, and a blob of 3 bytes gives
// "3".
std::string CsvText(const TSqlValue& v) {
  switch (v.Kind) {
    case TSqlValueKind::Null:
      return std::string();
    case TSqlValueKind::Integer:
      return std::to_string(v.Integer);
    case TSqlValueKind::Real:
      return ShortestNumber(v.Real);
    case TSqlValueKind::Text:
      return v.Bytes;
    case TSqlValueKind::Blob:
      return std::to_string(v.Bytes.size());
  }
  // Reached only for a Kind outside the listed cases; such a value prints as an empty field.
  return std::string();
}

// Only NULL and text differ from CSV: null becomes the literal null and text becomes a JSON
// string. Integers, reals and blob lengths reuse the CSV text as bare JSON numbers.
std::string JsonText(const TSqlValue& v) {
  switch (v.Kind) {
    case TSqlValueKind::Null:
      return "null";
    case TSqlValueKind::Text:
      return JsonString(v.Bytes);
    default:
      return CsvText(v);
  }
}

class TCsvSink : public TSqlRowSink {
 public:
  void Columns(const std::vector<std::string>& names) override { WriteCsvRow(std::cout, names); }
  void Row(const std::vector<TSqlValue>& values) override {
    // FRow is a member and is cleared rather than rebuilt, so its storage is reused from row to
    // row.
    FRow.clear();
    for (const TSqlValue& v : values) FRow.push_back(CsvText(v));
    WriteCsvRow(std::cout, FRow);
  }

 private:
  std::vector<std::string> FRow;
};

class TJsonSink : public TSqlRowSink {
 public:
  void Columns(const std::vector<std::string>& names) override {
    // Names are escaped once here, so Row only concatenates. Row indexes FNames by value position,
    // so Columns must have supplied at least as many names as any row has values.
    FNames.clear();
    for (const std::string& n : names) FNames.push_back(JsonString(n));
  }
  void Row(const std::vector<TSqlValue>& values) override {
    std::string line = "{";
    for (size_t i = 0; i < values.size(); ++i)
      line += (i ? "," : "") + FNames[i] + ":" + JsonText(values[i]);
    std::cout << line << "}\n";
  }

 private:
  std::vector<std::string> FNames;
};

}  // namespace

int RunSql(const TGlobalOptions&, TArgs& args) {
  std::string dir, statement;
  // haveStatement marks that a STATEMENT was given even when it is an empty argument, so the
  // second word is never taken as DIR again.
  bool json = false, haveStatement = false;
  while (!args.Done()) {
    std::string a = args.Next();
    if (a == "--json")
      json = true;
    else if (a.size() > 1 && a[0] == '-' && a[1] == '-')
      throw EUsage("sql: unknown option " + a);
    else if (dir.empty())
      dir = a;
    else if (!haveStatement)
      statement = a, haveStatement = true;
    else
      throw EUsage("sql: give the statement as one argument (in quotes)");
  }
  if (dir.empty() || !haveStatement) throw EUsage("sql: DIR and STATEMENT are needed");
  TSqlFolder folder(dir);
  TCsvSink csv;
  TJsonSink jsonSink;
  // The cast gives both branches of the conditional the base pointer type, which the two unrelated
  // sink types would not share otherwise.
  TSqlRowSink* sink = json ? static_cast<TSqlRowSink*>(&jsonSink) : &csv;
  const TSqlOutcome outcome = folder.Run(statement, sink);
  // Flushing first keeps the rows ahead of the change count when standard output and standard
  // error go to the same place.
  std::cout.flush();
  // Statements that returned rows print no change count.
  if (!outcome.ReturnedRows) std::cerr << outcome.Changes << " rows changed\n";
  return 0;
}

}  // namespace orvane::cli
