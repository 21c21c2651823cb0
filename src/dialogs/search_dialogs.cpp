#include "dialogs/search_dialogs.h"

namespace orvane {

std::string AskSearchValue(QWidget* /*parent*/, const std::string& /*label*/,
                           const std::string& /*initial*/) {
  return std::string();
}

bool AskKeyRange(QWidget* /*parent*/, TxbKeyRangeQuestion& /*question*/) {
  return false;
}

void RunPopupSearch(QWidget* /*parent*/, const std::string& /*initial*/,
                    const std::string& /*fieldName*/, TDataSet& /*dataSet*/,
                    const QRect& /*cell*/) {}

bool BuildSqlFilter(QWidget* /*parent*/, TDataSet& /*dataSet*/, TFilterDialect /*dialect*/,
                    std::string& /*text*/, const std::string& /*focusField*/) {
  return false;
}

void ChooseVisibleFields(QWidget* /*parent*/, TDataSet& /*dataSet*/,
                         const std::string& /*fixedField*/) {}

}  // namespace orvane
