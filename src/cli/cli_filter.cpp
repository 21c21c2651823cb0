#include "cli/cli_filter.h"

#include "engine/core/code_page.h"
#include "engine/core/errors.h"

namespace orvane::cli {

TCliExpression::TCliExpression(TxbFoxFile& table, const std::string& utf8Text)
    : FScope(RegisterTableNames(table)) {
  // The engine converts literals from the system ANSI to the system OEM code page. That is right
  // for a table in the system's OEM code page; text for any other table is encoded straight
  // into the table's code page and left alone (case rules then follow the ANSI code page).
  const bool systemOem = table.OemText() && table.CodePageInUse() == OemCodePage();
  const int codePage = systemOem ? AnsiCodePage() : table.CodePageInUse();
  FHandler = std::make_unique<TxbExpHandler>(FScope.get(), systemOem, false,
                                             EncodeFromUtf8(utf8Text, codePage));
}

bool TCliExpression::Passes() {
  FHandler->Evaluate(FValue);
  if (FHandler->ResultType() != TxbExpType::Boolean) RaiseTableMsg(TxbMsg::FilterNotBoolean);
  return FValue.AsLogical();
}

}  // namespace orvane::cli
