// Malformed and hostile expression texts: each ends in a clean ExbTableExpression (or a value),
// never in a crash, a hang or a stack overflow.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/core/errors.h"
#include "engine/expr/exp_handler.h"
#include "engine/expr/exp_scope.h"

namespace orvane {
namespace {

// Compiles and evaluates text without a table; "" when it succeeds, else the error text.
std::string Outcome(const std::string& text) {
  // Construction and Evaluate share one try, so the returned message covers both compile errors
  // and evaluation errors. Only ExbTableExpression is caught; any other exception escapes and
  // fails the test, and that is how the cases check the error type as well as the text.
  try {
    TxbExpHandler handler(nullptr, false, false, text);
    TxbExpValue value;
    handler.Evaluate(value);
    // The empty string marks success, so a case expecting "" accepts any value of any type.
    return std::string();
  } catch (const ExbTableExpression& e) {
    return e.what();
  }
}

// Joins count copies of piece; a count of 0 or less gives "". For example, Repeat("(", 3) is
// "(((", and the deep-nesting texts are built this way.
std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// The rows show several rules. Quotes hide brackets, so "UPPER('a)')" compiles. Empty arguments,
// as in "SUBSTR(,,)", compile. Huge lengths stop at the 16777216-byte text limit. Overflowing
// doubles such as 1e308 * 10 still give a value.
TEST(ExpressionRobustnessTest, MalformedTextsRaiseCleanErrors) {
  struct TCase {
    std::string Text;
    std::string Error;
  };
  const TCase cases[] = {
      {"'abc", "Missing closing \"'\" on literal"},
      {"\"a\" + 'b", "Missing closing \"'\" on literal"},
      {"[a", "Missing closing \"[\" on literal"},
      {"((1)", "Missing closing parentheses"},
      {"UPPER('a)')", ""},
      {"UPPER('a'", "Missing closing parentheses"},
      {"UPPER(\"(\")", ""},
      {"LEN([)]) = 1", ""},
      {"..", "Expecting \".T.\" or \".F.\""},
      {".", "Missing closing period"},
      {"1 .. 2", "Syntax Error in expression \"1 .. 2\""},
      {"1.", ""},
      {"..T..", "Expecting \".T.\" or \".F.\""},
      {"SUBSTR(,,)", ""},
      {"IIF(,,)", ""},
      {"LEFT( , 'a', )", ""},
      {"!", "Syntax Error in expression \"!\""},
      {".NOT.", "Syntax Error in expression \".NOT.\""},
      {"1 + .NOT.", "Syntax Error in expression \"1 + .NOT.\""},
      {"+", ""},
      {"\x80", "Syntax Error in expression \"\x80\""},
      {"\xC4\xD6 = 1", "There \xC4\xD6 is not Function Name"},
      {"'\xFF\xFE' $ '\x80\xFF\xFE'", ""},
      {"SPACE(1000000000000)", "Text value longer than 16777216 bytes"},
      {"PADL('a', 1000000000000000)", "Text value longer than 16777216 bytes"},
      {"STR(1, 1000000000000000)", "Text value longer than 16777216 bytes"},
      {"STR(1, 2000000000, 2000000000)", "Text value longer than 16777216 bytes"},
      {"2 ^ 1000000000000000000", ""},
      {"AT('a', 'aaa', VAL('1e300'))", ""},
      {"MOD(-9000000000000000000, -1) + MOD(VAL('-1e300'), 7)", ""},
      {"CHR(VAL('1e300'))", "A Byte value is required but invalid"},
      {"DTOS(VAL('1e300')) + DTOC(0 - VAL('1e300')) + STR(DAY(VAL('1e20')))", ""},
      {"DESCEND(VAL('1e308') * 10) < 0", ""},
      {"STR(VAL('1e308') * 10) + STR(VAL('1e308'), 400, 2)", ""},
      {"PADR(VAL('1e300') * VAL('1e300'), 3)", ""},
  };
  for (const TCase& c : cases) {
    // The trace prints the failing expression next to the mismatch, so a broken row names itself.
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Outcome(c.Text), c.Error);
  }
}

// Two depth limits show here. Bracket, function and IIF nesting stop at 128 levels. Prefix .NOT.
// and ! and long binary operator chains stop at 1000 levels.
TEST(ExpressionRobustnessTest, DeepNestingIsBounded) {
  // A depth of 10000 is far above both limits, so each shape is sure to hit its bound.
  const int deep = 10000;
  const std::string tooDeep = "Expression is nested too deeply (more than 128 levels)";
  const std::string tooHigh = "Expression is nested too deeply (more than 1000 levels)";
  EXPECT_EQ(Outcome(Repeat("(", deep) + "1" + Repeat(")", deep)), tooDeep);
  EXPECT_EQ(Outcome(Repeat("UPPER(", deep) + "'a'" + Repeat(")", deep)), tooDeep);
  EXPECT_EQ(Outcome(Repeat("IIF(.T.,", deep) + "1" + Repeat(",2)", deep)), tooDeep);
  EXPECT_EQ(Outcome(Repeat(".NOT. ", deep) + ".T."), tooHigh);
  EXPECT_EQ(Outcome(Repeat("!", deep) + ".T."), tooHigh);
  EXPECT_EQ(Outcome("1" + Repeat(" + 1", deep)), tooHigh);
  EXPECT_EQ(Outcome("1" + Repeat("-1", deep)), tooHigh);
  // With no closing brackets at all, the same depth reports the missing parenthesis rather than
  // the depth limit.
  EXPECT_EQ(Outcome(Repeat("(", deep)), "Missing closing parentheses");
  EXPECT_EQ(Outcome(Repeat("UPPER(", deep)), "Missing closing parentheses");

  // Within the bounds the same shapes work.
  TxbExpHandler nested(nullptr, false, false, Repeat("(", 100) + "2" + Repeat(")", 100));
  // One value object is reused by the three handlers; each Evaluate replaces what the last one
  // left.
  TxbExpValue value;
  nested.Evaluate(value);
  EXPECT_EQ(value.AsFloat(), 2);
  // A chain of 900 additions stays under the 1000 limit: 0 plus 900 ones gives 900.
  TxbExpHandler chain(nullptr, false, false, "0" + Repeat(" + 1", 900));
  chain.Evaluate(value);
  EXPECT_EQ(value.AsFloat(), 900);
  // 101 negations is an odd count, so .T. becomes .F. Because 101 is under 128 and under 1000,
  // this works whichever limit counts negations.
  TxbExpHandler nots(nullptr, false, false, Repeat(".NOT. ", 101) + ".T.");
  nots.Evaluate(value);
  EXPECT_FALSE(value.AsLogical());
}

TEST(ExpressionRobustnessTest, LongLiteralsAndArgumentLists) {
  // A one-million-character literal plus 'b' gives length 1000001, so literals have no small
  // length cap.
  const std::string text(1000000, 'a');
  TxbExpHandler length(nullptr, false, false, "LEN(\"" + text + "\" + 'b')");
  TxbExpValue value;
  length.Evaluate(value);
  EXPECT_EQ(value.AsFloat(), 1000001);

  TxbExpHandler number(nullptr, false, false, std::string(300, '9') + " > 1");
  number.Evaluate(value);
  EXPECT_TRUE(value.AsLogical());
  // The canonical text is rebuilt from the parsed number rather than copied from the input, so the
  // 300 nines come back in another form; only the first four characters are pinned.
  EXPECT_EQ(number.ExpressionText().substr(0, 4), "1000");

  // The list has 50001 arguments. Each one is 'a', so the result 1 shows only that a very long
  // argument list compiles and evaluates.
  TxbExpHandler args(nullptr, false, false, "LEN(" + Repeat("'a',", 50000) + "'a')");
  args.Evaluate(value);
  EXPECT_EQ(value.AsFloat(), 1);
}

// Random texts over the language's own pieces: every outcome is a value or an expression error.
TEST(ExpressionRobustnessTest, RandomTokenSoupNeverCrashes) {
  // The pieces mix half-open literals, function openers, operators, dotless keywords and high
  // bytes, so the random texts reach many parser paths.
  const char* pieces[] = {"(",     ")",     "'",     "\"",     "[",      "]",        "{",
                          "}",     ".",     ",",     "1",      "2.5",    "-",        "+",
                          "*",     "/",     "^",     "=",      "==",     "#",        "$",
                          "<",     ">",     ".T.",   ".F.",    ".AND.",  ".OR.",     ".NOT.",
                          "!",     " ",     "a",     "UPPER(", "IIF(",   "STR(",     "SUBSTR(",
                          "CTOD(", "DTOS(", "PADL(", "AT(",    "SPACE(", "STRTRAN(", "{20240101}",
                          "'x'",   "\x80",  "\xFF",  "X.Y",    "NOT",    "AND"};
  // A fixed seed makes each run build the same 20000 texts, and the trace prints it if one of them
  // fails.
  const unsigned seed = 20261213;
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    // Each text has 1 to 12 pieces: random() % 12 gives 0 to 11, plus 1.
    const int count = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < count; ++k) text += pieces[random() % std::size(pieces)];
    try {
      TxbExpHandler handler(nullptr, false, false, text);
      TxbExpValue value;
      // The test has no expected values. It passes when every text either evaluates and
      // canonicalises or raises ExbTableExpression; any other exception or a crash fails it.
      handler.Evaluate(value);
      (void)handler.ExpressionText();
    } catch (const ExbTableExpression&) {
    }
  }
}

}  // namespace
}  // namespace orvane
