#pragma once
// TxbTableCursor: the table handler as the engine dataset (xb_table.h) uses it. It adds one
// thing to TxbFox: the record buffer can be exchanged with a record buffer of the dataset, so
// that field reads and writes work on the dataset's copy of a record without copying it.
//
// TxbRecordRedirect does the exchange for one scope: while it lives, the handler's current
// record is the dataset's bytes (and the dataset's vector holds the handler's); its destructor
// exchanges them back, also when an exception passes. The handler must not move while a
// redirect is active: a move would read into the dataset's buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/cursor/fox_handler.h"

namespace orvane {

class TxbTableCursor : public TxbFox {
 public:
  using TxbFox::TxbFox;

  // The size every exchanged buffer must have (record length plus the end-of-file byte).
  size_t RecordBufferSize() { return RecordBuffer().size(); }
  // Requires: data.size() == RecordBufferSize().
  void SwapRecord(std::vector<uint8_t>& data) { RecordBuffer().swap(data); }
};

class TxbRecordRedirect {
 public:
  TxbRecordRedirect(TxbTableCursor& cursor, std::vector<uint8_t>& data)
      : FCursor(cursor), FData(data) {
    FCursor.SwapRecord(FData);
  }
  ~TxbRecordRedirect() { FCursor.SwapRecord(FData); }
  TxbRecordRedirect(const TxbRecordRedirect&) = delete;
  TxbRecordRedirect& operator=(const TxbRecordRedirect&) = delete;

 private:
  TxbTableCursor& FCursor;
  std::vector<uint8_t>& FData;
};

}  // namespace orvane
