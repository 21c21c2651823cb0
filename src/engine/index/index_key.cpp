/*
 * Finds an entry of the page by its Link, trying the current Position before scanning from the
 * start.
 */
#include "engine/index/index_key.h"

namespace orvane {

int TxbIndexKey::IndexOfLink(uint32_t offset) const {
  if (Position >= 0 && Position < Count() && Entry(Position).Link == offset) return Position;
  for (int i = 0; i < Count(); ++i)
    if (Entry(i).Link == offset) return i;
  return -1;
}

}  // namespace orvane
