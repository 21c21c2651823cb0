// rename: give a table a new name, with its memo file and its index files of the same name.

#include <filesystem>

#include "cli/cli_handler.h"
#include "cli/commands.h"
#include "engine/core/file.h"

namespace orvane::cli {

const char* const kRenameHelp =
    "Usage: orvanedbf-cli rename TABLE NEWNAME\n"
    "\n"
    "Renames the table, its memo file and the index files that carry the table's name (the\n"
    "production index among them). NEWNAME without a folder stays in the table's folder;\n"
    "without an extension it gets .DBF. An existing file of the new name is not replaced.\n"
    "Needs the table without sharing.\n";

int RunRename(const TGlobalOptions& options, TArgs& args) {
  std::string table, newName;
  while (!args.Done()) {
    const std::string a = args.Next();
    if (!a.empty() && a[0] == '-')
      throw EUsage("rename: unknown option " + a);
    else if (table.empty())
      table = a;
    else if (newName.empty())
      newName = a;
    else
      throw EUsage("rename: only TABLE and NEWNAME may be given");
  }
  if (table.empty()) throw EUsage("rename: TABLE is missing");
  if (newName.empty()) throw EUsage("rename: NEWNAME is missing");
  auto t = OpenHandler(options, table, true);
  OpenHandlerIndexes(*t, {}, true);
  std::filesystem::path target(newName);
  if (!target.has_parent_path()) target = std::filesystem::path(t->Path()).parent_path() / target;
  // A name that is a folder (or ends in a slash) is not a new file name: taken as one, the table
  // would land beside the folder under the folder's name.
  std::error_code ec;
  if (!target.has_filename() || std::filesystem::is_directory(target, ec))
    throw EFailure("rename: " + newName + " is a folder; give the new file name");
  if (!target.has_extension()) target += ".DBF";
  if (FileExists(target.string())) throw EFailure(target.string() + " exists already");
  t->Rename(target.string());
  return 0;
}

}  // namespace orvane::cli
