#pragma once
// TDataSetGridModel: the grid's view of any dataset of the framework, as a Qt table model. One
// column per visible field, in field order, titled with the field's display label; one row per
// visible record of the dataset in its current order (row numbers: row_locator.h).
//
// Rows are read on demand: a row that is not cached is read together with the rows around it
// (a block) by moving the dataset there, reading the fields' display texts and moving back to
// the dataset's current record, all without events reaching the window (Busy). Only a bounded
// number of rows is cached. A row farther than SyncSteps single moves from every row known so
// far shows a placeholder; the model then walks towards it in small steps from the event loop
// and repaints when it is there, so the window never waits for a long walk. When the exact
// number of rows becomes known (a walk reached an end), the rows are removed or inserted from
// the event loop as well, never while a view is painting.
//
// The dataset's current record is the grid's current row: MoveToRow moves the dataset; the
// row of the current record is CurrentRow. Editing in place (setData) moves to the row, puts
// the dataset in edit state, sets the field's text and posts. A failure is reported through
// OnError; an edit that changed nothing is cancelled, a failed post keeps the edit (the record
// shows the values typed until Cancel, or until a later post succeeds), as the dataset leaves
// it. A record that moved in the order by the edit is looked up again (Reload).
//
// Does not own the dataset; Attach(nullptr) before the dataset goes away.

#include <QAbstractTableModel>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dataset/dataset.h"
#include "viewer/grid_selection.h"
#include "viewer/row_locator.h"

namespace orvane {

class TDataSetGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Text shown in cells whose row is still being looked for.
  static constexpr const char* kPlaceholder = "\u2026";

  explicit TDataSetGridModel(QObject* parent = nullptr);
  ~TDataSetGridModel() override;

  // Shows the dataset (open or not; nullptr shows nothing) from its first row.
  void Attach(TDataSet* dataSet);
  TDataSet* DataSet() const { return FDataSet; }
  // Forgets rows and cache after the dataset changed in a way rows cannot follow (records
  // added, deleted, reordered, filtered); then looks for the current record again within
  // `searchSteps` moves from either end. Answers its row, -1 when it was not found.
  int Reload(int searchSteps = 200000);
  // Cells may be edited (the window's read-only look switches this off).
  void SetEditable(bool editable) { FEditable = editable; }
  // Single moves a cell request may take at once before the placeholder is shown.
  void SetSyncSteps(int steps) { FSyncSteps = steps; }

  // The field of a column; nullptr for a column out of range.
  TField* ColumnField(int column) const;
  // Moves the dataset onto the record of row; raises the dataset's errors (a pending edit is
  // posted first). False when the row does not exist.
  bool MoveToRow(int row);
  // Edits field of row's record to text (moving there, Edit, SetText, Post) and shows the
  // result; false when the row does not exist. Raises the dataset's errors after cancelling an
  // edit that changed nothing (a failed post keeps the edit, as setData does).
  bool PostFieldText(int row, TField& field, const QString& text);
  // The dataset moved by itself onto the record of row (a navigator's First, Prior, Next): the
  // current row follows without moving the dataset. False for a row that does not exist.
  bool FollowCurrent(int row);
  // The row of the dataset's current record as the grid knows it; -1 when none.
  int CurrentRow() const { return FCurrentRow; }
  // True while the model itself moves the dataset.
  bool Busy() const { return FBusy > 0; }
  // Runs the walks and count updates that wait for the event loop now; false when none was
  // pending (benchmarks and tests).
  bool ProcessPendingWork();
  // A failure of editing in place, with the error's text.
  std::function<void(const std::string&)> OnError;
  // The model moved the dataset to another current record (MoveToRow, Reload).
  std::function<void()> OnCurrentChanged;
  // Whether the dataset's current record is marked deleted (none when unassigned). Rows of
  // deleted records show struck out and grey, with "*" in the row header.
  std::function<bool()> RowDeleted;
  // A new record is being inserted into a dataset without rows: one row shows it until the
  // next Reload (after its post or cancel). Does nothing when there are rows.
  void ShowNewRecordRow();
  bool ShowsNewRecordRow() const { return FNewRecordRow; }
  // Reads row again (its record changed in place, e.g. deleted or recalled).
  void RefreshRow(int row);
  // Moves the dataset onto the record of every row of runs in turn (ascending, one step
  // between neighbours) and calls visit there, then back onto the current record; the window
  // hears nothing of these moves (Busy). Rows that no longer exist end the visit. Requires
  // browse state (a pending edit is posted first); raises the dataset's errors and visit's.
  void VisitRows(const std::vector<TRowRun>& runs, const std::function<void(int row)>& visit);

  // --- QAbstractTableModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 private:
  class TBusyGuard;
  class TPositionGuard;
  struct TRowTexts {
    std::vector<QString> Texts;
    bool Deleted = false;
  };

  void CollectColumns();
  bool Browsing() const;
  const TRowTexts* RowTexts(int row);
  bool RowIsDeleted(int row) const;
  QVariant DeletedRowStyle(int row, int role) const;
  bool FetchBlock(int row);
  void StoreRow(int row);
  void Remember(int row, TRowTexts texts);
  void ClearCache();
  void RestorePosition(const TBookmark& saved);
  void ScheduleWalk(int row);
  void WalkStep();
  void ScheduleCountCommit();
  void CommitCount();
  std::pair<TBookmark, TBookmark> Neighbours();
  void AfterPost(int row, const TBookmark& edited, const std::pair<TBookmark, TBookmark>& around);
  QString LiveText(int column) const;
  void SetCurrentRow(int row);

  TDataSet* FDataSet = nullptr;
  std::unique_ptr<TRowLocator> FLocator;
  std::vector<TField*> FColumns;
  std::unordered_map<int, TRowTexts> FCache;
  std::deque<int> FCacheOrder;
  QTimer FWalkTimer;
  int FWalkTarget = -1;
  int FWaitLow = -1;
  int FWaitHigh = -1;
  bool FCommitScheduled = false;
  int FCurrentRow = -1;
  int FBusy = 0;
  int FSyncSteps = 4000;
  bool FEditable = true;
  bool FNewRecordRow = false;
};

}  // namespace orvane
