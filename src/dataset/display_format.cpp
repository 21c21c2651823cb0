/*
 * Turns doubles and date-time serials into texts and reads texts back, using the engine locale's
 * separators and short date format. Numbers go through a TDecimal of 15 significant digits:
 * ToDecimal builds it, RoundDecimal cuts it to the wanted decimals and SplitDecimal divides it at
 * the point. FormatFloat first tries FormatPlainFloat, which writes the shortest round-trip
 * digits, and falls back to that decimal path. Date-times are decoded once by DecodeSerial into
 * TDateParts, and TDateTimeWriter walks the format, writing runs of letters as tokens and
 * remembering the last token so that m after h means minutes. The readers only trim, normalise the
 * separator and then call from_chars or the dbf_date parsers.
 */
#include "dataset/display_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/dbf_date.h"
#include "engine/core/locale.h"

namespace orvane {
namespace {

constexpr int kPrecision = 15;  // significant digits of a double that texts carry
constexpr double kMsPerDay = 86400000.0;

// Indexed by DayOfWeek - 1 with Sunday first; a DayOfWeek of 0 (date not decoded) writes no name.
constexpr const char* kShortDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
// Indexed by Month - 1; a Month of 0 writes no name.
constexpr const char* kShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonthNames[] = {"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};

// The decimal digits of a finite, non-negative value: Digits holds kPrecision significant
// digits (fewer after rounding) and the decimal point sits after PointPos of them (PointPos
// may be negative or beyond the digits).
struct TDecimal {
  std::string Digits;
  int PointPos = 0;
};

TDecimal ToDecimal(double value) {
  TDecimal d;
  // Zero is set apart because it has no leading nonzero digit for the scientific form.
  if (value == 0) {
    d.Digits = "0";
    d.PointPos = 1;
    return d;
  }
  // Grids format a number per cell, so the digits come from to_chars rather than printf.
  char text[40];
  // Scientific form with 14 decimals gives exactly 15 significant digits: 2.675 becomes
  // "2.67500000000000e+00", so Digits takes the first digit and the 14 after the point
  // ("267500000000000") and PointPos is the exponent plus one, here 1.
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, kPrecision - 1);
  const std::string_view s(text, static_cast<size_t>(result.ptr - text));
  const size_t e = s.find('e');
  d.Digits += s[0];
  d.Digits.append(s.substr(2, e - 2));
  int exponent = 0;
  const char* first = s.data() + e + 1;
  // from_chars takes no leading '+', so it is skipped; a negative exponent keeps its '-'.
  if (*first == '+') ++first;
  std::from_chars(first, result.ptr, exponent);
  d.PointPos = exponent + 1;
  return d;
}

// Keeps the digits up to `decimals` places after the point, rounding half away from zero.
void RoundDecimal(TDecimal& d, int decimals) {
  // keep is the count of digits that remain; when the digits already end within decimals places
  // nothing is cut. keep < 0 means the first digit lies at least two places past the last kept
  // one, so the value rounds to zero.
  const int keep = d.PointPos + decimals;
  if (keep >= static_cast<int>(d.Digits.size())) return;
  if (keep < 0) {
    d.Digits = "0";
    d.PointPos = 1;
    return;
  }
  // Only the first dropped digit decides. Carrying through nines can add a digit in front: 9.996
  // to 2 decimals keeps "999", carries to "000", then becomes "1000" with PointPos 2, i.e. 10.00.
  const bool up = d.Digits[keep] >= '5';
  d.Digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.Digits[i] == '9') d.Digits[i--] = '0';
    if (i >= 0) {
      ++d.Digits[i];
    } else {
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.PointPos;
    }
  }
  // keep == 0 without rounding up leaves no digits, as 0.004 to 2 decimals does; 0.006 instead
  // rounds up to "1" with PointPos -1, i.e. 0.01.
  if (d.Digits.empty()) {
    d.Digits = "0";
    d.PointPos = 1;
  }
}

bool IsZero(const TDecimal& d) {
  return d.Digits.find_first_not_of('0') == std::string::npos;
}

// The integer digits (without leading zeros, "" for zero) and the fraction digits.
void SplitDecimal(const TDecimal& d, std::string& integer, std::string& fraction) {
  integer.clear();
  fraction.clear();
  const int n = static_cast<int>(d.Digits.size());
  // Positions past the digits are integer zeros and negative positions are leading fraction zeros:
  // Digits "15" with PointPos -1 gives integer "" and fraction "015", i.e. 0.0015. Fraction
  // trailing zeros are kept for the caller to trim.
  for (int i = 0; i < d.PointPos; ++i) integer += i < n ? d.Digits[i] : '0';
  for (int i = d.PointPos; i < n; ++i) fraction += i < 0 ? '0' : d.Digits[i];
  const size_t first = integer.find_first_not_of('0');
  integer.erase(0, first == std::string::npos ? integer.size() : first);
}

bool IsPlaceholder(char c) {
  return c == '#' || c == '0' || c == '.';
}

// Copies literal format text, dropping the quotes around quoted parts.
void AppendLiteral(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      // An unclosed quote copies the rest of the text.
      const size_t end = text.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? text.size() : end;
      out.append(text.substr(i + 1, stop - i - 1));
      i = stop;
    } else {
      out += c;
    }
  }
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

void AppendNumber(std::string& out, int value, int width) {
  std::string digits = std::to_string(value);
  // Pads with leading zeros up to width; longer numbers are written in full.
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

struct TDateParts {
  int Year = 0, Month = 0, Day = 0, DayOfWeek = 0;
  int Hour = 0, Minute = 0, Second = 0, Ms = 0;
};

TDateParts DecodeSerial(double serial) {
  TDateParts p;
  // Non-finite serials give all-zero parts. Day parts of magnitude 1e7 or more are not decoded,
  // leaving Year, Month, Day and DayOfWeek at 0.
  if (!std::isfinite(serial)) return p;
  const double datePart = std::trunc(serial);
  if (std::fabs(datePart) < 1e7) {
    const int32_t dayNumber = kDateSerialOffset + static_cast<int32_t>(datePart);
    DBFDate().DecodeDay(dayNumber, p.Year, p.Month, p.Day);
    p.DayOfWeek = DBFDate().DayOfWeek(dayNumber);
  }
  // The time comes from the magnitude of the fraction, so negative serials still give a time: a
  // fraction of 0.75 is 64800000 ms, 18:00:00.000. A value that rounds up to a whole day is
  // clamped to 23:59:59.999 so the hour never reaches 24.
  long long ms = std::llround(std::fabs(serial - datePart) * kMsPerDay);
  if (ms >= static_cast<long long>(kMsPerDay)) ms = static_cast<long long>(kMsPerDay) - 1;
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.Ms = static_cast<int>(ms % 1000);
  return p;
}

// ASCII only, so format letters match in either case.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

class TDateTimeWriter {
 public:
  TDateTimeWriter(double serial, std::string& out)
      : FParts(DecodeSerial(serial)),
        FHasTime(FParts.Hour != 0 || FParts.Minute != 0 || FParts.Second != 0),
        FOut(out) {}

  void Write(std::string_view format) {
    size_t i = 0;
    while (i < format.size()) {
      const char c = Lower(format[i]);
      if (c == '\'' || c == '"') {
        // The closing quote is searched with the original character and i steps past it; an
        // unclosed quote takes the rest of the format.
        const size_t end = format.find(format[i], i + 1);
        const size_t stop = end == std::string_view::npos ? format.size() : end;
        FOut.append(format.substr(i + 1, stop - i - 1));
        i = stop + 1;
        continue;
      }
      size_t n = 1;
      while (i + n < format.size() && Lower(format[i + n]) == c) ++n;
      if (!WriteToken(c, static_cast<int>(n))) {
        // A character that is no format letter is consumed alone, so each of several separators in
        // a row is translated.
        n = 1;
        if (c == '/') {
          FOut += EngineLocale().DateSeparator;
        } else if (c == ':') {
          FOut += EngineLocale().TimeSeparator;
        } else {
          FOut += format[i];
        }
      }
      i += n;
    }
  }

 private:
  // Writes a run of n letters c; false when c is no format letter.
  bool WriteToken(char c, int n) {
    // FLastToken lets m or mm write minutes only when the letter token just before was an hour;
    // any other letter token in between ends that.
    const char previous = FLastToken;
    const bool afterHour = previous == 'h';
    FLastToken = c;
    switch (c) {
      case 'd':
        if (n <= 2) AppendNumber(FOut, FParts.Day, n);
        if (n >= 3 && FParts.DayOfWeek > 0) {
          FOut += (n == 3 ? kShortDayNames : kLongDayNames)[FParts.DayOfWeek - 1];
        }
        return true;
      case 'm':
        if (afterHour && n <= 2) {
          AppendNumber(FOut, FParts.Minute, n);
        } else if (n <= 2) {
          AppendNumber(FOut, FParts.Month, n);
        } else if (FParts.Month > 0) {
          FOut += (n == 3 ? kShortMonthNames : kLongMonthNames)[FParts.Month - 1];
        }
        return true;
      case 'y':
        // Two or fewer y write the year modulo 100 padded to 2 digits; more write it padded to 4.
        AppendNumber(FOut, n <= 2 ? FParts.Year % 100 : FParts.Year, n <= 2 ? 2 : 4);
        return true;
      case 'h':
        AppendNumber(FOut, FParts.Hour, std::min(n, 2));
        return true;
      case 'n':
        AppendNumber(FOut, FParts.Minute, std::min(n, 2));
        return true;
      case 's':
        AppendNumber(FOut, FParts.Second, std::min(n, 2));
        return true;
      case 'z':
        // zzz pads to three digits; z and zz write the milliseconds unpadded.
        AppendNumber(FOut, FParts.Ms, n >= 3 ? 3 : 1);
        return true;
      case 'c':
        // c and t write through Write recursively, so separators and the minute rule apply inside
        // them too, and FLastToken is left at the last token they wrote.
        Write(EngineLocale().ShortDateFormat);
        if (FHasTime) {
          FOut += ' ';
          Write(kLongTimeFormat);
        }
        return true;
      case 't':
        Write(n == 1 ? kShortTimeFormat : kLongTimeFormat);
        return true;
      default:
        FLastToken = previous;  // separators and literals keep "m after h" working
        return false;
    }
  }

  TDateParts FParts;
  bool FHasTime;
  std::string& FOut;
  char FLastToken = 0;
};

}  // namespace

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  TDecimal d = ToDecimal(std::fabs(value));
  while (d.Digits.size() > 1 && d.Digits.back() == '0') d.Digits.pop_back();
  std::string out = value < 0 ? "-" : "";
  // 1.5e20 has Digits "15", PointPos 21 and exponent 20, giving "1.5E20". A value such as 0.00012
  // (exponent -4) stays plain and is split into "" and "00012", written "0.00012".
  const int exponent = d.PointPos - 1;
  const char separator = EngineLocale().DecimalSeparator;
  if (exponent >= kPrecision || exponent < -5) {
    out += d.Digits[0];
    if (d.Digits.size() > 1) {
      out += separator;
      out.append(d.Digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
    return out;
  }
  std::string integer, fraction;
  SplitDecimal(d, integer, fraction);
  out += integer.empty() ? "0" : integer;
  if (!fraction.empty()) {
    out += separator;
    out += fraction;
  }
  return out == "-0" ? "0" : out;
}

// The common case of FormatFloat without the decimal machinery: a pattern of '#', '0' and
// one '.' only, and a value whose shortest decimal form (which round-trips) has at most 15
// significant digits and no more fraction digits than the pattern shows, so that neither the
// 15-digit rounding nor the pattern's rounding changes a digit. False when it does not apply.
bool FormatPlainFloat(std::string_view pattern, size_t intZeros, size_t fracZeros, size_t fracMax,
                      double value, std::string& out) {
  if (pattern.find_first_not_of("#0.") != std::string_view::npos) return false;
  char buffer[64];
  // to_chars without a format gives the shortest text that reads back to the same double; texts
  // with an exponent, inf or nan are left to the general path.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value));
  if (ec != std::errc()) return false;
  const std::string_view text(buffer, static_cast<size_t>(end - buffer));
  if (text.find_first_of("eEn") != std::string_view::npos) return false;  // exponent, inf, nan
  const size_t point = text.find('.');
  std::string_view integer = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // More fraction digits than the pattern shows would need rounding, which this path does not do:
  // 2.675 with "0.00" returns false.
  if (fraction.size() > fracMax) return false;
  while (!integer.empty() && integer.front() == '0') integer.remove_prefix(1);
  size_t significant = integer.size() + fraction.size();
  // Without integer digits, leading fraction zeros are not significant: "0.00012" counts 2.
  if (integer.empty()) {
    const size_t firstDigit = fraction.find_first_not_of('0');
    significant = firstDigit == std::string_view::npos ? 0 : fraction.size() - firstDigit;
  }
  if (significant > kPrecision) return false;
  const bool zero = integer.empty() && fraction.find_first_not_of('0') == std::string_view::npos;
  out.clear();
  if (value < 0 && !zero) out += '-';
  if (integer.size() < intZeros) out.append(intZeros - integer.size(), '0');
  out += integer;
  std::string_view digits = fraction;
  while (digits.size() > fracZeros && digits.back() == '0') digits.remove_suffix(1);
  if (!digits.empty() || fracZeros > 0) {
    out += EngineLocale().DecimalSeparator;
    out += digits;
    if (digits.size() < fracZeros) out.append(fracZeros - digits.size(), '0');
  }
  return true;
}

std::string FormatFloat(std::string_view format, double value) {
  size_t first = 0;
  // Steps over quoted text so that placeholders inside quotes stay literal; a format with no
  // placeholder uses the general format.
  while (first < format.size() && !IsPlaceholder(format[first])) {
    if (format[first] == '\'' || format[first] == '"') {
      const size_t end = format.find(format[first], first + 1);
      first = end == std::string_view::npos ? format.size() : end;
    }
    ++first;
  }
  if (first >= format.size()) return FloatToText(value);
  size_t last = first;
  while (last < format.size() && IsPlaceholder(format[last])) ++last;
  const std::string_view pattern = format.substr(first, last - first);

  const size_t point = pattern.find('.');
  const std::string_view intPart = pattern.substr(0, point);
  const std::string_view fracPart =
      point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);
  // Integer '#' need no count since all integer digits are written; fracMax counts every
  // placeholder after the first '.' except further points.
  const size_t intZeros = std::count(intPart.begin(), intPart.end(), '0');
  const size_t fracZeros = std::count(fracPart.begin(), fracPart.end(), '0');
  const size_t fracMax = fracPart.size() - std::count(fracPart.begin(), fracPart.end(), '.');

  if (!std::isfinite(value)) return FloatToText(value);
  std::string plain;
  // The shortest-digits path applies only when the format is the bare pattern with no literal
  // text.
  if (first == 0 && last == format.size() &&
      FormatPlainFloat(pattern, intZeros, fracZeros, fracMax, value, plain))
    return plain;
  TDecimal d = ToDecimal(std::fabs(value));
  // 2.675 with "0.00" misses the plain path; ToDecimal gives "267500000000000" with PointPos 1,
  // rounding to 2 decimals gives "268", split into "2" and "68", so "2.68".
  RoundDecimal(d, static_cast<int>(fracMax));
  std::string integer, fraction;
  SplitDecimal(d, integer, fraction);
  if (integer.size() < intZeros) integer.insert(0, intZeros - integer.size(), '0');
  fraction.resize(std::min(fraction.size(), fracMax));
  if (fraction.size() < fracZeros) fraction.append(fracZeros - fraction.size(), '0');
  while (fraction.size() > fracZeros && fraction.back() == '0') fraction.pop_back();

  // The sign follows the rounded digits, so -0.004 with "0.00" gives "0.00" without a minus.
  std::string out = value < 0 && !IsZero(d) ? "-" : "";
  AppendLiteral(out, format.substr(0, first));
  out += integer;
  if (!fraction.empty()) {
    out += EngineLocale().DecimalSeparator;
    out += fraction;
  }
  AppendLiteral(out, format.substr(last));
  return out;
}

bool TryTextToFloat(std::string_view text, double& value) {
  text = Trim(text);
  std::string plain(text);
  const char separator = EngineLocale().DecimalSeparator;
  // Any '.' that is not the locale's separator fails; when the separator is '.', the first branch
  // takes it.
  for (char& c : plain) {
    if (c == separator) {
      c = '.';
    } else if (c == '.') {
      return false;  // a point that is not the locale's separator
    }
  }
  // from_chars takes no leading '+', so it is skipped; a text of only "+" or blanks fails.
  size_t start = !plain.empty() && plain[0] == '+' ? 1 : 0;
  if (start >= plain.size()) return false;
  const char* begin = plain.data() + start;
  const char* end = plain.data() + plain.size();
  const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  // Trailing characters fail, and so does a value out of the double's range, which from_chars
  // reports as an error.
  return ec == std::errc() && ptr == end;
}

bool TryTextToInteger(std::string_view text, int64_t& value) {
  text = Trim(text);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Values beyond the int64_t range fail through from_chars' error.
  return ec == std::errc() && ptr == text.data() + text.size();
}

std::string FormatDateTime(std::string_view format, double serial) {
  std::string out;
  // An empty format is written as "c".
  TDateTimeWriter(serial, out).Write(format.empty() ? "c" : format);
  return out;
}

std::string DateToText(double serial) {
  return FormatDateTime(EngineLocale().ShortDateFormat, serial);
}

std::string TimeToText(double serial) {
  return FormatDateTime(kLongTimeFormat, serial);
}

std::string DateTimeToText(double serial) {
  return FormatDateTime("c", serial);
}

bool TryTextToDate(std::string_view text, double& serial) {
  int32_t dayNumber = 0;
  if (!TryParseDate(text, dayNumber)) return false;
  serial = DateSerialFromDayNumber(dayNumber);
  return true;
}

bool TryTextToTime(std::string_view text, double& serial) {
  double value = 0;
  // Only results in [0, 1), which carry no whole days, count as times.
  if (!TryParseDateTime(text, value) || value < 0 || value >= 1) return false;
  serial = value;
  return true;
}

bool TryTextToDateTime(std::string_view text, double& serial) {
  return TryParseDateTime(text, serial);
}

}  // namespace orvane
