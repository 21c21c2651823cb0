#pragma once
// The checker of per-field constraints: a tiny interpreter for the one program shape the
// dataset builds before posting a record,
//
//   program Check;
//   begin
//     bDpVar := <constraint>;
//   end.
//
// where <constraint> is a Pascal expression over quoted strings ('it''s' doubles a quote),
// numbers, True and False, parentheses, the comparisons = <> < > <= >=, not, and, or, xor,
// + - * / div mod, with Pascal's precedence (not binds tightest, and with *, or with +, the
// comparisons loosest): "Value > 0 and Value < 9" is a type error, "(Value > 0) and (Value < 9)"
// is what is meant. Nothing else is accepted: no statements, calls or variables besides the
// assignment to bDpVar, so a constraint can only ever compute a Boolean.
//
// Errors raise ECheckScriptError with a message naming the position (1-based character index
// in the program text) and what was wrong.

#include <stdexcept>
#include <string>

namespace orvane {

class ECheckScriptError : public std::runtime_error {
 public:
  explicit ECheckScriptError(const std::string& message) : std::runtime_error(message) {}
};

// Runs the program and returns the value assigned to bDpVar.
bool RunCheckScript(const std::string& program);

// The program text for one constraint, as the dataset hands it to the interpreter.
std::string CheckScriptProgram(const std::string& constraint);

// A text value as a Pascal string literal: enclosed in single quotes, inner quotes doubled, so
// that field contents can never change the expression around them.
std::string PascalQuoted(const std::string& text);

}  // namespace orvane
