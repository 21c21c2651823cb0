/*
 * Wraps one compiled expression tree. The constructor sets the comparison rules and then compiles.
 * SetExpression frees any old tree before CompileExpression builds the new one, and the compiler
 * counts leaves back through CountOperand. Evaluate runs the root on the current record and leaves
 * the root's type in FResultType. EvaluateToCell goes through Evaluate into FCellValue and stores
 * the result in the cell according to that type.
 */
#include "engine/expr/exp_handler.h"

#include <cmath>
#include <limits>

#include "engine/core/variant.h"
#include "engine/expr/exp_compiler.h"

namespace orvane {
namespace {

// Clamps instead of wrapping: 3e9 truncates to 3000000000, above the int32 maximum, so the result
// is 2147483647.
int32_t TruncToInt32(double value) {
  const int64_t v = TruncToInt64(value);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

TxbExpHandler::TxbExpHandler(TxbExpUserLink* userLink, bool oemText, bool sqlWildcards,
                             std::string_view text)
    : FUserLink(userLink) {
  FRules.OemText = oemText;
  // The rules must be set before SetExpression below, because operators read them when they are
  // built.
  if (sqlWildcards) {
    FRules.WildMany = '%';
    FRules.WildOne = '_';
  }
  SetExpression(text);
}

TxbExpHandler::~TxbExpHandler() = default;

void TxbExpHandler::SetExpression(std::string_view text) {
  // The old tree is freed first, so a compile that raises leaves no tree; the count restarts
  // because the compiler adds to it one leaf at a time.
  FRoot.reset();
  FOperandCount = 0;
  FResultType = TxbExpType::None;
  FRoot = CompileExpression(*this, text, 0);
}

std::string TxbExpHandler::ExpressionText() const {
  return FRoot ? FRoot->TreeText() : std::string();
}

void TxbExpHandler::Evaluate(TxbExpValue& value) {
  if (!FRoot) {
    value.SetNull();
    FResultType = TxbExpType::None;
    return;
  }
  // Reset so the root's Eval alone decides the type reported afterwards.
  FResultType = TxbExpType::None;
  FRoot->Eval(value, FResultType);
}

void TxbExpHandler::EvaluateToCell(TxbVariant& cell) {
  if (!FRoot) {
    cell.SetText(std::string_view());
    FResultType = TxbExpType::None;
    return;
  }
  Evaluate(FCellValue);
  // Accepts only the types that lie from Text to Boolean in TxbExpType's order; any other type
  // reports None and leaves the cell untouched.
  if (FResultType < TxbExpType::Text || FResultType > TxbExpType::Boolean) {
    FResultType = TxbExpType::None;
    return;
  }
  // A null value leaves the cell as it was, but ResultType stays set.
  if (FCellValue.IsNull()) return;
  switch (FResultType) {
    case TxbExpType::Text:
      FCellValue.ConvertToText();
      cell.SetText(FCellValue.Text());
      break;
    case TxbExpType::Integer:
      cell.SetInteger(TruncToInt32(FCellValue.AsFloat()));
      break;
    case TxbExpType::Date: {
      // The empty date (1e100) has no day number; the cell's empty date is 0.
      const double day = FCellValue.AsFloat();
      cell.SetDate(day >= kEmptyDate ? 0 : TruncToInt32(day));
      break;
    }
    case TxbExpType::Boolean:
      cell.SetLogical(FCellValue.AsLogical());
      break;
    default:
      cell.SetFloat(FCellValue.AsFloat());
      break;
  }
}

std::string TxbExpHandler::FieldList(int kind) const {
  std::string names;
  // Names come in tree order, one entry per occurrence, so a field used twice is listed twice.
  if (FRoot) FRoot->CollectNames(kind, names);
  return names;
}

}  // namespace orvane
