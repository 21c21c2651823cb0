/*
 * Implements the dataset framework's cursor and record-buffer hooks over a reader's numbered rows.
 * GetRecord moves FCursor, and FillBuffer asks ReadRow for that row's values, stamps the buffer
 * with the row's bookmark and applies the filter. Because a bookmark is the row number, going to a
 * bookmark, record numbers and bookmark comparison all reduce to row arithmetic through
 * RowOfBookmark. Opening clears the field definitions before OpenSource fills them, and every
 * editing hook raises the read-only error.
 */
#include "sources/source_dataset.h"

namespace orvane {

namespace {

// Values is indexed by field number minus one, which is how GetFieldData reads it.
struct TSourceRecordBuffer : TRecordBuffer {
  std::vector<TValue> Values;  // one per field definition
};

TSourceRecordBuffer& RowBuffer(TRecordBuffer& buffer) {
  return static_cast<TSourceRecordBuffer&>(buffer);
}

// The least significant byte comes first; row 258 gives the bytes 02 01 00 00 00 00 00 00.
TBookmark EncodeRow(int64_t row) {
  TBookmark bookmark(8, '\0');
  const auto bits = static_cast<uint64_t>(row);
  for (int i = 0; i < 8; ++i) bookmark[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return bookmark;
}

}  // namespace

void RaiseRowError(const std::string& fileName, int64_t row, const std::string& column,
                   const std::string& reason) {
  DatabaseError(fileName + ": row " + std::to_string(row) + ", column " + column + ": " + reason);
}

TSourceDataSet::~TSourceDataSet() {
  CloseOnDestroy();
}

void TSourceDataSet::SetFileName(std::string fileName) {
  if (Active()) DatabaseError(kMsgDataSetOpen);
  FFileName = std::move(fileName);
}

std::unique_ptr<TRecordBuffer> TSourceDataSet::AllocRecordBuffer() {
  auto buffer = std::make_unique<TSourceRecordBuffer>();
  buffer->Values.resize(static_cast<size_t>(FieldDefs().Count()));
  return buffer;
}

void TSourceDataSet::InternalOpen() {
  FieldDefs().Clear();
  OpenSource();
  // If field creation or binding fails, the source is released before the error propagates, so
  // nothing OpenSource took stays held while FOpen is still false.
  try {
    if (DefaultFields()) CreateFields();
    BindFields(true);
  } catch (...) {
    CloseSource();
    throw;
  }
  // The cursor starts before the first row, so the first gmNext lands on row 0.
  FCursor = -1;
  FOpen = true;
}

void TSourceDataSet::InternalClose() {
  FOpen = false;
  FCursor = -1;
  CloseSource();
}

bool TSourceDataSet::FillBuffer(TRecordBuffer& buffer, int64_t row) {
  std::vector<TValue>& values = RowBuffer(buffer).Values;
  // Every value is reset to null first, so a cell the reader leaves untouched reads as null rather
  // than as the previous row's value.
  values.assign(static_cast<size_t>(FieldDefs().Count()), TValue());
  ReadRow(row, values);
  buffer.Bookmark = EncodeRow(row);
  buffer.BookmarkFlag = TBookmarkFlag::bfCurrent;
  // The filter's verdict is returned; a false result makes GetRecord skip the row.
  return FilterRecord(buffer);
}

TGetResult TSourceDataSet::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool) {
  const int64_t count = RowCount();
  switch (mode) {
    case TGetMode::gmCurrent:
      if (FCursor < 0 || FCursor >= count) return TGetResult::grError;
      return FillBuffer(buffer, FCursor) ? TGetResult::grOK : TGetResult::grError;
    case TGetMode::gmNext:
      for (;;) {
        // The cursor stops at count, so repeated calls at the end stay at RowCount(); the loop
        // skips the rows the filter rejects.
        if (FCursor < count) ++FCursor;
        if (FCursor >= count) return TGetResult::grEOF;
        if (FillBuffer(buffer, FCursor)) return TGetResult::grOK;
      }
    case TGetMode::gmPrior:
      for (;;) {
        // The mirror of gmNext: the cursor stops at -1, and filtered rows are skipped going
        // backwards.
        if (FCursor >= 0) --FCursor;
        if (FCursor < 0) return TGetResult::grBOF;
        if (FillBuffer(buffer, FCursor)) return TGetResult::grOK;
      }
  }
  return TGetResult::grError;
}

int64_t TSourceDataSet::RowOfBookmark(const TBookmark& bookmark) const {
  // A bookmark that is not 8 bytes long, or that names a row outside 0..RowCount()-1, maps to -1.
  if (bookmark.size() != 8) return -1;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i)
    bits |= static_cast<uint64_t>(static_cast<uint8_t>(bookmark[i])) << (8 * i);
  const auto row = static_cast<int64_t>(bits);
  return row >= 0 && row < RowCount() ? row : -1;
}

void TSourceDataSet::InternalSetToRecord(TRecordBuffer& buffer) {
  InternalGotoBookmark(buffer.Bookmark);
}

void TSourceDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  const int64_t row = RowOfBookmark(bookmark);
  if (row < 0) DatabaseError(kMsgRecordNotFound);
  FCursor = row;
}

void TSourceDataSet::InternalInitRecord(TRecordBuffer& buffer) {
  RowBuffer(buffer).Values.assign(static_cast<size_t>(FieldDefs().Count()), TValue());
}

bool TSourceDataSet::GetFieldData(const TField& field, TRecordBuffer& buffer, TValue* value) {
  const std::vector<TValue>& values = RowBuffer(buffer).Values;
  const int index = field.FieldNo() - 1;
  // A field number outside the buffer and a null value both report no data.
  if (index < 0 || index >= static_cast<int>(values.size()) || values[index].IsNull()) return false;
  if (value != nullptr) *value = values[index];
  return true;
}

void TSourceDataSet::SetFieldData(const TField&, TRecordBuffer&, const TValue&) {
  DatabaseError(kMsgDataSetReadOnly);
}

void TSourceDataSet::InternalPost() {
  DatabaseError(kMsgDataSetReadOnly);
}

void TSourceDataSet::InternalDelete() {
  DatabaseError(kMsgDataSetReadOnly);
}

int TSourceDataSet::GetRecordCount() {
  // Without an active filter handler the count is the reader's row count; otherwise every row is
  // read and filtered, which takes a full pass over the rows.
  if (!Filtered() || !OnFilterRecord) return static_cast<int>(RowCount());
  auto scratch = AllocRecordBuffer();
  int count = 0;
  for (int64_t row = 0; row < RowCount(); ++row) count += FillBuffer(*scratch, row) ? 1 : 0;
  return count;
}

int TSourceDataSet::GetRecNo() {
  // In calculated-field state the calc buffer holds the record; an empty dataset, or a buffer
  // whose bookmark flag is not current, gives 0.
  TRecordBuffer* buffer = State() == TDataSetState::dsCalcFields
                              ? CalcBuffer()
                              : (IsEmpty() ? nullptr : ActiveBuffer());
  if (buffer == nullptr || buffer->BookmarkFlag != TBookmarkFlag::bfCurrent) return 0;
  const int64_t row = RowOfBookmark(buffer->Bookmark);
  return row < 0 ? 0 : static_cast<int>(row) + 1;
}

void TSourceDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  // Numbers out of range and the current record number are ignored without an error.
  if (recNo < 1 || recNo > RowCount() || recNo == GetRecNo()) return;
  DoBeforeScroll();
  // The cursor is set to the 0-based row before the resync, so the resync starts from that row.
  FCursor = recNo - 1;
  Resync({TResyncMode::rmExact});
  DoAfterScroll();
}

bool TSourceDataSet::BookmarkValid(const TBookmark& bookmark) {
  return Active() && RowOfBookmark(bookmark) >= 0;
}

int TSourceDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // Empty bookmarks go to the base comparison; any other invalid bookmark becomes -1 and so sorts
  // before row 0.
  if (a.empty() || b.empty()) return TDataSet::CompareBookmarks(a, b);
  const int64_t left = RowOfBookmark(a);
  const int64_t right = RowOfBookmark(b);
  return left < right ? -1 : (left > right ? 1 : 0);
}

}  // namespace orvane
