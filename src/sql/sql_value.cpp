/*
 * Converts between the fields of a DBF table, seen through the dataset, and SQLite values.
 * DescribeColumn classifies a field once into a TSqlColumn. ReadColumn uses that description to
 * turn the active record's field into a TSqlValue, reading N and F digits straight from the record
 * image when it can. WriteColumn checks a TSqlValue against the field's type and size before
 * storing it through the field. Dates travel as text and are turned into date serials and back by
 * the functions at the end, which reading and writing share.
 */
#include "sql/sql_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "dataset/field.h"
#include "dataset/xb_table.h"
#include "engine/core/dbf_date.h"
#include "sql/handler_services.h"

namespace orvane {
namespace {

// A date serial counts days, and its fraction is the part of a day.
constexpr double kSecondsPerDay = 86400.0;

int Utf8Length(const std::string& text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Up to 15 significant digits with no trailing zeros: 2.5 gives "2.5" and 1e20 gives "1e+20".
std::string NumberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// For Type 'N', Length 5 and Decimals 2 the message ends "does not fit in field NAME N(5,2)";
// other types show only the length.
[[noreturn]] void DoesNotFit(const TSqlColumn& column, const std::string& value) {
  std::string type(1, column.Type);
  type += "(" + std::to_string(column.Length);
  if (column.Type == 'N' || column.Type == 'F') type += "," + std::to_string(column.Decimals);
  throw ESqlError(value + " does not fit in field " + column.Name + " " + type + ")");
}

// The number a value stands for in a numeric column; text must read as a number.
double NumberOf(const TSqlColumn& column, const TSqlValue& value) {
  switch (value.Kind) {
    case TSqlValueKind::Integer:
      return static_cast<double>(value.Integer);
    case TSqlValueKind::Real:
      return value.Real;
    default: {
      // Text and blob bytes must read entirely as a number, with trailing spaces allowed: "12.5 "
      // passes, while "12x" and "" are refused. An empty or out-of-range text makes stod throw,
      // which leaves used at 0.
      double number = 0;
      size_t used = 0;
      try {
        number = std::stod(value.Bytes, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      while (used < value.Bytes.size() && value.Bytes[used] == ' ') ++used;
      if (used == 0 || used != value.Bytes.size())
        throw ESqlError("'" + value.Bytes + "' is no number for field " + column.Name);
      return number;
    }
  }
}

// Prints the number with the field's decimals and compares the character count, sign included, to
// the length. In N(6,2), 123.456 prints as "123.46" (6, fits) and 1234.5 as "1234.50" (7,
// refused). snprintf returns the full length even when the buffer truncates, so a huge value is
// still refused.
bool NumberFits(double value, int length, int decimals) {
  if (!std::isfinite(value)) return false;
  char text[400];
  const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return n > 0 && n <= length;
}

void WriteNumber(const TSqlColumn& column, TField& field, const TSqlValue& value) {
  const double number = NumberOf(column, value);
  if (column.Type == 'N' || column.Type == 'F') {
    if (!NumberFits(number, column.Length, column.Decimals)) DoesNotFit(column, NumberText(number));
  } else if (column.Type == 'I') {
    if (number != std::trunc(number) || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max())
      DoesNotFit(column, NumberText(number));
  }
  // A whole number below 9e15 stays inside the range where a double holds integers exactly, so it
  // is stored as an int64; anything else goes in as a double.
  if (column.Class == TSqlColumnClass::Integer && number == std::trunc(number) &&
      std::fabs(number) < 9e15)
    field.SetValue(TValue(static_cast<int64_t>(number)));
  else
    field.SetValue(TValue(number));
}

void WriteDate(const TSqlColumn& column, TField& field, const TSqlValue& value) {
  double serial = 0;
  // Only text is accepted: a number given for a date field is refused, even when it could be a
  // serial.
  if (value.Kind != TSqlValueKind::Text || !ParseSqlDateTime(value.Bytes, serial)) {
    const std::string shown =
        value.Kind == TSqlValueKind::Text ? "'" + value.Bytes + "'" : std::string("the value");
    throw ESqlError(
        shown + " is no date for field " + column.Name +
        (column.Class == TSqlColumnClass::Date ? " ('yyyy-mm-dd')" : " ('yyyy-mm-dd hh:mm:ss')"));
  }
  // Truncating toward zero keeps the day for negative serials too, because ParseSqlDateTime
  // subtracts the time from them.
  if (column.Class == TSqlColumnClass::Date) serial = std::trunc(serial);
  field.SetValue(TValue::DateTime(serial));
}

// A C field reads as text also when empty (xBase programs see blanks); a memo without a block
// has no value.
TSqlValue TextOrNull(const TSqlColumn& column, const TValue& value) {
  if (value.IsNull()) return column.Type == 'M' ? TSqlValue() : TSqlValue::OfText(std::string());
  return TSqlValue::OfText(value.Text());
}

// The dataset reads a blank N or F field as 0 and a blank logical as false; SQL needs NULL.
bool BlankInRecord(TxbTable& table, const TSqlColumn& column) {
  const std::string raw = table.GetFieldRaw(column.Name);
  // Spaces and '?' both count as blank, and an empty raw text counts as blank as well.
  for (char c : raw)
    if (c != ' ' && c != '?') return false;
  return true;
}

// Returns the value of count decimal digits starting at at, or -1 when the text is too short or a
// non-digit occurs: ("2x", 0, 2) gives -1.
int DigitsAt(const std::string& text, size_t at, size_t count) {
  if (at + count > text.size()) return -1;
  int n = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

// An N or F field straight from its text in the record image: blank is NULL, and the number
// needs no trip through the dataset's value cell. False when the text is no plain number
// (another program's overflow mark "***" ...): the dataset then reads it.
bool ReadNumberText(TxbTable& table, const TSqlColumn& column, TSqlValue& out) {
  const uint8_t* image = table.CurrentRecordImage();
  // Fields longer than 40 are left to the dataset, so the digits plus the terminator fit the
  // 48-byte buffer.
  if (image == nullptr || column.Length <= 0 || column.Length > 40) return false;
  char text[48];
  int n = 0;
  for (int i = 0; i < column.Length; ++i) {
    const char c = static_cast<char>(image[column.Offset + i]);
    // Every space is dropped, leading or inner: " 12.50" reads as "12.50".
    if (c != ' ') text[n++] = c;
  }
  text[n] = 0;
  if (n == 0) {
    out = TSqlValue();
    return true;
  }
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  // strtod must use every kept character and give a finite number; "***" stops at its first
  // character, so the dataset reads the field instead.
  if (end != text + n || !std::isfinite(number)) return false;
  // The 9.2e18 bound keeps the cast below the int64 maximum of about 9.22e18.
  if (column.Class == TSqlColumnClass::Integer && number == std::trunc(number) &&
      std::fabs(number) < 9.2e18)
    out = TSqlValue::OfInteger(static_cast<int64_t>(number));
  else
    out = TSqlValue::OfReal(number);
  return true;
}

}  // namespace

TSqlColumn DescribeColumn(TxbTable& table, const TField& field) {
  TSqlColumn c;
  c.Name = field.FieldName();
  c.Type = table.FieldTypeByName(c.Name);
  c.Length = table.FieldLengthByName(c.Name);
  c.Decimals = table.FieldDecimalsByName(c.Name);
  c.Nullable = table.IsNullableField(c.Name);
  c.FieldIndex = field.Index();
  // Numbers are read straight from their text, except where a null flag may say there is none.
  if ((c.Type == 'N' || c.Type == 'F') && !c.Nullable) c.Offset = FieldOffsetInRecord(table, field);
  switch (field.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
      c.Class = TSqlColumnClass::Integer;
      break;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftCurrency:
      // A float-typed N or F field without decimals reads as INTEGER: N(5,0) holding "  123" gives
      // 123.
      c.Class = (c.Type == 'N' || c.Type == 'F') && c.Decimals == 0 ? TSqlColumnClass::Integer
                                                                    : TSqlColumnClass::Real;
      break;
    case TFieldType::ftBoolean:
      c.Class = TSqlColumnClass::Logical;
      break;
    case TFieldType::ftDate:
      c.Class = TSqlColumnClass::Date;
      break;
    case TFieldType::ftDateTime:
    case TFieldType::ftTime:
      c.Class = TSqlColumnClass::DateTime;
      break;
    case TFieldType::ftBlob:
      c.Class = TSqlColumnClass::Blob;
      break;
    default:
      c.Class = TSqlColumnClass::Text;
      break;
  }
  return c;
}

const char* DeclaredType(TSqlColumnClass columnClass) {
  switch (columnClass) {
    case TSqlColumnClass::Integer:
      return "INTEGER";
    case TSqlColumnClass::Real:
      return "REAL";
    case TSqlColumnClass::Date:
      return "DATE";
    case TSqlColumnClass::DateTime:
      return "DATETIME";
    case TSqlColumnClass::Logical:
      return "BOOLEAN";
    case TSqlColumnClass::Blob:
      return "BLOB";
    case TSqlColumnClass::Text:
      break;
  }
  return "TEXT";
}

TSqlValue ReadColumn(TxbTable& table, const TSqlColumn& column) {
  TSqlValue direct;
  // When the direct read declines (overflow marks and the like), the dataset's value is used
  // instead.
  if (column.Offset >= 0 && ReadNumberText(table, column, direct)) return direct;
  TField& field = table.Fields(column.FieldIndex);
  // Text is handled before the null check, so a blank C field reads as '' rather than NULL.
  if (column.Class == TSqlColumnClass::Text) return TextOrNull(column, field.Value());
  const TValue value = field.Value();
  if (value.IsNull()) return TSqlValue();
  const bool textNumber = column.Type == 'N' || column.Type == 'F';
  // The raw record is read only when the dataset shows 0 for N or F, or for any logical, since a
  // blank field and a real 0 or false look alike there.
  if ((textNumber && value.AsFloat() == 0) || column.Type == 'L')
    if (BlankInRecord(table, column)) return TSqlValue();
  switch (column.Class) {
    case TSqlColumnClass::Integer: {
      const double number = value.AsFloat();
      if (number == std::trunc(number) && std::fabs(number) < 9.2e18)
        return TSqlValue::OfInteger(static_cast<int64_t>(number));
      return TSqlValue::OfReal(number);
    }
    case TSqlColumnClass::Real:
      return TSqlValue::OfReal(value.AsFloat());
    case TSqlColumnClass::Date:
      return TSqlValue::OfText(SqlDateText(value.AsDateTime()));
    case TSqlColumnClass::DateTime:
      return TSqlValue::OfText(SqlDateTimeText(value.AsDateTime()));
    case TSqlColumnClass::Logical:
      return TSqlValue::OfInteger(value.AsBoolean() ? 1 : 0);
    case TSqlColumnClass::Blob:
      return TSqlValue::OfBlob(value.Text());
    case TSqlColumnClass::Text:
      break;
  }
  return TSqlValue();
}

void WriteColumn(const TSqlColumn& column, TField& field, const TSqlValue& value) {
  // NULL clears the field whatever its class.
  if (value.IsNull()) {
    field.Clear();
    return;
  }
  switch (column.Class) {
    case TSqlColumnClass::Text: {
      // Numbers become text in text fields: 7 gives "7" and 2.5 gives "2.5".
      const std::string text = value.Kind == TSqlValueKind::Integer ? std::to_string(value.Integer)
                               : value.Kind == TSqlValueKind::Real  ? NumberText(value.Real)
                                                                    : value.Bytes;
      // The length counts code points and memos have no limit: 'héllo' is 6 bytes but fits C(5).
      if (column.Type != 'M' && column.Length > 0 && Utf8Length(text) > column.Length)
        DoesNotFit(column, "'" + text + "'");
      field.SetValue(TValue(text));
      return;
    }
    case TSqlColumnClass::Integer:
    case TSqlColumnClass::Real:
      WriteNumber(column, field, value);
      return;
    case TSqlColumnClass::Date:
    case TSqlColumnClass::DateTime:
      WriteDate(column, field, value);
      return;
    case TSqlColumnClass::Logical:
      // Any number or numeric text: 0 gives false, while 2 or '1' give true; other text raises an
      // error.
      field.SetValue(TValue(NumberOf(column, value) != 0));
      return;
    case TSqlColumnClass::Blob:
      field.SetValue(TValue(value.Bytes));
      return;
  }
}

std::string SqlDateText(double serial) {
  // The time part is dropped before the serial becomes a day number, and days outside the
  // supported range produce the empty text.
  const int32_t day = DayNumberFromDateSerial(std::trunc(serial));
  if (day < kFirstDayNumber || day > kLastDayNumber) return std::string();
  return FormatDayNumber(day, "yyyy-mm-dd");
}

// Date serials before 1899-12-30 are negative and their fraction still adds time: -1.25 is
// 1899-12-29 06:00.
std::string SqlDateTimeText(double serial) {
  double days = std::trunc(serial);
  // Rounded to the second, so that 23:59:59.6 becomes the next day's midnight.
  double seconds = std::round(std::fabs(serial - days) * kSecondsPerDay);
  if (seconds >= kSecondsPerDay) {
    seconds -= kSecondsPerDay;
    days += 1;  // the next calendar day, also for negative serials
  }
  std::string text = SqlDateText(days);
  if (text.empty()) return text;
  const auto inDay = static_cast<int>(seconds);
  char time[48];
  // 45296 seconds gives 45296/3600 = 12, 45296/60 % 60 = 34 and 45296 % 60 = 56, so the text is "
  // 12:34:56".
  std::snprintf(time, sizeof time, " %02d:%02d:%02d", inDay / 3600, inDay / 60 % 60, inDay % 60);
  return text + time;
}

bool ParseSqlDateTime(const std::string& text, double& serial) {
  // Fixed positions: year 0-3, '-' at 4, month 5-6, '-' at 7, day 8-9. Text shorter than 10 fails
  // the day's DigitsAt before text[4] is read, and year 0 is refused.
  const int year = DigitsAt(text, 0, 4), month = DigitsAt(text, 5, 2), day = DigitsAt(text, 8, 2);
  if (year < 1 || month < 0 || day < 0 || text[4] != '-' || text[7] != '-' ||
      !IsValidDate(year, month, day))
    return false;
  serial = DateSerialFromDayNumber(EncodeDayNumber(year, month, day));
  if (text.size() == 10) return true;
  // Then ' ' or 'T' at 10, hour at 11-12, ':' at 13 and minute at 14-15; a text shorter than 16
  // makes DigitsAt return -1.
  if (text[10] != ' ' && text[10] != 'T') return false;
  const int hour = DigitsAt(text, 11, 2), minute = DigitsAt(text, 14, 2);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || text[13] != ':') return false;
  double second = 0;
  // Seconds need ':' at 16 and two digits at 17; stod then reads the rest, fraction included
  // (":07.5" gives 7.5), and must use all of it.
  if (text.size() > 16) {
    if (text[16] != ':' || DigitsAt(text, 17, 2) < 0) return false;
    size_t used = 0;
    try {
      second = std::stod(text.substr(17), &used);
    } catch (const std::exception&) {
      return false;
    }
    if (17 + used != text.size() || second >= 60) return false;
  } else if (text.size() != 16) {
    return false;
  }
  // 06:00 gives 21600 / 86400 = 0.25 of a day.
  const double time = (hour * 3600 + minute * 60 + second) / kSecondsPerDay;
  serial += serial < 0 ? -time : time;
  return true;
}

}  // namespace orvane
