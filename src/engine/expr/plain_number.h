#pragma once
// Numbers stored as text in the common plain form, read without the full number parser.
//
// The form: blanks, an optional minus, at most 15 digits with an optional point, blanks. The
// mantissa (the digits without the point) and the power of ten it is divided by are then both
// exact doubles, and one division rounds correctly, as the full parse would. Anything else
// (exponents, signs elsewhere, more digits, no digit at all) is left to the full parser.

#include <cstdint>
#include <string_view>

namespace orvane {

struct TxbPlainNumber {
  int64_t Mantissa = 0;  // the digits, at most 15 of them
  int Decimals = 0;      // digits after the point, 0..15
  bool Negative = false;
};

// Reads text in the plain form; false when it is not in that form.
bool ReadPlainMantissa(std::string_view text, TxbPlainNumber& number);

// The value of a plain number: Mantissa / 10^Decimals, negated when Negative.
double PlainNumberValue(const TxbPlainNumber& number);

// Powers of ten 10^0 .. 10^15, all exact doubles.
double PowerOfTen(int exponent);

}  // namespace orvane
