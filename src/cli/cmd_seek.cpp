// seek: find a key in an index tag and print the record found.

#include <iostream>

#include "cli/cli_handler.h"
#include "cli/cli_index.h"
#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/field_text.h"

namespace orvane::cli {

const char* const kSeekHelp =
    "Usage: orvanedbf-cli seek TABLE --tag T KEY [--index FILE]... [--exact] [--soft]\n"
    "\n"
    "Seeks KEY in tag T of the production index or of the named index files and prints the\n"
    "record found as one CSV line whose first column is its record number, the fields as cat\n"
    "prints them. KEY is text as a user types it: for numeric tags a number, for date tags\n"
    "yyyymmdd or a date in the short date format. The tag of an .IDX file is named after the\n"
    "file's base name.\n"
    "\n"
    "  --exact  the key must match a whole key (by default a key that starts with KEY matches)\n"
    "  --soft   when nothing matches, print the record with the next greater key\n"
    "\n"
    "Exit status 1 with \"not found\" when no record is printed.\n";

int RunSeek(const TGlobalOptions& options, TArgs& args) {
  std::string table, tagName, key;
  std::vector<std::string> files;
  bool exact = false, soft = false, haveKey = false;
  while (!args.Done()) {
    std::string a = args.Next();
    // Only arguments beginning with "--" are rejected as options. A single-dash word such as "-5"
    // is taken as TABLE or KEY, so negative numeric keys can be typed.
    if (a == "--tag")
      tagName = args.Value(a);
    else if (a == "--index")
      files.push_back(args.Value(a));
    else if (a == "--exact")
      exact = true;
    else if (a == "--soft")
      soft = true;
    else if (a.size() > 1 && a[0] == '-' && a[1] == '-')
      throw EUsage("seek: unknown option " + a);
    else if (table.empty())
      table = a;
    else if (!haveKey) {
      key = a;
      // haveKey records that a KEY was given even when it is the empty string, which a non-empty
      // test on key could not tell.
      haveKey = true;
    } else
      throw EUsage("seek: only one KEY may be given");
  }
  if (table.empty()) throw EUsage("seek: TABLE is missing");
  if (tagName.empty()) throw EUsage("seek: --tag is missing");
  if (!haveKey) throw EUsage("seek: KEY is missing");

  // Through the table handler: the tag becomes the order and the handler seeks in it.
  auto t = OpenHandler(options, table, false);
  OpenHandlerIndexes(*t, files, true);
  t->SetOrder(tagName, false);
  t->SetExactSeek(exact);
  t->SetSoftSeek(soft);
  // The typed KEY is turned into key text for this table's current order by KeyTextForTable before
  // the handler seeks it.
  const bool found = t->Seek(KeyTextForTable(*t, key));
  // A miss fails outright without --soft. With --soft, a miss still prints the record the handler
  // stopped on, unless that position is past the end. EFailure reaches main, which exits with 1.
  if (!found && (!soft || t->Eof())) throw EFailure("not found");
  const int recNo = t->RecNo();
  // The row starts with the record number. In Visual FoxPro tables, fields whose flags have bit
  // 0x01 set are left out of the printed row.
  std::vector<std::string> row{std::to_string(recNo)};
  for (const TxbFieldDesc& f : t->FieldDescs())
    if (!(t->IsVisualFoxPro() && (f.Flags & 0x01))) row.push_back(FieldText(*t, f.Number, false));
  WriteCsvRow(std::cout, row);
  return 0;
}

}  // namespace orvane::cli
