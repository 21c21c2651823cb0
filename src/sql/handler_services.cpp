/*
 * Answers the SQL layer's questions about an open table through its cursor, and falls back to a
 * cautious answer when the table has no cursor.
 */
#include "sql/handler_services.h"

#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/index/index_tag.h"

namespace orvane {

bool TagHasForCondition(const TxbTable& table, int n) {
  const TxbTableCursor* cursor = table.Cursor();
  const TxbIndexTag* tag = cursor != nullptr ? cursor->TagByOrdinal(n) : nullptr;
  return tag == nullptr || tag->HasFor();
}

void UseReadCache(TxbTable& table) {
  if (TxbTableCursor* cursor = table.Cursor()) cursor->SetReadCache(true);
}

int FieldOffsetInRecord(const TxbTable& table, const TField& field) {
  const TxbTableCursor* cursor = table.Cursor();
  const int n = table.FieldDescNo(field);
  const TxbFieldDesc* desc = cursor != nullptr && n > 0 ? cursor->FieldDesc(n) : nullptr;
  // A field with no stored bytes (Length 0) has no place in the record image either, so it also
  // gives -1.
  return desc != nullptr && desc->Length > 0 ? static_cast<int>(desc->Offset) : -1;
}

}  // namespace orvane
