/*
 * Checks conversion between day numbers and date text: DBF yyyymmdd fields, text in the locale's
 * short date format, display text, calendar decoding, today's date and date-time serials.
 * Table-driven tests set the shared EngineLocale date format through SetDateFormat before each
 * DBFDate call, so every row sees the format it names. Day numbers and serials meet at 2415019,
 * the day number of 1899-12-30, which is serial 0. For example, 2460370 - 2415019 = 45351 is the
 * serial of 2024-02-29.
 */
#include "engine/core/dbf_date.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "support/engine_settings_guard.h"
#include "engine/core/errors.h"

namespace orvane {
namespace {

using test::EngineSettingsGuard;

// The reference day for most rows; the DecodeDay rows confirm it decodes to 2024-02-29, a
// Thursday, weekday 5.
constexpr int32_t kLeapDay2024 = 2460370;  // 2024-02-29

// Both fields are global. FromText and ToDisplayText read them at call time, so each row must set
// them before its call.
void SetDateFormat(const char* format, char separator) {
  EngineLocale().ShortDateFormat = format;
  EngineLocale().DateSeparator = separator;
}

TEST(TxbDBFDateTest, FromTextReadsDbfAndShortDateText) {
  EngineSettingsGuard guard;
  struct Row {
    const char* format;
    char separator;
    const char* text;
    int32_t dayNumber;
  };
  // Blank, empty and all-zero DBF text yields 0. An impossible yyyymmdd value such as 2023-02-29
  // yields 2415019 rather than raising. Short-date text is read with outer padding, single-digit
  // fields and two-digit years.
  const Row rows[] = {
      {"dd.MM.yyyy", '.', "20240229", kLeapDay2024},
      {"dd.MM.yyyy", '.', "20230229", 2415019},  // impossible date: date serial 0
      {"dd.MM.yyyy", '.', "        ", 0},
      {"dd.MM.yyyy", '.', "", 0},
      {"dd.MM.yyyy", '.', "00000000", 0},
      {"dd.MM.yyyy", '.', "18991230", 2415019},
      {"dd.MM.yyyy", '.', "00010101", kFirstDayNumber},
      {"dd.MM.yyyy", '.', "99991231", kLastDayNumber},
      {"dd.MM.yyyy", '.', "29.02.2024", kLeapDay2024},
      {"dd.MM.yyyy", '.', " 29.2.2024  ", kLeapDay2024},
      {"dd.MM.yyyy", '.', "29.02.24", kLeapDay2024},  // two-digit years near the current one
      {"MM/dd/yyyy", '/', "02/29/2024", kLeapDay2024},
      {"yyyy-MM-dd", '-', "2024-02-29", kLeapDay2024},
      {"yyyy-MM-dd", '.', "2024-02-29", kLeapDay2024},  // the format's own separator
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.format) + " '" + row.text + "'");
    SetDateFormat(row.format, row.separator);
    EXPECT_EQ(row.dayNumber, DBFDate().FromText(row.text));
  }
}

TEST(TxbDBFDateTest, FromTextRaisesForTextThatIsNoDate) {
  EngineSettingsGuard guard;
  SetDateFormat("dd.MM.yyyy", '.');
  // Unlike the DBF form, an impossible short date raises. So do trailing junk, a seven-digit
  // field, a lone day with separator, and a separator that is neither DateSeparator nor the
  // format's own.
  for (const char* text : {"31.02.2024", "abc", "2024022", "29.02.2024x", "1.", "29/02/2024"}) {
    SCOPED_TRACE(text);
    try {
      DBFDate().FromText(text);
      ADD_FAILURE() << "no error raised";
    } catch (const ExbTableError& error) {
      EXPECT_EQ("'" + std::string(text) + "' is not a valid date", error.what());
    }
  }
}

TEST(TxbDBFDateTest, ToDbfTextWritesYyyymmddOrSpaces) {
  EXPECT_EQ("20240229", DBFDate().ToDbfText(kLeapDay2024));
  EXPECT_EQ("18991230", DBFDate().ToDbfText(2415019));
  EXPECT_EQ("00010101", DBFDate().ToDbfText(kFirstDayNumber));
  // Day numbers of zero or below have no date and write eight spaces, the width of a DBF date
  // field.
  EXPECT_EQ("        ", DBFDate().ToDbfText(0));
  EXPECT_EQ("        ", DBFDate().ToDbfText(-3));
}

TEST(TxbDBFDateTest, ToDisplayTextUsesTheShortDateFormat) {
  EngineSettingsGuard guard;
  struct Row {
    const char* format;
    char separator;
    bool fourDigitYear;
    int32_t dayNumber;
    const char* text;
  };
  // SetFourDigitYear widens yy to four digits, and an empty date is ten spaces whatever the
  // format. A '/' in the format is replaced by DateSeparator, as M/d/yy with '-' shows, while the
  // '-' in yyyy-MM-dd stays literal.
  const Row rows[] = {
      {"dd.MM.yy", '.', true, kLeapDay2024, "29.02.2024"},
      {"dd.MM.yy", '.', false, kLeapDay2024, "29.02.24"},
      {"dd.MM.yyyy", '.', true, 0, "          "},
      {"dd.MM.yy", '.', true, -1, "          "},
      {"M/d/yy", '-', true, kLeapDay2024, "2-29-2024"},
      {"yyyy-MM-dd", '.', true, 2415019, "1899-12-30"},
      {"dddd, d MMMM yyyy", '.', true, kLeapDay2024, "Thursday, 29 February 2024"},
      {"ddd 'd' d", '.', true, kLeapDay2024, "Thu D 29"},  // quoted text is upper-cased too
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    SetDateFormat(row.format, row.separator);
    DBFDate().SetFourDigitYear(row.fourDigitYear);
    EXPECT_EQ(row.text, DBFDate().ToDisplayText(row.dayNumber));
  }
}

TEST(TxbDBFDateTest, DecodeDayAndDayOfWeekCoverTheWholeCalendar) {
  struct Row {
    int32_t dayNumber;
    int year, month, day, dayOfWeek;
  };
  // DayOfWeek counts 1 for Sunday to 7 for Saturday, matching tm_wday + 1 below. Day 0 decodes to
  // zeros with weekday 0. One past kLastDayNumber also decodes to zeros, yet still reports weekday
  // 7.
  const Row rows[] = {
      {kLeapDay2024, 2024, 2, 29, 5},    {2415019, 1899, 12, 30, 7},
      {2299161, 1582, 10, 15, 6},        {kFirstDayNumber, 1, 1, 1, 2},
      {kLastDayNumber, 9999, 12, 31, 6}, {0, 0, 0, 0, 0},
      {kLastDayNumber + 1, 0, 0, 0, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dayNumber);
    int year = -1, month = -1, day = -1;
    DBFDate().DecodeDay(row.dayNumber, year, month, day);
    EXPECT_EQ(row.year, year);
    EXPECT_EQ(row.month, month);
    EXPECT_EQ(row.day, day);
    EXPECT_EQ(row.dayOfWeek, DBFDate().DayOfWeek(row.dayNumber));
  }
  // Every 997th day of years 1..9999 decodes to a valid date that encodes back to itself.
  for (int32_t d = kFirstDayNumber; d <= kLastDayNumber; d += 997) {
    // A step of 997 checks a few thousand of the roughly 3.65 million days. Each must decode to a
    // valid date and encode back to the same number.
    int year = 0, month = 0, day = 0;
    DBFDate().DecodeDay(d, year, month, day);
    ASSERT_TRUE(IsValidDate(year, month, day)) << d;
    ASSERT_EQ(d, EncodeDayNumber(year, month, day));
  }
}

TEST(TxbDBFDateTest, TodayIsTheLocalDate) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Only year, month and weekday are compared with localtime_r, so Today must follow the local
  // calendar rather than UTC.
  const int32_t today = DBFDate().Today();
  int year = 0, month = 0, day = 0;
  DBFDate().DecodeDay(today, year, month, day);
  EXPECT_EQ(local.tm_year + 1900, year);
  EXPECT_EQ(local.tm_mon + 1, month);
  EXPECT_EQ(local.tm_wday + 1, DBFDate().DayOfWeek(today));
}

TEST(TxbDBFDateTest, DateTimeTextBecomesADateSerial) {
  EngineSettingsGuard guard;
  SetDateFormat("dd.MM.yyyy", '.');
  EngineLocale().DecimalSeparator = ',';
  struct Row {
    const char* text;
    double serial;
  };
  // With DecimalSeparator ',' fractional seconds take a comma. Time-only text has day 0, and noon
  // on 2024-02-29 gives 45351 + 0.5.
  const Row rows[] = {
      {"29.02.2024 12:00", 45351.5},
      {"29.02.2024", 45351.0},
      {"06:00", 0.25},
      {"18:00:36", 0.75 + 36.0 / 86400},
      {"00:00:01,5", 1.5 / 86400},
      {"29.12.1899 06:00", -1.25},  // before serial 0 the time counts away from it
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_DOUBLE_EQ(row.serial, DateTimeFromText(row.text));
  }
  // Hours above 23, minutes above 59, a missing time part and a missing minute part all raise,
  // with a message naming date and time.
  for (const char* text : {"25:00", "12:60", "29.02.2024 12", "12:"}) {
    SCOPED_TRACE(text);
    try {
      DateTimeFromText(text);
      ADD_FAILURE() << "no error raised";
    } catch (const ExbTableError& error) {
      EXPECT_EQ("'" + std::string(text) + "' is not a valid date and time", error.what());
    }
  }
}

}  // namespace
}  // namespace orvane
