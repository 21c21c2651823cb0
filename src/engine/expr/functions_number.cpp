// The number and value functions of the built-in library: BETWEEN, CEILING, FLOOR, INT, MOD, STR,
// STRZERO, VAL, DESCEND, EMPTY and IIF.

#include <cmath>
#include <limits>

#include "engine/core/errors.h"
#include "engine/expr/exp_functions.h"
#include "engine/expr/exp_handler.h"
#include "engine/expr/function_args.h"
#include "engine/expr/text_collation.h"

namespace orvane {
namespace {

// DESCEND maps a date d to this minus d, so later dates sort first.
constexpr double kDescendDateBase = 5231808;

bool SetNumber(TxbExpValue& value, TxbExpType& type, double number) {
  value.SetFloat(number);
  type = TxbExpType::Number;
  return true;
}

bool SetLogical(TxbExpValue& value, TxbExpType& type, bool flag) {
  value.SetLogical(flag);
  type = TxbExpType::Boolean;
  return true;
}

// Three-way comparison within the family of `type`: numbers by value, logicals with false before
// true, everything else as text through CollateText.
int CompareTyped(const TxbExpValue& a, const TxbExpValue& b, TxbExpType type) {
  if (IsNumericFamily(type)) {
    const double x = a.AsFloat();
    const double y = b.AsFloat();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (type == TxbExpType::Boolean) return static_cast<int>(a.AsLogical()) - b.AsLogical();
  return CollateText(a.AsText(), b.AsText(), true);
}

// Text of spaces only, including the empty text, counts as blank; tabs and other bytes do not.
bool IsBlankText(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

bool TxbUDFBetween::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  TxbExpValue& x = call.Scratch(0);
  TxbExpValue& low = call.Scratch(1);
  TxbExpValue& high = call.Scratch(2);
  TxbExpType xType = TxbExpType::None;
  TxbExpType ignored = TxbExpType::None;
  // The subject fixes the type: both bounds are evaluated with the subject's type as their
  // expected type.
  ArgValue(call, 0, x, TxbExpType::Any, xType);
  ArgValue(call, 1, low, xType, ignored);
  ArgValue(call, 2, high, xType, ignored);
  // Types outside this set give false without comparing. Both ends are inclusive, so BETWEEN(5, 5,
  // 7) is true.
  const bool comparable = IsNumericFamily(xType) || xType == TxbExpType::Boolean ||
                          xType == TxbExpType::Text || xType == TxbExpType::Other;
  return SetLogical(
      value, type,
      comparable && CompareTyped(low, x, xType) <= 0 && CompareTyped(x, high, xType) <= 0);
}

bool TxbUDFCeiling::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  return SetNumber(value, type, std::ceil(NumberArg(call, 0)));
}

bool TxbUDFFloor::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  return SetNumber(value, type, std::floor(NumberArg(call, 0)));
}

bool TxbUDFInt::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  return SetNumber(value, type, std::trunc(NumberArg(call, 0)));
}

bool TxbUDFMod::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  const int64_t dividend = TruncToInt64(NumberArg(call, 0));
  const int64_t divisor = TruncToInt64(NumberArg(call, 1));
  // A zero divisor raises an expression error; otherwise MOD(-7, 3) gives -1 and MOD(7, -3) gives
  // 1.
  if (divisor == 0) RaiseExpressionText(kMsgDivisionByZero);
  // The remainder takes the sign of the dividend, as C++'s % does; -1 is spelled out because the
  // smallest dividend divided by it overflows.
  return SetNumber(value, type, divisor == -1 ? 0 : static_cast<double>(dividend % divisor));
}

bool TxbUDFStr::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  const double number = NumberArg(call, 0);
  const TxbExpUserLink* scope = call.Handler().UserLink();
  // The width defaults to the scope's StrDefaultWidth when a scope exists and its width is
  // positive, else to 10.
  int64_t width = scope != nullptr && scope->StrDefaultWidth() > 0 ? scope->StrDefaultWidth() : 10;
  int64_t decimals = 0;
  double given = 0;
  // Decimals are read only when a numeric width was given, so a third argument after a missing
  // second is ignored.
  if (NumberArgGiven(call, 1, given)) {
    width = RoundToInt64(given);
    if (NumberArgGiven(call, 2, given)) decimals = RoundToInt64(given);
  }
  if (width < 0) width = 0;
  if (decimals < 0) decimals = 0;
  // The width is clamped to one past kMaxExpressionText before the size_t cast, so any wider
  // request reaches CheckTextLength as an over-limit length.
  CheckTextLength(static_cast<size_t>(std::min<int64_t>(width, kMaxExpressionText + 1)));
  type = TxbExpType::Text;
  std::string& out = value.TextBuffer();
  // A number needs at least "0." and its decimals; what cannot fit is not formatted at all.
  if (!std::isfinite(number) || (decimals > 0 && decimals + 2 > width)) {
    // For STR(1, 3, 2), decimals + 2 is 4, more than the width 3, so the result is "***".
    out.assign(static_cast<size_t>(width), '*');
    return true;
  }
  out = FormatFixed(number, static_cast<int>(width), static_cast<int>(decimals));
  // A formatted number wider than the width becomes width asterisks instead of being cut.
  if (out.size() > static_cast<size_t>(width)) out.assign(static_cast<size_t>(width), '*');
  return true;
}

bool TxbUDFStrZero::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  TxbUDFStr::Call(call, value, type);
  std::string& out = value.TextBuffer();
  // Leading spaces of the STR result become zeros up to the first other character: "   42" gives
  // "00042".
  for (char& c : out) {
    if (c != ' ') break;
    c = '0';
  }
  return true;
}

bool TxbUDFVal::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  double number = 0;
  // Text that ParseLocaleNumber rejects gives 0.
  if (!ParseLocaleNumber(TextArg(call, 0), number)) number = 0;
  return SetNumber(value, type, number);
}

bool TxbUDFDescend::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  // The argument is evaluated straight into the result and inverted in place, keeping its type
  // except in the default case.
  ArgValue(call, 0, value, TxbExpType::Any, type);
  switch (type) {
    case TxbExpType::Date:
    case TxbExpType::DateTime: {
      const double date = value.AsFloat();
      // The empty date is left as it is instead of being inverted.
      if (date != kEmptyDate) value.SetFloat(kDescendDateBase - date);
      return true;
    }
    case TxbExpType::Number:
    case TxbExpType::Integer: {
      const double number = value.AsFloat();
      // Zero stays 0 rather than becoming -0.
      value.SetFloat(number == 0 ? 0 : -number);
      return true;
    }
    case TxbExpType::Text:
      value.ConvertToText();
      // Each byte becomes its negation modulo 256, which reverses the order of nonzero bytes: 'A'
      // (65) becomes 191 and 'B' (66) becomes 190.
      for (char& c : value.TextBuffer()) c = static_cast<char>(-static_cast<uint8_t>(c));
      return true;
    case TxbExpType::Boolean:
      value.SetLogical(!value.AsLogical());
      return true;
    default:
      // Types without an inversion give a false Boolean.
      return SetLogical(value, type, false);
  }
}

bool TxbUDFEmpty::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  TxbExpValue& x = call.Scratch(0);
  TxbExpType xType = TxbExpType::None;
  ArgValue(call, 0, x, TxbExpType::Any, xType);
  bool empty = false;
  switch (xType) {
    case TxbExpType::Date:
    case TxbExpType::DateTime:
      // A date counts as empty both as the empty-date value and as 0.
      empty = x.AsFloat() == kEmptyDate || x.AsFloat() == 0;
      break;
    case TxbExpType::Number:
    case TxbExpType::Integer:
      empty = x.AsFloat() == 0;
      break;
    case TxbExpType::Text:
      x.ConvertToText();
      empty = IsBlankText(x.Text());
      break;
    case TxbExpType::Boolean:
      empty = !x.AsLogical();
      break;
    // Any other type reads as not empty.
    default:
      break;
  }
  return SetLogical(value, type, empty);
}

bool TxbUDFIIF::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  TxbExpValue& condition = call.Scratch(0);
  TxbExpType conditionType = TxbExpType::None;
  ArgValue(call, 0, condition, TxbExpType::Boolean, conditionType);
  // Only the chosen branch is evaluated, straight into the result; the other branch never runs.
  ArgValue(call, condition.AsLogical() ? 1 : 2, value, TxbExpType::Any, type);
  // A chosen branch that yields no value makes the call return false.
  return type != TxbExpType::NoValue;
}

}  // namespace orvane
