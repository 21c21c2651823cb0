/*
 * Opens tables through the engine's table handler and attaches their index files. A read-only
 * handler is always shared, and a read-write one is shared only with --shared. OpenHandlerIndexes
 * opens the production index first, then each named file, and finally prints the stale-index
 * notes; PrintStaleIndexNotes does the same for tables opened elsewhere.
 */
#include "cli/cli_handler.h"

#include <iostream>

#include "cli/cli_index.h"
#include "engine/core/text.h"

namespace orvane::cli {

std::unique_ptr<TxbFox> OpenHandler(const TGlobalOptions& options, const std::string& path,
                                    bool readWrite) {
  const bool shared = readWrite ? options.Shared : true;
  return std::make_unique<TxbFox>(path, shared, readWrite, options.Password);
}

void OpenHandlerIndexes(TxbFox& table, const std::vector<std::string>& files, bool withProduction) {
  const std::string production = UpperText(table.ProductionIndexPath());
  const std::string ext = production.size() > 4 ? production.substr(production.size() - 4) : "";
  // The path is upper-cased first, so "t.cdx" matches. A path of four characters or fewer yields
  // no extension and opens no production index.
  if (withProduction && (ext == ".CDX" || ext == ".MDX")) table.OpenProductionIndex();
  for (const std::string& file : files) {
    // This is called only for its exception: a name with an unsupported extension raises EFailure
    // before the handler tries to open it.
    IndexKindOfName(file);
    table.OpenIndex(file);
  }
  PrintStaleIndexNotes(table);
}

void PrintStaleIndexNotes(const TxbHandler& table) {
  for (const std::string& note : table.StaleIndexNotes())
    std::cerr << "orvanedbf-cli: " << note << "\n";
}

}  // namespace orvane::cli
