// Spreadsheet export: workbooks read back by independent readers (FreeXL and xlrd for .xls,
// openpyxl for .xlsx) and compared cell by cell with the source; names, cancel and failures.

#include "export/excel_export.h"

#include <dirent.h>
#include <freexl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <map>

#include "dataset/display_format.h"
#include "dataset/field_types.h"
#include "dataset/mem_dataset.h"
#include "dataset/xb_table.h"
#include "engine/core/locale.h"
#include "export/compound_file.h"
#include "export_fixture.h"
#include "support/child_process.h"
#include "support/dbf_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::RunCommand;
using test::TempDir;

// One expected cell: kind as in tests/peers/readback_workbook.py.
struct TCell {
  // 's' text, 'h' label, 'p' a text that need only start with Text, 'n' number, 'd' date serial,
  // 'b' boolean; Number holds the value for n, d and b (1 or 0).
  char Kind;  // s h p n d b
  std::string Text;
  double Number = 0;
};

// Cells are keyed by 0-based (row, column); Widths by column.
struct TSheet {
  std::string Name;
  std::map<std::pair<int, int>, TCell> Cells;
  std::map<int, int> Widths;
};

// Shorthands for the expected cells, one per kind.
TCell Text(std::string text) {
  return {'s', std::move(text)};
}
TCell Label(std::string text) {
  return {'h', std::move(text)};
}
TCell Number(double value) {
  return {'n', "", value};
}
TCell Serial(double value) {
  return {'d', "", value};
}
TCell Boolean(bool value) {
  return {'b', "", value ? 1.0 : 0.0};
}

// %.17g gives enough digits to read back the same double, so readers compare exact values.
std::string JsonNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Builds [{"name":..,"cells":{"r,c":[kind,value]},"widths":{"c":w}}]; a number cell (3,2) of 42
// becomes "3,2":["n",42], booleans become true or false, and the maps put cells in row-major
// order.
std::string Json(const std::vector<TSheet>& sheets) {
  std::string out = "[";
  for (const TSheet& sheet : sheets) {
    // out holds only "[" before the first sheet, so the comma goes between sheets only.
    if (out.size() > 1) out += ",";
    out += "{\"name\":" + test::JsonString(sheet.Name) + ",\"cells\":{";
    bool first = true;
    for (const auto& [at, cell] : sheet.Cells) {
      out += first ? "" : ",";
      first = false;
      out += "\"" + std::to_string(at.first) + "," + std::to_string(at.second) + "\":[\"" +
             std::string(1, cell.Kind) + "\",";
      if (cell.Kind == 'b') {
        out += cell.Number != 0 ? "true" : "false";
      } else if (cell.Kind == 'n' || cell.Kind == 'd') {
        out += JsonNumber(cell.Number);
      } else {
        out += test::JsonString(cell.Text);
      }
      out += "]";
    }
    out += "},\"widths\":{";
    first = true;
    for (const auto& [column, width] : sheet.Widths) {
      out += (first ? "\"" : ",\"") + std::to_string(column) + "\":" + std::to_string(width);
      first = false;
    }
    out += "}}";
  }
  return out + "]";
}

// Writes the expected sheets as JSON into the directory and runs the Python read-back script with
// kind, workbook and that JSON; stderr is merged into out, so a nonzero exit shows the script's
// whole output.
void ExpectPeerReads(const TempDir& dir, const std::string& kind, const std::string& file,
                     const std::vector<TSheet>& sheets) {
  const std::string expected = dir.File("expected.json");
  test::WriteFileText(expected, Json(sheets));
  std::string out;
  const int rc = RunCommand(std::string("/usr/bin/python3 '") + ORVANE_SOURCE_DIR +
                                "/tests/peers/readback_workbook.py' " + kind + " '" + file + "' '" +
                                expected + "' 2>&1",
                            &out);
  EXPECT_EQ(rc, 0) << kind << " reader:\n" << out;
}

// The date serial as FreeXL spells it.
std::string FreeXlDate(double serial, char kind) {
  // A date column gives the date alone, a time column the time alone, anything else both.
  const char* format = kind == 'D'   ? "yyyy\"-\"mm\"-\"dd"
                       : kind == 'T' ? "hh\":\"nn\":\"ss"
                                     : "yyyy\"-\"mm\"-\"dd hh\":\"nn\":\"ss";
  return FormatDateTime(format, serial);
}

// Reads the .xls with FreeXL and compares every cell it reports with sheets; dateKinds
// tells FreeXL's form of each date column ('D' date, 'T' time, 'S' date and time).
void ExpectFreeXlReads(const std::string& file, const std::vector<TSheet>& sheets,
                       const std::map<int, char>& dateKinds) {
  const void* handle = nullptr;
  ASSERT_EQ(freexl_open(file.c_str(), &handle), FREEXL_OK);
  unsigned int count = 0;
  ASSERT_EQ(freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count), FREEXL_OK);
  // The workbook must hold exactly as many sheets as expected.
  ASSERT_EQ(count, sheets.size());
  for (unsigned short s = 0; s < count; ++s) {
    const char* name = nullptr;
    ASSERT_EQ(freexl_get_worksheet_name(handle, s, &name), FREEXL_OK);
    EXPECT_EQ(std::string(name), sheets[s].Name);
    ASSERT_EQ(freexl_select_active_worksheet(handle, s), FREEXL_OK);
    unsigned int rows = 0;
    unsigned short columns = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(handle, &rows, &columns), FREEXL_OK);
    size_t found = 0;
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue cell;
        ASSERT_EQ(freexl_get_cell_value(handle, r, c, &cell), FREEXL_OK);
        // Empty cells are skipped; every cell FreeXL does report must be expected, and the count
        // below makes sure no expected cell is missing.
        if (cell.type == FREEXL_CELL_NULL) continue;
        ++found;
        const auto at = sheets[s].Cells.find({static_cast<int>(r), static_cast<int>(c)});
        SCOPED_TRACE(sheets[s].Name + " " + std::to_string(r) + "," + std::to_string(c));
        ASSERT_NE(at, sheets[s].Cells.end());
        const TCell& want = at->second;
        switch (cell.type) {
          case FREEXL_CELL_INT:
            // Integers are compared against the expected double.
            EXPECT_EQ(cell.value.int_value, want.Number);
            break;
          case FREEXL_CELL_DOUBLE:
            EXPECT_EQ(cell.value.double_value, want.Number);
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            // rfind at position 0 tests for a prefix, for a title whose end varies.
            if (want.Kind == 'p') {
              EXPECT_EQ(std::string(cell.value.text_value).rfind(want.Text, 0), 0u);
            } else {
              EXPECT_EQ(std::string(cell.value.text_value), want.Text);
            }
            break;
          // Any other cell type must be a date, compared in FreeXL's text form for its column;
          // at() throws for a column not named in dateKinds.
          default:
            EXPECT_EQ(want.Kind, 'd');
            EXPECT_EQ(std::string(cell.value.text_value), FreeXlDate(want.Number, dateKinds.at(c)));
        }
      }
    }
    EXPECT_EQ(found, sheets[s].Cells.size());
  }
  freexl_close(handle);
}

// The files in a folder, for checking that nothing was left behind.
std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

constexpr double kJan31 = 45322;  // 2024-01-31
// 13:45:10 as a fraction of a day: 49510 / 86400.
constexpr double kTime = (13 * 3600 + 45 * 60 + 10) / 86400.0;
const char* const kGreek = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1";
const char* const kCjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語

// The typed fixture with a fourth record: Greek and CJK text, a three-line memo and a date
// before 1 March 1900.
std::unique_ptr<TMemDataSet> TypedWithFourthRecord() {
  // The typed fixture is used as it comes, with one more record appended.
  auto data = test::MakeTypedDataSet();
  data->Append();
  data->FieldByName("S").SetAsString(kGreek);
  data->FieldByName("W").SetAsString(kCjk);
  // Serial 47 is before 1 March 1900, which the workbook shows as text rather than a date serial.
  data->FieldByName("D").SetAsDateTime(47);  // 1900-02-15
  data->FieldByName("M").SetAsString("a\r\nb\r\nc");
  data->Post();
  // Back on the first record, where an export starts.
  data->First();
  return data;
}

// What the typed workbook holds, with the title; records from row 3 (0-based).
TSheet TypedSheet() {
  // Row 0 holds the title (checked as a prefix), row 2 the labels, records start at row 3; row 1
  // stays empty.
  TSheet sheet{"Sheet1", {}, {}};
  sheet.Cells[{0, 0}] = {'p', "Typed   [Sheet 1 - "};
  const char* labels[] = {"S", "W", "I", "SI", "WD", "AI", "F", "B",
                          "C", "L", "D", "T",  "DT", "M",  "WM"};
  // Fifteen labels in field order.
  for (int c = 0; c < 15; ++c) sheet.Cells[{2, c}] = Label(labels[c]);
  const std::vector<std::pair<int, TCell>> first = {{0, Text("Smith")},
                                                    {1, Text("\xC5\x81\xC3\xB3\x64\xC5\xBA")},
                                                    {2, Number(42)},
                                                    {3, Number(-7)},
                                                    {4, Number(65535)},
                                                    {5, Number(1)},
                                                    {6, Number(3.5)},
                                                    {7, Number(12.5)},
                                                    {8, Number(1234.5)},
                                                    {9, Boolean(true)},
                                                    {10, Serial(kJan31)},
                                                    {11, Serial(kTime)},
                                                    {12, Serial(kJan31 + kTime)},
                                                    {13, Text("line1 line2")},
                                                    {14, Text("wide")}};
  // The first record on row 3; the memo's line breaks show as one blank.
  for (const auto& [c, cell] : first) sheet.Cells[{3, c}] = cell;
  // Record 2 is null throughout: an empty row.
  const std::vector<std::pair<int, TCell>> third = {
      {0, Text("say \"hi\"")},
      {1, Text("a,b;c\td")},
      {2, Number(-1)},
      {5, Number(3)},
      {6, Number(-0.25)},
      {8, Number(0)},
      {9, Boolean(false)},
      {10, Serial(36525)},
      {12, Serial(36526)},
      {13, Text("<b>&amp;</b> > x")},
      {14, Text("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xE6\x9D\xB1\xE4\xBA\xAC "
                "\xF0\x9F\x8E\x89")}};
  // The third record on row 5; row 4, the all-null record, has no cells.
  for (const auto& [c, cell] : third) sheet.Cells[{5, c}] = cell;
  // The fourth record: the early date as text and the memo's line breaks as blanks.
  sheet.Cells[{6, 0}] = Text(kGreek);
  sheet.Cells[{6, 1}] = Text(kCjk);
  sheet.Cells[{6, 10}] = Text("1900-02-15");
  sheet.Cells[{6, 13}] = Text("a b c");
  // S: display width 10 beats "Smith" and the label: round(16 * 36.6) * 6 pixels.
  sheet.Widths[0] = 586 * 6;
  // M: the memo's first text "line1\r\nline2\r\n" (14 characters) beats the memo's 10.
  sheet.Widths[13] = 732 * 6;
  return sheet;
}

// Every test starts from the default engine locale and code page 1252.
class ExcelExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLocale() = TxbLocale();
    SetAnsiCodePage(1252);
  }
  test::EngineSettingsGuard guard;
  TempDir dir;
};

TEST_F(ExcelExportTest, PeersReadEveryFieldTypeAndScript) {
  for (const char* kind : {"xls", "xlsx"}) {
    SCOPED_TRACE(kind);
    auto data = TypedWithFourthRecord();
    // Leaves the data set on record 2 to check that the export returns there.
    data->Next();
    std::string fileName = dir.File(std::string("typed.") + kind);
    TExcelOptions excel;
    excel.Title = "Typed";
    const TExportResult result = ExportToExcel(data.get(), fileName, excel, TExportOptions());
    // All four records are written although the data set stood on the second.
    EXPECT_EQ(result.Rows, 4);
    EXPECT_FALSE(result.Cancelled);
    EXPECT_EQ(fileName, dir.File(std::string("typed.") + kind));
    EXPECT_EQ(data->RecNo(), 2);  // back on its record
    ExpectPeerReads(dir, kind, fileName, {TypedSheet()});
    // FreeXL reads only .xls; columns 10, 11 and 12 hold the date, time and date-and-time fields.
    if (std::string(kind) == "xls")
      ExpectFreeXlReads(fileName, {TypedSheet()}, {{10, 'D'}, {11, 'T'}, {12, 'S'}});
  }
}

// NAME repeats every 1000 records (shared strings stored once) and is Cyrillic for every
// third record (UTF-16 strings across CONTINUE records); AMOUNT needs full doubles.
std::unique_ptr<TMemDataSet> LargeDataSet(int count) {
  // Names repeat every 1000 records, every third one with a Cyrillic first character; AMOUNT
  // reaches 70000 * 1.25e9 + 0.1, which needs a full double.
  auto data = std::make_unique<TMemDataSet>();
  data->FieldDefs().Add("NAME", TFieldType::ftString, 10);
  data->FieldDefs().Add("QTY", TFieldType::ftInteger);
  data->FieldDefs().Add("AMOUNT", TFieldType::ftFloat);
  data->Open();
  for (int i = 1; i <= count; ++i) {
    data->Append();
    data->FieldByName("NAME").SetAsString((i % 3 == 0 ? "\xD0\xB6" : "r") +
                                          std::to_string(i % 1000));
    data->FieldByName("QTY").SetAsInteger(i);
    data->FieldByName("AMOUNT").SetAsFloat(i * 1.25e9 + 0.1);
    data->Post();
  }
  data->First();
  return data;
}

// A new sheet with its label row every perSheet records; record i goes to row (i - 1) % perSheet +
// 1, so with 65534 per sheet record 65535 is row 1 of Sheet2.
std::vector<TSheet> LargeSheets(int count, int perSheet) {
  std::vector<TSheet> sheets;
  for (int i = 1; i <= count; ++i) {
    if ((i - 1) % perSheet == 0) {
      sheets.push_back({"Sheet" + std::to_string(sheets.size() + 1), {}, {}});
      sheets.back().Cells[{0, 0}] = Label("NAME");
      sheets.back().Cells[{0, 1}] = Label("QTY");
      sheets.back().Cells[{0, 2}] = Label("AMOUNT");
    }
    const int row = (i - 1) % perSheet + 1;
    auto& cells = sheets.back().Cells;
    cells[{row, 0}] = Text((i % 3 == 0 ? "\xD0\xB6" : "r") + std::to_string(i % 1000));
    cells[{row, 1}] = Number(i);
    cells[{row, 2}] = Number(i * 1.25e9 + 0.1);
  }
  return sheets;
}

// 70000 records at 65534 per .xls sheet give 65534 on Sheet1 and 4466 on Sheet2.
TEST_F(ExcelExportTest, SeventyThousandRecordsSpillToASecondXlsSheet) {
  constexpr int kCount = 70000;
  auto data = LargeDataSet(kCount);
  std::string xls = dir.File("large.xls");
  EXPECT_EQ(ExportToExcel(data.get(), xls, {}, {}).Rows, kCount);
  // The sheet's last row stays free: 65,534 records under the labels.
  const std::vector<TSheet> sheets = LargeSheets(kCount, 65534);
  ASSERT_EQ(sheets.size(), 2u);
  ExpectPeerReads(dir, "xls", xls, sheets);
  ExpectFreeXlReads(xls, sheets, {});

  // An .xlsx sheet holds every record, so perSheet is the whole count.
  std::string xlsx = dir.File("large.xlsx");
  EXPECT_EQ(ExportToExcel(data.get(), xlsx, {}, {}).Rows, kCount);
  ExpectPeerReads(dir, "xlsx", xlsx, LargeSheets(kCount, kCount));
}

// A table's cells are read straight from its records where they can be: plain and Western
// text, numbers of both field kinds (blank is no value, zero a value), dates (before March
// 1900 as text) and logicals; odd values (an exponent, a date that is no date) take the field
// objects' way. Both peers read every cell as the fields give it.
TEST_F(ExcelExportTest, EngineTableCellsReadBackAsTheFieldsGiveThem) {
  test::TDbfLayout layout;
  // The driver byte the comment names code page 1252 for.
  layout.LanguageDriver = 0x03;  // code page 1252
  layout.Fields = {
      {"NAME", 'C', 8}, {"AMT", 'N', 7, 2}, {"QTY", 'N', 5}, {"BORN", 'D', 8}, {"OK", 'L', 1}};
  // Text padded on the right, numbers on the left, to the field widths.
  auto record = [](std::string name, std::string amount, std::string qty, std::string born,
                   char ok) {
    // Each record is 1 + 8 + 7 + 5 + 8 + 1 = 30 bytes.
    name.resize(8, ' ');
    return " " + name + std::string(7 - amount.size(), ' ') + amount +
           std::string(5 - qty.size(), ' ') + qty + born + ok;
  };
  // Record 2 has blank text, amount and date (no cells) but a zero quantity (a cell of 0); record
  // 3 has a control byte, -0.00, an exponent, a date before 1900 and '?'; record 4 has .5, an
  // impossible date and 'Y'.
  layout.Records = {
      record("M\xFCller", "12.50", "-7", "20240131", 'T'), record("", "", "0", "        ", 'F'),
      record("x\x01", "-0.00", "1e3", "18991231", '?'), record("zz", ".5", "123", "20230230", 'Y')};
  test::WriteDbf(dir.File("CELLS.DBF"), layout);
  TxbTable table;
  table.SetDatabaseName(dir.Path());
  table.SetTableName("CELLS.DBF");
  table.SetReadOnly(true);
  table.Open();
  TSheet sheet{"Sheet1", {}, {}};
  const char* labels[] = {"NAME", "AMT", "QTY", "BORN", "OK"};
  for (int c = 0; c < 5; ++c) sheet.Cells[{0, c}] = Label(labels[c]);
  // The name's 1252 byte comes back as UTF-8.
  sheet.Cells[{1, 0}] = Text("M\xC3\xBCller");
  sheet.Cells[{1, 1}] = Number(12.5);
  sheet.Cells[{1, 2}] = Number(-7);
  sheet.Cells[{1, 3}] = Serial(45322);
  sheet.Cells[{1, 4}] = Boolean(true);
  // Only the zero quantity and the logical make cells on this row.
  sheet.Cells[{2, 2}] = Number(0);
  sheet.Cells[{2, 4}] = Boolean(false);
  sheet.Cells[{3, 0}] = Text("x");
  sheet.Cells[{3, 1}] = Number(0);
  sheet.Cells[{3, 2}] = Number(1000);
  // The date before March 1900 becomes text.
  sheet.Cells[{3, 3}] = Text("1899-12-31");
  sheet.Cells[{3, 4}] = Boolean(false);
  sheet.Cells[{4, 0}] = Text("zz");
  sheet.Cells[{4, 1}] = Number(0.5);
  sheet.Cells[{4, 2}] = Number(123);
  // The impossible date 20230230 gives no cell.
  sheet.Cells[{4, 4}] = Boolean(true);
  for (const char* kind : {"xls", "xlsx"}) {
    SCOPED_TRACE(kind);
    std::string fileName = dir.File(std::string("cells.") + kind);
    EXPECT_EQ(ExportToExcel(&table, fileName, {}, {}).Rows, 4);
    ExpectPeerReads(dir, kind, fileName, {sheet});
  }
}

// A data set without records still gives the label row and counts 0 rows.
TEST_F(ExcelExportTest, EmptyDataSetGivesLabelsOnly) {
  for (const char* kind : {"xls", "xlsx"}) {
    SCOPED_TRACE(kind);
    auto data = LargeDataSet(0);
    std::string fileName = dir.File(std::string("empty.") + kind);
    EXPECT_EQ(ExportToExcel(data.get(), fileName, {}, {}).Rows, 0);
    TSheet sheet{"Sheet1", {}, {}};
    sheet.Cells[{0, 0}] = Label("NAME");
    sheet.Cells[{0, 1}] = Label("QTY");
    sheet.Cells[{0, 2}] = Label("AMOUNT");
    ExpectPeerReads(dir, kind, fileName, {sheet});
  }
}

// Strings longer than a BIFF record go on in CONTINUE records, in one byte or two a character;
// texts beyond a cell's 32,767 characters are cut there, never inside a surrogate pair.
TEST_F(ExcelExportTest, LongTextsSpanRecordsAndStopAtTheCellLimit) {
  // 20000 Cyrillic characters stay under the limit; 40000 Latin ones are cut to 32767; 32766 'x'
  // plus a character beyond the BMP make 32768 UTF-16 units, and cutting at 32767 would split the
  // pair, so the whole character goes.
  std::string cyrillic;
  for (int i = 0; i < 20000; ++i) cyrillic += "\xD0\xB6";
  const std::string latin(40000, 'a');
  const std::string emoji = std::string(32766, 'x') + "\xF0\x9F\x8E\x89";
  TMemDataSet data;
  data.FieldDefs().Add("WM", TFieldType::ftWideMemo);
  data.Open();
  for (const std::string& text : {cyrillic, latin, emoji}) {
    data.Append();
    data.FieldByName("WM").SetAsString(text);
    data.Post();
  }
  TSheet sheet{"Sheet1", {{{0, 0}, Label("WM")}}, {}};
  sheet.Cells[{1, 0}] = Text(cyrillic);
  sheet.Cells[{2, 0}] = Text(latin.substr(0, 32767));
  sheet.Cells[{3, 0}] = Text(emoji.substr(0, 32766));
  for (const char* kind : {"xls", "xlsx"}) {
    SCOPED_TRACE(kind);
    std::string fileName = dir.File(std::string("long.") + kind);
    // Only the workbook's content is checked here.
    ExportToExcel(&data, fileName, {}, {});
    // Not FreeXL: version 1.0.6 refuses a workbook whose string spans more than two records
    // (strings split once it reads).
    ExpectPeerReads(dir, kind, fileName, {sheet});
  }
}

// The chosen name is kept as given when its extension names a format and no other format is asked
// for; otherwise the format's extension is appended.
TEST_F(ExcelExportTest, NamesKeepWhatTheUserChose) {
  struct TCase {
    const char* Given;
    std::optional<TExcelFormat> Format;
    const char* Written;
  };
  const TCase cases[] = {
      {"my data.xls", std::nullopt, "my data.xls"},
      {"Book.XLSX", std::nullopt, "Book.XLSX"},
      {"book", std::nullopt, "book.xlsx"},
      {"book", TExcelFormat::Xls, "book.xls"},
      {"report.2024", std::nullopt, "report.2024.xlsx"},
      {"old.xls", TExcelFormat::Xlsx, "old.xls.xlsx"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Given);
    auto data = test::MakeNumberedDataSet(3);
    // Each case gets its own folder, n0 to n5, from its index in cases.
    const std::string folder = dir.File(std::string("n") + std::to_string(&c - cases));
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::string fileName = folder + "/" + c.Given;
    TExcelOptions excel;
    excel.Format = c.Format;
    ExportToExcel(data.get(), fileName, excel, {});
    // The export updates fileName to the name it actually wrote.
    EXPECT_EQ(fileName, folder + "/" + c.Written);
    // Exactly one file, under that name, and nothing else in the folder.
    EXPECT_EQ(FolderFiles(folder), std::vector<std::string>{c.Written});
    // The content follows the format, not the name: a compound file or a ZIP archive.
    const bool xls = c.Format ? *c.Format == TExcelFormat::Xls
                              : ExcelFormatOfName(c.Written) == TExcelFormat::Xls;
    // The first four bytes tell a compound file from a ZIP archive.
    EXPECT_EQ(test::ReadFileText(fileName).substr(0, 4), xls ? "\xD0\xCF\x11\xE0" : "PK\x03\x04");
  }
  auto data = test::MakeNumberedDataSet(1);
  // A name of blanks only is refused with this message.
  std::string empty = "  ";
  EXPECT_THROW(
      {
        try {
          ExportToExcel(data.get(), empty, {}, {});
        } catch (const EDatabaseError& e) {
          EXPECT_STREQ(e.what(), "Name of Excel File is missing");
          throw;
        }
      },
      EDatabaseError);
}

// A field whose value cannot be read.
class TFailingFloatField : public TFloatField {
 public:
  using TFloatField::TFloatField;
  // Every read of the value raises a database error.
  TValue Value() const override { DatabaseError("damaged"); }
};

// The blob column is left out, so BAD and QTY move one column left; BAD's unreadable value shows
// as ten asterisks.
TEST_F(ExcelExportTest, UnreadableValueShowsAsterisksAndBlobIsLeftOut) {
  TMemDataSet data;
  data.FieldDefs().Add("NAME", TFieldType::ftString, 10);
  data.FieldDefs().Add("PIC", TFieldType::ftBlob);
  data.FieldDefs().Add("BAD", TFieldType::ftFloat);
  data.FieldDefs().Add("QTY", TFieldType::ftInteger);
  data.AddField(std::make_unique<TStringField>("NAME", 10));
  data.AddField(std::make_unique<TBlobField>("PIC"));
  data.AddField(std::make_unique<TFailingFloatField>("BAD"));
  data.AddField(std::make_unique<TIntegerField>("QTY"));
  data.Open();
  data.Append();
  data.FieldByName("NAME").SetAsString("a");
  data.FieldByName("QTY").SetAsInteger(7);
  data.Post();
  for (const char* kind : {"xls", "xlsx"}) {
    SCOPED_TRACE(kind);
    std::string fileName = dir.File(std::string("bad.") + kind);
    ExportToExcel(&data, fileName, {}, {});
    TSheet sheet{"Sheet1", {}, {}};
    sheet.Cells[{0, 0}] = Label("NAME");
    sheet.Cells[{0, 1}] = Label("BAD");
    sheet.Cells[{0, 2}] = Label("QTY");
    sheet.Cells[{1, 0}] = Text("a");
    sheet.Cells[{1, 1}] = Text("**********");
    sheet.Cells[{1, 2}] = Number(7);
    ExpectPeerReads(dir, kind, fileName, {sheet});
  }
}

TEST_F(ExcelExportTest, CancelWritesNothingAndKeepsTheOldFile) {
  for (const char* kind : {"xls", "xlsx"}) {
    SCOPED_TRACE(kind);
    const std::string folder = dir.File(kind);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::string fileName = folder + "/keep." + kind;
    test::WriteFileText(fileName, "old");
    auto data = test::MakeNumberedDataSet(5);
    test::TRecordingSink sink;
    // With Esc at poll 3 and a yes answer, the export stops after two rows.
    sink.EscAtPoll = {3};
    sink.Answers = {true};
    TExportOptions options;
    options.Progress = &sink;
    const TExportResult result = ExportToExcel(data.get(), fileName, {}, options);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(result.Rows, 2);
    // The file that was there keeps its content, and no other file is left in the folder.
    EXPECT_EQ(test::ReadFileText(fileName), "old");
    EXPECT_EQ(FolderFiles(folder), std::vector<std::string>{std::string("keep.") + kind});
  }
}

TEST_F(ExcelExportTest, UnwritableTargetIsAClearErrorAndLeavesNothing) {
  test::WriteFileText(dir.File("plain"), "x");
  for (const char* kind : {"xls", "xlsx"}) {
    SCOPED_TRACE(kind);
    // One folder that does not exist and one that is a plain file.
    for (const std::string& folder : {dir.File("missing"), dir.File("plain")}) {
      auto data = test::MakeNumberedDataSet(3);
      std::string fileName = folder + "/out." + kind;
      try {
        ExportToExcel(data.get(), fileName, {}, {});
        ADD_FAILURE() << "no error for " << fileName;
      } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Output to Excel Error: \r\nCannot create file \"" + fileName + "\". ", 0),
                  0u)
            << e.what();
      }
    }
  }
  // No failed attempt leaves a file behind.
  EXPECT_EQ(FolderFiles(dir.Path()), std::vector<std::string>{"plain"});
}

// A full disk, as the system reports it: the process may not write files beyond 64 KB.
TEST_F(ExcelExportTest, WriteFailureLeavesNoWorkbook) {
  for (const char* kind : {"xls", "xlsx"}) {
    SCOPED_TRACE(kind);
    const std::string folder = dir.File(std::string("full-") + kind);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::string fileName = folder + "/big." + kind;
    // The file size limit is set in a child process, so the test process keeps writing freely.
    const int rc = test::RunInChild([&] {
      auto data = LargeDataSet(20000);
      // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
      // process.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{64 * 1024, 64 * 1024};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      try {
        ExportToExcel(data.get(), fileName, {}, {});
      } catch (const EDatabaseError& e) {
        const std::string message = e.what();
        const bool clear = message.rfind("Output to Excel Error: \r\n", 0) == 0 &&
                           message.find(folder) != std::string::npos;
        if (!clear) std::fprintf(stderr, "%s\n", message.c_str());
        // 0 for the expected message naming the folder, 3 for another message, 4 when no error
        // came at all.
        return clear ? 0 : 3;
      }
      return 4;
    });
    EXPECT_EQ(rc, 0);
    // The failed export leaves no partial workbook.
    EXPECT_EQ(FolderFiles(folder), std::vector<std::string>{});
  }
}

// Sectors of 512 bytes and 128 FAT entries per FAT sector: 4096 bytes need 8 stream sectors, 4097
// need 9; 126 stream + directory + 1 FAT fill exactly 128 entries, 127 overflow them; 150000000
// bytes round up to 292969 stream sectors.
TEST(CompoundFileTest, LayoutCountsEverySector) {
  struct TCase {
    uint64_t Size;
    uint32_t Stream, Fat, Difat;
  };
  // 4096 bytes: 8 stream sectors + directory + 1 FAT sector. 127 * 128 sectors and more need
  // a second FAT sector; beyond 109 FAT sectors the DIFAT begins.
  const TCase cases[] = {
      {4096, 8, 1, 0},
      {4097, 9, 1, 0},
      {126 * 512, 126, 1, 0},
      {127 * 512, 127, 2, 0},
      {109 * 128 * 512 - 111 * 512, 109 * 128 - 111, 109, 0},
      {150000000, 292969, 2307, 18},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    const TCompoundLayout layout = CompoundLayout(c.Size);
    EXPECT_EQ(layout.StreamSectors, c.Stream);
    EXPECT_EQ(layout.FatSectors, c.Fat);
    EXPECT_EQ(layout.DifatSectors, c.Difat);
    // Every sector is described and the FAT is not larger than needed.
    const uint64_t sectors =
        uint64_t{layout.StreamSectors} + 1 + layout.FatSectors + layout.DifatSectors;
    // Enough FAT sectors for every sector, and one fewer would not be.
    EXPECT_GE(uint64_t{layout.FatSectors} * 128, sectors);
    EXPECT_LT(uint64_t{layout.FatSectors - 1} * 128, sectors);
    // The trailer after the stream brings the file to the full sector count times 512.
    EXPECT_EQ(CompoundTrailer(layout, "Workbook").size() + layout.StreamSize, (sectors)*512);
  }
  // 4095 bytes, one less than the smallest case, is refused.
  EXPECT_THROW(CompoundLayout(4095), EDatabaseError);
}

}  // namespace
}  // namespace orvane
