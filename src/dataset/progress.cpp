/*
 * Implements the per-record countdown of TShowProgress. Each Tick polls the sink for Esc, picks at
 * most one progress text from the remaining count, then counts the record.
 */
#include "dataset/progress.h"

#include "engine/core/errors.h"

namespace orvane {

TShowProgress::TShowProgress(int expected, TProgressSink* progress)
    : FProgress(progress), FRemaining(expected), FCountMissing(expected <= 0) {}

bool TShowProgress::Tick() {
  // Once cancelled, a Tick neither polls nor asks again.
  if (FCancelled) return false;
  if (FProgress == nullptr) {
    --FRemaining;
    return true;
  }
  if (FProgress->CancelRequested()) {
    // The record is neither counted nor reported: the question took this step's place.
    FCancelled = FProgress->AskYesNo(MsgText(TxbMsg::EscCancel));
    return !FCancelled;
  }
  if (FCountMissing) {
    FProgress->ShowText(MsgText(TxbMsg::RowsUnknown));
  } else if (FRemaining < kStep) {
    FProgress->ShowText(MsgText(TxbMsg::RowsZero));
  } else if (FRemaining % kStep == 0) {
    FProgress->ShowText(FormatMsg(TxbMsg::RowsRemained, FRemaining));
  }
  --FRemaining;
  return true;
}

}  // namespace orvane
