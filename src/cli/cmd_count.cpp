/*
 * Prints how many records of a table or other source are visible. InputSourceKind picks the path:
 * a text, HTML or XML source is counted by CountSourceRecords and accepts neither --filter nor
 * --deleted. An xBase table is opened through the table handler, told whether deleted records
 * count and given the filter, and CountVisible returns the number.
 */
#include <iostream>

#include "cli/cli_handler.h"
#include "cli/cli_index.h"
#include "cli/cli_sources.h"
#include "cli/commands.h"

namespace orvane::cli {

const char* const kCountHelp =
    "Usage: orvanedbf-cli count TABLE [--filter EXPR] [--deleted]\n"
    "                           [--format csv|tab|html|xml|cds|dbf]\n"
    "\n"
    "Prints the number of visible records: records not marked deleted (all records with\n"
    "--deleted) for which the xBase expression EXPR, when given, is true.\n"
    "\n"
    "  --filter EXPR  only records for which the expression is true\n"
    "  --deleted      count deleted records too\n"
    "  --format F     read TABLE as this kind of file (text, HTML and XML files, also by\n"
    "                 their extension, count their rows and take no other option)\n";

int RunCount(const TGlobalOptions& options, TArgs& args) {
  std::string table, filterText, format;
  bool deleted = false;
  while (!args.Done()) {
    std::string a = args.Next();
    if (a == "--filter")
      filterText = args.Value(a);
    else if (a == "--deleted")
      deleted = true;
    else if (a == "--format")
      format = args.Value(a);
    else if (!a.empty() && a[0] == '-')
      throw EUsage("count: unknown option " + a);
    else if (table.empty())
      table = a;
    else
      throw EUsage("count: only one TABLE may be given");
  }
  if (table.empty()) throw EUsage("count: TABLE is missing");
  if (const TSourceFileKind kind = InputSourceKind("count", table, format);
      kind != TSourceFileKind::None) {
    if (!filterText.empty() || deleted)
      throw EUsage("count: a text, HTML or XML file takes no --filter or --deleted");
    return CountSourceRecords(table, kind);
  }

  // Through the table handler: its filter bit set and its skipping of deleted records.
  auto t = OpenHandler(options, table, false);
  t->SetUseDeleted(deleted);
  if (!filterText.empty()) {
    t->ActivateFilter(true);
    t->SetFilter(ExpressionTextForTable(*t, filterText), false, true);
  }
  // CountVisible counts under the settings made just above, so SetUseDeleted and SetFilter must
  // come before it.
  std::cout << t->CountVisible() << '\n';
  std::cout.flush();
  return 0;
}

}  // namespace orvane::cli
