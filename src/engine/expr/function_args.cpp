/*
 * Reads one argument of a function call at a time: each helper evaluates the argument into the
 * call's scratch value of the same index through TxbUserDefFunction::ArgValue with an expected
 * type, then converts it to text or a number. Because each index has its own scratch value, views
 * of different arguments stay valid together. TypedText and DayNumberOf turn evaluated dates and
 * date-times into display text and day numbers.
 */
#include "engine/expr/function_args.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/dbf_date.h"
#include "engine/expr/exp_scope.h"

namespace orvane {

std::string_view TextArg(TxbExpFunction& call, int index) {
  TxbExpValue& value = call.Scratch(index);
  TxbExpType type = TxbExpType::None;
  TxbUserDefFunction::ArgValue(call, index, value, TxbExpType::Text, type);
  // The evaluated value is converted in place, so the returned view points into the scratch value.
  value.ConvertToText();
  return value.Text();
}

double NumberArg(TxbExpFunction& call, int index) {
  TxbExpValue& value = call.Scratch(index);
  TxbExpType type = TxbExpType::None;
  TxbUserDefFunction::ArgValue(call, index, value, TxbExpType::Number, type);
  return value.AsFloat();
}

double DateArg(TxbExpFunction& call, int index) {
  TxbExpValue& value = call.Scratch(index);
  TxbExpType type = TxbExpType::None;
  TxbUserDefFunction::ArgValue(call, index, value, TxbExpType::Date, type);
  return value.AsFloat();
}

bool NumberArgGiven(TxbExpFunction& call, int index, double& number) {
  if (call.Arg(index) == nullptr) return false;
  TxbExpValue& value = call.Scratch(index);
  TxbExpType type = TxbExpType::None;
  TxbUserDefFunction::ArgValue(call, index, value, TxbExpType::Number, type);
  // A present argument of any other type counts as not given, and `number` keeps what the caller
  // put in it.
  if (type != TxbExpType::Number && type != TxbExpType::Integer) return false;
  number = value.AsFloat();
  return true;
}

std::string TypedText(const TxbExpValue& value, TxbExpType type) {
  if (type == TxbExpType::Date) return DBFDate().ToDisplayText(DayNumberOf(value.AsFloat()));
  if (type == TxbExpType::DateTime) {
    const double serial = value.AsFloat();
    // A NaN or infinite serial shows as the display text of day 0.
    if (!std::isfinite(serial)) return DBFDate().ToDisplayText(0);
    const double days = std::floor(serial);
    std::string text = DBFDate().ToDisplayText(DayNumberOf(days + kDateSerialOffset));
    // The day's fraction becomes seconds: 0.75 gives 64800, shown as 18:00:00; the modulo wraps
    // 86400 to 0.
    const long seconds = std::lround((serial - days) * 86400.0) % 86400;
    char time[48];
    std::snprintf(time, sizeof time, " %02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text + time;
  }
  return value.AsText();
}

int32_t DayNumberOf(double value) {
  // The negated test also sends NaN to 0; other values truncate toward zero, so 2.9 gives 2.
  if (!(value > 0) || value >= std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace orvane
