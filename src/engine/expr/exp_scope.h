#pragma once
// Names that expressions resolve: functions, variables and the scope that holds them.
//
// TxbUserDefFunction   a function that expressions may call. The forty built-in functions live
//                      in the process-wide FunctionRegistry(); table-bound functions (RECNO,
//                      DELETED ...) in the scope of a table.
// TxbFunctionReg       an owning list of functions.
// TxbUserDefFieldVar   a named variable (16); a DBF field (17) is one (dbf_scope.h).
// TxbFieldVarReg       an owning list of variables.
// TxbExpUserLink       the scope of an expression: its table-bound functions and variables and
//                      the default width of STR. A compiled expression keeps plain pointers
//                      into its scope, so a scope must outlive the expressions compiled with it.
//
// Look-up of a called name (the call node upper-cases it first): FunctionRegistry() by exact
// name, then the scope's FindFunction, then its ResolveUnknownFunction, which raises
// ExbTableExpression "There <name> is not Function Name" unless a descendant supplies one.

#include <memory>
#include <string>
#include <vector>

#include "engine/expr/exp_value.h"

namespace orvane {

class TxbExpFunction;

class TxbUserDefFunction {
 public:
  virtual ~TxbUserDefFunction() = default;
  // The name used for look-up, upper case.
  virtual std::string FunctionName() const = 0;
  // Evaluates the function with the arguments of the call node: sets value and type and answers
  // true, or answers false when it cannot produce a value (the call node then reports NoValue).
  // Errors are raised as ExbTableExpression.
  virtual bool Call(TxbExpFunction& call, TxbExpValue& value, TxbExpType& type) = 0;

  // Evaluates argument `index` (0-based) of the call into value and reports its type; a missing
  // argument leaves value unchanged and reports NoValue. Raises ExbTableExpression
  // "<Text|Boolean|Unknown Value> needed for Argument <index + 1> of <function name>" when the
  // expected type is not Any, is not in the numeric family and the actual type is; no other
  // mismatch is rejected here (the function converts what it gets).
  static void ArgValue(TxbExpFunction& call, int index, TxbExpValue& value, TxbExpType expected,
                       TxbExpType& actual);
};

class TxbFunctionReg {
 public:
  // Takes ownership; a null function is ignored. False when the function was not added.
  bool AddFunction(std::unique_ptr<TxbUserDefFunction> function);
  int Count() const { return static_cast<int>(FItems.size()); }
  // Name and object by 0-based position; "" and nullptr when out of range.
  std::string Name(int index) const;
  TxbUserDefFunction* Function(int index) const;
  // The first function whose FunctionName() equals name exactly, or nullptr.
  TxbUserDefFunction* Find(const std::string& name) const;

 private:
  std::vector<std::unique_ptr<TxbUserDefFunction>> FItems;
};

// The global registry of the built-in functions ALLTRIM .. VAL in their fixed order, created on
// first use and freed at program end.
TxbFunctionReg& FunctionRegistry();

class TxbUserDefFieldVar {
 public:
  // name is stored upper-cased (system ANSI case rules).
  TxbUserDefFieldVar(const std::string& name, int width, int decimals);
  virtual ~TxbUserDefFieldVar() = default;

  virtual std::string VariableName() const { return FName; }
  virtual int VariableKind() const { return 16; }
  // The variable's current value; a plain variable has none (NoValue).
  virtual void Value(TxbExpValue& value, TxbExpType& type);

  const std::string& Name() const { return FName; }
  int Width() const { return FWidth; }
  int Decimals() const { return FDecimals; }

 private:
  std::string FName;
  int FWidth;
  int FDecimals;
};

class TxbFieldVarReg {
 public:
  void AddVariable(std::unique_ptr<TxbUserDefFieldVar> variable);
  int Count() const { return static_cast<int>(FItems.size()); }
  TxbUserDefFieldVar* Variable(int index) const;  // nullptr when out of range
  // The first variable whose VariableName() equals name exactly, or nullptr.
  TxbUserDefFieldVar* Find(const std::string& name) const;

 private:
  std::vector<std::unique_ptr<TxbUserDefFieldVar>> FItems;
};

class TxbExpUserLink {
 public:
  TxbExpUserLink() = default;
  TxbExpUserLink(const TxbExpUserLink&) = delete;
  TxbExpUserLink& operator=(const TxbExpUserLink&) = delete;
  virtual ~TxbExpUserLink() = default;

  // Exact match on FunctionName, or nullptr.
  virtual TxbUserDefFunction* FindFunction(const std::string& name);
  // Exact match on VariableName; when there is none and name contains ".", the part after the
  // first "." is looked up (a qualified name ALIAS.FIELD). nullptr when not found.
  virtual TxbUserDefFieldVar* FindVariable(const std::string& name);
  // Last chance for a called name found nowhere; the base raises "There <name> is not Function
  // Name". Never returns nullptr.
  virtual TxbUserDefFunction* ResolveUnknownFunction(const std::string& name);

  void AddFunction(std::unique_ptr<TxbUserDefFunction> function) {
    FFunctions.AddFunction(std::move(function));
  }
  void AddVariable(std::unique_ptr<TxbUserDefFieldVar> variable) {
    FVariables.AddVariable(std::move(variable));
  }
  const TxbFunctionReg& Functions() const { return FFunctions; }
  const TxbFieldVarReg& Variables() const { return FVariables; }

  // The width STR uses when none is given; 10, and 10 again when set to 0 or less.
  int StrDefaultWidth() const { return FStrDefaultWidth; }
  void SetStrDefaultWidth(int width) { FStrDefaultWidth = width; }

 private:
  TxbFunctionReg FFunctions;
  TxbFieldVarReg FVariables;
  int FStrDefaultWidth = 10;
};

}  // namespace orvane
