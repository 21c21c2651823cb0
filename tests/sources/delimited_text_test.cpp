// Delimited and fixed-length text read through SCHEMA.INI: our own exports read back, files of
// other writers (Python's csv module, GDAL), every SCHEMA.INI key, and damaged input.

#include "sources/delimited_text.h"

#include <gtest/gtest.h>

#include "../export/export_fixture.h"
#include "engine/core/code_page.h"
#include "engine/core/locale.h"
#include "export/export_values.h"
#include "export/text_export.h"
#include "sources/source_test_support.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

// Every test gets its own temporary folder, the TxbLocale date and number format seen in the
// expected texts, and the ANSI and OEM code pages 1252 and 850 that the CharacterSet cases rely
// on.
class DelimitedTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLocale() = TxbLocale();
    SetAnsiCodePage(1252);
    SetOemCodePage(850);
  }
  // Writes name (and SCHEMA.INI when schema is not empty) and opens it.
  std::unique_ptr<TDelimitedTextDataSet> Open(const std::string& name, const std::string& bytes,
                                              const std::string& schema = "") {
    // SCHEMA.INI is written only for a non-empty schema, so an empty one leaves the file from an
    // earlier call in place; DamagedInputIsAClearError therefore writes it itself before each
    // case.
    WriteFileText(dir.File(name), bytes);
    if (!schema.empty()) WriteFileText(dir.File("SCHEMA.INI"), schema);
    auto data = std::make_unique<TDelimitedTextDataSet>();
    data->SetFileName(dir.File(name));
    data->Open();
    return data;
  }
  EngineSettingsGuard guard;
  TempDir dir;
};

// Exports the typed dataset as CSV and TAB with plain settings and reads each back. The reader
// guesses types from the texts, so I, SI, WD and AI all return as Integer, and F, B and C as
// Float.
TEST_F(DelimitedTextTest, OwnCsvAndTabExportsReadBackWithTheirTypes) {
  for (const bool tab : {false, true}) {
    SCOPED_TRACE(tab ? "tab" : "csv");
    auto source = MakeTypedDataSet();
    TExportOptions options;
    options.Settings = PlainSettings();
    std::string fileName = dir.File(tab ? "typed.tab" : "typed.csv");
    ExportToText(source.get(), fileName, tab, options);
    TDelimitedTextDataSet data;
    data.SetFileName(fileName);
    data.Open();
    EXPECT_EQ(
        FieldSignature(data),
        (std::vector<std::string>{"S:String", "W:String", "I:Integer", "SI:Integer", "WD:Integer",
                                  "AI:Integer", "F:Float", "B:Float", "C:Float", "L:Boolean",
                                  "D:Date", "T:DateTime", "DT:DateTime", "M:Memo", "WM:Memo"}));
    EXPECT_EQ(data.FieldByName("S").Size(), 10);
    ExpectSameRecords(*source, data);
    EXPECT_EQ(data.RecordCount(), 3);
  }
}

struct TSchemaCase {
  const char* Name;
  std::string Schema;  // the section's keys, without its heading
  std::string Bytes;   // the file t.txt
  std::vector<std::string> Fields;
  std::vector<std::vector<std::string>> Rows;  // AsString, "<null>" for null
};

TEST_F(DelimitedTextTest, SchemaKeysAreHonoured) {
  // MaxScanRows=0 scans every row for guessing, and doubled quotes inside a quoted value stand for
  // one quote. Col entries rename and type columns over the header, and an empty line of a tab
  // file gives nulls. A byte-order mark outranks CharacterSet, and a text longer than the scanned
  // ones turns the column into a Memo. In "A,,a" the empty name becomes F2 and the repeat of A,
  // compared without case, becomes a1.
  const TSchemaCase cases[] = {
      {"guessed types",
       "Format=CSVDelimited\nMaxScanRows=0\n",
       "id,price,when,flag,name\n1,2.5,2024-01-31,true,x\n2,3,2024-02-01,False,\"a \"\"b\"\"\"\n",
       {"id:Integer", "price:Float", "when:Date", "flag:Boolean", "name:String"},
       {{"1", "2.5", "31.01.2024", "True", "x"}, {"2", "3", "01.02.2024", "False", "a \"b\""}}},
      {"delimiter, decimal comma, no header",
       "Format=Delimited(;)\nColNameHeader=False\nDecimalSymbol=,\n",
       "1,5;x;\n-2,25;y;\n",
       {},
       {}},
      {"column entries win over the header",
       "Format=TabDelimited\nCol1=\"First Name\" Text Width 4\nCol2=N Short\n",
       "a\tb\nJohn\t7\n\t\n",
       {"First Name:String", "N:Smallint"},
       {{"John", "7"}, {"<null>", "<null>"}}},
      {"quoted line breaks and delimiters",
       "Format=CSVDelimited\nCol1=A Memo\nCol2=B Long\n",
       "A,B\r\n\"x,\r\ny\",1\r\n\r\n\"\",2\r\n",
       {"A:Memo", "B:Integer"},
       {{"x,\r\ny", "1"}, {"<null>", "2"}}},
      {"no text delimiter",
       "Format=CSVDelimited\nTextDelimiter=none\n",
       "A,B\n\"q\",5\" disk\n",
       {"A:String", "B:String"},
       {{"\"q\"", "5\" disk"}}},
      {"other text delimiter",
       "Format=CSVDelimited\nTextDelimiter='\n",
       "A\n'it''s, ok'\n",
       {"A:String"},
       {{"it's, ok"}}},
      {"skip and scan rows",
       "Format=CSVDelimited\nSkip=2\nMaxScanRows=1\n",
       "junk\nmore junk\nA,B\n1,x\n2,y\n",
       {"A:Integer", "B:String"},
       {{"1", "x"}, {"2", "y"}}},
      {"date format and currency",
       "Format=CSVDelimited\nDateTimeFormat=m/d/yyyy hh:nn\nCurrencySymbol=$\n",
       "D,C\n1/31/2024 13:05,$1.50\n12/1/2023 00:00,-$2\n",
       {"D:DateTime", "C:Currency"},
       {{"31.01.2024 13:05:00", "1.5"}, {"01.12.2023", "-2"}}},
      {"OEM character set",
       "Format=CSVDelimited\nCharacterSet=OEM\n",
       "N\n\x81\x84\n",
       {"N:String"},
       {{"\xC3\xBC\xC3\xA4"}}},
      {"code page number",
       "Format=CSVDelimited\nCharacterSet=1251\n",
       "N\n\xCF\xF0\xE8\n",
       {"N:String"},
       {{"\xD0\x9F\xD1\x80\xD0\xB8"}}},
      {"UTF-8 byte-order mark wins",
       "Format=CSVDelimited\nCharacterSet=ANSI\n",
       "\xEF\xBB\xBFN\n\xC3\xBC\n",
       {"N:String"},
       {{"\xC3\xBC"}}},
      {"65001",
       "Format=CSVDelimited\nCharacterSet=65001\n",
       "N\n\xC3\xBC\n",
       {"N:String"},
       {{"\xC3\xBC"}}},
      {"fixed length",
       "Format=FixedLength\nColNameHeader=False\nCol1=A Text Width 3\nCol2=B Long Width 4\n",
       "ab   12\nxyz-300\nq\n",
       {"A:String", "B:Integer"},
       {{"ab", "12"}, {"xyz", "-300"}, {"q", "<null>"}}},
      {"names repeated or missing",
       "Format=CSVDelimited\n",
       "A,,a\n1,2,3\n",
       {"A:Integer", "F2:Integer", "a1:Integer"},
       {{"1", "2", "3"}}},
      {"long text becomes a memo",
       "Format=CSVDelimited\nMaxScanRows=1\n",
       "T\nshort\n" + std::string(300, 'x') + "\n",
       {"T:Memo"},
       {{"short"}, {std::string(300, 'x')}}},
  };
  for (const TSchemaCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto data = Open("t.txt", c.Bytes, "[T.TXT]\n" + c.Schema);
    // The no-header case leaves Fields and Rows empty and is checked here. Its columns are named
    // F1 to F3, the decimal comma gives 1.5 and -2.25, and the trailing semicolon adds a third
    // column of nulls.
    if (std::string(c.Name).rfind("delimiter, decimal", 0) == 0) {
      EXPECT_EQ(FieldSignature(*data),
                (std::vector<std::string>{"F1:Float", "F2:String", "F3:String"}));
      EXPECT_EQ(RowTexts(*data, true), (std::vector<std::vector<std::string>>{
                                           {"1.5", "x", "<null>"}, {"-2.25", "y", "<null>"}}));
      continue;
    }
    EXPECT_EQ(FieldSignature(*data), c.Fields);
    // Passing true renders each null as "<null>".
    EXPECT_EQ(RowTexts(*data, true), c.Rows);
  }
}

TEST_F(DelimitedTextTest, Utf16WithAndWithoutByteOrderMark) {
  // The second value is a four-byte UTF-8 sequence, which UTF-16 stores as two units.
  const std::string text = "A,B\r\n\xD0\x9F,\xF0\x9F\x8E\x89\r\n";
  // FF FE marks little-endian UTF-16 and needs no schema.
  auto le = Open("le.csv", "\xFF\xFE" + Utf16FromUtf8(text));
  EXPECT_EQ(RowTexts(*le),
            (std::vector<std::vector<std::string>>{{"\xD0\x9F", "\xF0\x9F\x8E\x89"}}));
  // Without a mark, CharacterSet=Unicode in SCHEMA.INI makes the reader take the file as UTF-16;
  // it must read the same as the marked file.
  auto plain = Open("plain.csv", Utf16FromUtf8(text), "[plain.csv]\nCharacterSet=Unicode\n");
  EXPECT_EQ(RowTexts(*plain), RowTexts(*le));
  std::string be = Utf16FromUtf8(text);
  // Swapping each byte pair turns the little-endian text into big-endian, which FE FF then marks.
  for (size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
  auto big = Open("be.csv", "\xFE\xFF" + be);
  EXPECT_EQ(RowTexts(*big), RowTexts(*le));
}

TEST_F(DelimitedTextTest, DamagedInputIsAClearError) {
  struct TBad {
    const char* Name;
    std::string Schema;
    std::string Bytes;
    std::string Error;  // after "<folder>/"
  };
  const TBad cases[] = {
      {"unterminated quote", "", "A,B\n1,2\n3,\"open\nstill open\n",
       "b.csv: line 3: the quoted value that starts here is not closed"},
      {"unterminated quote in the header", "", "A,\"B\n1,2\n",
       "b.csv: line 1: the quoted value that starts here is not closed"},
      {"too many values", "", "A,B\n1,2\n3,4,5\n",
       "b.csv: line 3 has 3 values; the table has 2 columns"},
      {"too few values", "", "A,B\r\n\r\n1\r\n",
       "b.csv: line 3 has 1 values; the table has 2 columns"},
      {"value of the wrong type", "[b.csv]\nCol1=A Long\n", "A\n1\nx1\n",
       "b.csv: row 2, column A: 'x1' is not a valid integer value"},
      {"value beyond the scanned rows", "[b.csv]\nMaxScanRows=1\n", "A\n1\nabc\n",
       "b.csv: row 2, column A: 'abc' is not a valid integer value"},
      {"integer too large for Short", "[b.csv]\nCol1=A Short\n", "A\n40000\n",
       "b.csv: row 1, column A: '40000' is not a valid integer value"},
  };
  // With MaxScanRows=1 only "1" is scanned, so A is typed Integer and "abc" fails later; a Short
  // column rejects 40000 as out of range.
  for (const TBad& c : cases) {
    SCOPED_TRACE(c.Name);
    // Written for every case, an empty schema included, because Open leaves SCHEMA.INI alone when
    // given none.
    WriteFileText(dir.File("SCHEMA.INI"), c.Schema);
    // The error may come from Open or from reading the rows in RowTexts; ErrorOf returns its
    // message either way.
    const std::string error = ErrorOf([&] {
      auto data = Open("b.csv", c.Bytes);
      RowTexts(*data);
    });
    // Messages start with the full path of the data file, hence dir.File.
    EXPECT_EQ(error, dir.File(c.Error));
  }
}

TEST_F(DelimitedTextTest, MalformedSchemaIniNamesTheLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"[x.csv]\nFormat=Weird\n", "SCHEMA.INI line 2: unknown Format 'Weird'"},
      {"[other.csv]\nFormat=Weird\n[x.csv]\nCol1=A Long\nCol3=B Long\n",
       "SCHEMA.INI line 5: Col3 follows Col1; Col2 is missing"},
      {"[x.csv]\nCol1=A Number\n", "SCHEMA.INI line 2: Col1: unknown type 'Number'"},
      {"[x.csv]\nCol1=A\n", "SCHEMA.INI line 2: Col1 'A' needs a name and a type"},
      {"[x.csv]\nCol1=A Text Wide 3\n",
       "SCHEMA.INI line 2: Col1 'A Text Wide 3': expected Width <n> after the type"},
      {"[x.csv]\nMaxScanRows=many\n", "SCHEMA.INI line 2: MaxScanRows 'many' is no count"},
      {"[x.csv]\nColNameHeader=Maybe\n",
       "SCHEMA.INI line 2: ColNameHeader 'Maybe' is neither True nor False"},
      {"[x.csv]\nCharacterSet=932\n", "SCHEMA.INI line 2: CharacterSet 932 is not supported"},
      {"[x.csv]\njust text\n", "SCHEMA.INI line 2: 'just text' is no key=value entry"},
      {"[x.csv]\nFormat=FixedLength\nCol1=A Long\n",
       "SCHEMA.INI line 3: Col1 needs a Width in a FixedLength file"},
  };
  for (const auto& [schema, error] : cases) {
    SCOPED_TRACE(schema);
    EXPECT_EQ(ErrorOf([&] { Open("x.csv", "A,B\n1,2\n", schema); }), error);
  }
}

// RecNo counts from 1, and a bookmark taken at the last record leads back to it after First.
TEST_F(DelimitedTextTest, ReadOnlyAndBookmarks) {
  auto data = Open("r.csv", "A\n1\n2\n3\n");
  data->Last();
  const TBookmark last = data->GetBookmark();
  data->First();
  EXPECT_EQ(data->RecNo(), 1);
  data->GotoBookmark(last);
  EXPECT_EQ(data->FieldByName("A").AsInteger(), 3);
  data->SetRecNo(2);
  EXPECT_EQ(data->FieldByName("A").AsInteger(), 2);
  EXPECT_FALSE(data->CanModify());
  EXPECT_EQ(ErrorOf([&] { data->Edit(); }), "Cannot modify a read-only dataset");
  // An empty file opens as a dataset with no fields and no records rather than failing.
  auto empty = Open("e.csv", "");
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_EQ(empty->FieldCount(), 0);
}

TEST_F(DelimitedTextTest, PythonCsvModuleFile) {
  const std::string script = dir.File("w.py");
  // The script writes a UTF-8 byte-order mark (utf-8-sig), CR LF row ends, and a quoted value
  // holding a comma, quotes and a bare line feed.
  WriteFileText(script,
                "import csv, sys\n"
                "with open(sys.argv[1], 'w', newline='', encoding='utf-8-sig') as f:\n"
                "    w = csv.writer(f)\n"
                "    w.writerow(['name', 'qty', 'note'])\n"
                "    w.writerow(['M\\u00fcller, K.', 3, 'say \"hi\"\\nnext line'])\n"
                "    w.writerow(['', -12, ''])\n");
  std::string out;
  // Needs python3 at /usr/bin; 2>&1 brings its error output into out for the failure message.
  ASSERT_EQ(RunCommand("/usr/bin/python3 '" + script + "' '" + dir.File("py.csv") + "' 2>&1", &out),
            0)
      << out;
  TDelimitedTextDataSet data;
  data.SetFileName(dir.File("py.csv"));
  data.Open();
  EXPECT_EQ(FieldSignature(data),
            (std::vector<std::string>{"name:String", "qty:Integer", "note:String"}));
  // The line feed inside the quoted note stays as written, and empty strings come back as nulls.
  EXPECT_EQ(RowTexts(data, true),
            (std::vector<std::vector<std::string>>{
                {"M\xC3\xBCller, K.", "3", "say \"hi\"\nnext line"}, {"<null>", "-12", "<null>"}}));
}

TEST_F(DelimitedTextTest, GdalCsvFile) {
  if (RunCommand("command -v ogr2ogr >/dev/null") != 0) GTEST_SKIP() << "ogr2ogr is not installed";
  // A table for GDAL to convert: written as CSV by us, converted by GDAL into its own CSV.
  WriteFileText(dir.File("in.csv"), "name,qty,day\n\"Doe, J\",5,2024-03-01\nX,-1,1999-12-31\n");
  // The .csvt file beside in.csv gives GDAL the column types String, Integer and Date, which its
  // output lets the reader recover.
  WriteFileText(dir.File("in.csvt"), "String,Integer,Date\n");
  std::string out;
  ASSERT_EQ(
      RunCommand("ogr2ogr -f CSV '" + dir.File("gdal.csv") + "' '" + dir.File("in.csv") + "' 2>&1",
                 &out),
      0)
      << out;
  TDelimitedTextDataSet data;
  data.SetFileName(dir.File("gdal.csv"));
  data.Open();
  EXPECT_EQ(FieldSignature(data),
            (std::vector<std::string>{"name:String", "qty:Integer", "day:Date"}));
  // Dates come back in the locale format set in SetUp, and the comma inside "Doe, J" survives
  // GDAL's quoting.
  EXPECT_EQ(RowTexts(data), (std::vector<std::vector<std::string>>{{"Doe, J", "5", "01.03.2024"},
                                                                   {"X", "-1", "31.12.1999"}}));
}

}  // namespace
}  // namespace orvane::test
