// The expression filter of TxbTable: Filter, FilterOptions and Filtered handed to the handler,
// which keeps the records that pass as a bit set (built once, kept current on every write).

#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/errors.h"
#include "engine/expr/dbf_scope.h"
#include "engine/expr/exp_handler.h"

namespace orvane {

namespace {

bool CaseInsensitive(TFilterOptions options) {
  return options.Contains(TFilterOption::foCaseInsensitive);
}

bool Wildcards(TFilterOptions options) {
  return !options.Contains(TFilterOption::foNoPartialCompare);
}

}  // namespace

// The handler's compiler converts text literals from the ANSI to the OEM code page when the
// table is in the system's OEM code page; any other table gets its literals in its own page.
std::string TxbTable::FilterBytes(const std::string& text) const {
  const bool oemConverted = FCursor->OemText() && FCursor->CodePageInUse() == OemCodePage();
  return EncodeFromUtf8(text, oemConverted ? AnsiCodePage() : FCursor->CodePageInUse());
}

void TxbTable::CheckFilterExpression(const std::string& text, TFilterOptions options) const {
  TxbTableCursor& cursor = OpenCursorOrRaise();
  TxbExpHandler expr(&cursor.Scope(), cursor.OemText() && cursor.CodePageInUse() == OemCodePage());
  expr.SetCaseInsensitive(CaseInsensitive(options));
  expr.SetWildcards(Wildcards(options));
  expr.SetExpression(FilterBytes(text));
  if (expr.OperandCount() == 0) return;
  TxbExpValue value;
  expr.Evaluate(value);
  if (expr.ResultType() != TxbExpType::Boolean) RaiseTableMsg(TxbMsg::FilterNotBoolean);
}

void TxbTable::ApplyFilter() {
  FCursor->ActivateFilter(true);
  FCursor->SetFilter(FilterBytes(Filter()), CaseInsensitive(FilterOptions()),
                     Wildcards(FilterOptions()));
}

void TxbTable::SetFilterText(std::string text) {
  if (!Active() || !Filtered()) {
    TDataSet::SetFilterText(std::move(text));
    return;
  }
  CheckBrowseMode();
  CheckFilterExpression(text, FilterOptions());
  TDataSet::SetFilterText(std::move(text));
  ApplyFilter();
  First();
}

void TxbTable::SetFilterOptions(TFilterOptions options) {
  if (!Active() || !Filtered()) {
    TDataSet::SetFilterOptions(options);
    return;
  }
  CheckBrowseMode();
  CheckFilterExpression(Filter(), options);
  TDataSet::SetFilterOptions(options);
  ApplyFilter();
  First();
}

void TxbTable::SetFiltered(bool filtered) {
  if (Active() && filtered != Filtered()) {
    CheckBrowseMode();
    if (filtered) {
      CheckFilterExpression(Filter(), FilterOptions());
      ApplyFilter();
    } else {
      FCursor->ActivateFilter(false);
    }
  }
  TDataSet::SetFiltered(filtered);
}

}  // namespace orvane
