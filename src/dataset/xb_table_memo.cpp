// TxbTable: the start of a memo, read without reading the whole memo, for views that show a
// line of it per record (the grid reads this for every row it shows).

#include <cmath>

#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/errors.h"

namespace orvane {

std::string TxbTable::MemoStart(const TField& field, size_t maxBytes) {
  if (FCursor == nullptr || field.DataType() == TFieldType::ftBlob)
    return TDataSet::MemoStart(field, maxBytes);
  if (State() == TDataSetState::dsBrowse && IsEmpty()) return std::string();
  const int n = DescNo(field);
  TRecordBuffer* buffer = GetActiveRecBuf();
  if (n == 0 || buffer == nullptr || maxBytes == 0) return std::string();
  auto& data = static_cast<TxbRecordBuffer&>(*buffer);
  // A memo typed but not posted yet lives in the buffer, not in the memo file.
  if (data.Memos.count(n) != 0) return TDataSet::MemoStart(field, maxBytes);
  TxbRecordRedirect redirect(*FCursor, data.Data);
  if (FCursor->IsNull(n) || std::lround(std::fabs(FCursor->GetNumber(n))) == 0)
    return std::string();
  std::string bytes(maxBytes, '\0');
  auto size = static_cast<int64_t>(maxBytes);
  try {
    FCursor->ReadMemo(n, bytes.data(), size);
  } catch (const ExbTableError&) {  // the dataset names the field whose memo is damaged
    DatabaseError(FormatMessage(kMsgMemoBad, {field.FieldName()}));
  }
  bytes.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
  return DecodeToUtf8(bytes, FCursor->CodePageInUse());
}

}  // namespace orvane
