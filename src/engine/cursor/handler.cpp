// TxbHandler: construction, moves in the current order with deleted-record and filter
// skipping, and the upkeep of indexes and filter around every record write.

#include "engine/cursor/handler.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>

#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/cursor/handler_internal.h"
#include "engine/cursor/table_rewrite.h"
#include "engine/expr/dbf_scope.h"
#include "engine/expr/exp_handler.h"
#include "engine/expr/raw_filter.h"
#include "engine/index/index_factory.h"
#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"

namespace orvane {

namespace {

// The direction a position code keeps moving in when the record it reaches is not visible:
// current and first go on forward, last backward; prior and next in their own direction; a
// record number does not move on (0).
int StepOf(int position) {
  switch (position) {
    case kPosCurrent:
    case kPosFirst:
    case kPosNext:
      return kPosNext;
    case kPosLast:
    case kPosPrior:
      return kPosPrior;
    default:
      return 0;
  }
}

// Runs the recovery of an interrupted rewrite before the table file is opened.
const std::string& RecoveredName(const std::string& fileName) {
  RecoverTableRewrite(fileName);
  return fileName;
}

}  // namespace

TxbHandler::TxbHandler(const std::string& fileName, bool shared, bool readWrite,
                       const std::string& password)
    : TxbFoxFile(RecoveredName(fileName), shared, readWrite, password),
      FScope(RegisterTableNames(*this)) {
  // Natural order reads ahead (see the class comment), unless other programs may change
  // records that this one is about to rewrite: a record read from the cache before an edit
  // would write their change back over. An owner that wants every record read afresh turns it
  // off.
  SetReadCache(!shared || !readWrite);
  InspectWriteMark();
}

TxbHandler::~TxbHandler() {
  // The filter and the index files compile against scopes that refer to this table: they go
  // before the table file's own destruction.
  FRawFilter.reset();
  FFilterExpr.reset();
  FOrder = nullptr;
  EndWriteSession();
  for (auto& file : FIndexFiles) {
    try {
      file.reset();
    } catch (const ExbEngineError&) {
      // A destructor must not throw; what the index file could not write is lost with it.
    }
  }
  FScope.reset();
}

void TxbHandler::RequireExclusive(int location) {
  if (Shared()) orvane::RaiseError(kErrAccessDenied, location, FileName());
}

// --- file access --------------------------------------------------------------------------------

int64_t TxbHandler::ReadAt(int64_t offset, void* buffer, int64_t count) {
  if (FOrder == nullptr || Shared() || ReadCacheOn() || offset < HeaderLength())
    return TxbFoxFile::ReadAt(offset, buffer, count);
  const int64_t got = FOrderCache.Read(
      offset, buffer, count,
      [this](int64_t at, void* into, int64_t n) { return TxbFoxFile::ReadAt(at, into, n); });
  SetLastError(got < count ? kErrShortRead : 0);
  return got;
}

void TxbHandler::WriteAt(int64_t offset, const void* buffer, int64_t count) {
  TxbFoxFile::WriteAt(offset, buffer, count);
  FOrderCache.Update(offset, buffer, count);
}

void TxbHandler::Truncate(int64_t size) {
  BeginWriteSession(false);
  FOrderCache.Clear();
  TxbFoxFile::Truncate(size);
}

void TxbHandler::Open() {
  FOrderCache.Clear();
  TxbFoxFile::Open();
}

// --- moves ----------------------------------------------------------------------------------

bool TxbHandler::ReadPlain(int position) {
  if (position > RecordCount()) {
    RefreshHeader();
    if (position > RecordCount()) {
      SetCursorFlags(true, false);
      BlankRecord();
      return false;
    }
  }
  TxbFoxFile::GoTo(position);
  if (Eof() || Bof()) {
    BlankRecord();
    return false;
  }
  return true;
}

int TxbHandler::StepFilterSet(int code) {
  const int32_t max = FFilterSet->Max();
  if (max < 1) {
    SetCursorFlags(true, true);
    return 0;
  }
  int from = 1;
  int step = 1;
  switch (code) {
    case kPosLast:
      from = max;
      step = -1;
      break;
    case kPosPrior:
      from = RecNo() - 1;
      step = -1;
      break;
    case kPosNext:
      from = RecNo() + 1;
      break;
    case kPosCurrent:
      from = RecNo() < 1 ? 1 : RecNo();
      break;
    default:
      break;
  }
  for (int n = from; n >= 1 && n <= max; n += step)
    if (FFilterSet->Test(n)) return n;
  SetCursorFlags(step > 0, step < 0);
  return 0;
}

void TxbHandler::GoTo(int position) {
  FOutOfView = false;
  if (State() != TxbTableState::Browsing) {
    TxbFoxFile::GoTo(position);
    return;
  }
  TxbClipperIndexLock clipLock(*this);
  FPositioned = false;
  SetCursorFlags(false, false);
  const int direction = StepOf(position);
  int pos = position;
  while (true) {
    int target = pos;
    if (pos < 0 && FOrder != nullptr) {
      while (true) {
        target = FOrder->Position(pos);
        SetCursorFlags(FOrder->AtEof(), FOrder->AtBof());
        if (Eof() || Bof() || !FFilterActive || FFilterSet->Test(target)) break;
        pos = direction;
      }
    } else if (pos < 0 && FFilterActive) {
      target = StepFilterSet(pos);
    }
    if (Eof() || Bof()) {
      BlankRecord();
      break;
    }
    if (!ReadPlain(target)) break;
    if (direction == 0) break;
    if ((!IsDeleted() || UseDeleted()) && AcceptRecord()) break;
    pos = direction;
  }
  FPositioned = !Eof() && !Bof();
  if (position > 0 && FPositioned) {
    if (FOrder != nullptr) FOutOfView = !InOrder();
    if (FFilterActive && !FOutOfView) FOutOfView = !FFilterSet->Test(RecNo());
  }
}

void TxbHandler::Skip(int count) {
  if (count == 0) {
    GoTo(kPosCurrent);
    return;
  }
  const bool forward = count > 0;
  const int64_t steps = std::llabs(static_cast<int64_t>(count));
  if (FFilterWanted || !UseDeleted()) {
    for (int64_t i = 0; i < steps; ++i) {
      GoTo(forward ? kPosNext : kPosPrior);
      if (Eof() || Bof()) break;
    }
    return;
  }
  if (RecordCount() == 0) {
    SetCursorFlags(true, true);
    return;
  }
  bool failed = false;
  if (FOrder != nullptr) {
    int reached = RecNo();
    for (int64_t i = 0; i < steps; ++i) {
      const int r = FOrder->Position(forward ? kPosNext : kPosPrior);
      if (r <= 0) {
        reached = FOrder->Position(forward ? kPosLast : kPosFirst);
        failed = true;
        break;
      }
      reached = r;
    }
    if (reached > 0) {
      TxbOrderSwap natural(*this, nullptr);
      GoTo(reached);
    }
  } else {
    int64_t target = static_cast<int64_t>(RecNo()) + count;
    if (target > RecordCount()) {
      target = RecordCount();
      failed = true;
    } else if (target < 1) {
      target = 1;
      failed = true;
    }
    GoTo(static_cast<int>(target));
  }
  if (failed) SetCursorFlags(forward, !forward);
}

// The order's entry of the current record, positioned on: false when the order has none (its
// FOR condition fails) or the entry lies outside the order's range.
bool TxbHandler::InOrder() {
  return FOrder->Sync(RecNo()) == RecNo() && !FOrder->AtEof() && !FOrder->AtBof();
}

// --- writes -----------------------------------------------------------------------------------

bool TxbHandler::LockIndexes() {
  // Unlocks the files taken so far unless every lock was had.
  struct TxbTaken {
    std::vector<TxbIndexFile*> Files;
    bool Kept = false;
    ~TxbTaken() {
      if (Kept) return;
      for (TxbIndexFile* file : Files) (void)file->Unlock();
    }
  } taken;
  for (auto& file : FIndexFiles) {
    if (!file) continue;
    if (!file->Lock()) {
      SetLastError(kErrLockViolation);
      return false;
    }
    taken.Files.push_back(file.get());
    // Another program may have added pages since this one last wrote: new pages are taken
    // from the end of the file as it is now.
    file->ResetAllocation();
  }
  taken.Kept = true;
  return true;
}

void TxbHandler::UnlockIndexes() {
  for (auto& file : FIndexFiles)
    if (file) (void)file->Unlock();
}

// Unlocks the index files when a write leaves, also by an exception.
namespace {
class TxbIndexUnlock {
 public:
  explicit TxbIndexUnlock(TxbHandler& handler) : FHandler(handler) {}
  ~TxbIndexUnlock() { FHandler.UnlockIndexes(); }
  TxbIndexUnlock(const TxbIndexUnlock&) = delete;
  TxbIndexUnlock& operator=(const TxbIndexUnlock&) = delete;

 private:
  TxbHandler& FHandler;
};
}  // namespace

void TxbHandler::AppendRecord() {
  if (!LockIndexes()) return;
  TxbIndexUnlock unlock(*this);
  TxbFoxFile::AppendRecord();
}

void TxbHandler::WriteRecord(int recNo) {
  if (!LockIndexes()) return;
  TxbIndexUnlock unlock(*this);
  TxbFoxFile::WriteRecord(recNo);
}

void TxbHandler::Notify(TxbNotify event, int recNo) {
  if (event == TxbNotify::BeforeWrite) BeginWriteSession(true);
  if (event == TxbNotify::AfterWrite) {
    FFilterScanCount = -1;
    // Indexes first: a filter that fails to evaluate must not leave them behind the table.
    for (auto& file : FIndexFiles)
      if (file) file->UpdateKeys(RecNo(), recNo == 0);
    if (FFilterExpr && FFilterSet && FFilterExpr->OperandCount() > 0) {
      TxbExpValue value;
      FFilterExpr->Evaluate(value);
      const bool pass = FFilterExpr->ResultType() == TxbExpType::Boolean && value.AsLogical();
      FFilterSet->Change(RecNo(), pass ? kHugeSetSet : kHugeSetClear);
    }
    FOutOfView = false;
    if (FOrder != nullptr) {
      FOutOfView = !InOrder();
      SetCursorFlags(FOrder->AtEof(), FOrder->AtBof());
    }
    if (FFilterActive && !FOutOfView) FOutOfView = !FFilterSet->Test(RecNo());
    if (FOrder != nullptr && !FFilterActive)
      SetCursorFlags(recNo == 0 || recNo == RecordCount(), recNo == 1);
    FRecordWriteOpen = false;
  } else if (event == TxbNotify::AfterFlush) {
    if (FOrder != nullptr) FOrder->ReleaseTree();
    for (auto& file : FIndexFiles) {
      if (!file) continue;
      FlushIndexFile(*file);
      if (file->File() != nullptr) file->File()->Flush();
    }
    if (FOrder != nullptr) {
      FOrder->Reload(1);
      FOutOfView = !InOrder();
    }
  }
  TxbFoxFile::Notify(event, recNo);
}

void TxbHandler::SetLockScheme(uint8_t scheme) {
  TxbFoxFile::SetLockScheme(scheme);
  for (auto& file : FIndexFiles)
    if (file) file->SetLockScheme(scheme);
}

bool TxbHandler::UsesFoxRecordLocks() {
  return FIndexFiles[0] != nullptr;
}

// --- rename -----------------------------------------------------------------------------------

namespace {

constexpr int kErrFileExists = 183;
// The files beside a table that carry its name: its index files, and the index-list file
// ("._ID") in which the dataset keeps the index files of a table without a production index.
constexpr const char* kCompanionExtensions[] = {".CDX", ".IDX", ".NTX", ".NDX", ".MDX", "._ID"};

// Steps already taken by a rename, undone in reverse order when a later step fails, so that a
// table never ends up under a new name with its memo or indexes under the old one.
class TxbRenameUndo {
 public:
  ~TxbRenameUndo() {
    if (FDone) return;
    for (auto step = FSteps.rbegin(); step != FSteps.rend(); ++step) {
      try {
        (*step)();
      } catch (const std::exception&) {
        // Moving back is best effort: the first failure is the one reported.
      }
    }
  }
  void Add(std::function<void()> undo) { FSteps.push_back(std::move(undo)); }
  void Done() { FDone = true; }

 private:
  std::vector<std::function<void()>> FSteps;
  bool FDone = false;
};

void CheckRenameTargets(const TxbHandler& table, const std::string& oldPath,
                        const std::string& newPath) {
  auto refuse = [](const std::string& target) {
    orvane::RaiseError(kErrFileExists, kLocRename, target);
  };
  const std::string tableTarget = FindFileNoCase(newPath);
  if (FileExists(tableTarget)) refuse(tableTarget);
  std::vector<std::string> extensions(std::begin(kCompanionExtensions),
                                      std::end(kCompanionExtensions));
  if (table.HasMemo() && !table.MemoMissing())
    extensions.push_back(std::filesystem::path(table.MemoFileName()).extension().string());
  for (const std::string& ext : extensions) {
    if (!FileExists(CompanionFileName(oldPath, ext))) continue;
    const std::string target = CompanionFileName(newPath, ext);
    if (FileExists(target)) refuse(target);
  }
}

// Index files beside the table with its old base name that are not open follow the table too,
// so that a production index that nobody opened is not left behind; so does the index list.
void RenameCompanionIndexes(const std::string& oldPath, const std::string& newPath,
                            TxbRenameUndo& undo) {
  namespace fs = std::filesystem;
  const fs::path newStem = fs::path(newPath).parent_path() / fs::path(newPath).stem();
  for (const char* ext : kCompanionExtensions) {
    const std::string found = CompanionFileName(oldPath, ext);
    if (!FileExists(found)) continue;
    const std::string target =
        newStem.string() + CompanionExtension(newPath, fs::path(found).extension().string());
    if (::renameat2(AT_FDCWD, found.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
      orvane::RaiseError(MapErrno(errno, kErrAccessDenied), kLocRename, found);
    undo.Add([found, target] { ::rename(target.c_str(), found.c_str()); });
  }
}

}  // namespace

// All or nothing: every target name (table, memo, index files and index list of the table's
// name, whatever their letter case) is checked before anything moves, and a failure in the
// middle moves back what already moved.
bool TxbHandler::Rename(const std::string& newName) {
  namespace fs = std::filesystem;
  const std::string oldPath = Path();
  const std::string oldBase = UpperText(BaseName(oldPath));
  std::string newPath = ExpandFileName(newName);
  if (!fs::path(newPath).has_extension()) newPath += CompanionExtension(oldPath, ".DBF");
  CheckRenameTargets(*this, oldPath, newPath);

  TxbRenameUndo undo;
  TxbFoxFile::Rename(newPath);
  undo.Add([this, oldPath] { TxbFoxFile::Rename(oldPath); });
  for (auto& file : FIndexFiles) {
    if (!file || file->File() == nullptr) continue;
    const std::string from = file->File()->Path();
    if (UpperText(BaseName(from)) != oldBase) continue;
    if (!file->Rename(Path())) orvane::RaiseError(kErrAccessDenied, kLocRename, from);
    TxbIndexFile* moved = file.get();
    undo.Add([moved, from] { moved->Rename(from); });
  }
  RenameCompanionIndexes(oldPath, Path(), undo);
  undo.Done();
  return true;
}

}  // namespace orvane
