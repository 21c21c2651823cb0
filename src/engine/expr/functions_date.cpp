// The date functions of the built-in library (CTOD, DATE, DAY, MONTH, YEAR, DOW, DTOC, DTOS) and
// the global registry of all forty built-in functions.

#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/expr/exp_functions.h"
#include "engine/expr/function_args.h"

namespace orvane {
namespace {

// Stores a Number result and returns true, so each Call can return it directly.
bool SetNumber(TxbExpValue& value, TxbExpType& type, double number) {
  value.SetFloat(number);
  type = TxbExpType::Number;
  return true;
}

// Year, month or day of a date argument; 0 for no date.
bool CalendarPart(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type, int part) {
  // parts holds year, month and day in that order, matching the indices 0, 1 and 2 passed by YEAR,
  // MONTH and DAY; all stay 0 when the argument has no date.
  int parts[3] = {0, 0, 0};
  const int32_t day = DayNumberOf(DateArg(call, 0));
  if (day != 0) DBFDate().DecodeDay(day, parts[0], parts[1], parts[2]);
  return SetNumber(value, type, parts[part]);
}

// yyyymmdd written straight into the result: DTOS runs for every record of filters and keys.
void WriteDbfDate(std::string& out, double date) {
  const int32_t dayNumber = DayNumberOf(date);
  int year = 0, month = 0, day = 0;
  if (dayNumber != 0) DBFDate().DecodeDay(dayNumber, year, month, day);
  // Eight blanks are written first, so an argument with no date leaves a blank yyyymmdd field.
  out.assign(8, ' ');
  if (year == 0) {
    // When decoding gives no year for a nonzero day number, the library's own DBF text is used
    // instead of the digit loop.
    if (dayNumber != 0) out = DBFDate().ToDbfText(dayNumber);
    return;
  }
  // Each digit comes from integer division, giving four year digits and zero-padded two-digit
  // month and day.
  const int digits[8] = {year / 1000, year / 100 % 10, year / 10 % 10, year % 10,
                         month / 10,  month % 10,      day / 10,       day % 10};
  for (size_t i = 0; i < 8; ++i) out[i] = static_cast<char>('0' + digits[i]);
}

}  // namespace

bool TxbUDFCTOD::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  const std::string_view text = TextArg(call, 0);
  type = TxbExpType::Date;
  // Empty text is the empty date and is not parsed at all.
  if (text.empty()) {
    value.SetFloat(kEmptyDate);
    return true;
  }
  try {
    value.SetFloat(DBFDate().FromText(text));
  } catch (const ExbTableError& e) {
    // The text belongs to the expression: a text that is no date is an expression error.
    RaiseExpressionText(e.what());
  }
  return true;
}

// No argument is read; the result is today's date from DBFDate.
bool TxbUDFDate::Call(TxbExpFunction&, TxbExpValue& value, TxbExpType& type) {
  value.SetFloat(DBFDate().Today());
  type = TxbExpType::Date;
  return true;
}

bool TxbUDFDAY::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  return CalendarPart(call, value, type, 2);
}

bool TxbUDFMONTH::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  return CalendarPart(call, value, type, 1);
}

bool TxbUDFYEAR::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  return CalendarPart(call, value, type, 0);
}

bool TxbUDFDOW::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  // An empty or out-of-range date reaches DayOfWeek as day number 0.
  return SetNumber(value, type, DBFDate().DayOfWeek(DayNumberOf(DateArg(call, 0))));
}

bool TxbUDFDTOC::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  const double date = DateArg(call, 0);
  double mode = 0;
  type = TxbExpType::Text;
  // Only a second argument that is numeric and equal to 1 selects the yyyymmdd form shared with
  // DTOS; a missing, non-numeric or other value gives the display format.
  if (NumberArgGiven(call, 1, mode) && mode == 1) {
    WriteDbfDate(value.TextBuffer(), date);
  } else {
    value.SetText(DBFDate().ToDisplayText(DayNumberOf(date)));
  }
  return true;
}

bool TxbUDFDTOS::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  // Writes into the result's text buffer directly instead of building a separate string first.
  WriteDbfDate(value.TextBuffer(), DateArg(call, 0));
  type = TxbExpType::Text;
  return true;
}

TxbFunctionReg& FunctionRegistry() {
  // Built on the first call through a function-local static, which C++ initialises exactly once
  // even with concurrent first callers; every later call returns the same registry.
  static TxbFunctionReg registry = [] {
    TxbFunctionReg r;
    // Each function is passed as a unique_ptr, so ownership of the instance moves into the
    // registry.
    r.AddFunction(std::make_unique<TxbUDFAllTrim>());
    r.AddFunction(std::make_unique<TxbUDFAsc>());
    r.AddFunction(std::make_unique<TxbUDFAt>());
    r.AddFunction(std::make_unique<TxbUDFAtC>());
    r.AddFunction(std::make_unique<TxbUDFBetween>());
    r.AddFunction(std::make_unique<TxbUDFCeiling>());
    r.AddFunction(std::make_unique<TxbUDFChr>());
    r.AddFunction(std::make_unique<TxbUDFCTOD>());
    r.AddFunction(std::make_unique<TxbUDFDate>());
    r.AddFunction(std::make_unique<TxbUDFDescend>());
    r.AddFunction(std::make_unique<TxbUDFDAY>());
    r.AddFunction(std::make_unique<TxbUDFMONTH>());
    r.AddFunction(std::make_unique<TxbUDFYEAR>());
    r.AddFunction(std::make_unique<TxbUDFDOW>());
    r.AddFunction(std::make_unique<TxbUDFDTOC>());
    r.AddFunction(std::make_unique<TxbUDFDTOS>());
    r.AddFunction(std::make_unique<TxbUDFEmpty>());
    r.AddFunction(std::make_unique<TxbUDFFloor>());
    r.AddFunction(std::make_unique<TxbUDFIIF>());
    r.AddFunction(std::make_unique<TxbUDFInt>());
    r.AddFunction(std::make_unique<TxbUDFLeft>());
    r.AddFunction(std::make_unique<TxbUDFLen>());
    r.AddFunction(std::make_unique<TxbUDFLower>());
    r.AddFunction(std::make_unique<TxbUDFLTrim>());
    r.AddFunction(std::make_unique<TxbUDFMod>());
    r.AddFunction(std::make_unique<TxbUDFPadC>());
    r.AddFunction(std::make_unique<TxbUDFPadL>());
    r.AddFunction(std::make_unique<TxbUDFPadR>());
    r.AddFunction(std::make_unique<TxbUDFProper>());
    r.AddFunction(std::make_unique<TxbUDFRight>());
    r.AddFunction(std::make_unique<TxbUDFRTrim>());
    r.AddFunction(std::make_unique<TxbUDFSoundex>());
    r.AddFunction(std::make_unique<TxbUDFSpace>());
    r.AddFunction(std::make_unique<TxbUDFStr>());
    r.AddFunction(std::make_unique<TxbUDFStrTran>());
    r.AddFunction(std::make_unique<TxbUDFStrZero>());
    r.AddFunction(std::make_unique<TxbUDFSubStr>());
    r.AddFunction(std::make_unique<TxbUDFTrim>());
    r.AddFunction(std::make_unique<TxbUDFUpper>());
    r.AddFunction(std::make_unique<TxbUDFVal>());
    return r;
  }();
  return registry;
}

}  // namespace orvane
