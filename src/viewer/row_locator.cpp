/*
 * Keeps row numbers for a data set that moves one record at a time. Seek and Advance choose
 * whichever of the head and tail walks is fewer steps away, jump to a stored checkpoint or
 * frontier bookmark, and step from there. StepPart records each new checkpoint and frontier. Learn
 * fixes the exact count when a walk runs off an end or meets the other part's frontier. Until
 * CommitCount is called, the old count stays visible and the gap of vanishing rows answers Beyond.
 * Before Reset runs, the count is 0 and every row answers Beyond.
 */
#include "viewer/row_locator.h"

#include <algorithm>

#include "dataset/xb_table.h"

namespace orvane {

namespace {

// A walk of many rows over an engine table reads ahead, as exports do: a shared table is read
// record by record otherwise. The setting is restored when the walk ends.
constexpr int kReadAheadSteps = 256;

}  // namespace

TRowLocator::TRowLocator(TDataSet& dataSet) : FDataSet(dataSet) {}

void TRowLocator::Reset() {
  FHead = TPart();
  FTail = TPart();
  FExact = false;
  FPending = false;
  FHeadFrontier = -1;
  FCurrentRow = -1;
  if (!FDataSet.Active() || FDataSet.IsEmpty()) {
    // A closed or empty data set has exactly 0 rows, so nothing is learned later.
    FCount = FNewCount = 0;
    FExact = true;
    return;
  }
  int count = FDataSet.RecordCount();
  if (count < 0) {
    // No estimate at all: such datasets are small in-memory ones, counted once.
    FDataSet.First();
    count = 0;
    while (!FDataSet.Eof()) {
      ++count;
      FDataSet.Next();
    }
    FExact = true;
  }
  // A data set that is not empty shows at least one row even if its estimate is 0; seeking that
  // row then learns the real count.
  FCount = FNewCount = std::max(count, 1);
}

void TRowLocator::CommitCount() {
  if (!FPending) return;
  FCount = FNewCount;
  FPending = false;
  // The current row's number may have shifted under the new count, so it is forgotten.
  FCurrentRow = -1;
}

void TRowLocator::Learn(int exactCount) {
  if (FExact) return;
  FExact = true;
  FNewCount = exactCount;
  FHeadFrontier = FHead.Reach;
  // The gap starts after the head's farthest row at this moment. While the count is pending,
  // StartPart and StepPart leave FHeadFrontier unchanged, so PendingAt keeps pointing at the same
  // place.
  FPending = exactCount != FCount;
}

bool TRowLocator::InPendingGap(int row) const {
  // Only a shrinking count leaves a gap. With an estimate of 1000, an exact count of 990 and the
  // head frontier at row 99, rows 100 to 109 answer Beyond until the commit, so tail rows keep
  // their meaning.
  if (!FPending || FNewCount > FCount) return false;
  return row >= PendingAt() && row < PendingAt() + (FCount - FNewCount);
}

bool TRowLocator::Beyond(int row) const {
  return row < 0 || row >= FCount || InPendingGap(row);
}

int64_t TRowLocator::StepsWithin(const TPart& part, int offset, bool& fromFrontier) {
  fromFrontier = offset > part.Reach;
  // A part that has not started costs the First or Last move plus offset steps: offset 5 costs 6.
  if (part.Reach < 0) return static_cast<int64_t>(offset) + 1;  // First or Last, then steps
  if (fromFrontier) return static_cast<int64_t>(offset) - part.Reach;
  // Inside the walked part, the nearest checkpoint is offset % kCheckpoint steps back: offset 300
  // is 44 steps past the checkpoint at 256.
  return offset % kCheckpoint;
}

bool TRowLocator::Known(int row) const {
  if (Beyond(row)) return false;
  return row <= FHead.Reach || TailOffset(row) <= FTail.Reach;
}

bool TRowLocator::StartPart(bool head) {
  TPart& part = head ? FHead : FTail;
  if (head)
    FDataSet.First();
  else
    FDataSet.Last();
  // If First or Last finds nothing, the data set is empty and the count becomes 0.
  if (FDataSet.IsEmpty()) {
    Learn(0);
    return false;
  }
  part = TPart();
  part.Frontier = FDataSet.GetBookmark();
  part.Checkpoints.push_back(part.Frontier);
  part.Reach = 0;
  if (head) FHeadFrontier = FPending ? FHeadFrontier : 0;
  const TPart& other = head ? FTail : FHead;
  // When the other part has already walked to this end, both stand on the same record, and the
  // count is the other part's reach plus one.
  if (other.Reach >= 0 && part.Frontier == other.Frontier) Learn(other.Reach + 1);
  return true;
}

// One step away from the part's origin (forward for the head, backward for the tail) from
// offset `FCurrentRow`'s offset, recording what is new.
bool TRowLocator::StepPart(bool head, int offset) {
  TPart& part = head ? FHead : FTail;
  // A MoveBy of 0 means the walk ran off the end, so offset is the last record and the count is
  // offset + 1.
  if (FDataSet.MoveBy(head ? 1 : -1) == 0) {
    Learn(offset + 1);
    return false;
  }
  const int reached = offset + 1;
  if (reached > part.Reach) {
    const TBookmark bookmark = FDataSet.GetBookmark();
    // Only a step past the reach adds a record, one offset at a time, so Checkpoints[k] always
    // holds offset k * kCheckpoint.
    if (reached % kCheckpoint == 0) part.Checkpoints.push_back(bookmark);
    part.Frontier = bookmark;
    part.Reach = reached;
    if (head && !FPending) FHeadFrontier = reached;
    const TPart& other = head ? FTail : FHead;
    // Meeting the other part's frontier joins the two walks: a head reach of 500 meeting a tail
    // frontier at offset 499 gives 500 + 499 + 1 = 1000 rows.
    if (other.Reach >= 0 && bookmark == other.Frontier) Learn(reached + other.Reach + 1);
  }
  return true;
}

TRowLocator::TSeek TRowLocator::Seek(int row, int maxSteps) {
  if (Beyond(row)) return TSeek::Beyond;
  bool headFromFrontier = false;
  bool tailFromFrontier = false;
  const int64_t headSteps = StepsWithin(FHead, row, headFromFrontier);
  const int tailOffset = TailOffset(row);
  const int64_t tailSteps = StepsWithin(FTail, tailOffset, tailFromFrontier);
  const bool head = headSteps <= tailSteps;
  // A row that has already been walked is reached from a checkpoint whatever maxSteps says. Ties
  // between head and tail go to the head.
  if (std::min(headSteps, tailSteps) > maxSteps && !Known(row)) return TSeek::TooFar;

  TPart& part = head ? FHead : FTail;
  const int target = head ? row : tailOffset;
  int offset = 0;
  if (part.Reach < 0) {
    if (!StartPart(head)) return TSeek::Beyond;
  } else if (head ? headFromFrontier : tailFromFrontier) {
    FDataSet.GotoBookmark(part.Frontier);
    offset = part.Reach;
  } else {
    const int k = target / kCheckpoint;
    FDataSet.GotoBookmark(part.Checkpoints[static_cast<size_t>(k)]);
    offset = k * kCheckpoint;
  }
  FCurrentRow = -1;
  // Read-ahead is on only for walks of at least kReadAheadSteps records, and the scope restores it
  // on every return, including the early ones.
  TxbReadAheadScope readAhead(FDataSet, target - offset >= kReadAheadSteps);
  while (offset < target) {
    if (!StepPart(head, offset)) return TSeek::Beyond;
    ++offset;
  }
  // The walk may have learned a smaller count that puts this row into the pending gap or past the
  // end.
  if (Beyond(row)) return TSeek::Beyond;
  FCurrentRow = row;
  FCurrentInHead = head;
  return TSeek::Done;
}

bool TRowLocator::Advance(int row, int steps) {
  // A row that is already known or that does not exist needs no more walking.
  if (Beyond(row) || Known(row)) return true;
  bool fromFrontier = false;
  const int64_t headSteps = StepsWithin(FHead, row, fromFrontier);
  const int64_t tailSteps = StepsWithin(FTail, TailOffset(row), fromFrontier);
  const bool head = headSteps <= tailSteps;
  TPart& part = head ? FHead : FTail;
  const int target = head ? row : TailOffset(row);
  if (part.Reach < 0) {
    if (!StartPart(head)) return true;
    // The First or Last move counts as one of the steps.
    --steps;
  } else {
    FDataSet.GotoBookmark(part.Frontier);
  }
  FCurrentRow = -1;
  // Idle walks always extend from the frontier, never from a checkpoint, so each step adds a new
  // row.
  int offset = part.Reach;
  TxbReadAheadScope readAhead(FDataSet,
                              std::min<int64_t>(steps, target - offset) >= kReadAheadSteps);
  for (; steps > 0 && offset < target; --steps, ++offset) {
    if (!StepPart(head, offset)) return true;
  }
  return Beyond(row) || Known(row);
}

bool TRowLocator::Next() {
  if (FCurrentRow < 0) return false;
  const int next = FCurrentRow + 1;
  if (Beyond(next)) return false;
  if (FCurrentInHead) {
    if (!StepPart(true, FCurrentRow)) return false;
  } else {
    // On the tail side the next row is one move forward; at tail offset 0 the current row is the
    // last one.
    if (TailOffset(FCurrentRow) == 0 || FDataSet.MoveBy(1) == 0) return false;
  }
  // Stepping may have learned a count that removes the next row.
  FCurrentRow = Beyond(next) ? -1 : next;
  return FCurrentRow >= 0;
}

int TRowLocator::RowOfBookmark(const TBookmark& bookmark) const {
  if (bookmark.empty()) return -1;
  auto find = [&](const TPart& part) -> int {
    if (part.Reach < 0) return -1;
    if (part.Frontier == bookmark) return part.Reach;
    for (size_t k = 0; k < part.Checkpoints.size(); ++k)
      if (part.Checkpoints[k] == bookmark) return static_cast<int>(k) * kCheckpoint;
    return -1;
  };
  const int head = find(FHead);
  if (head >= 0) return head;
  const int tail = find(FTail);
  // While a count is pending, a tail bookmark answers -1 instead of a row under either count.
  return tail >= 0 && !FPending ? FCount - 1 - tail : -1;
}

}  // namespace orvane
