/*
 * Splits FIELD=VALUE arguments, stores them through SetFieldTyped in the order given, and moves a
 * table to a checked 1-based record number before a record command changes it.
 */
#include "cli/field_assign.h"

#include "cli/cli_context.h"

namespace orvane::cli {

TAssignment ParseAssignment(const std::string& command, const std::string& argument) {
  const size_t eq = argument.find('=');
  // The split is at the first '=', so "A=1=2" gives field A with value "1=2" and "A=" gives an
  // empty value. "=x" and words without '=' are usage errors.
  if (eq == std::string::npos || eq == 0)
    throw EUsage(command + ": '" + argument + "' is no FIELD=VALUE");
  return {argument.substr(0, eq), argument.substr(eq + 1)};
}

void AssignFields(TxbTable& table, const std::vector<TAssignment>& assignments) {
  for (const TAssignment& a : assignments) table.SetFieldTyped(a.Field, a.Value);
}

void GoToRecord(TxbTable& table, int recNo) {
  const int count = table.RecordCount();
  // The range check runs before SetRecNo, so 0, negative numbers and numbers past the count never
  // move the table. The message names the table's file and its record count.
  if (recNo < 1 || recNo > count)
    throw EFailure("record " + std::to_string(recNo) + " is not in " + table.FileName() + " (" +
                   std::to_string(count) + " records)");
  table.SetRecNo(recNo);
}

}  // namespace orvane::cli
