/*
 * recall: clears the deletion mark of one record chosen with --recno. The table is opened with
 * OpenTable, and GoToRecord rejects any number outside 1 to the record count. The record is then
 * held under a scoped TRecordLock while RecallRecord runs. Only --recno and a single TABLE are
 * accepted; any other argument beginning with '-' is a usage error.
 */
#include "cli/commands.h"
#include "cli/field_assign.h"

namespace orvane::cli {

const char* const kRecallHelp =
    "Usage: orvanedbf-cli recall TABLE --recno N\n"
    "\n"
    "Removes the deletion mark of record N. The table is opened\n"
    "exclusively unless --shared is given; a shared table's record is locked meanwhile.\n";

int RunRecall(const TGlobalOptions& options, TArgs& args) {
  std::string table;
  int recNo = 0;
  while (!args.Done()) {
    std::string a = args.Next();
    if (a == "--recno")
      recNo = args.IntValue(a, 1);
    else if (!a.empty() && a[0] == '-')
      throw EUsage("recall: unknown option " + a);
    else if (table.empty())
      table = a;
    else
      throw EUsage("recall: only one TABLE may be given");
  }
  if (table.empty()) throw EUsage("recall: TABLE is missing");
  if (recNo == 0) throw EUsage("recall: --recno is missing");
  auto t = OpenTable(options, table, true);
  GoToRecord(*t, recNo);
  // The lock lives until the function returns, so it covers both the re-read and RecallRecord.
  TRecordLock lock(*t);
  t->GoTo(recNo);  // read again under the lock
  t->RecallRecord();
  return 0;
}

}  // namespace orvane::cli
