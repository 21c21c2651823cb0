#pragma once
// Index files as orvanedbf-cli opens them: the table's production index (when its header says
// it has one and the file exists) and the files named with --index or --file, each opened on the
// table directly (the table handler that will own index slots is not involved). .CDX, .IDX,
// .NTX, .NDX and .MDX files are read and written (index_factory.h); other names are refused
// with a message.
//
// A file that fails its header checks is refused with the reason; expressions typed on the
// command line arrive in UTF-8 and are encoded as TCliExpression does (cli_filter.h).

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "engine/index/cdx_index.h"

namespace orvane::cli {

class TCliIndexes {
 public:
  // Opens the production index (withProduction) and every file of `files`, with the table's
  // share and access modes.
  TCliIndexes(TxbFoxFile& table, const TGlobalOptions& options,
              const std::vector<std::string>& files, bool withProduction);

  // Opens (create: creates when missing) one more file; answers it. collation: of new CDX and
  // IDX tags.
  TxbIndexFile& Open(const std::string& name, bool create,
                     TxbCollation collation = TxbCollation::Machine);
  const std::vector<std::unique_ptr<TxbIndexFile>>& Files() const { return FFiles; }

 private:
  TxbFoxFile& FTable;
  const TGlobalOptions& FOptions;
  std::vector<std::unique_ptr<TxbIndexFile>> FFiles;
};

// The kind of an index file by its extension: CDX (also without extension and for .DCX), IDX,
// NTX, NDX, MDX; raises EFailure for other extensions.
TxbIndexKind IndexKindOfName(const std::string& name);

// Command-line text (UTF-8) as expression or key bytes for the table: an expression goes to the
// compiler in the system ANSI code page for a table in the system OEM code page (the compiler
// converts its literals), in the table's code page in use otherwise.
std::string ExpressionText(bool oemText, int codePageInUse, const std::string& utf8);
std::string ExpressionTextForTable(const TxbFoxFile& table, const std::string& utf8);
std::string KeyTextForTable(const TxbFoxFile& table, const std::string& utf8);

// "machine", "general", "russian" (any case) -> the collation; raises EUsage for others.
TxbCollation CollationOfName(const std::string& name);
// The collation a new CDX/IDX tag gets: a requested MACHINE stays; GENERAL and RUSSIAN need a
// table in a code page that has them (1252 or 437; 1251 or 866), otherwise the table's own
// national collation is used, or MACHINE.
TxbCollation ChooseCollation(const TxbFoxFile& table, TxbCollation requested);

}  // namespace orvane::cli
