/*
 * Reads text of the plain number form into a sign, a mantissa and a decimal count, and turns that
 * triple back into a double by one division by an exact power of ten.
 */
#include "engine/expr/plain_number.h"

namespace orvane {

namespace {

constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kMaxDigits = 15;

}  // namespace

double PowerOfTen(int exponent) {
  return kPowers[exponent];
}

bool ReadPlainMantissa(std::string_view text, TxbPlainNumber& number) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  int64_t mantissa = 0;
  int digits = 0;
  // Stays -1 until the first point, so a second point fails the read; for " -12.50 " the result is
  // Mantissa 1250, Decimals 2, Negative true.
  int decimals = -1;
  for (char c : text) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9' && digits < kMaxDigits) {
      mantissa = mantissa * 10 + (c - '0');
      ++digits;
      if (decimals >= 0) ++decimals;
    } else {
      return false;
    }
  }
  // A lone minus, a lone point or blank text has no digit and fails.
  if (digits == 0) return false;
  number.Mantissa = mantissa;
  number.Decimals = decimals < 0 ? 0 : decimals;
  number.Negative = negative;
  return true;
}

double PlainNumberValue(const TxbPlainNumber& number) {
  const double value = static_cast<double>(number.Mantissa) / kPowers[number.Decimals];
  return number.Negative ? -value : value;
}

}  // namespace orvane
