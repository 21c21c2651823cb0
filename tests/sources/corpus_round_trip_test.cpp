// Every table of the compatibility corpus exported to CSV, TAB, HTML and data-packet XML and
// read back by the matching reader: the same records, values and (where the format carries
// them) types. Skipped without the corpus.

#include <gtest/gtest.h>

#include <filesystem>

#include "../export/export_fixture.h"
#include "dataset/unicode_text.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/locale.h"
#include "export/export_values.h"
#include "export/html_export.h"
#include "export/text_export.h"
#include "export/xml_export.h"
#include "sources/data_packet.h"
#include "sources/delimited_text.h"
#include "sources/html_table.h"
#include "sources/source_test_support.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxRecords = 300;  // larger tables add time, not cases

std::string TrimBlanks(std::string text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  size_t b = 0;
  while (b < text.size() && blank(text[b])) ++b;
  return text.substr(b);
}

// HTML carries no types: texts must come back as the export wrote them (HTML keeps no blanks at
// the ends), and cells of guessed number, date and Boolean columns as their texts read.
void ExpectSameHtmlCells(TDataSet& source, TDataSet& readBack) {
  const std::vector<TField*> fields = ExportableFields(source);
  ASSERT_EQ(static_cast<int>(fields.size()), readBack.FieldCount());
  readBack.First();
  for (source.First(); !source.Eof(); source.Next(), readBack.Next()) {
    ASSERT_FALSE(readBack.Eof());
    for (size_t i = 0; i < fields.size(); ++i) {
      const TField& theirs = readBack.Fields(static_cast<int>(i));
      const std::string text = TrimBlanks(
          ExportValueText(*fields[i], TExportValueStyle::Text, PlainSettings(), false).Text);
      if (::testing::Test::HasFailure() || IsBinaryText(text)) continue;
      SCOPED_TRACE(fields[i]->FieldName() + " in record " + std::to_string(source.RecNo()));
      if (theirs.DataType() == TFieldType::ftString || theirs.DataType() == TFieldType::ftMemo) {
        EXPECT_EQ(theirs.AsString(), text);
      } else {
        EXPECT_EQ(theirs.IsNull(), text.empty());
      }
    }
  }
  EXPECT_TRUE(readBack.Eof());
}

std::vector<std::string> CorpusTables() {
  std::vector<std::string> tables;
  const std::string corpus = CorpusDir();
  if (corpus.empty()) return tables;
  std::error_code error;
  for (fs::recursive_directory_iterator it(corpus, error), end; !error && it != end;
       it.increment(error))
    if (it->is_regular_file() && SameText(it->path().extension().string(), ".dbf"))
      tables.push_back(it->path().string());
  std::sort(tables.begin(), tables.end());
  return tables;
}

TEST(CorpusRoundTripTest, EveryExportReadsBack) {
  const std::vector<std::string> tables = CorpusTables();
  if (tables.empty()) GTEST_SKIP() << "the corpus is not there (../shared/corpus or ORVANE_CORPUS)";
  EngineSettingsGuard guard;
  EngineLocale() = TxbLocale();
  int checked = 0;
  for (const std::string& path : tables) {
    TxbTable table;
    table.SetDatabaseName(fs::path(path).parent_path().string());
    table.SetTableName(fs::path(path).filename().string());
    table.SetReadOnly(true);
    try {
      table.Open();
    } catch (const std::exception&) {
      continue;  // damaged, encrypted or not a table: the engine's own tests cover those
    }
    if (table.RecordCount() > kMaxRecords || ExportableFields(table).empty()) continue;
    SCOPED_TRACE(path);
    ++checked;
    TempDir dir;
    TExportOptions options;
    options.Settings = PlainSettings();
    for (const bool tab : {false, true}) {
      std::string fileName = dir.File(tab ? "t.tab" : "t.csv");
      ExportToText(&table, fileName, tab, options);
      TDelimitedTextDataSet text;
      text.SetFileName(fileName);
      text.Open();
      ExpectSameRecords(table, text);
    }
    std::string xmlName = dir.File("t.xml");
    ExportToDataPacketXml(&table, xmlName, options);
    TDataPacketDataSet packet;
    packet.SetFileName(xmlName);
    packet.Open();
    ExpectSameRecords(table, packet, true);  // binary values travel in base64
    std::string htmlName = dir.File("t.htm");
    ExportToHtml(&table, htmlName, options);
    THtmlTableDataSet html;
    html.SetFileName(htmlName);
    html.Open();
    ExpectSameHtmlCells(table, html);
    if (HasFailure()) break;  // one table's report is enough to act on
  }
  EXPECT_GT(checked, 50);
  std::cout << checked << " corpus tables read back\n";
}

}  // namespace
}  // namespace orvane::test
