/*
 * Wraps one TxbFox handler in a browse, edit and insert state machine. Create builds and owns the
 * handler, and Close posts and then drops it. Moves and edits go through Post, so a pending change
 * is written before the cursor leaves its record. Table() is the one null check: methods that use
 * FHandler directly first call Table() through Post, RequireEditing or RequireBrowse, which raises
 * before the pointer is read. Filter settings live on the wrapper and reach the handler only while
 * it exists and filtering is on.
 */
#include "engine/cursor/dbf_wrapper.h"

#include "engine/core/errors.h"

namespace orvane {

TxbDbf::~TxbDbf() {
  try {
    Close();
  } catch (const ExbEngineError&) {
    // A destructor must not throw: a change that could not be posted is lost, as it would be
    // with any other failed Post.
  }
}

void TxbDbf::Create(const std::string& tableName, bool shared, bool readWrite,
                    const std::string& password) {
  Close();
  FTableName = tableName;
  FShared = shared;
  FReadWrite = readWrite;
  // The handler is fully configured before it moves into FHandler, so a constructor that throws
  // leaves the wrapper inactive after the Close above.
  auto handler = std::make_unique<TxbFox>(tableName, shared, readWrite, password);
  handler->SetUseDeleted(FUseDeleted);
  handler->SetAutoFlush(false);
  handler->SetAcceptRecord(FAccept);
  handler->SetProgressReport(FProgress);
  FHandler = std::move(handler);
  FState = TxbDbfState::Browse;
  First();
}

void TxbDbf::Close() {
  if (!FHandler) return;
  // Posting before the reset writes an edit or insert in progress instead of dropping it with the
  // handler.
  Post();
  FHandler.reset();
  FState = TxbDbfState::Inactive;
}

TxbFox& TxbDbf::Table() const {
  if (!FHandler) RaiseTableMsg(TxbMsg::TableNotAssigned);
  return *FHandler;
}

void TxbDbf::RequireEditing() const {
  Table();
  if (FState != TxbDbfState::Edit && FState != TxbDbfState::Insert)
    RaiseTableMsg(TxbMsg::NotEditMode);
}

void TxbDbf::RequireBrowse() const {
  Table();
  if (FState != TxbDbfState::Browse) RaiseTableMsg(TxbMsg::NotBrowseMode);
}

void TxbDbf::RequireWritable() const {
  if (!FReadWrite) RaiseTableMsg(TxbMsg::ReadOnlyDataset);
}

// --- filter -----------------------------------------------------------------------------------

void TxbDbf::ApplyFilter() {
  RequireBrowse();
  FHandler->ActivateFilter(true);
  // Option bits become handler flags: 3 gives case-insensitive with no partial comparison, and 0
  // gives case-sensitive with partial comparison.
  FHandler->SetFilter(FFilterText, (FFilterOptions & kFilterCaseInsensitive) != 0,
                      (FFilterOptions & kFilterNoPartialCompare) == 0);
  First();
}

void TxbDbf::SetFiltered(bool filtered) {
  const bool changed = filtered != FFiltered;
  FFiltered = filtered;
  // The flag is stored even without a handler, but the handler is touched only when it exists and
  // the value actually changed.
  if (!FHandler || !changed) return;
  FHandler->ActivateFilter(filtered);
  if (filtered)
    ApplyFilter();
  else
    First();
}

void TxbDbf::SetFilterOptions(int options) {
  FFilterOptions = options;
  if (FHandler && FFiltered) ApplyFilter();
}

void TxbDbf::SetFilterText(const std::string& text) {
  FFilterText = text;
  if (FHandler && FFiltered) ApplyFilter();
}

// --- facts ------------------------------------------------------------------------------------

int TxbDbf::RecNo() const {
  return Table().RecNo();
}

bool TxbDbf::Eof() const {
  return Table().Eof();
}

int TxbDbf::RecordCount() const {
  return Table().RecordCount();
}

int TxbDbf::FieldCount() const {
  return Table().FieldCount();
}

char TxbDbf::FieldType(int n) const {
  return Table().FieldType(n);
}

bool TxbDbf::OemText() const {
  return Table().OemText();
}

bool TxbDbf::IsVisualFoxPro() const {
  return Table().IsVisualFoxPro();
}

bool TxbDbf::IsSystemField(int n) const {
  const TxbFieldDesc* field = Table().FieldDesc(n);
  // Flag bit 0x01 counts only for Visual FoxPro tables, and a missing descriptor gives false.
  return IsVisualFoxPro() && field != nullptr && (field->Flags & 0x01) != 0;
}

bool TxbDbf::IsBinaryField(int n) const {
  const TxbFieldDesc* field = Table().FieldDesc(n);
  return IsVisualFoxPro() && !IsSystemField(n) && field != nullptr && (field->Flags & 0x04) != 0;
}

void TxbDbf::SetCodePage(int codePage) {
  Table().SetCodePage(codePage);
}

// --- states -----------------------------------------------------------------------------------

void TxbDbf::BlankRecord() {
  RequireEditing();
  FHandler->BlankRecord();
}

void TxbDbf::Append() {
  Post();
  RequireWritable();
  FState = TxbDbfState::Insert;
  FHandler->BlankRecord();
  FHandler->SetRecordChanged(false);
}

void TxbDbf::Edit() {
  Post();
  if (FState != TxbDbfState::Browse) return;
  RequireWritable();
  // An empty table has no record to lock, so Edit turns into an insert.
  if (FHandler->RecordCount() == 0) {
    Append();
    return;
  }
  // Re-reading the current record first makes the edit start from the stored values.
  FHandler->GoTo(kPosCurrent);
  if (!FHandler->LockRecord()) RaiseTableMsg(TxbMsg::RecordLocked);
  FState = TxbDbfState::Edit;
}

void TxbDbf::Post() {
  TxbFox& table = Table();
  if (FState == TxbDbfState::Edit) {
    // Writes back to the current record number, then releases the lock that Edit took; the unlock
    // result is ignored.
    table.WriteRecord(table.RecNo());
    FState = TxbDbfState::Browse;
    (void)table.UnlockTable();
  } else if (FState == TxbDbfState::Insert) {
    table.AppendRecord();
    FState = TxbDbfState::Browse;
  }
}

// --- moves ------------------------------------------------------------------------------------

bool TxbDbf::Find(const std::string& key, bool exact, bool soft) {
  // Post also makes the handler check that the FHandler calls below depend on.
  Post();
  FHandler->SetSoftSeek(soft);
  FHandler->SetExactSeek(exact);
  return FHandler->Seek(key);
}

void TxbDbf::GoTo(int position) {
  Post();
  if (position == kPosCurrent) {
    // The handler's GoTo clears Eof and Bof, so they are saved here and restored after re-reading
    // the current record.
    const bool eof = FHandler->Eof();
    const bool bof = FHandler->Bof();
    FHandler->GoTo(kPosCurrent);
    FHandler->SetCursorFlags(eof, bof);
    return;
  }
  FHandler->GoTo(position);
}

void TxbDbf::First() {
  GoTo(kPosFirst);
}

void TxbDbf::Next() {
  GoTo(kPosNext);
}

int TxbDbf::OpenIndexes(const std::string& list, const std::string& order) {
  return Table().OpenIndexes(list, order);
}

bool TxbDbf::LockRecord() {
  return Table().LockRecord();
}

bool TxbDbf::Unlock() {
  return Table().UnlockTable();
}

void TxbDbf::SetUseDeleted(bool use) {
  FUseDeleted = use;
  if (FHandler) FHandler->SetUseDeleted(use);
}

// --- fields -----------------------------------------------------------------------------------

int64_t TxbDbf::MemoLength(int n) {
  return Table().MemoLength(n);
}

void TxbDbf::ReadMemo(int n, void* buffer, int64_t& size) {
  Table().ReadMemo(n, buffer, size);
}

void TxbDbf::WriteMemo(int n, const void* buffer, int64_t size) {
  RequireEditing();
  FHandler->WriteMemo(n, buffer, size);
}

std::string TxbDbf::GetRaw(int n) {
  return Table().GetRaw(n);
}

void TxbDbf::SetRaw(int n, const std::string& text) {
  RequireEditing();
  FHandler->SetRaw(n, text);
}

}  // namespace orvane
