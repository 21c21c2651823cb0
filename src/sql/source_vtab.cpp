/*
 * Implements the textsource callbacks over a TSourceDataSet taken from the folder's list of text
 * files. Connect opens the file once to learn its fields, records their types in TSourceVTab and
 * declares one column per field. Each cursor opens its own reader on its first Filter and numbers
 * the rows from 1; these numbers are the rowids. Column converts each value by the type recorded
 * at Connect, so the reader must give the same fields in the same order each time it opens the
 * file.
 */
#include "sql/source_vtab.h"

#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dataset/field.h"
#include "sources/source_kind.h"
#include "sql/sql_folder.h"
#include "sql/sql_value.h"

namespace orvane {
namespace {

// Types holds one field type per declared column, in column order; Column indexes it by SQLite's
// column number.
struct TSourceVTab : sqlite3_vtab {
  std::string Path;
  std::vector<TFieldType> Types;
};

// Row is the 1-based number of the current record and serves as the rowid; it stays 0 until Filter
// runs.
struct TSourceCursor : sqlite3_vtab_cursor {
  std::unique_ptr<TSourceDataSet> Data;
  sqlite3_int64 Row = 0;
};

TSourceVTab& VTab(sqlite3_vtab* v) {
  return *static_cast<TSourceVTab*>(v);
}
TSourceCursor& Cursor(sqlite3_vtab_cursor* c) {
  return *static_cast<TSourceCursor*>(c);
}

void SetError(sqlite3_vtab* vtab, const std::string& message) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("%s", message.c_str());
}

std::unique_ptr<TSourceDataSet> OpenSource(const std::string& path) {
  auto data = CreateSourceDataSet(SourceFileKindOfPath(path), path);
  data->Open();
  return data;
}

// The declared type only gives the column its affinity, because Column converts each value itself.
// Strings, memos and any type not listed become TEXT.
const char* DeclaredTypeOf(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
      return "INTEGER";
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftCurrency:
      return "REAL";
    case TFieldType::ftBoolean:
      return "BOOLEAN";
    case TFieldType::ftDate:
      return "DATE";
    case TFieldType::ftDateTime:
      return "DATETIME";
    case TFieldType::ftBlob:
      return "BLOB";
    default:
      return "TEXT";
  }
}

int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
            char** error) {
  auto& folder = *static_cast<TSqlFolder*>(aux);
  // SQLite passes the module, database and table names first, so argv[3] is the argument of USING
  // textsource(2), here 2. Without an argument the index is -1 and the table is refused.
  const long index = argc > 3 ? std::strtol(argv[3], nullptr, 10) : -1;
  if (index < 0 || static_cast<size_t>(index) >= folder.SourceCount()) {
    *error = sqlite3_mprintf("textsource: no such text file of the folder");
    return SQLITE_ERROR;
  }
  auto vtab = std::make_unique<TSourceVTab>();
  vtab->Path = folder.SourcePath(static_cast<size_t>(index));
  // SQLite ignores the table name in the declaration, so x serves. Each field adds its quoted name
  // and its type, as in CREATE TABLE x(ID INTEGER, "Order Date" DATE).
  std::string schema = "CREATE TABLE x(";
  try {
    auto data = OpenSource(vtab->Path);
    for (int i = 0; i < data->FieldCount(); ++i) {
      const TField& field = data->Fields(i);
      vtab->Types.push_back(field.DataType());
      schema += (i > 0 ? ", " : "") + QuoteSqlName(field.FieldName()) + " " +
                DeclaredTypeOf(field.DataType());
    }
  } catch (const std::exception& e) {
    *error = sqlite3_mprintf("%s", e.what());
    return SQLITE_ERROR;
  }
  // A table needs at least one column, so a file whose reader gives no fields is refused.
  if (vtab->Types.empty()) {
    *error = sqlite3_mprintf("textsource: the file has no columns");
    return SQLITE_ERROR;
  }
  const int rc = sqlite3_declare_vtab(db, (schema + ")").c_str());
  if (rc != SQLITE_OK) return rc;
  *out = vtab.release();
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* v) {
  delete &VTab(v);
  return SQLITE_OK;
}

int BestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  // No constraint is marked as used, so SQLite applies every condition itself over a full scan.
  info->estimatedCost = 1e6;
  return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = new TSourceCursor();
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* c) {
  delete &Cursor(c);
  return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**) {
  TSourceCursor& cursor = Cursor(c);
  try {
    // A later Filter on the same cursor, as for the inner side of a join, rewinds the reader the
    // cursor already has instead of opening the file again.
    if (!cursor.Data) cursor.Data = OpenSource(VTab(c->pVtab).Path);
    cursor.Data->First();
    cursor.Row = 1;
  } catch (const std::exception& e) {
    SetError(c->pVtab, e.what());
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* c) {
  TSourceCursor& cursor = Cursor(c);
  try {
    cursor.Data->Next();
    ++cursor.Row;
  } catch (const std::exception& e) {
    SetError(c->pVtab, e.what());
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* c) {
  const TSourceCursor& cursor = Cursor(c);
  // A cursor whose Filter failed or never ran has no reader and counts as being at its end.
  return !cursor.Data || cursor.Data->Eof() ? 1 : 0;
}

void ResultText(sqlite3_context* ctx, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since the string passed in is often a temporary.
  sqlite3_result_text64(ctx, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int Column(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i) {
  TSourceCursor& cursor = Cursor(c);
  try {
    const TValue value = cursor.Data->Fields(i).Value();
    if (value.IsNull()) {
      sqlite3_result_null(ctx);
      return SQLITE_OK;
    }
    switch (VTab(c->pVtab).Types[static_cast<size_t>(i)]) {
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger:
      case TFieldType::ftWord:
      case TFieldType::ftAutoInc:
        sqlite3_result_int64(ctx, value.AsInteger());
        break;
      case TFieldType::ftFloat:
      case TFieldType::ftBCD:
      case TFieldType::ftCurrency:
        sqlite3_result_double(ctx, value.AsFloat());
        break;
      case TFieldType::ftBoolean:
        sqlite3_result_int(ctx, value.AsBoolean() ? 1 : 0);
        break;
      case TFieldType::ftDate:
        ResultText(ctx, SqlDateText(value.AsDateTime()));
        break;
      case TFieldType::ftDateTime:
        ResultText(ctx, SqlDateTimeText(value.AsDateTime()));
        break;
      case TFieldType::ftBlob:
        sqlite3_result_blob64(ctx, value.Text().data(), value.Text().size(), SQLITE_TRANSIENT);
        break;
      default:
        ResultText(ctx, value.AsText());
        break;
    }
  } catch (const std::exception& e) {
    // A conversion error fails only this column read, through its result; the callback itself
    // still returns SQLITE_OK.
    sqlite3_result_error(ctx, e.what(), -1);
  }
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* c, sqlite3_int64* rowid) {
  *rowid = Cursor(c).Row;
  return SQLITE_OK;
}

int Update(sqlite3_vtab* v, int, sqlite3_value**, sqlite3_int64*) {
  SetError(v, "Text tables are read-only");
  // Every INSERT, UPDATE and DELETE comes here and is refused.
  return SQLITE_READONLY;
}

int Rename(sqlite3_vtab* v, const char*) {
  SetError(v, "Tables of the folder cannot be renamed through SQL");
  return SQLITE_ERROR;
}

sqlite3_module MakeModule() {
  sqlite3_module m{};
  m.iVersion = 1;
  // xCreate and xConnect share Connect, and xDestroy shares Disconnect, since a table keeps
  // nothing but its in-memory object.
  m.xCreate = Connect;
  m.xConnect = Connect;
  m.xBestIndex = BestIndex;
  m.xDisconnect = Disconnect;
  m.xDestroy = Disconnect;
  m.xOpen = Open;
  m.xClose = Close;
  m.xFilter = Filter;
  m.xNext = Next;
  m.xEof = Eof;
  m.xColumn = Column;
  m.xRowid = Rowid;
  m.xUpdate = Update;
  m.xRename = Rename;
  return m;
}

const sqlite3_module kModule = MakeModule();

}  // namespace

void RegisterSourceModule(sqlite3* db, TSqlFolder& folder) {
  // The folder becomes the aux pointer that Connect receives. No destructor is given, so the
  // module never frees it.
  const int rc = sqlite3_create_module_v2(db, "textsource", &kModule, &folder, nullptr);
  if (rc != SQLITE_OK) throw ESqlError(sqlite3_errmsg(db));
}

std::string SourceTableName(const std::string& fileName) {
  std::string name = fileName;
  for (char& c : name)
    if (c == '.') c = '#';
  return name;
}

}  // namespace orvane
