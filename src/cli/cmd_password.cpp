// password: set, change or remove the password of a table.

#include <iostream>

#include "cli/cli_handler.h"
#include "cli/commands.h"

namespace orvane::cli {

const char* const kPasswordHelp =
    "Usage: orvanedbf-cli password TABLE --new P\n"
    "\n"
    "Encrypts the table, its memo file and its production index with the password P, or with\n"
    "--new \"\" removes the password. --new - reads the new password from the first line of\n"
    "standard input: a password on the command line is visible to other users of this\n"
    "machine. An encrypted table needs its current password (--password, --password-file).\n"
    "The table, memo and index are written anew beside the old ones and replace them only when\n"
    "everything is written, so an interruption leaves the table under its old password.\n"
    "Needs the table without sharing.\n";

int RunPassword(const TGlobalOptions& options, TArgs& args) {
  std::string table, password;
  // haveNew is tracked apart from the text because an empty password is a real value (it removes
  // the password), so emptiness cannot mean "not given".
  bool haveNew = false;
  while (!args.Done()) {
    const std::string a = args.Next();
    if (a == "--new") {
      password = args.Value(a);
      haveNew = true;
      // With "-" the password is the first line of standard input. A trailing '\r' is dropped so
      // that a CRLF line ending does not become part of the password.
      if (password == "-") {
        std::getline(std::cin, password);
        if (!password.empty() && password.back() == '\r') password.pop_back();
      }
    } else if (!a.empty() && a[0] == '-') {
      throw EUsage("password: unknown option " + a);
    } else if (table.empty()) {
      table = a;
    } else {
      throw EUsage("password: only one TABLE may be given");
    }
  }
  if (table.empty()) throw EUsage("password: TABLE is missing");
  if (!haveNew) throw EUsage("password: --new is missing");
  auto t = OpenHandler(options, table, true);
  // No extra index files are named; only what OpenHandlerIndexes opens by default is rewritten
  // with the table and memo.
  OpenHandlerIndexes(*t, {}, true);
  // Passing the empty string goes through the same call and removes the password.
  t->SetPassword(password);
  return 0;
}

}  // namespace orvane::cli
