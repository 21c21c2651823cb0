#pragma once
// Texts of numbers and date-times as fields show and accept them, written and read with the
// engine locale (engine/core/locale.h: decimal separator, short date format, date and time
// separators). Nothing here raises; the Try... readers answer false for text they cannot read.
//
// Number formats (FormatFloat), as display and edit formats of numeric fields use them:
//   0   a digit that is always written (leading zeros before the point, trailing after it);
//   #   a digit written only when significant; after the point it allows one more decimal;
//   .   the place of the decimal separator (written as the locale's separator);
//   text before the first and after the last placeholder, quoted ('..' or "..") or not, is
//   copied as it is. The value is rounded half away from zero to the number of decimal
//   placeholders after taking it to 15 significant digits, so 2.675 with "0.00" gives "2.68".
//   All integer digits are written. A zero with no '0' placeholder gives "" and 0.5 with
//   "#.##" gives ".5". Thousands grouping, sections and exponents are not supported.
//
// Date-time formats (FormatDateTime), letters in either case:
//   d dd ddd dddd   day, two-digit day, short and long English day name;
//   m mm mmm mmmm   month likewise; right after an hour (h, hh) m and mm are minutes;
//   yy yyyy         two- and four-digit year (three or more y: four digits);
//   h hh n nn s ss  hour, minute, second, unpadded and two-digit; z zzz milliseconds;
//   c               short date, then a blank and the long time unless hours, minutes and
//                   seconds are all 0;
//   t tt            short and long time;
//   /  :            the locale's date and time separators;
//   quoted text and every other character are copied.
// The engine locale has no time formats; times are written "hh:nn" (short) and "hh:nn:ss"
// (long), with the locale's time separator.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr const char* kShortTimeFormat = "hh:nn";
inline constexpr const char* kLongTimeFormat = "hh:nn:ss";

// General format: up to 15 significant digits without trailing zeros, the locale's decimal
// separator; exponent form ("1.5E20", "1E-7") when the decimal exponent is 15 or more or below
// -5. Not-a-number and infinities give "NAN", "INF" and "-INF".
std::string FloatToText(double value);
std::string FormatFloat(std::string_view format, double value);

// A decimal number with an optional sign, the locale's decimal separator and an optional
// exponent; blanks around it are ignored.
bool TryTextToFloat(std::string_view text, double& value);
// Optional sign and decimal digits; blanks around them are ignored.
bool TryTextToInteger(std::string_view text, int64_t& value);

std::string FormatDateTime(std::string_view format, double serial);
std::string DateToText(double serial);      // the short date format
std::string TimeToText(double serial);      // the long time format
std::string DateTimeToText(double serial);  // format "c"; also the format of an empty format

// Readers of texts in the locale's formats (dbf_date.h: TryParseDate, TryParseDateTime):
// a date; a time of day (no date part); a date with an optional time, or a time alone.
bool TryTextToDate(std::string_view text, double& serial);
bool TryTextToTime(std::string_view text, double& serial);
bool TryTextToDateTime(std::string_view text, double& serial);

}  // namespace orvane
