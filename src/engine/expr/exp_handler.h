#pragma once
// TxbExpHandler: one compiled xBase expression, the object behind index keys, FOR conditions,
// filters and seeks.
//
// The language: operands are field names (resolved through the scope), function calls
// (exp_scope.h), text literals in "...", '...' or [...] (no escapes), date literals {...} (eight
// digits yyyymmdd or the short date format), numbers (digits and one point; the locale's
// decimal separator is accepted too), .T. and .F., and parenthesised groups. Operators bind in
// the xBase levels, lowest first, leftmost first within a level:
//   1  ** ^                      power
//   2  * /                       multiply, divide
//   3  + -                       add/concatenate, subtract/trimmed concatenate
//   4  = # <> != > < >= => <= =< $ ==   and the words EQ NE GT LT GE LE
//   5  .NOT. NOT !               prefix, operand position only
//   6  .AND. AND
//   7  .OR. OR
// so that STATUS = "A" .AND. .NOT. DELETED() reads as it does in the index files of dBase,
// Clipper and FoxPro. "==" is the exact comparison: texts must have the same length and bytes.
//
// States: no tree (empty text, or after a failed compile) or one compiled tree. Compiling frees
// the old tree first; a failed compile raises ExbTableExpression and leaves no tree. Evaluating
// reads the current record through the scope's variables, so the scope (and the table behind
// it) must outlive the handler.
//
// Settings read when operators are built (set them before SetExpression): CaseInsensitive and
// Wildcards (text comparison, exp_node.h), WildMany and WildOne ('*' and '?', or '%' and '_' in
// SQL-wildcard mode). OemText: text literals are converted from the ANSI to the OEM code page
// when compiled, and UPPER, LOWER, PROPER and case-insensitive matches use the OEM case rules.

#include <memory>
#include <string>
#include <string_view>

#include "engine/expr/exp_node.h"
#include "engine/expr/exp_value.h"

namespace orvane {

class TxbExpUserLink;
class TxbVariant;

class TxbExpHandler {
 public:
  // Compiles text at once when it is not blank; raises as SetExpression does.
  TxbExpHandler(TxbExpUserLink* userLink, bool oemText, bool sqlWildcards = false,
                std::string_view text = std::string_view());
  TxbExpHandler(const TxbExpHandler&) = delete;
  TxbExpHandler& operator=(const TxbExpHandler&) = delete;
  virtual ~TxbExpHandler();

  // Frees the tree, resets OperandCount and ResultType, and compiles text (nothing when blank).
  void SetExpression(std::string_view text);

  // The canonical text of the tree (node texts without blanks); "" without a tree.
  virtual std::string ExpressionText() const;
  // Evaluates the tree on the current record and sets ResultType (None without a tree).
  virtual void Evaluate(TxbExpValue& value);
  // Evaluates into a value cell: Text SetText, Integer SetInteger (truncated), Date SetDate
  // (truncated; the empty date as 0), Boolean SetLogical, Number and DateTime SetFloat. A null
  // value or another type (ResultType then None) leaves the cell as it was; without a tree the
  // cell gets the empty text.
  virtual void EvaluateToCell(TxbVariant& cell);

  TxbExpType ResultType() const { return FResultType; }
  // NodeText + ";" of every node whose LeafKind is kind: 17 lists the DBF fields used.
  std::string FieldList(int kind) const;
  // Leaf operands compiled (fields, literals, function calls, at any depth); 0 without a tree.
  int OperandCount() const { return FOperandCount; }
  TxbExpBaseObject* Root() const { return FRoot.get(); }

  TxbExpUserLink* UserLink() const { return FUserLink; }
  bool OemText() const { return FRules.OemText; }
  void SetOemText(bool value) { FRules.OemText = value; }
  bool CaseInsensitive() const { return FRules.CaseInsensitive; }
  void SetCaseInsensitive(bool value) { FRules.CaseInsensitive = value; }
  bool Wildcards() const { return FRules.Wildcards; }
  void SetWildcards(bool value) { FRules.Wildcards = value; }
  char WildMany() const { return FRules.WildMany; }
  char WildOne() const { return FRules.WildOne; }
  const TxbExpCompareRules& CompareRules() const { return FRules; }

  // For the compiler: counts one compiled leaf.
  void CountOperand() { ++FOperandCount; }

 private:
  TxbExpUserLink* FUserLink;
  TxbExpCompareRules FRules;
  std::unique_ptr<TxbExpBaseObject> FRoot;
  TxbExpType FResultType = TxbExpType::None;
  int FOperandCount = 0;
  TxbExpValue FCellValue;
};

}  // namespace orvane
