#pragma once
// xBase expressions typed on the command line (--filter, eval): compiled against an open table
// with the table's scope. The text arrives as UTF-8 and is encoded into the code page the
// engine expects for the table: the system ANSI code page for a table in the system OEM code page
// (the engine converts its literals to OEM as it compiles them and applies the OEM case rules),
// the table's own code page for every other table.

#include <memory>
#include <string>

#include "engine/expr/dbf_scope.h"
#include "engine/expr/exp_handler.h"
#include "engine/table/fox_file.h"

namespace orvane::cli {

class TCliExpression {
 public:
  // Compiles utf8Text; raises ExbTableExpression on a compile error. The table must outlive
  // this object.
  TCliExpression(TxbFoxFile& table, const std::string& utf8Text);
  TxbExpHandler& Handler() { return *FHandler; }

  // A filter with no operands (blank text) lets every record pass.
  bool Active() const { return FHandler->OperandCount() > 0; }
  // Evaluates the filter on the current record; a result that is not logical raises
  // ExbTableError "Filter expression must return boolean result".
  bool Passes();

 private:
  std::unique_ptr<TxbDBFExpUserLink> FScope;
  std::unique_ptr<TxbExpHandler> FHandler;
  TxbExpValue FValue;
};

}  // namespace orvane::cli
