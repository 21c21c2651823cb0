#pragma once
// Field values typed on the command line of orvanedbf-cli ("FIELD=VALUE" arguments) and the
// record a maintenance command works on.
//
// Values are UTF-8 and are encoded to the table's code page, then stored as a user's typing is
// (TxbFoxFile::SetText), with what a script needs on top of it: nothing is stored silently
// changed. Text that does not fit its field, characters the code page lacks, and numbers that
// do not fit their field are refused. D also takes yyyy-mm-dd (as cat prints dates); I, B, Y
// and F take numbers and T date-times (yyyy-mm-dd hh:mm:ss, or the locale's date and time);
// M takes the memo text, G and binary memos take the argument's bytes unconverted.

#include <string>
#include <vector>

#include "engine/table/fox_file.h"

namespace orvane::cli {

struct TAssignment {
  std::string Field;
  std::string Value;
};

// Splits FIELD=VALUE at the first '='; EUsage when there is none or the name is empty.
TAssignment ParseAssignment(const std::string& command, const std::string& argument);

// Stores the value in the current record buffer (memos are written to the memo file at once).
// Raises the engine's errors (unknown field, a value the type refuses) and EFailure for the
// checks above.
void AssignField(TxbFoxFile& table, const TAssignment& assignment);

// AssignField for every assignment, memo fields last, so that a value that is refused stops
// the command before anything reaches the memo file.
void AssignFields(TxbFoxFile& table, const std::vector<TAssignment>& assignments);

// Reads record recNo (1-based) of an open table; EFailure when the table has no such record.
void GoToRecord(TxbFoxFile& table, int recNo);

// Holds the lock of the current record while a shared table's record is changed; nothing for
// an exclusive table. Raises "Record is locked by another user" when the lock is taken.
class TRecordLock {
 public:
  explicit TRecordLock(TxbFoxFile& table);
  ~TRecordLock();
  TRecordLock(const TRecordLock&) = delete;
  TRecordLock& operator=(const TRecordLock&) = delete;

 private:
  TxbFoxFile& FTable;
  bool FLocked = false;
};

}  // namespace orvane::cli
