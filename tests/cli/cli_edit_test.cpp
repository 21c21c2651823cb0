// Runs the table maintenance commands of the built orvanedbf-cli (create, append, update,
// delete, recall) and cat's memo output: tables made and changed by the tool, values it must
// refuse, share modes and record locks, and damaged memos.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/bytes.h"
#include "engine/core/file.h"
#include "engine/table/fox_file.h"
#include "engine/table/table_cipher.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// Holds one run of the tool: the exit status, standard output, and standard error read back from a
// file in the test folder.
struct Result {
  int status;
  std::string out, err;
};

// Each test gets its own temporary folder FDir. Run does not change into it, so every table name
// handed to the tool must be an absolute path built with Quoted.
class CliEditTest : public ::testing::Test {
 protected:
  Result Run(const std::string& args) {
    // Standard error is redirected to stderr.txt with '>', which truncates it, so the file holds
    // only this run's messages when it is read back below.
    const std::string errFile = FDir.File("stderr.txt");
    Result r;
    // Standard input comes from /dev/null, so any read of it ends at once instead of leaving the
    // test waiting.
    r.status = test::RunCommand(
        std::string("'") + ORVANE_CLI_PATH + "' " + args + " </dev/null 2>'" + errFile + "'",
        &r.out);
    r.err = test::ReadFileText(errFile);
    return r;
  }
  // Runs and expects success.
  std::string Ok(const std::string& args) {
    Result r = Run(args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
    return r.out;
  }
  // Builds the absolute path in FDir and wraps it in single quotes for the shell, so the name must
  // not itself contain a single quote.
  std::string Quoted(const std::string& name) const { return "'" + FDir.File(name) + "'"; }

  test::TempDir FDir;
};

TEST_F(CliEditTest, CreateMakesEachTypeWithItsMemoFile) {
  // Each row gives the create type, its field options, the version byte info must print, and the
  // memo file that must appear beside the table; the dbase4 row has no memo field and expects
  // none.
  struct Row {
    std::string type, fields, version, memo;
  } rows[] = {
      {"dbase3", "--field 'NAME;C;10' --field 'NOTES;M'", "0x83", "t_dbase3.dbt"},
      {"dbase4", "--field 'NAME;C;10' --field 'AMOUNT;N;8;2'", "0x03", ""},
      {"foxpro2", "--field 'NAME;C;10' --field 'PIC;G'", "0xF5", "t_foxpro2.fpt"},
      {"vfp", "--field 'ID;I' --field 'NOTES;M' --field 'AT;T'", "0x30", "t_vfp.fpt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    const std::string table = "t_" + row.type + ".dbf";
    Ok("create " + Quoted(table) + " --type " + row.type + " " + row.fields);
    // The expected text includes info's padding after "Version:", so a change to the label column
    // width breaks this match as well as a wrong version byte.
    EXPECT_NE(Ok("info " + Quoted(table)).find("Version:          " + row.version),
              std::string::npos);
    if (!row.memo.empty()) {
      EXPECT_TRUE(FileExists(FDir.File(row.memo)));
    }
  }
  // The code page mark; "people" gets ".dbf".
  Ok("create " + Quoted("people") + " --type dbase3 --field 'NAME;C;10' --codepage 866");
  const std::string info = Ok("info " + Quoted("people.dbf"));
  EXPECT_NE(info.find("Code page:        866"), std::string::npos) << info;
  // The code page given on the command line must reach the header as a language driver byte; info
  // reports both the code page and that byte.
  EXPECT_NE(info.find("Language driver:  0x65"), std::string::npos) << info;
}

// Every refused create here is a usage error with status 2 and must leave no bad.dbf behind, not
// even a partial one.
TEST_F(CliEditTest, CreateRefusesBadFieldListsAndExistingTables) {
  struct Row {
    std::string args, err;
    int status;
  } rows[] = {
      {"--type dbase5 --field 'A;C;1'", "orvanedbf-cli: create: --type must be dbase3", 2},
      {"--type dbase3", "orvanedbf-cli: create: at least one --field is needed", 2},
      {"--type dbase3 --field 'A;C'", "orvanedbf-cli: create: field 'A;C' needs a length", 2},
      {"--type dbase3 --field 'A;C;300'", "orvanedbf-cli: create: field 'A;C;300': '300' is no", 2},
      {"--type dbase3 --field '1A;C;3'", "orvanedbf-cli: create: '1A' is no valid field name", 2},
      {"--type dbase3 --field 'A;I'", "orvanedbf-cli: create: field type I is not available", 2},
      {"--type dbase3 --field 'A;N;5;4'", "orvanedbf-cli: create: field 'A;N;5;4': '4' is no", 2},
      {"--type dbase3 --field 'A;C;1' --field 'a;L'", "orvanedbf-cli: create: field a is given", 2},
      {"--type dbase3 --field 'A;C;1' --codepage 1", "orvanedbf-cli: create: code page 1 cannot",
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    Result r = Run("create " + Quoted("bad.dbf") + " " + row.args);
    EXPECT_EQ(r.status, row.status);
    // rfind at position 0 checks that standard error starts with the expected text, so clipped
    // messages such as "'300' is no" match whatever wording follows.
    EXPECT_EQ(r.err.rfind(row.err, 0), 0u) << r.err;
    EXPECT_FALSE(FileExists(FDir.File("bad.dbf")));
  }
  Ok("create " + Quoted("t.dbf") + " --type dbase3 --field 'A;C;1'");
  Ok("append " + Quoted("t.dbf") + " A=x");
  // Given in upper case, the name still finds the existing t.dbf, and the create is refused with
  // status 1 rather than 2 because the arguments themselves are valid.
  Result again = Run("create " + Quoted("T.DBF") + " --type dbase3 --field 'B;C;1'");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("exists (--overwrite replaces it)"), std::string::npos) << again.err;
  Ok("create " + Quoted("t.dbf") + " --type dbase3 --field 'B;C;1' --overwrite");
  // Only the header line B is printed: --overwrite replaced the old table, and the record appended
  // to it is gone.
  EXPECT_EQ(Ok("cat " + Quoted("t.dbf")), "B\r\n");
}

TEST_F(CliEditTest, AppendUpdateDeleteRecallRoundTrip) {
  Ok("create " + Quoted("p.dbf") +
     " --type vfp --field 'NAME;C;12' --field 'AGE;N;5;1' --field 'BORN;D' --field 'OK;L'"
     " --field 'NOTES;M' --field 'PIC;G' --field 'ID;I' --field 'PRICE;Y' --field 'AT;T'"
     " --codepage 1252");
  // Each append prints the number of the new record. NOTES holds a newline inside the shell
  // quotes, and the general field PIC gets the four bytes abcd.
  EXPECT_EQ(Ok("append " + Quoted("p.dbf") +
               " NAME=Zoë AGE=42.5 BORN=2001-02-03 OK=y 'NOTES=two\nlines' PIC=abcd ID=7"
               " PRICE=12.3456 'AT=2024-01-02 03:04:05'"),
            "1\n");
  // BORN is given as dd.mm.yyyy and stored as 1990-06-15; every field not named stays blank.
  EXPECT_EQ(Ok("append " + Quoted("p.dbf") + " NAME=Bob BORN=15.06.1990"), "2\n");
  Ok("update " + Quoted("p.dbf") + " --recno 2 AGE=-3 NOTES=later");
  Ok("delete " + Quoted("p.dbf") + " --recno 1");
  // With --deleted the mark comes first: T for record 1. PIC prints as 4, the length of its stored
  // value; PRICE keeps four decimals; the blank fields of record 2 print as 0, F or empty by type,
  // and AGE N(5,1) as -3.0.
  EXPECT_EQ(Ok("cat " + Quoted("p.dbf") + " --deleted"),
            "_DELETED,NAME,AGE,BORN,OK,NOTES,PIC,ID,PRICE,AT\r\n"
            "T,Zoë,42.5,2001-02-03,T,\"two\nlines\",4,7,12.3456,2024-01-02T03:04:05\r\n"
            "F,Bob,-3.0,1990-06-15,F,later,0,0,0,\r\n");
  Ok("recall " + Quoted("p.dbf") + " --recno 1");
  EXPECT_EQ(Ok("cat " + Quoted("p.dbf") + " --fields NAME,NOTES"),
            "NAME,NOTES\r\nZoë,\"two\nlines\"\r\nBob,later\r\n");
  // The bytes in the table are the table's code page.
  TxbFoxFile t(FDir.File("p.dbf"), true, false);
  t.GoTo(1);
  EXPECT_EQ(t.GetRaw(1), "Zo\xEB         ");
}

// The record commands keep the production index: its tags still pass the checker and find the
// changed keys; a FOR tag on DELETED() follows delete and recall.
TEST_F(CliEditTest, RecordCommandsKeepTheProductionIndex) {
  // Both tags are created after the first record, so they must take in record 1 and then follow
  // the later appends, the update and the delete.
  for (const std::string type : {"foxpro2", "dbase4"}) {
    SCOPED_TRACE(type);
    const std::string t = Quoted(type + ".dbf");
    Ok("create " + t + " --type " + type + " --field 'NAME;C;10' --field 'QTY;N;5;0'");
    Ok("append " + t + " NAME=Bravo QTY=2");
    Ok("index create " + t + " --tag NAME --key NAME");
    Ok("index create " + t + " --tag LIVE --key QTY --for '.NOT. DELETED()'");
    Ok("append " + t + " NAME=Alpha QTY=1");
    Ok("append " + t + " NAME=Charlie QTY=3");
    // Renaming record 1 from Bravo to Delta moves its key in NAME; deleting record 2 (Alpha) must
    // drop it from LIVE.
    Ok("update " + t + " --recno 1 NAME=Delta");
    Ok("delete " + t + " --recno 2");
    // index check prints nothing when every tag passes.
    EXPECT_EQ(Ok("index check " + t), "") << type;
    // NAME still holds the deleted record 2, shown with --deleted: Alpha, Charlie and Delta have
    // records 2, 3 and 1.
    EXPECT_EQ(Ok("cat " + t + " --order NAME --recno --deleted"),
              "RECNO,_DELETED,NAME,QTY\r\n2,T,Alpha,1\r\n3,F,Charlie,3\r\n1,F,Delta,2\r\n");
    // LIVE is in QTY order and leaves out deleted records: Delta (QTY 2), then Charlie (QTY 3);
    // Alpha (QTY 1) is missing until it is recalled.
    EXPECT_EQ(Ok("cat " + t + " --order LIVE --fields NAME"), "NAME\r\nDelta\r\nCharlie\r\n");
    Ok("recall " + t + " --recno 2");
    EXPECT_EQ(Ok("seek " + t + " --tag NAME Delta"), "1,Delta,2\r\n");
    // After the recall Alpha comes back in LIVE and, with QTY 1, comes first.
    EXPECT_EQ(Ok("cat " + t + " --order LIVE --fields NAME"),
              "NAME\r\nAlpha\r\nDelta\r\nCharlie\r\n");
    EXPECT_EQ(Ok("index check " + t), "");
  }
}

TEST_F(CliEditTest, MemoTextIsEncodedAndDecodedWithTheTablesCodePage) {
  Ok("create " + Quoted("ru.dbf") +
     " --type dbase3 --field 'N;C;5' --field 'NOTES;M' "
     "--codepage 866");
  // The Cyrillic text must fit code page 866 in both the character field and the memo.
  Ok("append " + Quoted("ru.dbf") + " N=Дом NOTES=Привет");
  EXPECT_EQ(Ok("cat " + Quoted("ru.dbf")), "N,NOTES\r\nДом,Привет\r\n");
  // With --raw the memo is printed undecoded: six bytes for six letters, one byte each in code
  // page 866.
  EXPECT_EQ(Ok("cat --raw " + Quoted("ru.dbf") + " --fields NOTES"),
            "NOTES\r\n\x8F\xE0\xA8\xA2\xA5\xE2\r\n");
}

// Keeps the bytes of r.dbf and r.dbt after one good record; every refused command below must leave
// both files unchanged, including the header. Refused values exit with 1, malformed arguments with
// 2.
TEST_F(CliEditTest, RefusedValuesChangeNothing) {
  Ok("create " + Quoted("r.dbf") +
     " --type dbase3 --field 'NAME;C;4' --field 'AMOUNT;N;6;2' --field 'NOTES;M'");
  Ok("append " + Quoted("r.dbf") + " NAME=abc");
  const test::Bytes table = test::ReadFileBytes(FDir.File("r.dbf"));
  const test::Bytes memo = test::ReadFileBytes(FDir.File("r.dbt"));
  const std::string tablePath = FDir.File("r.dbf");
  struct Row {
    std::string args, err;
    int status;
  } rows[] = {
      {"append NAME=abcde NOTES=x", "NAME: the value takes 5 bytes; the field holds 4", 1},
      {"append AMOUNT=1234.56 NOTES=x", "Number too large to fit in field - AMOUNT", 1},
      {"append AMOUNT=12x NOTES=x", "xBase field is of incorrect type - AMOUNT", 1},
      {"append NAME=Дом NOTES=x", "NAME: the value has characters that code page", 1},
      {"append NOPE=1", "xBase field name is invalid - " + tablePath + "->NOPE", 1},
      {"append NAME", "append: 'NAME' is no FIELD=VALUE", 2},
      {"update --recno 5 NAME=x", "record 5 is not in", 1},
      {"update NAME=x", "update: --recno is missing", 2},
      {"delete --recno 0", "option --recno needs a whole number of at least 1", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    // Puts the quoted table path after the command word, so "append NAME=abcde NOTES=x" runs as
    // "append '<FDir>/r.dbf' NAME=abcde NOTES=x"; every row has a space, so find never returns
    // npos.
    const size_t space = row.args.find(' ');
    Result r = Run(row.args.substr(0, space) + " " + Quoted("r.dbf") + row.args.substr(space));
    EXPECT_EQ(r.status, row.status);
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    EXPECT_TRUE(test::ReadFileBytes(FDir.File("r.dbf")) == table);
    EXPECT_TRUE(test::ReadFileBytes(FDir.File("r.dbt")) == memo);
  }
}

TEST_F(CliEditTest, MaintenanceOpensExclusivelyUnlessShared) {
  Ok("create " + Quoted("s.dbf") + " --type dbase3 --field 'NAME;C;4'");
  Ok("append " + Quoted("s.dbf") + " NAME=a");
  {
    // While the engine holds the table open, a maintenance command without --shared asks for
    // exclusive use and is denied; with --shared it appends record 2.
    TxbFoxFile reader(FDir.File("s.dbf"), true, false);
    Result r = Run("append " + Quoted("s.dbf") + " NAME=b");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("File access denied"), std::string::npos) << r.err;
    Ok("--shared append " + Quoted("s.dbf") + " NAME=b");
  }
  {
    // Another program holds the lock of record 1.
    TxbFoxFile other(FDir.File("s.dbf"), true, true);
    // The engine handle locks record 1 and keeps the lock until UnlockTable below.
    other.GoTo(1);
    ASSERT_TRUE(other.LockRecord());
    Result r = Run("--shared update " + Quoted("s.dbf") + " --recno 1 NAME=c");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Record is locked by another user"), std::string::npos) << r.err;
    // Marking the record needs its lock as much as changing it.
    for (const std::string command : {"delete", "recall"}) {
      Result mark = Run("--shared " + command + " " + Quoted("s.dbf") + " --recno 1");
      EXPECT_EQ(mark.status, 1) << command;
      EXPECT_NE(mark.err.find("Record is locked by another user"), std::string::npos) << mark.err;
    }
    // Record 2 is not locked, so a shared update of it succeeds while record 1 is still held.
    Ok("--shared update " + Quoted("s.dbf") + " --recno 2 NAME=d");
    ASSERT_TRUE(other.UnlockTable());
  }
  // Record 1 keeps a because every change to it was refused; record 2 was appended as b and then
  // updated to d.
  EXPECT_EQ(Ok("cat " + Quoted("s.dbf")), "NAME\r\na\r\nd\r\n");
}

TEST_F(CliEditTest, EncryptedTablesTakeRecordsAndMemosWithTheirPassword) {
  // Builds an encrypted dBase III table by hand: header byte 15 is set to 1, and the 64 bytes from
  // offset 32, the two 32-byte field descriptors, are encrypted in place with the password.
  test::TDbfLayout layout;
  layout.Version = 0x83;
  layout.LanguageDriver = 0x03;
  layout.Fields = {{"NAME", 'C', 6, 0, 0}, {"NOTES", 'M', 10, 0, 0}};
  test::Bytes b = test::BuildDbf(layout);
  b[15] = 1;
  Crypt("pa55", &b[32], &b[32], 64, true);
  test::WriteFileBytes(FDir.File("e.dbf"), b);
  // A memo file of one empty 512-byte block: the first header byte 1 makes block 1 the next free
  // one, and byte 512 is the end-of-file mark 0x1A.
  test::Bytes memo(513, 0);
  memo[0] = 1;
  memo[512] = 0x1A;
  test::WriteFileBytes(FDir.File("e.dbt"), memo);
  EXPECT_EQ(Ok("--password pa55 append " + Quoted("e.dbf") + " NAME=Secret 'NOTES=hidden text'"),
            "1\n");
  EXPECT_EQ(Ok("cat " + Quoted("e.dbf") + " --password pa55"),
            "NAME,NOTES\r\nSecret,hidden text\r\n");
  // Neither plain text appears in the files, so both the memo and the record were written
  // encrypted.
  EXPECT_EQ(test::ReadFileText(FDir.File("e.dbt")).find("hidden"), std::string::npos);
  EXPECT_EQ(test::ReadFileText(FDir.File("e.dbf")).find("Secret"), std::string::npos);
  // The wrong password is refused with status 1 before anything is appended.
  Result wrong = Run("--password nope append " + Quoted("e.dbf") + " NAME=x");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("Invalid Password for encrypted file"), std::string::npos);
}

TEST_F(CliEditTest, CatReportsADamagedMemoWithTableAndField) {
  test::TDbfLayout layout;
  layout.Version = 0x83;
  layout.LanguageDriver = 0x03;
  layout.Fields = {{"NOTES", 'M', 10, 0, 0}};
  // The memo field refers to block 99, past the end of the 513-byte memo file written below.
  layout.Records = {"        99"};
  test::WriteDbf(FDir.File("d.dbf"), layout);
  test::Bytes memo(513, 0);
  memo[0] = 1;
  memo[512] = 0x1A;
  test::WriteFileBytes(FDir.File("d.dbt"), memo);
  Result r = Run("cat " + Quoted("d.dbf"));
  EXPECT_EQ(r.status, 1);
  // The whole of standard error is this one line, naming the table's path and the field.
  EXPECT_EQ(r.err, "orvanedbf-cli: Memo record is bad in " + FDir.File("d.dbf") + "->NOTES\n");
}

}  // namespace
}  // namespace orvane
