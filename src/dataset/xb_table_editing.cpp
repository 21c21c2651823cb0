// TxbTable: writing field values, edit, post, cancel, delete and recall.
#include <cmath>
#include <cstdio>
#include <optional>

#include "dataset/date_serial.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"

namespace orvane {
namespace {

TxbRecordBuffer& XbBuffer(TRecordBuffer& buffer) {
  return static_cast<TxbRecordBuffer&>(buffer);
}

// "yyyymmdd" of the date part of a date serial; blanks when it is no date of years 1..9999.
std::string DateText(const TValue& value) {
  if (value.IsNull()) return std::string(8, ' ');
  const double serial = value.AsDateTime();
  if (!std::isfinite(serial)) return std::string(8, ' ');
  const int32_t day = DayNumberFromDateSerial(std::floor(serial));
  if (day < kFirstDayNumber || day > kLastDayNumber) return std::string(8, ' ');
  return FormatDayNumber(day, "yyyyMMdd");
}

}  // namespace

void TxbTable::SetFieldData(const TField& field, TRecordBuffer& buffer, const TValue& value) {
  const int n = DescNo(field);
  if (n == 0 || field.FieldKind() == TFieldKind::fkInternalCalc) return;
  TxbTableCursor& cursor = *FCursor;
  TxbRecordRedirect redirect(cursor, XbBuffer(buffer).Data);
  const int codePage = cursor.CodePageInUse();
  // A nullable Visual FoxPro field stores a missing value as null; texts are left out, as an
  // empty text is null to the dataset but an empty value to the table.
  const bool text =
      field.DataType() == TFieldType::ftString || field.DataType() == TFieldType::ftWideString;
  if (value.IsNull() && !text && cursor.FieldDesc(n) != nullptr &&
      cursor.FieldDesc(n)->NullBit >= 0) {
    cursor.SetNull(n, true);
    return;
  }
  if (cursor.FieldType(n) == 'Q') {  // varbinary: the bytes in the record, not in the memo
    SetVarBytes(n, value.IsNull() ? std::string() : value.Text());
    return;
  }
  switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
      cursor.SetText(n, value.IsNull() ? std::string() : EncodeFromUtf8(value.Text(), codePage));
      break;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
      // A missing value stays missing (blanks in a number stored as text), never a 0.
      if (value.IsNull())
        cursor.ClearNumber(n);
      else
        cursor.SetNumber(n, static_cast<double>(value.AsInteger()));
      break;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
      if (value.IsNull())
        cursor.ClearNumber(n);
      else
        cursor.SetNumber(n, value.AsFloat());
      break;
    case TFieldType::ftBoolean:
      cursor.SetLogical(n, !value.IsNull() && value.AsBoolean());
      break;
    case TFieldType::ftDate:
      cursor.SetRaw(n, DateText(value));
      break;
    case TFieldType::ftDateTime:
    case TFieldType::ftTime:
      cursor.SetNumber(n, value.IsNull() ? 0.0 : MsFromDateSerial(value.AsDateTime()));
      break;
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftBlob:
      XbBuffer(buffer).Memos[n] = value.IsNull() ? std::string()
                                  : field.DataType() == TFieldType::ftBlob
                                      ? value.Text()
                                      : EncodeFromUtf8(value.Text(), codePage);
      break;
    default:
      break;
  }
}

// Cutting bytes would lose data without a word: a value longer than the field is refused.
void TxbTable::SetVarBytes(int n, const std::string& bytes) {
  const TxbFieldDesc& desc = *FCursor->FieldDesc(n);
  if (bytes.size() > static_cast<size_t>(desc.Length))
    DatabaseError(FormatMessage(
        kMsgBytesTooLong, {std::to_string(bytes.size()), desc.Name, std::to_string(desc.Length)}));
  FCursor->SetRaw(n, bytes);
}

void TxbTable::InternalEdit() {
  TxbRecordBuffer& active = XbBuffer(*ActiveBuffer());
  {
    TxbRecordRedirect redirect(*FCursor, active.Data);
    FCursor->GoTo(active.RecNo);
    if (!FCursor->LockRecord()) DatabaseError(kMsgRecordLocked);
  }
  if (!FOldValues) FOldValues.reset(static_cast<TxbRecordBuffer*>(AllocRecordBuffer().release()));
  FOldValues->Data = active.Data;
  FOldValues->RecNo = active.RecNo;
  FEditing = true;
}

TRecordBuffer* TxbTable::GetActiveRecBuf() {
  if (State() == TDataSetState::dsOldValue && FEditing && FOldValues) return FOldValues.get();
  return TDataSet::GetActiveRecBuf();
}

void TxbTable::InternalPost() {
  CheckCollation();
  CheckRequiredFields();
  CheckConstraints();
  TxbRecordBuffer& active = XbBuffer(*ActiveBuffer());
  WriteBuffer(active, State() == TDataSetState::dsEdit);
  active.Bookmark = RecNoBookmark(active.RecNo);
  active.BookmarkFlag = TBookmarkFlag::bfCurrent;
  FLastRecNo = active.RecNo;
  if (FCursor->LockCount() > 0) (void)FCursor->Unlock();  // a failed unlock leaves the OS lock
  FEditing = false;
  FAtFirst = FAtLast = false;
}

// DBF tables have no insertion point: a record added by values goes to the end as well. The
// constraints hold for it as for any posted record.
void TxbTable::InternalAddRecord(TRecordBuffer& buffer, bool /*append*/) {
  CheckCollation();
  CheckRequiredFields();
  CheckConstraints();
  TxbRecordBuffer& data = XbBuffer(buffer);
  WriteBuffer(data, false);
  data.Bookmark = RecNoBookmark(data.RecNo);
  data.BookmarkFlag = TBookmarkFlag::bfCurrent;
  FLastRecNo = data.RecNo;
  if (FCursor->LockCount() > 0) (void)FCursor->Unlock();  // a failed unlock leaves the OS lock
  FEditing = false;
  FAtFirst = FAtLast = false;
}

void TxbTable::WriteBuffer(TxbRecordBuffer& buffer, bool inPlace) {
  TxbTableCursor& cursor = *FCursor;
  if (!cursor.LockIndexes()) DatabaseError(FormatMessage(kMsgLockViolated, {FTableName}));
  struct TIndexUnlock {
    TxbTableCursor& Cursor;
    ~TIndexUnlock() { Cursor.UnlockIndexes(); }
  } indexUnlock{cursor};
  std::optional<TxbTableUnlock> appendUnlock;
  if (!inPlace) {
    if (!cursor.LockAppend()) DatabaseError(FormatMessage(kMsgLockViolated, {FTableName}));
    appendUnlock.emplace(cursor);
  }
  {
    TxbRecordRedirect redirect(cursor, buffer.Data);
    for (const auto& [n, bytes] : buffer.Memos)
      cursor.WriteMemo(n, bytes.data(), static_cast<int64_t>(bytes.size()));
    if (inPlace)
      cursor.WriteRecord(buffer.RecNo);
    else
      cursor.AppendRecord();
  }
  buffer.Memos.clear();
  buffer.RecNo = cursor.RecNo();
}

void TxbTable::InternalCancel() {
  FCancelAtEnd = State() == TDataSetState::dsInsert && Eof();
  if (State() == TDataSetState::dsEdit && FCursor->LockCount() > 0) (void)FCursor->Unlock();
  FEditing = false;
}

void TxbTable::DoAfterCancel() {
  TDataSet::DoAfterCancel();
  if (FCancelAtEnd && !IsEmpty()) Last();
  FCancelAtEnd = false;
}

void TxbTable::DoAfterPost() {
  TDataSet::DoAfterPost();
  ApplyEmptyViewRule(FLastRecNo);
}

void TxbTable::ApplyEmptyViewRule(int recNo) {
  if (ActiveMaster() != nullptr || !IsEmpty() || !HasRange()) return;
  CancelKeyRange();
  if (recNo > 0) SetRecNo(recNo);
}

void TxbTable::DoBeforeDelete() {
  if (FReadOnly) DatabaseError(kMsgDataSetReadOnly);
  TDataSet::DoBeforeDelete();
  if (TxbTable* detail = ActiveDetail(); detail != nullptr && !detail->IsEmpty())
    DatabaseError(kMsgMasterHasDetails);
}

void TxbTable::DoAfterDelete() {
  if (FDeletedAtEnd) SetEofFlag();
  FDeletedAtEnd = false;
  TDataSet::DoAfterDelete();
  ApplyEmptyViewRule(FLastRecNo);
}

// With deleted records hidden the cursor moves off the record; when none follows it in the view
// it goes back to the one before, and the dataset shows that record with Eof set.
void TxbTable::InternalDelete() {
  CheckCollation();
  TxbRecordBuffer& active = XbBuffer(*ActiveBuffer());
  FLastRecNo = active.RecNo;
  std::optional<TxbFileUnlock> unlock;
  LockRecordForMark(unlock);
  try {
    TxbRecordRedirect redirect(*FCursor, active.Data);
    FCursor->SetUseDeleted(true);
    FCursor->DeleteRecord();
  } catch (const std::exception&) {  // the dataset's message replaces the engine's
    FCursor->SetUseDeleted(FUseDeleted);
    DatabaseError(kMsgCannotDelete);
  }
  FCursor->SetUseDeleted(FUseDeleted);
  FCursor->GoTo(kPosCurrent);
  FDeletedAtEnd = FCursor->Eof();
  if (FDeletedAtEnd) FCursor->GoTo(kPosPrior);
  FAtFirst = FAtLast = false;
}

// Another program may be editing the record: its lock stops the mark, as it stops an edit.
void TxbTable::LockRecordForMark(std::optional<TxbFileUnlock>& unlock) {
  if (!FCursor->Shared()) return;
  if (!FCursor->LockRecord()) DatabaseError(kMsgRecordLocked);
  unlock.emplace(*FCursor);
}

void TxbTable::Recall() {
  CheckActive();
  CheckBrowseMode();
  if (IsEmpty()) DatabaseError(kMsgDataSetEmpty);
  UpdateCursorPos();
  TxbRecordBuffer& active = XbBuffer(*ActiveBuffer());
  std::optional<TxbFileUnlock> unlock;
  LockRecordForMark(unlock);
  try {
    TxbRecordRedirect redirect(*FCursor, active.Data);
    FCursor->SetUseDeleted(true);
    FCursor->RecallRecord();
  } catch (const std::exception&) {  // the dataset's message replaces the engine's
    FCursor->SetUseDeleted(FUseDeleted);
    DatabaseError(kMsgCannotRecall);
  }
  FCursor->SetUseDeleted(FUseDeleted);
  DataEvent(TDataEvent::deRecordChange);
}

}  // namespace orvane
