#pragma once
// Reading every record of a table for an index build or a check moves the table's current
// record. TxbTableStateGuard puts the table back where it was: current record (read again),
// the record buffer with its unsaved changes and change flags, the state and the read cache.
// While it lives the table is in state Indexing with the read cache on. A table that was on no
// record (RecNo 0) keeps the last record read as its current record; its buffer is restored.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/errors.h"
#include "engine/table/fox_file.h"

namespace orvane {

class TxbTableStateGuard final {
 public:
  explicit TxbTableStateGuard(TxbFoxFile& table)
      : FTable(table),
        FRecNo(table.RecNo()),
        FRecord(table.Record(), table.Record() + table.RecordLength()),
        FChangeFlags(table.ChangeFlags()),
        FRecordChanged(table.RecordChanged()),
        FState(table.State()),
        FCacheOn(table.ReadCacheOn()) {
    table.SetState(TxbTableState::Indexing);
    table.SetReadCache(true);
  }
  ~TxbTableStateGuard() {
    try {
      if (FRecNo >= 1 && FRecNo <= FTable.RecordCount()) FTable.GoTo(FRecNo);
    } catch (const ExbEngineError&) {
      // The record was read a moment ago; a failure to read it again leaves the buffer below.
    }
    std::memcpy(FTable.Record(), FRecord.data(), FRecord.size());
    FTable.ChangeFlags() = FChangeFlags;
    FTable.SetRecordChanged(FRecordChanged);
    FTable.SetState(FState);
    FTable.SetReadCache(FCacheOn);
  }
  TxbTableStateGuard(const TxbTableStateGuard&) = delete;
  TxbTableStateGuard& operator=(const TxbTableStateGuard&) = delete;

 private:
  TxbFoxFile& FTable;
  int FRecNo;
  std::vector<uint8_t> FRecord;
  std::vector<bool> FChangeFlags;
  bool FRecordChanged;
  TxbTableState FState;
  bool FCacheOn;
};

}  // namespace orvane
