// TDataSet: editing, inserting, posting, cancelling, deleting and refreshing records.

#include <algorithm>
#include <utility>

#include "dataset/dataset.h"

namespace orvane {
namespace {

// True only for dsEdit and dsInsert; dsSetKey is not counted here, so callers that must also end a
// key buffer test for it on their own.
bool IsEditing(TDataSetState state) {
  return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

}  // namespace

// Called before any move or reload to settle a pending edit. Links first get deCheckBrowseMode,
// then edit or insert state writes link edits into the fields and is posted if FModified is set,
// cancelled otherwise. dsSetKey is ended through Post, and browse state only sends the event.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(TDataEvent::deCheckBrowseMode);
  if (IsEditing(FState)) {
    UpdateRecord();
    if (FModified) {
      Post();
    } else {
      Cancel();
    }
  } else if (FState == TDataSetState::dsSetKey) {
    Post();
  }
}

void TDataSet::UpdateRecord() {
  // Raises kMsgNotEditing in browse, inactive and dsOldValue states; in all the states listed,
  // links are told to write their pending edits into the fields.
  switch (FState) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsSetKey:
    case TDataSetState::dsCalcFields:
    case TDataSetState::dsFilter:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsInternalCalc:
      break;
    default:
      DatabaseError(kMsgNotEditing);
  }
  DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::Edit() {
  // A second Edit while editing or inserting does nothing, and a dataset with no active record
  // inserts instead.
  if (IsEditing(FState)) return;
  if (!FHasRecord) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  // The cursor must stand on the active record before InternalEdit, because an earlier failed move
  // or search may have left it elsewhere.
  UpdateCursorPos();
  InternalEdit();
  CalculateFields(*FActiveBuffer);
  SetState(TDataSetState::dsEdit);
  DataEvent(TDataEvent::deRecordChange);
  DoAfterEdit();
}

void TDataSet::InitRecord(TRecordBuffer& buffer) {
  // The record starts with no bookmark and the bfInserted flag; Insert and Append then adjust the
  // flag to where the record goes.
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  buffer.Bookmark.clear();
  buffer.BookmarkFlag = TBookmarkFlag::bfInserted;
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  // The before-scroll hook fires here because the new record replaces the active one.
  DoBeforeScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // Saved so that EndInsertAppend can restore them if OnNewRecord fails.
  const bool hadRecord = FHasRecord;
  const bool bof = FBof, eof = FEof;
  // Taken before the swap, because GetBookmark reads the active buffer; it is empty if that record
  // was not read from the cursor.
  TBookmark before = GetBookmark();
  // The record that was active stays in the fetch buffer until OnNewRecord has succeeded.
  std::swap(FActiveBuffer, FFetchBuffer);
  InitRecord(*FActiveBuffer);
  // With a record, the new one goes before that record's bookmark; in an empty dataset bfBOF makes
  // UpdateCursorPos go to InternalFirst.
  if (hadRecord) {
    FActiveBuffer->Bookmark = std::move(before);
  } else {
    FActiveBuffer->BookmarkFlag = TBookmarkFlag::bfBOF;
  }
  FHasRecord = true;
  CursorPosChanged();
  EndInsertAppend(hadRecord, bof, eof);
}

void TDataSet::Append() {
  BeginInsertAppend();
  const bool hadRecord = FHasRecord;
  const bool bof = FBof, eof = FEof;
  std::swap(FActiveBuffer, FFetchBuffer);
  InitRecord(*FActiveBuffer);
  // bfEOF makes UpdateCursorPos place the cursor with InternalLast when the record is posted.
  FActiveBuffer->BookmarkFlag = TBookmarkFlag::bfEOF;
  FHasRecord = true;
  FBof = false;
  FEof = true;
  InternalLast();
  CursorPosChanged();
  EndInsertAppend(hadRecord, bof, eof);
}

// Finishes Insert and Append. The TRestore guard undoes the buffer swap and flags if SetState or
// DoOnNewRecord throws, and it is disarmed once OnNewRecord has returned.
void TDataSet::EndInsertAppend(bool hadRecord, bool bof, bool eof) {
  // A failing OnNewRecord returns to browse state on the record that was active before.
  struct TRestore {
    TDataSet& Self;
    bool HadRecord, Bof, Eof;
    bool Done = false;
    ~TRestore() {
      if (Done) return;
      // Swapping again brings the previously active record back from the fetch buffer, where
      // Insert or Append left it.
      std::swap(Self.FActiveBuffer, Self.FFetchBuffer);
      Self.FHasRecord = HadRecord;
      Self.FBof = Bof;
      Self.FEof = Eof;
      Self.CursorPosChanged();
      Self.SetState(TDataSetState::dsBrowse);
    }
  } restore{*this, hadRecord, bof, eof};
  SetState(TDataSetState::dsInsert);
  DoOnNewRecord();
  restore.Done = true;
  // Cleared after OnNewRecord, so CheckBrowseMode cancels the new record rather than posting it
  // unless FModified is set again later.
  FModified = false;
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Post() {
  // UpdateRecord raises outside the editing states, so Post in browse state is an error, while
  // dsSetKey simply ends.
  UpdateRecord();
  if (FState == TDataSetState::dsSetKey) SetState(TDataSetState::dsBrowse);
  if (!IsEditing(FState)) return;
  DataEvent(TDataEvent::deCheckBrowseMode);
  DoBeforePost();
  UpdateCursorPos();
  InternalPost();
  SetState(TDataSetState::dsBrowse);
  // Without modes, Resync reads the cursor's current record again, falling back to the next, then
  // the prior one.
  Resync(TResyncModes());
  DoAfterPost();
}

// The default posts the active buffer as usual and ignores both arguments.
void TDataSet::InternalAddRecord(TRecordBuffer& /*buffer*/, bool /*append*/) {
  InternalPost();
}

void TDataSet::AddRecord(const std::vector<TValue>& values, bool append) {
  if (append)
    Append();
  else
    Insert();
  // Values match fields by position: extra values are ignored, and fields past the last value keep
  // their initial values. With 3 fields and values {1, null}, only field 0 is set; fields 1 and 2
  // keep what InitRecord and OnNewRecord gave them.
  const int count = std::min(FieldCount(), static_cast<int>(values.size()));
  for (int i = 0; i < count; ++i)
    if (!values[static_cast<size_t>(i)].IsNull())
      Fields(i).SetValue(values[static_cast<size_t>(i)]);
  // From here on the sequence is Post's, except that InternalAddRecord does the writing.
  UpdateRecord();
  DataEvent(TDataEvent::deCheckBrowseMode);
  DoBeforePost();
  UpdateCursorPos();
  InternalAddRecord(*FActiveBuffer, append);
  SetState(TDataSetState::dsBrowse);
  Resync(TResyncModes());
  DoAfterPost();
}

void TDataSet::Cancel() {
  // Outside the editing states, Cancel only ends dsSetKey.
  if (FState == TDataSetState::dsSetKey) SetState(TDataSetState::dsBrowse);
  if (!IsEditing(FState)) return;
  DataEvent(TDataEvent::deCheckBrowseMode);
  DoBeforeCancel();
  UpdateCursorPos();
  InternalCancel();
  SetState(TDataSetState::dsBrowse);
  Resync(TResyncModes());
  DoAfterCancel();
}

void TDataSet::Delete() {
  CheckActive();
  // An insert that has not been posted is removed by cancelling it.
  if (FState == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (!FHasRecord) DatabaseError(kMsgDataSetEmpty);
  CheckCanModify();
  DataEvent(TDataEvent::deCheckBrowseMode);
  DoBeforeDelete();
  DoBeforeScroll();
  UpdateCursorPos();
  InternalDelete();
  SetState(TDataSetState::dsBrowse);
  // After the delete, Resync lands on the record now at the cursor, or the next or prior one, or
  // clears the buffers when none is left.
  Resync(TResyncModes());
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::Refresh() {
  // A pending edit is posted or cancelled first, as FModified decides, because the resync below
  // replaces the active buffer.
  CheckBrowseMode();
  UpdateCursorPos();
  InternalRefresh();
  Resync(TResyncModes());
}

}  // namespace orvane
