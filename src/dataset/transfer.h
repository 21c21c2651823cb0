#pragma once
// TransferDataSet: appends the records of one dataset to another, field by field, by name.
// The import commands use it to bring a text, HTML, XML or DBF file into the open table, and
// the DBF export uses it to append to an existing table. It works on any two datasets of the
// framework; what is particular to xBase tables (structure, exact record copies) belongs to
// the copy into a new table, not here.
//
// For each record of the source (all, or the selected rows; record_walk.h) one record is
// appended to the destination and every visible source field is copied to the destination
// field of the same name or, failing that, of its safe name (MakeSafeName); fields without a
// counterpart are skipped. Strings and memos are copied as text, other values as values.
// Character sets: a side named "UTF8" or "UNICODE_FSS" keeps UTF-8 in its memos
// (export_values.h); when only the source does, its memos are decoded, when only the
// destination does, memo texts are encoded for it. A field that cannot take its value is
// skipped; a record with at least one copied field is posted.
//
// Failures and what the user sees (through the progress sink's error box):
//   source missing or closed      raises EDatabaseError "Source Dataset is not active."
//   destination cannot be opened  "Destination Dataset is not active:\r<reason>", title
//                                 "Export"; nothing is copied
//   a post fails                  the new record is cancelled, the failure counted and its
//                                 message collected once
//   the first 200 records failed  "200 first records not transferred. Transfer aborted.",
//                                 title "Transfer Error"; the transfer stops
//   some records failed           "<n> records not transferred (i.e. <p> %).\r\n<messages>",
//                                 title "Transfer Error", after the walk
//   anything else during the walk  ends the walk and is shown, title "Transfer Error"
// Without a selection the walk also stops once it has visited the expected number of
// records, so records that the transfer appends to the source itself are not visited again.
// Both datasets return to their records (the source to its first and the destination to its
// last record when that is gone); a destination opened here is closed again.

#include <string_view>

namespace orvane {

class TBookmarkList;
class TDataSet;
class TProgressSink;

inline constexpr const char* kMsgSourceNotActive = "Source Dataset is not active.";
inline constexpr const char* kMsgDestinationNotActive = "Destination Dataset is not active:\r";
inline constexpr const char* kMsgDestinationNotAssigned = "Data Set is not assigned";
inline constexpr const char* kMsgTransferAborted =
    "200 first records not transferred. Transfer aborted.";
inline constexpr const char* kMsgRecordsNotTransferred =
    "%d records not transferred (i.e. %f %%).\r\n";
inline constexpr const char* kTitleExport = "Export";
inline constexpr const char* kTitleTransferError = "Transfer Error";

// Answers the number of records posted to the destination.
int TransferDataSet(TDataSet* source, TDataSet* destination, const TBookmarkList* selection,
                    std::string_view sourceCharSet, std::string_view destinationCharSet,
                    TProgressSink* progress);

}  // namespace orvane
