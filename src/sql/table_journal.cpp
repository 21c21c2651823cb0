#include "sql/table_journal.h"

#include <algorithm>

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

void TTableJournal::SaveRecord(TxbTable& table, const std::vector<TSqlColumn>& columns) {
  const int recNo = table.RecNo();
  // A record this transaction appended is simply deleted again on rollback.
  if (recNo <= 0 || FOld.count(recNo) != 0 ||
      std::find(FAppended.begin(), FAppended.end(), recNo) != FAppended.end())
    return;
  TOldRecord old;
  old.Deleted = table.IsDeleted();
  old.Raw.resize(columns.size());
  old.Values.resize(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    if (KeptAsBytes(columns[i]))
      old.Raw[i] = table.GetFieldRaw(columns[i].Name);
    else
      old.Values[i] = table.Fields(columns[i].FieldIndex).Value();
  }
  FOld.emplace(recNo, std::move(old));
}

void TTableJournal::RestoreRecord(TxbTable& table, const std::vector<TSqlColumn>& columns,
                                  int recNo, const TOldRecord& old) {
  table.SetRecNo(recNo);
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
  if (old.Deleted && !table.IsDeleted())
    table.Delete();
  else if (!old.Deleted && table.IsDeleted())
    table.Recall();
}

void TTableJournal::Restore(TxbTable& table, const std::vector<TSqlColumn>& columns) {
  std::string firstError;
  auto attempt = [&](auto&& step) {
    try {
      step();
    } catch (const std::exception& e) {  // keep restoring the others; report the first failure
      if (firstError.empty()) firstError = e.what();
    }
  };
  for (auto it = FOld.rbegin(); it != FOld.rend(); ++it)
    attempt([&] { RestoreRecord(table, columns, it->first, it->second); });
  for (auto it = FAppended.rbegin(); it != FAppended.rend(); ++it) {
    const int recNo = *it;
    attempt([&] {
      table.SetRecNo(recNo);
      if (table.RecNo() == recNo && !table.IsDeleted()) table.Delete();
    });
  }
  Clear();
  if (!firstError.empty()) throw ESqlError("Rollback failed: " + firstError);
}

void TTableJournal::Clear() {
  FOld.clear();
  FAppended.clear();
}

}  // namespace orvane
