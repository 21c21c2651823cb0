// Runs the built orvanedbf-cli binary: output forms, exit statuses and error lines.

#include <gtest/gtest.h>

#include <string>

#include "engine/table/table_cipher.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TDbfLayout;

struct Result {
  int status;
  std::string out, err;
};

// Each test gets its own TempDir, and Run rewrites stdin.txt and stderr.txt in it on every call,
// so a result's err holds only that call's standard error.
class CliTest : public ::testing::Test {
 protected:
  // Runs the tool with a shell-quoted argument string; `input` goes to its standard input.
  Result Run(const std::string& args, const std::string& input = std::string()) {
    // Standard input always comes from a file, even an empty one, so "--password -" and other
    // readers of standard input get end of file instead of waiting on the terminal.
    std::string errFile = FDir.File("stderr.txt");
    std::string inFile = FDir.File("stdin.txt");
    test::WriteFileText(inFile, input);
    Result r;
    // args is pasted into the shell line unquoted, so callers wrap paths in single quotes
    // themselves.
    r.status = test::RunCommand(
        std::string("'") + ORVANE_CLI_PATH + "' " + args + " <'" + inFile + "' 2>'" + errFile + "'",
        &r.out);
    r.err = test::ReadFileText(errFile);
    return r;
  }

  // Record length is 1 deletion byte plus 10 + 8 + 1 + 8 = 28, the figure info must print.
  std::string People() {
    TDbfLayout layout;
    layout.Version = 0x03;
    layout.LanguageDriver = 0x65;  // code page 866
    layout.Fields = {{"NAME", 'C', 10, 0, 0},
                     {"BORN", 'D', 8, 0, 0},
                     {"OK", 'L', 1, 0, 0},
                     {"AMOUNT", 'N', 8, 2, 0}};
    // Each record is its deletion flag followed by the fields at their fixed widths; '*' marks the
    // third as deleted, and the fourth has a blank date, a '?' logical and a blank amount.
    layout.Records = {" Smith, J. 19700131T   12.50",
                      " \x8F\xE0\xA8\xA2\xA5\xE2    20240229F   -3.00",  // "Привет" in 866
                      "*Gone      00000000F    0.00", " Say \"hi\"          ?        "};
    std::string path = FDir.File("people.dbf");
    test::WriteDbf(path, layout);
    return path;
  }

  test::TempDir FDir;
};

// Bad usage exits with 2, leaves standard output empty and starts standard error with the given
// text.
TEST_F(CliTest, UsageErrorsExitWithTwo) {
  struct Row {
    std::string args;
    std::string err;
  } rows[] = {
      {"", "Usage: orvanedbf-cli"},
      {"frobnicate x.dbf", "orvanedbf-cli: unknown command 'frobnicate'"},
      {"--bogus info x.dbf", "orvanedbf-cli: unknown option --bogus"},
      {"info", "orvanedbf-cli: info: TABLE is missing"},
      {"cat x.dbf --limit many", "orvanedbf-cli: option --limit needs a whole number"},
      {"cat x.dbf --fields", "orvanedbf-cli: option --fields needs a value"},
      {"--ansi-cp abc info x.dbf", "orvanedbf-cli: option --ansi-cp needs a code page number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    Result r = Run(row.args);
    EXPECT_EQ(r.status, 2);
    // rfind(prefix, 0) can only match at position 0, so this is a starts-with test.
    EXPECT_EQ(r.err.rfind(row.err, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CliTest, HelpIsOnStandardOutputForTheProgramAndEveryCommand) {
  Result program = Run("--help");
  EXPECT_EQ(program.status, 0);
  EXPECT_EQ(program.out.rfind("Usage: orvanedbf-cli", 0), 0u);
  for (const char* text :
       {"visible to other users", "--password -", "--password-file F", "--ansi-cp N", "--oem-cp N",
        "--date-format F", "--shared", "Exit status: 0 success, 1 error, 2 bad usage."})
    EXPECT_NE(program.out.find(text), std::string::npos) << text;
  const char* commands[] = {"info",    "cat",    "count",    "eval",    "create",
                            "append",  "update", "delete",   "recall",  "index",
                            "reindex", "seek",   "export",   "import",  "pack",
                            "zap",     "rename", "codepage", "convert", "password"};
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    // Listed in the program's help, and a help of its own on standard output.
    EXPECT_NE(program.out.find(std::string("  ") + command + " "), std::string::npos);
    Result r = Run(std::string(command) + " --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind(std::string("Usage: orvanedbf-cli ") + command, 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
  // -h is accepted as well as --help.
  EXPECT_EQ(Run("export -h").out.rfind("Usage: orvanedbf-cli export", 0), 0u);
}

TEST_F(CliTest, InfoDescribesTheTable) {
  std::string path = People();
  Result r = Run("info '" + path + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"Type:             dBase3+", "Version:          0x03",
                           "Code page:        866", "Language driver:  0x65", "Records:          4",
                           "Record length:    28", "    4  AMOUNT      N     8   2"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  Result json = Run("info --json '" + path + "'");
  ASSERT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"records\":4"), std::string::npos) << json.out;
  // json.tool exits 0 only if the text parses as JSON.
  test::WriteFileText(FDir.File("info.json"), json.out);
  EXPECT_EQ(
      test::RunCommand("/usr/bin/python3 -m json.tool '" + FDir.File("info.json") + "' >/dev/null"),
      0);
}

// Without --deleted the deleted "Gone" record is skipped; a blank date and a blank number print as
// empty cells and '?' prints as F.
TEST_F(CliTest, CatPrintsCsvInUtf8) {
  std::string path = People();
  struct Row {
    std::string options, expected;
  } rows[] = {
      {"",
       "NAME,BORN,OK,AMOUNT\r\n"
       "\"Smith, J.\",1970-01-31,T,12.50\r\n"
       "Привет,2024-02-29,F,-3.00\r\n"
       "\"Say \"\"hi\"\"\",,F,\r\n"},
      {"--limit 1 --recno --fields AMOUNT,name", "RECNO,AMOUNT,NAME\r\n1,12.50,\"Smith, J.\"\r\n"},
      {"--deleted --fields NAME --limit 3",
       "_DELETED,NAME\r\nF,\"Smith, J.\"\r\nF,Привет\r\nT,Gone\r\n"},
      {"--limit 0", "NAME,BORN,OK,AMOUNT\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options);
    Result r = Run("cat '" + path + "' " + row.options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, row.expected);
  }
  // --raw writes the text bytes as stored, without the code page conversion to UTF-8 seen above.
  Result raw = Run("cat '" + path + "' --raw --fields NAME --limit 2");
  EXPECT_EQ(raw.out, "NAME\r\n\"Smith, J.\"\r\n\x8F\xE0\xA8\xA2\xA5\xE2\r\n");
}

// Engine failures exit with 1, and standard error is exactly one line naming the file.
TEST_F(CliTest, EngineErrorsExitWithOneOnOneLine) {
  std::string people = People();
  std::string missing = FDir.File("missing.dbf");
  std::string damaged = FDir.File("damaged.dbf");
  // Three bytes are fewer than a 32-byte header, which gives the "shorter than a header" reason.
  test::WriteFileText(damaged, std::string("\x03\x01\x02", 3));
  // Paths keep their letter case: on Linux an upper-cased path names another file.
  struct Row {
    std::string args, err;
  } rows[] = {
      {"info '" + missing + "'", "orvanedbf-cli: File not found - " + missing + "\n"},
      {"cat '" + damaged + "'", "orvanedbf-cli: xBase DBF file header invalid - " + damaged +
                                    " (file is shorter than a header)\n"},
      {"cat '" + people + "' --fields NOPE",
       "orvanedbf-cli: xBase field name is invalid - " + people + "->NOPE\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    Result r = Run(row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, row.err);
  }
}

// One field gives a header of 32 + 32 + 1 = 65 bytes and records of 1 + 6 = 7 bytes.
TEST_F(CliTest, PasswordComesFromOptionStdinOrFileAndIsNeverShown) {
  TDbfLayout layout;
  layout.LanguageDriver = 0x03;
  layout.Fields = {{"NAME", 'C', 6, 0, 0}};
  layout.Records = {" Secret"};
  test::Bytes b = test::BuildDbf(layout);
  // With byte 15 set, opening without a password fails with "No Password for encrypted file", as
  // checked below.
  b[15] = 1;
  // The field descriptor at bytes 32..63 and the one record at 65..71 are run through Crypt in
  // place with the password.
  Crypt("pa55", &b[32], &b[32], 32, true);
  Crypt("pa55", &b[65], &b[65], 7, true);
  std::string path = FDir.File("locked.dbf");
  test::WriteFileBytes(path, b);
  test::WriteFileText(FDir.File("pw.txt"), "pa55\n");

  EXPECT_EQ(Run("cat '" + path + "' --password pa55").out, "NAME\r\nSecret\r\n");
  EXPECT_EQ(Run("--password - cat '" + path + "'", "pa55\n").out, "NAME\r\nSecret\r\n");
  EXPECT_EQ(Run("--password-file '" + FDir.File("pw.txt") + "' cat '" + path + "'").out,
            "NAME\r\nSecret\r\n");
  Result none = Run("cat '" + path + "'");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("No Password for encrypted file"), std::string::npos);
  Result wrong = Run("cat '" + path + "' --password hunter2");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("Invalid Password for encrypted file"), std::string::npos);
  // The wrong password must not be echoed back in the error text.
  EXPECT_EQ(wrong.err.find("hunter2"), std::string::npos);
}

}  // namespace
}  // namespace orvane
