#pragma once
// Tables that orvanedbf-cli opens through the table handler: the commands that walk, filter
// and seek (cat, count, seek) and the maintenance commands (pack, zap, rename, codepage,
// convert, password). The handler skips deleted records, keeps its indexes current and follows
// an index order, a filter and seeks the way the viewer does.

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "engine/cursor/fox_handler.h"

namespace orvane::cli {

// Opens a table through the handler: shared and read-only (readWrite false) or for
// maintenance (exclusive unless --shared was given), with the global password.
std::unique_ptr<TxbFox> OpenHandler(const TGlobalOptions& options, const std::string& path,
                                    bool readWrite);

// Opens on the handler the table's production index (withProduction, when the table has a
// CDX one) and every file of files. Names of other index formats are refused as cli_index.h
// refuses them.
// Then writes the handler's notes about index files a cut-short write may have left out of
// date (TxbHandler::StaleIndexNotes) to standard error.
void OpenHandlerIndexes(TxbFox& table, const std::vector<std::string>& files, bool withProduction);

// Writes each of the handler's StaleIndexNotes to standard error, "orvanedbf-cli: <note>".
void PrintStaleIndexNotes(const TxbHandler& table);

}  // namespace orvane::cli
