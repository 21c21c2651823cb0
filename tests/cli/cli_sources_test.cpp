// orvanedbf-cli with text, HTML and XML files as input: what export writes reads back through
// info, cat, count, export and import; SCHEMA.INI sections are written only when missing;
// --format picks the reader; bad files and values stop with one line and nothing appended.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

class CliSourcesTest : public ::testing::Test {
 protected:
  TResult Run(const std::string& args) {
    const std::string errFile = FDir.File("stderr.txt");
    TResult r;
    r.Status = test::RunCommand(std::string("cd '") + FDir.Path() + "' && '" + ORVANE_CLI_PATH +
                                    "' " + args + " </dev/null 2>'" + errFile + "'",
                                &r.Out);
    r.Err = test::ReadFileText(errFile);
    return r;
  }
  // STOCK.DBF: NAME C(12), QTY N(5), PRICE N(8,2), SEEN D, OK L; three records.
  void MakeStock(const std::string& name = "STOCK.DBF", bool empty = false) {
    TDbfLayout layout;
    layout.Version = 0x03;
    layout.Fields = {{"NAME", 'C', 12, 0, 0},
                     {"QTY", 'N', 5, 0, 0},
                     {"PRICE", 'N', 8, 2, 0},
                     {"SEEN", 'D', 8, 0, 0},
                     {"OK", 'L', 1, 0, 0}};
    if (!empty)
      layout.Records = {" Bolts, M6      40    1.2520240131T",
                        " Nuts \"big\"      7   12.5019991231F",
                        " Say <a&b>       0   -3.00        ?"};
    test::WriteDbf(FDir.File(name), layout);
  }
  test::TempDir FDir;
};

TEST_F(CliSourcesTest, EveryExportReadsBackThroughCatCountExportAndImport) {
  MakeStock();
  const std::string stock = Run("cat STOCK.DBF").Out;
  std::string stockAsNumbers = stock;
  for (const char* end : {",T\r\n", ",F\r\n"})
    for (size_t at = stockAsNumbers.find(end); at != std::string::npos;
         at = stockAsNumbers.find(end))
      stockAsNumbers.replace(at + 1, 1, end[1] == 'T' ? "1" : "0");
  EXPECT_EQ(Run("count s.csv").Status, 1);  // nothing exported yet
  for (const char* out : {"s.csv", "s.tab", "s.htm", "s.xml"}) {
    SCOPED_TRACE(out);
    ASSERT_EQ(Run(std::string("export STOCK.DBF ") + out).Status, 0);
    TResult r = Run(std::string("info ") + out + " --json");
    EXPECT_NE(r.Out.find("\"records\":3"), std::string::npos) << r.Out << r.Err;
    // Into a new table and back out as the same records; HTML carries no types, so its
    // logical values come back as the numbers 1 and 0.
    r = Run(std::string("export ") + out + " copy.dbf --dbf-type dbase3");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const bool html = std::string(out) == "s.htm";
    EXPECT_EQ(Run("cat copy.dbf").Out, html ? stockAsNumbers : stock);
    // Appended to an empty table of the same structure, by field name.
    MakeStock("DEST.DBF", true);
    r = Run(std::string("import DEST.DBF ") + out);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Run("cat DEST.DBF").Out, stock);
  }
  EXPECT_EQ(Run("count s.tab").Out, "3\n");
  EXPECT_EQ(Run("cat s.csv --limit 1 --fields QTY,NAME").Out, "QTY,NAME\r\n40,\"Bolts, M6\"\r\n");
}

TEST_F(CliSourcesTest, SchemaSectionIsWrittenOnlyWhenMissingAndFormatPicksTheReader) {
  test::WriteFileText(FDir.File("data.txt"), "A;B\r\n1;x\r\n");
  test::WriteFileText(FDir.File("t.csv"), "A;B\r\n1;x\r\n");
  test::WriteFileText(FDir.File("SCHEMA.INI"), "[T.CSV]\r\nFormat=Delimited(;)\r\n");
  TResult r = Run("cat t.csv");
  EXPECT_EQ(r.Out, "A,B\r\n1,x\r\n") << r.Err;
  EXPECT_EQ(test::ReadFileText(FDir.File("SCHEMA.INI")), "[T.CSV]\r\nFormat=Delimited(;)\r\n");
  r = Run("cat data.txt --format tab");
  EXPECT_EQ(r.Out, "A;B\r\n1;x\r\n") << r.Err;
  EXPECT_NE(test::ReadFileText(FDir.File("SCHEMA.INI"))
                .find("[data.txt]\r\nColNameHeader=True\r\n"
                      "CharacterSet=ANSI\r\nFormat="
                      "TabDelimited\r\n"),
            std::string::npos);
  EXPECT_EQ(Run("count data.txt").Out, "");  // not a source by its name: an xBase table
}

TEST_F(CliSourcesTest, BadFilesStopWithOneLine) {
  MakeStock();
  test::WriteFileText(FDir.File("open.csv"), "NAME,QTY\r\n\"x,1\r\n");
  test::WriteFileText(FDir.File("bin.cds"), std::string("\x96\x19\xE0\xBD\x01\x00", 6));
  struct TRow {
    std::string Args;
    int Status;
    std::string Err;
  } rows[] = {
      {"cat open.csv", 1,
       FDir.File("open.csv") + ": line 2: the quoted value that starts here is not closed"},
      {"import STOCK.DBF open.csv", 1, FDir.File("open.csv") + ": line 2: the quoted value"},
      {"export open.csv o.dbf", 1, FDir.File("open.csv") + ": line 2: the quoted value"},
      {"info bin.cds", 1,
       FDir.File("bin.cds") + ": binary client data sets are not supported; save the file as XML"},
      {"cat open.csv --filter 'QTY > 1'", 2,
       "cat: a text, HTML or XML file takes only --fields and --limit"},
      {"count open.csv --deleted", 2,
       "count: a text, HTML or XML file takes no --filter or --deleted"},
      {"export open.csv o.dbf --fields NAME", 2,
       "export: a text, HTML or XML file takes no --fields"},
      {"info open.csv --format pdf", 2,
       "info: the input format must be csv, tab, html, xml, cds or dbf"},
      {"cat missing.csv", 1, "missing.csv: no such file"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Args);
    TResult r = Run(row.Args);
    EXPECT_EQ(r.Status, row.Status);
    EXPECT_EQ(r.Err.rfind("orvanedbf-cli: " + row.Err, 0), 0u) << r.Err;
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
  }
  EXPECT_EQ(Run("count STOCK.DBF").Out, "3\n");
  EXPECT_FALSE(std::filesystem::exists(FDir.File("o.dbf")));
}

}  // namespace
}  // namespace orvane
