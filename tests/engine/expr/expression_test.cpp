// The expression language over a small Visual FoxPro table: one row per expression with its
// expected type and value, or the exact error text.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/code_page.h"
#include "engine/core/errors.h"
#include "engine/core/locale.h"
#include "engine/core/variant.h"
#include "engine/expr/dbf_scope.h"
#include "engine/expr/exp_handler.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::DoubleBytes;
using test::LE32Bytes;
using test::LE64Bytes;
using T = TxbExpType;

// Fields of the fixture, with record 1 (live) and record 2 (deleted):
//   NAME C10 "Smith" / "jones", CITY C12 "Berlin" / "Paris", AMOUNT N10.2 150.50 / 99.99,
//   QTY N5 3 / 0, BORN D 1970-02-15 / none, ACTIVE L T / F, NOTE C8 "memo" / "",
//   CNT I 42 / -5, STAMP T 2000-01-01 12:00 / none, PRICE Y 12.3456 / 0, RATE B 2.5 / 0,
//   GEN G 7 / 0 (a type without a value rule: Other).
test::TDbfLayout FixtureLayout() {
  test::TDbfLayout layout;
  layout.Version = 0x30;
  // Each record string follows the field order byte for byte after a one-byte delete flag (' '
  // live, '*' deleted). First come 55 text bytes for NAME through NOTE, then 32 bytes of binary
  // fields, 87 bytes in all.
  layout.Fields = {{"NAME", 'C', 10}, {"CITY", 'C', 12},  {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5},
                   {"BORN", 'D', 8},  {"ACTIVE", 'L', 1}, {"NOTE", 'C', 8},       {"CNT", 'I', 4},
                   {"STAMP", 'T', 8}, {"PRICE", 'Y', 8},  {"RATE", 'B', 8},       {"GEN", 'G', 4}};
  // Record 1 stores STAMP as a day number and 43200000, which is half a day, so it evaluates to
  // 36526.5. PRICE is stored as 123456 and reads as 12.3456, which is 123456 / 10000.
  layout.Records = {
      std::string(" Smith     Berlin          150.50    319700215Tmemo    ") + LE32Bytes(42) +
          LE32Bytes(2451545) + LE32Bytes(43200000) + LE64Bytes(123456) + DoubleBytes(2.5) +
          LE32Bytes(7),
      std::string("*jones     Paris            99.99    0        F        ") + LE32Bytes(-5) +
          LE32Bytes(0) + LE32Bytes(0) + LE64Bytes(0) + DoubleBytes(0) + LE32Bytes(0),
  };
  return layout;
}

// Text is the expression. Expected is "<type name> <value>" as Run produces it, or "error: "
// followed by the exact message.
struct TRow {
  const char* Text;
  std::string Expected;
};

// Engine settings that the rows depend on, restored afterwards.
class ExpressionTest : public ::testing::Test {
 protected:
  // The current settings are saved first and then fixed, because rows depend on them. Examples are
  // the date format in "15.02.1970", the 1252/437 code pages and the decimal separator. The table
  // is opened shared and read-only and placed on record 1 before names are registered.
  void SetUp() override {
    FSavedLocale = EngineLocale();
    FSavedAnsi = AnsiCodePage();
    FSavedOem = OemCodePage();
    EngineLocale() = TxbLocale{};
    SetAnsiCodePage(1252);
    SetOemCodePage(437);
    test::WriteDbf(FDir.File("people.dbf"), FixtureLayout());
    FTable = std::make_unique<TxbFoxFile>(FDir.File("people.dbf"), true, false);
    FTable->GoTo(1);
    FScope = RegisterTableNames(*FTable);
  }
  // The saved locale and code pages are restored, so changes made inside a test, such as the
  // decimal comma or 1251/866, do not leak into later tests.
  void TearDown() override {
    FScope.reset();
    FTable.reset();
    EngineLocale() = FSavedLocale;
    SetAnsiCodePage(FSavedAnsi);
    SetOemCodePage(FSavedOem);
  }

  // Null gives NULL whatever the type. Text and Other give the raw text. Every other type goes
  // through to_chars, the shortest round-trip form, so 150.5 prints "150.5" and 1e100 prints
  // "1e+100".
  static std::string Render(const TxbExpValue& value, TxbExpType type) {
    if (value.IsNull()) return "NULL";
    if (type == T::Text || type == T::Other) return std::string(value.Text());
    if (type == T::Boolean) return value.AsLogical() ? ".T." : ".F.";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.AsFloat());
    return std::string(buffer, result.ptr);
  }

  // "<type name> <value>" or "error: <message>".
  std::string Run(const std::string& text, bool caseInsensitive = false, bool wildcards = true,
                  bool sql = false) {
    try {
      // The sql flag goes to the constructor, while case and wildcard modes are set before
      // SetExpression compiles the text. The result type is read after Evaluate and picks both the
      // type name and how Render prints the value.
      TxbExpHandler handler(FScope.get(), false, sql);
      handler.SetCaseInsensitive(caseInsensitive);
      handler.SetWildcards(wildcards);
      handler.SetExpression(text);
      TxbExpValue value;
      handler.Evaluate(value);
      return std::string(ExpTypeName(handler.ResultType())) + " " +
             Render(value, handler.ResultType());
    } catch (const ExbEngineError& e) {
      // Any ExbEngineError becomes a row. Compile errors, evaluation errors and table errors
      // therefore compare as plain text.
      return std::string("error: ") + e.what();
    }
  }

  // Every row runs under the same three mode flags, and the trace names the expression of a
  // failing row.
  void ExpectRows(const std::vector<TRow>& rows, bool caseInsensitive = false,
                  bool wildcards = true, bool sql = false) {
    for (const TRow& row : rows) {
      SCOPED_TRACE(row.Text);
      EXPECT_EQ(Run(row.Text, caseInsensitive, wildcards, sql), row.Expected);
    }
  }

  // FDir is declared first, so it is destroyed last and the directory outlives the table opened in
  // it.
  test::TempDir FDir;
  std::unique_ptr<TxbFoxFile> FTable;
  std::unique_ptr<TxbDBFExpUserLink> FScope;

 private:
  TxbLocale FSavedLocale;
  int FSavedAnsi = 0;
  int FSavedOem = 0;
};

// The rows pin precedence. .AND. binds tighter than .OR. (".T. .OR. .F. .AND. .F." is .T.). ^
// comes before * (2 ^ 3 * 2 = 16). - and / group to the left (10 - 4 - 3 = 3). A leading .NOT.
// covers the whole comparison after it. The keywords also work without dots.
TEST_F(ExpressionTest, OperatorsBindInXBaseLevels) {
  const std::vector<TRow> rows = {
      {"QTY = 3 .OR. AMOUNT = 2", "Boolean .T."},
      {"(QTY = 3) .AND. .NOT. (AMOUNT = 2)", "Boolean .T."},
      {"QTY = 3 .AND. .NOT. DELETED()", "Boolean .T."},
      {"(QTY = 3) .AND. (.NOT. (AMOUNT = 2))", "Boolean .T."},
      {".NOT. QTY = 3", "Boolean .F."},
      {".NOT. .NOT. .T.", "Boolean .T."},
      {"!ACTIVE", "Boolean .F."},
      {"NOT ACTIVE OR QTY > 2", "Boolean .T."},
      {".T. .OR. .F. .AND. .F.", "Boolean .T."},
      {"(.T. .OR. .F.) .AND. .F.", "Boolean .F."},
      {"ACTIVE.AND.QTY>2", "Boolean .T."},
      {"ACTIVE AND QTY GT 2", "Boolean .T."},
      {"1 + 2 * 3", "Number 7"},
      {"(1 + 2) * 3", "Number 9"},
      {"2 ^ 3 * 2", "Number 16"},
      {"2 ** 3", "Number 8"},
      {"2 ^ 0", "Number 2"},
      {"2 ^ 1.9", "Number 2"},
      {"10 - 4 - 3", "Number 3"},
      {"12 / 4 / 3", "Number 1"},
      {"-5 + 3", "Number -2"},
      {"3 - -2", "Number 5"},
      {"1 + 2 = 3", "Boolean .T."},
      // A not after a comparison operator is never bound: the group has two items left.
      {".T. = .NOT. .F.", "error: Expression cannot be evaluated"},
      {"ACTIVE AND", "error: Target value missing for .AND. operation"},
      {"1 / 0", "error: Division by zero"},
      // .AND. and .OR. go left to right and stop as soon as the outcome is known.
      {".F. .AND. 1 / 0 = 1", "Boolean .F."},
      {".T. .OR. \"x\"", "Boolean .T."},
      {".T. .AND. \"x\"", "error: The two sides of an operation do not match"},
      {"1 / 0 = 1 .AND. .F.", "error: Division by zero"},
      {"GEN = GEN .OR. .T.", "Boolean .T."},
  };
  ExpectRows(rows);
}

// The spellings EQ, NE, LT, LE, GE, <>, !=, #, => and =< are accepted. A date compared with a
// number gives .F. rather than an error (BORN is day 2440633, not 1). Comparing two Other values
// gives a Boolean NULL.
TEST_F(ExpressionTest, ComparisonsOfEveryKind) {
  const std::vector<TRow> rows = {
      {"QTY EQ 3", "Boolean .T."},
      {"QTY NE 3", "Boolean .F."},
      {"QTY <> 3", "Boolean .F."},
      {"QTY != 3", "Boolean .F."},
      {"QTY # 3", "Boolean .F."},
      {"QTY => 3", "Boolean .T."},
      {"QTY =< 3", "Boolean .T."},
      {"QTY LT 4 .AND. QTY LE 3 .AND. QTY GE 3", "Boolean .T."},
      {"BORN = 1", "Boolean .F."},
      {"BORN > CTOD('19700101')", "Boolean .T."},
      {"ACTIVE = .T.", "Boolean .T."},
      {"ACTIVE # .T.", "Boolean .F."},
      {"1 == 1.0", "Boolean .T."},
      {".T. == .T.", "Boolean .T."},
      {"BORN == BORN", "Boolean .T."},
      {"\"a\" = 1", "error: The two sides of an operation do not match"},
      {"\"abc\" * 2", "error: The two sides of an operation do not match"},
      {"\"abc\" * \"d\"", "error: A assigned value is required but invalid"},
      {".T. + .F.", "error: A number value is required but invalid"},
      {".T. > .F.", "error: A assigned value is required but invalid"},
      {"1 $ 2", "error: A assigned value is required but invalid"},
      {"1 .AND. 2", "error: A assigned value is required but invalid"},
      {"NAME.AND.ACTIVE", "error: The two sides of an operation do not match"},
      {"GEN = GEN", "Boolean NULL"},
      {"() = 1", "error: The two sides of an operation do not match"},
  };
  ExpectRows(rows);
}

// The - operator moves the left side's trailing blanks to the end: "Smith     " - "!" gives
// "Smith!     ". = ignores trailing blanks but is not a prefix test ("Smi" fails). A * counts as a
// wildcard at either end of the pattern, but "S*h" does not match. == compares exactly, blanks and
// case included.
TEST_F(ExpressionTest, TextOperatorsAndComparison) {
  const std::vector<TRow> rows = {
      {"NAME", "Text Smith     "},
      {"NAME + \"!\"", "Text Smith     !"},
      {"NAME - \"!\"", "Text Smith!     "},
      {"'ab ' - 'cd'", "Text abcd "},
      {"\"ab\" = \"ab   \"", "Boolean .T."},
      {"\"\" = \"a\"", "Boolean .F."},
      {"\"\" < \"a\"", "Boolean .T."},
      {"\"a\" > \"\"", "Boolean .T."},
      {"\"a\" < \"B\"", "Boolean .T."},
      {"\"abc\" < \"abd\"", "Boolean .T."},
      {"'b' $ 'abc'", "Boolean .T."},
      {"'' $ 'abc'", "Boolean .F."},
      {"'x' $ 'abc'", "Boolean .F."},
      {"NAME = \"Smi\"", "Boolean .F."},
      {"NAME = \"Smi*\"", "Boolean .T."},
      {"NAME = \"*ith\"", "Boolean .T."},
      {"NAME = \"*mit*\"", "Boolean .T."},
      {"NAME = \"*\"", "Boolean .T."},
      {"NAME = \"smi*\"", "Boolean .F."},
      {"NAME = \"S*h\"", "Boolean .F."},
      {"NAME = \"*x*\"", "Boolean .F."},
      {"NAME == \"Smith\"", "Boolean .F."},
      {"TRIM(NAME) == \"Smith\"", "Boolean .T."},
      {"\"abc\" == \"ABC\"", "Boolean .F."},
      {"\"abc\" == \"a*\"", "Boolean .F."},
      {"NAME = \"SMITH\"", "Boolean .F."},
      {"NOTE", "Text memo    "},
      {"[abc] + 'd' + \"e\"", "Text abcde"},
  };
  ExpectRows(rows);
}

// In case-insensitive mode, = and wildcard patterns ignore case. == still fails on "smith     "
// against "Smith     ", although both are ten characters. With wildcards off, * is literal. In SQL
// mode, % is the wildcard and * is literal.
TEST_F(ExpressionTest, CaseInsensitiveAndWildcardModes) {
  const std::vector<TRow> insensitive = {
      {"NAME = \"SMITH\"", "Boolean .T."},       {"NAME = \"smi*\"", "Boolean .T."},
      {"NAME = \"*ITH\"", "Boolean .T."},        {"NAME = \"SMI\"", "Boolean .F."},
      {"NAME == \"smith     \"", "Boolean .F."},
  };
  ExpectRows(insensitive, true);
  const std::vector<TRow> noWildcards = {
      {"NAME = \"Smi*\"", "Boolean .F."},
      {"NAME = \"*\"", "Boolean .F."},
  };
  ExpectRows(noWildcards, false, false);
  const std::vector<TRow> sql = {
      {"NAME = \"Smi%\"", "Boolean .T."},
      {"NAME = \"%mit%\"", "Boolean .T."},
      {"NAME = \"Smi*\"", "Boolean .F."},
  };
  ExpectRows(sql, false, true, true);
}

// A mixed binary operation takes the right operand's type. CNT + 1 is Number 43 but 1 + CNT is
// Integer 43, and BORN + 1 is Number but 1 + BORN is Date. Dates are day numbers: 1970-02-15 is
// 2440633. An alias before the dot, even X, is dropped when the rest names a field.
TEST_F(ExpressionTest, FieldTypesAndDateArithmetic) {
  const std::vector<TRow> rows = {
      {"AMOUNT", "Number 150.5"},
      {"AMOUNT * 2", "Number 301"},
      {"CNT", "Integer 42"},
      {"CNT + 1", "Number 43"},
      {"1 + CNT", "Integer 43"},
      {"PRICE", "Number 12.3456"},
      {"RATE", "Number 2.5"},
      {"BORN", "Date 2440633"},
      {"BORN + 1", "Number 2440634"},
      {"1 + BORN", "Date 2440634"},
      {"BORN - CTOD('19700101')", "Date 45"},
      {"DTOS(1 + BORN)", "Text 19700216"},
      {"STAMP", "DateTime 36526.5"},
      {"STAMP + 1", "Number 36527.5"},
      {"ACTIVE", "Boolean .T."},
      {"GEN", "Other \a"},  // the raw text ends at the first NUL byte
      {"people.NAME", "Text Smith     "},
      {"X.QTY", "Number 3"},
      {"RECNO()", "Number 1"},
      {"DELETED()", "Boolean .F."},
      {"EOF() .OR. BOF()", "Boolean .F."},
      {"TYPE('born')", "Text D"},
      {"TYPE(\"name\")", "Text C"},
      {"FIELDNO('qty')", "Number 4"},
      {"FIELDNO('nope')", "Number 0"},
      // The built-in LEN comes before the table's LEN.
      {"LEN('name')", "Number 4"},
  };
  ExpectRows(rows);
}

// CHR rounds, so 65.5 gives B. An empty argument is skipped, so SUBSTR(NAME,,3) acts as
// SUBSTR(NAME,3). PADR never cuts text shorter. In STRTRAN, argument 4 picks the first occurrence
// to replace and argument 5 the number of replacements, so 1, 1 changes only the first X.
TEST_F(ExpressionTest, TextFunctions) {
  const std::vector<TRow> rows = {
      {"ALLTRIM('  ab  ')", "Text ab"},
      {"LTRIM('  ab ')", "Text ab "},
      {"TRIM(' ab  ')", "Text  ab"},
      {"RTRIM(' ab  ')", "Text  ab"},
      {"ASC('A')", "Number 65"},
      {"ASC('')", "Number 0"},
      {"AT('b', 'abcb')", "Number 2"},
      {"AT('b', 'abcb', 2)", "Number 4"},
      {"AT('b', 'abc', 2)", "Number 2"},
      {"AT('x', 'abc')", "Number 0"},
      {"AT('aa', 'aaaa', 2)", "Number 2"},
      {"ATC('B', 'abc')", "Number 2"},
      {"CHR(65)", "Text A"},
      {"CHR(65.5)", "Text B"},
      {"CHR(256)", "error: A Byte value is required but invalid"},
      {"CHR(-1)", "error: A Byte value is required but invalid"},
      {"SUBSTR('abcdef', 3)", "Text cdef"},
      {"SUBSTR('abcdef', 3, 10)", "Text cdef"},
      {"SUBSTR('abc', 0, 2)", "Text "},
      {"SUBSTR('abc', 4)", "Text "},
      {"SUBSTR('abcdef', -2, 3)", "Text abc"},
      {"SUBSTR('abcdef', 2, 0)", "Text "},
      {"SUBSTR(NAME,,3)", "Text ith     "},
      {"LEFT('abc', 0.005)", "Text "},
      {"LEFT('abc', 2)", "Text ab"},
      {"LEFT('abc', -1)", "Text "},
      {"RIGHT('abc', 0)", "Text "},
      {"RIGHT('abc', 5)", "Text abc"},
      {"RIGHT('abc', 2)", "Text bc"},
      {"LEFT(12, 1)", "error: Text needed for Argument 1 of LEFT"},
      {"LEN(NAME)", "Number 10"},
      {"LEN(5)", "error: Text needed for Argument 1 of LEN"},
      {"LOWER('ABC')", "Text abc"},
      {"UPPER(NAME)", "Text SMITH     "},
      {"UPPER(.T.)", "Text T"},
      {"PROPER(\"hello wORLD-foo o'neil\")", "Text Hello World-Foo O'neil"},
      {"PROPER('a@b 1st')", "Text A@B 1st"},
      {"PADL('ab', 5, '*')", "Text ***ab"},
      {"PADC('ab', 5)", "Text  ab  "},
      {"PADR('abcdef', 3)", "Text abcdef"},
      {"PADR('ab', 4)", "Text ab  "},
      {"PADL(12.5, 6)", "Text   12.5"},
      {"PADR(BORN, 12)", "Text 15.02.1970  "},
      {"PADL('ab', 5, '**')", "error: A Char value is required but invalid"},
      {"PADL('ab', 5, 1)", "error: Text needed for Argument 3 of PADL"},
      {"PADL()", "error: Value needed for Argument 1 of Pad"},
      {"SOUNDEX('ROBERT')", "Text R163"},
      {"SOUNDEX('rob')", "Text R100"},
      {"SOUNDEX('PFISTER')", "Text P123"},
      {"SOUNDEX('Tymczak')", "Text T520"},
      {"SOUNDEX('A')", "Text A000"},
      {"SOUNDEX('')", "Text 0000"},
      {"SPACE(3)", "Text    "},
      {"SPACE(-1)", "Text "},
      {"STRTRAN('aXbXc', 'X', '-')", "Text a-b-c"},
      {"STRTRAN('aXbXc', 'X', '-', 2)", "Text aXb-c"},
      {"STRTRAN('aXbXc', 'X', '-', 1, 1)", "Text a-bXc"},
      {"STRTRAN('abc', 'X', '-')", "Text abc"},
      {"STRTRAN('aXbXc', 'X')", "Text abc"},
      {"STRTRAN('abc', '')", "Text abc"},
      {"STRTRAN('a', 'a', 5)", "error: Text needed for Argument 3 of STRTRAN"},
      {"UPPER()", "Text "},
  };
  ExpectRows(rows);
}

TEST_F(ExpressionTest, NumberAndValueFunctions) {
  const std::vector<TRow> rows = {
      {"STR(3.14159, 6, 2)", "Text   3.14"},
      {"STR(123456, 3)", "Text ***"},
      {"STR(7)", "Text          7"},
      {"STR(2.5)", "Text          3"},
      {"STR(-2.5, 4)", "Text   -3"},
      {"STR(0.125, 5, 2)", "Text  0.13"},
      {"STR(-0.4, 3)", "Text   0"},
      {"STR(1.5, 3, 2)", "Text ***"},
      {"STR(AMOUNT, 10, 1)", "Text      150.5"},
      {"STRZERO(-5, 5)", "Text 000-5"},
      {"STRZERO(42, 5)", "Text 00042"},
      {"VAL('  12.5 ')", "Number 12.5"},
      {"VAL('12abc')", "Number 0"},
      {"VAL('')", "Number 0"},
      {"VAL('-1e3')", "Number -1000"},
      {"IIF(.T., 'a', 1)", "Text a"},
      {"IIF(.F., 'a', 1)", "Number 1"},
      {"IIF(QTY > 2, 'big', 'small')", "Text big"},
      {"IIF(.F., 1 / 0, 2)", "Number 2"},
      {"IIF(1, 'a', 'b')", "error: Boolean needed for Argument 1 of IIF"},
      {"IIF(.T.)", "NoValue NULL"},
      {"MOD(-7, 3)", "Number -1"},
      {"MOD(7.9, 3)", "Number 1"},
      {"MOD(7, 0)", "error: Division by zero"},
      {"BETWEEN(5, 1, 10)", "Boolean .T."},
      {"BETWEEN(11, 1, 10)", "Boolean .F."},
      {"BETWEEN('b', 'a', 'c')", "Boolean .T."},
      {"BETWEEN(BORN, CTOD('19700101'), CTOD('19701231'))", "Boolean .T."},
      {"BETWEEN(.T., .F., .T.)", "Boolean .T."},
      {"BETWEEN('b', 1, 2)", "error: Text needed for Argument 2 of BETWEEN"},
      {"CEILING(1.2)", "Number 2"},
      {"CEILING(-1.2)", "Number -1"},
      {"FLOOR(-1.2)", "Number -2"},
      {"INT(-1.7)", "Number -1"},
      {"DESCEND(5)", "Number -5"},
      {"DESCEND(0)", "Number 0"},
      {"DESCEND('a')", "Text \x9f"},
      {"DESCEND(.T.)", "Boolean .F."},
      {"DESCEND(BORN)", "Date 2791175"},
      {"DESCEND(CTOD(''))", "Date 1e+100"},
      {"EMPTY(0)", "Boolean .T."},
      {"EMPTY('   ')", "Boolean .T."},
      {"EMPTY(' a')", "Boolean .F."},
      {"EMPTY(.F.)", "Boolean .T."},
      {"EMPTY(BORN)", "Boolean .F."},
      {"EMPTY(NAME)", "Boolean .F."},
      {"VAL(NAME)", "Number 0"},
      {"LEFT('abc', 'x')", "error: 'x' is not a valid floating point value"},
      {"LEFT('abc', '2')", "Text ab"},
  };
  ExpectRows(rows);
}

// CTOD takes both YYYYMMDD and DD.MM.YYYY, so both forms give day 2460370 for 2024-02-29. An empty
// date is day 0: DAY gives 0, DOW gives 0 and the text forms are blank. DOW counts Sunday as 1, so
// Thursday gives 5. DTOC with 1 gives the YYYYMMDD form.
TEST_F(ExpressionTest, DateFunctions) {
  const std::vector<TRow> rows = {
      {"CTOD('20240229')", "Date 2460370"},
      {"CTOD('29.02.2024')", "Date 2460370"},
      {"CTOD('xyz')", "error: 'xyz' is not a valid date"},
      {"EMPTY(CTOD(''))", "Boolean .T."},
      {"DTOS(CTOD(''))", "Text         "},
      {"DAY(CTOD(''))", "Number 0"},
      {"DAY(BORN)", "Number 15"},
      {"MONTH(BORN)", "Number 2"},
      {"YEAR(BORN)", "Number 1970"},
      {"DOW(CTOD('20240229'))", "Number 5"},
      {"DOW(CTOD(''))", "Number 0"},
      {"DTOC(BORN)", "Text 15.02.1970"},
      {"DTOC(BORN, 1)", "Text 19700215"},
      {"DTOC(CTOD(''))", "Text           "},
      {"DTOS(BORN)", "Text 19700215"},
      {"{20240229}", "Date 2460370"},
      {"{29.02.2024}", "Date 2460370"},
      {"{}", "Date 0"},
      {"{abc}", "error: 'abc' is not a valid date"},
      {"DATE() - DATE()", "Date 0"},
      {"YEAR(DATE()) > 2000", "Boolean .T."},
  };
  ExpectRows(rows);
}

// Unknown names are reported in upper case. A doubled quote is not an escape. A minus sign
// directly before a field name is a syntax error, while "-5 + 3" and "3 - -2" evaluate. An empty
// group "()" compiles to NoValue.
TEST_F(ExpressionTest, CompileErrors) {
  const std::vector<TRow> rows = {
      {"FOO(1)", "error: There FOO is not Function Name"},
      {"xyz", "error: There XYZ is not Function Name"},
      {"xyz.abc", "error: There XYZ is not Function Name"},
      {"-AMOUNT", "error: Syntax Error in expression \"-AMOUNT\""},
      {"'it''s'", "error: Syntax Error in expression \"'it''s'\""},
      {".t.", "Boolean .T."},
      {".X.", "error: Expecting \".T.\" or \".F.\""},
      {".T", "error: Missing closing period"},
      {"\"abc", "error: Missing closing \"\"\" on literal"},
      {"[abc", "error: Missing closing \"[\" on literal"},
      {"{2024", "error: Missing closing \"{\" on literal"},
      {"(1 + 2", "error: Missing closing parentheses"},
      {"UPPER(NAME", "error: Missing closing parentheses"},
      {"1 + 2)", "error: Syntax Error in expression \"1 + 2)\""},
      {"1 +", "error: Syntax Error in expression \"1 +\""},
      {"1 2", "error: Syntax Error in expression \"1 2\""},
      {"ACTIVE .AND ACTIVE", "error: Syntax Error in expression \"ACTIVE .AND ACTIVE\""},
      {"QTY >=< 3", "error: Syntax Error in expression \"QTY >=< 3\""},
      {"()", "NoValue NULL"},
      {"  ( 1 )  ", "Number 1"},
  };
  ExpectRows(rows);
}

// Canonical text puts names and keywords in upper case and drops blanks. It writes $ and == as
// words, shows date literals in the locale's DD.MM.YYYY form and drops empty arguments, aliases
// and a leading unary plus. Number literals keep their written decimals ("1.50").
TEST_F(ExpressionTest, CanonicalTextNamesAndOperands) {
  struct TTextRow {
    const char* Text;
    const char* Canonical;
  };
  const TTextRow rows[] = {
      {"qty = 3 .or. amount = 2", "QTY=3.OR.AMOUNT=2"},
      {"upper( name ) = \"SM\"", "UPPER(NAME)=\"SM\""},
      {"'b' $ 'abc'", "\"b\"in string\"abc\""},
      {"\"a\" == [a]", "\"a\"exactly equal\"a\""},
      {"1.50 + 2", "1.50+2"},
      {"+5 - -5", "5--5"},
      {"1.2.3", "0.000"},
      {"{20240229}", "{29.02.2024}"},
      {".not. (active)", ".NOT.(ACTIVE)"},
      {"SUBSTR(NAME,,3)", "SUBSTR(NAME,3)"},
      {"x.qty ^ 2 AND .t.", "QTY^2.AND..T."},
  };
  for (const TTextRow& row : rows) {
    SCOPED_TRACE(row.Text);
    TxbExpHandler handler(FScope.get(), false, false, row.Text);
    EXPECT_EQ(handler.ExpressionText(), row.Canonical);
  }

  // The FieldList result depends on its argument: these rows pin 17 to the semicolon-terminated
  // names in order of use, and 16 to "".
  TxbExpHandler handler(FScope.get(), false, false,
                        "NAME = 'x' .AND. QTY > 1 .AND. UPPER(CITY) = (\"B\")");
  EXPECT_EQ(handler.FieldList(17), "NAME;QTY;CITY;");
  EXPECT_EQ(handler.FieldList(16), "");
  EXPECT_EQ(handler.OperandCount(), 7);
  // Blank text resets the handler: there are no operands, the canonical text is empty and no
  // fields are listed.
  handler.SetExpression("  ");
  EXPECT_EQ(handler.OperandCount(), 0);
  EXPECT_EQ(handler.ExpressionText(), "");
  EXPECT_EQ(handler.FieldList(17), "");
}

// With no expression compiled, the result type is None and the cell becomes empty text.
TEST_F(ExpressionTest, EvaluateToCellStoresByType) {
  TxbVariant cell;
  TxbExpHandler handler(FScope.get(), false);
  handler.EvaluateToCell(cell);  // no tree: the empty text
  EXPECT_EQ(handler.ResultType(), T::None);
  EXPECT_EQ(cell.Kind(), TxbVariantKind::Text);
  EXPECT_EQ(cell.Length(), 0);

  // The right operand CNT makes the result Integer, so 0.9 + 42 = 42.9 is stored as the integer
  // 42.
  handler.SetExpression("0.9 + CNT");
  handler.EvaluateToCell(cell);
  EXPECT_EQ(cell.Kind(), TxbVariantKind::Integer);
  EXPECT_EQ(cell.AsInteger(), 42);

  handler.SetExpression("BORN");
  handler.EvaluateToCell(cell);
  EXPECT_EQ(cell.Kind(), TxbVariantKind::Date);
  EXPECT_EQ(cell.AsDate(), 2440633);

  handler.SetExpression("CTOD('')");
  handler.EvaluateToCell(cell);
  EXPECT_EQ(cell.AsDate(), 0);

  // A DateTime result goes into the cell as a Float, keeping the half day in 36526.5.
  handler.SetExpression("STAMP");
  handler.EvaluateToCell(cell);
  EXPECT_EQ(cell.Kind(), TxbVariantKind::Float);
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 36526.5);

  handler.SetExpression("UPPER(CITY)");
  handler.EvaluateToCell(cell);
  EXPECT_EQ(cell.AsText(), "BERLIN      ");

  // No value, and a type without a value rule, leave the cell as it was.
  handler.SetExpression("GEN = GEN");
  // A NULL Boolean and a bare Other field both leave the cell unchanged, which is why it still
  // holds the BERLIN text from the step before.
  handler.EvaluateToCell(cell);
  EXPECT_EQ(handler.ResultType(), T::Boolean);
  EXPECT_EQ(cell.AsText(), "BERLIN      ");
  handler.SetExpression("GEN");
  handler.EvaluateToCell(cell);
  EXPECT_EQ(handler.ResultType(), T::None);
  EXPECT_EQ(cell.AsText(), "BERLIN      ");
}

TEST_F(ExpressionTest, FieldsFollowTheCurrentRecord) {
  // Fields are read from the table's current record at each Evaluate, so moving the table changes
  // the result without recompiling. Record 2 is deleted, has a blank BORN and has CNT -5, so all
  // three terms become true there.
  TxbExpHandler filter(FScope.get(), false, false, "DELETED() .AND. EMPTY(BORN) .AND. CNT < 0");
  TxbExpValue value;
  filter.Evaluate(value);
  EXPECT_FALSE(value.AsLogical());
  FTable->GoTo(2);
  filter.Evaluate(value);
  EXPECT_TRUE(value.AsLogical());
  EXPECT_EQ(Run("RECNO()"), "Number 2");
  // The empty STAMP of record 2 evaluates to day 0 with no time.
  EXPECT_EQ(Run("STAMP"), "DateTime 0");
}

// Number and date fields are read in place for speed; the values must equal the table's own.
TEST_F(ExpressionTest, FieldReadsAgreeWithTheTable) {
  test::TDbfLayout layout;
  layout.Fields = {{"N", 'N', 16, 3}, {"D", 'D', 8}};
  // The texts cover signs, a bare point, malformed numbers, 16 nines and a negative zero. One
  // entry holds an embedded NUL, which is why each is copied with an explicit length of 16.
  const char* numbers[] = {"          -0.500", "       12345.678", "              +5",
                           "              .5", "              5.", "           1.2.3",
                           "             abc", "  12\0          ", "999999999999999 ",
                           "9999999999999999", "               -", "                ",
                           "  -0            ", "0.10000000000001"};
  const char* dates[] = {"20240229", "20230229", "00000000", "        ",
                         "2024022 ", "15.02.24", "99999999", "00010101"};
  // With 14 numbers and 8 dates, i % 8 reuses the dates, including invalid and blank ones.
  for (size_t i = 0; i < std::size(numbers); ++i)
    layout.Records.push_back(std::string(" ") + std::string(numbers[i], 16) + dates[i % 8]);
  test::WriteDbf(FDir.File("numbers.dbf"), layout);
  TxbFoxFile table(FDir.File("numbers.dbf"), true, false);
  auto scope = RegisterTableNames(table);
  TxbExpHandler number(scope.get(), false, false, "N");
  TxbExpHandler date(scope.get(), false, false, "D");
  TxbExpValue value;
  for (int r = 1; r <= table.RecordCount(); ++r) {
    SCOPED_TRACE(r);
    table.GoTo(r);
    number.Evaluate(value);
    const double expected = table.GetNumber(1);
    // The sign bit is compared separately because EXPECT_EQ treats -0.0 and 0.0 as equal, so only
    // this check shows whether a negative zero agrees.
    EXPECT_EQ(std::signbit(value.AsFloat()), std::signbit(expected));
    EXPECT_EQ(value.AsFloat(), expected);
    date.Evaluate(value);
    EXPECT_EQ(value.AsFloat(), table.GetDate(2));
  }
}

TEST_F(ExpressionTest, MemoFieldsReadTheMemoText) {
  test::TDbfLayout layout;
  layout.Version = 0x83;
  layout.Fields = {{"ID", 'N', 3}, {"NOTES", 'M', 10}};
  layout.Records = {"   1          ", "   2          "};
  test::WriteDbf(FDir.File("memo.dbf"), layout);
  // The memo file is one 512-byte header block followed by a single end byte.
  test::Bytes dbt(513, 0);  // an empty dBase III memo file: next free block 1
  dbt[0] = 1;
  dbt[512] = 0x1A;
  test::WriteFileBytes(FDir.File("memo.dbt"), dbt);
  TxbFoxFile table(FDir.File("memo.dbf"), false, true);
  table.GoTo(1);
  // WriteMemo stores the text, and WriteRecord(1) saves the record that points at it; both happen
  // before names are registered.
  table.WriteMemo(2, "first note", 10);
  table.WriteRecord(1);
  auto scope = RegisterTableNames(table);
  TxbExpHandler handler(scope.get(), false, false, "UPPER(NOTES) + STR(LEN(NOTES), 3)");
  TxbExpValue value;
  handler.Evaluate(value);
  EXPECT_EQ(value.Text(), "FIRST NOTE 10");
  table.GoTo(2);
  // Record 2 has no memo, so NOTES reads as empty text: UPPER gives "" and LEN gives 0, leaving "
  // 0".
  handler.Evaluate(value);
  EXPECT_EQ(value.Text(), "  0");
}

TEST_F(ExpressionTest, TypeOfUnknownFieldIsTheTableFieldError) {
  // TYPE with an unknown field raises the table's field-name error, not an expression error. The
  // message carries the table's file name and the name in upper case. FAIL returns from the test
  // only if no exception was thrown.
  try {
    TxbExpHandler handler(FScope.get(), false, false, "TYPE('nope')");
    TxbExpValue value;
    handler.Evaluate(value);
    FAIL() << "no error";
  } catch (const ExbTableError& e) {
    EXPECT_EQ(e.Code(), kErrFieldName);
    EXPECT_EQ(std::string(e.what()),
              "xBase field name is invalid - " + FTable->FileName() + "->NOPE");
  }
}

TEST_F(ExpressionTest, LocaleDecimalSeparatorInNumberLiterals) {
  // With a decimal comma, "1,5" reads as 1.5, giving 1.5 + 10 = 11.5. A comma still separates
  // arguments in LEFT(NAME,2). VAL follows the locale too, so '2.25' gives 0.
  EngineLocale().DecimalSeparator = ',';
  EXPECT_EQ(Run("1,5 + LEN(NAME)"), "Number 11.5");
  EXPECT_EQ(Run("LEFT(NAME,2)"), "Text Sm");
  EXPECT_EQ(Run("VAL('2,25')"), "Number 2.25");
  EXPECT_EQ(Run("VAL('2.25')"), "Number 0");
}

TEST_F(ExpressionTest, OemTextLiteralsAndCaseRules) {
  // On a 1251 system the OEM text is code page 866: the literal is converted when compiled and
  // UPPER uses the 866 case mapping.
  SetAnsiCodePage(1251);
  SetOemCodePage(866);
  // True as the second constructor argument makes the handler treat its text as OEM. The ANSI
  // handler below runs the same literal with the 1251 case rules for comparison.
  TxbExpHandler handler(FScope.get(), true, false, "UPPER('\xE0\xE1') + '\xC0'");
  TxbExpValue value;
  handler.Evaluate(value);
  EXPECT_EQ(value.Text(), "\x80\x81\x80");
  TxbExpHandler ansi(FScope.get(), false, false, "UPPER('\xE0\xE1')");
  ansi.Evaluate(value);
  EXPECT_EQ(value.Text(), "\xC0\xC1");
}

TEST_F(ExpressionTest, RegistryHoldsTheFortyFunctionsInOrder) {
  const char* names[] = {"ALLTRIM", "ASC",    "AT",      "ATC",     "BETWEEN", "CEILING", "CHR",
                         "CTOD",    "DATE",   "DESCEND", "DAY",     "MONTH",   "YEAR",    "DOW",
                         "DTOC",    "DTOS",   "EMPTY",   "FLOOR",   "IIF",     "INT",     "LEFT",
                         "LEN",     "LOWER",  "LTRIM",   "MOD",     "PADC",    "PADL",    "PADR",
                         "PROPER",  "RIGHT",  "RTRIM",   "SOUNDEX", "SPACE",   "STR",     "STRTRAN",
                         "STRZERO", "SUBSTR", "TRIM",    "UPPER",   "VAL"};
  // The registry keeps insertion order, not alphabetical order: DAY, MONTH, YEAR and DOW follow
  // DESCEND. Index 40 is one past the end and gives nullptr, and adding a null function is
  // refused.
  ASSERT_EQ(FunctionRegistry().Count(), 40);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(FunctionRegistry().Name(i), names[i]);
  EXPECT_EQ(FunctionRegistry().Function(40), nullptr);
  EXPECT_FALSE(FunctionRegistry().AddFunction(nullptr));
}

}  // namespace
}  // namespace orvane
