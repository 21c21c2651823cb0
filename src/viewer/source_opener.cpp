/*
 * Gives the opener's two SQL calls a default that raises EViewerError, since no back end is
 * connected here, so an opener that connects one must override both. ReadTableFieldNames only
 * forwards to TableFieldNames.
 */
#include "viewer/source_opener.h"

#include "dataset/xb_table.h"
#include "viewer/error_rules.h"

namespace orvane {

void TSourceOpener::RunSqlSelect(const std::string&) {
  throw EViewerError("No SQL back end is connected");
}

long long TSourceOpener::RunSqlStatement(const std::string&) {
  throw EViewerError("No SQL back end is connected");
}

std::vector<std::string> ReadTableFieldNames(const std::string& path) {
  return TableFieldNames(path);
}

}  // namespace orvane
