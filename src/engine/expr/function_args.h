#pragma once
// Argument access shared by the built-in and the table-bound functions. Each helper evaluates
// argument `index` of the call into the call's own scratch value of that index through
// TxbUserDefFunction::ArgValue (with its type rule) and converts it; a missing argument reads as
// the null value (empty text, 0).

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/expr/exp_node.h"
#include "engine/expr/exp_value.h"

namespace orvane {

// Expected Text. The view stays valid until the same argument is read again.
std::string_view TextArg(TxbExpFunction& call, int index);
// Expected Number.
double NumberArg(TxbExpFunction& call, int index);
// Expected Date.
double DateArg(TxbExpFunction& call, int index);
// An optional numeric argument, taken only when it is a Number or an Integer: true and its value.
bool NumberArgGiven(TxbExpFunction& call, int index, double& value);

// A value of any type as text: dates in the display format (blanks for no date), date-times as
// the display date and hh:mm:ss, everything else by the value's own conversion.
std::string TypedText(const TxbExpValue& value, TxbExpType type);

// The day number of a date value; 0 for the empty date, for values of 0 and below and for values
// beyond the 32-bit range.
int32_t DayNumberOf(double value);

}  // namespace orvane
