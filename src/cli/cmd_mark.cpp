#include <string>
#include <vector>

#include "cli/cli_dataset.h"
#include "cli/commands.h"
#include "cli/field_assign.h"

namespace orvane::cli {

const char* const kDeleteHelp =
    "Usage: orvanedbf-cli delete TABLE --recno N [--index FILE]...\n"
    "\n"
    "Marks record N as deleted. The table is opened\n"
    "exclusively unless --shared is given; a shared table's record is locked meanwhile.\n";

const char* const kRecallHelp =
    "Usage: orvanedbf-cli recall TABLE --recno N [--index FILE]...\n"
    "\n"
    "Removes the deletion mark of record N. The table is opened\n"
    "exclusively unless --shared is given; a shared table's record is locked meanwhile.\n";

namespace {

// delete and recall: set or clear the deletion mark of one record under its record lock.
int RunMark(const TGlobalOptions& options, TArgs& args, bool deleting) {
  const std::string command = args.Command();
  std::string table;
  int recNo = 0;
  std::vector<std::string> indexes;
  while (!args.Done()) {
    std::string a = args.Next();
    if (a == "--recno")
      recNo = args.IntValue(a, 1);
    else if (a == "--index")
      indexes.push_back(args.Value(a));
    else if (!a.empty() && a[0] == '-')
      throw EUsage(command + ": unknown option " + a);
    else if (table.empty())
      table = a;
    else
      throw EUsage(command + ": only one TABLE may be given");
  }
  if (table.empty()) throw EUsage(command + ": TABLE is missing");
  if (recNo == 0) throw EUsage(command + ": --recno is missing");
  // Through the dataset, as the viewer marks records: under the record's lock on a shared
  // table, with the production index kept up.
  TDataTableOptions editing = EditingOptions();
  editing.IndexFiles = indexes;
  auto t = OpenDataTable(options, table, editing);
  GoToRecord(*t, recNo);
  if (deleting)
    t->Delete();
  else
    t->Recall();
  return 0;
}

}  // namespace

int RunDelete(const TGlobalOptions& options, TArgs& args) {
  return RunMark(options, args, true);
}

int RunRecall(const TGlobalOptions& options, TArgs& args) {
  return RunMark(options, args, false);
}

}  // namespace orvane::cli
