// CSV and TAB export, SCHEMA.INI, and reading the files back with Python's csv module.

#include "export/text_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "dataset/bookmark_list.h"
#include "dataset/data_source.h"
#include "export/export_file.h"
#include "export/schema_ini.h"
#include "export_fixture.h"
#include "support/child_process.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

const std::string kBom = "\xFF\xFE";

// The typed fixture as CSV with PlainSettings, in UTF-8, without the byte-order mark.
const std::string kTypedCsv =
    "\"S\",\"W\",\"I\",\"SI\",\"WD\",\"AI\",\"F\",\"B\",\"C\",\"L\",\"D\",\"T\",\"DT\",\"M\","
    "\"WM\"\r\n"
    "\"Smith\",\"\xC5\x81\xC3\xB3\x64\xC5\xBA\",42,-7,65535,1,3.5,12.5,1234.50,1,31.01.2024,"
    "13:45:10,31.01.2024 13:45:10,\"line1\r\nline2\",\"wide\"\r\n"
    "\"\",\"\",,,,,,,,,,,,\"\",\"\"\r\n"
    "\"say \"\"hi\"\"\",\"a,b;c\td\",-1,,,3,-0.25,,0.00,0,31.12.1999,,01.01.2000,"
    "\"<b>&amp;</b> > x\",\"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
    "\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8E\x89\"\r\n";

// ColNameHeader is True because this export writes a name row; the test swaps in the real file
// name before comparing.
const char* kTypedSchema =
    "[typed.csv]\r\nColNameHeader=True\r\nCharacterSet=Unicode\r\nFormat=CSVDelimited\r\n"
    "DecimalSymbol=.\r\nMaxScanRows=64\r\nCol1=S Text Width 10\r\nCol2=W Text Width 8\r\n"
    "Col3=I Long\r\nCol4=SI Long\r\nCol5=WD Long\r\nCol6=AI Long\r\nCol7=F Double\r\n"
    "Col8=B Double\r\nCol9=C Double\r\nCol10=L Bit\r\nCol11=D Date\r\nCol12=T DateTime\r\n"
    "Col13=DT DateTime\r\nCol14=M Memo\r\nCol15=WM Memo\r\n";

// Reads a delimited UTF-16 file with Python's csv module and compares it with rows.
void ExpectPythonReads(const TempDir& dir, const std::string& file, char32_t delimiter,
                       const std::vector<std::vector<std::string>>& rows) {
  // newline='' keeps CR LF inside quoted fields as part of the value, and encoding 'utf-16' reads
  // and drops the byte-order mark; on a mismatch the script prints what it read and exits with 1.
  const std::string script = dir.File("read_csv.py");
  WriteFileText(script,
                "import csv, json, sys\n"
                "with open(sys.argv[1], newline='', encoding='utf-16') as f:\n"
                "    rows = list(csv.reader(f, delimiter=chr(int(sys.argv[2]))))\n"
                "with open(sys.argv[3], encoding='utf-8') as f:\n"
                "    expected = json.load(f)\n"
                "if rows != expected:\n"
                "    print(json.dumps(rows, ensure_ascii=False))\n"
                "    sys.exit(1)\n");
  const std::string expected = dir.File("expected.json");
  WriteFileText(expected, JsonRows(rows));
  std::string out;
  // The delimiter goes over as its code point, 9 for a tab, which chr() turns back; 2>&1 puts
  // Python's own errors into out for the failure message.
  const int rc =
      RunCommand("/usr/bin/python3 '" + script + "' '" + file + "' " +
                     std::to_string(static_cast<int>(delimiter)) + " '" + expected + "' 2>&1",
                 &out);
  EXPECT_EQ(rc, 0) << out;
}

void AppendValues(TDataSet& data, const std::vector<TValue>& values) {
  data.Append();
  // Values go to fields by position; fields past the end of values are not set.
  for (size_t i = 0; i < values.size(); ++i) data.Fields(static_cast<int>(i)).SetValue(values[i]);
  data.Post();
}

std::string ReadUtf16File(const std::string& path) {
  const std::string bytes = ReadFileText(path);
  EXPECT_EQ(bytes.substr(0, 2), kBom);
  // The guard keeps substr from throwing on a file shorter than the mark, so the EXPECT above
  // reports it instead.
  return Utf8FromUtf16(bytes.substr(bytes.size() >= 2 ? 2 : 0));
}

class TextExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLocale() = TxbLocale();
    SetAnsiCodePage(1252);
  }
  TExportOptions Options() const {
    TExportOptions options;
    options.Settings = PlainSettings();
    return options;
  }
  EngineSettingsGuard guard;
  TempDir dir;
};

TEST_F(TextExportTest, TypedFixtureBytesAndSchema) {
  auto data = MakeTypedDataSet();
  // Next moves to record 2 so the check at the end shows the export returns to it.
  data->Next();
  std::string fileName = dir.File("typed");
  const TExportResult result = ExportToText(data.get(), fileName, false, Options());
  // A name without an extension gets .CSV, written back into fileName.
  EXPECT_EQ(fileName, dir.File("typed.CSV"));
  EXPECT_EQ(result.Rows, 3);
  EXPECT_FALSE(result.Cancelled);
  EXPECT_EQ(ReadFileText(fileName), kBom + Utf16FromUtf8(kTypedCsv));
  EXPECT_EQ(ReadFileText(dir.File("SCHEMA.INI")),
            std::string(kTypedSchema).replace(1, 9, "typed.CSV"));
  EXPECT_EQ(data->RecNo(), 2);  // back on its record
}

TEST_F(TextExportTest, PythonReadsEveryDelimiter) {
  for (char32_t delimiter : {U',', U';', U'\t'}) {
    SCOPED_TRACE(static_cast<int>(delimiter));
    auto data = MakeTypedDataSet();
    TExportOptions options = Options();
    options.Settings.Delimiter = delimiter;
    std::string fileName = dir.File("typed.csv");
    // The same file is written over for each delimiter; a tab delimiter is also passed as the tab
    // flag.
    ExportToText(data.get(), fileName, delimiter == U'\t', options);
    ExpectPythonReads(dir, fileName, delimiter, TypedTextRows());
  }
}

TEST_F(TextExportTest, SettingsCases) {
  struct Row {
    const char* Name;
    bool Tab;
    char32_t Delimiter;
    char32_t DecimalSep;
    bool NoDoubleQuotes;
    const char* Text;
    const char* Format;
  };
  // In the tab row the tab flag wins over the semicolon delimiter, in the file and in the format
  // name; the semicolon row writes 2,5; the bare row leaves data strings unquoted with their
  // quotes single, while names stay quoted.
  const Row rows[] = {
      {"csv", false, U',', U'.', false,
       "\"NAME\",\"PRICE\"\r\n\"say \"\"hi\"\"\",2.5\r\n\"a;b\",-1\r\n", "CSVDelimited"},
      {"semicolon", false, U';', U',', false,
       "\"NAME\";\"PRICE\"\r\n\"say \"\"hi\"\"\";2,5\r\n\"a;b\";-1\r\n", "Delimited(;)"},
      {"tab", true, U';', U'.', false,
       "\"NAME\"\t\"PRICE\"\r\n\"say \"\"hi\"\"\"\t2.5\r\n\"a;b\"\t-1\r\n", "TabDelimited"},
      {"bare", false, U',', U'.', true, "\"NAME\",\"PRICE\"\r\nsay \"hi\",2.5\r\na;b,-1\r\n",
       "CSVDelimited"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TMemDataSet data;
    data.FieldDefs().Add("NAME", TFieldType::ftString, 10);
    data.FieldDefs().Add("PRICE", TFieldType::ftFloat);
    data.Open();
    AppendValues(data, {TValue("say \"hi\""), TValue(2.5)});
    AppendValues(data, {TValue("a;b"), TValue(-1.0)});
    TExportOptions options = Options();
    options.Settings.Delimiter = row.Delimiter;
    options.Settings.DecimalSep = row.DecimalSep;
    options.Settings.NoDoubleQuotes = row.NoDoubleQuotes;
    std::string fileName = dir.File(row.Name);
    // Run returns the rows written, and FileName the name the writer settled on.
    TExportToText writer(&data, nullptr, false, row.Tab, fileName, options.Settings);
    EXPECT_EQ(writer.FormatName(), row.Format);
    EXPECT_EQ(writer.Run(nullptr), 2);
    EXPECT_EQ(ReadUtf16File(writer.FileName()), row.Text);
  }
}

TEST_F(TextExportTest, AppendWritesNeitherMarkNorNamesAndKeepsTheSchema) {
  auto data = MakeNumberedDataSet(2);
  std::string fileName = dir.File("n.csv");
  ExportToText(data.get(), fileName, false, Options());
  const std::string schema = ReadFileText(dir.File("SCHEMA.INI"));
  auto more = MakeNumberedDataSet(3);
  TExportOptions options = Options();
  options.Append = true;
  EXPECT_EQ(ExportToText(more.get(), fileName, false, options).Rows, 3);
  EXPECT_EQ(ReadUtf16File(fileName),
            "\"NAME\",\"QTY\"\r\n\"r1\",1\r\n\"r2\",2\r\n\"r1\",1\r\n\"r2\",2\r\n\"r3\",3\r\n");
  EXPECT_EQ(ReadFileText(dir.File("SCHEMA.INI")), schema);
}

TEST_F(TextExportTest, SelectionWritesOnlySelectedRows) {
  auto data = MakeNumberedDataSet(5);
  TDataSource source(data.get());
  TBookmarkList selection(source);
  // Marked as 4 then 2 but written as r2 then r4, and the dataset ends on record 2, the one
  // current before the export.
  for (int recNo : {4, 2}) {
    data->SetRecNo(recNo);
    selection.SetCurrentRowSelected(true);
  }
  TExportOptions options = Options();
  options.Selection = &selection;
  std::string fileName = dir.File("sel.tab");
  EXPECT_EQ(ExportToText(data.get(), fileName, true, options).Rows, 2);
  EXPECT_EQ(ReadUtf16File(fileName), "\"NAME\"\t\"QTY\"\r\n\"r2\"\t2\r\n\"r4\"\t4\r\n");
  EXPECT_EQ(data->RecNo(), 2);
}

TEST_F(TextExportTest, CancelledExportIsACompleteFileOfTheRowsWritten) {
  auto data = MakeNumberedDataSet(5);
  TRecordingSink sink;
  // Esc at the third poll, answered Yes, stops before r3, and the shorter file still reads back
  // through Python.
  sink.EscAtPoll = {3};
  sink.Answers = {true};
  TExportOptions options = Options();
  options.Progress = &sink;
  std::string fileName = dir.File("c.csv");
  const TExportResult result = ExportToText(data.get(), fileName, false, options);
  EXPECT_TRUE(result.Cancelled);
  EXPECT_EQ(result.Rows, 2);
  EXPECT_EQ(ReadUtf16File(fileName), "\"NAME\",\"QTY\"\r\n\"r1\",1\r\n\"r2\",2\r\n");
  ExpectPythonReads(dir, fileName, U',', {{"NAME", "QTY"}, {"r1", "1"}, {"r2", "2"}});
}

TEST_F(TextExportTest, Errors) {
  auto data = MakeNumberedDataSet(1);
  TMemDataSet closed;
  const TExportSettings settings = PlainSettings();
  auto message = [&](auto&& action) {
    try {
      action();
    } catch (const EDatabaseError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // A dataset that is missing or closed is refused before the name is looked at, and a name of
  // spaces counts as missing.
  EXPECT_EQ(message([&] { TExportToText(nullptr, nullptr, false, false, "/x", settings); }),
            "Data Set is not assigned");
  EXPECT_EQ(message([&] { TExportToText(&closed, nullptr, false, false, "/x", settings); }),
            "Data Set is not active");
  EXPECT_EQ(message([&] { TExportToText(data.get(), nullptr, false, false, "  ", settings); }),
            "File Name to write is missing");
  const std::string missing = dir.File("missing.csv");
  // Here the third argument is true, unlike the other cases, and a file that does not exist then
  // cannot be opened.
  EXPECT_EQ(message([&] { TExportToText(data.get(), nullptr, true, false, missing, settings); }),
            "Cannot open file \"" + missing + "\". No such file or directory");
  // An EDatabaseError raised while a value is formatted comes out of Run with "Error of Export:"
  // and CR LF put in front of its text.
  data->FieldByName("QTY").OnGetText = [](const TField&, std::string&, bool) {
    throw EDatabaseError("boom");
  };
  EXPECT_EQ(
      message([&] {
        TExportToText(data.get(), nullptr, false, false, dir.File("e.csv"), settings).Run(nullptr);
      }),
      "Error of Export:\r\nboom");
  EXPECT_EQ(message([&] {
              // A name with no directory part is refused.
              WriteSchemaIni("plain.csv", "CSVDelimited", "Unicode", nullptr, true, settings);
            }),
            "Parameter FileName must contains File Path.");
}

// A file that the system stops taking (here: a file-size limit) fails the export with the
// system's reason, whether the refused bytes are written in the background while later rows
// are prepared or by the final flush.
TEST_F(TextExportTest, RefusedWriteIsAnExportError) {
  struct TCase {
    int Rows;
    rlim_t Limit;
  };
  // The first case outgrows its limit long before the last row, the second only when the last
  // bytes are flushed.
  for (const TCase& c : {TCase{100000, 300000}, TCase{200, 1000}}) {
    const std::string file = dir.File("limited" + std::to_string(c.Rows) + ".csv");
    // The limit is set in a child so the test process keeps its own; return codes 2, 3 and 4 tell
    // a failed setrlimit, a wrong message and no error apart.
    const int rc = RunInChild([&] {
      // With SIGXFSZ ignored, a write past the limit fails with EFBIG, "File too large", instead
      // of ending the process.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{c.Limit, c.Limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      auto data = MakeNumberedDataSet(c.Rows);
      try {
        TExportToText(data.get(), nullptr, false, false, file, PlainSettings()).Run(nullptr);
      } catch (const EDatabaseError& e) {
        const std::string expected =
            "Error of Export:\r\nCannot write file \"" + file + "\". File too large";
        return e.what() == expected ? 0 : 3;
      }
      return 4;
    });
    EXPECT_EQ(rc, 0) << c.Rows << " rows";
  }
}

TEST_F(TextExportTest, SchemaSectionIsRewrittenAndOthersKept) {
  auto two = MakeNumberedDataSet(1);
  TMemDataSet one;
  one.FieldDefs().Add("Customer No.", TFieldType::ftString, 6);
  one.Open();
  TExportSettings settings = PlainSettings();
  // Rewriting a.csv replaces its section where it stands, after b.csv, with the new settings; the
  // column Customer No. becomes Customer_No, and c.htm, given no dataset, gets no Col lines.
  WriteSchemaIni(dir.File("b.csv"), "CSVDelimited", "Unicode", two.get(), true, settings);
  WriteSchemaIni(dir.File("a.csv"), "CSVDelimited", "Unicode", two.get(), true, settings);
  settings.DecimalSep = U',';
  WriteSchemaIni(dir.File("a.csv"), "Delimited(;)", "Unicode", &one, false, settings);
  WriteSchemaIni(dir.File("c.htm"), "HTML", "Unicode", nullptr, false, settings);
  EXPECT_EQ(ReadFileText(dir.File("SCHEMA.INI")),
            "[b.csv]\r\nColNameHeader=True\r\nCharacterSet=Unicode\r\nFormat=CSVDelimited\r\n"
            "DecimalSymbol=.\r\nMaxScanRows=64\r\nCol1=NAME Text Width 10\r\nCol2=QTY Long\r\n"
            "\r\n"
            "[a.csv]\r\nColNameHeader=False\r\nCharacterSet=Unicode\r\nFormat=Delimited(;)\r\n"
            "DecimalSymbol=,\r\nMaxScanRows=64\r\nCol1=Customer_No Text Width 6\r\n"
            "\r\n"
            "[c.htm]\r\nColNameHeader=False\r\nCharacterSet=Unicode\r\nFormat=HTML\r\n"
            "DecimalSymbol=,\r\nMaxScanRows=64\r\n");
}

// A UTF-8 export file turns what the writers hand over (UTF-16LE with a byte-order mark) into
// UTF-8 without the mark, also when a character's surrogate pair is split by a buffer flush.
TEST(ExportFileTest, Utf8FilesTakeUtf16TextAcrossBufferEnds) {
  TempDir dir;
  const std::string path = dir.File("u.txt");
  // Mark, filler and the high surrogate fill the first 1 MB buffer exactly.
  const size_t filler = (1u << 20) - 4;
  {
    TExportFile file(path, TExportFileMode::Create, {}, TTextEncoding::Utf8);
    file.Write(kBom);
    std::string units;
    for (size_t i = 0; i < filler / 2; ++i) units += std::string("a\0", 2);
    file.Write(units);
    file.Write("\x3C\xD8");  // U+1F389 (party popper): high surrogate ...
    file.Write("\x89\xDF");  // ... and low surrogate
    // WriteUtf16 is given UTF-8 text here, which comes out unchanged in the UTF-8 file.
    file.WriteUtf16(" \xD0\x9F\r\n");
    file.Close();
  }
  const std::string text = ReadFileText(path);
  // 524286 one-byte a's, 4 bytes for U+1F389, then the space, 2 bytes for the two-byte character
  // and CR LF.
  ASSERT_EQ(text.size(), filler / 2 + 4 + 1 + 2 + 2);
  EXPECT_EQ(text.substr(0, 3), "aaa");
  EXPECT_EQ(text.substr(filler / 2), "\xF0\x9F\x8E\x89 \xD0\x9F\r\n");
}

TEST(Utf16Test, MatchesIconv) {
  const std::string text = "a\xC5\x81\xE6\x9D\xB1\xF0\x9F\x8E\x89\r\n";
  // The text holds UTF-8 sequences of one to four bytes and CR LF; both conversions must give the
  // same bytes.
  EXPECT_EQ(Utf16Le(text), Utf16FromUtf8(text));
}

}  // namespace
}  // namespace orvane::test
