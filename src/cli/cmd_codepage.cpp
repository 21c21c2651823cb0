// codepage and convert: the code page a table is marked with, and converting its text between
// its OEM and ANSI code pages.

#include <charconv>
#include <filesystem>
#include <iostream>

#include "cli/cli_handler.h"
#include "cli/commands.h"
#include "dataset/table_convert.h"
#include "engine/core/code_page.h"
#include "engine/table/language_driver.h"

namespace orvane::cli {

const char* const kCodepageHelp =
    "Usage: orvanedbf-cli codepage TABLE [--set N]\n"
    "\n"
    "Prints the code page the table is marked with (0 when it has no mark), a tab, the code\n"
    "page its text is read in, a tab, and OEM or ANSI. With --set N the table is marked with\n"
    "code page N instead (its text is not changed; see convert). Needs the table without\n"
    "sharing for --set.\n";

const char* const kConvertHelp =
    "Usage: orvanedbf-cli convert TABLE --to-ansi|--to-oem [--index FILE]...\n"
    "\n"
    "Converts the text of every C field and memo of the table's live records from its OEM code\n"
    "page to the ANSI code page (--to-ansi) or back (--to-oem), and marks the table with the\n"
    "new code page. The code pages are those of --ansi-cp and --oem-cp (by default from the\n"
    "locale). A character the new code page lacks becomes '?'. The work is done on copies of\n"
    "the table, its memo, its production index and the index files given with --index, whose\n"
    "tags are built again; the copies replace the files at the end, all or nothing.\n";

int RunCodepage(const TGlobalOptions& options, TArgs& args) {
  std::string table;
  // Stays 0 when --set is not given, which selects the printing branch below.
  int set = 0;
  while (!args.Done()) {
    const std::string a = args.Next();
    if (a == "--set")
      set = args.IntValue(a, 1);
    else if (!a.empty() && a[0] == '-')
      throw EUsage("codepage: unknown option " + a);
    else if (table.empty())
      table = a;
    else
      throw EUsage("codepage: only one TABLE may be given");
  }
  if (table.empty()) throw EUsage("codepage: TABLE is missing");
  // The third argument is true only with --set, the case the help says needs the table without
  // sharing.
  auto t = OpenHandler(options, table, set != 0);
  if (set != 0) {
    // A code page with no language-driver mark for this table type (dBase IV or not) is refused
    // before SetCodePage is called.
    if (DriverOfCodePage(set, t->IsDBase4()) == 0)
      throw EFailure("code page " + std::to_string(set) + " has no language-driver mark");
    t->SetCodePage(set);
    return 0;
  }
  // Three tab-separated columns: the mark (0 when the table has none), the code page its text is
  // read in, and whether that text is OEM or ANSI.
  std::cout << t->CodePage() << '\t' << t->CodePageInUse() << '\t'
            << (t->OemText() ? "OEM" : "ANSI") << '\n';
  return 0;
}

int RunConvert(const TGlobalOptions& options, TArgs& args) {
  std::string table;
  int direction = 0;  // 1 to ANSI, 2 to OEM
  std::vector<std::string> indexFiles;
  while (!args.Done()) {
    const std::string a = args.Next();
    if (a == "--to-ansi" || a == "--to-oem") {
      const int wanted = a == "--to-ansi" ? 1 : 2;
      // Repeating the same flag is accepted; giving both flags is a usage error.
      if (direction != 0 && direction != wanted)
        throw EUsage("convert: give one of --to-ansi and --to-oem");
      direction = wanted;
    } else if (a == "--index") {
      // Made absolute at parse time, so each --index path is taken relative to the current folder.
      indexFiles.push_back(std::filesystem::absolute(args.Value(a)).string());
    } else if (!a.empty() && a[0] == '-') {
      throw EUsage("convert: unknown option " + a);
    } else if (table.empty()) {
      table = a;
    } else {
      throw EUsage("convert: only one TABLE may be given");
    }
  }
  if (table.empty()) throw EUsage("convert: TABLE is missing");
  if (direction == 0) throw EUsage("convert: --to-ansi or --to-oem is missing");
  std::string path;
  {
    // The handler lives only in this block, so it is gone before ConvertTableCodePage works on the
    // files.
    auto t = OpenHandler(options, table, false);
    // OemText() equal to (direction == 2) means the text is already in the wanted form: OEM text
    // asked --to-oem, or ANSI text asked --to-ansi.
    if (t->OemText() == (direction == 2))
      throw EFailure(std::string("the text of the table is ") + (t->OemText() ? "OEM" : "ANSI") +
                     " already");
    path = t->Path();
    // The memo file and the production index go in front of the --index files; the whole list then
    // goes, with the table path, through ExistingCompanions.
    indexFiles.insert(indexFiles.begin(), {t->MemoFileName(), t->ProductionIndexPath()});
  }
  // All or nothing, on copies, with every tag built again for the converted keys.
  const int codePage = ConvertTableCodePage(path, ExistingCompanions(path, indexFiles),
                                            options.Password, [](int, int, int) {});
  // The conversion's progress callback above is empty, and this message goes to standard error,
  // leaving standard output empty.
  std::cerr << "convert: the table is now in code page " << codePage << "\n";
  return 0;
}

}  // namespace orvane::cli
