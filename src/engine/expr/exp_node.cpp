/*
 * Evaluates compiled expression trees: each node's Eval writes a value and that value's type.
 * Operators evaluate their children into their own FLeftValue and FRightValue before combining
 * them, and pick the boolean, numeric or text rule from Right's type once both sides match. And
 * and Or short-circuit on Left. A function call passes itself to its TxbUserDefFunction, which
 * reads arguments through Arg and works in the Scratch values. TreeText and CollectNames walk each
 * tree in order (left, node, right), and SetLeft, SetRight and RaiseHeight keep a node's height
 * one above its tallest child.
 */
#include "engine/expr/exp_node.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/expr/exp_compare.h"
#include "engine/expr/exp_scope.h"
#include "engine/expr/text_collation.h"

namespace orvane {
namespace {

// Above this exponent a power is computed by pow: repeating the multiplication that often would
// only hold up the evaluation, and pow's result differs from the product in the last bit at most.
constexpr int64_t kMaxPowerSteps = 4096;

// Relies on the comparison codes lying contiguously from Equal to ExactEqual in TxbExpOpCode.
bool IsComparison(TxbExpOpCode op) {
  return op >= TxbExpOpCode::Equal && op <= TxbExpOpCode::ExactEqual;
}

bool IsLogical(TxbExpOpCode op) {
  return op == TxbExpOpCode::And || op == TxbExpOpCode::Or || op == TxbExpOpCode::Not;
}

// Relies on Add through Power being contiguous in TxbExpOpCode.
bool IsArithmetic(TxbExpOpCode op) {
  return op >= TxbExpOpCode::Add && op <= TxbExpOpCode::Power;
}

// Left multiplied by itself (truncated exponent - 1) times; an exponent below 2 leaves Left.
double Power(double base, double exponent) {
  const int64_t n = TruncToInt64(exponent);
  if (n < 2) return base;
  // Past kMaxPowerSteps, pow replaces the loop; the exponent is still the truncated n.
  if (n > kMaxPowerSteps) return std::pow(base, static_cast<double>(n));
  double result = base;
  // The loop runs n - 1 times: 2 ^ 3.7 truncates n to 3, and result goes 2, 4, 8.
  for (int64_t i = 1; i < n; ++i) result *= base;
  return result;
}

// Copies source into the reusable text buffer and upper-cases that copy, using the OEM or the ANSI
// rules.
void FoldCase(std::string& text, std::string_view source, bool oem) {
  text.assign(source.data(), source.size());
  if (oem)
    OemUpperBuffer(text.data(), text.size());
  else
    UpperBuffer(text.data(), text.size());
}

}  // namespace

// Turns a three-way result c (negative, zero, positive) into the operator's truth value; Contains
// and non-comparison codes give false.
bool CompareResult(TxbExpOpCode op, int c) {
  switch (op) {
    case TxbExpOpCode::Equal:
    case TxbExpOpCode::ExactEqual:
      return c == 0;
    case TxbExpOpCode::NotEqual:
      return c != 0;
    case TxbExpOpCode::Greater:
      return c > 0;
    case TxbExpOpCode::Less:
      return c < 0;
    case TxbExpOpCode::GreaterEqual:
      return c >= 0;
    case TxbExpOpCode::LessEqual:
      return c <= 0;
    default:
      return false;
  }
}

// Narrows the view without copying; only the blank byte 32 is removed.
void TrimTrailingBlanks(std::string_view& text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
}

// The smaller the number, the tighter the operator binds, matching the order of the levels in
// exp_handler.h; every code not listed counts as a comparison.
int OperatorLevel(TxbExpOpCode op) {
  switch (op) {
    case TxbExpOpCode::Power:
      return 2;
    case TxbExpOpCode::Multiply:
    case TxbExpOpCode::Divide:
      return 3;
    case TxbExpOpCode::Add:
    case TxbExpOpCode::Subtract:
      return 4;
    case TxbExpOpCode::Not:
      return kNotLevel;
    case TxbExpOpCode::And:
      return 7;
    case TxbExpOpCode::Or:
      return 8;
    default:
      return 5;  // the comparisons
  }
}

// --- base ---------------------------------------------------------------------------------------

std::string TxbExpBaseObject::TreeText() const {
  // In-order text without blanks: the tree for A + 1 gives "A+1".
  std::string text = FLeft ? FLeft->TreeText() : std::string();
  text += NodeText();
  if (FRight) text += FRight->TreeText();
  return text;
}

void TxbExpBaseObject::CollectNames(int kind, std::string& names) const {
  if (FLeft) FLeft->CollectNames(kind, names);
  // Appends each leaf of the asked kind where it occurs, so A + A with the fields' kind gives
  // "A;A;".
  if (LeafKind() == kind) {
    names += NodeText();
    names += ';';
  }
  if (FRight) FRight->CollectNames(kind, names);
}

void TxbExpBaseObject::Eval(TxbExpValue& value, TxbExpType& type) {
  value.SetNull();
  type = TxbExpType::None;
}

void TxbExpBaseObject::SetLeft(std::unique_ptr<TxbExpBaseObject> node) {
  FLeft = std::move(node);
  // Height only grows here, so it stays the tallest child's height plus one across the children
  // set so far.
  if (FLeft) RaiseHeight(FLeft->Height());
}

void TxbExpBaseObject::SetRight(std::unique_ptr<TxbExpBaseObject> node) {
  FRight = std::move(node);
  if (FRight) RaiseHeight(FRight->Height());
}

void TxbExpBaseObject::RaiseHeight(int childHeight) {
  if (childHeight + 1 > FHeight) FHeight = childHeight + 1;
}

// --- operator -----------------------------------------------------------------------------------

TxbExpOperator::TxbExpOperator(TxbExpOpCode op, const TxbExpCompareRules& rules)
    : TxbExpBaseObject(3, TxbExpType::None),
      FOpCode(op),
      FPrecedence(OperatorLevel(op)),
      FRules(rules) {}

std::string TxbExpOperator::NodeText() const {
  switch (FOpCode) {
    case TxbExpOpCode::Equal:
      return "=";
    case TxbExpOpCode::NotEqual:
      return "#";
    case TxbExpOpCode::Greater:
      return ">";
    case TxbExpOpCode::Less:
      return "<";
    case TxbExpOpCode::GreaterEqual:
      return ">=";
    case TxbExpOpCode::LessEqual:
      return "<=";
    case TxbExpOpCode::Contains:
      return "in string";
    case TxbExpOpCode::ExactEqual:
      return "exactly equal";
    case TxbExpOpCode::Add:
      return "+";
    case TxbExpOpCode::Subtract:
      return "-";
    case TxbExpOpCode::Multiply:
      return "*";
    case TxbExpOpCode::Divide:
      return "/";
    case TxbExpOpCode::Power:
      return "^";
    case TxbExpOpCode::And:
      return ".AND.";
    case TxbExpOpCode::Or:
      return ".OR.";
    case TxbExpOpCode::Not:
      return ".NOT.";
  }
  return std::string();
}

void TxbExpOperator::Eval(TxbExpValue& value, TxbExpType& type) {
  const bool isNot = FOpCode == TxbExpOpCode::Not;
  // Every operator needs Right; all operators except .NOT. also need Left.
  if (Right() == nullptr || (Left() == nullptr && !isNot))
    RaiseExpressionMsg(TxbMsg::TargetMissing, NodeText());
  TxbExpType rightType = TxbExpType::None;
  TxbExpType leftType = TxbExpType::None;
  if (FOpCode == TxbExpOpCode::And || FOpCode == TxbExpOpCode::Or) {
    // Left to right with short circuit, as dBase, Clipper and FoxPro evaluate: a logical Left
    // that decides the outcome leaves Right unevaluated (and its errors unraised), so the
    // selective test written first spares a filter the rest of its work.
    Left()->Eval(FLeftValue, leftType);
    // The null check runs as well, so a logical Left without a value never decides the result by
    // itself.
    if (leftType == TxbExpType::Boolean &&
        FLeftValue.AsLogical() == (FOpCode == TxbExpOpCode::Or) && !FLeftValue.IsNull()) {
      SetValueType(leftType);
      // For example .F. .AND. X gives .F. without evaluating X, and .T. .OR. X gives .T.
      value.SetLogical(FOpCode == TxbExpOpCode::Or);
      type = TxbExpType::Boolean;
      return;
    }
    Right()->Eval(FRightValue, rightType);
  } else {
    // Right is evaluated before Left here. For .NOT. the left type is copied from the right type
    // so the side check below passes.
    Right()->Eval(FRightValue, rightType);
    if (isNot)
      leftType = rightType;
    else
      Left()->Eval(FLeftValue, leftType);
  }
  SetValueType(rightType);
  // Sides must have the same type, or both must be in the numeric family; "A" = 1 raises
  // SidesDoNotMatch.
  if (leftType != rightType && !(IsNumericFamily(leftType) && IsNumericFamily(rightType)))
    RaiseExpressionMsg(TxbMsg::SidesDoNotMatch);

  if (rightType == TxbExpType::Boolean) {
    // For .NOT., the left value is passed as false and EvalBoolean reads only right.
    EvalBoolean(!isNot && FLeftValue.AsLogical(), FRightValue.AsLogical(), value, type);
  } else if (IsNumericFamily(rightType)) {
    // .AND., .OR., .NOT. and $ have no meaning for numbers and raise.
    if (IsLogical(FOpCode) || FOpCode == TxbExpOpCode::Contains) RaiseNotDefined("assigned");
    EvalNumeric(FLeftValue.AsFloat(), FRightValue.AsFloat(), rightType, value, type);
  } else if (rightType == TxbExpType::Text) {
    EvalText(value, type);
  } else {
    // Operands without a value (a function that produced none, an empty group) or of a field
    // type without a value rule: the operation produces no value either.
    value.SetNull();
    // Comparisons and logicals still report Boolean, so an operator above them passes its side
    // check and receives a null logical.
    type = IsComparison(FOpCode) || IsLogical(FOpCode) ? TxbExpType::Boolean : rightType;
  }
}

void TxbExpOperator::EvalBoolean(bool left, bool right, TxbExpValue& value,
                                 TxbExpType& type) const {
  bool result = false;
  switch (FOpCode) {
    case TxbExpOpCode::Equal:
    case TxbExpOpCode::ExactEqual:
      result = left == right;
      break;
    case TxbExpOpCode::NotEqual:
      result = left != right;
      break;
    case TxbExpOpCode::And:
      result = left && right;
      break;
    case TxbExpOpCode::Or:
      result = left || right;
      break;
    case TxbExpOpCode::Not:
      result = !right;
      break;
    default:
      // Logicals allow only =, ==, #, .AND., .OR. and .NOT.; .T. + .F. raises ValueRequired with
      // "number".
      RaiseNotDefined(IsArithmetic(FOpCode) ? "number" : "assigned");
  }
  value.SetLogical(result);
  type = TxbExpType::Boolean;
}

void TxbExpOperator::EvalNumeric(double left, double right, TxbExpType rightType,
                                 TxbExpValue& value, TxbExpType& type) const {
  if (IsComparison(FOpCode)) {
    // The sign of the difference is the comparison: for 3 < 5, d is -2, giving -1, and Less yields
    // true.
    const double d = left - right;
    // NaN (infinity minus infinity) equals nothing.
    value.SetLogical(std::isnan(d) ? FOpCode == TxbExpOpCode::NotEqual
                                   : CompareResult(FOpCode, d > 0 ? 1 : (d < 0 ? -1 : 0)));
    type = TxbExpType::Boolean;
    return;
  }
  double result = 0;
  switch (FOpCode) {
    case TxbExpOpCode::Add:
      result = left + right;
      break;
    case TxbExpOpCode::Subtract:
      result = left - right;
      break;
    case TxbExpOpCode::Multiply:
      result = left * right;
      break;
    case TxbExpOpCode::Divide:
      if (right == 0) RaiseExpressionText(kMsgDivisionByZero);
      result = left / right;
      break;
    case TxbExpOpCode::Power:
      result = Power(left, right);
      break;
    default:
      RaiseNotDefined("assigned");
  }
  value.SetFloat(result);
  // The result takes Right's type, so with mixed numeric-family sides the order of the operands
  // decides the result's type.
  type = rightType;
}

void TxbExpOperator::EvalText(TxbExpValue& value, TxbExpType& type) {
  FLeftValue.ConvertToText();
  FRightValue.ConvertToText();
  const std::string_view left = FLeftValue.Text();
  const std::string_view right = FRightValue.Text();
  type = TxbExpType::Boolean;
  switch (FOpCode) {
    case TxbExpOpCode::ExactEqual:
      // Exact equality compares raw bytes: no trimming, no wildcards and no case folding, so "A"
      // == "A " is false.
      value.SetLogical(left == right);
      return;
    case TxbExpOpCode::Contains:
      // Left must occur inside Right: "B" $ "ABC" is true, and an empty Left is always false.
      value.SetLogical(!left.empty() && right.find(left) != std::string_view::npos);
      return;
    case TxbExpOpCode::Add: {
      CheckTextLength(left.size() + right.size());
      std::string& out = value.TextBuffer();
      out.assign(left.data(), left.size());
      out.append(right.data(), right.size());
      type = TxbExpType::Text;
      return;
    }
    case TxbExpOpCode::Subtract: {
      // Left's trailing blanks move to the end of the result.
      CheckTextLength(left.size() + right.size());
      std::string_view trimmed = left;
      TrimTrailingBlanks(trimmed);
      std::string& out = value.TextBuffer();
      out.assign(trimmed.data(), trimmed.size());
      out.append(right.data(), right.size());
      // "AB  " - "CD": trimmed "AB" plus "CD" gives "ABCD", then padding to 6 gives "ABCD  ".
      out.resize(left.size() + right.size(), ' ');
      type = TxbExpType::Text;
      return;
    }
    default:
      break;
  }
  if (!IsComparison(FOpCode)) RaiseNotDefined("assigned");
  value.SetLogical(CompareResult(FOpCode, CompareTexts(left, right)));
}

int TxbExpOperator::CompareTexts(std::string_view left, std::string_view right) const {
  // Emptiness is checked before trimming, so a text of only blanks counts as non-empty here, and
  // an empty text sorts before any other text.
  if (left.empty() || right.empty()) return left.empty() ? (right.empty() ? 0 : -1) : 1;
  TrimTrailingBlanks(left);
  TrimTrailingBlanks(right);
  const bool leading = !right.empty() && right.front() == FRules.WildMany;
  const bool trailing = !right.empty() && right.back() == FRules.WildMany;
  // Only WildMany at the start or end of Right makes it a pattern; WildOne plays no part in this
  // comparison.
  if (!FRules.Wildcards || !(leading || trailing))
    return CollateText(left, right, !FRules.CaseInsensitive);
  // A lone WildMany matches every text.
  if (right.size() == 1) return 0;
  std::string_view pattern = right;
  std::string_view text = left;
  if (FRules.CaseInsensitive) {
    // Folded copies go into member buffers, and the views taken from them are valid until the next
    // comparison.
    FoldCase(FLeftFolded, left, FRules.OemText);
    FoldCase(FRightFolded, right, FRules.OemText);
    text = FLeftFolded;
    pattern = FRightFolded;
  }
  if (leading) pattern.remove_prefix(1);
  if (trailing && !pattern.empty()) pattern.remove_suffix(1);
  // An exact match of text and stripped pattern wins first; when a search fails, the collation
  // order of text and pattern is returned as the ordering result.
  const int c = CollateText(text, pattern, true);
  if (c == 0) return 0;
  const size_t at = text.find(pattern);
  if (at == std::string_view::npos) return c;
  if (!leading && at != 0) return c;
  // With the pattern "AB*", the text "ABCD" finds "AB" at 0 and matches, while "XAB" finds it at 1
  // and is ordered by c.
  if (!trailing && at + pattern.size() != text.size()) return c;
  return 0;
}

void TxbExpOperator::RaiseNotDefined(const char* what) const {
  RaiseExpressionMsg(TxbMsg::ValueRequired, what);
}

// --- function call ------------------------------------------------------------------------------

TxbExpFunction::TxbExpFunction(TxbExpHandler& handler, TxbUserDefFunction& function,
                               std::vector<std::unique_ptr<TxbExpBaseObject>> args)
    : TxbExpBaseObject(4, TxbExpType::None),
      FHandler(handler),
      FFunction(function),
      FArgs(std::move(args)),
      FScratch(std::max<size_t>(FArgs.size(), kInlineScratch)) {
  // A call's height comes from its arguments; Left and Right are not used.
  for (const auto& arg : FArgs) RaiseHeight(arg->Height());
}

std::string TxbExpFunction::NodeText() const {
  return FFunction.FunctionName();
}

std::string TxbExpFunction::TreeText() const {
  // Renders the call as NAME(arg,arg) with no blanks.
  std::string text = NodeText() + "(";
  for (size_t i = 0; i < FArgs.size(); ++i) {
    if (i > 0) text += ',';
    text += FArgs[i]->TreeText();
  }
  return text + ")";
}

void TxbExpFunction::CollectNames(int kind, std::string& names) const {
  // Only the arguments are searched; the call itself is never listed.
  for (const auto& arg : FArgs) arg->CollectNames(kind, names);
}

void TxbExpFunction::Eval(TxbExpValue& value, TxbExpType& type) {
  type = TxbExpType::NoValue;
  // The type is preset to NoValue and forced back to NoValue when Call returns false, so a failed
  // call reaches parent operators as a value-less operand.
  if (!FFunction.Call(*this, value, type)) type = TxbExpType::NoValue;
  SetValueType(type);
}

TxbExpBaseObject* TxbExpFunction::Arg(int index) const {
  // Out-of-range indexes give null, which lets functions detect that an optional argument is
  // absent.
  if (index < 0 || static_cast<size_t>(index) >= FArgs.size()) return nullptr;
  return FArgs[static_cast<size_t>(index)].get();
}

TxbExpValue& TxbExpFunction::Scratch(int index) {
  // A negative index maps to slot 0. Past the inline slots, FMoreScratch grows on demand: with 3
  // inline slots, index 5 uses FMoreScratch[2] after growing it to 3 entries.
  const size_t i = index < 0 ? 0 : static_cast<size_t>(index);
  if (i < FScratch.size()) return FScratch[i];
  while (FMoreScratch.size() <= i - FScratch.size()) FMoreScratch.emplace_back();
  return FMoreScratch[i - FScratch.size()];
}

// --- leaves -------------------------------------------------------------------------------------

TxbExpFieldvar::TxbExpFieldvar(TxbExpHandler& handler, TxbUserDefFieldVar& variable)
    : TxbExpBaseObject(5, TxbExpType::None), FHandler(handler), FVariable(variable) {
  SetWidth(variable.Width());
  SetDecimals(variable.Decimals());
}

std::string TxbExpFieldvar::NodeText() const {
  return FVariable.VariableName();
}

int TxbExpFieldvar::LeafKind() const {
  return FVariable.VariableKind();
}

void TxbExpFieldvar::Eval(TxbExpValue& value, TxbExpType& type) {
  // The variable reads the current record, so each evaluation sees the data as it is at that
  // moment.
  FVariable.Value(value, type);
  SetValueType(type);
}

TxbExpTextLit::TxbExpTextLit(std::string text)
    : TxbExpBaseObject(6, TxbExpType::Text), FText(std::move(text)) {
  SetWidth(static_cast<int>(FText.size()));
}

std::string TxbExpTextLit::NodeText() const {
  return "\"" + FText + "\"";
}

void TxbExpTextLit::Eval(TxbExpValue& value, TxbExpType& type) {
  value.SetText(FText);
  type = TxbExpType::Text;
}

TxbExpNumLit::TxbExpNumLit(const std::string& literal) : TxbExpBaseObject(7, TxbExpType::Number) {
  // Width counts the whole literal and decimals count the digits after the point: "12.50" gives
  // width 5 and 2 decimals.
  SetWidth(static_cast<int>(literal.size()));
  const size_t point = literal.find('.');
  if (point != std::string::npos) SetDecimals(static_cast<int>(literal.size() - point - 1));
  std::string_view digits = literal;
  // The plus sign is stripped because from_chars does not accept a leading '+'.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double number = 0;
  const char* end = digits.data() + digits.size();
  const auto result = std::from_chars(digits.data(), end, number);
  // A literal that is no number (a lone sign, two points) reads as 0.
  if (result.ec == std::errc() && result.ptr == end) FNumber = number;
}

std::string TxbExpNumLit::NodeText() const {
  return FormatFixed(FNumber, 0, Decimals());
}

void TxbExpNumLit::Eval(TxbExpValue& value, TxbExpType& type) {
  value.SetFloat(FNumber);
  type = TxbExpType::Number;
}

TxbExpDateLit::TxbExpDateLit(int32_t dayNumber)
    : TxbExpBaseObject(8, TxbExpType::Date), FNumber(dayNumber) {}

std::string TxbExpDateLit::NodeText() const {
  return "{" + DBFDate().ToDisplayText(static_cast<int32_t>(FNumber)) + "}";
}

void TxbExpDateLit::Eval(TxbExpValue& value, TxbExpType& type) {
  value.SetFloat(FNumber);
  type = TxbExpType::Date;
}

TxbExpBlnLit::TxbExpBlnLit(bool flag) : TxbExpBaseObject(9, TxbExpType::Boolean), FFlag(flag) {}

std::string TxbExpBlnLit::NodeText() const {
  return FFlag ? ".T." : ".F.";
}

void TxbExpBlnLit::Eval(TxbExpValue& value, TxbExpType& type) {
  value.SetLogical(FFlag);
  type = TxbExpType::Boolean;
}

TxbExpContainer::TxbExpContainer(std::unique_ptr<TxbExpBaseObject> content)
    : TxbExpBaseObject(0, TxbExpType::None) {
  // The group's content is held as Right, so TreeText and CollectNames reach it through the base
  // walk.
  SetRight(std::move(content));
}

std::string TxbExpContainer::TreeText() const {
  return "(" + (Right() ? Right()->TreeText() : std::string()) + ")";
}

void TxbExpContainer::Eval(TxbExpValue& value, TxbExpType& type) {
  if (Right() == nullptr) {
    value.SetNull();
    // An empty group () has no value and reports NoValue.
    type = TxbExpType::NoValue;
  } else {
    Right()->Eval(value, type);
  }
  SetValueType(type);
}

}  // namespace orvane
