#include "viewer/grid_model.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <climits>

#include "dataset/field.h"
#include "dataset/field_type_class.h"
#include "dialogs/qt_string.h"
#include "viewer/memo_text.h"

namespace orvane {
namespace {

// Rows read around a missing one: a screen and a half below it, a few above it.
constexpr int kRowsBefore = 8;
constexpr int kBlockRows = 64;
constexpr size_t kCacheRows = 4096;
// Single moves of one walking step from the event loop (a few milliseconds).
constexpr int kWalkSteps = 20000;

// The text a cell shows: a memo shows the start of its first line, read from the first bytes
// of the memo only, so that rows of long memos read as fast as others.
QString CellText(TDataSet& dataSet, const TField& field) {
  if (IsTextMemoType(field.DataType()) && field.FieldKind() == TFieldKind::fkData)
    return MemoCellText(Q(dataSet.MemoStart(field, kMemoCellBytes)));
  return Q(field.DisplayText());
}

}  // namespace

// Marks the model busy and keeps the dataset's views quiet while the model moves it.
class TDataSetGridModel::TBusyGuard {
 public:
  explicit TBusyGuard(TDataSetGridModel& model) : FModel(model) {
    ++FModel.FBusy;
    FModel.FDataSet->DisableControls();
  }
  ~TBusyGuard() {
    FModel.FDataSet->EnableControls();
    --FModel.FBusy;
  }
  TBusyGuard(const TBusyGuard&) = delete;
  TBusyGuard& operator=(const TBusyGuard&) = delete;

 private:
  TDataSetGridModel& FModel;
};

TDataSetGridModel::TDataSetGridModel(QObject* parent) : QAbstractTableModel(parent) {
  FWalkTimer.setSingleShot(true);
  FWalkTimer.setInterval(0);
  connect(&FWalkTimer, &QTimer::timeout, this, [this] { WalkStep(); });
}

TDataSetGridModel::~TDataSetGridModel() = default;

void TDataSetGridModel::Attach(TDataSet* dataSet) {
  beginResetModel();
  FWalkTimer.stop();
  FWalkTarget = FWaitLow = FWaitHigh = -1;
  FDataSet = dataSet;
  FLocator.reset();
  FNewRecordRow = false;
  ClearCache();
  FColumns.clear();
  FCurrentRow = -1;
  if (FDataSet != nullptr && FDataSet->Active()) {
    FLocator = std::make_unique<TRowLocator>(*FDataSet);
    FLocator->Reset();
    CollectColumns();
    if (FLocator->RowCount() > 0) FCurrentRow = 0;
  }
  endResetModel();
}

void TDataSetGridModel::CollectColumns() {
  for (int i = 0; i < FDataSet->FieldCount(); ++i)
    if (FDataSet->Fields(i).Visible()) FColumns.push_back(&FDataSet->Fields(i));
}

bool TDataSetGridModel::FollowCurrent(int row) {
  if (FDataSet == nullptr || !FDataSet->Active() || row < 0 || row >= rowCount()) return false;
  SetCurrentRow(row);
  return true;
}

int TDataSetGridModel::Reload(int searchSteps) {
  if (FDataSet == nullptr || !FDataSet->Active()) {
    Attach(FDataSet);
    return -1;
  }
  const TBookmark current = FDataSet->GetBookmark();
  beginResetModel();
  FWalkTimer.stop();
  FWalkTarget = FWaitLow = FWaitHigh = -1;
  FNewRecordRow = false;
  ClearCache();
  FColumns.clear();
  CollectColumns();
  int row = -1;
  {
    TBusyGuard busy(*this);
    FLocator->Reset();
    // Look from both ends in turns, so that a record near either end is found at once.
    const int count = FLocator->RowCount();
    const int limit = std::min(searchSteps, count);
    for (int k = 0; row < 0 && !current.empty() && k < limit; ++k) {
      for (int candidate : {k, count - 1 - k}) {
        if (FLocator->Seek(candidate, INT_MAX) != TRowLocator::TSeek::Done) continue;
        if (FDataSet->GetBookmark() == current) {
          row = candidate;
          break;
        }
      }
    }
    if (FLocator->CountPending()) FLocator->CommitCount();
    // Found: the record is the frontier of the part that found it, in committed rows now.
    if (row >= 0) row = FLocator->RowOfBookmark(current);
    if (row >= 0) {
      RestorePosition(current);
    } else if (FLocator->RowCount() > 0 && FLocator->Seek(0, INT_MAX) == TRowLocator::TSeek::Done) {
      row = 0;
    }
  }
  FCurrentRow = row;
  endResetModel();
  if (OnCurrentChanged) OnCurrentChanged();
  return row;
}

TField* TDataSetGridModel::ColumnField(int column) const {
  if (column < 0 || column >= static_cast<int>(FColumns.size())) return nullptr;
  return FColumns[static_cast<size_t>(column)];
}

bool TDataSetGridModel::Browsing() const {
  return FDataSet != nullptr && FDataSet->State() == TDataSetState::dsBrowse;
}

// --- reading rows

void TDataSetGridModel::ClearCache() {
  FCache.clear();
  FCacheOrder.clear();
}

void TDataSetGridModel::Remember(int row, TRowTexts texts) {
  if (FCache.emplace(row, std::move(texts)).second) FCacheOrder.push_back(row);
  while (FCacheOrder.size() > kCacheRows) {
    FCache.erase(FCacheOrder.front());
    FCacheOrder.pop_front();
  }
}

void TDataSetGridModel::StoreRow(int row) {
  if (FCache.count(row) != 0) return;
  TRowTexts texts;
  texts.Texts.reserve(FColumns.size());
  for (TField* field : FColumns) texts.Texts.push_back(CellText(*FDataSet, *field));
  texts.Deleted = RowDeleted && RowDeleted();
  Remember(row, std::move(texts));
}

void TDataSetGridModel::RestorePosition(const TBookmark& saved) {
  if (saved.empty()) return;
  try {
    if (FDataSet->GetBookmark() != saved) FDataSet->GotoBookmark(saved);
  } catch (const std::exception&) {
    // The current record went away meanwhile; the dataset stays where the walk left it and
    // the window learns the new current record.
    FCurrentRow = FLocator->CurrentRow();
  }
}

// Reads the block of rows around row; false when row cannot be reached now.
bool TDataSetGridModel::FetchBlock(int row) {
  TBusyGuard busy(*this);
  const TBookmark saved = FDataSet->GetBookmark();
  int start = std::max(0, row - kRowsBefore);
  TRowLocator::TSeek seek = FLocator->Seek(start, FSyncSteps);
  if (seek == TRowLocator::TSeek::Beyond && start != row) {
    start = row;
    seek = FLocator->Seek(start, FSyncSteps);
  }
  bool reached = false;
  if (seek == TRowLocator::TSeek::Done) {
    for (int r = start; r < start + kBlockRows; ++r) {
      if (FLocator->CurrentRow() != r) break;
      StoreRow(r);
      reached = reached || r == row;
      if (r + 1 < start + kBlockRows && !FLocator->Next()) break;
    }
  }
  RestorePosition(saved);
  if (FLocator->CountPending()) ScheduleCountCommit();
  if (seek == TRowLocator::TSeek::TooFar) ScheduleWalk(row);
  return reached;
}

const TDataSetGridModel::TRowTexts* TDataSetGridModel::RowTexts(int row) {
  auto it = FCache.find(row);
  if (it != FCache.end()) return &it->second;
  // A record being edited stays where it is: rows are read again once it is posted. A walk
  // over the dataset (an export letting the event loop run) has its views disabled: the
  // rows wait until it ends, so that painting never moves the dataset under the walk.
  if (!Browsing() || FBusy > 0 || FDataSet->ControlsDisabled()) return nullptr;
  if (!FetchBlock(row)) return nullptr;
  it = FCache.find(row);
  return it == FCache.end() ? nullptr : &it->second;
}

QString TDataSetGridModel::LiveText(int column) const {
  TField* field = ColumnField(column);
  return field != nullptr ? CellText(*FDataSet, *field) : QString();
}

// --- walking from the event loop

void TDataSetGridModel::ScheduleWalk(int row) {
  FWalkTarget = row;
  FWaitLow = FWaitLow < 0 ? row : std::min(FWaitLow, row);
  FWaitHigh = std::max(FWaitHigh, row);
  if (!FWalkTimer.isActive()) FWalkTimer.start();
}

void TDataSetGridModel::WalkStep() {
  if (FDataSet == nullptr || !FLocator || FWalkTarget < 0) return;
  if (!Browsing() || FDataSet->ControlsDisabled()) {
    FWalkTimer.start(50);  // an edit is open or a walk runs: try again later
    return;
  }
  bool there = false;
  {
    TBusyGuard busy(*this);
    const TBookmark saved = FDataSet->GetBookmark();
    try {
      // The whole blocks around the rows waited for must be known.
      const int low = std::max(0, FWaitLow - kRowsBefore);
      const int high = std::min(FLocator->RowCount() - 1, FWaitHigh + kBlockRows);
      there = FLocator->Advance(low, kWalkSteps) && FLocator->Advance(high, kWalkSteps);
    } catch (const std::exception&) {
      there = true;  // the rows show empty; a reload starts afresh
    }
    RestorePosition(saved);
  }
  if (FLocator->CountPending()) ScheduleCountCommit();
  if (!there) {
    FWalkTimer.start();
    return;
  }
  const int low = std::max(0, FWaitLow - kBlockRows);
  const int high = std::min(rowCount() - 1, FWaitHigh + kBlockRows);
  FWalkTarget = FWaitLow = FWaitHigh = -1;
  if (high >= low && columnCount() > 0)
    emit dataChanged(index(low, 0), index(high, columnCount() - 1), {Qt::DisplayRole});
}

void TDataSetGridModel::ScheduleCountCommit() {
  if (FCommitScheduled) return;
  FCommitScheduled = true;
  QTimer::singleShot(0, this, [this] { CommitCount(); });
}

void TDataSetGridModel::CommitCount() {
  FCommitScheduled = false;
  if (!FLocator || !FLocator->CountPending()) return;
  const int at = FLocator->PendingAt();
  const int delta = FLocator->PendingDelta();
  if (delta < 0) {
    beginRemoveRows(QModelIndex(), at, at - delta - 1);
  } else {
    beginInsertRows(QModelIndex(), at, at + delta - 1);
  }
  FLocator->CommitCount();
  ClearCache();
  if (FCurrentRow >= at)
    FCurrentRow = delta < 0 && FCurrentRow < at - delta ? -1 : FCurrentRow + delta;
  if (delta < 0)
    endRemoveRows();
  else
    endInsertRows();
  if (rowCount() > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

bool TDataSetGridModel::ProcessPendingWork() {
  bool any = false;
  for (int guard = 0; guard < 1000000 && (FWalkTimer.isActive() || FCommitScheduled); ++guard) {
    any = true;
    if (FWalkTimer.isActive()) {
      FWalkTimer.stop();
      WalkStep();
    }
    if (FCommitScheduled) CommitCount();
  }
  return any;
}

// --- the current row and editing

void TDataSetGridModel::SetCurrentRow(int row) {
  const int old = FCurrentRow;
  FCurrentRow = row;
  if (old != row) {
    if (old >= 0 && old < rowCount()) emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount()) emit headerDataChanged(Qt::Vertical, row, row);
  }
}

bool TDataSetGridModel::MoveToRow(int row) {
  if (FDataSet == nullptr || !FLocator || row < 0 || row >= rowCount()) return false;
  if (row == FCurrentRow && (FNewRecordRow || !FDataSet->IsEmpty())) return true;
  FDataSet->CheckBrowseMode();  // posts a pending edit, or raises its error
  bool done = false;
  {
    TBusyGuard busy(*this);
    done = FLocator->Seek(row, INT_MAX) == TRowLocator::TSeek::Done;
    if (done) StoreRow(row);
  }
  if (FLocator->CountPending()) ScheduleCountCommit();
  if (!done) return false;
  SetCurrentRow(row);
  if (OnCurrentChanged) OnCurrentChanged();
  return true;
}

// The bookmarks of the records before and after the current one (empty at an end); the
// dataset stays on its record.
std::pair<TBookmark, TBookmark> TDataSetGridModel::Neighbours() {
  TBusyGuard busy(*this);
  const TBookmark current = FDataSet->GetBookmark();
  std::pair<TBookmark, TBookmark> around;
  if (FDataSet->MoveBy(-1) == -1) around.first = FDataSet->GetBookmark();
  RestorePosition(current);
  if (FDataSet->MoveBy(1) == 1) around.second = FDataSet->GetBookmark();
  RestorePosition(current);
  return around;
}

bool TDataSetGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TField* field = ColumnField(index.column());
  if (role != Qt::EditRole || field == nullptr || FDataSet == nullptr) return false;
  try {
    return PostFieldText(index.row(), *field, value.toString());
  } catch (const std::exception& e) {
    if (OnError) OnError(e.what());
    return false;
  }
}

bool TDataSetGridModel::PostFieldText(int row, TField& field, const QString& text) {
  if (FDataSet == nullptr || !FLocator) return false;
  try {
    if (!MoveToRow(row)) return false;
    const TBookmark edited = FDataSet->GetBookmark();
    const auto around = Browsing() ? Neighbours() : std::pair<TBookmark, TBookmark>();
    if (FDataSet->State() == TDataSetState::dsBrowse) FDataSet->Edit();
    field.SetText(text.toStdString());
    FDataSet->Post();
    AfterPost(row, edited, around);
  } catch (const std::exception&) {
    const TDataSetState state = FDataSet->State();
    if ((state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) &&
        !FDataSet->Modified())
      FDataSet->Cancel();
    FCache.erase(row);
    if (row >= 0 && row < rowCount() && columnCount() > 0)
      emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    throw;
  }
  return true;
}

// Leaves the dataset on the record it stood on when made, whatever happens meanwhile.
class TDataSetGridModel::TPositionGuard {
 public:
  explicit TPositionGuard(TDataSetGridModel& model)
      : FModel(model), FSaved(model.FDataSet->GetBookmark()) {}
  TPositionGuard(const TPositionGuard&) = delete;
  TPositionGuard& operator=(const TPositionGuard&) = delete;
  ~TPositionGuard() { FModel.RestorePosition(FSaved); }

 private:
  TDataSetGridModel& FModel;
  TBookmark FSaved;
};

void TDataSetGridModel::VisitRows(const std::vector<TRowRun>& runs,
                                  const std::function<void(int row)>& visit) {
  if (FDataSet == nullptr || !FLocator || !FDataSet->Active()) return;
  FDataSet->CheckBrowseMode();
  {
    TBusyGuard busy(*this);
    TPositionGuard position(*this);
    for (const TRowRun& run : runs) {
      if (FLocator->Seek(run.First, INT_MAX) != TRowLocator::TSeek::Done) break;
      visit(run.First);
      bool more = true;
      for (int row = run.First + 1; row <= run.Last && more; ++row) {
        more = FLocator->Next();
        if (more) visit(row);
      }
      if (!more) break;
    }
  }
  if (FLocator->CountPending()) ScheduleCountCommit();
}

// A posted record may have moved in the order (or left it): when its neighbours are no longer
// the ones it had, the rows are looked up again.
void TDataSetGridModel::AfterPost(int row, const TBookmark& edited,
                                  const std::pair<TBookmark, TBookmark>& around) {
  FCache.erase(row);
  const bool same = FDataSet->GetBookmark() == edited && Neighbours() == around;
  if (!same) {
    Reload();
    return;
  }
  {
    TBusyGuard busy(*this);
    StoreRow(row);
  }
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// --- QAbstractTableModel

int TDataSetGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !FLocator) return 0;
  return FNewRecordRow ? 1 : FLocator->RowCount();
}

void TDataSetGridModel::ShowNewRecordRow() {
  if (FNewRecordRow || !FLocator || FLocator->RowCount() > 0) return;
  beginInsertRows(QModelIndex(), 0, 0);
  FNewRecordRow = true;
  FCurrentRow = 0;
  endInsertRows();
}

int TDataSetGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TDataSetGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !FLocator) return {};
  TField* field = ColumnField(index.column());
  if (field == nullptr) return {};
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(
        Qt::AlignVCenter |
        (IsNumericFieldType(field->DataType()) ? Qt::AlignRight : Qt::AlignLeft));
  if (role == Qt::ForegroundRole || role == Qt::FontRole) return DeletedRowStyle(index.row(), role);
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  auto* self = const_cast<TDataSetGridModel*>(this);
  // The record being edited shows what was typed.
  if (index.row() == FCurrentRow && FDataSet != nullptr && !Browsing() && FDataSet->Active())
    return role == Qt::EditRole ? Q(field->Text()) : LiveText(index.column());
  // The dataset stands on the current row: its edit text is read live; other rows give
  // their display text.
  if (role == Qt::EditRole && index.row() == FCurrentRow && FDataSet != nullptr &&
      FDataSet->Active() && !FDataSet->IsEmpty())
    return Q(field->Text());
  const TRowTexts* texts = nullptr;
  try {
    texts = self->RowTexts(index.row());
  } catch (const std::exception&) {
    texts = nullptr;  // a record that cannot be read shows empty cells
  }
  if (texts == nullptr) {
    if (self->FWalkTimer.isActive() || self->FWalkTarget >= 0) return QString(kPlaceholder);
    return QString();
  }
  return texts->Texts[static_cast<size_t>(index.column())];
}

bool TDataSetGridModel::RowIsDeleted(int row) const {
  auto it = FCache.find(row);
  return it != FCache.end() && it->second.Deleted;
}

QVariant TDataSetGridModel::DeletedRowStyle(int row, int role) const {
  if (!RowIsDeleted(row)) return {};
  if (role == Qt::ForegroundRole) return QColor(Qt::gray);
  QFont font;
  font.setStrikeOut(true);
  return font;
}

void TDataSetGridModel::RefreshRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  FCache.erase(row);
  if (Browsing() && row == FCurrentRow) {
    TBusyGuard busy(*this);
    StoreRow(row);
  }
  if (columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  emit headerDataChanged(Qt::Vertical, row, row);
}

QVariant TDataSetGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Vertical) {
    if (section != FCurrentRow) return RowIsDeleted(section) ? QStringLiteral("*") : QString();
    return Browsing() ? QStringLiteral("\u25B8") : QStringLiteral("I");
  }
  TField* field = ColumnField(section);
  return field != nullptr ? Q(field->DisplayLabel()) : QVariant();
}

Qt::ItemFlags TDataSetGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  TField* field = ColumnField(index.column());
  if (FEditable && field != nullptr && !IsMemoOrBlobType(field->DataType()) && field->CanModify())
    flags |= Qt::ItemIsEditable;
  return flags;
}

}  // namespace orvane
