#pragma once
// Tables that orvanedbf-cli opens as datasets (TxbTable): the commands that hand a table to the
// export writers and to the transfer of records (export, import), so that they read and write
// exactly what the viewer's export and import commands do.
//
// A dataset table may be narrowed for a walk (TDataTableOptions): only some fields, in the
// order given (persistent fields; an unknown name raises "Field 'X' not found"), only the
// records an xBase filter admits (typed in UTF-8, encoded as cli_filter.h describes; a bad
// expression raises the compiler's error), and in the order of a tag of the production index
// (an unknown tag raises "Error opening index:" with the engine's reason). The table is opened
// once to learn its fields and code page and then again with the narrowing applied.

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "dataset/xb_table.h"

namespace orvane::cli {

struct TDataTableOptions {
  bool ReadWrite = false;           // false: shared and read-only; true: exclusive unless --shared
  std::vector<std::string> Fields;  // empty: every field
  std::string Filter;               // UTF-8; empty: none
  std::string Order;                // tag name; empty: natural order
  // Index files opened beside the production index and kept current (--index); names without
  // a folder are found beside the table.
  std::vector<std::string> IndexFiles;
  // The global password goes to the table only when its header marks it encrypted (import
  // reads one table and writes another, and either may be the encrypted one).
  bool PasswordWhenEncrypted = false;
  bool UseDeleted = false;  // deleted records are shown too (the record commands)
};

// The record commands' table (append, update, delete, recall): read-write (exclusive unless
// --shared), showing deleted records, the password given.
TDataTableOptions EditingOptions();

// Sets the folder and name of a closed table from a file path.
void SetTablePath(TxbTable& table, const std::string& path);

// Opens path with the global password.
std::unique_ptr<TxbTable> OpenDataTable(const TGlobalOptions& options, const std::string& path,
                                        const TDataTableOptions& narrowing);

// The extension of the file part of path, without the dot; "" when none.
std::string FileExtension(const std::string& path);
// ASCII letters in lower case (option values).
std::string LowerAscii(std::string text);

}  // namespace orvane::cli
