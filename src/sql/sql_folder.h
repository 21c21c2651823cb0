#pragma once
// TSqlFolder: SQL over the xBase tables of one folder. It owns one in-memory SQLite connection
// on which every DBF file of the folder is a table (xbase_vtab.h): the table is named by the
// file's base name, its columns are the fields (sql_value.h for the types) plus two hidden
// columns, "_RECNO" (the record number, also the rowid) and "_DELETED" (1 for a record marked
// deleted). Deleted records are left out unless the statement asks about _DELETED.
//
// SELECT reads through the dataset (TxbTable), using a tag of the production index for
// equality and range conditions on a field the tag keys on; INSERT, UPDATE and DELETE write
// through the dataset, so that field rules, auto-increment values, memo files and every open
// index stay right, and DELETE marks records deleted. A statement that fails changes nothing:
// each table keeps the old images of the records it changed until the statement (or the
// explicit transaction) commits. Inside BEGIN ... COMMIT a failed statement undoes only itself,
// ROLLBACK TO undoes what followed its savepoint and ROLLBACK the whole transaction.
//
// The folder's .CSV and .TAB files are read-only tables too (source_vtab.h), named "sales#csv"
// for sales.csv; a file the text reader cannot read is left out.
//
// Tables are opened shared, for each statement, so that the viewer and other programs can
// keep them open; a table that another program holds exclusively fails the statement with the
// engine's message. States: open (after construction) until destroyed; Refresh picks up tables
// created or removed in the folder since.
//
// The folder's tables are its files: CREATE TABLE makes a new file of the folder
// (sql_create_table.h for its fields; CREATE TABLE ... AS SELECT fills it), all or nothing. The
// statements that would change the folder's tables in SQLite alone (CREATE VIRTUAL TABLE, DROP
// TABLE and renames of a folder table) are refused with a message saying so, rather than seeming
// to change the folder. CREATE TEMP TABLE makes a table of this connection.
//
// Failures raise ESqlError with SQLite's message (or ours in its form).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/sql_value.h"

struct sqlite3;

namespace orvane {

// Receives the result of a statement that returns rows.
class TSqlRowSink {
 public:
  virtual ~TSqlRowSink() = default;
  // Once, before the first row: the names of the result columns.
  virtual void Columns(const std::vector<std::string>& names) = 0;
  virtual void Row(const std::vector<TSqlValue>& values) = 0;
};

// What running a statement did.
struct TSqlOutcome {
  bool ReturnedRows = false;  // the statement has result columns (a SELECT or a PRAGMA ...)
  int64_t Changes = 0;        // rows inserted, updated or deleted
};

class TSqlFolder {
 public:
  // Opens the connection and makes a table of every DBF file of folder. A table that cannot
  // be opened now (damaged, held exclusively) is still listed; statements that use it fail
  // with the reason. Raises ESqlError when the folder cannot be read.
  explicit TSqlFolder(std::string folder);
  ~TSqlFolder();
  TSqlFolder(const TSqlFolder&) = delete;
  TSqlFolder& operator=(const TSqlFolder&) = delete;

  // With a trailing '/'.
  const std::string& Folder() const { return FFolder; }
  // The table names, in the order of the file names.
  std::vector<std::string> TableNames() const;
  // Makes the tables again from the folder's files.
  void Refresh();

  // Runs one statement (a trailing ';' is allowed; a second statement is refused). Rows go to
  // sink when one is given.
  TSqlOutcome Run(std::string_view statement, TSqlRowSink* sink);

  // For the table module: the path of the i-th DBF file.
  const std::string& TablePath(size_t i) const { return FFiles.at(i).Path; }
  size_t TableCount() const { return FFiles.size(); }
  // For the text module (source_vtab.h): the path of the i-th .CSV or .TAB file.
  const std::string& SourcePath(size_t i) const { return FSources.at(i).Path; }
  size_t SourceCount() const { return FSources.size(); }

 private:
  struct TFileEntry {
    std::string Path;
    std::string Name;
  };
  void Connect();
  void Disconnect() noexcept;
  void ScanFolder();
  void Exec(const std::string& sql);
  TSqlOutcome CreateFolderTable(const std::string& statement, const std::string& name);
  TSqlOutcome MakeFolderTable(const std::string& statement, const std::string& name);
  void AddFolderTable(const std::string& path, const std::string& name);
  static int Authorize(void* self, int action, const char* name, const char* detail,
                       const char* schema, const char* trigger);

  std::string FFolder;
  std::vector<TFileEntry> FFiles;
  std::vector<TFileEntry> FSources;  // the text files, read-only tables named as source_vtab.h says
  sqlite3* FDb = nullptr;
  std::string FDenied;      // why the authorizer refused the statement being prepared
  std::string FCreateName;  // the table a refused CREATE TABLE of the folder names
};

// An identifier in double quotes when SQLite would not read it as a plain name.
std::string QuoteSqlName(const std::string& name);

}  // namespace orvane
