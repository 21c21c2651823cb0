#pragma once
// TTableJournal: what a writing SQL transaction changed in one table, so that a failed statement,
// ROLLBACK TO a savepoint or ROLLBACK can put every record back. SQLite rolls back its own
// tables; ours are DBF files written through the dataset at once, so the journal is an undo log:
// the image of a record before its first change since the innermost savepoint, and the numbers
// of the records appended.
//
// Savepoints are levels as SQLite numbers them (0 outermost): each marks a position in the log.
// Rolling back to a level undoes the log behind its mark, newest first, and keeps the level;
// releasing a level forgets it and the levels inside it, leaving their entries to the enclosing
// level (a record changed at two levels has two images; undoing both leaves the older one).
//
// Undoing writes the saved values back through the dataset (indexes and memo files follow),
// restores the deletion mark, and marks appended records deleted: a DBF record cannot be taken
// out again without packing the table, and a deleted record is what xBase programs expect of an
// insert that did not happen. Text and number fields come back byte for byte; binary, memo and
// null-able fields by value.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "dataset/value.h"
#include "sql/sql_value.h"

namespace orvane {

class TxbTable;

class TTableJournal {
 public:
  bool Empty() const { return FLog.empty(); }
  // Saves the active record of table before its first change since the innermost savepoint.
  void SaveRecord(TxbTable& table, const std::vector<TSqlColumn>& columns);
  void NoteAppended(int recNo);
  // Marks the present state as savepoint level (forgetting the levels from level up).
  void Savepoint(int level);
  // Forgets savepoint level and the levels inside it.
  void Release(int level);
  // Undoes what changed since savepoint level was marked (everything when the table joined the
  // transaction after it); the level stays. table is open for writing with deleted records
  // visible. Raises the first failure after trying every record.
  void RollbackTo(TxbTable& table, const std::vector<TSqlColumn>& columns, int level);
  // Undoes the whole transaction, as RollbackTo, and forgets every level.
  void Restore(TxbTable& table, const std::vector<TSqlColumn>& columns);
  void Clear();

 private:
  struct TOldRecord {
    bool Deleted = false;
    std::vector<std::string> Raw;  // by column, for the fields kept byte for byte
    std::vector<TValue> Values;    // by column, for the others
  };
  struct TEntry {
    int RecNo = 0;
    bool Appended = false;  // else Old holds the record's image
    TOldRecord Old;
  };
  static bool KeptAsBytes(const TSqlColumn& column);
  size_t InnermostMark() const;
  void Add(TEntry entry);
  void UndoFrom(TxbTable& table, const std::vector<TSqlColumn>& columns, size_t position);
  void UndoEntry(TxbTable& table, const std::vector<TSqlColumn>& columns, const TEntry& entry);
  void RestoreRecord(TxbTable& table, const std::vector<TSqlColumn>& columns, int recNo,
                     const TOldRecord& old);

  std::vector<TEntry> FLog;
  std::map<int, size_t> FLatest;  // record number -> index of its newest entry
  std::map<int, size_t> FMarks;   // savepoint level -> log size when it was marked
};

}  // namespace orvane
