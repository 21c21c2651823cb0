#pragma once
// Result types and the dynamic value of the xBase expression engine.
//
// Every evaluation produces a value and a result type. The type says how to read the value:
//
//   code  type       value carried
//      0  None       - (no expression compiled)
//      1  NoValue    - (a node cannot produce a value; also a missing function argument)
//      2  Any        - (only the expected type of a function argument)
//      3  Text       text, bytes in the table's code page
//      4  Number     floating value
//      5  Integer    floating value holding a whole number (read from I fields)
//      6  Date       Julian day number as a floating value; kEmptyDate is the empty date
//      7  DateTime   date serial: days since 1899-12-30, the time as the fraction
//      8  Boolean    logical
//      9  Other      raw field text of field types without a value rule of their own
//
// Types 4 to 7 form the numeric family: they mix in arithmetic and comparisons.
//
// TxbExpValue, the dynamic value, is null, text, a floating value or a logical. Nodes keep one
// per operand and reuse it from one evaluation to the next, so that evaluating a compiled
// expression over many records allocates nothing once the texts have reached their size.
//
// Conversions between the kinds (the "ordinary conversions" that functions apply to their
// arguments):
//   to text     null ""; number: shortest general form with the locale's decimal separator
//               (the value cell's form: 12.5, 3, 1E20); logical "T" or "F"
//   to number   null 0; logical 1 or 0; text: blanks around it ignored, empty 0, otherwise a
//               decimal number in the locale (sign, digits, separator, exponent) or
//               ExbTableExpression "'<text>' is not a valid floating point value"
//   to logical  null false; number: not 0; text: its first byte is a true character (T t Y y)

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

enum class TxbExpType : uint8_t {
  None = 0,
  NoValue = 1,
  Any = 2,
  Text = 3,
  Number = 4,
  Integer = 5,
  Date = 6,
  DateTime = 7,
  Boolean = 8,
  Other = 9,
};

inline bool IsNumericFamily(TxbExpType type) {
  return type >= TxbExpType::Number && type <= TxbExpType::DateTime;
}

// "Text", "Number", "Integer", "Date", "DateTime", "Boolean", "Other", "NoValue", "Any", "None".
const char* ExpTypeName(TxbExpType type);

// The empty date (CTOD of an empty text).
inline constexpr double kEmptyDate = 1e100;

// Bounds that keep hostile expressions from exhausting the stack or the memory. Parentheses and
// function calls may nest kMaxExpressionNesting deep; a compiled tree (operator chains included)
// may be kMaxExpressionHeight nodes high; a text built by an operator or a function may be
// kMaxExpressionText bytes long. Beyond them compiling or evaluating raises ExbTableExpression.
inline constexpr int kMaxExpressionNesting = 128;
inline constexpr int kMaxExpressionHeight = 1000;
inline constexpr size_t kMaxExpressionText = size_t{1} << 24;

// Texts of the errors that the run-time library of the xBase systems raises where the message
// table has no entry of its own (division by zero, a text that is no number, the bounds above).
inline constexpr const char* kMsgDivisionByZero = "Division by zero";
inline constexpr const char* kMsgNotANumber = "'%s' is not a valid floating point value";
inline constexpr const char* kMsgTooDeep = "Expression is nested too deeply (more than %d levels)";
inline constexpr const char* kMsgTextTooLong = "Text value longer than %d bytes";

[[noreturn]] void RaiseExpressionText(const std::string& text);
// Raises kMsgTextTooLong when length exceeds kMaxExpressionText.
void CheckTextLength(size_t length);

enum class TxbExpValueKind : uint8_t { Null = 0, Text = 1, Float = 2, Logical = 3 };

class TxbExpValue {
 public:
  TxbExpValueKind Kind() const { return FKind; }
  bool IsNull() const { return FKind == TxbExpValueKind::Null; }

  void SetNull() { FKind = TxbExpValueKind::Null; }
  void SetText(std::string_view text) {
    FText.assign(text.data(), text.size());
    FKind = TxbExpValueKind::Text;
  }
  // Makes the value a text and hands out its buffer for building in place (the old bytes stay
  // only when the value was already a text).
  std::string& TextBuffer() {
    if (FKind != TxbExpValueKind::Text) FText.clear();
    FKind = TxbExpValueKind::Text;
    return FText;
  }
  void SetFloat(double value) {
    FFloat = value;
    FKind = TxbExpValueKind::Float;
  }
  void SetLogical(bool value) {
    FLogical = value;
    FKind = TxbExpValueKind::Logical;
  }

  // The stored text; empty unless Kind() is Text.
  std::string_view Text() const {
    return FKind == TxbExpValueKind::Text ? std::string_view(FText) : std::string_view();
  }

  // Conversions (see above).
  std::string AsText() const;
  double AsFloat() const;
  bool AsLogical() const;
  // Converts the value itself to text (no change when it is one already).
  void ConvertToText();

 private:
  std::string FText;
  double FFloat = 0;
  TxbExpValueKind FKind = TxbExpValueKind::Null;
  bool FLogical = false;
};

// Reads a decimal number in the locale: blanks (codes up to 32) around it allowed, an optional
// sign, digits with at most one locale decimal separator, an optional exponent. False when the
// text is empty or not such a number as a whole.
bool ParseLocaleNumber(std::string_view text, double& value);

// The truncated value as a 64-bit integer, saturated at the type's range; NaN gives 0.
int64_t TruncToInt64(double value);
// The nearest integer, halves to the even neighbour, saturated as above.
int64_t RoundToInt64(double value);

// value in fixed notation with `decimals` digits after the point ('.'), rounded half away from
// zero, right-aligned in `width` characters (never cut). A negative zero is written as zero.
std::string FormatFixed(double value, int width, int decimals);

}  // namespace orvane
