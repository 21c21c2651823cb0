#pragma once
// TTableJournal: what a writing SQL transaction changed in one table, so that a failed statement
// (or ROLLBACK) can put every record back. SQLite rolls back its own tables; ours are DBF files
// written through the dataset at once, so the journal keeps the image of each record before its
// first change and the numbers of the records the transaction appended.
//
// Rollback writes the saved values back through the dataset (indexes and memo files follow),
// restores the deletion mark, and marks appended records deleted: a DBF record cannot be taken
// out again without packing the table, and a deleted record is what xBase programs expect of an
// insert that did not happen. Text and number fields come back byte for byte; binary, memo and
// null-able fields by value.

#include <map>
#include <string>
#include <vector>

#include "dataset/value.h"
#include "sql/sql_value.h"

namespace orvane {

class TxbTable;

class TTableJournal {
 public:
  bool Empty() const { return FOld.empty() && FAppended.empty(); }
  // Saves the active record of table before its first change in this transaction.
  void SaveRecord(TxbTable& table, const std::vector<TSqlColumn>& columns);
  void NoteAppended(int recNo) { FAppended.push_back(recNo); }
  // Puts every saved record back and deletes the appended ones, in reverse order. table is open
  // for writing with deleted records visible. Raises the first failure after trying them all.
  void Restore(TxbTable& table, const std::vector<TSqlColumn>& columns);
  void Clear();

 private:
  struct TOldRecord {
    bool Deleted = false;
    std::vector<std::string> Raw;  // by column, for the fields kept byte for byte
    std::vector<TValue> Values;    // by column, for the others
  };
  static bool KeptAsBytes(const TSqlColumn& column);
  void RestoreRecord(TxbTable& table, const std::vector<TSqlColumn>& columns, int recNo,
                     const TOldRecord& old);

  std::map<int, TOldRecord> FOld;  // by record number
  std::vector<int> FAppended;
};

}  // namespace orvane
