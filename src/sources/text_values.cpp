/*
 * Turns the text of text-table cells into typed values and guesses column types from sample cells.
 * ReadTextValue hands each typed column to a small reader for integers, numbers, currency,
 * booleans or dates. Each reader trims blanks and refuses text it does not consume completely.
 * TColumnGuess::Add runs the same readers over every sample cell and clears the flag of each type
 * a cell rules out, and Type picks the first type still standing. Dates are read either by
 * ParseDateTimeWithFormat, run by run of format letters, or by an ISO reader followed by the
 * engine's locale parser.
 */
#include "sources/text_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "dataset/display_format.h"
#include "engine/core/dbf_date.h"
#include "engine/core/unicode.h"

namespace orvane {

namespace {

struct TTypeName {
  const char* Name;
  TTextColumnType Type;
};

// Several names share one type: byte and integer read as Short, and single, float, decimal and
// numeric read as Double. Names are stored in lowercase because lookup folds only the text's case.
constexpr TTypeName kTypeNames[] = {
    {"bit", TTextColumnType::Bit},           {"byte", TTextColumnType::Short},
    {"short", TTextColumnType::Short},       {"integer", TTextColumnType::Short},
    {"long", TTextColumnType::Long},         {"currency", TTextColumnType::Currency},
    {"single", TTextColumnType::Double},     {"double", TTextColumnType::Double},
    {"float", TTextColumnType::Double},      {"decimal", TTextColumnType::Double},
    {"numeric", TTextColumnType::Double},    {"date", TTextColumnType::Date},
    {"datetime", TTextColumnType::DateTime}, {"text", TTextColumnType::Text},
    {"char", TTextColumnType::Text},         {"memo", TTextColumnType::Memo},
    {"longchar", TTextColumnType::Memo},
};

// Folds ASCII A-Z only, so any other byte, UTF-8 included, must match exactly; texts of different
// lengths fail at once.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The '+' is dropped first because std::from_chars takes no leading plus for integers, while a
// minus stays. The whole trimmed text must be consumed, so "12abc" and "1 2" fail, as does a value
// past the int64_t range.
bool ReadInteger(std::string_view text, int64_t& value) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool ReadNumber(std::string_view text, char decimalSymbol, double& value) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::string buffer;
  // std::from_chars reads only '.', so another decimal symbol is swapped for '.' and a literal '.'
  // is refused. With ',' as the symbol, "3,5" reads 3.5 while "3.5" fails.
  if (decimalSymbol != '.') {
    if (text.find('.') != std::string_view::npos) return false;
    buffer.assign(text);
    std::replace(buffer.begin(), buffer.end(), decimalSymbol, '.');
    text = buffer;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "NAN", "INF" and "-INF" are what the export writes for such values.
  return error == std::errc() && end == text.data() + text.size();
}

// A number with the currency symbol before or after it (and a sign before either).
bool ReadCurrency(std::string_view text, const TTextValueFormat& format, double& value,
                  bool* hadSymbol = nullptr) {
  text = TrimBlanks(text);
  std::string_view symbol = format.CurrencySymbol;
  bool found = false;
  if (!symbol.empty()) {
    // A leading minus is taken before the symbol is sought, first as a prefix and then as a
    // suffix. With "$" as the symbol, "-$12.50" reads -12.5 and "12.50 $" reads 12.5.
    bool negative = false;
    std::string_view rest = text;
    if (!rest.empty() && rest.front() == '-') {
      negative = true;
      rest.remove_prefix(1);
    }
    if (rest.substr(0, symbol.size()) == symbol) {
      rest.remove_prefix(symbol.size());
      found = true;
    } else if (rest.size() >= symbol.size() && rest.substr(rest.size() - symbol.size()) == symbol) {
      rest.remove_suffix(symbol.size());
      found = true;
    }
    if (found) {
      rest = TrimBlanks(rest);
      // Once the symbol is found, the rest must be a bare number: "$-5" is refused, and a failing
      // number does not fall back to reading the whole text.
      if (rest.empty() || rest.front() == '-' || rest.front() == '+') return false;
      if (!ReadNumber(rest, format.DecimalSymbol, value)) return false;
      if (negative) value = -value;
    }
  }
  if (hadSymbol != nullptr) *hadSymbol = found;
  return found || ReadNumber(text, format.DecimalSymbol, value);
}

bool ReadBit(std::string_view text, bool& value) {
  text = TrimBlanks(text);
  static constexpr const char* kTrue[] = {"1", "-1", "true", "yes", "on"};
  static constexpr const char* kFalse[] = {"0", "false", "no", "off"};
  for (const char* word : kTrue)
    if (EqualsNoCase(text, word)) return value = true, true;
  for (const char* word : kFalse)
    if (EqualsNoCase(text, word)) return value = false, true;
  return false;
}

// "yyyy-mm-dd" (or "yyyy/mm/dd", as GDAL writes dates), optionally followed by "T" or a blank and
// "hh:nn[:ss[.fff]]": the form other programs write when they know nothing of the reader's locale.
bool ReadIsoDateTime(std::string_view text, double& serial) {
  // The separator at index 4 must recur at index 7, so "2024-01/31" fails before any digit is
  // read.
  if (text.size() < 10 || (text[4] != '-' && text[4] != '/') || text[7] != text[4]) return false;
  std::string_view rest = text.substr(10);
  if (!ParseDateTimeWithFormat(text.substr(0, 10), text[4] == '-' ? "yyyy-mm-dd" : "yyyy/mm/dd",
                               serial))
    return false;
  if (rest.empty()) return true;
  if (rest.front() != 'T' && rest.front() != ' ') return false;
  rest.remove_prefix(1);
  double milliseconds = 0;
  // One to three digits after the point give milliseconds scaled by their count: ".5" gives 5 ×
  // 10² = 500 ms and ".05" gives 50 ms. A point with no digits fails in ReadInteger.
  if (const size_t point = rest.find('.'); point != std::string_view::npos) {
    int64_t fraction = 0;
    const std::string_view digits = rest.substr(point + 1, 3);
    if (!ReadInteger(digits, fraction) || fraction < 0) return false;
    milliseconds =
        static_cast<double>(fraction) * std::pow(10.0, 3 - static_cast<int>(digits.size()));
    rest = rest.substr(0, point);
  }
  double time = 0;
  // "hh:nn" is five characters long, so anything longer is read as carrying seconds; "12:30" and
  // "12:30:15" both pass.
  const bool seconds = rest.size() > 5;
  if (!ParseDateTimeWithFormat(rest, seconds ? "hh:nn:ss" : "hh:nn", time)) return false;
  serial += time + milliseconds / 86400000.0;
  return true;
}

// When a DateTimeFormat is set, it is the only form accepted. Without one, the ISO form is tried
// before the locale parser, so a yyyy-mm-dd text reads the same under any locale.
bool ReadDateTime(std::string_view text, const TTextValueFormat& format, double& serial) {
  text = TrimBlanks(text);
  if (!format.DateTimeFormat.empty())
    return ParseDateTimeWithFormat(text, format.DateTimeFormat, serial);
  return ReadIsoDateTime(text, serial) || TryParseDateTime(text, serial);
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "é", which is two bytes,
// counts as one. TColumnGuess measures widths with this.
size_t CharCount(std::string_view text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// One run of a format letter: its digits from text at pos. False when there are none.
bool TakeDigits(std::string_view text, size_t& pos, size_t maxDigits, int& value) {
  // Stops at maxDigits, which lets "yyyymmdd" split "20240131" without separators. It also stops
  // at the first non-digit, so "m/d/yyyy" reads "1/5/2024" with a one-digit month and day.
  size_t n = 0;
  value = 0;
  while (pos < text.size() && n < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos++] - '0');
    ++n;
  }
  return n > 0;
}

}  // namespace

bool TextColumnTypeOfName(std::string_view name, TTextColumnType& type) {
  for (const TTypeName& entry : kTypeNames) {
    if (EqualsNoCase(name, entry.Name)) {
      type = entry.Type;
      return true;
    }
  }
  return false;
}

TFieldType FieldTypeOfTextColumn(TTextColumnType type) {
  switch (type) {
    case TTextColumnType::Bit:
      return TFieldType::ftBoolean;
    case TTextColumnType::Short:
      return TFieldType::ftSmallint;
    case TTextColumnType::Long:
      return TFieldType::ftInteger;
    case TTextColumnType::Currency:
      return TFieldType::ftCurrency;
    case TTextColumnType::Double:
      return TFieldType::ftFloat;
    case TTextColumnType::Date:
      return TFieldType::ftDate;
    case TTextColumnType::DateTime:
      return TFieldType::ftDateTime;
    case TTextColumnType::Text:
      return TFieldType::ftString;
    case TTextColumnType::Memo:
      return TFieldType::ftMemo;
  }
  return TFieldType::ftString;
}

bool ParseDateTimeWithFormat(std::string_view text, std::string_view format, double& serial) {
  // Parts the format lacks keep these values, so a format without d gets day 30. A time-only
  // format leaves hasDate false and gives 0 plus the time: "12:00" with "hh:nn" yields 0.5.
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
  bool hasDate = false, afterHour = false;
  size_t pos = 0;
  for (size_t f = 0; f < format.size();) {
    // OR with 0x20 lowercases ASCII letters, so "YYYY" and "yyyy" form the same run; a run is the
    // count of equal letters in a row.
    const char letter = static_cast<char>(format[f] | 0x20);
    size_t run = 1;
    while (f + run < format.size() && static_cast<char>(format[f + run] | 0x20) == letter) ++run;
    int value = 0;
    // m is the month until an h has been seen and the minute after it. afterHour is never cleared,
    // so every m run after an h is a minute.
    if (letter == 'y' || letter == 'd' || (letter == 'm' && !afterHour)) {
      const size_t digits = letter == 'y' ? (run >= 3 ? 4 : 2) : 2;
      if (!TakeDigits(text, pos, digits, value)) return false;
      // Three or more y take four digits as they stand. One or two y take two digits, placed in
      // the 2000s below 50 and in the 1900s otherwise: "49" gives 2049 and "50" gives 1950.
      if (letter == 'y') year = run >= 3 ? value : (value < 50 ? 2000 + value : 1900 + value);
      if (letter == 'd') day = value;
      if (letter == 'm') month = value;
      hasDate = true;
    } else if (letter == 'h' || letter == 'n' || letter == 'm' || letter == 's') {
      if (!TakeDigits(text, pos, 2, value)) return false;
      if (letter == 'h') hour = value, afterHour = true;
      if (letter == 'n' || letter == 'm') minute = value;
      if (letter == 's') second = value;
    } else {
      for (size_t i = 0; i < run; ++i, ++pos)
        if (pos >= text.size() || text[pos] != format[f + i]) return false;
    }
    f += run;
  }
  // Leftover text fails the parse. Hours, minutes and seconds are range-checked here and the date
  // as a whole by IsValidDate, so "2023-02-30" is refused.
  if (pos != text.size() || hour > 23 || minute > 59 || second > 59) return false;
  if (hasDate && !IsValidDate(year, month, day)) return false;
  serial = hasDate ? DateSerialFromDayNumber(EncodeDayNumber(year, month, day)) : 0;
  serial += (hour * 3600 + minute * 60 + second) / 86400.0;
  return true;
}

bool ReadTextValue(std::string_view text, TTextColumnType type, const TTextValueFormat& format,
                   TValue& value) {
  // Text and memo cells keep their blanks; only a cell of zero length is null.
  if (type == TTextColumnType::Text || type == TTextColumnType::Memo) {
    value = text.empty() ? TValue() : TValue(text);
    return true;
  }
  // For every other type, a cell of blanks alone is null rather than an error.
  if (TrimBlanks(text).empty()) {
    value = TValue();
    return true;
  }
  int64_t integer = 0;
  double number = 0;
  bool flag = false;
  switch (type) {
    case TTextColumnType::Bit:
      if (!ReadBit(text, flag)) return false;
      value = TValue(flag);
      return true;
    case TTextColumnType::Short:
    case TTextColumnType::Long: {
      if (!ReadInteger(text, integer)) return false;
      // Short keeps -32768..32767 and Long the 32-bit range; a larger value is refused, not
      // truncated.
      const int64_t limit = type == TTextColumnType::Short ? 32767 : 2147483647;
      if (integer > limit || integer < -limit - 1) return false;
      value = TValue(integer);
      return true;
    }
    case TTextColumnType::Currency:
      if (!ReadCurrency(text, format, number)) return false;
      value = TValue(number);
      return true;
    case TTextColumnType::Double:
      if (!ReadNumber(text, format.DecimalSymbol, number)) return false;
      value = TValue(number);
      return true;
    case TTextColumnType::Date:
    case TTextColumnType::DateTime:
      if (!ReadDateTime(text, format, number)) return false;
      value = TValue::DateTime(type == TTextColumnType::Date ? std::floor(number) : number);
      return true;
    default:
      return false;
  }
}

std::string TextValueError(std::string_view text, TTextColumnType type) {
  const char* kind = "value";
  switch (type) {
    case TTextColumnType::Bit:
      kind = "boolean value";
      break;
    case TTextColumnType::Short:
    case TTextColumnType::Long:
      kind = "integer value";
      break;
    case TTextColumnType::Currency:
    case TTextColumnType::Double:
      kind = "number";
      break;
    case TTextColumnType::Date:
      kind = "date";
      break;
    case TTextColumnType::DateTime:
      kind = "date and time";
      break;
    default:
      break;
  }
  return "'" + std::string(text) + "' is not a valid " + kind;
}

void TColumnGuess::Add(std::string_view cell, const TTextValueFormat& format) {
  // Width is measured before the emptiness check, so blank cells still widen a Text column.
  const int width = static_cast<int>(CharCount(cell));
  if (width > FWidth) FWidth = width;
  if (TrimBlanks(cell).empty()) return;
  FAnyCell = true;
  int64_t integer = 0;
  double number = 0;
  bool flag = false, symbol = false;
  // Each FAll flag starts true and only ever turns false, so a single failing cell rules its type
  // out for the whole column.
  if (FAllLong && !(ReadInteger(cell, integer) && integer >= INT32_MIN && integer <= INT32_MAX))
    FAllLong = false;
  // A currency symbol also rules out Long, so a column holding "$5" and "7" guesses Currency.
  if (FAllNumber) {
    if (!ReadCurrency(cell, format, number, &symbol))
      FAllNumber = false;
    else if (symbol)
      FAnyCurrency = true, FAllLong = false;
  }
  // A fractional serial or any ':' marks a time, so "00:00" counts as a time even though its
  // fraction is 0.
  if (FAllDate) {
    if (!ReadDateTime(cell, format, number))
      FAllDate = false;
    else if (number != std::floor(number) || cell.find(':') != std::string_view::npos)
      FAnyTime = true;
  }
  // Numeric spellings are kept out of the Bit evidence. A column of 1s and 0s therefore guesses
  // Long, and only word forms such as Yes/No keep FAllBit.
  if (FAllBit && !(ReadBit(cell, flag) && !(cell == "1" || cell == "0" || cell == "-1")))
    FAllBit = false;
}

// Types are tried from the narrowest. A column of "1" and "2.5" fails Long but passes as numbers
// and gives Double. One of "1" and "abc" fails every reader and gives Text, or Memo past 255
// characters.
TTextColumnType TColumnGuess::Type() const {
  if (!FAnyCell) return TTextColumnType::Text;
  if (FAllLong) return TTextColumnType::Long;
  if (FAllNumber) return FAnyCurrency ? TTextColumnType::Currency : TTextColumnType::Double;
  if (FAllDate) return FAnyTime ? TTextColumnType::DateTime : TTextColumnType::Date;
  if (FAllBit) return TTextColumnType::Bit;
  return FWidth > 255 ? TTextColumnType::Memo : TTextColumnType::Text;
}

}  // namespace orvane
