// TxbTable: writing field values, edit, post, cancel, delete and recall.
#include <cmath>
#include <cstdio>

#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"

namespace orvane {
namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr double kDaysBeforeSerialZero = 693594.0;  // 1 January 0001 (day 1) to 30 Dec 1899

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
  switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
      cursor.SetText(n, value.IsNull() ? std::string() : EncodeFromUtf8(value.Text(), codePage));
      break;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
      cursor.SetNumber(n, value.IsNull() ? 0.0 : static_cast<double>(value.AsInteger()));
      break;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
      cursor.SetNumber(n, value.IsNull() ? 0.0 : value.AsFloat());
      break;
    case TFieldType::ftBoolean:
      cursor.SetLogical(n, !value.IsNull() && value.AsBoolean());
      break;
    case TFieldType::ftDate:
      cursor.SetRaw(n, DateText(value));
      break;
    case TFieldType::ftDateTime:
    case TFieldType::ftTime:
      cursor.SetNumber(
          n, value.IsNull() ? 0.0
                            : std::round((value.AsDateTime() + kDaysBeforeSerialZero) * kMsPerDay));
      break;
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftBlob: {
      const std::string bytes = value.IsNull() ? std::string()
                                : field.DataType() == TFieldType::ftBlob
                                    ? value.Text()
                                    : EncodeFromUtf8(value.Text(), codePage);
      cursor.WriteMemo(n, bytes.data(), static_cast<int64_t>(bytes.size()));
      break;
    }
    default:
      break;
  }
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
  CheckRequiredFields();
  CheckConstraints();
  TxbRecordBuffer& active = XbBuffer(*ActiveBuffer());
  {
    TxbRecordRedirect redirect(*FCursor, active.Data);
    if (State() == TDataSetState::dsEdit)
      FCursor->WriteRecord(active.RecNo);
    else
      FCursor->AppendRecord();
  }
  active.RecNo = FCursor->RecNo();
  active.Bookmark = RecNoBookmark(active.RecNo);
  active.BookmarkFlag = TBookmarkFlag::bfCurrent;
  if (FCursor->LockCount() > 0) (void)FCursor->Unlock();  // a failed unlock leaves the OS lock
  FEditing = false;
  FAtFirst = FAtLast = false;
}

void TxbTable::InternalCancel() {
  if (State() == TDataSetState::dsEdit && FCursor->LockCount() > 0) (void)FCursor->Unlock();
  FEditing = false;
}

// The record stays under the cursor: reading it again fails while deleted records are hidden,
// and the framework then takes its neighbour.
void TxbTable::InternalDelete() {
  TxbRecordBuffer& active = XbBuffer(*ActiveBuffer());
  try {
    TxbRecordRedirect redirect(*FCursor, active.Data);
    FCursor->SetUseDeleted(true);
    FCursor->DeleteRecord();
  } catch (const std::exception&) {  // the dataset's message replaces the engine's
    FCursor->SetUseDeleted(FUseDeleted);
    DatabaseError(kMsgCannotDelete);
  }
  FCursor->SetUseDeleted(FUseDeleted);
}

void TxbTable::Recall() {
  CheckActive();
  CheckBrowseMode();
  if (IsEmpty()) DatabaseError(kMsgDataSetEmpty);
  UpdateCursorPos();
  TxbRecordBuffer& active = XbBuffer(*ActiveBuffer());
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
