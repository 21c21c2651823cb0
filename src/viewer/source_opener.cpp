#include "viewer/source_opener.h"

#include "engine/core/code_page.h"
#include "engine/table/fox_file.h"
#include "viewer/error_rules.h"

namespace orvane {

void TUnavailableOpener::OpenFile(const TOpenRequest& request) {
  throw EViewerError(FormatText(FTexts.Message("ovMsgNotAvailable"), {request.Path}));
}

void TSourceOpener::RunSqlSelect(const std::string&) {
  throw EViewerError("No SQL back end is connected");
}

long long TSourceOpener::RunSqlStatement(const std::string&) {
  throw EViewerError("No SQL back end is connected");
}

std::vector<std::string> ReadTableFieldNames(const std::string& path) {
  TxbFoxFile table(path, /*shared=*/true, /*readWrite=*/false);
  std::vector<std::string> names;
  // Field names are ANSI text of the table.
  for (const TxbFieldDesc& field : table.FieldDescs())
    names.push_back(DecodeToUtf8(field.Name, AnsiCodePage()));
  return names;
}

}  // namespace orvane
