/*
 * Walks the records of an open dataset while a scope keeps the dataset quiet and brings it back
 * afterwards. TWalkScope sets up in its constructor and undoes the same steps in its destructor,
 * ignoring failures. TRecordWalk builds that scope before the expected count is read, then Run
 * moves by First/Next or by the selected bookmarks, with a progress tick before each record.
 */
#include "dataset/record_walk.h"

#include <exception>

#include "dataset/bookmark_list.h"
#include "dataset/dataset.h"
#include "dataset/xb_table.h"

namespace orvane {
namespace {

const TBookmarkList* UsedSelection(const TBookmarkList* selection) {
  return selection != nullptr && selection->Count() > 0 ? selection : nullptr;
}

int WalkExpectedCount(TDataSet& dataSet, const TBookmarkList* selection, int expectedCount) {
  // A positive explicit count wins. An empty selection has already become nullptr, so a non-null
  // one counts at least one row.
  if (expectedCount > 0) return expectedCount;
  if (selection != nullptr) return selection->Count();
  return SafeRecordCount(dataSet);
}

}  // namespace

int SafeRecordCount(TDataSet& dataSet) {
  // A source that cannot count (or fails to) only makes the progress texts say "unknown".
  try {
    const int count = dataSet.RecordCount();
    // A negative count is treated like an unknown one.
    return count > 0 ? count : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

TWalkScope::TWalkScope(TDataSet& dataSet, TFallback fallback)
    : FDataSet(dataSet), FFallback(fallback) {
  FDataSet.DisableControls();
  FBeforeScroll = std::move(FDataSet.BeforeScroll);
  FAfterScroll = std::move(FDataSet.AfterScroll);
  // A moved-from std::function is in an unspecified state, so the events are cleared explicitly.
  FDataSet.BeforeScroll = nullptr;
  FDataSet.AfterScroll = nullptr;
  try {
    FBookmark = FDataSet.GetBookmark();
  } catch (const std::exception&) {
    FBookmark.clear();  // no way back; the walk goes on
  }
  FReadAhead = std::make_unique<TxbReadAheadScope>(FDataSet);
}

TWalkScope::~TWalkScope() {
  // Going back is best effort: the record may be gone, or the source may refuse to move.
  try {
    if (!FBookmark.empty()) {
      try {
        FDataSet.GotoBookmark(FBookmark);
      } catch (const std::exception&) {
        if (FFallback == TFallback::First) {
          FDataSet.First();
        } else {
          FDataSet.Last();
        }
      }
    }
  } catch (const std::exception&) {
  }
  FReadAhead.reset();
  // The events come back only after the return move, so no scroll handler sees it.
  FDataSet.BeforeScroll = std::move(FBeforeScroll);
  FDataSet.AfterScroll = std::move(FAfterScroll);
  try {
    FDataSet.EnableControls();
  } catch (const std::exception&) {
  }
}

// Members start in declaration order, and each of FSelection, FExpected and FProgress reads the
// one before it.
TRecordWalk::TRecordWalk(TDataSet& dataSet, const TBookmarkList* selection, TProgressSink* progress,
                         int expectedCount)
    : FScope(dataSet),
      FDataSet(dataSet),
      FSelection(UsedSelection(selection)),
      FExpected(WalkExpectedCount(dataSet, FSelection, expectedCount)),
      FProgress(FExpected, progress) {}

int TRecordWalk::Run(const std::function<bool()>& visit) {
  int visited = 0;
  int selected = 0;
  FDataSet.First();
  while (!FDataSet.Eof() && FProgress.Tick()) {
    // With a selection, First only serves the Eof test. Each pass jumps to the next listed
    // bookmark, and the loop ends after the last one.
    if (FSelection != nullptr) FDataSet.GotoBookmark((*FSelection)[selected]);
    const bool goOn = visit();
    // A record counts as visited even when visit asks to stop after it.
    ++visited;
    if (!goOn) break;
    if (FSelection == nullptr) {
      FDataSet.Next();
    } else if (++selected >= FSelection->Count()) {
      break;
    }
  }
  return visited;
}

}  // namespace orvane
