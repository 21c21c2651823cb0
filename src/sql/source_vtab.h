#pragma once
// The SQLite virtual-table module "textsource": the delimited text files of a TSqlFolder (.CSV
// and .TAB, read as their SCHEMA.INI section says) as read-only tables, named as the text driver
// names them ("sales#csv" for sales.csv; in double quotes in SQL). The table is given by its
// position in the folder's list of text files (CREATE VIRTUAL TABLE ... USING textsource(2)), so
// that no path passes through SQL text. Each cursor reads the file anew, from its first row;
// every condition is left to SQLite. Writes fail with "Text tables are read-only".
//
// Column types from the reader's field types: text, integer (the integer types), real (float,
// currency, BCD), dates as 'yyyy-mm-dd' and date-times as 'yyyy-mm-dd hh:mm:ss' text, logicals
// as 0/1, blobs as blobs; a value the reader has not is NULL.

#include <string>

struct sqlite3;

namespace orvane {

class TSqlFolder;

// Registers the module on db; folder must outlive the connection.
void RegisterSourceModule(sqlite3* db, TSqlFolder& folder);

// The table name of a text file of the folder: the file name with every "." made "#".
std::string SourceTableName(const std::string& fileName);

}  // namespace orvane
