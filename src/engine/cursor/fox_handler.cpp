/*
 * Routes record acceptance and progress to the owner's callbacks; indexing or a missing callback
 * accepts every record.
 */
#include "engine/cursor/fox_handler.h"

namespace orvane {

bool TxbFox::AcceptRecord() {
  if (State() == TxbTableState::Indexing || !FAccept) return true;
  return FAccept(*this);
}

void TxbFox::Progress(int phase, int64_t position, int64_t total) {
  if (FProgress) FProgress(phase, position, total);
}

}  // namespace orvane
