#pragma once
// Values of text tables (delimited text and HTML tables): the column types that SCHEMA.INI
// names, the reading of a cell's text as a value of its column's type, and the guessing of a
// column's type from sample cells where no description says it.
//
// Column types and the dataset fields they give:
//   Bit                       ftBoolean   "1"/"0", True/False, Yes/No, On/Off (any case), -1
//   Byte, Short, Integer      ftSmallint  whole numbers
//   Long                      ftInteger
//   Currency                  ftCurrency  a number, the currency symbol allowed before or after
//   Single, Double, Float,    ftFloat     numbers with the decimal symbol, an exponent allowed
//   Decimal, Numeric
//   Date                      ftDate      with DateTimeFormat, else the engine's short date
//   DateTime                  ftDateTime  a date, a date and a time, or a time alone
//   Text, Char                ftString    Width n (default 255)
//   Memo, LongChar            ftMemo
// Guessing, over the non-empty sample cells of a column: Long when all are whole numbers within
// 32 bits, Double when all are numbers, Currency when all are numbers and some carry the
// currency symbol, DateTime (Date when no cell has a time) when all are dates, Bit when all
// are True/False words, otherwise Text with the longest cell's width, or LongChar (memo) past
// 255 characters. A column whose sample cells are all empty is Text.
//
// An empty cell reads as null in every type; text cells keep their blanks.

#include <cstdint>
#include <string>
#include <string_view>

#include "dataset/value.h"

namespace orvane {

enum class TTextColumnType : uint8_t {
  Bit,
  Short,
  Long,
  Currency,
  Double,
  Date,
  DateTime,
  Text,
  Memo,
};

// How the cells of one file spell numbers and dates.
struct TTextValueFormat {
  char DecimalSymbol = '.';
  std::string CurrencySymbol;  // empty: none
  std::string DateTimeFormat;  // empty: the engine locale's formats (display_format.h)
};

// The type named in a ColN entry ("Long", "Text", ...; any case); false for an unknown name.
bool TextColumnTypeOfName(std::string_view name, TTextColumnType& type);
TFieldType FieldTypeOfTextColumn(TTextColumnType type);

// Reads a cell. False when the text is no value of the type (value is then undefined).
bool ReadTextValue(std::string_view text, TTextColumnType type, const TTextValueFormat& format,
                   TValue& value);
// "'x' is not a valid <kind>", the reason given for a cell that ReadTextValue refuses.
std::string TextValueError(std::string_view text, TTextColumnType type);

// Reads text with a DateTimeFormat such as "yyyy-mm-dd hh:nn:ss" or "m/d/yyyy": d, m, y runs
// are day, month and year, h, n, s runs hour, minute and second (m after h is the minute),
// every other character must match itself; one or two digits for every part but a four-digit
// year. False when the text does not follow the format.
bool ParseDateTimeWithFormat(std::string_view text, std::string_view format, double& serial);

// Accumulates the evidence of sample cells for one column.
class TColumnGuess {
 public:
  void Add(std::string_view cell, const TTextValueFormat& format);
  TTextColumnType Type() const;
  // Longest cell in characters, at least 1.
  int Width() const { return FWidth < 1 ? 1 : FWidth; }

 private:
  bool FAllLong = true;
  bool FAllNumber = true;
  bool FAllDate = true;
  bool FAllBit = true;
  bool FAnyTime = false;
  bool FAnyCurrency = false;
  bool FAnyCell = false;
  int FWidth = 0;
};

}  // namespace orvane
