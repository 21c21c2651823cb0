#include <vector>

#include "cli/cli_dataset.h"
#include "cli/commands.h"
#include "cli/field_assign.h"

namespace orvane::cli {

const char* const kUpdateHelp =
    "Usage: orvanedbf-cli update TABLE --recno N FIELD=VALUE... [--index FILE]...\n"
    "\n"
    "Changes fields of record N (1-based, as cat --recno shows it). Values are typed as for\n"
    "append. The table is opened exclusively unless --shared is given; a shared table's record\n"
    "is locked while it changes.\n";

int RunUpdate(const TGlobalOptions& options, TArgs& args) {
  std::string table;
  int recNo = 0;
  std::vector<TAssignment> values;
  std::vector<std::string> indexes;
  while (!args.Done()) {
    std::string a = args.Next();
    if (a == "--recno")
      recNo = args.IntValue(a, 1);
    else if (a == "--index")
      indexes.push_back(args.Value(a));
    else if (!a.empty() && a[0] == '-')
      throw EUsage("update: unknown option " + a);
    else if (table.empty())
      table = a;
    else
      values.push_back(ParseAssignment("update", a));
  }
  if (table.empty()) throw EUsage("update: TABLE is missing");
  if (recNo == 0) throw EUsage("update: --recno is missing");
  if (values.empty()) throw EUsage("update: no FIELD=VALUE given");
  // Through the dataset, as the viewer edits: the record is locked and read again on a shared
  // table, field rules hold, and the production index keeps up.
  TDataTableOptions editing = EditingOptions();
  editing.IndexFiles = indexes;
  auto t = OpenDataTable(options, table, editing);
  GoToRecord(*t, recNo);
  t->Edit();
  AssignFields(*t, values);
  t->Post();
  return 0;
}

}  // namespace orvane::cli
