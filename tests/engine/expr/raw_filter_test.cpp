// Filters compiled to tests on record bytes against the evaluator: random tables whose fields
// hold the forms that matter (plain numbers, blanks, exponents, too many digits, impossible and
// empty dates, NUL bytes, accents, wildcard characters, every logical letter) and random
// filters over them, in both comparison modes. Every record must get the evaluator's answer.
// The seed is printed; ORVANE_RAW_FILTER_SEED=<n> repeats a run.

#include "engine/expr/raw_filter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/code_page.h"
#include "engine/core/errors.h"
#include "engine/core/locale.h"
#include "engine/expr/dbf_scope.h"
#include "engine/expr/exp_handler.h"
#include "support/dbf_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// NAME C8, AMT N10.2, QTY N6, RATE F8.3, BORN D, OK L.
const std::vector<test::TDbfFieldLayout> kFields = {{"NAME", 'C', 8}, {"AMT", 'N', 10, 2},
                                                    {"QTY", 'N', 6},  {"RATE", 'F', 8, 3},
                                                    {"BORN", 'D', 8}, {"OK", 'L', 1}};

// The names mix blanks, case pairs, bytes above 127, the wildcard character * at either end, an
// embedded NUL and digits, so that equality, $ and both modes meet texts that differ in each of
// these ways.
const std::vector<std::string> kNames = {
    "        ", "abc     ",      "ABC     ", "abd     ",  "ab      ", "a b     ", "Ab*     ",
    "*x      ", "\xE9t\xE9    ", "Zeta    ", "abc\0xyz ", "12      ", "abcdefgh", "a       "};
// Amounts include blank and negative zero, an exponent, more decimals than the field's two, a sign
// apart from its digits, a field of asterisks, and neighbours of 150.50 on both sides so that the
// literal 150.5 falls on the boundary of =, < and >.
const std::vector<std::string> kAmounts = {"    150.50", "     -0.00", "      0.00", "  99999.99",
                                           " -12345.67", "          ", "    1.5E3 ", "1234567890",
                                           "     12.5 ", "-    5.00 ", "  *******",  "      0.01",
                                           "    150.49", "    150.51", "   -150.50", " 0.1000001"};
// Quantities also carry decimals, trailing blanks, a detached sign and an exponent, in a field
// declared without decimals.
const std::vector<std::string> kQuantities = {"     3", "     0", "    -3", "      ", "  1000",
                                              "999999", "  12.5", "   3  ", " - 3  ", "  1e2 "};
// Rates include a leading point and values with fewer decimals than the field's three.
const std::vector<std::string> kRates = {"   2.500", "   0.000", "  -2.500", "        ",
                                         "   0.125", "1234.567", "   2.49 ", "  .5    "};
// Dates include valid and invalid leap days, month 13, year zero, all zeros, all blanks and a
// blank inside or after the digits.
const std::vector<std::string> kDates = {
    "20240229", "20240228", "19700215", "00000000", "        ", "20230231", "20231301", "00010101",
    "99991231", "0000 101", "19991231", "20000101", "2024022 ", "00000315", "20240230"};
// Logical bytes come in upper and lower case, with ? and a blank, so the compiled test must split
// true from false exactly where the evaluator does.
const std::vector<std::string> kLogicals = {"T", "F", "Y", "N", "t", "f", "?", " "};

// Name literals include an empty text, a lone blank, a trailing blank and * at the start, the end
// or both, for the wildcard mode.
const std::vector<std::string> kNameLiterals = {"'abc'",  "'ABC'", "'ab'",  "''",   "'abc '",
                                                "'Ab*'",  "'*b*'", "'ab*'", "'*c'", "'\xE9t\xE9'",
                                                "'zeta'", "' '",   "'12'"};
// One list serves all three numeric fields, with -0 beside 0 and 150.5 beside 150.50, so some
// literals compare with values a field cannot hold.
const std::vector<std::string> kNumberLiterals = {"150.5", "0",     "-0",   "99999.99", "150.50",
                                                  "12.5",  "-3",    "3",    "0.01",     "1000",
                                                  "2.5",   "0.125", "1500", "0.1"};
const std::vector<std::string> kDateLiterals = {"{20240229}", "{19700215}", "{20000101}",
                                                "{00010101}", "{99991231}", "{18991230}"};
const char* const kComparisons[] = {"=", "#", "<>", ">", "<", ">=", "<=", "=="};

// Uniform over the whole list; an empty list would make from.size() - 1 wrap around.
std::string Pick(std::mt19937& rng, const std::vector<std::string>& from) {
  return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
}

// About one record in five gets the deletion mark * as its first byte instead of a blank, so
// DELETED() varies across records; the field texts follow in the order of kFields.
std::string Record(std::mt19937& rng) {
  std::string record = std::uniform_int_distribution<int>(0, 4)(rng) == 0 ? "*" : " ";
  record += Pick(rng, kNames) + Pick(rng, kAmounts) + Pick(rng, kQuantities) + Pick(rng, kRates) +
            Pick(rng, kDates) + Pick(rng, kLogicals);
  return record;
}

// One comparison of a field with a literal of its type (either side), a logical field,
// DELETED() or a logical literal.
std::string Leaf(std::mt19937& rng) {
  // Weights out of ten: NAME 2, AMT or QTY 2, RATE 1, BORN 2, OK 1, DELETED() 1 and a logical
  // literal 1.
  const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
  // The operator is drawn before the switch, even for leaves that do not use it.
  const std::string op = kComparisons[std::uniform_int_distribution<int>(0, 7)(rng)];
  std::string field, literal;
  switch (kind) {
    case 0:
    case 1:
      field = "NAME";
      literal = Pick(rng, kNameLiterals);
      // One NAME leaf in five becomes a containment test with the literal on the left, and the
      // drawn op is dropped.
      if (std::uniform_int_distribution<int>(0, 4)(rng) == 0) return literal + " $ NAME";
      break;
    case 2:
    case 3:
      field = std::uniform_int_distribution<int>(0, 1)(rng) ? "AMT" : "QTY";
      literal = Pick(rng, kNumberLiterals);
      break;
    case 4:
      field = "RATE";
      literal = Pick(rng, kNumberLiterals);
      break;
    case 5:
    case 6:
      field = "BORN";
      literal = Pick(rng, kDateLiterals);
      break;
    case 7:
      // OK stands alone half the time, so a bare logical field must compile as well as its
      // comparison with .T..
      return std::uniform_int_distribution<int>(0, 1)(rng) ? "OK" : "OK = .T.";
    case 8:
      return "DELETED()";
    default:
      return std::uniform_int_distribution<int>(0, 1)(rng) ? ".T." : ".F.";
  }
  // Half the time the literal comes first, so the compiler must handle every operator with the
  // field on either side.
  return std::uniform_int_distribution<int>(0, 1)(rng) ? field + " " + op + " " + literal
                                                       : literal + " " + op + " " + field;
}

// At depth 3 only leaves remain, so .AND. and .OR. can give at most eight leaves; below that depth
// a leaf and the four other shapes are equally likely.
std::string Filter(std::mt19937& rng, int depth) {
  const int choice = depth >= 3 ? 0 : std::uniform_int_distribution<int>(0, 4)(rng);
  switch (choice) {
    case 1:
      return Filter(rng, depth + 1) + " .AND. " + Filter(rng, depth + 1);
    case 2:
      return Filter(rng, depth + 1) + " .OR. " + Filter(rng, depth + 1);
    case 3:
      return ".NOT. " + Filter(rng, depth + 1);
    case 4:
      return "(" + Filter(rng, depth + 1) + ")";
    default:
      return Leaf(rng);
  }
}

// strtoul gives 0 for text that is not a number; without the variable each run draws a fresh seed.
uint32_t Seed() {
  if (const char* text = std::getenv("ORVANE_RAW_FILTER_SEED"))
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
  return std::random_device{}();
}

class RawFilterTest : public ::testing::Test {
 protected:
  // Each test starts from a default-constructed locale, so a locale set by an earlier test cannot
  // change how texts compare.
  void SetUp() override { EngineLocale() = TxbLocale{}; }

  // The evaluator's answer for the current record; "error" when it raises.
  static std::string Evaluated(TxbExpHandler& handler) {
    try {
      TxbExpValue value;
      handler.Evaluate(value);
      // Any result that is not a Boolean true gives F, the same string a false raw Test() gives
      // below.
      return handler.ResultType() == TxbExpType::Boolean && value.AsLogical() ? "T" : "F";
    } catch (const ExbEngineError&) {
      return "error";
    }
  }

  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
};

TEST_F(RawFilterTest, AgreesWithTheEvaluatorOnRandomRecordsAndFilters) {
  const uint32_t seed = Seed();
  std::cout << "raw filter differential test seed: " << seed << std::endl;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // 4 tables of 200 records each, with 250 filters per table, make 1000 filters in all.
  constexpr int kTables = 4, kRecords = 200, kFilters = 250;
  int compiled = 0, tried = 0;
  for (int t = 0; t < kTables; ++t) {
    test::TDbfLayout layout;
    layout.Fields = kFields;
    for (int r = 0; r < kRecords; ++r) layout.Records.push_back(Record(rng));
    const std::string path = FDir.File("t" + std::to_string(t) + ".dbf");
    test::WriteDbf(path, layout);
    TxbFoxFile table(path, true, false);
    // The scope must outlive every handler in the loop, because each one is given its raw pointer.
    auto scope = RegisterTableNames(table);
    table.GoTo(1);
    for (int f = 0; f < kFilters; ++f) {
      const std::string text = Filter(rng, 0);
      // Case-insensitive comparison is used for one filter in four, and wildcards for one in two,
      // drawn independently.
      const bool caseInsensitive = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
      const bool wildcards = std::uniform_int_distribution<int>(0, 1)(rng) == 0;
      TxbExpHandler handler(scope.get(), false);
      handler.SetCaseInsensitive(caseInsensitive);
      handler.SetWildcards(wildcards);
      try {
        handler.SetExpression(text);
      } catch (const ExbEngineError&) {
        continue;
      }
      table.GoTo(1);
      // Only filters that evaluate without error to a Boolean on record 1 count as tried; record 1
      // is then checked again with the others.
      if (Evaluated(handler) == "error" || handler.ResultType() != TxbExpType::Boolean) continue;
      ++tried;
      auto raw = TxbRawFilter::Compile(handler, table);
      // A null result means the filter is left to the evaluator; it lowers the ratio checked at
      // the end but is not a failure.
      if (!raw) continue;
      ++compiled;
      for (int r = 1; r <= kRecords; ++r) {
        table.GoTo(r);
        const std::string expected = Evaluated(handler);
        const std::string got = raw->Test() ? "T" : "F";
        if (expected != got) {
          ADD_FAILURE() << "filter " << text << (caseInsensitive ? " (no case)" : "")
                        << (wildcards ? " (wildcards)" : "") << " record "
                        << std::string(reinterpret_cast<const char*>(table.Record()),
                                       static_cast<size_t>(table.RecordLength()))
                        << ": evaluator " << expected << ", raw " << got;
          // The first disagreement ends the whole test after reporting the filter, its modes and
          // the record's bytes, which the printed seed reproduces.
          return;
        }
      }
    }
  }
  // The filters are of the compiled shape almost always; a compiler that gave up on them would
  // make this test vacuous.
  EXPECT_GT(compiled, tried * 9 / 10) << compiled << " of " << tried << " compiled";
}

// One record is enough because only whether Compile returns a filter is checked, not its answer.
TEST_F(RawFilterTest, LeavesOtherShapesToTheEvaluator) {
  test::TDbfLayout layout;
  layout.Fields = kFields;
  layout.Records = {std::string(" ") + "abc     " + "    150.50" + "     3" + "   2.500" +
                    "20240229" + "T"};
  test::WriteDbf(FDir.File("t.dbf"), layout);
  TxbFoxFile table(FDir.File("t.dbf"), true, false);
  auto scope = RegisterTableNames(table);
  table.GoTo(1);
  struct TCase {
    const char* Text;
    bool Compiles;
  };
  // The compiled shape is comparisons of a field with a literal, logical fields, DELETED() and $,
  // joined by .AND., .OR., .NOT. and parentheses; a single part outside it, such as RECNO(), keeps
  // the whole filter from compiling.
  const TCase cases[] = {
      {"AMT > 100 .AND. NAME = 'abc' .OR. .NOT. DELETED()", true},
      {"(BORN >= {20240101}) .AND. OK", true},
      {"AMT + 1 > 100", false},        // arithmetic
      {"UPPER(NAME) = 'ABC'", false},  // a function
      {"AMT > QTY", false},            // field against field
      {"NAME = 'abc' .AND. RECNO() > 0", false},
      {"'b' $ NAME", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TxbExpHandler handler(scope.get(), false);
    // SetExpression is not guarded here, so each case text must parse.
    handler.SetExpression(c.Text);
    EXPECT_EQ(TxbRawFilter::Compile(handler, table) != nullptr, c.Compiles);
  }
}

}  // namespace
}  // namespace orvane
