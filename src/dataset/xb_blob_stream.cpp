#include "dataset/xb_blob_stream.h"

#include <string>

#include "dataset/xb_table.h"
#include "engine/core/errors.h"

namespace orvane {

THCBlobStream::THCBlobStream(TxbTable& table, const TField& field, TBlobStreamMode mode)
    : TBlobStream(field, mode), FTable(table) {
  FFieldNo = table.DescNo(field);
  FRecordBuffer = static_cast<TxbRecordBuffer*>(table.GetActiveRecBuf());
  if (FRecordBuffer == nullptr || FFieldNo == 0 || table.FCursor == nullptr) return;
  if (mode == TBlobStreamMode::bmWrite) return;
  // The contents as the field reads them: waiting ones first, else the memo file's.
  TValue value;
  if (table.GetFieldData(field, *FRecordBuffer, &value)) SetContents(std::move(value).AsText());
  SetPosition(0);
}

int64_t THCBlobStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || Position() < 0) return 0;
  const int64_t position = Size() == 0 ? 0 : Position();
  std::string data = Contents();
  data.resize(static_cast<size_t>(position), '\0');
  data.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
  SetContents(std::move(data));
  SetPosition(position + count);
  SetModified(true);
  return count;
}

void THCBlobStream::Commit() {
  if (!Modified() || FRecordBuffer == nullptr || FFieldNo == 0 || FTable.FCursor == nullptr) return;
  const TDataSetState state = FTable.State();
  if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert) return;
  // As any field change: the field's validation runs, then SetFieldData keeps the contents in
  // the record buffer and the views hear of the change.
  TDataSet& dataSet = FTable;
  dataSet.SetFieldValue(Field(), Contents().empty() ? TValue() : TValue(Contents()));
  SetModified(false);
}

std::unique_ptr<TBlobStream> TxbTable::CreateBlobStream(const TField& field, TBlobStreamMode mode) {
  switch (field.DataType()) {
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftBlob:
      break;
    default:
      return nullptr;
  }
  try {
    return std::make_unique<THCBlobStream>(*this, field, mode);
  } catch (const ExbTableError&) {  // the dataset names the field whose memo is damaged
    DatabaseError(FormatMessage(kMsgMemoBad, {field.FieldName()}));
  }
  return nullptr;
}

}  // namespace orvane
