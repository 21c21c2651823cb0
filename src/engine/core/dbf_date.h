#pragma once
// Dates: day numbers, DBF date text and display text.
//
// The engine counts days as Julian day numbers (JDN): 2415019 is 30 December 1899, the day that
// the date-time values of the program count from ("date serial" 0, a double holding days since
// then, the time of day as its fraction). So day number = date serial + 2415019. Dates follow the
// proleptic Gregorian calendar for years 1 to 9999 (day numbers 1721426 to 5373484); no time_t
// is involved.
//
// A DBF date field holds the text "yyyymmdd", or eight spaces for no date; no date is day
// number 0. Display and entry use the short date format of the engine locale (locale.h).
//
// Parse failures raise ExbTableError (code 0) with "'<text>' is not a valid date" or
// "'<text>' is not a valid date and time".

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr int32_t kDateSerialOffset = 2415019;  // day number of 1899-12-30
inline constexpr int32_t kFirstDayNumber = 1721426;    // 0001-01-01
inline constexpr int32_t kLastDayNumber = 5373484;     // 9999-12-31

bool IsValidDate(int year, int month, int day);
// Requires IsValidDate(year, month, day).
int32_t EncodeDayNumber(int year, int month, int day);
double DateSerialFromDayNumber(int32_t dayNumber);
// The truncated sum of 2415019 and serial; 0 for a serial that is not finite or out of range.
int32_t DayNumberFromDateSerial(double serial);

// The date of dayNumber written with a date format: d, dd (day), ddd, dddd (day name), m, mm
// (month), mmm, mmmm (month name), yy (two-digit year), yyyy (and any run of three or more y:
// four-digit year), letters in either case; "/" writes the locale's DateSeparator; text in
// single or double quotes and every other character is copied. Day and month names are English.
std::string FormatDayNumber(int32_t dayNumber, std::string_view format);

// Reads a date written in the locale's short date format: day, month and year in the format's
// order, separated by the locale's DateSeparator (or the format's own separator); one or two
// digit day and month; a year of one or two digits is put in the 100 years that start 50 years
// before the current year; a missing year is the current year. Blanks around the text are
// ignored. False when the text is no valid date.
bool TryParseDate(std::string_view text, int32_t& dayNumber);

// Reads "date", "date time" or "time", the time as h:m[:s[.fff]] with the locale's
// TimeSeparator and DecimalSeparator, into a date serial (a time alone gives a fraction of a
// day). False when the text is neither.
bool TryParseDateTime(std::string_view text, double& serial);

// TryParseDateTime that raises ExbTableError "'<text>' is not a valid date and time".
double DateTimeFromText(std::string_view text);

// Converter between DBF date text, day numbers and display text. One instance per process
// (DBFDate()); its only state is the four-digit-year flag, true unless changed.
class TxbDBFDate {
 public:
  bool FourDigitYear() const { return FFourDigitYear; }
  void SetFourDigitYear(bool value) { FFourDigitYear = value; }
  // Day number minus date serial: 2444240 (1 January 1980) minus the serial of that day.
  int32_t DayOffset() const { return kDateSerialOffset; }

  // Year, month and day of a day number; all 0 outside 0001-01-01 .. 9999-12-31.
  void DecodeDay(int32_t dayNumber, int& year, int& month, int& day) const;
  // Day number of today's local date.
  int32_t Today() const;
  // 1 (Sunday) to 7 (Saturday); 0 for a day number of 0 or less.
  int DayOfWeek(int32_t dayNumber) const;
  // "yyyymmdd"; eight spaces for a day number of 0 or less.
  std::string ToDbfText(int32_t dayNumber) const;
  // The locale's short date format upper-cased; with the four-digit-year flag its year widened
  // to "YYYY".
  const std::string& DisplayFormat() const;
  // The date in DisplayFormat(); for a day number below 1, as many spaces as the format is long.
  std::string ToDisplayText(int32_t dayNumber) const;
  // Day number of a DBF or display text. Trailing spaces are cut; empty or "00000000" gives 0;
  // eight digits are read as yyyymmdd (an impossible date gives 2415019, date serial 0);
  // anything else is read with the short date format (TryParseDate) and raises ExbTableError
  // "'<text>' is not a valid date" when that fails.
  int32_t FromText(std::string_view text) const;

 private:
  bool FFourDigitYear = true;
};

TxbDBFDate& DBFDate();

}  // namespace orvane
