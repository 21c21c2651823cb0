#pragma once
// TxbFox: the table handler as its owners use it. The owner (the engine dataset, the record
// wrapper TxbDbf) hands it two callbacks: which records it accepts (its own record filter) and
// where progress of long operations goes. Without callbacks every record is accepted and
// progress goes nowhere. While an index is built (state Indexing) every record is accepted
// whatever the callback says.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/cursor/handler.h"

namespace orvane {

class TxbFox : public TxbHandler {
 public:
  // Answers whether the handler's current record is visible to the owner.
  using TxbAcceptRecord = std::function<bool(TxbFox& handler)>;
  // phase, position, total as TxbFile::Progress reports them: (-1, phase, total) starts a
  // phase, (phase, position, 0) reports a step, (0, 0, 0) ends.
  using TxbProgressReport = std::function<void(int phase, int64_t position, int64_t total)>;

  using TxbHandler::TxbHandler;

  bool AcceptRecord() override;
  void Progress(int phase, int64_t position, int64_t total) override;

  // The record wrapper keeps the cursor flags across a re-read of the current record.
  using TxbHandler::SetCursorFlags;

  void SetAcceptRecord(TxbAcceptRecord accept) { FAccept = std::move(accept); }
  void SetProgressReport(TxbProgressReport report) { FProgress = std::move(report); }

 private:
  TxbAcceptRecord FAccept;
  TxbProgressReport FProgress;
};

}  // namespace orvane
