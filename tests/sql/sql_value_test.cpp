// Dates and date-times as SQL texts, both ways.

#include "sql/sql_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

TEST(SqlValueTest, DateTextsReadAndWriteBack) {
  struct TCase {
    const char* Text;
    bool Valid;
    const char* Date;      // SqlDateText of the serial read
    const char* DateTime;  // SqlDateTimeText of it
  };
  const TCase cases[] = {
      {"2024-02-29", true, "2024-02-29", "2024-02-29 00:00:00"},
      {"1899-12-30 06:00", true, "1899-12-30", "1899-12-30 06:00:00"},
      {"1899-12-29 06:00:00", true, "1899-12-29", "1899-12-29 06:00:00"},
      {"0001-01-01T23:59:59", true, "0001-01-01", "0001-01-01 23:59:59"},
      {"9999-12-31 12:30:15.250", true, "9999-12-31", "9999-12-31 12:30:15"},
      {"2023-02-29", false, "", ""},
      {"2024-1-05", false, "", ""},
      {"2024-01-05 24:00", false, "", ""},
      {"2024-01-05 10:00x", false, "", ""},
      {"20240105", false, "", ""},
      {"", false, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    double serial = 0;
    ASSERT_EQ(ParseSqlDateTime(c.Text, serial), c.Valid);
    if (!c.Valid) continue;
    EXPECT_EQ(SqlDateText(serial), c.Date);
    EXPECT_EQ(SqlDateTimeText(serial), c.DateTime);
  }
  // Half a second before midnight rounds into the next day.
  EXPECT_EQ(SqlDateTimeText(1.0 - 0.4 / 86400), "1899-12-31 00:00:00");
  EXPECT_EQ(SqlDateText(std::nan("")), "");
}

}  // namespace
}  // namespace orvane
