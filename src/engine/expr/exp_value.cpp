/*
 * Implements the value conversions, number parsing in the engine locale, integer truncation and
 * rounding, and fixed-point formatting. Before printing, FormatFixed asks IsDecimalTie whether the
 * value sits exactly on a rounding half. If it does, the value moves one representable step away
 * from zero, so printf's round-half-even gives the xBase round-half-away result.
 */
#include "engine/expr/exp_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/locale.h"
#include "engine/core/text.h"
#include "engine/core/variant.h"

namespace orvane {
namespace {

// Compared as unsigned, so only bytes 0 to 32 count as blanks; code-page bytes of 128 and above
// are kept.
bool IsBlank(char c) {
  return static_cast<uint8_t>(c) <= 32;
}

// printf's %.*f of value; the exact decimal expansion of a double fits in ~1100 digits after the
// point, and printf writes exact digits for any precision.
std::string PrintFixed(double value, int decimals) {
  // The first call only measures; the second writes size characters plus the terminator into the
  // string's own terminating slot.
  const int size = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  std::string out(static_cast<size_t>(size), '\0');
  std::snprintf(out.data(), out.size() + 1, "%.*f", decimals, value);
  return out;
}

// Whether value lies exactly half-way between two neighbours with `decimals` digits after the
// point. printf rounds such a tie to the even digit, the xBase systems away from zero.
bool IsDecimalTie(double value, int decimals) {
  // Example: 2.5 at 0 decimals prints "2.5", and its exact digits after that 5 are all zero, so it
  // is a tie; 1.005, stored slightly below, prints "1.005" too but has nonzero exact digits
  // further on.
  const std::string next = PrintFixed(value, decimals + 1);
  if (next.empty() || next.back() != '5') return false;
  const std::string exact = PrintFixed(value, decimals + 1 + 1100);
  const size_t point = exact.find('.');
  return exact.find_first_not_of('0', point + 2 + static_cast<size_t>(decimals)) ==
         std::string::npos;
}

}  // namespace

const char* ExpTypeName(TxbExpType type) {
  switch (type) {
    case TxbExpType::None:
      return "None";
    case TxbExpType::NoValue:
      return "NoValue";
    case TxbExpType::Any:
      return "Any";
    case TxbExpType::Text:
      return "Text";
    case TxbExpType::Number:
      return "Number";
    case TxbExpType::Integer:
      return "Integer";
    case TxbExpType::Date:
      return "Date";
    case TxbExpType::DateTime:
      return "DateTime";
    case TxbExpType::Boolean:
      return "Boolean";
    case TxbExpType::Other:
      return "Other";
  }
  return "Other";
}

void RaiseExpressionText(const std::string& text) {
  throw ExbTableExpression(text);
}

void CheckTextLength(size_t length) {
  // A length of exactly kMaxExpressionText passes; one byte more raises.
  if (length > kMaxExpressionText)
    RaiseExpressionText(FormatText(kMsgTextTooLong, static_cast<long long>(kMaxExpressionText)));
}

std::string TxbExpValue::AsText() const {
  switch (FKind) {
    case TxbExpValueKind::Text:
      return FText;
    case TxbExpValueKind::Float: {
      // The value cell writes numbers the way every engine text shows them.
      TxbVariant cell;
      cell.SetFloat(FFloat);
      return cell.AsText();
    }
    case TxbExpValueKind::Logical:
      return FLogical ? "T" : "F";
    case TxbExpValueKind::Null:
      break;
  }
  return std::string();
}

double TxbExpValue::AsFloat() const {
  switch (FKind) {
    case TxbExpValueKind::Float:
      return FFloat;
    case TxbExpValueKind::Logical:
      return FLogical ? 1 : 0;
    case TxbExpValueKind::Text: {
      // An empty or all-blank text reads as 0 instead of raising; ParseLocaleNumber trims again
      // for other texts.
      size_t first = 0;
      while (first < FText.size() && IsBlank(FText[first])) ++first;
      if (first == FText.size()) return 0;
      double value = 0;
      if (!ParseLocaleNumber(FText, value)) RaiseExpressionText(FormatText(kMsgNotANumber, FText));
      return value;
    }
    case TxbExpValueKind::Null:
      break;
  }
  return 0;
}

bool TxbExpValue::AsLogical() const {
  switch (FKind) {
    case TxbExpValueKind::Logical:
      return FLogical;
    case TxbExpValueKind::Float:
      return FFloat != 0;
    case TxbExpValueKind::Text:
      // Empty text is false; otherwise only the first byte decides, so "Yes" is true and "NO" is
      // false.
      return !FText.empty() && IsTrueChar(static_cast<uint8_t>(FText[0]));
    case TxbExpValueKind::Null:
      break;
  }
  return false;
}

void TxbExpValue::ConvertToText() {
  if (FKind == TxbExpValueKind::Text) return;
  std::string text = AsText();
  FText.swap(text);
  FKind = TxbExpValueKind::Text;
}

bool ParseLocaleNumber(std::string_view text, double& value) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  // from_chars accepts a leading '-' but not '+', so the plus is dropped here; "+-5" then still
  // reads as -5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 4096) return false;
  const char separator = EngineLocale().DecimalSeparator;
  // Only digits, one sign, the separator and an exponent may appear: from_chars alone would also
  // take "inf", "nan" and hexadecimal forms.
  std::string normal(text);
  for (char& c : normal) {
    if (c == separator) {
      c = '.';
    } else if (c == '.' && separator != '.') {
      return false;
    } else if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      return false;
    }
  }
  const char* end = normal.data() + normal.size();
  const auto result = std::from_chars(normal.data(), end, value);
  // The filter lets through misplaced signs or extra separators; requiring every character to be
  // consumed rejects "1-2" or "1.2.3", and an overflowing "1e400" fails through ec.
  return result.ec == std::errc() && result.ptr == end;
}

int64_t TruncToInt64(double value) {
  if (std::isnan(value)) return 0;
  // 9.2e18 lies just under the int64 maximum, so larger values saturate before the cast; the
  // negative bound, min + 1, is the negated maximum.
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min() + 1;
  return static_cast<int64_t>(value);
}

int64_t RoundToInt64(double value) {
  // nearbyint follows the current rounding mode; in the default mode 2.5 gives 2 and 3.5 gives 4.
  return TruncToInt64(std::nearbyint(value));
}

std::string FormatFixed(double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (IsDecimalTie(value, decimals))
    value = std::nextafter(value, value > 0 ? std::numeric_limits<double>::infinity()
                                            : -std::numeric_limits<double>::infinity());
  std::string text = PrintFixed(value, decimals);
  // A negative value that rounded to all zeros loses its sign: -0.001 at 2 decimals prints "-0.00"
  // and becomes "0.00".
  if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
  if (width > 0 && text.size() < static_cast<size_t>(width))
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

}  // namespace orvane
