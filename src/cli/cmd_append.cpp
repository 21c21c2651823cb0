/*
 * Appends one record to an xBase table and prints its record number on standard output. Arguments
 * are parsed completely first, so a malformed FIELD=VALUE raises EUsage before the table is
 * opened. The table then opens through the dataset layer with the editing options and any --index
 * files, and Append, AssignFields and Post run in that order on the new record.
 */
#include <iostream>
#include <vector>

#include "cli/cli_dataset.h"
#include "cli/commands.h"
#include "cli/field_assign.h"

namespace orvane::cli {

const char* const kAppendHelp =
    "Usage: orvanedbf-cli append TABLE FIELD=VALUE... [--index FILE]...\n"
    "\n"
    "Appends one record and prints its record number. Fields not named are blank (numbers 0).\n"
    "Values are typed as in the program: text in UTF-8 (converted to the table's code page),\n"
    "numbers with a '.', dates as yyyy-mm-dd or in the --date-format, logicals as T/F/Y/N,\n"
    "date-times as yyyy-mm-dd hh:mm:ss; an M field takes its memo text. A value that does not\n"
    "fit its field is refused. The table is opened exclusively unless --shared is given.\n";

int RunAppend(const TGlobalOptions& options, TArgs& args) {
  std::string table;
  std::vector<TAssignment> values;
  std::vector<std::string> indexes;
  while (!args.Done()) {
    std::string a = args.Next();
    if (a == "--index")
      indexes.push_back(args.Value(a));
    else if (!a.empty() && a[0] == '-')
      throw EUsage("append: unknown option " + a);
    else if (table.empty())
      table = a;
    else
      values.push_back(ParseAssignment("append", a));
  }
  if (table.empty()) throw EUsage("append: TABLE is missing");
  // Through the dataset, so that the record gets what the viewer gives it: auto-increment
  // numbers, field rules and the production index's keys.
  TDataTableOptions editing = EditingOptions();
  editing.IndexFiles = indexes;
  auto t = OpenDataTable(options, table, editing);
  // Append must come before AssignFields, which writes into the current record; the number is
  // printed only after Post returns, so a value refused by AssignFields or Post prints nothing.
  t->Append();
  AssignFields(*t, values);
  t->Post();
  std::cout << t->RecNo() << "\n";
  return 0;
}

}  // namespace orvane::cli
