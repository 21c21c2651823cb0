/*
 * Tests number and date formatting and parsing against the engine locale. Covered are FormatFloat,
 * FloatToText, the TryTextTo readers, FormatDateTime, DateToText and TimeToText. Each test is
 * table driven with a SCOPED_TRACE per row, and it creates an EngineSettingsGuard before changing
 * any EngineLocale() setting.
 */
#include "dataset/display_format.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/dbf_date.h"
#include "support/engine_settings_guard.h"

namespace orvane {
namespace {

using test::EngineSettingsGuard;

// A date serial for a calendar day, built through the engine's day-number conversion.
double Serial(int year, int month, int day) {
  return DateSerialFromDayNumber(EncodeDayNumber(year, month, day));
}

void UseDecimalComma() {
  EngineLocale().DecimalSeparator = ',';
}

TEST(DisplayFormatTest, FormatFloatPlacesDigitsAndRoundsHalfAway) {
  EngineSettingsGuard guard;
  struct Row {
    const char* format;
    double value;
    bool decimalComma;
    const char* expected;
  };
  // Rounding is half away from zero: "0" gives 3 for 2.5 and -3 for -2.5. Digits past the
  // fifteenth become zeros, so 123456789012345678 prints as 123456789012346000. Optional '#'
  // digits vanish when the value has none, so 0 with "#...#.####" prints as "".
  const Row rows[] = {
      {"0.00", 2.675, false, "2.68"},  // 2.67499999... in binary; rounded at 15 digits first
      {"0.00", 1.005, false, "1.01"},
      {"###0.00", 1234.5, false, "1234.50"},
      {"##########0", 42, false, "42"},
      {"##########0", -0.4, false, "0"},  // no minus sign on a value that rounds to zero
      {"##############0.0000", 3, false, "3.0000"},
      {"##################.####", 0, false, ""},
      {"##################.####", 0.5, false, ".5"},
      {"##################.####", 12.34567, false, "12.3457"},
      {"#.##", 1.5, false, "1.5"},
      {"#.##", 2, false, "2"},
      {"000", 7, false, "007"},
      {"0", 2.5, false, "3"},
      {"0", -2.5, false, "-3"},
      {"0.0", 99.96, false, "100.0"},
      {"'$'0.00", 3, false, "$3.00"},
      {"0.00 kg", 3, false, "3.00 kg"},
      {"0", 123456789012345678.0, false, "123456789012346000"},
      // Plain patterns take a short way when no digit needs rounding; the results agree.
      {"0.00", 1234567890123.45, false, "1234567890123.45"},
      {"0.00", 12345678901234.56, false, "12345678901234.60"},  // 16 digits: rounded to 15
      {"#####0.00", -1000.125, false, "-1000.13"},
      {"0.0", -0.0, false, "0.0"},
      {"#0.000", 0.001, false, "0.001"},
      {"#.00", 0.25, false, ".25"},
      {"0.00", 3.5, true, "3,50"},
      {"", 3.25, true, "3,25"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.format) + " " + std::to_string(row.value));
    // The separator is set on every row, so the outcome of a row does not depend on the row before
    // it.
    EngineLocale().DecimalSeparator = row.decimalComma ? ',' : '.';
    EXPECT_EQ(FormatFloat(row.format, row.value), row.expected);
  }
}

TEST(DisplayFormatTest, FloatToTextWritesFifteenSignificantDigits) {
  EngineSettingsGuard guard;
  struct Row {
    double value;
    const char* expected;
  };
  // Exponent form appears from 1e15, which needs 16 digits, and for 1.5e-7. 0.0001 still prints
  // plainly.
  const Row rows[] = {
      {0, "0"},
      {0.1, "0.1"},
      {-3.5, "-3.5"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345, "123456789012345"},
      {1e15, "1E15"},
      {-2.5e20, "-2.5E20"},
      {0.0001, "0.0001"},
      {1.5e-7, "1.5E-7"},
      {NAN, "NAN"},
      {-INFINITY, "-INF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(FloatToText(row.value), row.expected);
  }
  UseDecimalComma();
  // FloatToText writes the locale decimal separator.
  EXPECT_EQ(FloatToText(3.5), "3,5");
}

TEST(DisplayFormatTest, NumbersAreReadWithTheLocaleSeparator) {
  EngineSettingsGuard guard;
  struct Row {
    const char* text;
    bool decimalComma;
    bool ok;
    double value;
  };
  // Only blanks may surround the number. "3.5x" fails, and so does a separator that is not the
  // locale's.
  const Row rows[] = {
      {"3.5", false, true, 3.5},  {" -3.5 ", false, true, -3.5}, {"+2", false, true, 2},
      {"1e3", false, true, 1000}, {"3,5", false, false, 0},      {"", false, false, 0},
      {"abc", false, false, 0},   {"3.5x", false, false, 0},     {"3,5", true, true, 3.5},
      {"3.5", true, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EngineLocale().DecimalSeparator = row.decimalComma ? ',' : '.';
    double value = 0;
    // ASSERT stops the row when ok differs, so value is compared only after a successful read.
    ASSERT_EQ(TryTextToFloat(row.text, value), row.ok);
    if (row.ok) {
      EXPECT_EQ(value, row.value);
    }
  }
  int64_t n = 0;
  EXPECT_TRUE(TryTextToInteger(" 42 ", n));
  EXPECT_EQ(n, 42);
  EXPECT_FALSE(TryTextToInteger("4.2", n));
  // Twenty digits exceed int64_t, so the read fails rather than wrapping.
  EXPECT_FALSE(TryTextToInteger("99999999999999999999", n));
}

TEST(DisplayFormatTest, FormatDateTimeWritesEveryToken) {
  EngineSettingsGuard guard;
  // moment is 2024-01-31 at 13:05:09.250, with the time as a fraction of 86400 seconds.
  const double moment = Serial(2024, 1, 31) + (13 * 3600 + 5 * 60 + 9.25) / 86400;
  struct Row {
    const char* format;
    double serial;
    const char* expected;
  };
  // The '/' in "d/m/yy" prints as the locale DateSeparator '.'. Single d and m are not padded. "c"
  // omits the time when the fraction is zero. Serial 0 is 30.12.1899, so 0.75 prints 18:00:00 on
  // that day.
  const Row rows[] = {
      {"dd.mm.yyyy", moment, "31.01.2024"},
      {"d/m/yy", Serial(2024, 3, 5), "5.3.24"},
      {"yyyy-mm-dd hh:nn:ss", moment, "2024-01-31 13:05:09"},
      {"hh:mm", moment, "13:05"},  // m right after an hour is the minute
      {"h:n:s", Serial(2024, 1, 31) + 0.25, "6:0:0"},
      {"ddd dd mmm", moment, "Wed 31 Jan"},
      {"dddd d mmmm", moment, "Wednesday 31 January"},
      {"zzz", moment, "250"},
      {"'day' d", moment, "day 31"},
      {"yyyy\"-\"mm\"-\"dd\"T\"hh\":\"nn\":\"ss", moment, "2024-01-31T13:05:09"},
      {"c", moment, "31.01.2024 13:05:09"},
      {"c", Serial(2024, 1, 31), "31.01.2024"},
      {"", 0.75, "30.12.1899 18:00:00"},
      {"t", moment, "13:05"},
      {"tt", moment, "13:05:09"},
      {"dd.mm.yyyy hh:nn", -1.25, "29.12.1899 06:00"},  // before the epoch, time still adds
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    EXPECT_EQ(FormatDateTime(row.format, row.serial), row.expected);
  }
  // DateToText follows ShortDateFormat but prints the DateSeparator '-' for its '/'. TimeToText
  // uses TimeSeparator '.'.
  EngineLocale().ShortDateFormat = "yyyy/MM/dd";
  EngineLocale().DateSeparator = '-';
  EngineLocale().TimeSeparator = '.';
  EXPECT_EQ(DateToText(moment), "2024-01-31");
  EXPECT_EQ(TimeToText(moment), "13.05.09");
}

TEST(DisplayFormatTest, DatesAndTimesAreReadInTheLocaleFormat) {
  EngineSettingsGuard guard;
  double serial = 0;
  ASSERT_TRUE(TryTextToDate("31.01.2024", serial));
  EXPECT_EQ(serial, Serial(2024, 1, 31));
  // A day that does not exist in the month is refused.
  EXPECT_FALSE(TryTextToDate("31.02.2024", serial));
  ASSERT_TRUE(TryTextToTime("18:00", serial));
  EXPECT_EQ(serial, 0.75);
  // A time reader refuses text that also carries a date.
  EXPECT_FALSE(TryTextToTime("31.01.2024 18:00", serial));
  ASSERT_TRUE(TryTextToDateTime("31.01.2024 12:00", serial));
  EXPECT_EQ(serial, Serial(2024, 1, 31) + 0.5);
  EXPECT_FALSE(TryTextToDateTime("tomorrow", serial));
}

}  // namespace
}  // namespace orvane
