#pragma once
// Field values typed on the command line of orvanedbf-cli ("FIELD=VALUE" arguments) and the
// record a record command works on. The values are stored through the dataset
// (TxbTable::SetFieldTyped), which says what it takes and what it refuses, so that the tool
// writes records as the viewer does: auto-increment numbers, field rules, index upkeep.

#include <string>
#include <vector>

#include "dataset/xb_table.h"

namespace orvane::cli {

struct TAssignment {
  std::string Field;
  std::string Value;
};

// Splits FIELD=VALUE at the first '='; EUsage when there is none or the name is empty.
TAssignment ParseAssignment(const std::string& command, const std::string& argument);

// SetFieldTyped for every assignment. Requires: the table in edit or insert state.
void AssignFields(TxbTable& table, const std::vector<TAssignment>& assignments);

// Moves an open table (showing deleted records) to record recNo (1-based); EFailure when the
// table has no such record.
void GoToRecord(TxbTable& table, int recNo);

}  // namespace orvane::cli
