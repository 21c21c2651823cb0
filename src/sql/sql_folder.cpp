/*
 * Serves a folder through one in-memory SQLite connection. Each .dbf file is an xbase virtual
 * table named after the file without its extension, and each .csv or .tab file is a textsource
 * table; both are created with their index in the sorted FFiles or FSources. An authorizer refuses
 * creating or dropping virtual tables and catches CREATE TABLE in main while Run prepares it, so
 * that CreateFolderTable can make the table as a new file instead. Refresh closes the connection
 * and scans again, so the indexes always follow the current lists.
 */
#include "sql/sql_folder.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "dataset/table_create.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/text.h"
#include "sql/source_vtab.h"
#include "sql/sql_create_table.h"
#include "sql/xbase_vtab.h"

namespace orvane {
namespace {

bool IsDbfFile(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_regular_file(ec)) return false;
  const std::string name = entry.path().filename().string();
  // A name that is just ".dbf" is not taken, and the extension matches in any case.
  return name.size() > 4 && UpperText(name.substr(name.size() - 4)) == ".DBF";
}

bool IsTextFile(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_regular_file(ec)) return false;
  const std::string name = entry.path().filename().string();
  const std::string ext = name.size() > 4 ? UpperText(name.substr(name.size() - 4)) : "";
  return ext == ".CSV" || ext == ".TAB";
}

// Judges what follows the one prepared statement: only white space and semicolons may remain.
bool IsBlankOrSemicolons(const char* text) {
  for (; *text != 0; ++text)
    if (*text != ';' && std::isspace(static_cast<unsigned char>(*text)) == 0) return false;
  return true;
}

TSqlValue ColumnValue(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return TSqlValue::OfInteger(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
      return TSqlValue::OfReal(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return TSqlValue::OfText(
          std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, i))));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
      const auto size = static_cast<size_t>(sqlite3_column_bytes(stmt, i));
      // SQLite gives a null pointer for a zero-length blob, and that pointer must not reach the
      // string constructor.
      return TSqlValue::OfBlob(bytes == nullptr ? std::string() : std::string(bytes, size));
    }
    default:
      return TSqlValue();
  }
}

namespace fs = std::filesystem;

// A new, empty Visual FoxPro table of the folder with the fields of the lines.
void CreateDbfFile(const std::string& folder, const std::string& file,
                   const std::vector<std::string>& lines) {
  TxbTable table;
  table.SetDatabaseName(folder);
  table.SetTableName(file);
  TxbTableCreate create;
  create.DbfTable = &table;
  create.DbfType = TCreateDbfType::VFP3;
  create.CodePage = AnsiCodePage();
  create.AutoOverwrite = false;
  create.CreateFields = lines;
  try {
    // Other exceptions are rewrapped so that callers of Run only ever see ESqlError.
    if (!create.Execute()) throw ESqlError("Cannot create the table file " + folder + file);
  } catch (const ESqlError&) {
    throw;
  } catch (const std::exception& e) {
    throw ESqlError(e.what());
  }
  table.Close();
}

// Removes a table file made by CREATE TABLE and its memo file.
void RemoveTableFiles(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  // Both memo spellings are tried because the file system may be case-sensitive; errors are
  // ignored through ec.
  for (const char* memo : {".fpt", ".FPT"}) fs::remove(fs::path(path).replace_extension(memo), ec);
}

// Finalizes the statement on every path.
struct TStatementGuard {
  sqlite3_stmt* Stmt = nullptr;
  ~TStatementGuard() { sqlite3_finalize(Stmt); }
};

}  // namespace

std::string QuoteSqlName(const std::string& name) {
  // A name stays bare only if it is non-empty, starts with no digit, holds only letters, digits
  // and '_', and is no keyword. Any other name is double-quoted with its inner quotes doubled:
  // ORDER gives "ORDER", and a"b gives "a""b".
  bool plain = !name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) == 0;
  for (unsigned char c : name)
    if (std::isalnum(c) == 0 && c != '_') plain = false;
  if (plain && sqlite3_keyword_check(name.c_str(), static_cast<int>(name.size())) == 0) return name;
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

TSqlFolder::TSqlFolder(std::string folder) : FFolder(std::move(folder)) {
  if (FFolder.empty()) FFolder = ".";
  // Paths are made as FFolder + file, so the folder must end in '/'; an empty folder means the
  // current one.
  if (FFolder.back() != '/') FFolder += '/';
  Connect();
}

TSqlFolder::~TSqlFolder() {
  Disconnect();
}

std::vector<std::string> TSqlFolder::TableNames() const {
  std::vector<std::string> names;
  for (const TFileEntry& f : FFiles) names.push_back(f.Name);
  return names;
}

void TSqlFolder::Refresh() {
  Disconnect();
  Connect();
}

void TSqlFolder::ScanFolder() {
  FFiles.clear();
  FSources.clear();
  std::error_code ec;
  std::filesystem::directory_iterator it(FFolder, ec), end;
  if (ec) throw ESqlError("Cannot read the folder " + FFolder + ": " + ec.message());
  std::vector<std::string> files;
  // An error while iterating ends the scan, keeping the entries read so far.
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    if (IsDbfFile(*it)) files.push_back(it->path().filename().string());
    if (IsTextFile(*it))
      FSources.push_back({it->path().string(), SourceTableName(it->path().filename().string())});
  }
  // Sorting fixes each table's index, and the module arguments in Connect refer to that index.
  std::sort(files.begin(), files.end());
  std::sort(FSources.begin(), FSources.end(),
            [](const TFileEntry& a, const TFileEntry& b) { return a.Name < b.Name; });
  // File names that differ only in case would give one table name twice; the first wins.
  std::set<std::string> seen;
  for (const std::string& file : files) {
    std::string name = file.substr(0, file.size() - 4);
    // Example: SALES.DBF sorts before Sales.dbf, so it becomes table SALES and Sales.dbf is
    // skipped.
    if (!seen.insert(UpperText(name)).second) continue;
    FFiles.push_back({FFolder + file, std::move(name)});
  }
}

void TSqlFolder::Connect() {
  ScanFolder();
  if (sqlite3_open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // A failed open can still leave a handle, which Disconnect closes; no handle at all means
    // memory ran out.
    const std::string message = FDb != nullptr ? sqlite3_errmsg(FDb) : "out of memory";
    Disconnect();
    throw ESqlError(message);
  }
  try {
    RegisterXbaseModule(FDb, *this);
    // Unlike a text file below, a .dbf that the xbase module refuses fails the whole connection.
    for (size_t i = 0; i < FFiles.size(); ++i)
      Exec("CREATE VIRTUAL TABLE " + QuoteSqlName(FFiles[i].Name) + " USING xbase(" +
           std::to_string(i) + ")");
    RegisterSourceModule(FDb, *this);
    for (size_t i = 0; i < FSources.size(); ++i) {
      try {
        Exec("CREATE VIRTUAL TABLE " + QuoteSqlName(FSources[i].Name) + " USING textsource(" +
             std::to_string(i) + ")");
      } catch (const ESqlError&) {  // a file the text reader cannot read is no table
      }
    }
    // The authorizer is installed only after the folder's tables exist, since it refuses every
    // CREATE VIRTUAL TABLE.
    sqlite3_set_authorizer(FDb, &TSqlFolder::Authorize, this);
  } catch (...) {
    Disconnect();
    throw;
  }
}

void TSqlFolder::Disconnect() noexcept {
  // sqlite3_close_v2 accepts a null handle, so Disconnect may run twice or after a failed open.
  sqlite3_close_v2(FDb);
  FDb = nullptr;
}

int TSqlFolder::Authorize(void* self, int action, const char* name, const char*, const char* schema,
                          const char*) {
  auto& folder = *static_cast<TSqlFolder*>(self);
  // A CREATE TABLE outside main passes through to SQLite.
  const bool main = schema != nullptr && std::string_view(schema) == "main";
  // The denial makes sqlite3_prepare_v2 fail, and the name recorded here tells Run to make a
  // folder table instead of reporting an error.
  if (action == SQLITE_CREATE_TABLE && main) {
    // Made as a file of the folder by Run (CreateFolderTable), not in SQLite's own schema.
    folder.FCreateName = name != nullptr ? name : "";
    folder.FDenied = "CREATE TABLE";
  } else if (action == SQLITE_CREATE_VTABLE)
    folder.FDenied = "The tables of the folder are made from its files";
  else if (action == SQLITE_DROP_VTABLE)
    folder.FDenied = "Tables of the folder cannot be dropped through SQL";
  else
    return SQLITE_OK;
  return SQLITE_DENY;
}

void TSqlFolder::Exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : sqlite3_errmsg(FDb);
    sqlite3_free(error);
    throw ESqlError(message);
  }
}

TSqlOutcome TSqlFolder::Run(std::string_view statement, TSqlRowSink* sink) {
  if (FDb == nullptr) throw ESqlError("The folder is not open");
  TStatementGuard guard;
  const char* tail = nullptr;
  const std::string text(statement);
  // Authorize fills these during prepare, so each statement starts with them empty.
  FDenied.clear();
  FCreateName.clear();
  if (sqlite3_prepare_v2(FDb, text.c_str(), static_cast<int>(text.size()), &guard.Stmt, &tail) !=
      SQLITE_OK) {
    if (!FCreateName.empty()) return CreateFolderTable(text, FCreateName);
    throw ESqlError(FDenied.empty() ? std::string(sqlite3_errmsg(FDb)) : FDenied);
  }
  if (guard.Stmt == nullptr) throw ESqlError("The statement is empty");
  if (tail != nullptr && !IsBlankOrSemicolons(tail))
    throw ESqlError("Only one statement can be run at a time");
  TSqlOutcome outcome;
  const int columns = sqlite3_column_count(guard.Stmt);
  outcome.ReturnedRows = columns > 0;
  if (sink != nullptr && columns > 0) {
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i) names.emplace_back(sqlite3_column_name(guard.Stmt, i));
    sink->Columns(names);
  }
  std::vector<TSqlValue> row(static_cast<size_t>(columns));
  int rc = SQLITE_ROW;
  // Without a sink the rows are still stepped, so that the statement runs to its end.
  while ((rc = sqlite3_step(guard.Stmt)) == SQLITE_ROW) {
    if (sink == nullptr) continue;
    for (int i = 0; i < columns; ++i) row[static_cast<size_t>(i)] = ColumnValue(guard.Stmt, i);
    sink->Row(row);
  }
  if (rc != SQLITE_DONE) throw ESqlError(sqlite3_errmsg(FDb));
  outcome.Changes = sqlite3_changes64(FDb);
  // sqlite3_changes64 keeps the count of the last INSERT, UPDATE or DELETE, so a read-only query
  // reports 0 instead of a stale number.
  if (outcome.ReturnedRows && sqlite3_stmt_readonly(guard.Stmt) != 0) outcome.Changes = 0;
  return outcome;
}

// The new table is made as a temporary table first, so that SQLite reads the column list (and
// the rows of CREATE ... AS SELECT); then as a file of the folder with those columns, which
// gets the rows. A failure removes the new file: the folder is as it was.
TSqlOutcome TSqlFolder::CreateFolderTable(const std::string& statement, const std::string& name) {
  const TSqlOutcome outcome = MakeFolderTable(statement, name);
  // AddFolderTable put the new file last in FFiles, and the rebuild gives it its sorted place.
  Refresh();  // the tables in the order of their files again
  return outcome;
}

TSqlOutcome TSqlFolder::MakeFolderTable(const std::string& statement, const std::string& name) {
  // Names compare without case, as in ScanFolder. With Sales.dbf present, CREATE TABLE sales
  // fails, or returns an empty outcome under IF NOT EXISTS.
  for (const TFileEntry& f : FFiles) {
    if (UpperText(f.Name) != UpperText(name)) continue;
    if (SaysIfNotExists(statement)) return TSqlOutcome{};
    throw ESqlError("table " + name + " already exists");
  }
  const std::string path = FFolder + name + ".dbf";
  std::error_code ec;
  // The name becomes part of the path, so a '/', a leading dot or an existing file refuses it.
  if (name.empty() || name.find('/') != std::string::npos || name.front() == '.' ||
      fs::exists(path, ec))
    throw ESqlError("Cannot create the table file " + path);
  {
    // Authorize lets this temp CREATE through, so SQLite makes the table and, for CREATE ... AS
    // SELECT, also fills it.
    const std::string create = TemporaryCreateStatement(statement);
    TStatementGuard temporary;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(FDb, create.c_str(), static_cast<int>(create.size()), &temporary.Stmt,
                           &tail) != SQLITE_OK)
      throw ESqlError(sqlite3_errmsg(FDb));
    if (tail != nullptr && !IsBlankOrSemicolons(tail))
      throw ESqlError("Only one statement can be run at a time");
    if (sqlite3_step(temporary.Stmt) != SQLITE_DONE) throw ESqlError(sqlite3_errmsg(FDb));
  }
  const std::string temp = "temp." + QuoteSqlName(name);
  // Drops the temporary table on every way out from here, as long as the connection is open.
  struct TDropTemp {
    TSqlFolder& Folder;
    std::string Table;
    ~TDropTemp() {
      if (Folder.FDb != nullptr)
        sqlite3_exec(Folder.FDb, ("DROP TABLE IF EXISTS " + Table).c_str(), nullptr, nullptr,
                     nullptr);
    }
  } dropTemp{*this, temp};
  std::vector<TSqlColumnDecl> columns;
  {
    TStatementGuard info;
    const std::string pragma = "PRAGMA temp.table_info(" + QuoteSqlName(name) + ")";
    // table_info gives the name in column 1, the declared type in column 2 (NULL when none) and
    // the NOT NULL flag in column 3.
    if (sqlite3_prepare_v2(FDb, pragma.c_str(), -1, &info.Stmt, nullptr) != SQLITE_OK)
      throw ESqlError(sqlite3_errmsg(FDb));
    while (sqlite3_step(info.Stmt) == SQLITE_ROW) {
      const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info.Stmt, 2));
      columns.push_back({reinterpret_cast<const char*>(sqlite3_column_text(info.Stmt, 1)),
                         type != nullptr ? type : "", sqlite3_column_int(info.Stmt, 3) != 0});
    }
  }
  // The file is written only after FieldLinesOfColumns has accepted every column, so a refused
  // type leaves no file behind.
  CreateDbfFile(FFolder, name + ".dbf", FieldLinesOfColumns(columns));
  TSqlOutcome outcome;
  try {
    AddFolderTable(path, name);
    // Copies the temp table's rows through the new xbase table into the file. A plain CREATE
    // copies none, so Changes is 0.
    Exec("INSERT INTO main." + QuoteSqlName(name) + " SELECT * FROM " + temp);
    outcome.Changes = sqlite3_changes64(FDb);
  } catch (...) {
    // The connection lets go of the new file before it is removed; the folder is read again.
    Disconnect();
    RemoveTableFiles(path);
    try {
      Connect();
    } catch (const std::exception&) {  // the statement's own error is the one to report
    }
    // Rethrows the statement's own error even when reconnecting failed. In that case FDb stays
    // null and Run reports that the folder is not open.
    throw;
  }
  return outcome;
}

void TSqlFolder::AddFolderTable(const std::string& path, const std::string& name) {
  FFiles.push_back({path, name});
  // The authorizer is off for this one statement, since it denies every CREATE VIRTUAL TABLE. On
  // failure FFiles is undone so that the indexes stay in step.
  sqlite3_set_authorizer(FDb, nullptr, nullptr);
  try {
    Exec("CREATE VIRTUAL TABLE main." + QuoteSqlName(name) + " USING xbase(" +
         std::to_string(FFiles.size() - 1) + ")");
  } catch (...) {
    FFiles.pop_back();
    sqlite3_set_authorizer(FDb, &TSqlFolder::Authorize, this);
    throw;
  }
  sqlite3_set_authorizer(FDb, &TSqlFolder::Authorize, this);
}

}  // namespace orvane
