// orvanedbf-cli export and import through the built binary: the files equal those the export
// writers write for the same table in this process, narrowing and appending work, and every
// failure is one line with the right exit status and nothing half done reported as done.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "dataset/xb_table.h"
#include "export/html_export.h"
#include "export/text_export.h"
#include "export/txt_listing.h"
#include "export/xml_export.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TDbfLayout;

// Holds one run of the tool: exit status, standard output, and the standard error read back from a
// file.
struct TResult {
  int Status;
  std::string Out;
  std::string Err;
};

// UTF-16LE bytes (after a byte-order mark, when there is one) as UTF-8; enough for the
// characters of these tables.
std::string FromUtf16(const std::string& bytes) {
  // Skips the byte-order mark FF FE when the text starts with it.
  size_t i = bytes.rfind("\xFF\xFE", 0) == 0 ? 2 : 0;
  std::string out;
  // Takes the bytes in little-endian pairs; a trailing odd byte is ignored.
  for (; i + 1 < bytes.size(); i += 2) {
    const unsigned c = static_cast<unsigned char>(bytes[i]) |
                       static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class CliExportTest : public ::testing::Test {
 protected:
  // Runs the tool in the test folder.
  TResult Run(const std::string& args, const std::string& input = "") {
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

  // STOCK.DBF (dBase III, code page 866): NAME C(12), QTY N(5), PRICE N(8,2), SEEN D, OK L;
  // four records, the third deleted; texts with a comma, a quote, '<' and '&', and Cyrillic.
  void MakeStock(const std::string& name = "STOCK.DBF") {
    TDbfLayout layout;
    layout.Version = 0x03;
    layout.LanguageDriver = 0x65;
    layout.Fields = {{"NAME", 'C', 12, 0, 0},
                     {"QTY", 'N', 5, 0, 0},
                     {"PRICE", 'N', 8, 2, 0},
                     {"SEEN", 'D', 8, 0, 0},
                     {"OK", 'L', 1, 0, 0}};
    // The first character of each record is the deletion mark, so Gone is deleted. Dates are
    // yyyymmdd, and a blank date with ? as the logical value fills the last two records.
    layout.Records = {" Bolts, M6      40    1.2520240131T",
                      " \x8F\xE0\xA8\xA2\xA5\xE2          7   12.5019991231F",  // "Привет"
                      "*Gone            1    0.00        ?",
                      " Say \"<a&b>\"     0   -3.00        ?"};
    test::WriteDbf(FDir.File(name), layout);
  }

  std::string Text(const std::string& name) { return test::ReadFileText(FDir.File(name)); }

  test::TempDir FDir;
};

// The writer the viewer uses for each format, run in this process on the same table.
using TWriter = std::function<void(TDataSet&, std::string&, const TExportOptions&)>;

// Format is the name used in the trace and for choosing the option; CanAppend says whether the
// tool accepts --append for it.
struct TFormatCase {
  const char* Format;
  const char* FileName;
  TWriter Writer;
  bool CanAppend;
};

// csv and tab share ExportToText, with its flag choosing the tab separator; xml and sxml write the
// same file name with different writers; txt takes no --append.
const TFormatCase kFormatCases[] = {
    {"csv", "out.csv",
     [](TDataSet& d, std::string& f, const TExportOptions& o) { ExportToText(&d, f, false, o); },
     true},
    {"tab", "out.tab",
     [](TDataSet& d, std::string& f, const TExportOptions& o) { ExportToText(&d, f, true, o); },
     true},
    {"txt", "out.txt",
     [](TDataSet& d, std::string& f, const TExportOptions& o) { ExportToTxt(&d, f, 0, o); }, false},
    {"html", "out.htm",
     [](TDataSet& d, std::string& f, const TExportOptions& o) { ExportToHtml(&d, f, o); }, true},
    {"xml", "out.xml",
     [](TDataSet& d, std::string& f, const TExportOptions& o) { ExportToDataPacketXml(&d, f, o); },
     true},
    {"sxml", "out.xml",
     [](TDataSet& d, std::string& f, const TExportOptions& o) { ExportToSimpleXml(&d, f, o); },
     true},
};

// For each format the tool runs once, or twice with --append on the second run, and the in-process
// writer does the same with options.Append. Every file the writer leaves, side files included,
// must then equal the tool's file of the same name.
TEST_F(CliExportTest, EveryFormatEqualsTheWritersOutputAlsoWhenAppending) {
  MakeStock();
  for (const TFormatCase& c : kFormatCases) {
    for (bool append : {false, true}) {
      if (append && !c.CanAppend) continue;
      SCOPED_TRACE(std::string(c.Format) + (append ? " appended" : ""));
      // The tool writes into cli/, the writers into lib/, under the same file name (the HTML
      // title is the file name).
      const std::string cliDir = FDir.File("cli"), libDir = FDir.File("lib");
      // Fresh folders for each case, so files left by an earlier case cannot spoil the comparison
      // or the file counts below.
      std::filesystem::remove_all(cliDir);
      std::filesystem::remove_all(libDir);
      std::filesystem::create_directory(cliDir);
      std::filesystem::create_directory(libDir);
      const std::string out = std::string("cli/") + c.FileName;
      // The format is given for sxml only: the others come from the extension. The viewer's
      // writers write text as UTF-16.
      const std::string format = std::string(c.Format) == "sxml"  ? " --format sxml"
                                 : std::string(c.Format) == "xml" ? ""
                                                                  : " --encoding utf-16";
      for (int run = 0; run < (append ? 2 : 1); ++run) {
        TResult r = Run("export STOCK.DBF " + out + format + (run > 0 ? " --append" : ""));
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");  // standard error is no terminal: no progress bar
        EXPECT_EQ(r.Out, "");
      }

      // Opens the same STOCK.DBF read-only as the dataset the writers take.
      TxbTable table;
      table.SetDatabaseName(FDir.Path());
      table.SetTableName("STOCK.DBF");
      table.SetReadOnly(true);
      table.Open();
      for (int run = 0; run < (append ? 2 : 1); ++run) {
        TExportOptions options;
        options.Append = run > 0;
        std::string fileName = libDir + "/" + c.FileName;
        c.Writer(table, fileName, options);
      }
      table.Close();

      // Each file in lib/ must have an equal file in cli/; the count check then shows that the
      // tool wrote no extra file.
      for (const auto& entry : std::filesystem::directory_iterator(libDir)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        EXPECT_EQ(test::ReadFileText(cliDir + "/" + name), test::ReadFileText(entry.path()));
      }
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cliDir), {}),
                std::distance(std::filesystem::directory_iterator(libDir), {}));
    }
  }
}

// The CLI writes UTF-8 by default, as Unix tools expect: the same text as the viewer's UTF-16
// without a byte-order mark, and SCHEMA.INI names the character set written.
TEST_F(CliExportTest, TextFormatsAreUtf8UnlessUtf16IsAsked) {
  MakeStock();
  std::filesystem::create_directory(FDir.File("u16"));
  std::filesystem::create_directory(FDir.File("u8"));
  for (const char* name : {"out.csv", "out.tab", "out.htm", "out.txt"}) {
    SCOPED_TRACE(name);
    // SCHEMA.INI in each folder gains a section for each file exported there, so it is read right
    // after its export.
    ASSERT_EQ(Run(std::string("export STOCK.DBF u16/") + name + " --encoding utf-16").Status, 0);
    const std::string schema16 = Text("u16/SCHEMA.INI");
    ASSERT_EQ(Run(std::string("export STOCK.DBF u8/") + name).Status, 0);
    const std::string utf16 = Text(std::string("u16/") + name);
    const std::string utf8 = Text(std::string("u8/") + name);
    // The UTF-16 output must begin with the little-endian byte-order mark.
    ASSERT_EQ(utf16.rfind("\xFF\xFE", 0), 0u);
    std::string expected = FromUtf16(utf16);
    const size_t meta = expected.find("charset=Unicode");
    // The HTML meta tag names its character set, so "charset=Unicode" (15 characters) becomes
    // "charset=utf-8"; otherwise the converted UTF-16 text must equal the UTF-8 output byte for
    // byte.
    if (meta != std::string::npos) expected.replace(meta, 15, "charset=utf-8");
    EXPECT_EQ(utf8, expected);
    // The SCHEMA.INI check is skipped for out.txt.
    if (std::string(name) != "out.txt") {
      EXPECT_NE(schema16.find("CharacterSet=Unicode"), std::string::npos) << schema16;
      EXPECT_NE(Text("u8/SCHEMA.INI").find("CharacterSet=65001"), std::string::npos);
    }
  }
  // Both are usage errors: XML takes no utf-16, and latin1 is no accepted encoding.
  EXPECT_EQ(Run("export STOCK.DBF x.xml --encoding utf-16").Status, 2);
  EXPECT_EQ(Run("export STOCK.DBF x.csv --encoding latin1").Status, 2);
}

TEST_F(CliExportTest, CsvHoldsTheExpectedLines) {
  MakeStock();
  ASSERT_EQ(Run("export STOCK.DBF s.csv").Status, 0);
  // Labels and texts are quoted with inner quotes doubled, numbers are not, dates are dd.mm.yyyy,
  // logicals 1 or 0, the Cyrillic bytes become UTF-8, and the deleted Gone is left out; the blank
  // date gives an empty cell and the ? logical a 0.
  EXPECT_EQ(Text("s.csv"),
            "\"NAME\",\"QTY\",\"PRICE\",\"SEEN\",\"OK\"\r\n"
            "\"Bolts, M6\",40,1.25,31.01.2024,1\r\n"
            "\"Привет\",7,12.50,31.12.1999,0\r\n"
            "\"Say \"\"<a&b>\"\"\",0,-3.00,,0\r\n");
}

TEST_F(CliExportTest, FieldsFilterAndOrderNarrowTheExport) {
  MakeStock();
  ASSERT_EQ(Run("index create STOCK.DBF --tag QTY --key QTY").Status, 0);
  struct Row {
    std::string options, expected;
  } rows[] = {
      {"--fields qty,NAME",
       "\"QTY\",\"NAME\"\r\n40,\"Bolts, M6\"\r\n7,\"Привет\"\r\n0,\"Say \"\"<a&b>\"\"\"\r\n"},
      {"--fields NAME --filter 'PRICE > 0 .AND. OK'", "\"NAME\"\r\n\"Bolts, M6\"\r\n"},
      {"--fields NAME --filter \"NAME = 'Привет'\"", "\"NAME\"\r\n\"Привет\"\r\n"},
      {"--fields QTY --order QTY", "\"QTY\"\r\n0\r\n7\r\n40\r\n"},
      {"--fields QTY --order qty --filter 'QTY > 0'", "\"QTY\"\r\n7\r\n40\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options);
    TResult r = Run("export STOCK.DBF n.csv " + row.options);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Text("n.csv"), row.expected);
    // SCHEMA.INI describes the narrowed columns.
    EXPECT_NE(Text("SCHEMA.INI").find("[n.csv]"), std::string::npos);
  }
}

TEST_F(CliExportTest, DbfExportMakesATableOfEachFlavourWithTheSameRecords) {
  MakeStock();
  // cat's output of the source is the reference every exported table must reproduce.
  const std::string records = Run("cat STOCK.DBF").Out;
  struct Row {
    std::string options, version;
  } rows[] = {
      {"", "0x30"},  // Visual FoxPro unless told otherwise
      {"--dbf-type dbase3", "0x03"},
      {"--dbf-type dbase4", "0x03"},
      {"--dbf-type foxpro2", "0x03"},
      {"--dbf-type VFP --format dbf", "0x30"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options);
    // Each flavour starts without new.dbf.
    std::filesystem::remove(FDir.File("new.dbf"));
    TResult r = Run("export STOCK.DBF new.dbf " + row.options);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(Run("cat new.dbf").Out, records);
    EXPECT_NE(Run("info new.dbf").Out.find("Version:          " + row.version), std::string::npos);
  }
  // Narrowed, and replacing the table written before.
  TResult r = Run("export STOCK.DBF new.dbf --fields PRICE,NAME --filter 'QTY > 5'");
  ASSERT_EQ(r.Status, 0) << r.Err;
  // The filter keeps QTY 40 and 7. cat quotes only the text with a comma, while the CSV export
  // quotes every text.
  EXPECT_EQ(Run("cat new.dbf").Out, "PRICE,NAME\r\n1.25,\"Bolts, M6\"\r\n12.50,Привет\r\n");
}

TEST_F(CliExportTest, DbfAppendAndImportAddRecordsByFieldName) {
  MakeStock();
  // A table with some of the fields, another order, and a production index to keep current.
  TDbfLayout layout;
  layout.Version = 0x03;
  layout.LanguageDriver = 0x65;
  layout.Fields = {{"QTY", 'N', 5, 0, 0}, {"NAME", 'C', 12, 0, 0}};
  // The deletion mark, QTY right-aligned in 5 characters, then NAME.
  layout.Records = {"     1Old"};
  test::WriteDbf(FDir.File("DEST.DBF"), layout);
  ASSERT_EQ(Run("index create DEST.DBF --tag NAME --key NAME").Status, 0);

  // Records are added by field name: PRICE, SEEN and OK have no field in DEST and are dropped. The
  // import then adds the same three records again, giving 1 + 3 + 3 records, none of them the
  // deleted Gone.
  TResult r = Run("export STOCK.DBF DEST.DBF --append");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  r = Run("import DEST.DBF STOCK.DBF --format dbf");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  const std::string three = "40,\"Bolts, M6\"\r\n7,Привет\r\n0,\"Say \"\"<a&b>\"\"\"\r\n";
  EXPECT_EQ(Run("cat DEST.DBF").Out, "QTY,NAME\r\n1,Old\r\n" + three + three);
  // The production tag NAME must have followed both additions.
  EXPECT_EQ(Run("index check DEST.DBF").Status, 0);
  // In NAME order the two Bolts, M6 records come first, ahead of Old, Say and the Cyrillic name.
  EXPECT_EQ(Run("cat DEST.DBF --order NAME --fields NAME --limit 2").Out,
            "NAME\r\n\"Bolts, M6\"\r\n\"Bolts, M6\"\r\n");
}

TEST_F(CliExportTest, ImportTakesThePasswordOfTheEncryptedSide) {
  MakeStock();
  MakeStock("COPY.DBF");
  // Only COPY.DBF is encrypted, so the one --password applies to it as the side that needs it.
  ASSERT_EQ(Run("password COPY.DBF --new s3cret").Status, 0);
  TResult r = Run("--password s3cret import COPY.DBF STOCK.DBF");
  ASSERT_EQ(r.Status, 0) << r.Err;
  // count leaves out deleted records (STOCK.DBF counts 3), so 6 is COPY's 3 plus the 3 imported.
  EXPECT_EQ(Run("--password s3cret count COPY.DBF").Out, "6\n");
  r = Run("--password s3cret export COPY.DBF c.csv --fields NAME --filter 'QTY = 7'");
  ASSERT_EQ(r.Status, 0) << r.Err;
  // One Привет is COPY's own record and one is imported.
  EXPECT_EQ(Text("c.csv"), "\"NAME\"\r\n\"Привет\"\r\n\"Привет\"\r\n");
}

// The cells of the first sheet as xlrd or openpyxl reads them, one line per row, cells
// separated by '|' (numbers as Python prints them, dates as serials).
const char* const kDumpWorkbook =
    "import sys, datetime\n"
    "def show(v):\n"
    "    if isinstance(v, bool):\n"
    "        return repr(int(v))\n"
    "    if isinstance(v, datetime.datetime):\n"
    "        return repr((v - datetime.datetime(1899, 12, 30)).days)\n"
    "    return v if isinstance(v, str) else repr(v)\n"
    "if sys.argv[1].lower().endswith('.xls'):\n"
    "    import xlrd\n"
    "    s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
    "    rows = [[c.value if c.ctype else None for c in s.row(r)] for r in range(s.nrows)]\n"
    "    rows = [[(int(v) if isinstance(v, float) and v.is_integer() else v) for v in r]\n"
    "            for r in rows]\n"
    "else:\n"
    "    import openpyxl\n"
    "    s = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
    "    rows = [[c.value for c in r] for r in s.iter_rows()]\n"
    "for r in rows:\n"
    "    print('|'.join('' if v is None else show(v) for v in r))\n";

TEST_F(CliExportTest, WorkbooksHoldTitleLabelsAndRecords) {
  MakeStock();
  test::WriteFileText(FDir.File("dump.py"), kDumpWorkbook);
  // out.XLS checks that an upper-case extension still picks the old Excel format.
  for (const char* out : {"out.xls", "out.xlsx", "out.XLS"}) {
    SCOPED_TRACE(out);
    const TResult r = Run(std::string("export STOCK.DBF ") + out + " --title Stock");
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string dump;
    ASSERT_EQ(
        test::RunCommand("/usr/bin/python3 '" + FDir.File("dump.py") + "' '" + FDir.File(out) + "'",
                         &dump),
        0);
    // The title, an empty row, the labels, then the three records that are not deleted.
    EXPECT_EQ(dump.rfind("Stock   [Sheet 1 - ", 0), 0u) << dump;
    const size_t labels = dump.find("NAME|QTY|PRICE|SEEN|OK\n");
    ASSERT_NE(labels, std::string::npos) << dump;
    // Dates are serial days from 1899-12-30: 2024-01-31 is 45322 and 1999-12-31 is 36525; 12.50
    // prints as 12.5.
    EXPECT_EQ(dump.substr(labels).rfind(
                  "NAME|QTY|PRICE|SEEN|OK\n"
                  "Bolts, M6|40|1.25|45322|1\n"
                  "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82|7|12.5|36525|0\n",
                  0),
              0u)
        << dump;
    // Six lines: the title, the empty row, the labels and the three records.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 6);
  }
}

TEST_F(CliExportTest, FailuresAreOneLineWithTheirExitStatus) {
  MakeStock();
  MakeStock("LOCKED.DBF");
  ASSERT_EQ(Run("password LOCKED.DBF --new s3cret").Status, 0);
  // A table cut off inside its header.
  test::WriteFileText(FDir.File("DAMAGED.DBF"), std::string("\x03\x01\x02", 3));
  test::WriteFileText(FDir.File("in.csv"), "\"NAME\"\r\n\"x\"\r\n");
  // bad.csv has a good first row and a second with a non-integer QTY.
  test::WriteFileText(FDir.File("bad.csv"), "NAME,QTY\r\nx,1\r\ny,many\r\n");

  struct Row {
    std::string args;
    int status;
    std::string err;  // the start of the one line
  } rows[] = {
      {"export", 2, "orvanedbf-cli: export: TABLE is missing"},
      {"export STOCK.DBF", 2, "orvanedbf-cli: export: OUT is missing"},
      {"export STOCK.DBF out", 2, "orvanedbf-cli: export: cannot tell the format from the name"},
      {"export STOCK.DBF o.pdf", 2, "orvanedbf-cli: export: cannot tell the format"},
      {"export STOCK.DBF o.csv --format pdf", 2, "orvanedbf-cli: export: --format must be"},
      {"export STOCK.DBF o.csv --dbf-type vfp", 2, "orvanedbf-cli: export: --dbf-type is only"},
      {"export STOCK.DBF o.dbf --dbf-type dbase9", 2, "orvanedbf-cli: export: --dbf-type must"},
      {"export STOCK.DBF o.txt --append", 2, "orvanedbf-cli: export: --append is not possible"},
      {"export STOCK.DBF o.xls --append", 2, "orvanedbf-cli: export: --append is not possible"},
      {"export STOCK.DBF o.csv --title T", 2, "orvanedbf-cli: export: --title is only for xls"},
      {"export STOCK.DBF o.xls --format xlsx", 2,
       "orvanedbf-cli: export: the name o.xls does not fit --format xlsx"},
      {"export STOCK.DBF nodir/o.xlsx", 1, "orvanedbf-cli: Output to Excel Error:   Cannot create"},
      {"export STOCK.DBF o.csv --limit 3", 2, "orvanedbf-cli: export: unknown option --limit"},
      {"export STOCK.DBF o.csv x", 2, "orvanedbf-cli: export: only TABLE and OUT"},
      {"import STOCK.DBF", 2, "orvanedbf-cli: import: FROM is missing"},
      {"import STOCK.DBF in.pdf", 2, "orvanedbf-cli: import: cannot tell the format"},
      {"import STOCK.DBF bad.csv", 1,
       "orvanedbf-cli: bad.csv: row 2, column QTY: 'many' is not a valid integer value"},
      {"import STOCK.DBF in.csv --format xml", 1,
       "orvanedbf-cli: " + FDir.File("in.csv") + ": line 1: Document is empty"},
      {"import STOCK.DBF in.csv --format pdf", 2, "orvanedbf-cli: import: --format must be"},
      {"export NOPE.DBF o.csv", 1, "orvanedbf-cli: Cannot find file "},
      {"import STOCK.DBF NOPE.DBF", 1, "orvanedbf-cli: Cannot find file "},
      {"export STOCK.DBF o.csv --filter 'QTY >'", 1, "orvanedbf-cli: "},
      {"export STOCK.DBF o.csv --filter 'QTY'", 1,
       "orvanedbf-cli: Filter expression must return boolean result"},
      {"export STOCK.DBF o.csv --fields NAME,NOPE", 1, "orvanedbf-cli: Field 'NOPE' not found"},
      {"export STOCK.DBF o.csv --order NOPE", 1,
       "orvanedbf-cli: Error opening index: Cannot find index tag NOPE"},
      {"export LOCKED.DBF o.csv", 1, "orvanedbf-cli: No Password for encrypted file "},
      {"--password wrongpw export LOCKED.DBF o.csv", 1,
       "orvanedbf-cli: Invalid Password for encrypted file "},
      {"--password wrongpw import STOCK.DBF LOCKED.DBF", 1,
       "orvanedbf-cli: Invalid Password for encrypted file "},
      {"export DAMAGED.DBF o.csv", 1, "orvanedbf-cli: xBase DBF file header invalid - "},
      {"import STOCK.DBF DAMAGED.DBF", 1, "orvanedbf-cli: xBase DBF file header invalid - "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    // Removed before each row, so no o.csv left by an earlier row is taken for this row's output.
    std::filesystem::remove(FDir.File("o.csv"));
    TResult r = Run(row.args);
    EXPECT_EQ(r.Status, row.status);
    EXPECT_EQ(r.Err.rfind(row.err, 0), 0u) << r.Err;
    // One line, and the password never in it.
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
    EXPECT_EQ(r.Err.find("wrongpw"), std::string::npos);
    EXPECT_EQ(r.Out, "");
  }
  // Nothing was appended by the refused imports.
  EXPECT_EQ(Run("count STOCK.DBF").Out, "3\n");
}

// dBase level 7 binary numbers and timestamps read as dBase wrote them through cat and an
// export; zero is a value, and a level 7 field without a value stays empty.
TEST_F(CliExportTest, Level7TablesReadRightThroughCatAndExport) {
  const std::string corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "compatibility corpus not found (../shared/corpus)";
  const std::string dir = corpus + "/php-xbase/dBase/";
  TResult r = Run("cat '" + dir + "dBaseVII_int.dbf'");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "INT\r\n1\r\n-1\r\n5000000\r\n-5000000\r\n2147483647\r\n-2147483647\r\n");
  r = Run("cat '" + dir + "dBaseVII_double.dbf'");
  // Zero prints as 0, not as an empty cell.
  EXPECT_EQ(r.Out, "double\r\n-199.99\r\n-74.62\r\n43.65\r\n150.48\r\n0\r\n");
  r = Run("cat '" + dir + "dBaseVII_ts.dbf'");
  EXPECT_NE(r.Out.find("\r\n1900-01-01T00:00:00\r\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\r\n2000-01-10T00:00:00\r\n"), std::string::npos) << r.Out;
  r = Run("export '" + dir + "dBaseVII_double.dbf' d.csv");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Text("d.csv"), "\"double\"\r\n-199.99\r\n-74.62\r\n43.65\r\n150.48\r\n0\r\n");
  // A time stamp before 1900 keeps its time of day.
  r = Run("export '" + dir + "dBaseVII.dbf' p.csv --fields NAME,AUTO_INC,INTEGER,DATETIME");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Text("p.csv"),
            "\"NAME\",\"AUTO_INC\",\"INTEGER\",\"DATETIME\"\r\n"
            "\"Groot\",0,1,01.01.1800 01:01:01\r\n"
            "\"Rocket Raccoon\",1,2,01.01.1970\r\n"
            "\"Star-Lord\",2,3,20.02.2020 20:20:20\r\n");
}

// Zero is a value and blanks are none: an export never turns one into the other.
TEST_F(CliExportTest, ZerosAndBlanksStayWhatTheyAre) {
  TDbfLayout layout;
  layout.Version = 0x03;
  layout.Fields = {{"AMOUNT", 'N', 6, 2, 0}, {"QTY", 'N', 3, 0, 0}};
  // Each record starts with the deletion mark, then AMOUNT in 6 and QTY in 3; the second record is
  // all blanks.
  layout.Records = {"   0.00  0", "          ", "  -1.50 12"};
  test::WriteDbf(FDir.File("Z.DBF"), layout);
  TResult r = Run("export Z.DBF z.csv");
  ASSERT_EQ(r.Status, 0) << r.Err;
  // 0.00 and 0 stay numbers, and the blank record gives empty cells, not zeros.
  EXPECT_EQ(Text("z.csv"), "\"AMOUNT\",\"QTY\"\r\n0.00,0\r\n,\r\n-1.50,12\r\n");
  r = Run("export Z.DBF copy.dbf --dbf-type dbase3");
  ASSERT_EQ(r.Status, 0) << r.Err;
  r = Run("cat copy.dbf");
  // A copy through a dBase III export keeps the same distinction.
  EXPECT_EQ(r.Out, "AMOUNT,QTY\r\n0.00,0\r\n,\r\n-1.50,12\r\n");
}

}  // namespace
}  // namespace orvane
