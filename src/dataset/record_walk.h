#pragma once
// The record walk shared by every writer and by the dataset-to-dataset transfer: all records
// of a dataset in its current order, or only the rows selected in a view.
//
// TWalkScope keeps a dataset quiet and in place for the length of a walk: from construction
// its views are disabled (TDataSet::DisableControls), its BeforeScroll and AfterScroll events
// are taken away so that no handler runs for each record, and the current record is
// remembered as a bookmark. An engine table (TxbTable) also reads ahead for the length of the
// walk (its handler's read-ahead cache, which the dataset keeps off for browsing so that
// changes by other programs show at once): a walk reads the records in a row. Destruction
// goes back to that record (to the first or last record when it is no longer there), gives
// the events and the cache setting back and enables the views. Failures while remembering or
// going back are ignored: the walk goes on with what it has.
//
// TRecordWalk adds the visit loop and its progress (TShowProgress). Selection: when a
// bookmark list is given and holds at least one bookmark, only those records are visited, in
// the list's order; otherwise every record from the first to the last. Before each record the
// progress reporter is asked whether to go on; a cancelled walk stops before the next record
// and reports Cancelled(), so that a writer can still close its file properly.
//
// Navigation errors (a selected record that was deleted meanwhile raises "Record not found")
// pass to the caller; the scope restores the dataset all the same.

#include <functional>
#include <memory>
#include <string>

#include "dataset/progress.h"

namespace orvane {

class TBookmarkList;
class TDataSet;
class TxbReadAheadScope;

class TWalkScope {
 public:
  enum class TFallback { First, Last };

  // Requires: dataSet is open.
  explicit TWalkScope(TDataSet& dataSet, TFallback fallback = TFallback::First);
  ~TWalkScope();
  TWalkScope(const TWalkScope&) = delete;
  TWalkScope& operator=(const TWalkScope&) = delete;

 private:
  TDataSet& FDataSet;
  TFallback FFallback;
  std::function<void(TDataSet&)> FBeforeScroll;
  std::function<void(TDataSet&)> FAfterScroll;
  std::string FBookmark;
  std::unique_ptr<TxbReadAheadScope> FReadAhead;
};

class TRecordWalk {
 public:
  // The expected count for the progress texts: expectedCount when positive, else the number
  // of selected rows, else the dataset's record count (0 when it cannot be given).
  // selection and progress may be nullptr. Requires: dataSet is open.
  TRecordWalk(TDataSet& dataSet, const TBookmarkList* selection, TProgressSink* progress,
              int expectedCount = 0);
  TRecordWalk(const TRecordWalk&) = delete;
  TRecordWalk& operator=(const TRecordWalk&) = delete;

  // Visits the records: the dataset stands on each record while visit runs; visit answers
  // false to stop after that record. Answers the number of records visited.
  int Run(const std::function<bool()>& visit);

  bool Cancelled() const { return FProgress.Cancelled(); }
  int ExpectedCount() const { return FExpected; }
  bool UsesSelection() const { return FSelection != nullptr; }

 private:
  TWalkScope FScope;
  TDataSet& FDataSet;
  const TBookmarkList* FSelection;  // nullptr when every record is visited
  int FExpected;
  TShowProgress FProgress;
};

// The dataset's record count, 0 when it cannot be given.
int SafeRecordCount(TDataSet& dataSet);

}  // namespace orvane
