#include "viewer/source_opener.h"

#include "dataset/xb_table.h"
#include "viewer/error_rules.h"

namespace orvane {

void TUnavailableOpener::OpenFile(const TOpenRequest& request) {
  throw EViewerError(FormatText(FTexts.Message("ovMsgNotAvailable"), {request.Path}));
}

std::vector<std::string> ReadTableFieldNames(const std::string& path) {
  return TableFieldNames(path);
}

}  // namespace orvane
