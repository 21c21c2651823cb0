#pragma once
// Helpers for the dataset tests: small in-memory datasets, a recorder of dataset events and a
// data link that writes down what it is told.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "dataset/data_source.h"
#include "dataset/mem_dataset.h"
#include "engine/cursor/fox_handler.h"

namespace orvane::test {

// Appends one record with the values in field order (null values are left null) and posts it.
void AddRow(TDataSet& dataSet, std::initializer_list<TValue> values);

// An open dataset with ID (integer) and NAME (string of 20), one row per id, NAME "name<id>".
std::unique_ptr<TMemDataSet> MakeNumbered(std::initializer_list<int> ids);

// The ids of all records in order, walked with First/Next; the position is not restored.
std::vector<int64_t> AllIds(TDataSet& dataSet);

// The message of the EDatabaseError that op raises; "" when it raises nothing.
template <class Op>
std::string ErrorOf(Op op) {
  try {
    op();
  } catch (const EDatabaseError& e) {
    return e.what();
  }
  return std::string();
}

// A lock held by another process for the lifetime of this object: a forked child opens the
// table shared and runs lock (which answers whether it got the lock); the constructor returns
// once the child has tried, Locked() tells the answer, and the destructor lets the child close
// the table and end. The child's objects never reach the parent's.
class THeldLock {
 public:
  THeldLock(const std::string& tablePath, const std::function<bool(TxbFox&)>& lock);
  ~THeldLock();
  THeldLock(const THeldLock&) = delete;
  THeldLock& operator=(const THeldLock&) = delete;
  bool Locked() const { return FLocked; }

 private:
  int FRelease[2] = {-1, -1};
  int FPid = -1;
  bool FLocked = false;
};

// Appends the name of every dataset event to log ("BeforePost", "OnNewRecord" ...).
void RecordEvents(TDataSet& dataSet, std::vector<std::string>& log);

// Joins texts with single blanks.
std::string Joined(const std::vector<std::string>& texts);

// A data link that logs its notifications: "Active+" / "Active-", "Editing+" / "Editing-",
// "Changed", "Scrolled(n)", "Layout", "Record" or "Record(NAME)", "UpdateData", "CheckBrowse".
class TRecordingLink : public TDataLink {
 public:
  std::vector<std::string> Log;
  std::string Take();

 protected:
  void ActiveChanged() override { Log.push_back(Active() ? "Active+" : "Active-"); }
  void EditingChanged() override { Log.push_back(Editing() ? "Editing+" : "Editing-"); }
  void DataSetChanged() override { Log.push_back("Changed"); }
  void DataSetScrolled(int distance) override {
    Log.push_back("Scrolled(" + std::to_string(distance) + ")");
  }
  void LayoutChanged() override { Log.push_back("Layout"); }
  void RecordChanged(const TField* field) override;
  void UpdateData() override { Log.push_back("UpdateData"); }
  void CheckBrowseMode() override { Log.push_back("CheckBrowse"); }
};

}  // namespace orvane::test
