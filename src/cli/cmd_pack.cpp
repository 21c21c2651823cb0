// pack and zap: remove the deleted records of a table, or all of them.

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_handler.h"
#include "cli/cli_progress.h"
#include "cli/commands.h"

namespace orvane::cli {

// Because pack is flagged WritesRecords in main's command list, "pack --help" prints this text
// followed by kIndexUpkeepHelp.
const char* const kPackHelp =
    "Usage: orvanedbf-cli pack TABLE [--index FILE]...\n"
    "\n"
    "Removes the records marked deleted and rebuilds the table's index files. The table\n"
    "is written anew beside the old one and replaces it only when everything is written, so an\n"
    "interruption leaves the table as it was. Memo blocks of removed records stay in the memo\n"
    "file. Needs the table without sharing (not with --shared). Prints how many records were\n"
    "removed and how many are left on standard error.\n";

const char* const kZapHelp =
    "Usage: orvanedbf-cli zap TABLE --yes [--index FILE]...\n"
    "\n"
    "Removes every record of the table and every memo, and empties the index files.\n"
    "--yes is required: nothing can be recovered afterwards. Needs the table without sharing.\n";

namespace {

// The one TABLE argument of a command, its --index files and whether --yes was given.
std::string TableArgument(const std::string& command, TArgs& args,
                          std::vector<std::string>& indexes, bool* yes) {
  std::string table;
  while (!args.Done()) {
    const std::string a = args.Next();
    // --yes is recognised only when the caller passes a flag to set. For pack (yes is nullptr) the
    // word falls through to the '-' test and is rejected as an unknown option.
    if (a == "--yes" && yes != nullptr)
      *yes = true;
    else if (a == "--index")
      indexes.push_back(args.Value(a));
    else if (!a.empty() && a[0] == '-')
      throw EUsage(command + ": unknown option " + a);
    else if (table.empty())
      table = a;
    else
      throw EUsage(command + ": only one TABLE may be given");
  }
  // --index files without a TABLE still fail here, since only the TABLE word fills table.
  if (table.empty()) throw EUsage(command + ": TABLE is missing");
  return table;
}

}  // namespace

int RunPack(const TGlobalOptions& options, TArgs& args) {
  std::vector<std::string> indexes;
  const std::string table = TableArgument("pack", args, indexes, nullptr);
  // The total is not known until the table is open, so the progress starts at 0 and SetTotal
  // supplies the record count once it is read.
  auto progress = TTerminalProgress::ForStandardError("pack", 0);
  auto t = OpenHandler(options, table, true);
  OpenHandlerIndexes(*t, indexes, true);
  // The count is taken before Pack, so the message can report the difference. For example, 120
  // before and 112 after prints "8 deleted records removed, 112 left".
  const int before = t->RecordCount();
  progress->SetTotal(before);
  // The report is attached only around Pack and detached before Finish, so nothing reports into
  // the progress once it has finished.
  t->SetProgressReport(progress->HandlerReport());
  t->Pack();
  t->SetProgressReport(nullptr);
  progress->Finish(true);
  std::cerr << "pack: " << before - t->RecordCount() << " deleted records removed, "
            << t->RecordCount() << " left\n";
  return 0;
}

int RunZap(const TGlobalOptions& options, TArgs& args) {
  bool yes = false;
  std::vector<std::string> indexes;
  const std::string table = TableArgument("zap", args, indexes, &yes);
  // The check comes after argument parsing but before the table is opened, so without --yes the
  // table is never touched.
  if (!yes) throw EUsage("zap: --yes is required, as every record of the table is removed");
  auto t = OpenHandler(options, table, true);
  OpenHandlerIndexes(*t, indexes, true);
  t->Zap();
  return 0;
}

}  // namespace orvane::cli
