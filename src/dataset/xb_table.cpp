/*
 * Implements TxbTable, the dataset over one xBase table file, on a TxbTableCursor that exists only
 * while the table is open. Names and settings are kept in members, and InternalOpen pushes them to
 * each new cursor before building fields, the filter scratch buffer and the index list;
 * DoAfterOpen then opens the indexes. Navigation keeps FAtFirst and FAtLast for the positions
 * before the first and after the last record, and MoveCursor turns them into the handler's moves.
 * Each record read copies the cursor's bytes into a dataset buffer with a fixed-width bookmark
 * text of the record number. The handler's record acceptance calls back into AcceptHandlerRecord
 * for master links and OnFilterRecord.
 */
#include "dataset/xb_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "dataset/xb_cursor.h"
#include "engine/core/errors.h"

namespace orvane {
namespace {

// The error_code overloads make a path that cannot be examined answer false instead of throwing.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// No write permission for anybody, or none for us: the file's read-only attribute. The bits
// count as well because a privileged user may write to any file.
bool HasReadOnlyAttribute(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0) return true;
  return access(path.c_str(), W_OK) != 0;
}

// Adds the trailing '/' that TablePath relies on when it appends the table name; an empty folder
// becomes "/".
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string Trimmed(const std::string& text) {
  // Only blanks and tabs are trimmed; an all-blank text gives an empty string.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string UpperAscii(std::string text) {
  // ASCII letters only, independent of locale, for comparing index file names.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

// An existing file gives its folder ("/data/t.dbf" gives "/data/"), and an existing folder gives
// itself. A missing path whose parent folder exists gives that parent; anything else is kept. Each
// result ends in '/', and empty or "." means the current folder.
std::string NormalizeDatabaseName(const std::string& name) {
  std::string path = Trimmed(name);
  if (path.empty() || path == ".") {
    std::error_code ec;
    path = std::filesystem::current_path(ec).string();
  }
  if (IsFile(path)) return WithSlash(std::filesystem::path(path).parent_path().string());
  if (IsFolder(path)) return WithSlash(path);
  const std::string parent = std::filesystem::path(path).parent_path().string();
  if (!parent.empty() && IsFolder(parent)) return WithSlash(parent);
  return WithSlash(path);
}

// Written by hand: every record read makes one, so it must be cheap.
TBookmark RecNoBookmark(int recNo) {
  // The last character is NUL, with digits filled right to left before it and blanks to their
  // left, so 42 gives blanks, '4', '2', NUL. Digits that do not fit are dropped from the left, and
  // a negative number gets '-' only when room remains.
  TBookmark bookmark(kXbBookmarkSize, ' ');
  bookmark[kXbBookmarkSize - 1] = '\0';
  int64_t value = recNo;
  const bool negative = value < 0;
  if (negative) value = -value;
  int pos = kXbBookmarkSize - 2;
  do {
    bookmark[static_cast<size_t>(pos--)] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && pos >= 0);
  if (negative && pos >= 0) bookmark[static_cast<size_t>(pos)] = '-';
  return bookmark;
}

int BookmarkRecNo(const TBookmark& bookmark) {
  // Anything not shaped as RecNoBookmark writes it answers 0, which callers treat as no record.
  if (bookmark.size() != kXbBookmarkSize || bookmark.back() != '\0') return 0;
  int64_t value = 0;
  bool digits = false;
  for (size_t i = 0; i + 1 < bookmark.size(); ++i) {
    const char c = bookmark[i];
    // Blanks count only before the first digit; a later blank, a '-' or any other character
    // answers 0, so negative bookmarks never read back.
    if (c == ' ' && !digits) continue;
    if (c < '0' || c > '9') return 0;
    digits = true;
    value = value * 10 + (c - '0');
  }
  // All blanks, or a value past INT32_MAX, also answer 0.
  return digits && value <= INT32_MAX ? static_cast<int>(value) : 0;
}

// --- properties ---------------------------------------------------------------------------------

// Folder and table names keep their case: file names on Linux are case-sensitive, so an
// upper-cased name would no longer find the file.
void TxbTable::SetDatabaseName(const std::string& name) {
  // The comparison is made after normalising, so assigning an equivalent name while open does
  // nothing rather than raising.
  const std::string normalised = NormalizeDatabaseName(name);
  if (normalised == FDatabaseName) return;
  if (Active()) DatabaseError(kMsgDataSetOpen);
  FDatabaseName = normalised;
  DataEvent(TDataEvent::deLayoutChange);
}

void TxbTable::SetTableName(const std::string& name) {
  const std::string trimmed = Trimmed(name);
  if (trimmed == FTableName) return;
  if (Active()) DatabaseError(kMsgDataSetOpen);
  FTableName = trimmed;
  // The index name belongs to the previous table, so it goes with it.
  FIndexName.clear();
  DataEvent(TDataEvent::deLayoutChange);
}

void TxbTable::SetAutoFlush(bool on) {
  // Kept for InternalOpen to pass to the next cursor, and forwarded now when a cursor exists.
  FAutoFlush = on;
  if (FCursor) FCursor->SetAutoFlush(on);
}

void TxbTable::SetUseDeleted(bool on) {
  FUseDeleted = on;
  if (FCursor) FCursor->SetUseDeleted(on);
}

void TxbTable::CheckActive() const {
  TDataSet::CheckActive();
  // Refuses use while an index is being built, on top of the framework's activity check.
  if (BuildingIndex) DatabaseError(kMsgBuildingIndex);
}

// --- opening and closing ------------------------------------------------------------------------

// A name without extension is the ".DBF" file; on a case-sensitive file system a lower-case
// ".dbf" file of that name is taken when there is no ".DBF" one.
std::string TxbTable::TablePath() const {
  std::string name = FTableName;
  // ".DBF" is chosen when both files exist or neither does; only a lone ".dbf" file changes the
  // choice.
  if (std::filesystem::path(name).extension().empty()) {
    if (!IsFile(FDatabaseName + name + ".DBF") && IsFile(FDatabaseName + name + ".dbf"))
      name += ".dbf";
    else
      name += ".DBF";
  }
  // An absolute name ignores the database folder.
  if (!name.empty() && name.front() == '/') return name;
  return FDatabaseName + name;
}

void TxbTable::CreateCursor() {
  if (FTableName.empty()) DatabaseError(kMsgTableNameMissing);
  const std::string path = TablePath();
  if (!IsFile(path)) DatabaseError(FormatMessage(kMsgCannotFindFile, {path}));
  // Set before the cursor is built, so the cursor receives the read-only setting.
  if (HasReadOnlyAttribute(path)) FReadOnly = true;
  FCursor = std::make_unique<TxbTableCursor>(path, !FExclusive, !FReadOnly, Password);
  // The handler asks AcceptHandlerRecord whether to accept a record, which is how master ranges
  // and filters hide records during moves.
  FCursor->SetAcceptRecord([this](TxbFox&) { return AcceptHandlerRecord(); });
  FCursor->SetProgressReport([this](int phase, int64_t position, int64_t total) {
    // Progress is silenced during a rename, and the 64-bit counters are narrowed to int for
    // OnStatus.
    if (OnStatus && !FRenaming)
      OnStatus(phase, static_cast<int>(position), static_cast<int>(total));
  });
}

void TxbTable::InternalOpen() {
  // Drops any earlier cursor and resets the edit and index-error state before a new cursor is
  // built.
  FCursor.reset();
  FEditing = false;
  FIndexError = false;
  FIndexErrorText.clear();
  FDatabaseName = NormalizeDatabaseName(FDatabaseName);
  CreateCursor();
  // The kept settings reach the new cursor before any record is read; the read cache stays off.
  FCursor->SetAutoFlush(FAutoFlush);
  FCursor->SetUseDeleted(FUseDeleted);
  FCursor->SetReadCache(false);
  FCursor->SetLockScheme(static_cast<uint8_t>(FLockProtocol));
  CheckFieldTypes();
  InternalInitFieldDefs();
  // SQL result types adjust the field definitions before CreateFields builds fields from them.
  if (FSQLResult) ApplySQLResultTypes();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  // Allocated after CreateCursor, so AllocRecordBuffer sizes it to the cursor's record;
  // AcceptHandlerRecord fills it for OnFilterRecord.
  FFilterScratch.reset(static_cast<TxbRecordBuffer*>(AllocRecordBuffer().release()));
  if (Filtered() && !Filter().empty()) ApplyFilter();
  if (!SilentIndexErrors) {
    if (FCursor->ProductionFlag() && FCursor->ProductionIndexMissing())
      DatabaseError(FormatMessage(kMsgIndexNotFound, {FCursor->ProductionIndexName()}));
    if (FCursor->MemoMissing())
      DatabaseError(FormatMessage(kMsgMemoNotFound, {FCursor->MemoFileName()}));
  }
  InstallDisplayFormats();
  // Sets the before-first position without moving the cursor.
  InternalFirst();
  // The production index joins FIndexFiles once, compared ASCII case-insensitively;
  // OpenIndexesAfterOpen opens a listed file only when FindIndexFile answers 0 for it.
  if (FCursor->ProductionFlag() && !FCursor->ProductionIndexMissing()) {
    const std::string& name = FCursor->ProductionIndexName();
    bool listed = false;
    for (const std::string& file : FIndexFiles)
      listed = listed || UpperAscii(file) == UpperAscii(name);
    if (!listed) FIndexFiles.push_back(name);
  }
}

// The index error of an earlier open is forgotten when the table opens again (InternalOpen),
// so that one failure does not keep later opens from opening their indexes.
void TxbTable::DoAfterOpen() {
  // Indexes open here only when AutoOpenIndexes is set and no order is active, before the master
  // range and the framework's after-open event.
  if (AutoOpenIndexes && FCursor->Order() == nullptr) OpenIndexesAfterOpen();
  if (Active() && ActiveMaster() != nullptr) ApplyMasterRange(true);
  TDataSet::DoAfterOpen();
}

// Index errors are converted here: with SilentIndexErrors the table stays usable in natural
// order and the error is kept for the caller to show.
void TxbTable::OpenIndexesAfterOpen() {
  // The order is production index, stored index list, each listed file, then the named order; any
  // failure closes every index opened so far.
  try {
    if (FCursor->ProductionFlag() && !FCursor->ProductionIndexMissing()) {
      FCursor->OpenProductionIndex();
    }
    if (KeepsIndexList()) LoadIndexList();
    for (const std::string& file : FIndexFiles) {
      if (FCursor->FindIndexFile(file) == 0) FCursor->OpenIndex(file);
    }
    if (!FIndexName.empty()) FCursor->SetOrder(FIndexName, false);
  } catch (const std::exception& error) {
    FCursor->CloseIndexes();
    FIndexErrorText = std::string(kMsgErrorOpeningIndex) + error.what();
    FIndexError = true;
    if (!SilentIndexErrors) {
      Close();  // a failed open leaves the dataset closed
      DatabaseError(FIndexErrorText);
    }
    return;
  }
  // The first records were read in natural order while opening.
  if (FCursor->Order() != nullptr) First();
}

void TxbTable::InternalClose() {
  // Without ForgetIndexesOnClose the index list and name survive, so the next open reopens them.
  if (ForgetIndexesOnClose) {
    FIndexFiles.clear();
    FIndexName.clear();
  }
  FFilterScratch.reset();
  FOldValues.reset();
  FEditing = false;
  FMasterKeyBlank = false;
  FMasterPrefix.clear();
  FDescNos.clear();
  FCursor.reset();
  FAtFirst = FAtLast = false;
}

// --- buffers and moves --------------------------------------------------------------------------

std::unique_ptr<TRecordBuffer> TxbTable::AllocRecordBuffer() {
  auto buffer = std::make_unique<TxbRecordBuffer>();
  // Sized to the record plus its end-of-file byte and filled with blanks; without a cursor the
  // data stays empty.
  if (FCursor) buffer->Data.assign(FCursor->RecordBufferSize(), ' ');
  return buffer;
}

void TxbTable::InternalFirst() {
  // Only flags: the next gmNext moves the handler to its first record.
  FAtFirst = true;
  FAtLast = false;
}

void TxbTable::InternalLast() {
  // The handler sits on the last record, and FAtLast makes the next gmPrior go to kPosLast again,
  // so that record is read first backwards.
  FCursor->GoTo(kPosLast);
  FAtLast = true;
  FAtFirst = false;
}

bool TxbTable::AcceptHandlerRecord() {
  if (FMasterKeyBlank && !FRenaming && !MasterFieldsBlank()) return false;
  if (!FMasterPrefix.empty() && !FRenaming && !MasterPrefixMatches()) return false;
  if (!Filtered() || !OnFilterRecord || FRenaming || State() == TDataSetState::dsFilter)
    return true;
  FillBuffer(*FFilterScratch);
  return FilterRecord(*FFilterScratch);
}

TGetResult TxbTable::MoveCursor(TGetMode mode) {
  switch (mode) {
    case TGetMode::gmCurrent:
      // There is no current record before the first or after the last.
      if (FAtFirst || FAtLast) return TGetResult::grError;
      FCursor->GoTo(kPosCurrent);
      break;
    case TGetMode::gmNext:
      FCursor->GoTo(FAtFirst ? kPosFirst : kPosNext);
      FAtFirst = FAtLast = false;
      break;
    case TGetMode::gmPrior:
      FCursor->GoTo(FAtLast ? kPosLast : kPosPrior);
      FAtLast = false;
      break;
  }
  // A backward move that falls off either end reports grBOF, so an empty table read backwards
  // answers BOF, not EOF.
  if (mode == TGetMode::gmPrior && (FCursor->Bof() || FCursor->Eof())) return TGetResult::grBOF;
  if (FCursor->Eof()) return TGetResult::grEOF;
  if (FCursor->Bof()) return TGetResult::grBOF;
  return TGetResult::grOK;
}

void TxbTable::FillBuffer(TxbRecordBuffer& buffer) {
  const size_t size = FCursor->RecordBufferSize();
  // Resized only when the sizes differ, such as for a buffer allocated while no cursor existed.
  if (buffer.Data.size() != size) buffer.Data.resize(size);
  std::memcpy(buffer.Data.data(), FCursor->Record(), size);
  buffer.RecNo = FCursor->RecNo();
  // Memo contents held for the previous record are dropped, and the bookmark is derived from the
  // record number.
  buffer.Memos.clear();
  buffer.BookmarkFlag = TBookmarkFlag::bfCurrent;
  buffer.Bookmark = RecNoBookmark(buffer.RecNo);
}

// A deleted or rejected current record (re-read with kPosCurrent) is an error result: the
// framework then looks for a neighbour.
TGetResult TxbTable::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) {
  TGetResult result;
  try {
    result = MoveCursor(mode);
    if (result == TGetResult::grOK && mode == TGetMode::gmCurrent &&
        ((FCursor->IsDeleted() && !FUseDeleted) || FCursor->OutOfView() || !AcceptHandlerRecord()))
      result = TGetResult::grError;
  } catch (const std::exception&) {  // a failed move is the error result, as callers expect
    result = TGetResult::grError;
  }
  if (result == TGetResult::grOK) {
    FillBuffer(static_cast<TxbRecordBuffer&>(buffer));
  } else if (result == TGetResult::grError && doCheck) {
    DatabaseError(kMsgRecordBeyondRange);
  }
  return result;
}

void TxbTable::InternalGotoBookmark(const TBookmark& bookmark) {
  const int recNo = BookmarkRecNo(bookmark);
  try {
    // Record number 0 means the bookmark did not parse, and a number past the file leaves the
    // handler at an end; both are refused.
    if (recNo <= 0) throw EDatabaseError(kMsgBookmarkInvalid);
    FCursor->GoTo(recNo);
    if (FCursor->Eof() || FCursor->Bof()) throw EDatabaseError(kMsgBookmarkInvalid);
  } catch (const std::exception&) {  // the bookmark's own message names the table
    DatabaseError(kMsgBookmarkInvalid + FTableName);
  }
  // Clears the end flags so the next relative move starts from this record.
  FAtFirst = FAtLast = false;
}

void TxbTable::InternalSetToRecord(TRecordBuffer& buffer) {
  InternalGotoBookmark(buffer.Bookmark);
}

void TxbTable::InternalInitRecord(TRecordBuffer& buffer) {
  auto& data = static_cast<TxbRecordBuffer&>(buffer);
  data.RecNo = 0;
  data.Memos.clear();
  // The redirect makes the handler blank the dataset's buffer in place and swaps back when the
  // function returns.
  TxbRecordRedirect redirect(*FCursor, data.Data);
  FCursor->BlankRecord();
  // In edit state only the blanking happens. Otherwise the blank record is kept in FOldValues with
  // record number 0, and default expressions apply when fields are not the default ones.
  if (State() == TDataSetState::dsEdit) return;
  if (!FOldValues) FOldValues.reset(static_cast<TxbRecordBuffer*>(AllocRecordBuffer().release()));
  FOldValues->Data.assign(FCursor->Record(), FCursor->Record() + FCursor->RecordBufferSize());
  FOldValues->RecNo = 0;
  if (!DefaultFields()) ApplyDefaultExpressions();
}

void TxbTable::InternalRefresh() {
  auto* active = static_cast<TxbRecordBuffer*>(ActiveBuffer());
  // A buffer with record number 0 does not reposition the handler.
  if (active != nullptr && active->RecNo > 0) FCursor->GoTo(active->RecNo);
  FCursor->RefreshFilter();
}

// --- positions and bookmarks --------------------------------------------------------------------

int TxbTable::GetRecNo() {
  // While calculated fields are computed the calc buffer holds the record; an empty dataset
  // answers 0.
  auto* buffer = static_cast<TxbRecordBuffer*>(
      State() == TDataSetState::dsCalcFields ? CalcBuffer() : ActiveBuffer());
  return buffer == nullptr || IsEmpty() ? 0 : buffer->RecNo;
}

void TxbTable::SetRecNo(int recNo) {
  CheckBrowseMode();
  // Asking for the current number is a no-op without scroll events; otherwise the handler moves
  // and Resync rebuilds the buffers centred on the record.
  if (recNo == GetRecNo()) return;
  DoBeforeScroll();
  FCursor->GoTo(recNo);
  FAtFirst = FAtLast = false;
  Resync({TResyncMode::rmCenter});
  DoAfterScroll();
}

int TxbTable::GetRecordCount() {
  // Without FExactCount the handler's count is answered. With it, each record the handler steps
  // over is counted, the earlier record is restored when there was one, and CursorPosChanged
  // reports the move.
  if (!FExactCount) return FCursor->RecordCount();
  const int saved = FCursor->RecNo();
  int count = 0;
  for (FCursor->GoTo(kPosFirst); !FCursor->Eof() && !FCursor->Bof(); FCursor->GoTo(kPosNext))
    ++count;
  if (saved > 0) FCursor->GoTo(saved);
  CursorPosChanged();
  return count;
}

bool TxbTable::IsSequenced() {
  // Only natural order without a filter lets record numbers serve as sequence positions.
  return FCursor != nullptr && FCursor->Order() == nullptr && !Filtered();
}

bool TxbTable::BookmarkValid(const TBookmark& bookmark) {
  if (!Active()) return false;
  const int recNo = BookmarkRecNo(bookmark);
  // Checks the number range only, so a deleted record's bookmark still counts as valid.
  return recNo > 0 && recNo <= FCursor->RecordCount();
}

// Equal-width right-aligned texts: the byte order is the record-number order.
int TxbTable::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // Blanks sort before digits: record 9 has a blank where record 10 has '1', so 9 orders first.
  if (a.empty() || b.empty()) return TDataSet::CompareBookmarks(a, b);
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool TxbTable::GetCurrentRecord(std::vector<uint8_t>& record) {
  auto* active = static_cast<TxbRecordBuffer*>(ActiveBuffer());
  // False when closed, empty, or when the active buffer is not on a current record.
  if (!Active() || IsEmpty() || active == nullptr ||
      active->BookmarkFlag != TBookmarkFlag::bfCurrent)
    return false;
  // Moves the handler onto the active record first; RecordLength excludes the end-of-file byte
  // that record buffers carry.
  UpdateCursorPos();
  const int length = FCursor->RecordLength();
  record.assign(FCursor->Record(), FCursor->Record() + length);
  return true;
}

}  // namespace orvane
