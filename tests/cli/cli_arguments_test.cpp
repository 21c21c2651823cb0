// Arguments that would write over the wrong file, make a useless tag or read a password from
// nowhere are refused before anything is written; a seek in a tag over a nullable Visual
// FoxPro field finds its keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Every file of the folder with its bytes, to show that a refused command wrote nothing.
std::map<std::string, std::string> Snapshot(const test::TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
    if (entry.is_regular_file() && entry.path().filename() != "stderr.txt")
      files[entry.path().string()] = test::ReadFileText(entry.path().string());
  return files;
}

class CliArgumentsTest : public ::testing::Test {
 protected:
  test::TCliResult Run(const std::string& args) {
    return test::RunCli(ORVANE_CLI_PATH, FDir, args);
  }

  // T.DBF (FoxPro 2, NAME C(10), N N(5,0), NOTE M) with two records and a tag NAME, S.DBF with
  // one record of the same fields, and a folder D.
  void MakeTables() {
    for (const char* table : {"T.DBF", "S.DBF"})
      ASSERT_EQ(Run(std::string("create ") + table +
                    " --type foxpro2 --field 'NAME;C;10' --field 'N;N;5;0' --field 'NOTE;M'")
                    .Status,
                0);
    ASSERT_EQ(Run("append T.DBF NAME=abc N=1 NOTE=first").Status, 0);
    ASSERT_EQ(Run("append T.DBF NAME=def N=2 NOTE=second").Status, 0);
    ASSERT_EQ(Run("append S.DBF NAME=zzz N=9").Status, 0);
    ASSERT_EQ(Run("index create T.DBF --tag NAME --key NAME").Status, 0);
    fs::create_directory(FDir.File("D"));
  }

  test::TempDir FDir;
};

TEST_F(CliArgumentsTest, RefusedCommandsWriteNothing) {
  MakeTables();
  struct TCase {
    const char* Args;
    const char* Message;
  };
  const TCase cases[] = {
      {"export T.DBF T.DBF", "Can not replace itself."},
      {"export T.DBF ./T.DBF --format dbf", "Can not replace itself."},
      {"export T.DBF T.FPT --format csv", "Can not replace itself."},
      {"export T.DBF T.CDX --format csv", "Can not replace itself."},
      {"index create T.DBF --tag X --key 'NAME +'", "Syntax Error"},
      {"index create T.DBF --tag X --key NOSUCH", "NOSUCH"},
      {"index create T.DBF --tag X --key NAME --for NAME", "FOR condition must return boolean"},
      {"index create T.DBF --tag X --key NAME --for 'N >'", "Syntax Error"},
      {"index create T.DBF --tag ABCDEFGHIJK --key NAME", "longer than 10 characters"},
      {"index create T.DBF --tag X --key NOSUCH --file X.NTX", "NOSUCH"},
      {"--password-file D count T.DBF", "is a folder"},
      {"rename T.DBF D", "is a folder"},
      {"rename T.DBF D/", "is a folder"},
  };
  const auto before = Snapshot(FDir);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    const test::TCliResult r = Run(c.Args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    EXPECT_EQ(Snapshot(FDir), before);
  }
  EXPECT_EQ(Run("index check T.DBF").Status, 0);
}

// A table without write bits takes no records, with an error (root may open it anyway).
TEST_F(CliArgumentsTest, ImportIntoTableWithoutWriteBitsFails) {
  MakeTables();
  fs::permissions(FDir.File("T.DBF"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const auto before = Snapshot(FDir);
  const test::TCliResult r = Run("import T.DBF S.DBF");
  EXPECT_EQ(r.Status, 1);
  EXPECT_FALSE(r.Err.empty());
  EXPECT_EQ(Snapshot(FDir), before);
  EXPECT_EQ(Run("count T.DBF").Out, "2\n");
}

// A create that cannot write its files (the file-size limit stands in for a full disk) leaves
// none behind: the limit lets the table through but not the 513-byte dBase III memo file, or
// stops the table's header itself.
TEST_F(CliArgumentsTest, FailedCreateLeavesNoFiles) {
  struct TCase {
    int Limit;
    const char* Fields;
  };
  std::string many;
  for (int i = 0; i < 20; ++i) many += " --field 'F" + std::to_string(i) + ";C;5'";
  const TCase cases[] = {{400, " --field 'NAME;C;10' --field 'NOTE;M'"}, {300, many.c_str()}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Limit);
    const std::string limited =
        "/usr/bin/python3 -c 'import os,resource,signal,sys; "
        "signal.signal(signal.SIGXFSZ, signal.SIG_IGN); "
        "resource.setrlimit(resource.RLIMIT_FSIZE, (" +
        std::to_string(c.Limit) + ", " + std::to_string(c.Limit) +
        ")); os.execv(sys.argv[1], sys.argv[1:])' '" + ORVANE_CLI_PATH + "'";
    const std::string errFile = FDir.File("stderr.txt");
    const int status =
        test::RunCommand("cd '" + FDir.Path() + "' && " + limited + " create T.DBF --type dbase3" +
                         c.Fields + " 2>'" + errFile + "'");
    EXPECT_NE(status, 0);
    EXPECT_FALSE(test::ReadFileText(errFile).empty());
    EXPECT_TRUE(Snapshot(FDir).empty());
  }
}

// A production index that cannot be read is reported with the reason, not only its path.
TEST_F(CliArgumentsTest, UnreadableProductionIndexGivesReason) {
  MakeTables();
  const std::string cdx = test::ReadFileText(FDir.File("T.CDX"));
  test::WriteFileText(FDir.File("T.CDX"), cdx.substr(0, 700));
  for (const char* args : {"cat T.DBF --order NAME", "append T.DBF NAME=x", "pack T.DBF"}) {
    SCOPED_TRACE(args);
    const test::TCliResult r = Run(args);
    EXPECT_EQ(r.Status, 1);
    const std::string line = r.Err.substr(0, r.Err.find('\n'));
    EXPECT_NE(line.find("T.CDX"), std::string::npos) << r.Err;
    EXPECT_GT(line.size(), line.find("T.CDX") + 8) << "no reason after the path: " << r.Err;
  }
}

// A tag whose key or FOR condition names a field the table no longer has still reads in its
// stored order, and the checker reports it instead of failing to open the index.
TEST_F(CliArgumentsTest, TagThatNoLongerCompilesIsReported) {
  MakeTables();
  ASSERT_EQ(Run("index create T.DBF --tag F --key NAME --for 'N > 1'").Status, 0);
  ASSERT_EQ(Run("index create T.DBF --tag K --key 'NAME+STR(N)'").Status, 0);
  // Rename the field N to M in its descriptor (the second one, at 32 + 32).
  std::string bytes = test::ReadFileText(FDir.File("T.DBF"));
  ASSERT_EQ(bytes.substr(64, 2), std::string("N\0", 2));
  bytes[64] = 'M';
  test::WriteFileText(FDir.File("T.DBF"), bytes);

  const test::TCliResult check = Run("index check T.DBF");
  EXPECT_EQ(check.Status, 1);
  EXPECT_NE(check.Out.find("T.CDX F: the FOR expression N > 1 does not compile"), std::string::npos)
      << check.Out << check.Err;
  EXPECT_NE(check.Out.find("T.CDX K: the key expression NAME+STR(N) does not compile"),
            std::string::npos)
      << check.Out;
  EXPECT_EQ(Run("cat T.DBF --order F --fields NAME").Out, "NAME\r\ndef\r\n");
  EXPECT_EQ(Run("cat T.DBF --order K --fields NAME").Out, "NAME\r\nabc\r\ndef\r\n");
}

// Visual FoxPro puts a marker byte before every key of a nullable field (Northwind's CITY is
// nullable; its tag is UPPER(city), 16 bytes for a 15-character field).
TEST_F(CliArgumentsTest, SeekFindsKeysOfNullableVisualFoxProField) {
  const std::string corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "compatibility corpus not found (../shared/corpus)";
  const std::string table = "'" + corpus + "/vfpx-samples/Northwind/customers.dbf'";
  struct TCase {
    const char* Key;
    const char* Options;
    const char* Found;  // "" when nothing is found
  };
  const TCase cases[] = {
      {"LONDON", "", ",London,"}, {"LOND", "", ",London,"},   {"LONDON", "--exact", ",London,"},
      {"LOND", "--exact", ""},    {"BERLIN", "", ",Berlin,"}, {"NOWHERE", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + " " + c.Options);
    const test::TCliResult r = Run("seek " + table + " --tag CITY " + c.Key + " " + c.Options);
    EXPECT_EQ(r.Status, *c.Found ? 0 : 1) << r.Err;
    if (*c.Found) {
      EXPECT_NE(r.Out.find(c.Found), std::string::npos) << r.Out;
    }
  }
  // Six customers are in London; seeking positions on the first of them in key order.
  EXPECT_EQ(Run("count " + table + " --filter 'UPPER(CITY) = \"LONDON\"'").Out, "6\n");
}

}  // namespace
}  // namespace orvane
