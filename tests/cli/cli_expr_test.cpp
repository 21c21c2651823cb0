// orvanedbf-cli eval, count and cat --filter through the built binary.

#include <gtest/gtest.h>

#include <string>

#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// Exit status, captured standard output and captured standard error of one run of the tool.
struct TResult {
  int Status;
  std::string Out, Err;
};

class CliExpressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TDbfLayout layout;
    layout.Version = 0x30;
    layout.LanguageDriver = 0x65;  // code page 866
    // Each record is a one-byte deletion flag followed by these fields at these widths, so every
    // record string below must be exactly 1+10+8+1+8+4+8 bytes long.
    layout.Fields = {{"NAME", 'C', 10},     {"BORN", 'D', 8}, {"OK", 'L', 1},
                     {"AMOUNT", 'N', 8, 2}, {"CNT", 'I', 4},  {"STAMP", 'T', 8}};
    // Record 1 has CNT 42 and a T field of day 2451545 and 43200000 milliseconds, printed as
    // 2000-01-01T12:00:00. Record 2 stores NAME as code page 866 bytes. Record 3 is marked deleted
    // and has an all-zero date.
    layout.Records = {
        std::string(" Smith     19700131T   12.50") + test::LE32Bytes(42) +
            test::LE32Bytes(2451545) + test::LE32Bytes(43200000),
        std::string(" \x8F\xE0\xA8\xA2\xA5\xE2    20240229F   -3.00") + test::LE32Bytes(-7) +
            test::LE32Bytes(0) + test::LE32Bytes(0),
        std::string("*Gone      00000000F    0.00") + test::LE32Bytes(0) + test::LE32Bytes(0) +
            test::LE32Bytes(0),
    };
    // Each test gets people.dbf in a fresh temporary folder.
    FTable = FDir.File("people.dbf");
    test::WriteDbf(FTable, layout);
  }

  // args are shell-quoted by the caller.
  TResult Run(const std::string& args) {
    // Standard error is redirected to a file and read back into Err. Standard input is /dev/null,
    // so no command can wait for input.
    const std::string errFile = FDir.File("stderr.txt");
    TResult r;
    r.Status = test::RunCommand(
        std::string("'") + ORVANE_CLI_PATH + "' " + args + " 2>'" + errFile + "' </dev/null",
        &r.Out);
    r.Err = test::ReadFileText(errFile);
    return r;
  }

  std::string Eval(const std::string& expression, const std::string& more = "") {
    TResult r = Run("eval '" + FTable + "' '" + expression + "'" + more);
    // A failing run returns "status N: " plus its standard error, so each row compares a single
    // string whether the tool succeeds or fails.
    return r.Status == 0 ? r.Out : "status " + std::to_string(r.Status) + ": " + r.Err;
  }

  test::TempDir FDir;
  std::string FTable;
};

TEST_F(CliExpressionTest, EvalPrintsTypeAndValue) {
  // Output is the type name, a tab and the value. AMOUNT 12.50 gives 25 when doubled and
  // 4.166666666666667 when divided by 3. 1 + BORN moves 1970-01-31 on by one day. An empty date
  // prints nothing after the tab. Record 2's NAME comes out as the UTF-8 form of its 866 bytes.
  const struct {
    std::string Expression, More, Output;
  } rows[] = {
      {"NAME", "", "Text\tSmith     \n"},
      {"NAME + \"|\"", " --recno 2",
       "Text\t\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82    |\n"},
      {"UPPER(NAME) = \"SMITH\" .AND. OK", "", "Boolean\t.T.\n"},
      {"AMOUNT * 2", "", "Number\t25\n"},
      {"AMOUNT / 3", "", "Number\t4.166666666666667\n"},
      {"CNT", " --recno 2", "Integer\t-7\n"},
      {"BORN", "", "Date\t1970-01-31\n"},
      {"1 + BORN", "", "Date\t1970-02-01\n"},
      {"BORN", " --recno 3", "Date\t\n"},
      {"CTOD(\"\")", "", "Date\t\n"},
      {"STAMP", "", "DateTime\t2000-01-01T12:00:00\n"},
      {"RECNO() * 1000000000000000000000", " --recno 2", "Number\t2e+21\n"},
      {"LEN(1)", "", "status 1: orvanedbf-cli: Text needed for Argument 1 of LEN\n"},
      {"NAME +", "", "status 1: orvanedbf-cli: Syntax Error in expression \"NAME +\"\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Expression);
    EXPECT_EQ(Eval(row.Expression, row.More), row.Output);
  }
  // With no expression the run ends with status 2, a usage error. --recno 9 points past the three
  // records and ends with status 1.
  EXPECT_EQ(Run("eval '" + FTable + "'").Status, 2);
  EXPECT_EQ(Run("eval '" + FTable + "' NAME --recno 9").Status, 1);
}

TEST_F(CliExpressionTest, CountAndCatFilterRecords) {
  // Record 3 is deleted, so count gives 2 unless --deleted is given. With --deleted, AMOUNT >= 0
  // keeps 12.50 and 0.00 and drops -3.00.
  EXPECT_EQ(Run("count '" + FTable + "'").Out, "2\n");
  EXPECT_EQ(Run("count '" + FTable + "' --deleted").Out, "3\n");
  EXPECT_EQ(Run("count '" + FTable + "' --deleted --filter 'AMOUNT >= 0'").Out, "2\n");
  // The literal is written in UTF-8 while NAME holds 866 bytes, and only record 2 passes.
  EXPECT_EQ(Run("count '" + FTable + "' --filter 'NAME = \"\xD0\x9F\xD1\x80*\"'").Out, "1\n");
  // A blank filter counts the same as no filter.
  EXPECT_EQ(Run("count '" + FTable + "' --filter ' '").Out, "2\n");

  // Record 1 passes by CNT 42 and record 2 by its 2024 date. Unlike eval, cat trims NAME's
  // trailing spaces and ends lines with CRLF under a header row.
  TResult r = Run("cat '" + FTable + "' --fields NAME --filter 'YEAR(BORN) > 2000 .OR. CNT > 40'");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "NAME\r\nSmith\r\n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n");

  // A filter whose result is not Boolean, and one naming an unknown identifier, both end with
  // status 1 and the message shown.
  r = Run("count '" + FTable + "' --filter NAME");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "orvanedbf-cli: Filter expression must return boolean result\n");
  r = Run("cat '" + FTable + "' --filter 'NOPE = 1'");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "orvanedbf-cli: There NOPE is not Function Name\n");
}

}  // namespace
}  // namespace orvane
