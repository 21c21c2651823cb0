/*
 * Keeps a dataset's rows in memory as value vectors, one value per field definition, and gives
 * each row an id from an increasing counter. A bookmark is the 8-byte encoding of that id. A map
 * from id to row position turns a bookmark back into a row; the map is rebuilt on demand after an
 * insert or delete that is not at the end. A cursor index drives GetRecord. With a filter active,
 * counts and record numbers come from testing rows one at a time through a scratch buffer. Editing
 * keeps a copy of the row's old values for dsOldValue.
 */
#include "dataset/mem_dataset.h"

#include <algorithm>

namespace orvane {
namespace {

struct TMemRecordBuffer : TRecordBuffer {
  // Indexed by FieldNo - 1.
  std::vector<TValue> Values;  // one per field definition
};

TMemRecordBuffer& MemBuffer(TRecordBuffer& buffer) {
  return static_cast<TMemRecordBuffer&>(buffer);
}

TBookmark EncodeId(uint64_t id) {
  TBookmark bookmark(8, '\0');
  // Little-endian: id 1 gives a first byte of 1 and seven zero bytes.
  for (int i = 0; i < 8; ++i) bookmark[i] = static_cast<char>((id >> (8 * i)) & 0xFF);
  return bookmark;
}

bool DecodeId(const TBookmark& bookmark, uint64_t& id) {
  // Any other length is not a bookmark of this dataset.
  if (bookmark.size() != 8) return false;
  id = 0;
  for (int i = 0; i < 8; ++i)
    id |= static_cast<uint64_t>(static_cast<uint8_t>(bookmark[i])) << (8 * i);
  return true;
}

}  // namespace

TMemDataSet::~TMemDataSet() {
  // Closing runs here while the object is still a TMemDataSet, so virtual calls made during
  // closing reach this class's overrides.
  CloseOnDestroy();
}

std::unique_ptr<TRecordBuffer> TMemDataSet::AllocRecordBuffer() {
  auto buffer = std::make_unique<TMemRecordBuffer>();
  buffer->Values.resize(static_cast<size_t>(FieldDefs().Count()));
  return buffer;
}

void TMemDataSet::InternalOpen() {
  // Fields are created and bound before the rows are reset. The id counter is not reset here.
  if (DefaultFields()) CreateFields();
  BindFields(true);
  FRows.clear();
  FPositions.clear();
  FPositionsValid = true;
  FCursor = -1;
  FEditing = false;
  FScratch = AllocRecordBuffer();
  FOldValues = AllocRecordBuffer();
  FOpen = true;
}

void TMemDataSet::AppendRow(std::vector<TValue> values) {
  values.resize(static_cast<size_t>(FieldDefs().Count()));
  auto row = std::make_unique<TRow>();
  row->Id = ++FNextId;
  row->Values = std::move(values);
  // Appending at the end keeps the position map correct, so it is updated in place instead of
  // being marked stale.
  if (FPositionsValid) FPositions[row->Id] = static_cast<int64_t>(FRows.size());
  FRows.push_back(std::move(row));
}

void TMemDataSet::InternalClose() {
  FRows.clear();
  FPositions.clear();
  FScratch.reset();
  FOldValues.reset();
  FEditing = false;
  FOpen = false;
}

void TMemDataSet::FillBuffer(TRecordBuffer& buffer, int64_t index) {
  const TRow& row = *FRows[static_cast<size_t>(index)];
  MemBuffer(buffer).Values = row.Values;
  buffer.Bookmark = EncodeId(row.Id);
  buffer.BookmarkFlag = TBookmarkFlag::bfCurrent;
}

TGetResult TMemDataSet::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool) {
  const auto count = static_cast<int64_t>(FRows.size());
  switch (mode) {
    case TGetMode::gmCurrent:
      if (FCursor < 0 || FCursor >= count) return TGetResult::grError;
      FillBuffer(buffer, FCursor);
      return FilterRecord(buffer) ? TGetResult::grOK : TGetResult::grError;
    case TGetMode::gmNext:
      for (;;) {
        // The cursor stops at count, one past the last row. With 3 rows and the cursor at 2, it
        // moves to 3 and the call returns EOF; a later gmPrior then lands on row 2.
        if (FCursor < count) ++FCursor;
        if (FCursor >= count) return TGetResult::grEOF;
        FillBuffer(buffer, FCursor);
        if (FilterRecord(buffer)) return TGetResult::grOK;
      }
    case TGetMode::gmPrior:
      for (;;) {
        // The cursor stops at -1, before the first row, for the same reason.
        if (FCursor >= 0) --FCursor;
        if (FCursor < 0) return TGetResult::grBOF;
        FillBuffer(buffer, FCursor);
        if (FilterRecord(buffer)) return TGetResult::grOK;
      }
  }
  return TGetResult::grError;
}

int64_t TMemDataSet::RowIndex(const TBookmark& bookmark) {
  uint64_t id = 0;
  if (!DecodeId(bookmark, id)) return -1;
  // The map is rebuilt in one pass after a mid-list insert or a delete has marked it stale.
  if (!FPositionsValid) {
    FPositions.clear();
    for (size_t i = 0; i < FRows.size(); ++i) FPositions[FRows[i]->Id] = static_cast<int64_t>(i);
    FPositionsValid = true;
  }
  const auto found = FPositions.find(id);
  return found == FPositions.end() ? -1 : found->second;
}

void TMemDataSet::InternalSetToRecord(TRecordBuffer& buffer) {
  InternalGotoBookmark(buffer.Bookmark);
}

void TMemDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  const int64_t index = RowIndex(bookmark);
  if (index < 0) DatabaseError(kMsgRecordNotFound);
  FCursor = index;
}

void TMemDataSet::InternalInitRecord(TRecordBuffer& buffer) {
  MemBuffer(buffer).Values.assign(static_cast<size_t>(FieldDefs().Count()), TValue());
}

bool TMemDataSet::GetFieldData(const TField& field, TRecordBuffer& buffer, TValue* value) {
  const std::vector<TValue>& values = MemBuffer(buffer).Values;
  const int index = field.FieldNo() - 1;
  // A field past the buffer's end, or a null value, reads as no data.
  if (index < 0 || index >= static_cast<int>(values.size()) || values[index].IsNull()) {
    return false;
  }
  if (value != nullptr) *value = values[index];
  return true;
}

void TMemDataSet::SetFieldData(const TField& field, TRecordBuffer& buffer, const TValue& value) {
  std::vector<TValue>& values = MemBuffer(buffer).Values;
  const int index = field.FieldNo() - 1;
  if (index < 0) return;
  // The buffer grows when a field has a higher number than the buffer's current size.
  if (index >= static_cast<int>(values.size())) values.resize(static_cast<size_t>(index) + 1);
  values[index] = value;
}

void TMemDataSet::InternalEdit() {
  if (FCursor < 0 || FCursor >= static_cast<int64_t>(FRows.size())) {
    DatabaseError(kMsgRecordNotFound);
  }
  // The row is copied before any change, so GetActiveRecBuf can show the old values while editing.
  FillBuffer(*FOldValues, FCursor);
  FEditing = true;
}

void TMemDataSet::InternalPost() {
  CheckRequiredFields();
  const TMemRecordBuffer& buffer = MemBuffer(*ActiveBuffer());
  const auto count = static_cast<int64_t>(FRows.size());
  // An edit overwrites the row's values in place, and its id and position stay the same.
  if (State() == TDataSetState::dsEdit) {
    if (FCursor < 0 || FCursor >= count) DatabaseError(kMsgRecordNotFound);
    FRows[static_cast<size_t>(FCursor)]->Values = buffer.Values;
    FEditing = false;
    return;
  }
  auto row = std::make_unique<TRow>();
  row->Id = ++FNextId;
  row->Values = buffer.Values;
  int64_t position = count;
  if (buffer.BookmarkFlag == TBookmarkFlag::bfInserted)
    position = std::clamp<int64_t>(FCursor, 0, count);
  if (position == count) {
    if (FPositionsValid) FPositions[row->Id] = position;
    FRows.push_back(std::move(row));
  } else {
    FRows.insert(FRows.begin() + position, std::move(row));
    // Every later row has shifted, so the map is marked stale rather than patched.
    FPositionsValid = false;
  }
  FCursor = position;
}

void TMemDataSet::InternalDelete() {
  const auto count = static_cast<int64_t>(FRows.size());
  if (FCursor < 0 || FCursor >= count) DatabaseError(kMsgRecordNotFound);
  // Only removing the last row leaves the other positions unchanged.
  if (FCursor == count - 1 && FPositionsValid) {
    FPositions.erase(FRows.back()->Id);
  } else {
    FPositionsValid = false;
  }
  FRows.erase(FRows.begin() + FCursor);
  FEditing = false;
}

TRecordBuffer* TMemDataSet::GetActiveRecBuf() {
  // Old values are available only during an edit begun by InternalEdit; otherwise the base buffer
  // is used.
  if (State() == TDataSetState::dsOldValue && FEditing) return FOldValues.get();
  return TDataSet::GetActiveRecBuf();
}

bool TMemDataSet::RowAccepted(int64_t index) {
  if (!Filtered() || !OnFilterRecord) return true;
  // The scratch buffer keeps the filter test from overwriting the active record.
  FillBuffer(*FScratch, index);
  return FilterRecord(*FScratch);
}

int TMemDataSet::GetRecordCount() {
  if (!Filtered() || !OnFilterRecord) return static_cast<int>(FRows.size());
  int count = 0;
  for (size_t i = 0; i < FRows.size(); ++i) count += RowAccepted(static_cast<int64_t>(i)) ? 1 : 0;
  return count;
}

int TMemDataSet::GetRecNo() {
  TRecordBuffer* buffer = State() == TDataSetState::dsCalcFields
                              ? CalcBuffer()
                              : (IsEmpty() ? nullptr : ActiveBuffer());
  if (buffer == nullptr || buffer->BookmarkFlag != TBookmarkFlag::bfCurrent) return 0;
  const int64_t index = RowIndex(buffer->Bookmark);
  if (index < 0) return 0;
  if (!Filtered() || !OnFilterRecord) return static_cast<int>(index) + 1;
  int recNo = 0;
  // The record number counts accepted rows up to and including the current one. If the filter
  // accepts rows 0 and 2, row 2 has record number 2.
  for (int64_t i = 0; i <= index; ++i) recNo += RowAccepted(i) ? 1 : 0;
  return recNo;
}

int64_t TMemDataSet::VisibleRowIndex(int recNo) {
  if (recNo < 1) return -1;
  const auto count = static_cast<int64_t>(FRows.size());
  // With no filter, record number n is row n - 1.
  if (!Filtered() || !OnFilterRecord) return recNo <= count ? recNo - 1 : -1;
  int seen = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (RowAccepted(i) && ++seen == recNo) return i;
  }
  return -1;
}

void TMemDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  const int64_t index = VisibleRowIndex(recNo);
  // An unknown record number, or the current one, causes no scroll events.
  if (index < 0 || recNo == GetRecNo()) return;
  DoBeforeScroll();
  FCursor = index;
  Resync({TResyncMode::rmExact});
  DoAfterScroll();
}

bool TMemDataSet::IsSequenced() {
  return !(Filtered() && OnFilterRecord);
}

bool TMemDataSet::BookmarkValid(const TBookmark& bookmark) {
  return Active() && RowIndex(bookmark) >= 0;
}

int TMemDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // An empty bookmark is left to the base class. An unknown one maps to -1 and so sorts before
  // every row.
  if (a.empty() || b.empty()) return TDataSet::CompareBookmarks(a, b);
  const int64_t left = RowIndex(a);
  const int64_t right = RowIndex(b);
  return left < right ? -1 : (left > right ? 1 : 0);
}

}  // namespace orvane
