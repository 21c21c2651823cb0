/*
 * Checks that RunCheckScript evaluates the program CheckScriptProgram wraps around a constraint,
 * giving true or false under Pascal operator rules. It also checks that malformed or non-Boolean
 * programs raise ECheckScriptError with the character position of the fault, and that PascalQuoted
 * turns field text into a single string literal.
 */
#include "dataset/check_script.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Among the rows, div and mod work on integers (7 div 2 is 3), while / gives a real (10 / 4 is
// 2.5).
TEST(CheckScriptTest, EvaluatesConstraintsWithPascalRules) {
  struct Row {
    std::string constraint;
    bool expected;
  } rows[] = {
      {"5 > 0", true},
      {"-1 > 0", false},
      {"(3 >= 1) and (3 <= 9)", true},
      {"(3 >= 1) and not (3 <= 9)", false},
      {"'20240229' >= '20240101'", true},
      {"'abc' = 'ab' + 'c'", true},
      {"'it''s' <> 'its'", true},
      {"7 div 2 = 3", true},
      {"7 mod 2 = 1", true},
      {"1 + 2 * 3 = 7", true},
      {"(1 + 2) * 3 = 9", true},
      {"10 / 4 = 2.5", true},
      {"-2.5 < -2", true},
      {"True", true},
      {"FALSE or (1 = 1)", true},
      {"true xor true", false},
      {"'B' > 'A'", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.constraint);
    EXPECT_EQ(RunCheckScript(CheckScriptProgram(row.constraint)), row.expected);
  }
}

// The expression starts at position 34 of the program text.
TEST(CheckScriptTest, RejectsAnythingButABooleanExpression) {
  // Positions count from 1. In the first row, the six characters "3 > 0 " put 'and' at 34 + 6 =
  // 40. In the bare program, x is the 22nd character.
  struct Row {
    std::string program, error;
  } rows[] = {
      {CheckScriptProgram("3 > 0 and 3 < 9"),
       "Constraint error at position 40: 'and' needs Booleans (put comparisons in parentheses)"},
      {CheckScriptProgram("1 + 1"),
       "Constraint error at position 34: bDpVar is Boolean but the "
       "expression is a number"},
      {CheckScriptProgram("'abc > 1"), "Constraint error at position 34: string not closed"},
      {CheckScriptProgram("1 div 0 = 1"), "Constraint error at position 36: division by zero"},
      {CheckScriptProgram("Value > 0"),
       "Constraint error at position 34: unknown identifier 'value'"},
      {CheckScriptProgram("1 > 0; halt"), "Constraint error at position 41: 'end' expected"},
      {CheckScriptProgram("(1 = 1"), "Constraint error at position 40: ')' expected"},
      {CheckScriptProgram("'a' < 1"),
       "Constraint error at position 38: cannot compare a string with a number"},
      {"program Check; begin x := true; end.",
       "Constraint error at position 22: 'bDpVar' expected"},
      {CheckScriptProgram("1 = 1") + " extra",
       "Constraint error at position 46: text after 'end.'"},
      {CheckScriptProgram(std::string(5000, '(') + "1=1" + std::string(5000, ')')),
       "Constraint error at position 235: expression nested too deeply"},
  };
  // Accepting a program fails the row; an exception of any other type would escape and fail the
  // whole test.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program.substr(0, 80));
    try {
      RunCheckScript(row.program);
      ADD_FAILURE() << "accepted";
    } catch (const ECheckScriptError& e) {
      EXPECT_EQ(e.what(), row.error);
    }
  }
}

// Doubling the embedded quote keeps the whole value one string, so the constraint compares that
// string with 'allowed' and comes out false.
TEST(CheckScriptTest, QuotedFieldTextCannotChangeTheExpression) {
  // A field value that tries to close the string and add its own condition stays one string.
  std::string hostile = "x' or 'a'='a";
  std::string constraint = PascalQuoted(hostile) + " = 'allowed'";
  EXPECT_FALSE(RunCheckScript(CheckScriptProgram(constraint)));
  EXPECT_EQ(PascalQuoted("it's"), "'it''s'");
}

}  // namespace
}  // namespace orvane
