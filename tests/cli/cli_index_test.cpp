// orvanedbf-cli index list|create|drop|check, reindex, seek and cat --order/--index, through
// the built binary.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/bytes.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TDbfLayout;

// Exit status, captured standard output and captured standard error of one run of the tool.
struct TResult {
  int Status;
  std::string Out;
  std::string Err;
};

class CliIndexTest : public ::testing::Test {
 protected:
  // The tool runs inside the temporary folder, so bare file names in the arguments, and the index
  // files the tool creates, resolve there.
  TResult Run(const std::string& args) {
    const std::string errFile = FDir.File("stderr.txt");
    TResult r;
    r.Status = test::RunCommand(std::string("cd '") + FDir.Path() + "' && '" + ORVANE_CLI_PATH +
                                    "' " + args + " </dev/null 2>'" + errFile + "'",
                                &r.Out);
    r.Err = test::ReadFileText(errFile);
    return r;
  }

  // PEOPLE.DBF: NAME C(10), AMOUNT N(8,2), BORN D; five records, the fourth deleted.
  void MakePeople() {
    TDbfLayout layout;
    layout.Version = 0x03;
    layout.LanguageDriver = 0x03;  // code page 1252
    layout.Fields = {{"NAME", 'C', 10, 0, 0}, {"AMOUNT", 'N', 8, 2, 0}, {"BORN", 'D', 8, 0, 0}};
    // Pads NAME on the right to 10 bytes and AMOUNT on the left to 8, after the deletion flag,
    // giving 1+10+8+8 bytes per record. The amount text must be at most 8 characters.
    auto record = [](bool deleted, std::string name, std::string amount, const char* born) {
      name.resize(10, ' ');
      amount.insert(0, 8 - amount.size(), ' ');
      return std::string(deleted ? "*" : " ") + name + amount + born;
    };
    // The lowercase "adams" checks that UPPER(NAME) orders it ahead of Brown. Record 4 is deleted.
    layout.Records = {
        record(false, "Smith", "12.50", "19700131"), record(false, "adams", "-3.00", "20240229"),
        record(false, "Jones", "100.00", "19991231"), record(true, "Gone", "0.00", "20000101"),
        record(false, "Brown", "7.25", "19650505")};
    test::WriteDbf(FDir.File("PEOPLE.DBF"), layout);
  }

  test::TempDir FDir;
};

TEST_F(CliIndexTest, CreateListSeekAndCatInOrder) {
  MakePeople();
  // Three tags in the production PEOPLE.CDX: one on UPPER(NAME), one descending, and one whose FOR
  // condition leaves out deleted records.
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag NAME --key 'UPPER(NAME)'").Status, 0);
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag AMOUNT --key AMOUNT --descending").Status, 0);
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag LIVE --key BORN --for '.NOT. DELETED()'").Status, 0);
  TResult r = Run("index list PEOPLE.DBF");
  EXPECT_EQ(r.Status, 0);
  // Rows come by tag name, not in creation order. TYPE and LENGTH describe the key, such as C and
  // 10 for UPPER(NAME).
  EXPECT_EQ(r.Out,
            "FILE,TAG,KEY,FOR,UNIQUE,DESCENDING,COLLATION,TYPE,LENGTH\r\n"
            "PEOPLE.CDX,AMOUNT,AMOUNT,,F,T,MACHINE,N,8\r\n"
            "PEOPLE.CDX,LIVE,BORN,.NOT. DELETED(),F,F,MACHINE,D,8\r\n"
            "PEOPLE.CDX,NAME,UPPER(NAME),,F,F,MACHINE,C,10\r\n");

  // UPPER(NAME) orders ADAMS, BROWN, JONES, SMITH, which gives records 2, 5, 3, 1. The deleted
  // record 4 is left out.
  r = Run("cat PEOPLE.DBF --order NAME --recno --fields NAME");
  EXPECT_EQ(r.Out, "RECNO,NAME\r\n2,adams\r\n5,Brown\r\n3,Jones\r\n1,Smith\r\n");
  // The tag name matches regardless of case. The descending order runs from 100.00 to -3.00 and,
  // with --deleted, includes record 4 with T in _DELETED.
  r = Run("cat PEOPLE.DBF --order amount --fields AMOUNT --deleted");
  EXPECT_EQ(r.Out, "_DELETED,AMOUNT\r\nF,100.00\r\nF,12.50\r\nF,7.25\r\nT,0.00\r\nF,-3.00\r\n");
  // LIVE drops the deleted record through its FOR condition, so the two earliest live dates are
  // 1965 and 1970.
  r = Run("cat PEOPLE.DBF --order LIVE --fields BORN --limit 2");
  EXPECT_EQ(r.Out, "BORN\r\n1965-05-05\r\n1970-01-31\r\n");

  // A partial key finds the first key that starts with it. seek prints the record number and every
  // field, with no header.
  r = Run("seek PEOPLE.DBF --tag NAME JO");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "3,Jones,100.00,1999-12-31\r\n");
  // With --exact, JO must equal a whole key, so the seek fails with status 1. Adding --soft then
  // lands on the next key, JONES.
  r = Run("seek PEOPLE.DBF --tag NAME JO --exact");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "orvanedbf-cli: not found\n");
  r = Run("seek PEOPLE.DBF --tag NAME JO --exact --soft");
  EXPECT_EQ(r.Out, "3,Jones,100.00,1999-12-31\r\n");
  // Numeric and date keys are sought by their value as typed: -3 finds -3.00, and 19991231 finds
  // 1999-12-31.
  r = Run("seek PEOPLE.DBF --tag AMOUNT -3");
  EXPECT_EQ(r.Out, "2,adams,-3.00,2024-02-29\r\n");
  r = Run("seek PEOPLE.DBF --tag LIVE 19991231");
  EXPECT_EQ(r.Out, "3,Jones,100.00,1999-12-31\r\n");
  r = Run("seek PEOPLE.DBF --tag NOSUCH X");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "orvanedbf-cli: Cannot find index tag NOSUCH\n");

  // The summary goes to standard error; any problems are printed on standard output.
  r = Run("index check PEOPLE.DBF");
  EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
  EXPECT_NE(r.Err.find("3 tags checked, 0 problems"), std::string::npos) << r.Err;
}

TEST_F(CliIndexTest, DropReindexAndSingleTagFiles) {
  MakePeople();
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag NAME --key NAME").Status, 0);
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag BORN --key BORN").Status, 0);
  // --file puts the tag into the standalone AMT.IDX instead of the production CDX, so cat can
  // order by it only when --index names that file.
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag AMT --key AMOUNT --file AMT.IDX").Status, 0);
  EXPECT_EQ(Run("cat PEOPLE.DBF --order AMT --index AMT.IDX --fields NAME --limit 1").Out,
            "NAME\r\nadams\r\n");
  // Without --index, list covers only PEOPLE.CDX, so AMT does not appear. Dropping the already
  // dropped BORN fails with status 1.
  EXPECT_EQ(Run("index drop PEOPLE.DBF --tag BORN").Status, 0);
  EXPECT_EQ(Run("index list PEOPLE.DBF").Out,
            "FILE,TAG,KEY,FOR,UNIQUE,DESCENDING,COLLATION,TYPE,LENGTH\r\n"
            "PEOPLE.CDX,NAME,NAME,,F,F,MACHINE,C,10\r\n");
  TResult r = Run("index drop PEOPLE.DBF --tag BORN");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "orvanedbf-cli: Cannot find index tag BORN\n");
  // reindex and check reach the standalone file through --index. Dropping its tag with --file then
  // deletes AMT.IDX itself.
  EXPECT_EQ(Run("reindex PEOPLE.DBF --index AMT.IDX").Status, 0);
  EXPECT_EQ(Run("index check PEOPLE.DBF --index AMT.IDX").Status, 0);
  EXPECT_EQ(Run("index drop PEOPLE.DBF --tag AMT --file AMT.IDX").Status, 0);
  // test -e exits with 0 only when the path exists, so a nonzero status means the file is gone.
  EXPECT_FALSE(test::RunCommand("test -e '" + FDir.File("AMT.IDX") + "'") == 0);
  // An extension outside the index types is refused with status 1. An unknown collation name is a
  // usage error with status 2.
  r = Run("index create PEOPLE.DBF --tag X --key NAME --file X.TXT");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err,
            "orvanedbf-cli: 'X.TXT' is not an index file (.CDX, .IDX, .NTX, .NDX or .MDX)\n");
  r = Run("index create PEOPLE.DBF --tag X --key NAME --collation dutch");
  EXPECT_EQ(r.Status, 2);
}

TEST_F(CliIndexTest, ClipperAndDbaseIndexFiles) {
  MakePeople();
  // The NTX and NDX files take their tag name from the file name, so the list shows NAMES and
  // AMOUNTS rather than X. The MDX keeps BORN, and none of the three reports a collation.
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag X --key 'UPPER(NAME)' --file NAMES.NTX").Status, 0);
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag X --key AMOUNT --file AMOUNTS.NDX").Status, 0);
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag BORN --key BORN --descending --file P.MDX").Status,
            0);
  TResult r = Run("index list PEOPLE.DBF --index NAMES.NTX --index AMOUNTS.NDX --index P.MDX");
  EXPECT_EQ(r.Out,
            "FILE,TAG,KEY,FOR,UNIQUE,DESCENDING,COLLATION,TYPE,LENGTH\r\n"
            "NAMES.NTX,NAMES,UPPER(NAME),,F,F,,C,10\r\n"
            "AMOUNTS.NDX,AMOUNTS,AMOUNT,,F,F,,N,8\r\n"
            "P.MDX,BORN,BORN,,F,T,,D,8\r\n");
  r = Run("cat PEOPLE.DBF --index NAMES.NTX --order NAMES --recno --fields NAME");
  EXPECT_EQ(r.Out, "RECNO,NAME\r\n2,adams\r\n5,Brown\r\n3,Jones\r\n1,Smith\r\n");
  r = Run("cat PEOPLE.DBF --index P.MDX --order BORN --recno --fields BORN --limit 1");
  // Descending BORN puts record 2's 2024-02-29 first.
  EXPECT_EQ(r.Out, "RECNO,BORN\r\n2,2024-02-29\r\n");
  // Three tags are checked, one in each file named with --index.
  r = Run("index check PEOPLE.DBF --index NAMES.NTX --index AMOUNTS.NDX --index P.MDX");
  EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
  EXPECT_NE(r.Err.find("3 tags checked, 0 problems"), std::string::npos) << r.Err;
  EXPECT_EQ(Run("reindex PEOPLE.DBF --index AMOUNTS.NDX --index P.MDX").Status, 0);
  EXPECT_EQ(Run("index drop PEOPLE.DBF --tag NAMES --file NAMES.NTX").Status, 0);
  EXPECT_FALSE(test::RunCommand("test -e '" + FDir.File("NAMES.NTX") + "'") == 0);
}

TEST_F(CliIndexTest, CheckReportsDamageAndExitsWithOne) {
  MakePeople();
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag NAME --key NAME").Status, 0);
  // Record 1's key changes behind the index's back.
  test::Bytes table = test::ReadFileBytes(FDir.File("PEOPLE.DBF"));
  // Bytes 8 and 9 of the DBF header hold the header length, which is the offset of record 1. Byte
  // first + 1 is NAME's first byte after the deletion flag, so Smith becomes Zmith.
  const size_t first = GetLE16(&table[8]);
  table[first + 1] = 'Z';
  test::WriteFileBytes(FDir.File("PEOPLE.DBF"), table);
  TResult r = Run("index check PEOPLE.DBF");
  EXPECT_EQ(r.Status, 1);
  // One change shows up as two problems: the entry for Smith matches no record, and record 1's new
  // key has no entry.
  EXPECT_EQ(r.Out,
            "PEOPLE.CDX NAME: entry 'Smith' of record 1 belongs to no record with that key\n"
            "PEOPLE.CDX NAME: record 1 has no entry with its key 'Zmith'\n");
  EXPECT_NE(r.Err.find("1 tags checked, 2 problems"), std::string::npos) << r.Err;
  // A header pointing outside the file refuses the index.
  test::Bytes cdx = test::ReadFileBytes(FDir.File("PEOPLE.CDX"));
  // The expected error shows that the four bytes at offset 1536 are read as tag NAME's root page.
  // 1 << 20 is 1048576, past the end of the file.
  PutLE32(&cdx[1536], 1 << 20);
  test::WriteFileBytes(FDir.File("PEOPLE.CDX"), cdx);
  r = Run("index check PEOPLE.DBF");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(
      r.Err,
      "orvanedbf-cli: Index file PEOPLE.CDX: the root page 1048576 of the tag NAME is not a page "
      "of the file\n");
}

// A damaged index ends a listing in its order with the damage error instead of a short or
// repeated listing.
TEST_F(CliIndexTest, CatInOrderOfADamagedIndexFails) {
  MakePeople();
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag X --key NAME --file NAMES.NTX").Status, 0);
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag NAME --key NAME").Status, 0);
  const test::Bytes ntx = test::ReadFileBytes(FDir.File("NAMES.NTX"));
  // The NTX header holds the root page offset at byte 4. The root page keeps 16-bit offsets of its
  // first two items at bytes 2 and 4, and each item holds its record number 4 bytes in.
  const uint32_t root = GetLE32(&ntx[4]);
  const uint32_t item0 = root + GetLE16(&ntx[root + 2]);
  const uint32_t item1 = root + GetLE16(&ntx[root + 4]);
  // Record number 0 is invalid. Copying item0's record number, which the error shows is 5, into
  // item1 lists one record twice.
  struct TCase {
    const char* What;
    uint32_t Offset;  // of the record number changed in NAMES.NTX
    uint32_t RecNo;
    const char* Error;
  } cases[] = {
      {"zeroed entry", item0 + 4, 0,
       "Index file NAMES.NTX is damaged: tag NAMES lists record 0, which is no record number"},
      {"record twice", item1 + 4, GetLE32(&ntx[item0 + 4]),
       "Index file NAMES.NTX is damaged: tag NAMES lists record 5 twice"},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.What);
    // Each case starts from the undamaged copy, so the file carries only one change at a time.
    test::Bytes damaged = ntx;
    PutLE32(&damaged[row.Offset], row.RecNo);
    test::WriteFileBytes(FDir.File("NAMES.NTX"), damaged);
    TResult r = Run("cat PEOPLE.DBF --index NAMES.NTX --order NAMES --fields NAME");
    EXPECT_NE(r.Status, 0);
    EXPECT_EQ(r.Err, std::string("orvanedbf-cli: ") + row.Error + "\n");
  }
  // A record added behind the production index's back.
  test::Bytes table = test::ReadFileBytes(FDir.File("PEOPLE.DBF"));
  // The record count sits at byte 4, the header length at 8 and the record length at 10. The
  // resize drops whatever follows the last record before the new record and a closing 0x1A byte
  // are appended.
  const uint32_t records = GetLE32(&table[4]);
  table.resize(GetLE16(&table[8]) + records * GetLE16(&table[10]));
  // The new record uses the same widths as the others: a blank deletion flag, then NAME, AMOUNT
  // and BORN.
  const std::string extra = " Extra         1.0020200101\x1A";
  table.insert(table.end(), extra.begin(), extra.end());
  // Only the DBF changes, so PEOPLE.CDX still holds 5 entries against 6 records.
  PutLE32(&table[4], records + 1);
  test::WriteFileBytes(FDir.File("PEOPLE.DBF"), table);
  TResult r = Run("cat PEOPLE.DBF --order NAME --fields NAME");
  EXPECT_NE(r.Status, 0);
  EXPECT_EQ(r.Err,
            "orvanedbf-cli: Index file PEOPLE.CDX is damaged: tag NAME ends after 5 entries, but "
            "the table has 6 records\n");
}

// A field renamed by another program leaves tags whose expressions no longer compile: they
// cannot be kept current, and the check says so instead of "0 problems".
TEST_F(CliIndexTest, CheckReportsTagsWhoseExpressionsNoLongerCompile) {
  MakePeople();
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag NAME --key 'UPPER(NAME)'").Status, 0);
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag BORN --key BORN").Status, 0);
  test::Bytes table = test::ReadFileBytes(FDir.File("PEOPLE.DBF"));
  // Field descriptors begin at byte 32 and the first is NAME, so this changes its fourth letter.
  // BORN still compiles, which is why only one of the two tags is reported.
  table[32 + 3] = 'X';  // NAME becomes NAMX
  test::WriteFileBytes(FDir.File("PEOPLE.DBF"), table);
  const TResult r = Run("index check PEOPLE.DBF");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out,
            "PEOPLE.CDX NAME: the key expression UPPER(NAME) does not compile against the table; "
            "the tag cannot be kept current\n");
  EXPECT_NE(r.Err.find("2 tags checked, 1 problems"), std::string::npos) << r.Err;
}

// The writing commands keep the standalone index files named with --index current; without
// it a Clipper table's .NTX goes stale, as each command's help says.
TEST_F(CliIndexTest, WritingCommandsKeepTheNamedIndexFilesCurrent) {
  MakePeople();
  ASSERT_EQ(Run("index create PEOPLE.DBF --tag X --key 'UPPER(NAME)' --file NAMES.NTX").Status, 0);
  // Each command runs with --index NAMES.NTX, and the check after it must find the standalone
  // index current.
  const char* const kCommands[] = {
      "append PEOPLE.DBF NAME=Zed AMOUNT=1",
      "update PEOPLE.DBF --recno 1 NAME=Aaron",
      "delete PEOPLE.DBF --recno 2",
      "recall PEOPLE.DBF --recno 2",
      "pack PEOPLE.DBF",
      "zap PEOPLE.DBF --yes",
  };
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    TResult r = Run(std::string(command) + " --index NAMES.NTX");
    ASSERT_EQ(r.Status, 0) << r.Err;
    r = Run("index check PEOPLE.DBF --index NAMES.NTX");
    EXPECT_EQ(r.Status, 0) << r.Out;
  }
  // Without --index, the append leaves NAMES.NTX without the new record, so the check fails with
  // status 1.
  ASSERT_EQ(Run("append PEOPLE.DBF NAME=Stale").Status, 0);
  EXPECT_EQ(Run("index check PEOPLE.DBF --index NAMES.NTX").Status, 1);
  // The help of each writing command, including import and reindex, must show the --index option
  // and the heading for kept files.
  for (const char* command :
       {"append", "update", "delete", "recall", "import", "pack", "zap", "reindex"}) {
    const TResult r = Run(std::string(command) + " --help");
    EXPECT_NE(r.Out.find("[--index FILE]..."), std::string::npos) << command;
    EXPECT_NE(r.Out.find("Index files kept current:"), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace orvane
