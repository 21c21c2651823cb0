/*
 * Keeps one memo or blob field's bytes in an in-memory string that Read, Write, Seek and Truncate
 * share through one position. The constructor checks, for the writing modes only, that the field
 * and its dataset allow edits. TFieldBlobStream loads the field's text through the dataset's
 * GetFieldValue when it is created, and stores it back with SetFieldValue on Commit.
 * TDataSet::CreateBlobStream builds one for memo, wide memo and blob fields.
 */
#include "dataset/blob_stream.h"

#include <algorithm>
#include <cstring>

#include "dataset/dataset.h"
#include "dataset/field.h"

namespace orvane {

TBlobStream::TBlobStream(const TField& field, TBlobStreamMode mode) : FField(field), FMode(mode) {
  // bmRead skips both checks, so a read stream can be opened on a read-only field or on a dataset
  // in browse state.
  if (mode == TBlobStreamMode::bmRead) return;
  if (field.ReadOnly()) DatabaseError(FormatMessage(kMsgFieldReadOnly, {field.DisplayName()}));
  const TDataSet* dataSet = field.DataSet();
  if (dataSet == nullptr ||
      (dataSet->State() != TDataSetState::dsEdit && dataSet->State() != TDataSetState::dsInsert)) {
    DatabaseError(kMsgNotEditing);
  }
  // bmReadWrite starts unmodified, so Commit stores nothing until a Write or Truncate has
  // happened.
  FModified = mode == TBlobStreamMode::bmWrite;
}

int64_t TBlobStream::Read(void* buffer, int64_t count) {
  const int64_t available = Size() - FPosition;
  if (count <= 0 || available <= 0 || FPosition < 0) return 0;
  // With size 10, position 8 and count 5, available is 2, so 2 bytes are copied and the position
  // becomes 10.
  const int64_t n = std::min(count, available);
  std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TBlobStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || FPosition < 0) return 0;
  const size_t end = static_cast<size_t>(FPosition + count);
  // Writing 3 bytes at position 12 of a 10-byte copy resizes it to 15, which leaves bytes 10 and
  // 11 as NUL.
  if (FData.size() < end) FData.resize(end, '\0');
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition += count;
  FModified = true;
  return count;
}

int64_t TBlobStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning:
      FPosition = offset;
      break;
    case TSeekOrigin::soCurrent:
      FPosition += offset;
      break;
    case TSeekOrigin::soEnd:
      FPosition = Size() + offset;
      break;
  }
  return FPosition;
}

void TBlobStream::Truncate() {
  FData.clear();
  FPosition = 0;
  FModified = true;
}

// The stream of datasets whose GetFieldData answers a blob field's whole contents as text.
class TFieldBlobStream : public TBlobStream {
 public:
  TFieldBlobStream(TDataSet& dataSet, const TField& field, TBlobStreamMode mode)
      : TBlobStream(field, mode), FDataSet(dataSet) {
    // A write stream does not load the field, so it starts empty.
    if (mode == TBlobStreamMode::bmWrite) return;
    TValue value;
    if (FDataSet.GetFieldValue(field, &value)) SetContents(std::move(value).AsText());
  }

  void Commit() override {
    if (!Modified()) return;
    // Empty contents, for example after Truncate, are stored as an empty TValue rather than as an
    // empty text.
    FDataSet.SetFieldValue(Field(), Contents().empty() ? TValue() : TValue(Contents()));
    SetModified(false);
  }

 private:
  TDataSet& FDataSet;
};

std::unique_ptr<TBlobStream> TDataSet::CreateBlobStream(const TField& field, TBlobStreamMode mode) {
  switch (field.DataType()) {
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftBlob:
      return std::make_unique<TFieldBlobStream>(*this, field, mode);
    default:
      // Other field types have no stream, and callers get nullptr.
      return nullptr;
  }
}

std::string TDataSet::MemoStart(const TField& field, size_t maxBytes) {
  std::string text = field.AsString();
  // Cuts by bytes: with maxBytes 3, the text hello becomes hel.
  if (text.size() > maxBytes) text.resize(maxBytes);
  return text;
}

}  // namespace orvane
