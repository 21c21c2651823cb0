// orvanedbf-cli pack, zap, rename, codepage, convert and password, through the built binary.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "engine/core/file.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TDbfLayout;

struct TResult {
  int Status;
  std::string Out;
  std::string Err;
};

class CliMaintainTest : public ::testing::Test {
 protected:
  // Runs the tool in the test folder; input goes to its standard input.
  TResult Run(const std::string& args, const std::string& input = "") {
    // Input is always written to a file and redirected in, so a run given no input reads an empty
    // standard input instead of waiting.
    const std::string errFile = FDir.File("stderr.txt");
    const std::string inFile = FDir.File("stdin.txt");
    test::WriteFileText(inFile, input);
    TResult r;
    r.Status = test::RunCommand(std::string("cd '") + FDir.Path() + "' && '" + ORVANE_CLI_PATH +
                                    "' " + args + " <'" + inFile + "' 2>'" + errFile + "'",
                                &r.Out);
    r.Err = test::ReadFileText(errFile);
    return r;
  }

  // PEOPLE.DBF (dBase III, code page 1252): NAME C(10), AGE N(3); five records, the second and
  // fourth deleted; a production CDX with the tag NAME.
  void MakePeople() {
    // Records are a deletion flag, then NAME of 10 bytes and AGE of 3.
    TDbfLayout layout;
    layout.Version = 0x03;
    layout.LanguageDriver = 0x03;
    layout.Fields = {{"NAME", 'C', 10, 0, 0}, {"AGE", 'N', 3, 0, 0}};
    layout.Records = {" Smith      40", "*Gone       11", " Jones      25", "*Lost       12",
                      " Brown      33"};
    test::WriteDbf(FDir.File("PEOPLE.DBF"), layout);
    // The production PEOPLE.CDX that pack, zap, rename and password are expected to keep usable.
    ASSERT_EQ(Run("index create PEOPLE.DBF --tag NAME --key NAME").Status, 0);
  }

  test::TempDir FDir;
};

TEST_F(CliMaintainTest, PackRemovesDeletedRecordsAndKeepsTheIndex) {
  MakePeople();
  TResult r = Run("pack PEOPLE.DBF");
  EXPECT_EQ(r.Status, 0) << r.Err;
  // pack reports on standard error. Record numbers close up, so Jones and Brown become records 2
  // and 3, and the tag lists them under their new numbers.
  EXPECT_EQ(r.Err, "pack: 2 deleted records removed, 3 left\n");
  EXPECT_EQ(Run("count PEOPLE.DBF --deleted").Out, "3\n");
  EXPECT_EQ(Run("cat PEOPLE.DBF --order NAME --recno --fields NAME").Out,
            "RECNO,NAME\r\n3,Brown\r\n2,Jones\r\n1,Smith\r\n");
  EXPECT_EQ(Run("index check PEOPLE.DBF").Status, 0);
  // With --shared the table is opened for shared use and pack is refused with status 1; the error
  // names the table's canonical path.
  r = Run("--shared pack PEOPLE.DBF");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "orvanedbf-cli: File access denied - " +
                       std::filesystem::canonical(FDir.File("PEOPLE.DBF")).string() + "\n");
  // A missing table argument is a usage error with status 2; a table that does not exist gives
  // status 1.
  EXPECT_EQ(Run("pack").Status, 2);
  EXPECT_EQ(Run("pack MISSING.DBF").Status, 1);
}

TEST_F(CliMaintainTest, ZapNeedsYes) {
  MakePeople();
  // Without --yes, zap stops with status 2 and leaves all five records, deleted ones included.
  TResult r = Run("zap PEOPLE.DBF");
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Err,
            "orvanedbf-cli: zap: --yes is required, as every record of the table is removed\n");
  EXPECT_EQ(Run("count PEOPLE.DBF --deleted").Out, "5\n");
  EXPECT_EQ(Run("zap PEOPLE.DBF --yes").Status, 0);
  EXPECT_EQ(Run("count PEOPLE.DBF --deleted").Out, "0\n");
  // After zap the tag still matches the empty table, and a new record can be appended and listed.
  EXPECT_EQ(Run("index check PEOPLE.DBF").Status, 0);
  EXPECT_EQ(Run("append PEOPLE.DBF NAME=New AGE=1").Status, 0);
  EXPECT_EQ(Run("cat PEOPLE.DBF").Out, "NAME,AGE\r\nNew,1\r\n");
}

TEST_F(CliMaintainTest, RenameTakesMemoAndIndexAlong) {
  MakePeople();
  // A new name without an extension gets .DBF, and the production index moves with the table as
  // FOLKS.CDX.
  EXPECT_EQ(Run("rename PEOPLE.DBF FOLKS").Status, 0);
  EXPECT_FALSE(std::filesystem::exists(FDir.File("PEOPLE.DBF")));
  EXPECT_FALSE(std::filesystem::exists(FDir.File("PEOPLE.CDX")));
  EXPECT_TRUE(std::filesystem::exists(FDir.File("FOLKS.CDX")));
  // seek through the moved index still returns record 3 with its fields.
  EXPECT_EQ(Run("seek FOLKS.DBF --tag NAME Jones").Out, "3,Jones,25\r\n");
  // An existing file under the target name stops the rename with status 1. A missing new name is a
  // usage error.
  test::WriteFileText(FDir.File("TAKEN.DBF"), "x");
  TResult r = Run("rename FOLKS.DBF TAKEN.DBF");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "orvanedbf-cli: " + FDir.File("TAKEN.DBF") + " exists already\n");
  EXPECT_EQ(Run("rename FOLKS.DBF").Status, 2);
}

// A table without a production index keeps the list of its index files in "<name>._ID"; the
// list follows the table, and a list already under the new name stops the rename before
// anything moves.
TEST_F(CliMaintainTest, RenameTakesTheIndexListAlong) {
  // No index is created here, so the table has no production CDX and relies on the ._ID list.
  TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 10, 0, 0}};
  layout.Records = {" Smith     "};
  test::WriteDbf(FDir.File("PEOPLE.DBF"), layout);
  test::WriteFileText(FDir.File("PEOPLE._ID"), "NAME.NTX\r\n");
  TResult r = Run("rename PEOPLE.DBF FOLKS");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_FALSE(std::filesystem::exists(FDir.File("PEOPLE._ID")));
  EXPECT_EQ(test::ReadFileText(FDir.File("FOLKS._ID")), "NAME.NTX\r\n");

  // A TAKEN._ID that already exists blocks the rename. The error names that file, FOLKS.DBF stays,
  // and both lists keep their contents.
  test::WriteFileText(FDir.File("TAKEN._ID"), "OTHER.NTX\r\n");
  r = Run("rename FOLKS.DBF TAKEN");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find(FDir.File("TAKEN._ID")), std::string::npos) << r.Err;
  EXPECT_TRUE(std::filesystem::exists(FDir.File("FOLKS.DBF")));
  EXPECT_EQ(test::ReadFileText(FDir.File("FOLKS._ID")), "NAME.NTX\r\n");
  EXPECT_EQ(test::ReadFileText(FDir.File("TAKEN._ID")), "OTHER.NTX\r\n");
}

TEST_F(CliMaintainTest, CodepageShowsAndSetsTheMark) {
  MakePeople();
  // Output is three tab-separated fields, the last being ANSI or OEM.
  EXPECT_EQ(Run("codepage PEOPLE.DBF").Out, "1252\t1252\tANSI\n");
  EXPECT_EQ(Run("codepage PEOPLE.DBF --set 866").Status, 0);
  EXPECT_EQ(Run("codepage PEOPLE.DBF").Out, "866\t866\tOEM\n");
  // A code page with no language-driver byte is refused with status 1, and the error names the
  // page.
  TResult r = Run("codepage PEOPLE.DBF --set 12345");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "orvanedbf-cli: code page 12345 has no language-driver mark\n");
}

TEST_F(CliMaintainTest, ConvertChangesTextAndMark) {
  TDbfLayout layout;
  layout.Version = 0x03;
  layout.LanguageDriver = 0x65;  // 866
  layout.Fields = {{"NAME", 'C', 8, 0, 0}};
  layout.Records = {std::string(" \x8F\xE0\xA8\xA2\xA5\xE2  ")};  // "Привет" in 866
  test::WriteDbf(FDir.File("RU.DBF"), layout);
  // The global options set which pages count as ANSI and OEM. With 866 as OEM, the table's mark is
  // already OEM, so --to-oem is refused.
  const std::string pages = "--ansi-cp 1251 --oem-cp 866 ";
  TResult r = Run(pages + "convert RU.DBF --to-oem");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "orvanedbf-cli: the text of the table is OEM already\n");
  // --to-ansi rewrites the text and sets the mark to 1251. --raw shows that the stored bytes
  // changed, while plain cat still yields the UTF-8 text.
  r = Run(pages + "convert RU.DBF --to-ansi");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "convert: the table is now in code page 1251\n");
  EXPECT_EQ(Run(pages + "codepage RU.DBF").Out, "1251\t1251\tANSI\n");
  EXPECT_EQ(Run(pages + "cat RU.DBF --raw").Out, "NAME\r\n\xCF\xF0\xE8\xE2\xE5\xF2\r\n");
  EXPECT_EQ(Run(pages + "cat RU.DBF").Out,
            "NAME\r\n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n");
  // With no direction given, convert is a usage error.
  EXPECT_EQ(Run(pages + "convert RU.DBF").Status, 2);
}

// Two records whose order by NAME differs between the code pages: "Ёж" sorts after "Мир" in
// 866 (0xF0 > 0x8C) and before it in 1251 (0xA8 < 0xCC). A production CDX and a Clipper index
// on NAME.
void MakeOrderedRu(const test::TempDir& dir,
                   const std::function<TResult(const std::string&)>& run) {
  // Takes the run callback so the caller's page options go with each index create. An ASSERT
  // failure returns only from this function.
  TDbfLayout layout;
  layout.Version = 0x03;
  layout.LanguageDriver = 0x65;  // 866
  layout.Fields = {{"NAME", 'C', 6, 0, 0}};
  layout.Records = {std::string(" \xF0\xA6    "), std::string(" \x8C\xA8\xE0   ")};
  test::WriteDbf(dir.File("RU.DBF"), layout);
  ASSERT_EQ(run("index create RU.DBF --tag NAME --key NAME").Status, 0);
  ASSERT_EQ(run("index create RU.DBF --tag X --key NAME --file R.NTX").Status, 0);
}

TEST_F(CliMaintainTest, ConvertBuildsTheTagsForTheConvertedKeys) {
  const std::string pages = "--ansi-cp 1251 --oem-cp 866 ";
  MakeOrderedRu(FDir, [&](const std::string& a) { return Run(pages + a); });
  // Before conversion, record 2 comes first, following the 866 bytes.
  EXPECT_EQ(Run(pages + "cat RU.DBF --order NAME --recno --fields NAME --raw").Out,
            "RECNO,NAME\r\n2,\x8C\xA8\xE0\r\n1,\xF0\xA6\r\n");
  // convert is told about R.NTX through --index. The check then finds both it and the production
  // tag current, two tags in all.
  TResult r = Run(pages + "convert RU.DBF --to-ansi --index R.NTX");
  ASSERT_EQ(r.Status, 0) << r.Err;
  r = Run(pages + "index check RU.DBF --index R.NTX");
  EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
  EXPECT_NE(r.Err.find("2 tags checked, 0 problems"), std::string::npos) << r.Err;
  // After conversion, both the CDX tag and the NTX order record 1 first, following the 1251 bytes.
  for (const char* order : {"--order NAME", "--index R.NTX --order R"})
    EXPECT_EQ(Run(pages + "cat RU.DBF " + order + " --recno --fields NAME --raw").Out,
              "RECNO,NAME\r\n1,\xA8\xE6\r\n2,\xCC\xE8\xF0\r\n")
        << order;
}

// SIGKILL at random moments of a convert (spread over the time a whole one takes): the table
// is either as before (OEM text, old order) or as after (ANSI text, new order), with its tags
// in step either way.
TEST_F(CliMaintainTest, ConvertKilledAtAnyMomentLeavesTheTableBeforeOrAfter) {
  const std::string pages = "--ansi-cp 1251 --oem-cp 866 ";
  MakeOrderedRu(FDir, [&](const std::string& a) { return Run(pages + a); });
  // good/ keeps copies of the three files as first made, to restore before each round.
  const std::string files = "RU.DBF RU.CDX R.NTX";
  ASSERT_EQ(test::RunCommand("cd '" + FDir.Path() + "' && mkdir good && cp " + files + " good/"),
            0);
  const std::string convert = "'" + std::string(ORVANE_CLI_PATH) + "' " + pages +
                              "convert RU.DBF --to-ansi --index R.NTX >/dev/null 2>&1";
  // One timed, uninterrupted convert sets the range of the kill delays. It also leaves the working
  // files converted, which each round overwrites.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(test::RunCommand("cd '" + FDir.Path() + "' && " + convert), 0);
  const double whole =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // A fixed seed gives the same delays on every run, and printing it with the timing puts both in
  // the test log.
  const unsigned seed = 20261213;
  std::printf("convert kill seed %u, a whole convert %.2f s\n", seed, whole);
  std::mt19937 random(seed);
  int before = 0;
  int after = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The delay is a fraction of the whole convert time in thousandth steps, from 0 up to 0.999 of
    // it.
    const double delay = whole * static_cast<double>(random() % 1000) / 1000.0;
    // Each round removes the working files and any *.tmp* files, restores the files from good/,
    // starts convert in the background, sends SIGKILL after the delay and waits. Errors from kill
    // and wait, which can occur when convert has already finished, are discarded.
    test::RunCommand("cd '" + FDir.Path() + "' && rm -rf " + files + " *.tmp* && cp good/* . && (" +
                     convert + " & pid=$!; sleep " + std::to_string(delay) +
                     "; kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null; true)");
    const std::string rows = Run(pages + "cat RU.DBF --order NAME --recno --fields NAME --raw").Out;
    // Any listing other than the old order must be exactly the new one. Both outcomes are counted
    // and printed at the end.
    if (rows == "RECNO,NAME\r\n2,\x8C\xA8\xE0\r\n1,\xF0\xA6\r\n") {
      ++before;
    } else {
      ++after;
      EXPECT_EQ(rows, "RECNO,NAME\r\n1,\xA8\xE6\r\n2,\xCC\xE8\xF0\r\n");
    }
    // Whichever outcome occurred, the production tag and R.NTX must match the table.
    const TResult check = Run(pages + "index check RU.DBF --index R.NTX");
    EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
  }
  std::printf("convert kills: %d left the table as before, %d as after\n", before, after);
}

TEST_F(CliMaintainTest, PasswordSetChangeAndRemove) {
  MakePeople();
  // Once a password is set, a run without --password fails with status 1, and the error must not
  // contain the password.
  EXPECT_EQ(Run("password PEOPLE.DBF --new s3cret").Status, 0);
  TResult r = Run("cat PEOPLE.DBF");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err.rfind("orvanedbf-cli: No Password for encrypted file ", 0), 0u) << r.Err;
  EXPECT_EQ(r.Err.find("s3cret"), std::string::npos);
  // count gives 3 because two records are deleted. seek still finds Brown as record 5, since the
  // table is not packed.
  EXPECT_EQ(Run("--password s3cret count PEOPLE.DBF").Out, "3\n");
  EXPECT_EQ(Run("--password s3cret seek PEOPLE.DBF --tag NAME Brown").Out, "5,Brown,33\r\n");
  // The new password from standard input.
  r = Run("--password s3cret password PEOPLE.DBF --new -", "other\n");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Run("--password s3cret count PEOPLE.DBF").Status, 1);
  EXPECT_EQ(Run("--password other count PEOPLE.DBF").Out, "3\n");
  EXPECT_EQ(Run("--password other index check PEOPLE.DBF").Status, 0);
  // An empty new password removes the encryption, so count then works without --password.
  EXPECT_EQ(Run("--password other password PEOPLE.DBF --new ''").Status, 0);
  EXPECT_EQ(Run("count PEOPLE.DBF").Out, "3\n");
  // A password command without --new is a usage error.
  EXPECT_EQ(Run("password PEOPLE.DBF").Status, 2);
}

}  // namespace
}  // namespace orvane
