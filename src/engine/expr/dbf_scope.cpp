#include "engine/expr/dbf_scope.h"

#include <algorithm>
#include <cmath>

#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/expr/exp_node.h"
#include "engine/expr/function_args.h"

namespace orvane {
namespace {

// A T field as a number counts milliseconds from 1 January of year 1 (day number 1721426 is day
// 1); a date serial counts days from 30 December 1899 (day number 2415019).
constexpr double kMsPerDay = 86400000.0;
constexpr double kSerialOfYearOne = 1721425.0 - kDateSerialOffset;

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
      // GetRaw's bytes, read in place: a filter reads this for every record.
      const TxbFieldDesc* field = FTable.FieldDesc(FFieldNo);
      const char* start = reinterpret_cast<const char*>(FTable.Record() + field->Offset);
      value.SetText(std::string_view(start, std::find(start, start + field->Length, '\0') - start));
      type = TxbExpType::Text;
      return;
    }
    case 'B':
    case 'F':
    case 'N':
    case 'Y':
      value.SetFloat(FTable.GetNumber(FFieldNo));
      type = TxbExpType::Number;
      return;
    case 'I':
      value.SetFloat(std::trunc(FTable.GetNumber(FFieldNo)));
      type = TxbExpType::Integer;
      return;
    case 'M':
      value.SetText(std::string_view());
      type = TxbExpType::Text;
      return;
    case 'D':
      value.SetFloat(FTable.GetDate(FFieldNo));
      type = TxbExpType::Date;
      return;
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
