#pragma once
// TRowLocator: row numbers for a dataset that only knows how to move one record at a time.
//
// A grid addresses records by row (0-based), a dataset by moves and bookmarks. Counting every
// record to learn the number of rows would read the whole table first, so the locator starts
// from the dataset's own RecordCount as an estimate (for an engine table the physical record
// count: exact in natural order with every record visible, an upper bound when deleted or
// filtered records are hidden) and learns the rows from the two ends only:
//   head  rows 0, 1, 2 ... as found by walking forward from First;
//   tail  rows counted back from the end: the last row, the one before it ... as found by
//         walking backward from Last. A tail row is "end offset" e = count - 1 - row, so it
//         stays right whatever the count turns out to be.
// Each part keeps the bookmark of every kCheckpoint-th row and of its frontier (the farthest
// row reached). Reaching a row means: the bookmark of the nearest checkpoint or frontier, then
// single steps. The exact count becomes known when a walk runs off an end (head at Eof, tail at
// Bof) or when the head's walk meets the tail's frontier (or the other way round); the new
// count is pending until the owner commits it (CommitCount), so that rows keep their meaning
// for a view until it has been told. Rows that would disappear answer Beyond meanwhile.
//
// The locator moves the dataset; it neither reads fields nor restores the position: the owner
// does both. Moves leave edit and insert state as the dataset does (CheckBrowseMode), so the
// owner must not call it while the dataset is editing. Requires: the dataset is open.

#include <cstdint>
#include <vector>

#include "dataset/dataset.h"

namespace orvane {

class TRowLocator {
 public:
  static constexpr int kCheckpoint = 128;

  enum class TSeek {
    Done,    // the dataset stands on the row
    TooFar,  // more than maxSteps single steps away from every known row; nothing moved
    Beyond,  // the row does not exist (past the end, or removed by a pending count)
  };

  explicit TRowLocator(TDataSet& dataSet);

  // Forgets every known row and takes the dataset's RecordCount as the estimate (an empty
  // dataset has 0 rows, exactly). A dataset that cannot tell its count is counted by walking.
  void Reset();

  // The row count a view shows: the estimate, or the exact count once committed.
  int RowCount() const { return FCount; }
  // A count learned but not committed: rows [At, At + |Delta|) are removed (Delta < 0) or
  // inserted (Delta > 0) when it is committed.
  bool CountPending() const { return FPending; }
  int PendingAt() const { return FHeadFrontier + 1; }
  int PendingDelta() const { return FNewCount - FCount; }
  void CommitCount();

  // Moves the dataset onto row. Beyond the rows walked so far at most maxSteps single steps are
  // taken; within them a row is always reached (from a checkpoint).
  TSeek Seek(int row, int maxSteps);
  // Whether row lies in the part of the head or the tail walked so far.
  bool Known(int row) const;
  // Walks toward row for at most steps single steps (idle work), extending the head or the
  // tail; true when row is then Known (or does not exist).
  bool Advance(int row, int steps);
  // From a row reached by Seek: moves to the next row; false at the end (the count is then
  // known).
  bool Next();
  // The row the dataset stood on after the last Seek or Next; -1 when none.
  int CurrentRow() const { return FCurrentRow; }
  // The row of a bookmark that is a checkpoint or frontier of the head or the tail; -1 when
  // the locator does not know it.
  int RowOfBookmark(const TBookmark& bookmark) const;

 private:
  struct TPart {
    std::vector<TBookmark> Checkpoints;  // offset k * kCheckpoint
    TBookmark Frontier;
    int Reach = -1;  // offset of the frontier; -1 while the part is empty
  };

  // Offset of row within the head (row) or the tail (count - 1 - row).
  int TailOffset(int row) const { return FCount - 1 - row; }
  // Steps from the nearest known position of part to offset.
  static int64_t StepsWithin(const TPart& part, int offset, bool& fromEnd);
  bool StartPart(bool head);
  bool StepPart(bool head, int direction);
  void Learn(int exactCount);
  bool InPendingGap(int row) const;
  bool Beyond(int row) const;

  TDataSet& FDataSet;
  TPart FHead;
  TPart FTail;
  int FCount = 0;
  int FNewCount = 0;
  int FHeadFrontier = -1;  // mirror of FHead.Reach for PendingAt
  bool FExact = false;
  bool FPending = false;
  int FCurrentRow = -1;
  bool FCurrentInHead = true;
};

}  // namespace orvane
