/*
 * Copies the records of one open dataset into another by field name and returns how many were
 * posted. TransferDataSet checks both ends, opens a closed destination for the copy and closes it
 * again afterwards. TTransfer pairs the source's visible fields with destination fields once. It
 * then appends one destination record for each source record that TRecordWalk visits, over the
 * selection or the whole source. Refused values and records are collected rather than thrown; one
 * message box at the end reports them with their share.
 */
#include "dataset/transfer.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "dataset/record_walk.h"
#include "dataset/unicode_text.h"

namespace orvane {
namespace {

// Abandons a transfer in which every record has failed. The check runs only after each 200 visited
// records.
constexpr int kAbortCheckInterval = 200;

struct TFieldPair {
  const TField* Source;
  TField* Destination;
};

bool IsTextType(TFieldType type) {
  return type == TFieldType::ftString || type == TFieldType::ftWideString ||
         type == TFieldType::ftMemo || type == TFieldType::ftWideMemo;
}

// Tries the exact name first, then MakeSafeName's form of it. A name MakeSafeName throws on, or
// makes empty, has no counterpart.
TField* FindDestinationField(const TDataSet& destination, const std::string& name) {
  if (TField* field = destination.FindField(name)) return field;
  try {
    const std::string safe = MakeSafeName(name);
    return safe.empty() ? nullptr : destination.FindField(safe);
  } catch (const std::exception&) {
    return nullptr;  // a name that has no safe form has no counterpart
  }
}

// Hidden source fields are left out, as are fields the destination lacks. An empty result makes
// every record be cancelled in TransferRecord.
std::vector<TFieldPair> MatchFields(const TDataSet& source, const TDataSet& destination) {
  std::vector<TFieldPair> pairs;
  for (int i = 0; i < source.FieldCount(); ++i) {
    const TField& field = source.Fields(i);
    if (!field.Visible()) continue;
    if (TField* target = FindDestinationField(destination, field.FieldName()))
      pairs.push_back({&field, target});
  }
  return pairs;
}

class TTransfer {
 public:
  TTransfer(TDataSet& source, TDataSet& destination, std::string_view sourceCharSet,
            std::string_view destinationCharSet, TProgressSink* progress)
      : FSource(source),
        FDestination(destination),
        FProgress(progress),
        FSourceUtf8(IsUtf8CharSet(sourceCharSet)),
        FDestinationUtf8(IsUtf8CharSet(destinationCharSet)) {}

  int Run(const TBookmarkList* selection);

 private:
  void CopyValue(const TField& from, TField& to) const;
  bool TransferRecord();
  void CollectFailure(const std::string& message);
  void ShowError(const std::string& title, const std::string& message) const;

  TDataSet& FSource;
  TDataSet& FDestination;
  TProgressSink* FProgress;
  std::vector<TFieldPair> FPairs;
  std::string FMessages;
  int FPosted = 0;
  int FFailed = 0;
  int FVisited = 0;
  bool FSourceUtf8;
  bool FDestinationUtf8;
};

void TTransfer::ShowError(const std::string& title, const std::string& message) const {
  if (FProgress != nullptr) FProgress->ShowError(title, message);
}

// Memo text is re-encoded only when exactly one side uses a UTF-8 character set, and only for
// ftMemo fields. Other text goes over as a string, and anything else as a variant value.
void TTransfer::CopyValue(const TField& from, TField& to) const {
  const bool sourceMemo = from.DataType() == TFieldType::ftMemo;
  const bool destinationMemo = to.DataType() == TFieldType::ftMemo;
  if (FSourceUtf8 && !FDestinationUtf8 && sourceMemo) {
    to.SetAsString(DecodeUtf8Memo(from.AsString()));
  } else if (FDestinationUtf8 && !FSourceUtf8 && destinationMemo) {
    to.SetAsString(EncodeUtf8Memo(from.AsString()));
  } else if (IsTextType(from.DataType())) {
    to.SetAsString(from.AsString());
  } else {
    to.SetValue(from.Value());
  }
}

// Each failure is counted, but identical text is listed only once. A message already contained in
// the list is skipped, so 50 records refused for one reason add one line.
void TTransfer::CollectFailure(const std::string& message) {
  ++FFailed;
  if (FMessages.find(message) != std::string::npos) return;
  if (!FMessages.empty()) FMessages += "\r\n";
  FMessages += message;
}

// Appends and posts one record; false when the transfer must stop.
bool TTransfer::TransferRecord() {
  FDestination.Append();
  int copied = 0;
  for (const TFieldPair& pair : FPairs) {
    try {
      CopyValue(*pair.Source, *pair.Destination);
      ++copied;
    } catch (const std::exception&) {
      // A value the destination field refuses leaves that field empty; the record goes on.
    }
  }
  // A record that took no value is cancelled, not posted. It counts as visited but not as failed.
  if (copied == 0) {
    FDestination.Cancel();
  } else {
    try {
      FDestination.Post();
      ++FPosted;
    } catch (const std::exception& e) {
      // A refused record is counted and reported after the walk; the next one is tried.
      FDestination.Cancel();
      CollectFailure(e.what());
    }
  }
  ++FVisited;
  // A cancelled empty record never raises FFailed, so it keeps this from firing. The check fires
  // only when every visited record had its post refused, for example 200 refusals out of 200.
  if (FVisited % kAbortCheckInterval == 0 && FFailed == FVisited) {
    ShowError(kTitleTransferError, kMsgTransferAborted);
    return false;
  }
  return true;
}

int TTransfer::Run(const TBookmarkList* selection) {
  FPairs = MatchFields(FSource, FDestination);
  int expected = 0;
  {
    TWalkScope destinationScope(FDestination, TWalkScope::TFallback::Last);
    TRecordWalk walk(FSource, selection, FProgress);
    expected = walk.ExpectedCount();
    // Without a selection the walk stops once it has visited ExpectedCount records, so records
    // appended meanwhile are not walked. A count of 0 means no limit.
    const bool stopAtExpected = !walk.UsesSelection() && expected > 0;
    try {
      // The cursor is moved to the last destination record before the appends start.
      FDestination.Last();
      walk.Run([&] { return TransferRecord() && !(stopAtExpected && FVisited >= expected); });
    } catch (const std::exception& e) {
      // Any other failure (a source record that cannot be read) ends the walk; what was posted
      // stays, and the failure is reported so that the caller does not take it for success.
      ShowError(kTitleTransferError, e.what());
    }
  }
  if (FFailed > 0) {
    // FFailed > 0 implies FVisited ≥ 1, so the base is never zero. For example, 3 failures against
    // 200 expected give "1.50".
    const double base = expected > 0 ? expected : FVisited;
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.2f", FFailed * 100.0 / base);
    std::string text = kMsgRecordsNotTransferred;
    // Fills the message's %d with the count and %f with the percentage, then turns %% into a
    // literal %. Each placeholder must occur in kMsgRecordsNotTransferred, since find would
    // otherwise give npos.
    text.replace(text.find("%d"), 2, std::to_string(FFailed));
    text.replace(text.find("%f"), 2, percent);
    text.replace(text.find("%%"), 2, "%");
    ShowError(kTitleTransferError, text + FMessages);
  }
  return FPosted;
}

}  // namespace

int TransferDataSet(TDataSet* source, TDataSet* destination, const TBookmarkList* selection,
                    std::string_view sourceCharSet, std::string_view destinationCharSet,
                    TProgressSink* progress) {
  if (source == nullptr || !source->Active()) DatabaseError(kMsgSourceNotActive);
  const auto destinationError = [progress](const std::string& reason) {
    if (progress != nullptr) progress->ShowError(kTitleExport, kMsgDestinationNotActive + reason);
  };
  if (destination == nullptr) {
    destinationError(kMsgDestinationNotAssigned);
    return 0;
  }
  const bool wasClosed = !destination->Active();
  if (wasClosed) {
    try {
      destination->Open();
    } catch (const std::exception& e) {
      // Reported as a box; the caller's command goes on with nothing copied.
      destinationError(e.what());
      return 0;
    }
  }
  const int posted =
      TTransfer(*source, *destination, sourceCharSet, destinationCharSet, progress).Run(selection);
  if (wasClosed) destination->Close();
  return posted;
}

}  // namespace orvane
