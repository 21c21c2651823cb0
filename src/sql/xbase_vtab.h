#pragma once
// The SQLite virtual-table module "xbase": each table is one DBF file of a TSqlFolder, named
// by its position in the folder's list (CREATE VIRTUAL TABLE t USING xbase(3)), so that no
// path ever passes through SQL text.
//
// Reading: every cursor opens its own TxbTable, shared and read-only. xBestIndex answers
// equality constraints on a field that a plain, ascending, non-unique tag without FOR
// condition keys on by a key range of that tag (C, N, F, I and D fields); range constraints
// and ORDER BY on such a field only for numeric and date fields of a CDX tag, whose key order
// is SQLite's order. The constraints stay for SQLite to check again, so a key range is only
// ever wider than the condition (collations that fold case, blank keys). The other
// constraints are left to SQLite.
//
// Writing: one TxbTable per table, opened shared for writing at the first change of a
// transaction and closed at its end, with the journal of old record images (table_journal.h)
// that xRollback writes back, and xRollbackTo for the part written since a savepoint (a failed
// statement inside BEGIN ... COMMIT undoes only itself).

struct sqlite3;

namespace orvane {

class TSqlFolder;

// Registers the module on db; folder must outlive the connection.
void RegisterXbaseModule(sqlite3* db, TSqlFolder& folder);

}  // namespace orvane
