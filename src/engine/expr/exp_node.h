#pragma once
// The nodes of a compiled xBase expression.
//
// A compiled expression is a tree of TxbExpBaseObject nodes that its TxbExpHandler owns. Each
// node owns its Left and Right children (and a call node its argument nodes), so freeing the
// root frees the tree. Trees are at most kMaxExpressionHeight high: every recursive walk below
// (texts, names, evaluation, destruction) stays within a bounded stack.
//
//   class             NodeKind            holds
//   TxbExpContainer   0                   a parenthesised subexpression in Right (none if empty)
//   TxbExpOperator    3 unbound, 2 bound  OpCode, level, the comparison settings; operands
//   TxbExpFunction    4                   the function object and the argument nodes
//   TxbExpFieldvar    5                   the variable (a table field) it reads
//   TxbExpTextLit     6                   the text
//   TxbExpNumLit      7                   the number; Width = literal length, Decimals = digits
//                                         after the first '.'
//   TxbExpDateLit     8                   the Julian day number
//   TxbExpBlnLit      9                   the flag
//
// Nodes keep the values of their operands from one evaluation to the next so that repeated
// evaluation reuses their buffers; a node is therefore evaluated by one caller at a time (the
// engine is single-threaded).
//
// Operator evaluation (Right first, then Left; .AND. and .OR. Left first with short circuit:
// .F. .AND. x and .T. .OR. x leave x unevaluated. The operand types must be equal or both in the
// numeric family, else "The two sides of an operation do not match"):
//   Boolean   = # == compare, .AND. .OR. combine, .NOT. negates; + - * / ^ raise
//             "A number value is required but invalid", the others "A assigned value ...".
//   numeric   d = Left - Right; = == # > < >= <= compare d with 0; + - * / arithmetic (the
//             result has the type of Right: a date minus a number is a Number); ^ multiplies
//             Left by itself (truncated exponent - 1) times; $ .AND. .OR. .NOT. raise "assigned".
//   Text      = # > < >= <= by the text comparison below; == exact (same length and bytes);
//             $ containment; + concatenation; - concatenation with Left's trailing blanks moved
//             to the end; the others raise "assigned".
//   NoValue, Other   no value: a null of the Right type (Boolean for comparisons and logic).
//
// Text comparison: trailing blanks never count; an empty text sorts first. With Wildcards on,
// a right text starting or ending with WildMany is a pattern: the rest must be found in Left at
// its start (no leading wildcard), at its end (no trailing wildcard), or anywhere (both); with
// CaseInsensitive the texts are upper-cased first. Otherwise the locale comparison, without
// regard to case when CaseInsensitive is on.

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expr/exp_value.h"

namespace orvane {

class TxbExpHandler;
class TxbUserDefFunction;
class TxbUserDefFieldVar;

enum class TxbExpOpCode : uint8_t {
  Equal = 129,
  NotEqual = 130,
  Greater = 131,
  Less = 132,
  GreaterEqual = 133,
  LessEqual = 134,
  Contains = 135,
  ExactEqual = 136,
  Add = 137,
  Subtract = 138,
  Multiply = 139,
  Divide = 140,
  Power = 141,
  And = 144,
  Or = 145,
  Not = 146,
};

// Drops the blanks at the end of text (the text comparison ignores them).
void TrimTrailingBlanks(std::string_view& text);

// Binding levels, lowest first, as every xBase system reads them: power; * /; + -; the
// comparisons; .NOT.; .AND.; .OR.
int OperatorLevel(TxbExpOpCode op);
inline constexpr int kNotLevel = 6;
inline constexpr int kFirstLevel = 2;
inline constexpr int kLastLevel = 8;

class TxbExpBaseObject {
 public:
  TxbExpBaseObject(uint8_t nodeKind, TxbExpType valueType)
      : FNodeKind(nodeKind), FValueType(valueType) {}
  TxbExpBaseObject(const TxbExpBaseObject&) = delete;
  TxbExpBaseObject& operator=(const TxbExpBaseObject&) = delete;
  virtual ~TxbExpBaseObject() = default;

  // The node's own text: operator symbol, literal, field or function name.
  virtual std::string NodeText() const { return std::string(); }
  // -1; a field node answers its variable's VariableKind (16 variable, 17 DBF field).
  virtual int LeafKind() const { return -1; }
  // Left's text + own text + Right's text.
  virtual std::string TreeText() const;
  // Appends NodeText + ";" for every node of the subtree whose LeafKind equals kind, in the
  // order of the text.
  virtual void CollectNames(int kind, std::string& names) const;
  // Evaluates the node; the base answers None.
  virtual void Eval(TxbExpValue& value, TxbExpType& type);

  uint8_t NodeKind() const { return FNodeKind; }
  TxbExpType ValueType() const { return FValueType; }
  int Width() const { return FWidth; }
  int Decimals() const { return FDecimals; }
  TxbExpBaseObject* Left() const { return FLeft.get(); }
  TxbExpBaseObject* Right() const { return FRight.get(); }
  // Nodes on the longest path down from this one, this one included.
  int Height() const { return FHeight; }

  // Tree building: a child is taken over; Height follows.
  void SetLeft(std::unique_ptr<TxbExpBaseObject> node);
  void SetRight(std::unique_ptr<TxbExpBaseObject> node);

 protected:
  void SetNodeKind(uint8_t kind) { FNodeKind = kind; }
  void SetValueType(TxbExpType type) { FValueType = type; }
  void SetWidth(int width) { FWidth = width; }
  void SetDecimals(int decimals) { FDecimals = decimals; }
  void RaiseHeight(int childHeight);

 private:
  uint8_t FNodeKind;
  TxbExpType FValueType;
  int FWidth = 0;
  int FDecimals = 0;
  int FHeight = 1;
  std::unique_ptr<TxbExpBaseObject> FLeft;
  std::unique_ptr<TxbExpBaseObject> FRight;
};

// The comparison settings that an operator copies from its handler when it is built.
struct TxbExpCompareRules {
  bool OemText = false;
  bool CaseInsensitive = false;
  bool Wildcards = true;
  char WildMany = '*';
  char WildOne = '?';  // carried, never used by the comparison
};

class TxbExpOperator : public TxbExpBaseObject {
 public:
  TxbExpOperator(TxbExpOpCode op, const TxbExpCompareRules& rules);

  // "=", "#", ">", "<", ">=", "<=", "in string", "exactly equal", "+", "-", "*", "/", "^",
  // ".AND.", ".OR.", ".NOT.".
  std::string NodeText() const override;
  void Eval(TxbExpValue& value, TxbExpType& type) override;

  TxbExpOpCode OpCode() const { return FOpCode; }
  int Precedence() const { return FPrecedence; }
  bool Bound() const { return NodeKind() == 2; }
  void MarkBound() { SetNodeKind(2); }
  const TxbExpCompareRules& Rules() const { return FRules; }

  // The text comparison of the operator's settings: negative, zero or positive.
  int CompareTexts(std::string_view left, std::string_view right) const;

 private:
  void EvalBoolean(bool left, bool right, TxbExpValue& value, TxbExpType& type) const;
  void EvalNumeric(double left, double right, TxbExpType rightType, TxbExpValue& value,
                   TxbExpType& type) const;
  void EvalText(TxbExpValue& value, TxbExpType& type);
  [[noreturn]] void RaiseNotDefined(const char* what) const;

  TxbExpOpCode FOpCode;
  int FPrecedence;
  TxbExpCompareRules FRules;
  TxbExpValue FLeftValue;
  TxbExpValue FRightValue;
  // Upper-cased operands of a case-insensitive wildcard match, kept for their buffers.
  mutable std::string FLeftFolded;
  mutable std::string FRightFolded;
};

class TxbExpFunction : public TxbExpBaseObject {
 public:
  TxbExpFunction(TxbExpHandler& handler, TxbUserDefFunction& function,
                 std::vector<std::unique_ptr<TxbExpBaseObject>> args);

  std::string NodeText() const override;
  // Name + "(" + argument texts joined by "," + ")".
  std::string TreeText() const override;
  void CollectNames(int kind, std::string& names) const override;
  // The function's Call; NoValue when it answers that it cannot produce a value.
  void Eval(TxbExpValue& value, TxbExpType& type) override;

  TxbExpHandler& Handler() const { return FHandler; }
  TxbUserDefFunction& Function() const { return FFunction; }
  int ArgCount() const { return static_cast<int>(FArgs.size()); }
  TxbExpBaseObject* Arg(int index) const;  // nullptr when missing
  // A value kept by this call for the function's own use (argument index or any other slot):
  // stays valid, and keeps its buffer, as long as the node lives. Each call node has its own,
  // so nested calls of one function do not disturb one another.
  TxbExpValue& Scratch(int index);

 private:
  TxbExpHandler& FHandler;
  TxbUserDefFunction& FFunction;
  // Slots for every argument and at least kInlineScratch, allocated once; further slots (a
  // function that wants more) in a deque, whose elements never move.
  static constexpr size_t kInlineScratch = 5;
  std::vector<std::unique_ptr<TxbExpBaseObject>> FArgs;
  std::vector<TxbExpValue> FScratch;
  std::deque<TxbExpValue> FMoreScratch;
};

class TxbExpFieldvar : public TxbExpBaseObject {
 public:
  TxbExpFieldvar(TxbExpHandler& handler, TxbUserDefFieldVar& variable);
  std::string NodeText() const override;
  int LeafKind() const override;
  void Eval(TxbExpValue& value, TxbExpType& type) override;
  TxbExpHandler& Handler() const { return FHandler; }
  TxbUserDefFieldVar& Variable() const { return FVariable; }

 private:
  TxbExpHandler& FHandler;
  TxbUserDefFieldVar& FVariable;
};

class TxbExpTextLit : public TxbExpBaseObject {
 public:
  explicit TxbExpTextLit(std::string text);
  // The text between double quotes.
  std::string NodeText() const override;
  void Eval(TxbExpValue& value, TxbExpType& type) override;
  const std::string& Text() const { return FText; }

 private:
  std::string FText;
};

class TxbExpNumLit : public TxbExpBaseObject {
 public:
  // literal: as written, with '.' as the decimal point.
  explicit TxbExpNumLit(const std::string& literal);
  // The value in fixed notation with Decimals digits.
  std::string NodeText() const override;
  void Eval(TxbExpValue& value, TxbExpType& type) override;
  double Number() const { return FNumber; }

 private:
  double FNumber = 0;
};

class TxbExpDateLit : public TxbExpBaseObject {
 public:
  explicit TxbExpDateLit(int32_t dayNumber);
  // The date in the short date format with a four-digit year, between braces.
  std::string NodeText() const override;
  void Eval(TxbExpValue& value, TxbExpType& type) override;
  double Number() const { return FNumber; }

 private:
  double FNumber;
};

class TxbExpBlnLit : public TxbExpBaseObject {
 public:
  explicit TxbExpBlnLit(bool flag);
  std::string NodeText() const override;  // ".T." or ".F."
  void Eval(TxbExpValue& value, TxbExpType& type) override;
  bool Flag() const { return FFlag; }

 private:
  bool FFlag;
};

class TxbExpContainer : public TxbExpBaseObject {
 public:
  // content may be null (an empty group).
  explicit TxbExpContainer(std::unique_ptr<TxbExpBaseObject> content);
  std::string TreeText() const override;  // "(" + content + ")"
  void Eval(TxbExpValue& value, TxbExpType& type) override;
};

}  // namespace orvane
