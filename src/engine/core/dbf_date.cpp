/*
 * Converts between day numbers (the Julian day count computed by EncodeDayNumber), date serials,
 * the eight-digit text stored in DBF fields, and text shaped by the engine locale's short date
 * format. Parsing runs through TxbScanner: ScanDate reads two or three numbers, maps them to day,
 * month and year in the order OrderOf finds in the locale format, and places two-digit years in a
 * window; ScanTime adds a fraction of a day. Formatting walks a format string one quoted part or
 * letter run at a time through AppendRun. DBFDate() hands out one shared TxbDBFDate, whose
 * DisplayFormat keeps a per-thread cache.
 */
#include "engine/core/dbf_date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/core/errors.h"
#include "engine/core/locale.h"

namespace orvane {
namespace {

constexpr const char* kShortDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
constexpr const char* kShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonthNames[] = {"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};

// A two-digit year lands in the 100 years starting this many years before the current one.
constexpr int kTwoDigitYearWindow = 50;

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Requires month in 1..12; kDays is indexed by month - 1 with no check.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int CurrentYear() {
  int year = 0, month = 0, day = 0;
  DBFDate().DecodeDay(DBFDate().Today(), year, month, day);
  return year;
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Appends the zero-padded decimal digits of a non-negative value (dates are formatted millions
// of times in a scan, so no printf here).
void AppendDigits(std::string& out, int value, int width) {
  char text[16];
  int n = 0;
  // Digits are written least significant first into text and reversed on output. Negative values
  // print as 0 and at most 15 characters are produced; for example value 7 with width 2 gives
  // "07".
  unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
  do {
    text[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && n < 15);
  while (n < width && n < 15) text[n++] = '0';
  while (n > 0) out += text[--n];
}

// The value of `count` decimal digits (already checked to be digits).
int DigitsValue(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Appends one run of a format letter (D, M or Y, count times).
void AppendRun(std::string& out, char letter, size_t count, int year, int month, int day,
               int weekDay) {
  // Runs of 4 or more give full names, 3 give short names, and 1 or 2 give digits padded to that
  // width (day 5 with "D" gives "5"). For Y, a run of 1 or 2 gives the year modulo 100 and any
  // longer run gives four digits, so "YYY" prints like "YYYY".
  switch (letter) {
    case 'D':
      if (count >= 4)
        out += kLongDayNames[weekDay - 1];
      else if (count == 3)
        out += kShortDayNames[weekDay - 1];
      else
        AppendDigits(out, day, static_cast<int>(count));
      return;
    case 'M':
      if (count >= 4)
        out += kLongMonthNames[month - 1];
      else if (count == 3)
        out += kShortMonthNames[month - 1];
      else
        AppendDigits(out, month, static_cast<int>(count));
      return;
    default:
      if (count <= 2)
        AppendDigits(out, year % 100, 2);
      else
        AppendDigits(out, year, 4);
  }
}

// The order of day, month and year in a date format, as a text such as "DMY", and the first
// character that separates two of them.
struct TxbDateOrder {
  std::string Order;
  char Separator = 0;
};

// Letters are matched case-blind and only their first appearance counts; text in quotes is
// skipped, and the separator is the first non-blank other character after a letter. For
// "dd.MM.yyyy" the result is "DMY" with '.'; a format lacking any of the three letters falls back
// to "DMY".
TxbDateOrder OrderOf(std::string_view format) {
  TxbDateOrder result;
  char quote = 0;
  for (char c : format) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    const char letter = Upper(c);
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (letter == 'D' || letter == 'M' || letter == 'Y') {
      if (result.Order.find(letter) == std::string::npos) result.Order += letter;
    } else if (result.Separator == 0 && !result.Order.empty() && c != ' ') {
      result.Separator = c;
    }
  }
  if (result.Order.size() != 3) result.Order = "DMY";
  return result;
}

class TxbScanner {
 public:
  explicit TxbScanner(std::string_view text) : FText(text) {}

  void SkipBlanks() {
    while (FPos < FText.size() && FText[FPos] == ' ') ++FPos;
  }
  bool AtEnd() {
    SkipBlanks();
    return FPos == FText.size();
  }
  // Reads 1 to 4 digits after optional blanks.
  bool Number(int& value, int& digits) {
    SkipBlanks();
    value = 0;
    digits = 0;
    // At most 4 digits are taken, so "20030" stops after 2003 and the final 0 is left for the
    // caller, which then fails its end check.
    while (FPos < FText.size() && IsDigit(FText[FPos]) && digits < 4) {
      value = value * 10 + (FText[FPos] - '0');
      ++FPos, ++digits;
    }
    return digits > 0;
  }
  // Consumes one of the two characters (after optional blanks).
  bool Char(char c, char alternative = 0) {
    SkipBlanks();
    if (FPos < FText.size() &&
        (FText[FPos] == c || (alternative != 0 && FText[FPos] == alternative))) {
      ++FPos;
      return true;
    }
    return false;
  }
  size_t Pos() const { return FPos; }
  void SetPos(size_t pos) { FPos = pos; }

 private:
  std::string_view FText;
  size_t FPos = 0;
};

bool ScanDate(TxbScanner& scanner, int32_t& dayNumber) {
  // Between numbers either the locale's DateSeparator or the separator written in the short date
  // format is accepted.
  const TxbDateOrder order = OrderOf(EngineLocale().ShortDateFormat);
  const char separator = EngineLocale().DateSeparator;
  int values[3] = {};
  int digits[3] = {};
  int count = 0;
  if (!scanner.Number(values[0], digits[0])) return false;
  count = 1;
  while (count < 3) {
    const size_t before = scanner.Pos();
    if (!scanner.Char(separator, order.Separator) ||
        !scanner.Number(values[count], digits[count])) {
      // Rewinds when a separator is not followed by a number, so a trailing separator is left
      // unread instead of being consumed.
      scanner.SetPos(before);
      break;
    }
    ++count;
  }
  if (count < 2) return false;
  std::string fields = order.Order;
  // With only two numbers the year is dropped from the order and the current year is kept, with
  // yearDigits still 4 so no windowing applies.
  if (count == 2) fields.erase(fields.find('Y'), 1);
  int year = CurrentYear(), month = 0, day = 0, yearDigits = 4;
  for (int i = 0; i < count; ++i) {
    if (fields[i] == 'D') day = values[i];
    if (fields[i] == 'M') month = values[i];
    if (fields[i] == 'Y') year = values[i], yearDigits = digits[i];
  }
  if (yearDigits <= 2) {
    // Places a year of one or two digits in the 100 years from windowStart: with a windowStart of
    // 1975, 80 becomes 1980 and 30 becomes 1930, which is below the start and so becomes 2030.
    const int windowStart = CurrentYear() - kTwoDigitYearWindow;
    year += windowStart / 100 * 100;
    if (year < windowStart) year += 100;
  }
  if (!IsValidDate(year, month, day)) return false;
  dayNumber = EncodeDayNumber(year, month, day);
  return true;
}

// h:m[:s[.fff]] -> fraction of a day.
bool ScanTime(TxbScanner& scanner, double& fraction) {
  const char separator = EngineLocale().TimeSeparator;
  int hour = 0, minute = 0, second = 0, digits = 0;
  if (!scanner.Number(hour, digits) || !scanner.Char(separator) ||
      !scanner.Number(minute, digits)) {
    return false;
  }
  double milliseconds = 0;
  if (scanner.Char(separator)) {
    if (!scanner.Number(second, digits)) return false;
    if (scanner.Char(EngineLocale().DecimalSeparator, '.')) {
      int value = 0;
      if (!scanner.Number(value, digits)) return false;
      // Scales the digits after the decimal separator to milliseconds: "5" gives 500, "25" gives
      // 250 and "1234" gives 123.4.
      milliseconds = value * std::pow(10.0, 3 - digits);
    }
  }
  if (hour > 23 || minute > 59 || second > 59 || milliseconds >= 1000) return false;
  // Noon gives 43200000 / 86400000 = 0.5.
  fraction = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + milliseconds) / 86400000.0;
  return true;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  // Years are limited to 1..9999, and February has 29 days only in Gregorian leap years.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

int32_t EncodeDayNumber(int year, int month, int day) {
  // The standard Gregorian-to-Julian-day formula; months are counted from March so that the leap
  // day falls last. 2000-01-01 gives 2451545.
  const int a = (14 - month) / 12;
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

double DateSerialFromDayNumber(int32_t dayNumber) {
  return static_cast<double>(dayNumber) - kDateSerialOffset;
}

int32_t DayNumberFromDateSerial(double serial) {
  // Truncates toward zero; a NaN, an infinity or a sum outside the int32 range yields 0.
  const double sum = std::trunc(serial + kDateSerialOffset);
  if (!std::isfinite(sum) || sum < INT32_MIN || sum > INT32_MAX) return 0;
  return static_cast<int32_t>(sum);
}

std::string FormatDayNumber(int32_t dayNumber, std::string_view format) {
  int year = 0, month = 0, day = 0;
  DBFDate().DecodeDay(dayNumber, year, month, day);
  if (year == 0) month = 1, day = 1;  // keeps names in range; the digits still show 0
  const int weekDay = year == 0 ? 1 : DBFDate().DayOfWeek(dayNumber);
  std::string result;
  result.reserve(format.size() + 8);
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    const char letter = Upper(c);
    // Quoted text is copied without its quotes; a quote that is never closed copies the rest of
    // the format.
    if (c == '\'' || c == '"') {
      const size_t close = format.find(c, i + 1);
      const size_t end = close == std::string_view::npos ? format.size() : close;
      result.append(format.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (letter == 'D' || letter == 'M' || letter == 'Y') {
      size_t count = 1;
      while (i + count < format.size() && Upper(format[i + count]) == letter) ++count;
      AppendRun(result, letter, count, year, month, day, weekDay);
      i += count;
    } else {
      // A '/' in the format stands for the locale's date separator; every other character is
      // copied as it is.
      result += c == '/' ? EngineLocale().DateSeparator : c;
      ++i;
    }
  }
  return result;
}

bool TryParseDate(std::string_view text, int32_t& dayNumber) {
  TxbScanner scanner(text);
  // The whole text must be used up, apart from trailing blanks.
  return ScanDate(scanner, dayNumber) && scanner.AtEnd();
}

bool TryParseDateTime(std::string_view text, double& serial) {
  TxbScanner scanner(text);
  int32_t dayNumber = 0;
  double fraction = 0;
  if (ScanDate(scanner, dayNumber) &&
      (scanner.AtEnd() || (ScanTime(scanner, fraction) && scanner.AtEnd()))) {
    const double date = DateSerialFromDayNumber(dayNumber);
    // For a negative date part the time fraction is subtracted, so the value moves away from zero:
    // date -1 with 06:00 gives -1.25.
    serial = date >= 0 ? date + fraction : date - fraction;
    return true;
  }
  // Falls back to reading the text as a time alone, which gives a serial between 0 and 1.
  scanner.SetPos(0);
  if (ScanTime(scanner, fraction) && scanner.AtEnd()) {
    serial = fraction;
    return true;
  }
  return false;
}

double DateTimeFromText(std::string_view text) {
  double serial = 0;
  if (!TryParseDateTime(text, serial)) {
    throw ExbTableError("'" + std::string(text) + "' is not a valid date and time");
  }
  return serial;
}

void TxbDBFDate::DecodeDay(int32_t dayNumber, int& year, int& month, int& day) const {
  if (dayNumber < kFirstDayNumber || dayNumber > kLastDayNumber) {
    year = month = day = 0;
    return;
  }
  // Inverse of EncodeDayNumber; day number 2451545 traces to b = 67, d = 99, m = 10 and decodes to
  // 2000-01-01. Out-of-range day numbers decode to 0/0/0, which callers read as no date.
  const int a = dayNumber + 32044;
  const int b = (4 * a + 3) / 146097;
  const int c = a - 146097 * b / 4;
  const int d = (4 * c + 3) / 1461;
  const int e = c - 1461 * d / 4;
  const int m = (5 * e + 2) / 153;
  day = e - (153 * m + 2) / 5 + 1;
  month = m + 3 - 12 * (m / 10);
  year = 100 * b + d - 4800 + m / 10;
}

int32_t TxbDBFDate::Today() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return EncodeDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int TxbDBFDate::DayOfWeek(int32_t dayNumber) const {
  // Day number 0 was a Monday.
  return dayNumber <= 0 ? 0 : (dayNumber + 1) % 7 + 1;
}

std::string TxbDBFDate::ToDbfText(int32_t dayNumber) const {
  // An empty date is stored as eight blanks; any other day number is written as YYYYMMDD, so
  // 2451545 gives "20000101".
  if (dayNumber <= 0) return std::string(8, ' ');
  int year = 0, month = 0, day = 0;
  DecodeDay(dayNumber, year, month, day);
  std::string text;
  AppendDigits(text, year, 4);
  AppendDigits(text, month, 2);
  AppendDigits(text, day, 2);
  return text;
}

const std::string& TxbDBFDate::DisplayFormat() const {
  // Derived once per distinct short date format and year flag.
  thread_local std::string lastSource;
  thread_local bool lastFourDigits = false;
  thread_local std::string lastFormat;
  const std::string& source = EngineLocale().ShortDateFormat;
  // The cache is reused only while both the locale's format and FFourDigitYear match the values it
  // was built from. The returned reference points at the thread-local copy, which the next call on
  // the same thread may overwrite.
  if (!lastFormat.empty() && source == lastSource && lastFourDigits == FFourDigitYear)
    return lastFormat;
  std::string format = source;
  for (char& c : format) c = Upper(c);
  const size_t firstY = format.find('Y');
  // Widens the first year run until it has four letters: "DD/MM/YY" becomes "DD/MM/YYYY".
  if (FFourDigitYear && firstY != std::string::npos) {
    while (format.find("YYYY") == std::string::npos) format.insert(firstY, 1, 'Y');
  }
  lastSource = source;
  lastFourDigits = FFourDigitYear;
  lastFormat = format;
  return lastFormat;
}

std::string TxbDBFDate::ToDisplayText(int32_t dayNumber) const {
  const std::string& format = DisplayFormat();
  // Day numbers below 1 show as blanks as wide as the format string.
  if (dayNumber < 1) return std::string(format.size(), ' ');
  return FormatDayNumber(dayNumber, format);
}

int32_t TxbDBFDate::FromText(std::string_view text) const {
  std::string_view trimmed = text;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  // Trailing blanks are ignored; an empty field or eight zeros means no date, day number 0.
  if (trimmed.empty() || trimmed == "00000000") return 0;
  bool allDigits = trimmed.size() == 8;
  for (char c : trimmed) allDigits = allDigits && IsDigit(c);
  if (allDigits) {
    const int year = DigitsValue(trimmed.substr(0, 4));
    const int month = DigitsValue(trimmed.substr(4, 2));
    const int day = DigitsValue(trimmed.substr(6, 2));
    // Eight digits that do not form a valid date give kDateSerialOffset, the day number whose date
    // serial is 0, and do not raise.
    return IsValidDate(year, month, day) ? EncodeDayNumber(year, month, day) : kDateSerialOffset;
  }
  int32_t dayNumber = 0;
  // Any other text is read in the locale's short date order and raises ExbTableError when it does
  // not parse.
  if (!TryParseDate(trimmed, dayNumber)) {
    throw ExbTableError("'" + std::string(text) + "' is not a valid date");
  }
  return dayNumber;
}

TxbDBFDate& DBFDate() {
  // Built on the first call and shared by every caller, including CurrentYear and FormatDayNumber.
  static TxbDBFDate instance;
  return instance;
}

}  // namespace orvane
