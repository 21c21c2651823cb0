/*
 * Implements the xbase SQLite virtual-table module over the DBF files of a TSqlFolder. Connect
 * opens the file once to learn its columns and the tags it can plan with. BestIndex encodes the
 * chosen plan in idxNum bits and in idxStr, the tag name; Filter decodes them to position a
 * read-only TxbTable owned by each cursor, and Next with SettleRow steps it. Writes go through
 * Update to one writer table per virtual table, opened lazily and closed at Commit or Rollback,
 * while TTableJournal keeps old record images that Rollback and RollbackTo write back. The hidden
 * _RECNO and _DELETED columns sit right after the field columns.
 */
#include "sql/xbase_vtab.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dataset/field.h"
#include "dataset/xb_table.h"
#include "engine/core/text.h"
#include "sql/handler_services.h"
#include "sql/sql_folder.h"
#include "sql/sql_value.h"
#include "sql/table_journal.h"

namespace orvane {
namespace {

// Plan bits of idxNum (xBestIndex -> xFilter).
constexpr int kPlanTag = 1;       // walk the tag named by idxStr
constexpr int kPlanEqual = 2;     // argv: the key
constexpr int kPlanLow = 4;       // argv: the low bound
constexpr int kPlanHigh = 8;      // argv: the high bound
constexpr int kPlanOrdered = 16;  // the walk delivers ORDER BY; blank numbers come first
constexpr int kPlanDeleted = 32;  // deleted records too
// BestIndex returns kPlanRecNo before any tag is planned, so it never comes with the tag bits;
// Filter and Next test it first.
constexpr int kPlanRecNo = 64;    // argv: one record number

// A tag that can answer conditions on one column.
struct TUsableTag {
  // Also handed to Filter as idxStr and matched against it there.
  std::string Name;
  // Index into Columns, which is also the SQLite column number, because DeclareSchema lists
  // Columns in order.
  int Column = 0;
  bool Ranges = false;  // key order is SQLite's order (numbers and dates of CDX tags)
};

// SQLite hands this pointer back as sqlite3_vtab*, which VTab casts to this type, so sqlite3_vtab
// must stay the base.
struct TXbVTab : sqlite3_vtab {
  TSqlFolder* Folder = nullptr;
  std::string Path;
  std::vector<TSqlColumn> Columns;
  std::vector<TUsableTag> Tags;
  std::string OpenError;  // why the table could not be opened when it was declared
  // Opened by Writer at the first change of a transaction and reset by Commit and Rollback;
  // reading cursors never use it.
  std::unique_ptr<TxbTable> Writer;
  TTableJournal Journal;
  // With 5 fields, _RECNO is column 5 and _DELETED is column 6, matching the order of
  // DeclareSchema.
  int RecNoColumn() const { return static_cast<int>(Columns.size()); }
  int DeletedColumn() const { return RecNoColumn() + 1; }
};

// Table is a separate read-only open of the file, so the cursors of one table move independently.
struct TXbCursor : sqlite3_vtab_cursor {
  std::unique_ptr<TxbTable> Table;
  // Starts true, so xEof reports the end until Filter positions the table.
  bool Done = true;
  // The idxNum of the last Filter; Next reads its kPlanRecNo bit.
  int Plan = 0;
  int NullColumn = -1;     // ordered walk of a numeric column: its blank values first
  bool NullPhase = false;  // walking the blank values (key 0) now
  bool ShowDeleted = false;
};

TXbVTab& VTab(sqlite3_vtab* v) {
  return *static_cast<TXbVTab*>(v);
}
TXbCursor& Cursor(sqlite3_vtab_cursor* c) {
  return *static_cast<TXbCursor*>(c);
}

// SQLite frees zErrMsg with sqlite3_free after reporting it, so the message must come from
// sqlite3_mprintf; any earlier message is freed first.
void SetError(sqlite3_vtab* vtab, const std::string& message) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("%s", message.c_str());
}

// The path splits at the last '/'. The folder keeps the slash and the rest is the file name; with
// no '/', npos plus one gives 0, so the whole path becomes the file name. Writers see deleted
// records so UPDATE and DELETE can reach any record number; Filter sets UseDeleted for readers.
std::unique_ptr<TxbTable> OpenTable(const std::string& path, bool forWriting) {
  auto table = std::make_unique<TxbTable>();
  const size_t slash = path.rfind('/');
  table->SetDatabaseName(path.substr(0, slash + 1));
  table->SetTableName(path.substr(slash + 1));
  table->SetReadOnly(!forWriting);
  table->SetExclusive(false);
  table->SetUseDeleted(forWriting);
  // A statement writes many records; flushing the OS buffers after each one would make it
  // crawl. The file state is complete after every write all the same.
  table->SetAutoFlush(false);
  table->SilentIndexErrors = true;
  table->Open();
  return table;
}

std::string FileNameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// Index expressions as stored may carry blanks around the field name.
std::string TrimmedUpper(const std::string& text) {
  // Only spaces are trimmed; an all-blank text gives an empty string.
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  // The length runs from the first to the last non-blank: for "  NAME " first is 2, last is 5,
  // length 4.
  return UpperText(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string OpenFailure(const std::string& path, const std::exception& e) {
  return "Cannot open " + FileNameOf(path) + ": " + e.what();
}

// The last four characters are compared without regard to case, so "ORDERS.cdx" counts; names
// shorter than four characters never do.
bool EndsWithCdx(const std::string& file) {
  return file.size() >= 4 && UpperText(file.substr(file.size() - 4)) == ".CDX";
}

void FindTags(TxbTable& table, TXbVTab& vtab) {
  for (int n = 1; n <= table.IndexCount(); ++n) {
    if (!table.IndexIsAscending(n) || table.IndexIsUnique(n) || TagHasForCondition(table, n))
      continue;
    const std::string expr = TrimmedUpper(table.IndexExpression(n));
    for (size_t c = 0; c < vtab.Columns.size(); ++c) {
      const TSqlColumn& column = vtab.Columns[c];
      if (UpperText(column.Name) != expr || column.Nullable) continue;
      const bool numberOrDate =
          column.Type == 'N' || column.Type == 'F' || column.Type == 'I' || column.Type == 'D';
      if (column.Type != 'C' && !numberOrDate) continue;
      vtab.Tags.push_back({table.IndexTagName(n), static_cast<int>(c),
                           numberOrDate && EndsWithCdx(table.IndexFileOf(n))});
    }
  }
}

// Column names are quoted and each type comes from the column's class; the two hidden columns come
// last, which RecNoColumn and DeletedColumn rely on.
std::string DeclareSchema(const TXbVTab& vtab) {
  std::string sql = "CREATE TABLE x(";
  for (const TSqlColumn& c : vtab.Columns)
    sql += QuoteSqlName(c.Name) + " " + DeclaredType(c.Class) + ", ";
  return sql + "_RECNO INTEGER HIDDEN, _DELETED INTEGER HIDDEN)";
}

// SQLite passes the module, database and table names in argv[0..2], so argv[3] is the first
// argument of USING xbase(...). When the file cannot be opened, the table is still declared with
// only the hidden columns and the message is kept in OpenError, so the failure shows at the first
// read or write.
int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
            char** error) {
  auto& folder = *static_cast<TSqlFolder*>(aux);
  // A missing argument gives -1, which the range check below turns away.
  const long index = argc > 3 ? std::strtol(argv[3], nullptr, 10) : -1;
  if (index < 0 || static_cast<size_t>(index) >= folder.TableCount()) {
    *error = sqlite3_mprintf("xbase: no such table of the folder");
    return SQLITE_ERROR;
  }
  auto vtab = std::make_unique<TXbVTab>();
  vtab->Folder = &folder;
  vtab->Path = folder.TablePath(static_cast<size_t>(index));
  try {
    auto table = OpenTable(vtab->Path, false);
    for (int i = 0; i < table->FieldCount(); ++i)
      vtab->Columns.push_back(DescribeColumn(*table, table->Fields(i)));
    FindTags(*table, *vtab);
  } catch (const std::exception& e) {
    vtab->OpenError = OpenFailure(vtab->Path, e);
    // Columns read before the failure are dropped, so the declared schema never holds a partial
    // field list.
    vtab->Columns.clear();
    vtab->Tags.clear();
  }
  const int rc = sqlite3_declare_vtab(db, DeclareSchema(*vtab).c_str());
  if (rc != SQLITE_OK) {
    *error = sqlite3_mprintf("%s", sqlite3_errmsg(db));
    return rc;
  }
  *out = vtab.release();
  return SQLITE_OK;
}

// Only frees the state; because xDestroy is this same function, DROP TABLE leaves the DBF file in
// place.
int Disconnect(sqlite3_vtab* vtab) {
  delete static_cast<TXbVTab*>(vtab);
  return SQLITE_OK;
}

// --- planning ------------------------------------------------------------------------------

bool IsRangeOp(unsigned char op) {
  return op == SQLITE_INDEX_CONSTRAINT_GT || op == SQLITE_INDEX_CONSTRAINT_GE ||
         op == SQLITE_INDEX_CONSTRAINT_LT || op == SQLITE_INDEX_CONSTRAINT_LE;
}

bool IsLowOp(unsigned char op) {
  return op == SQLITE_INDEX_CONSTRAINT_GT || op == SQLITE_INDEX_CONSTRAINT_GE;
}

// The plan for one tag: its argv slots and estimated cost.
struct TTagPlan {
  int Plan = 0;
  // Indexes into aConstraint, -1 when unused. BestIndex gives them argv slots in the order Equal,
  // Low, High, the same order in which FilterTag reads argv.
  int Equal = -1, Low = -1, High = -1;  // constraint numbers
  double Cost = 0;
};

// Takes the first usable equality, lower and upper constraint on the tag's column; range
// constraints count only when tag.Ranges says the key order is SQLite's. An equality drops the
// bounds. With rows 100000, the costs come to about 26.6 for an equality (10 + log2 100001), 12510
// for both bounds, 33343 for one bound and 120000 for an ordered walk alone. A tag with none of
// these returns Plan 0 and is ignored.
TTagPlan PlanTag(const TUsableTag& tag, const sqlite3_index_info& info, double rows) {
  TTagPlan p;
  for (int i = 0; i < info.nConstraint; ++i) {
    const auto& c = info.aConstraint[i];
    if (!c.usable || c.iColumn != tag.Column) continue;
    if (c.op == SQLITE_INDEX_CONSTRAINT_EQ && p.Equal < 0)
      p.Equal = i;
    else if (tag.Ranges && IsRangeOp(c.op) && IsLowOp(c.op) && p.Low < 0)
      p.Low = i;
    else if (tag.Ranges && IsRangeOp(c.op) && !IsLowOp(c.op) && p.High < 0)
      p.High = i;
  }
  // The walk delivers order only for a single ascending ORDER BY term on this very column.
  const bool ordered = tag.Ranges && info.nOrderBy == 1 && info.aOrderBy[0].iColumn == tag.Column &&
                       !info.aOrderBy[0].desc;
  if (p.Equal >= 0) {
    p.Plan = kPlanTag | kPlanEqual;
    p.Low = p.High = -1;
    p.Cost = 10 + std::log2(rows + 1);
  } else if (p.Low >= 0 || p.High >= 0) {
    p.Plan = kPlanTag | (p.Low >= 0 ? kPlanLow : 0) | (p.High >= 0 ? kPlanHigh : 0);
    p.Cost = rows / (p.Low >= 0 && p.High >= 0 ? 8 : 3) + 10;
  } else if (ordered) {
    p.Plan = kPlanTag;
    p.Cost = rows * 1.2;
  } else {
    return p;
  }
  // An equality or range plan on the ordered column also takes over the ORDER BY.
  if (ordered) p.Plan |= kPlanOrdered;
  return p;
}

// Uses a fixed estimate of 100000 rows. A record-number equality wins outright; otherwise the
// cheapest tag plan, if any, replaces the full-scan estimate even when its cost is higher, as with
// 120000 for an ordered walk alone. No constraint is marked omit, so SQLite checks every condition
// again on the rows returned.
int BestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
  TXbVTab& vtab = VTab(v);
  const double rows = 100000;
  int plan = 0;
  // Any constraint naming _DELETED, usable or not, lets the scan include deleted records so
  // SQLite's own test on that column can see them; without one, deleted records stay hidden.
  for (int i = 0; i < info->nConstraint; ++i)
    if (info->aConstraint[i].iColumn == vtab.DeletedColumn()) plan |= kPlanDeleted;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    // iColumn -1 is the rowid, which Rowid reports as the record number, so rowid = n and _RECNO =
    // n plan the same way.
    if (c.usable && c.op == SQLITE_INDEX_CONSTRAINT_EQ &&
        (c.iColumn == -1 || c.iColumn == vtab.RecNoColumn())) {
      info->aConstraintUsage[i].argvIndex = 1;
      info->idxNum = plan | kPlanRecNo;
      info->estimatedCost = 1;
      info->estimatedRows = 1;
      info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
      return SQLITE_OK;
    }
  }
  TTagPlan best;
  const TUsableTag* bestTag = nullptr;
  for (const TUsableTag& tag : vtab.Tags) {
    const TTagPlan p = PlanTag(tag, *info, rows);
    if (p.Plan != 0 && (bestTag == nullptr || p.Cost < best.Cost)) {
      best = p;
      bestTag = &tag;
    }
  }
  info->estimatedCost = rows;
  info->estimatedRows = static_cast<sqlite3_int64>(rows);
  info->idxNum = plan;
  if (bestTag == nullptr) return SQLITE_OK;
  int argv = 0;
  // argv numbers start at 1 and skip unused slots: a plan with only a high bound passes that bound
  // as argv[0].
  for (int slot : {best.Equal, best.Low, best.High})
    if (slot >= 0) info->aConstraintUsage[slot].argvIndex = ++argv;
  info->idxNum = plan | best.Plan;
  // needToFreeIdxStr makes SQLite free the name with sqlite3_free.
  info->idxStr = sqlite3_mprintf("%s", bestTag->Name.c_str());
  info->needToFreeIdxStr = 1;
  info->estimatedCost = best.Cost;
  info->estimatedRows = static_cast<sqlite3_int64>(best.Cost);
  info->orderByConsumed = (best.Plan & kPlanOrdered) != 0;
  return SQLITE_OK;
}

// --- reading -------------------------------------------------------------------------------

int Open(sqlite3_vtab* v, sqlite3_vtab_cursor** out) {
  // Each cursor opens the file again read-only; an OpenError kept by Connect surfaces here as the
  // query's failure.
  TXbVTab& vtab = VTab(v);
  if (!vtab.OpenError.empty()) {
    SetError(v, vtab.OpenError);
    return SQLITE_ERROR;
  }
  auto cursor = std::make_unique<TXbCursor>();
  try {
    cursor->Table = OpenTable(vtab.Path, false);
    UseReadCache(*cursor->Table);
  } catch (const std::exception& e) {
    SetError(v, OpenFailure(vtab.Path, e));
    return SQLITE_ERROR;
  }
  *out = cursor.release();
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* c) {
  delete static_cast<TXbCursor*>(c);
  return SQLITE_OK;
}

// Text and blob are copied by byte count, so embedded zero bytes survive; a zero-length blob can
// come back as a null pointer and becomes an empty string.
TSqlValue ValueOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return TSqlValue::OfInteger(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return TSqlValue::OfReal(sqlite3_value_double(v));
    case SQLITE_TEXT:
      return TSqlValue::OfText(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                           static_cast<size_t>(sqlite3_value_bytes(v))));
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
      return TSqlValue::OfBlob(
          bytes == nullptr ? std::string()
                           : std::string(bytes, static_cast<size_t>(sqlite3_value_bytes(v))));
    }
    default:
      return TSqlValue();
  }
}

// The key text of a bound for the tag's column; false when the value's type cannot be a key
// of it (the walk then covers the whole tag, and SQLite's own check decides).
bool KeyText(const TSqlColumn& column, sqlite3_value* v, std::string& key) {
  const int type = sqlite3_value_type(v);
  if (column.Type == 'C') {
    // Text that is blank after trimming gives no key, so blank keys are never used as a bound.
    if (type != SQLITE_TEXT) return false;
    key = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return !TrimmedUpper(key).empty();
  }
  if (column.Type == 'D') {
    double serial = 0;
    if (type != SQLITE_TEXT ||
        !ParseSqlDateTime(reinterpret_cast<const char*>(sqlite3_value_text(v)), serial))
      return false;
    // The date serial is cut to its day. Removing the character at 7 before the one at 4 keeps
    // position 7 valid; erasing 4 first would shift the other separator to 6.
    key = SqlDateText(std::trunc(serial));
    key.erase(7, 1);
    key.erase(4, 1);  // yyyymmdd, the DBF form that date keys read
    return true;
  }
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
  char text[64];
  // Integers go through double as well; %.17g writes 42 as "42" and 2.5 as "2.5".
  std::snprintf(text, sizeof text, "%.17g", sqlite3_value_double(v));
  key = text;
  return true;
}

// A blank numeric field reads as NULL through ReadColumn.
bool IsBlank(TXbCursor& cursor, const TSqlColumn& column) {
  return ReadColumn(*cursor.Table, column).IsNull();
}

// Whether the cursor's record belongs to the current phase of an ordered numeric walk.
bool InPhase(TXbCursor& cursor, const TXbVTab& vtab) {
  // In the blank phase only blank records count and afterwards only non-blank ones, so no record
  // is returned twice.
  if (cursor.NullColumn < 0) return true;
  return IsBlank(cursor, vtab.Columns[static_cast<size_t>(cursor.NullColumn)]) == cursor.NullPhase;
}

// Skips records outside the current phase. When the blank phase reaches the end of its key range,
// the loop switches phase, drops the range and restarts the tag from its first key, then loops
// again to skip the blanks found there.
void SettleRow(TXbCursor& cursor, const TXbVTab& vtab) {
  TxbTable& table = *cursor.Table;
  for (;;) {
    while (!table.Eof() && !InPhase(cursor, vtab)) table.Next();
    if (!table.Eof() || !cursor.NullPhase) break;
    cursor.NullPhase = false;  // the blank values are done; now the whole tag in order
    table.CancelKeyRange();
    table.First();
  }
  cursor.Done = table.Eof();
}

// Non-integers and numbers outside 1..2147483647, the int range SetRecNo takes, give no row. The
// cursor is also Done when the table lands elsewhere or on a deleted record this query hides;
// Filter sets ShowDeleted before calling this.
void FilterRecNo(TXbCursor& cursor, sqlite3_value* v) {
  TxbTable& table = *cursor.Table;
  cursor.Done = true;
  if (sqlite3_value_type(v) != SQLITE_INTEGER) return;
  const sqlite3_int64 recNo = sqlite3_value_int64(v);
  if (recNo <= 0 || recNo > 0x7fffffff) return;
  table.SetRecNo(static_cast<int>(recNo));
  cursor.Done = table.Eof() || table.RecNo() != recNo || (table.IsDeleted() && !cursor.ShowDeleted);
}

// Finds the tag by name among the usable tags. A bound whose key cannot be built is cleared; an
// unusable equality key clears both bounds, leaving a walk of the whole tag that SQLite's own
// check then narrows.
void FilterTag(TXbCursor& cursor, const TXbVTab& vtab, const char* tagName, int argc,
               sqlite3_value** argv) {
  TxbTable& table = *cursor.Table;
  const TUsableTag* tag = nullptr;
  for (const TUsableTag& t : vtab.Tags)
    if (t.Name == tagName) tag = &t;
  if (tag == nullptr) throw ESqlError(std::string("No usable tag ") + tagName);
  const TSqlColumn& column = vtab.Columns[static_cast<size_t>(tag->Column)];
  std::string low, high;
  int arg = 0;
  bool keyed = true;
  // The arg < argc tests guard against fewer argv values than the plan bits announce.
  if ((cursor.Plan & kPlanEqual) != 0 && arg < argc) {
    keyed = KeyText(column, argv[arg++], low);
    high = low;
  } else {
    if ((cursor.Plan & kPlanLow) != 0 && arg < argc && !KeyText(column, argv[arg++], low))
      low.clear();
    if ((cursor.Plan & kPlanHigh) != 0 && arg < argc && !KeyText(column, argv[arg++], high))
      high.clear();
  }
  if (!keyed) low.clear(), high.clear();
  if (table.IndexName() != tag->Name) table.SetIndexName(tag->Name);
  const bool bounded = !low.empty() || !high.empty();
  // Blank numbers read as NULL, which SQL sorts first, but their key is 0: an ordered walk
  // without bounds visits them first (the key range of 0), then the rest of the tag.
  cursor.NullColumn = -1;
  cursor.NullPhase = false;
  // Only N and F columns get the blank phase. An ascending ORDER BY on an N column with no bound
  // first walks key "0" and keeps only the blank fields, then walks the whole tag and skips the
  // blanks, so real zeros appear in their sorted place.
  if ((cursor.Plan & kPlanOrdered) != 0 && !bounded && (column.Type == 'N' || column.Type == 'F')) {
    cursor.NullColumn = tag->Column;
    cursor.NullPhase = true;
    table.SetKeyRange("0", "0");
  } else if (bounded) {
    table.SetKeyRange(low, high);
  } else {
    table.CancelKeyRange();
  }
  table.First();
  SettleRow(cursor, vtab);
}

// Resets the per-scan state first, because SQLite may call Filter again on the same cursor with
// another plan. The record-number and full-scan paths drop any active tag, so the table walks in
// record order.
int Filter(sqlite3_vtab_cursor* c, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
  TXbCursor& cursor = Cursor(c);
  TXbVTab& vtab = VTab(c->pVtab);
  try {
    TxbTable& table = *cursor.Table;
    cursor.Plan = idxNum;
    cursor.ShowDeleted = (idxNum & kPlanDeleted) != 0;
    cursor.NullColumn = -1;
    cursor.NullPhase = false;
    // UseDeleted decides whether deleted records are visited at all.
    table.SetUseDeleted(cursor.ShowDeleted);
    if ((idxNum & kPlanRecNo) != 0 && argc > 0) {
      if (!table.IndexName().empty()) table.SetIndexName(std::string());
      FilterRecNo(cursor, argv[0]);
    } else if ((idxNum & kPlanTag) != 0 && idxStr != nullptr) {
      FilterTag(cursor, vtab, idxStr, argc, argv);
    } else {
      if (!table.IndexName().empty()) table.SetIndexName(std::string());
      table.First();
      cursor.Done = table.Eof();
    }
  } catch (const std::exception& e) {
    SetError(c->pVtab, e.what());
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

// A record-number plan yields at most one row, so Next ends it without moving.
int Next(sqlite3_vtab_cursor* c) {
  TXbCursor& cursor = Cursor(c);
  try {
    if ((cursor.Plan & kPlanRecNo) != 0) {
      cursor.Done = true;
      return SQLITE_OK;
    }
    // SettleRow then skips records outside the current phase and sets Done.
    cursor.Table->Next();
    SettleRow(cursor, VTab(c->pVtab));
  } catch (const std::exception& e) {
    SetError(c->pVtab, e.what());
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* c) {
  return Cursor(c).Done ? 1 : 0;
}

void Result(sqlite3_context* ctx, const TSqlValue& value) {
  switch (value.Kind) {
    case TSqlValueKind::Null:
      sqlite3_result_null(ctx);
      break;
    case TSqlValueKind::Integer:
      sqlite3_result_int64(ctx, value.Integer);
      break;
    case TSqlValueKind::Real:
      sqlite3_result_double(ctx, value.Real);
      break;
    case TSqlValueKind::Text:
      sqlite3_result_text64(ctx, value.Bytes.data(), value.Bytes.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
      break;
    case TSqlValueKind::Blob:
      sqlite3_result_blob64(ctx, value.Bytes.data(), value.Bytes.size(), SQLITE_TRANSIENT);
      break;
  }
}

// An error becomes the column's error result, while the method itself still returns SQLITE_OK.
int Column(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i) {
  TXbCursor& cursor = Cursor(c);
  TXbVTab& vtab = VTab(c->pVtab);
  TxbTable& table = *cursor.Table;
  try {
    if (i == vtab.RecNoColumn()) {
      sqlite3_result_int64(ctx, table.RecNo());
    } else if (i == vtab.DeletedColumn()) {
      sqlite3_result_int(ctx, table.IsDeleted() ? 1 : 0);
    } else if (sqlite3_vtab_nochange(ctx) == 0) {
      const TSqlColumn& column = vtab.Columns[static_cast<size_t>(i)];
      Result(ctx, ReadColumn(table, column));
    }
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
  return SQLITE_OK;
}

// The rowid is the record number, which is why a rowid equality plans as kPlanRecNo.
int Rowid(sqlite3_vtab_cursor* c, sqlite3_int64* rowid) {
  *rowid = Cursor(c).Table->RecNo();
  return SQLITE_OK;
}

// --- writing -------------------------------------------------------------------------------

TxbTable& Writer(TXbVTab& vtab) {
  // The writer opens on the first change and stays until Commit or Rollback resets it, so all
  // writes of a transaction share one handle; open errors come back as ESqlError naming the file.
  if (!vtab.OpenError.empty()) throw ESqlError(vtab.OpenError);
  if (!vtab.Writer) {
    try {
      vtab.Writer = OpenTable(vtab.Path, true);
    } catch (const std::exception& e) {
      throw ESqlError(OpenFailure(vtab.Path, e));
    }
  }
  return *vtab.Writer;
}

// A number out of range leaves the position unchanged; the check then throws unless the table
// really stands on recNo.
void GotoRecord(TxbTable& table, sqlite3_int64 recNo) {
  if (recNo > 0 && recNo <= 0x7fffffff) table.SetRecNo(static_cast<int>(recNo));
  if (table.RecNo() != recNo) throw ESqlError("Record " + std::to_string(recNo) + " is not there");
}

// Sets the columns of argv (argv[2] is the first column) that the statement gives.
void StoreColumns(TXbVTab& vtab, TxbTable& table, sqlite3_value** argv) {
  // argv[0] and argv[1] are the old and new rowid, so column i sits at argv[2 + i] and the hidden
  // columns follow the fields.
  for (size_t i = 0; i < vtab.Columns.size(); ++i) {
    sqlite3_value* v = argv[2 + i];
    if (sqlite3_value_nochange(v) != 0) continue;
    const TSqlColumn& column = vtab.Columns[i];
    WriteColumn(column, table.Fields(column.FieldIndex), ValueOf(v));
  }
}

// The deletion mark the statement sets through _DELETED; -1 when it leaves it.
int WantedMark(TXbVTab& vtab, sqlite3_value** argv) {
  // NULL or an unchanged _DELETED keeps the mark; any non-zero integer marks the record and zero
  // recalls it.
  sqlite3_value* v = argv[2 + vtab.DeletedColumn()];
  if (sqlite3_value_nochange(v) != 0 || sqlite3_value_type(v) == SQLITE_NULL) return -1;
  return sqlite3_value_int64(v) != 0 ? 1 : 0;
}

// Delete and Recall are called only when the mark actually changes.
void ApplyMark(TxbTable& table, int mark) {
  if (mark == 1 && !table.IsDeleted())
    table.Delete();
  else if (mark == 0 && table.IsDeleted())
    table.Recall();
}

// The record number the statement gives through _RECNO; -1 when it gives none.
sqlite3_int64 GivenRecNo(TXbVTab& vtab, sqlite3_value** argv) {
  sqlite3_value* v = argv[2 + vtab.RecNoColumn()];
  if (sqlite3_value_nochange(v) != 0 || sqlite3_value_type(v) == SQLITE_NULL) return -1;
  return sqlite3_value_int64(v);
}

// Sets the columns and posts the record in edit or insert state; a failure cancels it.
void StoreAndPost(TXbVTab& vtab, TxbTable& table, sqlite3_value** argv) {
  try {
    StoreColumns(vtab, table, argv);
    table.Post();
  } catch (...) {
    table.Cancel();
    throw;
  }
}

// Append assigns the record number, so any rowid or _RECNO the statement gives is refused. The new
// number goes into the journal after Post, the deletion mark is applied last to the posted record,
// and rowid reports the number to SQLite.
void InsertRow(TXbVTab& vtab, TxbTable& table, sqlite3_value** argv, sqlite3_int64* rowid) {
  if (sqlite3_value_type(argv[1]) != SQLITE_NULL || GivenRecNo(vtab, argv) >= 0)
    throw ESqlError("The record number of a new record cannot be chosen");
  table.Append();
  StoreAndPost(vtab, table, argv);
  const int recNo = table.RecNo();
  vtab.Journal.NoteAppended(recNo);
  *rowid = recNo;
  ApplyMark(table, WantedMark(vtab, argv));
}

// argv[0] is the old rowid and argv[1] the new one; both, and any _RECNO, must name the same
// record. The old image is journaled before Edit, so a rollback can write it back.
void UpdateRow(TXbVTab& vtab, TxbTable& table, sqlite3_value** argv) {
  const sqlite3_int64 recNo = sqlite3_value_int64(argv[0]);
  const sqlite3_int64 given = GivenRecNo(vtab, argv);
  if (sqlite3_value_int64(argv[1]) != recNo || (given >= 0 && given != recNo))
    throw ESqlError("The record number of a record cannot be changed");
  GotoRecord(table, recNo);
  vtab.Journal.SaveRecord(table, vtab.Columns);
  table.Edit();
  StoreAndPost(vtab, table, argv);
  ApplyMark(table, WantedMark(vtab, argv));
}

// These are SQLite's xUpdate forms: one argument deletes record argv[0], a NULL argv[0] inserts,
// and anything else updates. DELETE journals the record and then only sets its deletion mark; a
// record already marked is left as is.
int Update(sqlite3_vtab* v, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  TXbVTab& vtab = VTab(v);
  try {
    TxbTable& table = Writer(vtab);
    if (argc == 1) {
      GotoRecord(table, sqlite3_value_int64(argv[0]));
      vtab.Journal.SaveRecord(table, vtab.Columns);
      if (!table.IsDeleted()) table.Delete();
    } else if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
      InsertRow(vtab, table, argv, rowid);
    } else {
      UpdateRow(vtab, table, argv);
    }
  } catch (const std::exception& e) {
    SetError(v, e.what());
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

// Starts with an empty journal; the writer opens later, at the first Update.
int Begin(sqlite3_vtab* v) {
  VTab(v).Journal.Clear();
  return SQLITE_OK;
}

int Sync(sqlite3_vtab*) {
  return SQLITE_OK;
}

// Writes were posted as they happened, so committing only drops the journal and closes the writer;
// the next transaction opens the file again.
int Commit(sqlite3_vtab* v) {
  TXbVTab& vtab = VTab(v);
  vtab.Journal.Clear();
  vtab.Writer.reset();
  return SQLITE_OK;
}

// Old images are written back only when a writer exists and something was journaled. The journal
// and writer are cleared even when restoring fails, and that error is still returned.
int Rollback(sqlite3_vtab* v) {
  TXbVTab& vtab = VTab(v);
  int rc = SQLITE_OK;
  if (vtab.Writer && !vtab.Journal.Empty()) {
    try {
      vtab.Journal.Restore(*vtab.Writer, vtab.Columns);
    } catch (const std::exception& e) {
      SetError(v, e.what());
      rc = SQLITE_ERROR;
    }
  }
  vtab.Journal.Clear();
  vtab.Writer.reset();
  return rc;
}

// Savepoints: SQLite marks one before each statement of an explicit transaction (and for
// SAVEPOINT), rolls back to it when the statement fails and releases it when it succeeds.
int Savepoint(sqlite3_vtab* v, int level) {
  VTab(v).Journal.Savepoint(level);
  return SQLITE_OK;
}

int Release(sqlite3_vtab* v, int level) {
  VTab(v).Journal.Release(level);
  return SQLITE_OK;
}

// With no writer open nothing was written, so the journal only drops the savepoints above level.
int RollbackTo(sqlite3_vtab* v, int level) {
  TXbVTab& vtab = VTab(v);
  if (!vtab.Writer) {
    vtab.Journal.Release(level + 1);
    return SQLITE_OK;
  }
  try {
    vtab.Journal.RollbackTo(*vtab.Writer, vtab.Columns, level);
  } catch (const std::exception& e) {
    SetError(v, e.what());
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

// Renaming would rename files behind the folder's back.
int Rename(sqlite3_vtab* v, const char*) {
  SetError(v, "Tables of the folder cannot be renamed through SQL");
  return SQLITE_ERROR;
}

// iVersion 2 makes SQLite call xSavepoint, xRelease and xRollbackTo. Create and Destroy share
// Connect and Disconnect, so CREATE VIRTUAL TABLE and DROP TABLE neither create nor delete DBF
// files.
sqlite3_module MakeModule() {
  sqlite3_module m{};
  m.iVersion = 2;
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
  m.xBegin = Begin;
  m.xSync = Sync;
  m.xCommit = Commit;
  m.xRollback = Rollback;
  m.xRename = Rename;
  m.xSavepoint = Savepoint;
  m.xRelease = Release;
  m.xRollbackTo = RollbackTo;
  return m;
}

// Built once at static initialization; SQLite keeps the pointer, so the module must live as long
// as any connection that uses it.
const sqlite3_module kModule = MakeModule();

}  // namespace

void RegisterXbaseModule(sqlite3* db, TSqlFolder& folder) {
  // The folder becomes the aux pointer that Connect receives; no destructor is passed, so the
  // caller keeps ownership.
  const int rc = sqlite3_create_module_v2(db, "xbase", &kModule, &folder, nullptr);
  if (rc != SQLITE_OK) throw ESqlError(sqlite3_errmsg(db));
}

}  // namespace orvane
