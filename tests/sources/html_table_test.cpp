// HTML tables: our own HTML export read back, tables in the style spreadsheet programs write
// (spans, entities, nested tags, row groups, several tables), and files without a table.

#include "sources/html_table.h"

#include <gtest/gtest.h>

#include "../export/export_fixture.h"
#include "engine/core/locale.h"
#include "export/html_export.h"
#include "sources/source_test_support.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

// Each test writes its files into its own TempDir, and SetUp installs TxbLocale as the engine
// locale before any reader opens, so dates and numbers guessed from cell texts are read in that
// locale.
class HtmlTableTest : public ::testing::Test {
 protected:
  void SetUp() override { EngineLocale() = TxbLocale(); }
  // Writes bytes under name in the test folder and opens a reader on it; caption selects the table
  // by its caption, and with the empty default the reader takes the first table of the file, as
  // the last check of SpreadsheetStyleTable shows.
  std::unique_ptr<THtmlTableDataSet> Open(const std::string& name, const std::string& bytes,
                                          const std::string& caption = "") {
    WriteFileText(dir.File(name), bytes);
    auto data = std::make_unique<THtmlTableDataSet>();
    data->SetFileName(dir.File(name));
    data->SetTableName(caption);
    data->Open();
    return data;
  }
  EngineSettingsGuard guard;
  TempDir dir;
};

// The autoinc, currency, Boolean and time fields come back as Integer, Float, Integer and
// DateTime, since only the cell texts are there to guess a type from.
TEST_F(HtmlTableTest, OwnExportReadsBack) {
  auto source = MakeTypedDataSet();
  TExportOptions options;
  options.Settings = PlainSettings();
  std::string fileName = dir.File("typed.htm");
  ExportToHtml(source.get(), fileName, options);
  THtmlTableDataSet data;
  data.SetFileName(fileName);
  data.SetTableName("typed");
  data.Open();
  // HTML carries no types: they are guessed from the values.
  EXPECT_EQ(
      FieldSignature(data),
      (std::vector<std::string>{"S:String", "W:String", "I:Integer", "SI:Integer", "WD:Integer",
                                "AI:Integer", "F:Float", "B:Float", "C:Float", "L:Integer",
                                "D:Date", "T:DateTime", "DT:DateTime", "M:String", "WM:String"}));
  // Texts that begin or end in blanks are the one thing HTML does not keep.
  ExpectSameRecords(*source, data);
  // Close first, so that Open after the appending export reads the file as that export left it.
  data.Close();
  options.Append = true;
  ExportToHtml(source.get(), fileName, options);  // the empty separator row is skipped
  data.Open();
  // After the append the reader has to see the records of both exports as one table, and the
  // separator row between them must not count as a record.
  EXPECT_EQ(data.RecordCount(), 6);
}

// A table in the way spreadsheet programs save one: a title row spanning the columns before
// the header, cells wrapped in formatting tags, entities, line breaks, spans, and a second
// table nested inside a cell.
std::string SpreadsheetHtml() {
  // The table captioned "Other" comes first, so reading the wanted one depends on the caption. Row
  // 1 has one colspan=2 cell where Q1 and Q2 go, row 0 a Note cell with rowspan=2, and row 2 a
  // nested table in its Note cell. Q1 is 100 * (i + 1) and Q2 is i * 7 - 3, giving 100 and -3 for
  // row 0 and 300 and 11 for row 2.
  std::string html =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n"
      "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=windows-1252\">"
      "<style>td {font-size: 10pt}</style></head><body>\n"
      "<table border=1><caption>Other</caption><tr><td>not this one</td></tr></table>\n"
      "<table x:str border=0 cellpadding=0 cellspacing=0>\n<caption> Sales &amp; Costs </caption>\n"
      "<thead><tr><th>Region</th><th>Q1</th><th>Q2</th><th>Note</th></tr></thead>\n<tbody>\n";
  const char* regions[] = {"North", "S&uuml;d", "East &lt;new&gt;"};
  for (int i = 0; i < 3; ++i) {
    html += "<tr height=17 style='height:12.75pt'>\n  <td class=xl24><b><font color=red>" +
            std::string(regions[i]) + "</font></b></td>\n";
    if (i == 1) {
      html += "  <td colspan=2 align=center>n/a</td>\n";
    } else {
      html += "  <td align=right x:num>" + std::to_string(100 * (i + 1)) + "</td><td x:num>" +
              std::to_string(i * 7 - 3) + "</td>\n";
    }
    if (i == 0) html += "  <td rowspan=2>first<br>second line&nbsp;</td>\n";
    if (i == 2) html += "  <td><table><tr><td>in</td><td>ner</td></tr></table></td>\n";
    html += "</tr>\n";
  }
  return html + "</tbody></table>\n</body></html>\n";
}

TEST_F(HtmlTableTest, SpreadsheetStyleTable) {
  // The caption " Sales &amp; Costs " matches "sales & costs", so entities, outer blanks and case
  // do not matter. Q1 becomes String because of "n/a", while Q2 stays Integer because its spanned
  // cell is null. The rowspan text is not repeated into row 1's Note, <br> turns into CR LF,
  // &nbsp; into a UTF-8 no-break space, and the nested table's cells are joined into "inner".
  auto data = Open("sheet.html", SpreadsheetHtml(), "sales & costs");
  EXPECT_EQ(FieldSignature(*data),
            (std::vector<std::string>{"Region:String", "Q1:String", "Q2:Integer", "Note:String"}));
  EXPECT_EQ(RowTexts(*data, true), (std::vector<std::vector<std::string>>{
                                       {"North", "100", "-3", "first\r\nsecond line\xC2\xA0"},
                                       {"S\xC3\xBC"
                                        "d",
                                        "n/a", "<null>", "<null>"},
                                       {"East <new>", "300", "11", "inner"}}));
  // "Other" has only a header row, which gives one field named after its cell and no records.
  auto other = Open("sheet.html", SpreadsheetHtml(), "Other");
  EXPECT_EQ(FieldSignature(*other), (std::vector<std::string>{"not this one:String"}));
  EXPECT_EQ(other->RecordCount(), 0);
  auto firstTable = Open("sheet.html", SpreadsheetHtml());
  EXPECT_EQ(firstTable->FieldCount(), 1);
}

// The empty second header cell and the column past the header get the positional names F2 and F3.
// The short row is padded with nulls, and the empty last <tr> yields no record.
TEST_F(HtmlTableTest, HeaderlessAndRaggedRows) {
  auto data = Open("r.htm",
                   "<table><tr><td>A</td><td></td></tr><tr><td>1</td></tr>"
                   "<tr><td>2</td><td>x</td><td>extra</td></tr><tr></tr></table>");
  EXPECT_EQ(FieldSignature(*data),
            (std::vector<std::string>{"A:Integer", "F2:String", "F3:String"}));
  EXPECT_EQ(RowTexts(*data, true), (std::vector<std::vector<std::string>>{{"1", "<null>", "<null>"},
                                                                          {"2", "x", "extra"}}));
}

TEST_F(HtmlTableTest, NoTableIsAnError) {
  // Both messages begin with the file's path; for a file that does not exist, the rest is the
  // system's text for the failed open.
  EXPECT_EQ(ErrorOf([&] { Open("n.htm", "<html><body><p>Hello</p></body></html>"); }),
            dir.File("n.htm") + ": no table in this file");
  EXPECT_EQ(ErrorOf([&] {
              THtmlTableDataSet data;
              data.SetFileName(dir.File("missing.htm"));
              data.Open();
            }),
            dir.File("missing.htm") + ": No such file or directory");
}

}  // namespace
}  // namespace orvane::test
