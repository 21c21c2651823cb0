/*
 * Asks the table's cursor for tag n and reports its FOR condition; a missing cursor or tag counts
 * as having one.
 */
#include "sql/tag_services.h"

#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/index/index_tag.h"

namespace orvane {

bool TagHasForCondition(const TxbTable& table, int n) {
  const TxbTableCursor* cursor = table.Cursor();
  const TxbIndexTag* tag = cursor != nullptr ? cursor->TagByOrdinal(n) : nullptr;
  return tag == nullptr || tag->HasFor();
}

}  // namespace orvane
