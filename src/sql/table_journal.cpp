/*
 * Keeps an undo log per table. SaveRecord and NoteAppended add entries. FLatest holds each
 * record's newest entry, so a record is imaged only once per innermost savepoint, and FMarks maps
 * savepoint levels to log positions. RollbackTo and Restore undo the log back to a position,
 * newest entry first, then cut the log and drop the FLatest entries past that position; Clear
 * forgets everything.
 */
#include "sql/table_journal.h"

#include <iterator>

#include "dataset/field.h"
#include "dataset/xb_table.h"

namespace orvane {

// Fields stored as text in the record; binary fields (I, B, Y, T) may hold NUL bytes that the
// raw text access stops at.
bool TTableJournal::KeptAsBytes(const TSqlColumn& column) {
  if (column.Nullable) return false;
  switch (column.Type) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
      return true;
    default:
      return false;
  }
}

size_t TTableJournal::InnermostMark() const {
  // With no savepoints the mark is 0, so a record is imaged once for the whole log.
  return FMarks.empty() ? 0 : FMarks.rbegin()->second;
}

void TTableJournal::Add(TEntry entry) {
  // FLatest points at the index the entry is about to take.
  FLatest[entry.RecNo] = FLog.size();
  FLog.push_back(std::move(entry));
}

void TTableJournal::SaveRecord(TxbTable& table, const std::vector<TSqlColumn>& columns) {
  const int recNo = table.RecNo();
  // Nothing is saved when the table reports no positive record number.
  if (recNo <= 0) return;
  // Saved already, or appended, since the innermost savepoint: undoing that entry covers it.
  const auto latest = FLatest.find(recNo);
  // With level 1 marked at log size 3, an entry for record 7 at index 1 lies before the mark, so
  // the record is imaged again; an entry at index 4 is enough.
  if (latest != FLatest.end() && latest->second >= InnermostMark()) return;
  TEntry entry;
  entry.RecNo = recNo;
  TOldRecord& old = entry.Old;
  old.Deleted = table.IsDeleted();
  old.Raw.resize(columns.size());
  old.Values.resize(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    // Only one of Raw[i] and Values[i] is filled per column; both vectors are sized to the columns
    // so that RestoreRecord can index either by column.
    if (KeptAsBytes(columns[i]))
      old.Raw[i] = table.GetFieldRaw(columns[i].Name);
    else
      old.Values[i] = table.Fields(columns[i].FieldIndex).Value();
  }
  Add(std::move(entry));
}

void TTableJournal::NoteAppended(int recNo) {
  TEntry entry;
  entry.RecNo = recNo;
  entry.Appended = true;
  Add(std::move(entry));
}

void TTableJournal::Savepoint(int level) {
  // Marks {0:2, 1:5} become {0:2, 1:8} after Savepoint(1) at log size 8, dropping any deeper
  // levels.
  FMarks.erase(FMarks.lower_bound(level), FMarks.end());
  FMarks[level] = FLog.size();
}

void TTableJournal::Release(int level) {
  FMarks.erase(FMarks.lower_bound(level), FMarks.end());
}

void TTableJournal::RestoreRecord(TxbTable& table, const std::vector<TSqlColumn>& columns,
                                  int recNo, const TOldRecord& old) {
  table.SetRecNo(recNo);
  // A record number the table cannot move to is skipped without error.
  if (table.RecNo() != recNo) return;
  table.Edit();
  try {
    for (size_t i = 0; i < columns.size(); ++i) {
      if (KeptAsBytes(columns[i]))
        table.SetFieldRaw(columns[i].Name, old.Raw[i]);
      else
        table.Fields(columns[i].FieldIndex).SetValue(old.Values[i]);
    }
    table.Post();
  } catch (...) {
    table.Cancel();
    throw;
  }
  // The deletion mark is restored after Post, apart from the field values.
  if (old.Deleted && !table.IsDeleted())
    table.Delete();
  else if (!old.Deleted && table.IsDeleted())
    table.Recall();
}

void TTableJournal::UndoEntry(TxbTable& table, const std::vector<TSqlColumn>& columns,
                              const TEntry& entry) {
  if (!entry.Appended) {
    RestoreRecord(table, columns, entry.RecNo, entry.Old);
    return;
  }
  table.SetRecNo(entry.RecNo);
  if (table.RecNo() == entry.RecNo && !table.IsDeleted()) table.Delete();
}

void TTableJournal::UndoFrom(TxbTable& table, const std::vector<TSqlColumn>& columns,
                             size_t position) {
  std::string firstError;
  // Newest first, so a record with two images ends up holding the older one.
  for (size_t i = FLog.size(); i > position; --i) {
    try {
      UndoEntry(table, columns, FLog[i - 1]);
    } catch (const std::exception& e) {  // keep undoing the others; report the first failure
      if (firstError.empty()) firstError = e.what();
    }
  }
  FLog.resize(position);
  // Entries at or past the cut are dropped, so a later SaveRecord images those records again.
  for (auto it = FLatest.begin(); it != FLatest.end();)
    it = it->second >= position ? FLatest.erase(it) : std::next(it);
  if (!firstError.empty()) throw ESqlError("Rollback failed: " + firstError);
}

void TTableJournal::RollbackTo(TxbTable& table, const std::vector<TSqlColumn>& columns, int level) {
  // A level below the table's first mark was set before the table joined the transaction.
  const auto mark = FMarks.lower_bound(level);
  // With marks {1:4, 2:9}, RollbackTo(1) undoes back to position 4; when no mark is at or above
  // the level, the position is 0 and the whole log is undone.
  const size_t position = mark == FMarks.end() ? 0 : mark->second;
  // upper_bound keeps the level itself, so the same level can be rolled back to again.
  FMarks.erase(FMarks.upper_bound(level), FMarks.end());
  UndoFrom(table, columns, position);
}

void TTableJournal::Restore(TxbTable& table, const std::vector<TSqlColumn>& columns) {
  FMarks.clear();
  UndoFrom(table, columns, 0);
}

void TTableJournal::Clear() {
  FLog.clear();
  FLatest.clear();
  FMarks.clear();
}

}  // namespace orvane
