/*
 * Evaluates function-call arguments, keeps ordered lists of functions and variables, and resolves
 * names in an expression scope. A function's Call reads each argument through ArgValue, which
 * evaluates the argument node and rejects a numeric result where a text or logical one is
 * required. Both lists add to the end and search from the start by exact name, so with duplicate
 * names the first one added is found.
 */
#include "engine/expr/exp_scope.h"

#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/expr/exp_node.h"

namespace orvane {

// Example: expected Text with argument 0 evaluating to a Number raises "Text needed for Argument
// 1"; expected Date with a Number, or Text with a Boolean, passes and is left to the function to
// convert.
void TxbUserDefFunction::ArgValue(TxbExpFunction& call, int index, TxbExpValue& value,
                                  TxbExpType expected, TxbExpType& actual) {
  TxbExpBaseObject* arg = call.Arg(index);
  if (arg == nullptr) {
    actual = TxbExpType::NoValue;
    return;
  }
  actual = TxbExpType::None;
  arg->Eval(value, actual);
  if (expected != TxbExpType::Any && expected != actual && !IsNumericFamily(expected) &&
      IsNumericFamily(actual)) {
    const char* name = expected == TxbExpType::Text      ? "Text"
                       : expected == TxbExpType::Boolean ? "Boolean"
                                                         : "Unknown Value";
    RaiseExpressionMsg(TxbMsg::ArgumentNeeded, name, index + 1, call.Function().FunctionName());
  }
}

bool TxbFunctionReg::AddFunction(std::unique_ptr<TxbUserDefFunction> function) {
  if (!function) return false;
  FItems.push_back(std::move(function));
  return true;
}

std::string TxbFunctionReg::Name(int index) const {
  TxbUserDefFunction* function = Function(index);
  return function ? function->FunctionName() : std::string();
}

TxbUserDefFunction* TxbFunctionReg::Function(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

TxbUserDefFunction* TxbFunctionReg::Find(const std::string& name) const {
  for (const auto& function : FItems)
    if (function->FunctionName() == name) return function.get();
  return nullptr;
}

// The name is stored upper-cased; the base VariableName returns it and Find compares exactly, so a
// look-up name must already be upper case to match.
TxbUserDefFieldVar::TxbUserDefFieldVar(const std::string& name, int width, int decimals)
    : FName(UpperText(name)), FWidth(width), FDecimals(decimals) {}

void TxbUserDefFieldVar::Value(TxbExpValue& value, TxbExpType& type) {
  value.SetNull();
  type = TxbExpType::NoValue;
}

void TxbFieldVarReg::AddVariable(std::unique_ptr<TxbUserDefFieldVar> variable) {
  if (variable) FItems.push_back(std::move(variable));
}

TxbUserDefFieldVar* TxbFieldVarReg::Variable(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

TxbUserDefFieldVar* TxbFieldVarReg::Find(const std::string& name) const {
  for (const auto& variable : FItems)
    if (variable->VariableName() == name) return variable.get();
  return nullptr;
}

TxbUserDefFunction* TxbExpUserLink::FindFunction(const std::string& name) {
  return FFunctions.Find(name);
}

TxbUserDefFieldVar* TxbExpUserLink::FindVariable(const std::string& name) {
  TxbUserDefFieldVar* variable = FVariables.Find(name);
  if (variable != nullptr) return variable;
  // Only the first dot splits: "A.B.C" falls back to "B.C", and a name with no dot gets no second
  // look-up.
  const size_t dot = name.find('.');
  return dot == std::string::npos ? nullptr : FVariables.Find(name.substr(dot + 1));
}

TxbUserDefFunction* TxbExpUserLink::ResolveUnknownFunction(const std::string& name) {
  RaiseExpressionMsg(TxbMsg::NotFunctionName, name);
}

}  // namespace orvane
