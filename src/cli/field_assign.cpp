#include "cli/field_assign.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/cli_context.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"

namespace orvane::cli {
namespace {

// The locations the engine's SetText reports typed values that are no number with.
constexpr int kLocNotANumber = 1261;
// Type T counts milliseconds from 1 January of year 1 = day 1; that day is day number 1721426.
constexpr double kDayBeforeYearOne = 1721425;
constexpr double kMsPerDay = 86400000.0;

bool ParseNumber(const std::string& text, double& value) {
  size_t b = text.find_first_not_of(' ');
  size_t e = text.find_last_not_of(' ');
  if (b == std::string::npos) {
    value = 0;
    return true;
  }
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  if (*first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last && std::isfinite(value);
}

// yyyy-mm-dd as a day number; false for any other text.
bool ParseIsoDate(const std::string& text, int32_t& dayNumber) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
    return false;
  if (!IsValidDate(y, m, d)) return false;
  dayNumber = EncodeDayNumber(y, m, d);
  return true;
}

// yyyy-mm-dd[( |T)hh:mm[:ss]] or the locale's date and time, as T milliseconds.
bool ParseDateTimeMs(const std::string& text, double& ms) {
  int32_t day = 0;
  if (text.size() >= 10 && ParseIsoDate(text.substr(0, 10), day)) {
    int h = 0, m = 0, s = 0;
    char sep = 0, tail = 0;
    const std::string rest = text.substr(10);
    const int got =
        rest.empty() ? 0 : std::sscanf(rest.c_str(), "%c%2d:%2d:%2d%c", &sep, &h, &m, &s, &tail);
    const bool ok = rest.empty() || ((sep == ' ' || sep == 'T') && (got == 3 || got == 4) &&
                                     h < 24 && m < 60 && s < 60 && h >= 0 && m >= 0 && s >= 0);
    if (!ok) return false;
    ms = (day - kDayBeforeYearOne) * kMsPerDay + ((h * 60.0 + m) * 60 + s) * 1000;
    return true;
  }
  double serial = 0;
  if (!TryParseDateTime(text, serial)) return false;
  ms = std::round((serial + kDateSerialOffset - kDayBeforeYearOne) * kMsPerDay);
  return true;
}

[[noreturn]] void NotANumber(const TxbFieldDesc& f) {
  RaiseError(kErrFieldType, kLocNotANumber, f.Name);
}

// Stores a number and checks that the field holds it: text fields cut what does not fit.
void StoreNumber(TxbFoxFile& table, const TxbFieldDesc& f, double value) {
  table.SetNumber(f.Number, value);
  if (f.Type != 'N' && f.Type != 'F') return;
  const double unit = std::pow(10.0, -f.Decimals);
  if (std::fabs(table.GetNumber(f.Number) - value) > unit / 2 + 1e-9 * std::fabs(value))
    RaiseError(kErrNumberTooLarge, kLocNotANumber, f.Name);
}

}  // namespace

TAssignment ParseAssignment(const std::string& command, const std::string& argument) {
  const size_t eq = argument.find('=');
  if (eq == std::string::npos || eq == 0)
    throw EUsage(command + ": '" + argument + "' is no FIELD=VALUE");
  return {argument.substr(0, eq), argument.substr(eq + 1)};
}

void AssignField(TxbFoxFile& table, const TAssignment& a) {
  const int n = table.FieldNoByName(a.Field);
  if (n == 0) table.FieldByNameTyped(a.Field, 0);  // raises the engine's unknown-field error
  const TxbFieldDesc& f = *table.FieldDesc(n);
  const bool binaryMemo = f.Type == 'G' || (f.Type == 'M' && (f.Flags & 0x04)) ||
                          (f.Type == 'B' && table.MemoOf(n) != nullptr);
  if (binaryMemo) {
    table.WriteMemo(n, a.Value.data(), static_cast<int64_t>(a.Value.size()));
    return;
  }
  const int codePage = table.CodePageInUse();
  const std::string bytes = EncodeFromUtf8(a.Value, codePage);
  if (DecodeToUtf8(bytes, codePage) != a.Value)
    throw EFailure(f.Name + ": the value has characters that code page " +
                   std::to_string(codePage) + " cannot hold");
  double number = 0;
  int32_t day = 0;
  switch (f.Type) {
    case 'M':
      table.WriteMemo(n, bytes.data(), static_cast<int64_t>(bytes.size()));
      return;
    case 'N':
    case 'F':
    case 'I':
    case 'B':
    case 'Y':
      if (!ParseNumber(a.Value, number)) NotANumber(f);
      StoreNumber(table, f, number);
      return;
    case 'T':
      if (a.Value.find_first_not_of(' ') == std::string::npos)
        number = 0;
      else if (!ParseDateTimeMs(a.Value, number))
        RaiseError(kErrFieldType, kLocNotANumber, f.Name);
      table.SetNumber(n, number);
      return;
    case 'D':
      if (ParseIsoDate(a.Value, day)) {
        table.SetDate(n, day);
        return;
      }
      break;
    default:
      if (bytes.size() > static_cast<size_t>(f.Length))
        throw EFailure(f.Name + ": the value takes " + std::to_string(bytes.size()) +
                       " bytes; the field holds " + std::to_string(f.Length));
      break;
  }
  table.SetText(n, bytes);
}

void AssignFields(TxbFoxFile& table, const std::vector<TAssignment>& assignments) {
  for (bool memos : {false, true}) {
    for (const TAssignment& a : assignments) {
      const int n = table.FieldNoByName(a.Field);
      const char type = table.FieldType(n);
      const bool memo = type == 'M' || type == 'G' || (type == 'B' && table.MemoOf(n) != nullptr);
      if (memo == memos) AssignField(table, a);
    }
  }
}

void GoToRecord(TxbFoxFile& table, int recNo) {
  if (recNo < 1 || recNo > table.RecordCount())
    throw EFailure("record " + std::to_string(recNo) + " is not in " + table.Path() + " (" +
                   std::to_string(table.RecordCount()) + " records)");
  table.GoTo(recNo);
}

TRecordLock::TRecordLock(TxbFoxFile& table) : FTable(table) {
  if (!table.Shared()) return;
  if (!table.LockRecord()) RaiseTableMsg(TxbMsg::RecordLocked);
  FLocked = true;
}

TRecordLock::~TRecordLock() {
  if (FLocked) (void)FTable.UnlockTable();
}

}  // namespace orvane::cli
