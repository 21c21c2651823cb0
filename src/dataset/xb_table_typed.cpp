// TxbTable: values typed as text by a script or a command line (SetFieldTyped), stored as a
// user's typing is, with what a script needs on top of it: nothing is stored silently changed.

#include <charconv>
#include <cmath>
#include <cstdio>

#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"

namespace orvane {
namespace {

// Type T counts milliseconds from 1 January of year 1 = day 1; that day is day number 1721426.
constexpr double kDayBeforeYearOne = 1721425;
constexpr double kMsPerDay = 86400000.0;

bool ParseNumber(const std::string& text, double& value) {
  const size_t b = text.find_first_not_of(' ');
  const size_t e = text.find_last_not_of(' ');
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
  RaiseError(kErrFieldType, kLocSetTextNumber, f.Name);
}

// Stores a number and checks that the field holds it: text fields cut what does not fit.
void StoreNumber(TxbFoxFile& table, const TxbFieldDesc& f, double value) {
  table.SetNumber(f.Number, value);
  if (f.Type != 'N' && f.Type != 'F') return;
  const double unit = std::pow(10.0, -f.Decimals);
  if (std::fabs(table.GetNumber(f.Number) - value) > unit / 2 + 1e-9 * std::fabs(value))
    RaiseError(kErrNumberTooLarge, kLocSetTextNumber, f.Name);
}

// Stores an encoded value of a field that is no memo in the record buffer of table.
void StoreTyped(TxbFoxFile& table, const TxbFieldDesc& f, const std::string& value,
                const std::string& bytes) {
  double number = 0;
  int32_t day = 0;
  switch (f.Type) {
    case 'N':
    case 'F':
    case 'I':
    case 'B':
    case 'Y':
      if (!ParseNumber(value, number)) NotANumber(f);
      StoreNumber(table, f, number);
      return;
    case 'T':
      if (value.find_first_not_of(' ') == std::string::npos)
        number = 0;
      else if (!ParseDateTimeMs(value, number))
        NotANumber(f);
      table.SetNumber(f.Number, number);
      return;
    case 'D':
      if (ParseIsoDate(value, day)) {
        table.SetDate(f.Number, day);
        return;
      }
      break;
    default:
      if (bytes.size() > static_cast<size_t>(f.Length))
        DatabaseError(FormatMessage(
            kMsgValueTooLong, {f.Name, std::to_string(bytes.size()), std::to_string(f.Length)}));
      break;
  }
  table.SetText(f.Number, bytes);
}

}  // namespace

void TxbTable::SetFieldTyped(const std::string& name, const std::string& value) {
  if (State() != TDataSetState::dsEdit && State() != TDataSetState::dsInsert)
    DatabaseError(kMsgNotEditing);
  TxbTableCursor& cursor = *FCursor;
  const int n = cursor.FieldNoByName(name);
  if (n == 0) cursor.FieldByNameTyped(name, 0);  // raises the engine's unknown-field error
  const TxbFieldDesc& f = *cursor.FieldDesc(n);
  auto& active = static_cast<TxbRecordBuffer&>(*ActiveBuffer());
  const bool memo =
      f.Type == 'M' || f.Type == 'G' || (f.Type == 'B' && cursor.MemoOf(n) != nullptr);
  const bool binary = f.Type != 'M' || (f.Flags & 0x04) != 0;
  if (memo && binary) {
    active.Memos[n] = value;
    return;
  }
  const int codePage = cursor.CodePageInUse();
  const std::string bytes = EncodeFromUtf8(value, codePage);
  if (DecodeToUtf8(bytes, codePage) != value)
    DatabaseError(FormatMessage(kMsgCodePageLacks, {f.Name, std::to_string(codePage)}));
  if (memo) {
    active.Memos[n] = bytes;
    return;
  }
  TxbRecordRedirect redirect(cursor, active.Data);
  StoreTyped(cursor, f, value, bytes);
}

}  // namespace orvane
