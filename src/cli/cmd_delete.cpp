/*
 * Marks one record of a table as deleted. TABLE and --recno are both required; the record is
 * located, locked, read again under the lock and only then marked.
 */
#include "cli/commands.h"
#include "cli/field_assign.h"

namespace orvane::cli {

const char* const kDeleteHelp =
    "Usage: orvanedbf-cli delete TABLE --recno N\n"
    "\n"
    "Marks record N as deleted. The table is opened\n"
    "exclusively unless --shared is given; a shared table's record is locked meanwhile.\n";

int RunDelete(const TGlobalOptions& options, TArgs& args) {
  std::string table;
  int recNo = 0;
  while (!args.Done()) {
    std::string a = args.Next();
    if (a == "--recno")
      recNo = args.IntValue(a, 1);
    else if (!a.empty() && a[0] == '-')
      throw EUsage("delete: unknown option " + a);
    else if (table.empty())
      table = a;
    else
      throw EUsage("delete: only one TABLE may be given");
  }
  if (table.empty()) throw EUsage("delete: TABLE is missing");
  // 0 means --recno was not given.
  if (recNo == 0) throw EUsage("delete: --recno is missing");
  auto t = OpenTable(options, table, true);
  GoToRecord(*t, recNo);
  TRecordLock lock(*t);
  t->GoTo(recNo);  // read again under the lock
  t->DeleteRecord();
  return 0;
}

}  // namespace orvane::cli
