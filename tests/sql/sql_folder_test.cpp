// SQL over a folder of tables: results against Python's sqlite3 over the rows python3-dbfread
// reads, writes checked by the index checker and the peer, rollback of a failed statement, and
// the errors a user meets.

#include "sql/sql_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dataset/xb_table.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// Result rows in the peer script's canonical form: values tab-separated, NULL as "NULL",
// whole numbers without a point, other reals with 10 significant digits.
class TCanonicalSink : public TSqlRowSink {
 public:
  // One line per result row, in arrival order, added by Row; Columns ignores the header.
  std::vector<std::string> Rows;
  void Columns(const std::vector<std::string>&) override {}
  void Row(const std::vector<TSqlValue>& values) override {
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) line += (i ? "\t" : "") + Text(values[i]);
    Rows.push_back(line);
  }

 private:
  // Integers print with to_string and text or blob values print their bytes unchanged.
  static std::string Text(const TSqlValue& v) {
    switch (v.Kind) {
      case TSqlValueKind::Null:
        return "NULL";
      case TSqlValueKind::Integer:
        return std::to_string(v.Integer);
      case TSqlValueKind::Real: {
        // A whole real below 1e15 in size prints without a point, so 12.0 gives "12" as an integer
        // would. Other reals go through %.10g, so 12.5 gives "12.5" and 2.5e15 gives "2.5e+15".
        // The bound also keeps the cast to long long in range.
        if (v.Real == std::trunc(v.Real) && std::fabs(v.Real) < 1e15)
          return std::to_string(static_cast<long long>(v.Real));
        char text[64];
        std::snprintf(text, sizeof text, "%.10g", v.Real);
        return text;
      }
      default:
        return v.Bytes;
    }
  }
};

class SqlFolderTest : public ::testing::Test {
 protected:
  // Runs the command-line program inside this test's folder, with empty stdin and stderr dropped;
  // stdout goes to out when one is given, and the exit status is returned.
  int Cli(const std::string& args, std::string* out = nullptr) {
    return test::RunCommand(
        "cd '" + FDir.Path() + "' && '" + ORVANE_CLI_PATH + "' " + args + " </dev/null 2>/dev/null",
        out);
  }

  // Only ESqlError is caught; any other exception ends the test as an error, and a statement that
  // runs without one is itself a failure.
  static void ExpectSqlError(TSqlFolder& folder, const std::string& sql,
                             const std::string& message) {
    SCOPED_TRACE(sql);
    try {
      folder.Run(sql, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const ESqlError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }

  // Runs the statement with a sink and returns its rows in canonical form; folder keeps its
  // session across calls, transactions included.
  std::vector<std::string> Query(TSqlFolder& folder, const std::string& sql) {
    TCanonicalSink sink;
    folder.Run(sql, &sink);
    return sink.Rows;
  }

  // The tables are built once for the suite and copied for each test.
  static void SetUpTestSuite() {
    // Building 2000 records and their tags happens once for the suite; the static pointer lives
    // across tests until TearDownTestSuite deletes it.
    FTemplate = new test::TempDir;
    BuildTables(*FTemplate);
  }
  static void TearDownTestSuite() {
    delete FTemplate;
    FTemplate = nullptr;
  }

  void MakeTables() {
    // Copies the five built files into this test's folder, so every test starts from the same
    // tables and its writes stay in its own TempDir.
    for (const char* file : {"SALES.DBF", "SALES.FPT", "SALES.CDX", "REGIONS.DBF", "REGIONS.CDX"})
      test::WriteFileBytes(FDir.File(file), test::ReadFileBytes(FTemplate->File(file)));
  }

  // The static overload serves BuildTables, which has no fixture instance; all output is dropped.
  static int Cli(const test::TempDir& dir, const std::string& args) {
    return test::RunCommand("cd '" + dir.Path() + "' && '" + ORVANE_CLI_PATH + "' " + args +
                            " </dev/null >/dev/null 2>&1");
  }

  // SALES (Visual FoxPro, memo, 2000 records, tags on NAME, AMOUNT, QTY and SOLD) and
  // REGIONS (dBase III, a tag on CODE and one on RANK, blank and negative ranks), filled
  // through SQL.
  static void BuildTables(const test::TempDir& dir) {
    // Tables first, then one tag per field with the field as its key, then the rows through SQL,
    // so every inserted record passes through the tags.
    ASSERT_EQ(Cli(dir,
                  "create SALES.DBF --type vfp --field 'NAME;C;10' --field 'REGION;C;4' "
                  "--field 'AMOUNT;N;10;2' --field 'QTY;N;4' --field 'SOLD;D' --field 'PAID;L' "
                  "--field 'NOTE;M' --field 'STAMP;T'"),
              0);
    ASSERT_EQ(Cli(dir,
                  "create REGIONS.DBF --type dbase3 --field 'CODE;C;4' --field 'TITLE;C;20' "
                  "--field 'RANK;N;3'"),
              0);
    for (const char* tag : {"NAME", "AMOUNT", "QTY", "SOLD"})
      ASSERT_EQ(Cli(dir, std::string("index create SALES.DBF --tag ") + tag + " --key " + tag), 0);
    for (const char* tag : {"CODE", "RANK"})
      ASSERT_EQ(Cli(dir, std::string("index create REGIONS.DBF --tag ") + tag + " --key " + tag),
                0);
    TSqlFolder folder(dir.Path());
    // Worked row x = 1 gives NAME 'N1' (odd x take 'N'), REGION 'R1', AMOUNT 7919 / 100.0 - 200 =
    // -120.81, QTY 1, SOLD 2000-01-02, PAID false, NOTE null (only multiples of 5 get one) and
    // STAMP 2020-03-01 08:37. QTY = x % 300 lies in 0..299 and REGION in R0..R5. A count of 2000
    // changes confirms every generated row was written.
    EXPECT_EQ(folder
                  .Run("INSERT INTO SALES (NAME, REGION, AMOUNT, QTY, SOLD, PAID, NOTE, STAMP) "
                       "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                       "WHERE x < 2000) SELECT CASE WHEN x % 2 THEN 'N' ELSE 'n' END || (x % 37), "
                       "'R' || (x % 6), (x * 7919 % 40000) / 100.0 - 200, x % 300, "
                       "date('2000-01-01', '+' || x || ' days'), x % 3 = 0, "
                       "CASE WHEN x % 5 = 0 THEN 'memo ' || x END, "
                       "datetime('2020-03-01 08:00:00', '+' || (x * 37) || ' minutes') FROM c",
                       nullptr)
                  .Changes,
              2000);
    // R1 and R4 get a null RANK and R2 a negative one. R9 matches no SALES region, while SALES's
    // R5 has no REGIONS row, so the joins meet unmatched rows on both sides.
    folder.Run(
        "INSERT INTO REGIONS (CODE, TITLE, RANK) VALUES ('R0', 'North', 3), ('R1', 'South', "
        "NULL), ('R2', 'East', -2), ('R3', 'West', 0), ('R4', 'Middle', NULL), ('R9', 'None', 1)",
        nullptr);
  }

  // The peer's rows for each query, in order.
  std::vector<std::vector<std::string>> PeerRows(const std::vector<std::string>& queries) {
    // Each query goes on its own line in a file in the scratch folder, and the peer script reads
    // that file against this test's table folder.
    std::string text;
    for (const std::string& q : queries) text += q + "\n";
    const std::string queryFile = FScratch.File("queries.sql");
    test::WriteFileText(queryFile, text);
    std::string out;
    EXPECT_EQ(test::RunCommand("/usr/bin/python3 '" + std::string(ORVANE_SOURCE_DIR) +
                                   "/tests/peers/sqlite_dbfread.py' '" + FDir.Path() + "' '" +
                                   queryFile + "'",
                               &out),
              0);
    std::vector<std::vector<std::string>> result;
    // rfind(prefix, 0) == 0 tests for a prefix; an answer starting with NOPEER gives an empty
    // result.
    if (out.rfind("NOPEER", 0) == 0) return result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      // A line starting "Q " opens the next query's rows, and the lines after it up to the next
      // one are that query's rows.
      if (line.rfind("Q ", 0) == 0)
        result.emplace_back();
      else if (!result.empty())
        result.back().push_back(line);
    }
    return result;
  }

  // Runs each query here and in the peer. Queries without ORDER BY compare as sets of rows.
  void ExpectSameAsPeer(const std::vector<std::string>& queries) {
    const auto peer = PeerRows(queries);
    // An empty peer result skips the comparison instead of failing it.
    if (peer.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
    ASSERT_EQ(peer.size(), queries.size());
    TSqlFolder folder(FDir.Path());
    for (size_t i = 0; i < queries.size(); ++i) {
      SCOPED_TRACE(queries[i]);
      std::vector<std::string> ours = Query(folder, queries[i]);
      std::vector<std::string> theirs = peer[i];
      // Without ORDER BY neither side promises an order, so both lists are sorted first.
      if (queries[i].find("ORDER BY") == std::string::npos) {
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
      }
      EXPECT_EQ(ours, theirs);
      // Each query has to return rows, so two empty results can never pass as a match.
      EXPECT_FALSE(ours.empty());
    }
  }

  std::vector<std::string> PeerQueries() {
    // Indexed equality and ranges, joins both ways, LIKE on mixed-case names, dates compared as
    // text, memo nulls, logical grouping, and the null-able columns of V.
    return {
        "SELECT NAME, AMOUNT, QTY FROM SALES WHERE NAME = 'N7' ORDER BY AMOUNT, QTY",
        "SELECT COUNT(*), SUM(QTY), MIN(AMOUNT) FROM SALES WHERE AMOUNT > 150.5",
        "SELECT AMOUNT, QTY FROM SALES WHERE AMOUNT >= -10 AND AMOUNT < 10 ORDER BY AMOUNT",
        "SELECT QTY FROM SALES WHERE QTY > 295 ORDER BY QTY",
        "SELECT QTY, NAME FROM SALES WHERE QTY = 17",
        "SELECT COUNT(*) FROM SALES WHERE QTY BETWEEN 10 AND 20 AND PAID = 1",
        "SELECT REGION, COUNT(*), ROUND(SUM(AMOUNT), 2) FROM SALES GROUP BY REGION ORDER BY REGION",
        "SELECT s.NAME, s.QTY, r.TITLE FROM SALES s JOIN REGIONS r ON r.CODE = s.REGION "
        "WHERE s.QTY < 5 ORDER BY s.QTY, s.NAME, r.TITLE",
        "SELECT r.CODE, COUNT(s.NAME) FROM REGIONS r LEFT JOIN SALES s ON s.REGION = r.CODE "
        "GROUP BY r.CODE ORDER BY r.CODE",
        "SELECT NAME, COUNT(*) FROM SALES WHERE NAME LIKE 'n1%' GROUP BY NAME ORDER BY NAME",
        "SELECT SOLD, QTY FROM SALES WHERE SOLD >= '2001-06-01' AND SOLD < '2001-06-20' "
        "ORDER BY SOLD",
        "SELECT strftime('%Y', SOLD) AS y, COUNT(*) FROM SALES GROUP BY y ORDER BY y",
        "SELECT NOTE FROM SALES WHERE NOTE IS NOT NULL ORDER BY NOTE LIMIT 7",
        "SELECT COUNT(*) FROM SALES WHERE NOTE IS NULL",
        "SELECT PAID, COUNT(*) FROM SALES GROUP BY PAID ORDER BY PAID",
        "SELECT STAMP FROM SALES WHERE QTY = 7 ORDER BY STAMP",
        "SELECT RANK FROM REGIONS ORDER BY RANK",
        "SELECT CODE FROM REGIONS WHERE RANK IS NULL OR RANK < 1",
        "SELECT CODE, PRICE, LABEL, SEEN FROM V WHERE PRICE IS NULL OR SEEN IS NULL "
        "ORDER BY CODE, PRICE, SEEN",
        "SELECT CODE, SUM(PRICE), COUNT(SEEN), MAX(SEEN) FROM V GROUP BY CODE",
    };
  }

  // V (Visual FoxPro, written by python3-dbf): null-able PRICE, LABEL and SEEN.
  void MakeNullableTable() {
    // For i from 0 to 39, PRICE is null when i % 4 == 0, LABEL when i % 5 == 0 and SEEN when i % 3
    // == 0; i = 0 nulls all three, i = 1 none of them, and CODE cycles through C0..C6.
    const std::string script =
        "import dbf, datetime\n"
        "t = dbf.Table('V.DBF', 'CODE C(6); PRICE N(8,2) null; LABEL C(12) null; SEEN D null',"
        " dbf_type='vfp', codepage='cp1252')\n"
        "t.open(dbf.READ_WRITE)\n"
        "for i in range(40):\n"
        "    t.append(('C%d' % (i % 7), None if i % 4 == 0 else i * 1.5 - 20,"
        " None if i % 5 == 0 else 'L%d' % i,"
        " None if i % 3 == 0 else datetime.date(2020, 1 + i % 12, 1 + i % 28)))\n"
        "t.close()\n";
    test::WriteFileText(FScratch.File("make_v.py"), script);
    ASSERT_EQ(test::RunCommand("cd '" + FDir.Path() + "' && /usr/bin/python3 '" +
                               FScratch.File("make_v.py") + "'"),
              0);
  }

  // A table file without the change stamp that every writing session puts in the header of a
  // table that is not Visual FoxPro (REGIONS, dBase III).
  test::Bytes Unstamped(const char* file) {
    // Zeroes the four bytes at offsets 16 to 19, so two images compare equal when a writing
    // session changed only that stamp.
    auto bytes = test::ReadFileBytes(FDir.File(file));
    std::fill(bytes.begin() + 16, bytes.begin() + 20, '\0');
    return bytes;
  }

  // The suite's built tables; each test works on its copy in FDir, and FScratch keeps query files
  // and scripts apart from the table folder.
  static test::TempDir* FTemplate;
  test::TempDir FDir;
  test::TempDir FScratch;
};

test::TempDir* SqlFolderTest::FTemplate = nullptr;

TEST_F(SqlFolderTest, QueriesMatchSqliteOverDbfread) {
  MakeTables();
  MakeNullableTable();
  ExpectSameAsPeer(PeerQueries());
}

TEST_F(SqlFolderTest, IndexedConditionsUseTheTags) {
  MakeTables();
  TSqlFolder folder(FDir.Path());
  struct TCase {
    const char* Sql;
    const char* Plan;  // what EXPLAIN QUERY PLAN names
  };
  const TCase cases[] = {
      {"SELECT * FROM SALES WHERE NAME = 'N7'", "INDEX 3:NAME"},
      {"SELECT * FROM SALES WHERE AMOUNT > 10", "INDEX 5:AMOUNT"},
      {"SELECT * FROM SALES WHERE SOLD BETWEEN '2001-01-01' AND '2001-02-01'", "INDEX 13:SOLD"},
      {"SELECT * FROM SALES ORDER BY QTY", "INDEX 17:QTY"},
      {"SELECT * FROM SALES WHERE _RECNO = 5", "INDEX 64:"},
      {"SELECT * FROM SALES WHERE REGION = 'R1'", "INDEX 0:"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    const auto rows = Query(folder, std::string("EXPLAIN QUERY PLAN ") + c.Sql);
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows[0].find(c.Plan), std::string::npos) << rows[0];
    EXPECT_EQ(rows[0].find("USE TEMP B-TREE"), std::string::npos);
  }
}

TEST_F(SqlFolderTest, WritesKeepIndexesAndPeerReadsThem) {
  MakeTables();
  {
    TSqlFolder folder(FDir.Path());
    // QTY = x % 300 < 50 holds for x = 1..49 and for 50 values in each of the six later cycles up
    // to 1849: 49 + 6 * 50 = 349.
    EXPECT_EQ(folder
                  .Run("UPDATE SALES SET AMOUNT = AMOUNT + 1000, NOTE = 'raised' "
                       "WHERE QTY < 50",
                       nullptr)
                  .Changes,
              349);
    // NAME 'n4' needs even x with x % 37 == 4, that is x = 4 + 74k for k = 0..26, which makes 27
    // records; they are marked deleted, not removed.
    EXPECT_EQ(folder.Run("DELETE FROM SALES WHERE NAME = 'n4'", nullptr).Changes, 27);
    EXPECT_EQ(folder
                  .Run("INSERT INTO SALES (NAME, AMOUNT, QTY, SOLD) VALUES ('new', 1.25, 7, "
                       "'1999-12-31')",
                       nullptr)
                  .Changes,
              1);
    EXPECT_EQ(Query(folder, "SELECT COUNT(*) FROM SALES WHERE _DELETED = 1"),
              std::vector<std::string>{"27"});
    // The appended record gets number 2001, after all 2000 records, the deleted ones included.
    EXPECT_EQ(Query(folder, "SELECT _RECNO, NAME FROM SALES WHERE NAME = 'new'"),
              std::vector<std::string>{"2001\tnew"});
    // Recall one record through the hidden column.
    // Deleted records take part only when the statement asks about them.
    EXPECT_EQ(folder.Run("UPDATE SALES SET _DELETED = 0 WHERE _RECNO = 4", nullptr).Changes, 0);
    // Record 4 (x = 4, NAME 'n4') was deleted above, so the UPDATE before this one sees no record.
    // Naming _DELETED in the WHERE brings it into the statement and recalls it.
    EXPECT_EQ(folder.Run("UPDATE SALES SET _DELETED = 0 WHERE _RECNO = 4 AND _DELETED = 1", nullptr)
                  .Changes,
              1);
  }
  std::string out;
  // The index check has to find every tag consistent with the records after updates, deletes, an
  // append and a recall.
  EXPECT_EQ(Cli("index check SALES.DBF", &out), 0) << out;
  ExpectSameAsPeer({
      "SELECT COUNT(*), ROUND(SUM(AMOUNT), 2) FROM SALES",
      "SELECT NAME, AMOUNT, NOTE FROM SALES WHERE AMOUNT > 1000 ORDER BY AMOUNT, NAME",
      "SELECT NAME, QTY, SOLD FROM SALES WHERE NAME IN ('n4', 'new') ORDER BY QTY, NAME",
  });
}

TEST_F(SqlFolderTest, FailingMultiRowStatementChangesNothing) {
  MakeTables();
  const auto dbf = test::ReadFileBytes(FDir.File("SALES.DBF"));
  TSqlFolder folder(FDir.Path());
  // _DELETED appears in the WHERE, so deleted records are part of the comparison too; the fourth
  // case would delete records before it fails.
  const std::string all =
      "SELECT *, _DELETED FROM SALES WHERE _DELETED IN (0, 1) ORDER BY QTY, NAME";
  const auto before = Query(folder, all);
  struct TCase {
    const char* Sql;
    const char* Message;
  };
  // Each fails on its 500th record, after 499 records were written.
  const TCase cases[] = {
      {"UPDATE SALES SET NOTE = 'x' || _RECNO, AMOUNT = 1, "
       "QTY = CASE WHEN _RECNO = 500 THEN 10000 ELSE QTY END",
       "10000 does not fit in field QTY N(4,0)"},
      {"UPDATE SALES SET AMOUNT = 0, NAME = CASE WHEN _RECNO = 500 THEN 'much too long' "
       "ELSE 'short' END",
       "'much too long' does not fit in field NAME C(10)"},
      {"UPDATE SALES SET SOLD = CASE WHEN _RECNO = 500 THEN '2001-02-30' ELSE SOLD END, "
       "AMOUNT = 2",
       "'2001-02-30' is no date for field SOLD ('yyyy-mm-dd')"},
      {"UPDATE SALES SET _DELETED = 1, QTY = CASE WHEN _RECNO = 500 THEN -1000 ELSE QTY END",
       "-1000 does not fit in field QTY N(4,0)"},
  };
  // After each failure the rows, deleted ones included, have to equal those from before it,
  // although 499 records had been written first.
  for (const TCase& c : cases) {
    ExpectSqlError(folder, c.Sql, c.Message);
    EXPECT_EQ(Query(folder, all), before);
  }
  // The record images are back byte for byte (memo texts written by the failed statement stay
  // in blocks no record points to, as after any memo change).
  EXPECT_EQ(test::ReadFileBytes(FDir.File("SALES.DBF")), dbf);
  std::string out;
  // The raw comparison needs no Unstamped because SALES is Visual FoxPro, and the tags have to
  // check clean after the undone statements.
  EXPECT_EQ(Cli("index check SALES.DBF", &out), 0) << out;

  // Records a failed INSERT appended stay as deleted records.
  ExpectSqlError(folder,
                 "INSERT INTO SALES (NAME, QTY) SELECT NAME, CASE WHEN _RECNO = 500 THEN 'x' "
                 "ELSE QTY END FROM SALES",
                 "'x' is no number for field QTY");
  // INSERT ... SELECT reads SALES itself and fails at record 500. The 499 rows it appended stay,
  // marked deleted, so the plain COUNT(*), which leaves deleted records out, is still 2000.
  EXPECT_EQ(Query(folder, "SELECT COUNT(*) FROM SALES"), std::vector<std::string>{"2000"});
  EXPECT_EQ(Query(folder, "SELECT COUNT(*) FROM SALES WHERE _DELETED = 1"),
            std::vector<std::string>{"499"});
  EXPECT_EQ(Cli("index check SALES.DBF", &out), 0) << out;
}

TEST_F(SqlFolderTest, BadInputGivesClearMessages) {
  MakeTables();
  TSqlFolder folder(FDir.Path());
  struct TCase {
    const char* Sql;
    const char* Message;
  };
  const TCase cases[] = {
      {"SELEC * FROM SALES", "near \"SELEC\": syntax error"},
      {"SELECT * FROM NOPE", "no such table: NOPE"},
      {"SELECT NOPE FROM SALES", "no such column: NOPE"},
      {"SELECT 1; DELETE FROM SALES", "Only one statement can be run at a time"},
      {"UPDATE SALES SET _RECNO = 5 WHERE _RECNO = 1",
       "The record number of a record cannot be changed"},
      {"ALTER TABLE SALES RENAME TO X", "Tables of the folder cannot be renamed through SQL"},
      {"DROP TABLE SALES", "Tables of the folder cannot be dropped through SQL"},
      {"CREATE TABLE NEWT (A WEIRDTYPE)", "Column A: no field type holds WEIRDTYPE"},
      {"CREATE TABLE NEWT (LONGCOLNAME INT)",
       "Column LONGCOLNAME: a field name has at most 10 characters"},
      {"CREATE TABLE NEWT (A NUMERIC(30, 2))",
       "Column A: a numeric field has 1 to 20 digits and up to width - 2 decimals"},
      {"CREATE TABLE sales (A INT)", "table sales already exists"},
      {"CREATE TABLE NEWT (A INT); DELETE FROM SALES", "Only one statement can be run at a time"},
      {"CREATE VIRTUAL TABLE X USING xbase(0)", "The tables of the folder are made from its files"},
  };
  // Each statement has to fail with exactly this text, whether it comes from the SQL parser or
  // from the folder's checks on names, widths and types.
  for (const TCase& c : cases) ExpectSqlError(folder, c.Sql, c.Message);
  // The second row does not fit the field the first column became: no table is left.
  ExpectSqlError(folder, "CREATE TABLE NEWT AS SELECT 'a' AS A UNION ALL SELECT hex(zeroblob(128))",
                 "'" + std::string(256, '0') + "' does not fit in field A C(254)");
  // hex(zeroblob(128)) gives 256 characters, more than the C(254) the column became from 'a'. The
  // CREATE ... AS fails, SALES is untouched, no NEWT file remains and the table list is unchanged.
  EXPECT_EQ(Query(folder, "SELECT COUNT(*) FROM SALES"), std::vector<std::string>{"2000"});
  EXPECT_FALSE(std::filesystem::exists(FDir.File("NEWT.dbf")));  // a failed CREATE leaves nothing
  EXPECT_EQ(folder.TableNames(), (std::vector<std::string>{"REGIONS", "SALES"}));
  // A table of the session only.
  folder.Run("CREATE TEMP TABLE picks AS SELECT NAME FROM SALES WHERE QTY = 1", nullptr);
  // The TEMP table holds the 7 records with QTY = 1 (x = 1, 301, ..., 1801).
  EXPECT_EQ(Query(folder, "SELECT COUNT(*) FROM picks"), std::vector<std::string>{"7"});
}

// CREATE TABLE makes a Visual FoxPro table of the folder with fields from the column types;
// rows written through SQL or copied by CREATE ... AS SELECT are read back by the peer.
TEST_F(SqlFolderTest, CreateTableMakesAFolderTable) {
  MakeTables();
  {
    TSqlFolder folder(FDir.Path());
    folder.Run(
        "CREATE TABLE people (NAME VARCHAR(12) NOT NULL, AGE INTEGER, PRICE DECIMAL(8,2), "
        "BORN DATE, NOTE TEXT(500), OK BOOLEAN, SEEN TIMESTAMP)",
        nullptr);
    EXPECT_EQ(folder
                  .Run("INSERT INTO people VALUES ('Ann', 41, 12.5, '1985-04-01', 'a long note', "
                       "1, '2024-01-02 03:04:05'), ('Bob', NULL, NULL, NULL, NULL, 0, NULL)",
                       nullptr)
                  .Changes,
              2);
    EXPECT_EQ(Query(folder, "SELECT NAME, AGE, PRICE, BORN, NOTE, OK FROM people ORDER BY NAME"),
              (std::vector<std::string>{"Ann\t41\t12.5\t1985-04-01\ta long note\t1",
                                        "Bob\tNULL\tNULL\tNULL\tNULL\t0"}));
    // IF NOT EXISTS on an existing table changes nothing and keeps the first definition.
    EXPECT_EQ(folder.Run("CREATE TABLE IF NOT EXISTS people (X INT)", nullptr).Changes, 0);
    // The seven records with QTY = 1 are copied into the new table.
    EXPECT_EQ(folder.Run("CREATE TABLE ones AS SELECT NAME, QTY FROM SALES WHERE QTY = 1", nullptr)
                  .Changes,
              7);
    // New tables are listed with the rest in byte order, upper case before lower case.
    EXPECT_EQ(folder.TableNames(),
              (std::vector<std::string>{"REGIONS", "SALES", "ones", "people"}));
  }
  std::string out;
  EXPECT_EQ(Cli("info people.dbf", &out), 0) << out;
  EXPECT_NE(out.find("Version:          0x30"), std::string::npos) << out;
  ExpectSameAsPeer({
      // python3-dbfread does not read null flags: the nulls of Bob's row are left out.
      "SELECT NAME, BORN, NOTE FROM people ORDER BY NAME",
      "SELECT AGE, PRICE, SEEN FROM people WHERE NAME = 'Ann'",
      "SELECT COUNT(*), MIN(NAME) FROM ones",
  });
}

// The folder's CSV files are read-only tables named as the text driver names them, typed by
// their SCHEMA.INI section, and join the DBF tables.
TEST_F(SqlFolderTest, TextFilesAreReadOnlyTables) {
  MakeTables();
  // The lines end in CR LF, and R2's SINCE is empty.
  test::WriteFileText(FDir.File("codes.csv"),
                      "CODE,LABEL,SINCE\r\nR1,North,2020-01-31\r\n"
                      "R2,South,\r\n");
  test::WriteFileText(FDir.File("SCHEMA.INI"),
                      "[codes.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                      "Col1=CODE Text Width 4\r\nCol2=LABEL Text Width 20\r\nCol3=SINCE Date\r\n"
                      "DateTimeFormat=yyyy-mm-dd\r\n");
  test::WriteFileText(FDir.File("broken.csv"), "\"never closed\n");
  TSqlFolder folder(FDir.Path());
  // The table is named after the file with '#' for the dot and has to be quoted. The empty SINCE
  // reads as NULL, and the Date column prints as yyyy-mm-dd.
  EXPECT_EQ(Query(folder, "SELECT CODE, LABEL, SINCE FROM \"codes#csv\" ORDER BY CODE"),
            (std::vector<std::string>{"R1\tNorth\t2020-01-31", "R2\tSouth\tNULL"}));
  EXPECT_EQ(Query(folder,
                  "SELECT COUNT(*) FROM SALES s JOIN \"codes#csv\" c ON c.CODE = "
                  "s.REGION"),
            Query(folder, "SELECT COUNT(*) FROM SALES WHERE REGION IN ('R1', 'R2')"));
  // The join count has to match the IN count, and this check keeps the match from being two zeros.
  EXPECT_NE(Query(folder, "SELECT COUNT(*) FROM SALES WHERE REGION IN ('R1', 'R2')"),
            std::vector<std::string>{"0"});
  ExpectSqlError(folder, "DELETE FROM \"codes#csv\"", "Text tables are read-only");
  // A file the text reader cannot parse, here one with an unclosed quote, is not offered as a
  // table.
  ExpectSqlError(folder, "SELECT * FROM \"broken#csv\"", "no such table: broken#csv");
}

TEST_F(SqlFolderTest, TableHeldExclusivelyFailsAndStaysUnchanged) {
  MakeTables();
  TSqlFolder folder(FDir.Path());
  const auto dbf = test::ReadFileBytes(FDir.File("SALES.DBF"));
  // The exclusive open in this same process stands in for another program, because it has its own
  // open file description.
  TxbTable holder;  // another program's exclusive open: a second open file description
  holder.SetDatabaseName(FDir.Path());
  holder.SetTableName("SALES.DBF");
  holder.SetExclusive(true);
  holder.Open();
  // Reading and writing statements both fail to open SALES; only the start of the message is
  // checked, as the rest comes from the open error.
  for (const char* sql : {"SELECT COUNT(*) FROM SALES", "DELETE FROM SALES WHERE QTY = 1"}) {
    SCOPED_TRACE(sql);
    try {
      folder.Run(sql, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const ESqlError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Cannot open SALES.DBF: ", 0), 0u) << e.what();
    }
  }
  // REGIONS is not held, so the same session still reads it.
  EXPECT_EQ(Query(folder, "SELECT COUNT(*) FROM REGIONS"), std::vector<std::string>{"6"});
  holder.Close();
  // After the holder closes, SALES is byte for byte unchanged and readable again.
  EXPECT_EQ(test::ReadFileBytes(FDir.File("SALES.DBF")), dbf);
  EXPECT_EQ(Query(folder, "SELECT COUNT(*) FROM SALES"), std::vector<std::string>{"2000"});
}

// Inside BEGIN ... COMMIT a failing statement undoes only itself, ROLLBACK TO a savepoint undoes
// what followed it (in a table that joined the transaction there, too), and COMMIT keeps the
// rest: the indexes check and the peer reads the committed rows.
TEST_F(SqlFolderTest, FailedStatementInTransactionUndoesOnlyItself) {
  MakeTables();
  // Ordering by _RECNO makes the comparisons cover record positions as well as values.
  const std::string sales = "SELECT *, _RECNO FROM SALES ORDER BY _RECNO";
  const std::string regions = "SELECT *, _RECNO FROM REGIONS ORDER BY _RECNO";
  {
    TSqlFolder folder(FDir.Path());
    const auto regionsBefore = Query(folder, regions);
    folder.Run("BEGIN", nullptr);
    // QTY = 7 matches x = 7, 307, ..., 1807, which are 7 records.
    EXPECT_EQ(folder.Run("UPDATE SALES SET AMOUNT = 1234.5, NOTE = 'kept' WHERE QTY = 7", nullptr)
                  .Changes,
              7);
    const auto kept = Query(folder, sales);
    // The UPDATE fails at record 500 after writing 499; only it is undone, and the earlier UPDATE
    // stays in the transaction.
    ExpectSqlError(folder,
                   "UPDATE SALES SET AMOUNT = 0, NOTE = 'lost', "
                   "QTY = CASE WHEN _RECNO = 500 THEN 10000 ELSE QTY END",
                   "10000 does not fit in field QTY N(4,0)");
    EXPECT_EQ(Query(folder, sales), kept);

    folder.Run("SAVEPOINT s", nullptr);
    // REGIONS takes part in the transaction only from this point, after the savepoint.
    EXPECT_EQ(folder.Run("UPDATE REGIONS SET TITLE = 'Changed'", nullptr).Changes, 6);
    EXPECT_EQ(folder.Run("DELETE FROM SALES WHERE NAME = 'n4'", nullptr).Changes, 27);
    EXPECT_EQ(folder.Run("INSERT INTO SALES (NAME, QTY) VALUES ('gone', 1)", nullptr).Changes, 1);
    EXPECT_EQ(folder.Run("UPDATE SALES SET QTY = 1 WHERE QTY = 7", nullptr).Changes, 7);
    // ROLLBACK TO undoes the four statements after s in both tables; RELEASE then ends the
    // savepoint.
    folder.Run("ROLLBACK TO s", nullptr);
    folder.Run("RELEASE s", nullptr);
    EXPECT_EQ(Query(folder, sales), kept);
    EXPECT_EQ(Query(folder, regions), regionsBefore);

    EXPECT_EQ(
        folder.Run("INSERT INTO REGIONS (CODE, TITLE) VALUES ('R7', 'Kept')", nullptr).Changes, 1);
    // RANK holds three digits: the fifth record fails after four were written.
    ExpectSqlError(folder, "UPDATE REGIONS SET RANK = CASE WHEN CODE = 'R4' THEN 5000 ELSE 9 END",
                   "5000 does not fit in field RANK N(3,0)");
    // The failed RANK update had written 9 to R0..R3, the four records before R4, and those writes
    // were undone, so after COMMIT no RANK is 9.
    folder.Run("COMMIT", nullptr);
    EXPECT_EQ(Query(folder, "SELECT CODE, TITLE, RANK FROM REGIONS WHERE RANK = 9"),
              std::vector<std::string>{});
    // The 27 'n4' deletions were undone, but the record appended by the INSERT of 'gone' could
    // only be marked deleted.
    EXPECT_EQ(Query(folder, "SELECT COUNT(*) FROM SALES WHERE _DELETED = 1"),
              std::vector<std::string>{"1"});  // the record the rolled-back INSERT appended
  }
  std::string out;
  for (const char* table : {"SALES.DBF", "REGIONS.DBF"})
    EXPECT_EQ(Cli(std::string("index check ") + table, &out), 0) << out;
  TSqlFolder folder(FDir.Path());
  // SUM(QTY) is 7 records times QTY 7 = 49, with NOTE 'kept' from the first UPDATE.
  EXPECT_EQ(Query(folder, "SELECT COUNT(*), MIN(NOTE), SUM(QTY) FROM SALES WHERE AMOUNT = 1234.5"),
            std::vector<std::string>{"7\tkept\t49"});
  EXPECT_EQ(Query(folder, "SELECT CODE, TITLE FROM REGIONS WHERE CODE > 'R4' ORDER BY CODE"),
            (std::vector<std::string>{"R7\tKept", "R9\tNone"}));
  ExpectSameAsPeer({
      "SELECT NAME, QTY, NOTE FROM SALES WHERE AMOUNT = 1234.5 ORDER BY QTY, NAME",
      "SELECT COUNT(*), SUM(QTY), ROUND(SUM(AMOUNT), 2) FROM SALES",
      "SELECT COUNT(*) FROM SALES WHERE NOTE = 'lost' OR NAME = 'gone' OR QTY = 0",
      "SELECT CODE, TITLE, RANK FROM REGIONS ORDER BY CODE",
  });
}

// ROLLBACK puts back every record the transaction wrote, also records changed by several of its
// statements; the records it appended stay as deleted records.
TEST_F(SqlFolderTest, RollbackRestoresEveryRecordTheTransactionWrote) {
  MakeTables();
  // Images from before any transaction, stamp cleared.
  const auto salesDbf = Unstamped("SALES.DBF");
  const auto regionsDbf = Unstamped("REGIONS.DBF");
  {
    TSqlFolder folder(FDir.Path());
    folder.Run("BEGIN", nullptr);
    // QTY < 100 holds for x = 1..99 and 100 values in each of six later cycles: 99 + 600 = 699.
    EXPECT_EQ(folder
                  .Run("UPDATE SALES SET AMOUNT = -AMOUNT, NOTE = 'gone', PAID = NOT PAID, "
                       "STAMP = NULL WHERE QTY < 100",
                       nullptr)
                  .Changes,
              699);
    EXPECT_EQ(folder.Run("DELETE FROM SALES WHERE NAME = 'n4'", nullptr).Changes, 27);
    folder.Run("SAVEPOINT s", nullptr);
    // Nine of the 699 were deleted as 'n4' (x = 4, 78, 300, 374, 670, 966, 1262, 1558, 1854),
    // which leaves 690. The records it changes were already written by the first UPDATE.
    EXPECT_EQ(folder.Run("UPDATE SALES SET QTY = QTY + 1, NAME = 'moved' WHERE QTY < 100", nullptr)
                  .Changes,
              690);
    // Releasing keeps the savepoint's changes in the transaction, and ROLLBACK undoes them with
    // the rest.
    folder.Run("RELEASE s", nullptr);
    // CODE, a tag key, changes in every record too.
    EXPECT_EQ(folder.Run("UPDATE REGIONS SET RANK = 7, CODE = 'X' || CODE", nullptr).Changes, 6);
    EXPECT_EQ(Query(folder, "SELECT COUNT(*) FROM SALES WHERE NAME = 'moved'"),
              std::vector<std::string>{"690"});
    folder.Run("ROLLBACK", nullptr);
  }
  // Apart from the stamp, both files equal their images from before BEGIN.
  EXPECT_EQ(Unstamped("SALES.DBF"), salesDbf);
  EXPECT_EQ(Unstamped("REGIONS.DBF"), regionsDbf);
  {
    TSqlFolder folder(FDir.Path());
    folder.Run("BEGIN", nullptr);
    EXPECT_EQ(folder
                  .Run("INSERT INTO SALES (NAME, QTY, NOTE) VALUES ('a', 1, 'm'), ('b', 2, NULL)",
                       nullptr)
                  .Changes,
              2);
    EXPECT_EQ(folder.Run("UPDATE SALES SET QTY = 3 WHERE NAME IN ('a', 'b')", nullptr).Changes, 2);
    folder.Run("ROLLBACK", nullptr);
    // The two appended records stay as deleted ones, and the UPDATE of them was undone with the
    // transaction.
    EXPECT_EQ(Query(folder, "SELECT COUNT(*) FROM SALES WHERE _DELETED = 1"),
              std::vector<std::string>{"2"});
  }
  std::string out;
  for (const char* table : {"SALES.DBF", "REGIONS.DBF"})
    EXPECT_EQ(Cli(std::string("index check ") + table, &out), 0) << out;
  ExpectSameAsPeer({
      "SELECT COUNT(*), SUM(QTY), ROUND(SUM(AMOUNT), 2) FROM SALES",
      "SELECT NAME, QTY FROM SALES WHERE QTY < 3 ORDER BY NAME, QTY",
      "SELECT CODE, RANK FROM REGIONS ORDER BY CODE",
  });
}

// The command line runs one statement: rows as CSV printed as `cat` prints the table, or JSON
// lines; the changes counted on stderr; errors exit 1 with SQLite's message and change nothing.
TEST_F(SqlFolderTest, CommandLineRunsOneStatement) {
  MakeTables();
  // stdout is captured in out; stderr goes to a file in the scratch folder, which is then read
  // into err.
  auto run = [this](const std::string& args, std::string& out, std::string& err) {
    const std::string errFile = FScratch.File("stderr.txt");
    const int rc = test::RunCommand("cd '" + FDir.Path() + "' && '" + ORVANE_CLI_PATH + "' " +
                                        args + " </dev/null 2>'" + errFile + "'",
                                    &out);
    err = test::ReadFileText(errFile);
    return rc;
  };
  std::string out, err, cat;
  // The shell receives \" inside double quotes, so the statement sets TITLE to x, "y" with the
  // quotes.
  EXPECT_EQ(run("sql . \"UPDATE REGIONS SET TITLE = 'x, \\\"y\\\"' WHERE CODE = 'R2'\"", out, err),
            0);
  EXPECT_EQ(out, "");
  // A writing statement prints nothing on stdout and reports its count of changed rows on stderr.
  EXPECT_EQ(err, "1 rows changed\n");
  EXPECT_EQ(run("sql . 'SELECT * FROM REGIONS'", out, err), 0) << err;
  EXPECT_EQ(run("cat REGIONS.DBF", cat, err), 0) << err;
  EXPECT_EQ(out, cat);
  // The first 40 characters are the header and two records, each ending in CR LF; R1's null RANK
  // is an empty field.
  EXPECT_EQ(out.substr(0, 40), "CODE,TITLE,RANK\r\nR0,North,3\r\nR1,South,\r\n");
  // The field holding a comma is enclosed in quotes, and its inner quotes are doubled.
  EXPECT_NE(out.find("R2,\"x, \"\"y\"\"\",-2\r\n"), std::string::npos) << out;
  EXPECT_EQ(
      run("sql . \"SELECT CODE, RANK FROM REGIONS WHERE CODE IN ('R1', 'R2')\" --json", out, err),
      0);
  // One JSON object per line, with null as null and numbers unquoted.
  EXPECT_EQ(out, "{\"CODE\":\"R1\",\"RANK\":null}\n{\"CODE\":\"R2\",\"RANK\":-2}\n");

  const auto before = Unstamped("REGIONS.DBF");
  struct TCase {
    const char* Args;
    int Exit;
    const char* Message;
  };
  // Statement errors exit 1 with the SQL message; an extra argument exits 2 with the usage
  // message.
  const TCase cases[] = {
      {"sql . 'SELEC 1'", 1, "orvanedbf-cli: near \"SELEC\": syntax error\n"},
      {"sql . 'DELETE FROM NOPE'", 1, "orvanedbf-cli: no such table: NOPE\n"},
      {"sql . \"UPDATE REGIONS SET RANK = CASE WHEN CODE = 'R4' THEN 5000 ELSE 1 END\"", 1,
       "orvanedbf-cli: 5000 does not fit in field RANK N(3,0)\n"},
      {"sql . 'SELECT 1' extra", 2,
       "orvanedbf-cli: sql: give the statement as one argument (in quotes)\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    EXPECT_EQ(run(c.Args, out, err), c.Exit);
    // Only the start of stderr is compared, which is the message with the program-name prefix.
    EXPECT_EQ(err.substr(0, std::string(c.Message).size()), c.Message);
  }
  // None of the failing commands changed REGIONS beyond its stamp.
  EXPECT_EQ(Unstamped("REGIONS.DBF"), before);
}

// Another program keeps the table open, shared, and edits record 5: SQL writes the other
// records beside it, and a statement that reaches the locked record fails and changes nothing.
TEST_F(SqlFolderTest, WritesBesideAnotherProgramsRecordLock) {
  MakeTables();
  TxbTable holder;  // a second open file description, as another program's open
  holder.SetDatabaseName(FDir.Path());
  holder.SetTableName("REGIONS.DBF");
  holder.SetExclusive(false);
  holder.SetReadOnly(false);
  holder.Open();
  holder.SetRecNo(5);
  // Record 5 is R4; Edit holds its lock in the holder's open.
  holder.Edit();  // holds the lock of record 5
  TSqlFolder folder(FDir.Path());
  // R0 and R3 are records 1 and 4, so this UPDATE never reaches record 5 and succeeds.
  EXPECT_EQ(
      folder.Run("UPDATE REGIONS SET TITLE = 'Near' WHERE CODE IN ('R0', 'R3')", nullptr).Changes,
      2);
  const auto before = Query(folder, "SELECT * FROM REGIONS ORDER BY CODE");
  try {
    // Updating every record reaches record 5 and fails, and the records written before it are put
    // back.
    folder.Run("UPDATE REGIONS SET RANK = 1", nullptr);
    ADD_FAILURE() << "no error";
  } catch (const ESqlError& e) {
    EXPECT_EQ(std::string(e.what()), "Record is locked by another user");
  }
  EXPECT_EQ(Query(folder, "SELECT * FROM REGIONS ORDER BY CODE"), before);
  // Cancel ends the edit and Close drops the holder's open before the tags are checked.
  holder.Cancel();
  holder.Close();
  std::string out;
  EXPECT_EQ(Cli("index check REGIONS.DBF", &out), 0) << out;
}

}  // namespace
}  // namespace orvane
