// HTML export: exact bytes, append, cancel, and reading the table back with libxml2's HTML
// parser.

#include "export/html_export.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <functional>

#include "export_fixture.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

// Checks HTML export byte for byte against text built by Head, NumberedRows and kClosing, and by
// reading the table back with libxml2's HTML parser. Each file starts with the FF FE byte-order
// mark and holds UTF-16LE text with CR LF line ends; ReadHtml checks the mark and returns the rest
// as UTF-8. The fixture sets the engine locale, code page 1252 and PlainSettings before each test.
// The cases cover the extension added to a bare name, title and caption, appending inside the
// closing lines, refusing to append to a file without them, and cancelling.
const std::string kClosing = "</TABLE>\r\n</BODY>\r\n</HTML>\r\n";

// The title takes the name as given and the caption the name without its extension, as the
// report.htm case shows.
std::string Head(const std::string& title, const std::string& caption) {
  return "<HTML>\r\n<HEAD>\r\n<META content=\"charset=Unicode\">\r\n<TITLE>" + title +
         "</TITLE>\r\n</HEAD>\r\n<BODY>\r\n<TABLE BORDER>\r\n<CAPTION>" + caption +
         "</CAPTION>\r\n";
}

// Both ends are included: (1, 2) gives the rows r1 with 1 and r2 with 2, the name left-aligned and
// the quantity right.
std::string NumberedRows(int from, int to) {
  std::string rows;
  for (int i = from; i <= to; ++i)
    rows += "<TR>\r\n<TD ALIGN=LEFT>r" + std::to_string(i) + "</TD>\r\n<TD ALIGN=RIGHT>" +
            std::to_string(i) + "</TD>\r\n</TR>\r\n";
  return rows;
}

const std::string kNumberedNames = "<TR>\r\n<TH>NAME</TH>\r\n<TH>QTY</TH>\r\n</TR>\r\n";

std::string ReadHtml(const std::string& path) {
  const std::string bytes = ReadFileText(path);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  return Utf8FromUtf16(bytes.substr(2));
}

// The text of every TH and TD cell, row by row, as libxml2's HTML parser reads the file.
std::vector<std::vector<std::string>> ParsedCells(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  // Reads the bytes as UTF-16LE; HTML_PARSE_NONET keeps the parser from fetching anything over the
  // network.
  htmlDocPtr doc = htmlReadFile(path.c_str(), "UTF-16LE", HTML_PARSE_NONET);
  if (doc == nullptr) {
    ADD_FAILURE() << "libxml2 cannot parse " << path;
    return rows;
  }
  std::vector<xmlNodePtr> trs;
  // Depth-first, in document order.
  std::function<void(xmlNodePtr)> visit = [&](xmlNodePtr node) {
    for (; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      // Compared without regard to case, since the export writes TR in capitals; TR elements
      // nested deeper are collected too.
      if (xmlStrcasecmp(node->name, BAD_CAST "tr") == 0) trs.push_back(node);
      visit(node->children);
    }
  };
  visit(xmlDocGetRootElement(doc));
  for (xmlNodePtr tr : trs) {
    std::vector<std::string> cells;
    for (xmlNodePtr cell = tr->children; cell != nullptr; cell = cell->next) {
      if (cell->type != XML_ELEMENT_NODE) continue;
      // xmlNodeGetContent returns the cell's text with entities decoded, so &lt; reads back as <;
      // the caller owns it and frees it with xmlFree.
      xmlChar* text = xmlNodeGetContent(cell);
      cells.emplace_back(reinterpret_cast<const char*>(text));
      xmlFree(text);
    }
    rows.push_back(std::move(cells));
  }
  xmlFreeDoc(doc);
  return rows;
}

class HtmlExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLocale() = TxbLocale();
    SetAnsiCodePage(1252);
    options.Settings = PlainSettings();
  }
  EngineSettingsGuard guard;
  TempDir dir;
  TExportOptions options;
};

// The name has no extension, so the export adds .HTM and writes the final name back into fileName.
TEST_F(HtmlExportTest, TypedFixtureBytes) {
  auto data = MakeTypedDataSet();
  std::string fileName = dir.File("typed");
  EXPECT_EQ(ExportToHtml(data.get(), fileName, options).Rows, 3);
  EXPECT_EQ(fileName, dir.File("typed.HTM"));
  const std::vector<std::vector<std::string>> rows = TypedTextRows();
  std::string expected = Head("typed", "typed") + "<TR>\r\n";
  for (const std::string& name : rows[0]) expected += "<TH>" + name + "</TH>\r\n";
  expected += "</TR>\r\n";
  // Strings and memos left, the rest right; & < > as entities.
  const char* align = "LLRRRRRRRRRRRLL";
  // Only &, < and > become entities, so the quote in the first cell stays as it is and the memo's
  // &amp; is escaped again to &amp;amp;.
  const std::vector<std::string> third = {"say \"hi\"", "a,b;c\td",
                                          "-1",         "",
                                          "",           "3",
                                          "-0.25",      "",
                                          "0.00",       "0",
                                          "31.12.1999", "",
                                          "01.01.2000", "&lt;b&gt;&amp;amp;&lt;/b&gt; &gt; x",
                                          rows[3][14]};
  for (size_t r = 1; r <= 3; ++r) {
    expected += "<TR>\r\n";
    for (size_t c = 0; c < 15; ++c)
      expected += std::string("<TD ALIGN=") + (align[c] == 'L' ? "LEFT>" : "RIGHT>") +
                  (r == 3 ? third[c] : rows[r][c]) + "</TD>\r\n";
    expected += "</TR>\r\n";
  }
  EXPECT_EQ(ReadHtml(fileName), expected + kClosing);
  EXPECT_EQ(Utf16FromUtf8(expected + kClosing), ReadFileText(fileName).substr(2));
  // The HTML file gets its own SCHEMA.INI section with ColNameHeader=False although a name row is
  // written; only the part before Col2 is pinned.
  const std::string schema = ReadFileText(dir.File("SCHEMA.INI"));
  EXPECT_EQ(schema.substr(0, schema.find("Col2=")),
            "[typed.HTM]\r\nColNameHeader=False\r\nCharacterSet=Unicode\r\nFormat=HTML\r\n"
            "DecimalSymbol=.\r\nMaxScanRows=64\r\nCol1=S Text Width 10\r\n");
}

TEST_F(HtmlExportTest, LibxmlReadsTheCellsBack) {
  auto data = MakeTypedDataSet();
  std::string fileName = dir.File("typed.html");
  ExportToHtml(data.get(), fileName, options);
  // With entities decoded by the parser, the cells equal TypedTextRows exactly, name row included.
  EXPECT_EQ(ParsedCells(fileName), TypedTextRows());
}

TEST_F(HtmlExportTest, TitleAndCaptionFollowTheNameGiven) {
  auto data = MakeNumberedDataSet(1);
  std::string fileName = dir.File("report.htm");
  ExportToHtml(data.get(), fileName, options);
  EXPECT_EQ(ReadHtml(fileName).substr(0, Head("report.htm", "report").size()),
            Head("report.htm", "report"));
}

// The appended rows follow an empty TR row and come before the closing lines, with no second name
// row; Rows counts only the 3 appended, and the parser sees 1 + 2 + 1 + 3 = 7 rows.
TEST_F(HtmlExportTest, AppendAddsRowsInsideTheSameTable) {
  auto data = MakeNumberedDataSet(2);
  std::string fileName = dir.File("n.htm");
  ExportToHtml(data.get(), fileName, options);
  auto more = MakeNumberedDataSet(3);
  options.Append = true;
  EXPECT_EQ(ExportToHtml(more.get(), fileName, options).Rows, 3);
  EXPECT_EQ(ReadHtml(fileName), Head("n.htm", "n") + kNumberedNames + NumberedRows(1, 2) +
                                    "<TR>\r\n</TR>\r\n" + NumberedRows(1, 3) + kClosing);
  const auto cells = ParsedCells(fileName);
  ASSERT_EQ(cells.size(), 7u);
  EXPECT_EQ(cells[6], (std::vector<std::string>{"r3", "3"}));
}

TEST_F(HtmlExportTest, AppendRefusesAFileWithoutTheClosingLines) {
  const std::string fileName = dir.File("other.htm");
  // A mark followed by <p> in UTF-16LE; the length is given because the text holds NUL bytes.
  const std::string foreign("\xFF\xFE<\0p\0>\0", 8);
  WriteFileText(fileName, foreign);
  auto data = MakeNumberedDataSet(1);
  options.Append = true;
  std::string name = fileName;
  try {
    ExportToHtml(data.get(), name, options);
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot append to \"" + fileName +
                                         "\": the file does not end as this export ends its files");
  }
  EXPECT_EQ(ReadFileText(fileName), foreign);
}

TEST_F(HtmlExportTest, CancelledExportStillClosesTheTable) {
  auto data = MakeNumberedDataSet(4);
  TRecordingSink sink;
  // Esc comes at the second poll and is answered Yes, so one row is written before the closing
  // lines.
  sink.EscAtPoll = {2};
  sink.Answers = {true};
  options.Progress = &sink;
  std::string fileName = dir.File("c.htm");
  const TExportResult result = ExportToHtml(data.get(), fileName, options);
  EXPECT_TRUE(result.Cancelled);
  EXPECT_EQ(result.Rows, 1);
  EXPECT_EQ(ReadHtml(fileName),
            Head("c.htm", "c") + kNumberedNames + NumberedRows(1, 1) + kClosing);
}

}  // namespace
}  // namespace orvane::test
