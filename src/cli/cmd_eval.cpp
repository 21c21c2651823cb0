/*
 * Evaluates an xBase expression on one record and prints its result type and value. The expression
 * is compiled against the opened table, the table is moved to the chosen record, and the handler's
 * value is turned into text by result type: dates through day numbers, date-times from their
 * serial, and text decoded from the table's code page.
 */
#include <cmath>
#include <cstdio>
#include <iostream>

#include "cli/cli_filter.h"
#include "cli/commands.h"
#include "cli/field_text.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"

namespace orvane::cli {

const char* const kEvalHelp =
    "Usage: orvanedbf-cli eval TABLE EXPR [--recno N]\n"
    "\n"
    "Compiles the xBase expression EXPR against the table, evaluates it on record N\n"
    "(default 1) and prints one line: the result type (Text, Number, Integer, Date,\n"
    "DateTime, Boolean), a tab, and the value: text exactly as computed, numbers in\n"
    "their shortest form, dates as yyyy-mm-dd (empty for no date), date-times as\n"
    "yyyy-mm-ddThh:mm:ss, logicals as .T. or .F.\n"
    "\n"
    "  --recno N   the record to evaluate on\n";

namespace {

std::string IsoDate(int32_t dayNumber) {
  int year = 0, month = 0, day = 0;
  // DecodeDay reporting year 0 is taken as no date and gives an empty text.
  DBFDate().DecodeDay(dayNumber, year, month, day);
  if (year == 0) return std::string();
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

// A date serial (days since 1899-12-30, the time as the fraction) to the second.
std::string IsoDateTime(double serial) {
  if (serial == 0 || !std::isfinite(serial)) return std::string();
  // Worked example: serial 1.5 gives days 1 and seconds 43200, so the time part is T12:00:00.
  double days = std::floor(serial);
  long seconds = std::lround((serial - days) * 86400.0);
  // Rounding can reach a whole day: a fraction of 0.999999 rounds to 86400 seconds, which becomes
  // 00:00:00 of the next day.
  if (seconds >= 86400) {
    days += 1;
    seconds -= 86400;
  }
  const double dayNumber = days + kDateSerialOffset;
  // Days outside the supported day-number range give an empty text.
  if (dayNumber < kFirstDayNumber || dayNumber > kLastDayNumber) return std::string();
  char time[48];
  std::snprintf(time, sizeof time, "T%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return IsoDate(static_cast<int32_t>(dayNumber)) + time;
}

std::string ValueText(const TxbFoxFile& table, const TxbExpValue& value, TxbExpType type) {
  if (value.IsNull()) return std::string();
  switch (type) {
    case TxbExpType::Text:
    case TxbExpType::Other:
      return DecodeToUtf8(value.AsText(), table.CodePageInUse());
    case TxbExpType::Number:
      return ShortestNumber(value.AsFloat());
    case TxbExpType::Integer:
      // Truncated toward zero: 3.7 prints 3 and -3.7 prints -3.
      return ShortestNumber(std::trunc(value.AsFloat()));
    case TxbExpType::Date: {
      const double day = value.AsFloat();
      return day > 0 && day <= kLastDayNumber ? IsoDate(static_cast<int32_t>(day)) : "";
    }
    case TxbExpType::DateTime:
      return IsoDateTime(value.AsFloat());
    case TxbExpType::Boolean:
      return value.AsLogical() ? ".T." : ".F.";
    default:
      return std::string();
  }
}

}  // namespace

int RunEval(const TGlobalOptions& options, TArgs& args) {
  std::string table, expression;
  bool haveExpression = false;
  int recno = 1;
  while (!args.Done()) {
    std::string a = args.Next();
    // Only arguments starting with '--' are options, so an expression beginning with a single '-'
    // is still taken as EXPR.
    if (a == "--recno")
      recno = args.IntValue(a, 1);
    else if (a.size() > 1 && a[0] == '-' && a[1] == '-')
      throw EUsage("eval: unknown option " + a);
    else if (table.empty())
      table = a;
    else if (!haveExpression) {
      expression = a;
      haveExpression = true;
    } else
      throw EUsage("eval: only one TABLE and one EXPR may be given");
  }
  if (table.empty()) throw EUsage("eval: TABLE is missing");
  if (!haveExpression) throw EUsage("eval: EXPR is missing");

  auto t = OpenTable(options, table, false);
  TCliExpression compiled(*t, expression);
  // Compiled first, then positioned, so the evaluation below reads the fields of record recno (1
  // by default).
  t->GoTo(recno);
  TxbExpValue value;
  compiled.Handler().Evaluate(value);
  const TxbExpType type = compiled.Handler().ResultType();
  std::cout << ExpTypeName(type) << '\t' << ValueText(*t, value, type) << '\n';
  std::cout.flush();
  return 0;
}

}  // namespace orvane::cli
