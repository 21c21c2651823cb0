// orvanedbf-cli: the scriptable face of the OrvaneDBF engine. Data goes to standard output,
// messages to standard error; exit status 0 on success, 1 on an error, 2 on bad usage.

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "engine/core/code_page.h"
#include "engine/core/errors.h"
#include "engine/core/locale.h"

namespace orvane::cli {
namespace {}  // namespace

// Appended by Run after the help of each command marked WritesRecords in kCommands.
const char* const kIndexUpkeepHelp =
    "\n"
    "Index files kept current: the table's production index (the .CDX or .MDX of its name)\n"
    "and each file given with --index FILE (repeatable; .CDX .IDX .NTX .NDX .MDX, beside the\n"
    "table unless FILE names a folder). Other index files of the table are not opened and go\n"
    "stale: name a Clipper table's .NTX files with --index.\n";

namespace {

// Order here is the order of the program help listing. Lookup in Run takes the first entry whose
// name matches exactly.
const TCommand kCommands[] = {
    {"info", "describe a table: flavour, code page, counts, fields", kInfoHelp, RunInfo},
    {"cat", "print records as CSV", kCatHelp, RunCat},
    {"count", "count the visible records, optionally filtered", kCountHelp, RunCount},
    {"eval", "evaluate an xBase expression on a record", kEvalHelp, RunEval},
    {"create", "create a new empty table", kCreateHelp, RunCreate},
    {"append", "append a record", kAppendHelp, RunAppend, true},
    {"update", "change fields of a record", kUpdateHelp, RunUpdate, true},
    {"delete", "mark a record as deleted", kDeleteHelp, RunDelete, true},
    {"recall", "remove the deletion mark of a record", kRecallHelp, RunRecall, true},
    {"index", "list, create, drop or check index tags", kIndexHelp, RunIndex},
    {"reindex", "build every index tag of a table again", kReindexHelp, RunReindex, true},
    {"seek", "find a key in an index tag", kSeekHelp, RunSeek},
    {"export", "write the records as CSV, TAB, TXT, HTML, XML, DBF, XLS or XLSX", kExportHelp,
     RunExport},
    {"import", "append the records of another file", kImportHelp, RunImport, true},
    {"sql", "run an SQL statement on the tables of a folder", kSqlHelp, RunSql},
    {"pack", "remove the deleted records", kPackHelp, RunPack, true},
    {"zap", "remove every record", kZapHelp, RunZap, true},
    {"rename", "rename a table with its memo and index files", kRenameHelp, RunRename},
    {"codepage", "show or set the code page mark", kCodepageHelp, RunCodepage},
    {"convert", "convert the text between OEM and ANSI", kConvertHelp, RunConvert},
    {"password", "set, change or remove the password", kPasswordHelp, RunPassword},
};

void PrintProgramHelp(std::ostream& o) {
  o << "Usage: orvanedbf-cli [GLOBAL OPTIONS] COMMAND [ARGS]\n"
       "\n"
       "Inspect, query, convert and maintain xBase tables (DBF with DBT/FPT memos and\n"
       "CDX/IDX/NTX/NDX/MDX indexes).\n"
       "\n"
       "Commands:\n";
  for (const TCommand& c : kCommands) {
    std::string name = c.Name;
    // Pads each name to ten columns so the summaries line up. resize would cut a longer name, and
    // no name listed is longer than eight letters.
    name.resize(10, ' ');
    o << "  " << name << c.Summary << "\n";
  }
  o << "\n"
       "Global options:\n"
       "  --password P       password of an encrypted table. A password on the command line\n"
       "                     is visible to other users of this machine; prefer one of:\n"
       "  --password -       read the password from the first line of standard input\n"
       "  --password-file F  read the password from the first line of file F\n"
       "  --ansi-cp N        the system ANSI code page (default from the locale)\n"
       "  --oem-cp N         the system OEM code page (default from the locale)\n"
       "  --date-format F    short date format, default dd.MM.yyyy\n"
       "  --shared           open tables shared for maintenance (default exclusive); read-only\n"
       "                     commands always open shared and read-only\n"
       "  --help             this text; COMMAND --help describes a command\n"
       "  --version          the program's version\n"
       "\n"
       "Exit status: 0 success, 1 error, 2 bad usage.\n";
}

std::string FirstLine(std::istream& in) {
  std::string line;
  std::getline(in, line);
  // Dropping a trailing '\r' means a file or pipe with CRLF line endings yields the same password
  // as LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int CodePageValue(const std::string& option, const std::string& text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1252" passes. "12x" fails because parsing stops before the end, "0" and "-1" fail the
  // positive test, and a number too large for int fails through ec.
  if (ec != std::errc() || end != text.data() + text.size() || value <= 0)
    throw EUsage("option " + option + " needs a code page number, not '" + text + "'");
  return value;
}

// Words before the command must be global options or the command itself. After the command, the
// listed global options are still taken here and never reach the command's TArgs; every other
// word, including --help and --version, is passed on in rest.
int Run(int argc, char** argv) {
  TGlobalOptions options;
  std::string command;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the following argv entry by advancing i, so the value is not seen again as an
    // option or command.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw EUsage("option " + a + " needs a value");
      return argv[++i];
    };
    // The empty branch falls through to the global option handling below instead of adding the
    // word to rest.
    if (!command.empty()) {
      // Global options may also follow the command.
      if (a == "--password" || a == "--password-file" || a == "--ansi-cp" || a == "--oem-cp" ||
          a == "--date-format" || a == "--shared") {
      } else {
        rest.push_back(a);
        continue;
      }
    }
    if (a == "--password") {
      std::string p = value();
      // With "-" the password is read from standard input; HasPassword is set even when the line
      // read is empty.
      options.Password = p == "-" ? FirstLine(std::cin) : p;
      options.HasPassword = true;
    } else if (a == "--password-file") {
      std::string file = value();
      // An ifstream opens a directory without complaint and reads nothing, which would pass
      // an empty password: only a regular file (or a pipe such as /dev/stdin) is read.
      std::error_code ec;
      if (std::filesystem::is_directory(file, ec))
        throw EFailure("cannot read the password file " + file + ": it is a folder");
      std::ifstream in(file);
      if (!in) throw EFailure("cannot read the password file " + file);
      options.Password = FirstLine(in);
      options.HasPassword = true;
    } else if (a == "--ansi-cp") {
      SetAnsiCodePage(CodePageValue(a, value()));
    } else if (a == "--oem-cp") {
      SetOemCodePage(CodePageValue(a, value()));
    } else if (a == "--date-format") {
      // Set in the engine locale before the command runs, so every date the command parses or
      // prints uses this format.
      EngineLocale().ShortDateFormat = value();
    } else if (a == "--shared") {
      options.Shared = true;
    } else if (a == "--help" || a == "-h") {
      // Only before the command: after it, --help goes to the command's own help through TArgs.
      PrintProgramHelp(std::cout);
      return 0;
    } else if (a == "--version") {
      // ORVANE_VERSION is pasted next to string literals, so the build must define it as a string
      // literal.
      std::cout << "orvanedbf-cli " ORVANE_VERSION "\n";
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      // A lone "-" before the command lands here too.
      throw EUsage("unknown option " + a);
    } else {
      command = a;
    }
  }
  // With no command, the program help goes to standard error with usage status 2, unlike --help,
  // which prints to standard output and returns 0.
  if (command.empty()) {
    PrintProgramHelp(std::cerr);
    return 2;
  }
  for (const TCommand& c : kCommands) {
    if (command != c.Name) continue;
    // TArgs sees only the words after the command name, minus the global options taken above.
    TArgs args(command, rest);
    if (args.HelpRequested()) {
      std::cout << c.Help;
      if (c.WritesRecords) std::cout << kIndexUpkeepHelp;
      return 0;
    }
    return c.Run(options, args);
  }
  // No entry matched the name.
  throw EUsage("unknown command '" + command + "' (see orvanedbf-cli --help)");
}

}  // namespace
}  // namespace orvane::cli

int main(int argc, char** argv) {
  using namespace orvane;
  try {
    return cli::Run(argc, argv);
  } catch (const cli::EUsage& e) {
    std::cerr << "orvanedbf-cli: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    // Engine messages may hold line breaks ("\r"); the error stays on one line.
    std::string text = e.what();
    // Line breaks are replaced by spaces in place, so each error prints as one line after the
    // program name.
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    std::cerr << "orvanedbf-cli: " << text << "\n";
    return 1;
  }
}
