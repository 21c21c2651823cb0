#include "engine/expr/dbf_scope.h"

#include <algorithm>
#include <cmath>

#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/expr/exp_node.h"
#include "engine/expr/function_args.h"
#include "engine/expr/plain_number.h"

namespace orvane {
namespace {

// A T field as a number counts milliseconds from 1 January of year 1 (day number 1721426 is day
// 1); a date serial counts days from 30 December 1899 (day number 2415019).
constexpr double kMsPerDay = 86400000.0;
constexpr double kSerialOfYearOne = 1721425.0 - kDateSerialOffset;

// The bytes of field n in the current record (GetRaw without the copy).
std::string_view FieldBytes(TxbFoxFile& table, int n) {
  const TxbFieldDesc* field = table.FieldDesc(n);
  const char* start = reinterpret_cast<const char*>(table.Record() + field->Offset);
  return std::string_view(start, static_cast<size_t>(field->Length));
}

bool IsDigitByte(char c) {
  return c >= '0' && c <= '9';
}

// A filter reads its fields for every record, so the common forms are read here in place. These
// give exactly what GetNumber and GetDate give; anything else is left to them (false).
//
// A number stored as text in the plain form (plain_number.h).
bool ReadPlainNumber(std::string_view text, double& value) {
  TxbPlainNumber number;
  if (!ReadPlainMantissa(text, number)) return false;
  value = PlainNumberValue(number);
  return true;
}

// A date stored as eight digits yyyymmdd ("00000000" is no date; an impossible date reads as the
// day of date serial 0, as the date parser gives it).
bool ReadPlainDate(std::string_view text, double& value) {
  if (text.size() != 8 || !std::all_of(text.begin(), text.end(), IsDigitByte)) return false;
  const auto number = [&text](size_t from, size_t count) {
    int n = 0;
    for (size_t i = from; i < from + count; ++i) n = n * 10 + (text[i] - '0');
    return n;
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  if (year == 0 && month == 0 && day == 0)
    value = 0;
  else
    value = IsValidDate(year, month, day) ? EncodeDayNumber(year, month, day) : kDateSerialOffset;
  return true;
}

double DateTimeSerial(double milliseconds) {
  const double serial = milliseconds / kMsPerDay + kSerialOfYearOne;
  const double dayNumber = std::floor(serial) + kDateSerialOffset;
  if (!(dayNumber >= kFirstDayNumber && dayNumber <= kLastDayNumber)) return 0;
  return serial;
}

}  // namespace

TxblDBFFieldVars::TxblDBFFieldVars(TxbFoxFile& table, const TxbFieldDesc& field)
    : TxbUserDefFieldVar(field.Name, field.Length, field.Decimals),
      FTable(table),
      FFieldNo(field.Number),
      FType(field.Type) {}

void TxblDBFFieldVars::Value(TxbExpValue& value, TxbExpType& type) {
  switch (FType) {
    case 'C': {
      // GetRaw's bytes, up to a NUL, read in place.
      const std::string_view bytes = FieldBytes(FTable, FFieldNo);
      value.SetText(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
      type = TxbExpType::Text;
      return;
    }
    case 'F':
    case 'N': {
      double number = 0;
      if (!ReadPlainNumber(FieldBytes(FTable, FFieldNo), number))
        number = FTable.GetNumber(FFieldNo);
      value.SetFloat(number);
      type = TxbExpType::Number;
      return;
    }
    case 'B':
    case 'Y':
      value.SetFloat(FTable.GetNumber(FFieldNo));
      type = TxbExpType::Number;
      return;
    case 'I':
      value.SetFloat(std::trunc(FTable.GetNumber(FFieldNo)));
      type = TxbExpType::Integer;
      return;
    case 'M':
      // A table opened without its memo file reads every memo as empty.
      value.SetText(FTable.MemoMissing() ? std::string() : FTable.ReadMemoBytes(FFieldNo));
      type = TxbExpType::Text;
      return;
    case 'D': {
      double date = 0;
      if (!ReadPlainDate(FieldBytes(FTable, FFieldNo), date)) date = FTable.GetDate(FFieldNo);
      value.SetFloat(date);
      type = TxbExpType::Date;
      return;
    }
    case 'L':
      value.SetLogical(FTable.GetLogical(FFieldNo));
      type = TxbExpType::Boolean;
      return;
    case 'T':
      value.SetFloat(DateTimeSerial(FTable.GetNumber(FFieldNo)));
      type = TxbExpType::DateTime;
      return;
    default:
      value.SetText(FTable.GetRaw(FFieldNo));
      type = TxbExpType::Other;
      return;
  }
}

TxbDBFExpUserLink::TxbDBFExpUserLink(TxbFoxFile& table) : FTable(table) {
  for (const TxbFieldDesc& field : table.FieldDescs())
    AddVariable(std::make_unique<TxblDBFFieldVars>(table, field));
  AddFunction(std::make_unique<TxblDBFRecNo>(table));
  AddFunction(std::make_unique<TxblDBFDeleted>(table));
  AddFunction(std::make_unique<TxblDBFBOF>(table));
  AddFunction(std::make_unique<TxblDBFEOF>(table));
  AddFunction(std::make_unique<TxblDBFType>(table));
  AddFunction(std::make_unique<TxblDBFLen>(table));
  AddFunction(std::make_unique<TxblDBFFieldNo>(table));
}

TxbUserDefFunction* TxbDBFExpUserLink::ResolveUnknownFunction(const std::string& name) {
  RaiseExpressionMsg(TxbMsg::NotFunctionName, name);
}

std::unique_ptr<TxbDBFExpUserLink> RegisterTableNames(TxbFoxFile& table) {
  return std::make_unique<TxbDBFExpUserLink>(table);
}

int TxblDBFFunction::FieldNoArg(TxbExpFunction& call, std::string& name) const {
  name = UpperText(TextArg(call, 0));
  return FTable.FieldNoByName(name);
}

bool TxblDBFRecNo::Call(TxbExpFunction&, TxbExpValue& value, TxbExpType& type) {
  value.SetFloat(Table().RecNo());
  type = TxbExpType::Number;
  return true;
}

bool TxblDBFDeleted::Call(TxbExpFunction&, TxbExpValue& value, TxbExpType& type) {
  value.SetLogical(Table().IsDeleted());
  type = TxbExpType::Boolean;
  return true;
}

bool TxblDBFBOF::Call(TxbExpFunction&, TxbExpValue& value, TxbExpType& type) {
  value.SetLogical(Table().Bof());
  type = TxbExpType::Boolean;
  return true;
}

bool TxblDBFEOF::Call(TxbExpFunction&, TxbExpValue& value, TxbExpType& type) {
  value.SetLogical(Table().Eof());
  type = TxbExpType::Boolean;
  return true;
}

bool TxblDBFType::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  std::string name;
  const int n = FieldNoArg(call, name);
  if (n == 0) {
    TrimRightSpaces(name);
    RaiseError(kErrFieldName, kLocFieldName, Table().FileName() + "->" + name);
  }
  const char letter = Table().FieldType(n);
  value.SetText(std::string_view(&letter, 1));
  type = TxbExpType::Text;
  return true;
}

bool TxblDBFLen::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  std::string name;
  value.SetFloat(Table().FieldLength(FieldNoArg(call, name)));
  type = TxbExpType::Number;
  return true;
}

bool TxblDBFFieldNo::Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) {
  std::string name;
  value.SetFloat(FieldNoArg(call, name));
  type = TxbExpType::Number;
  return true;
}

}  // namespace orvane
