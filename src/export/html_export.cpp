/*
 * Writes a dataset as one HTML table, either starting a new file or inserting rows before the
 * closing lines of an existing one. The constructor settles the file name and opens the file. Run
 * then picks the fields and writes the head (new files only), the heading row, one row per walked
 * record and the closing lines. Finally it describes the file in SCHEMA.INI. ExportToHtml wraps
 * construction and Run for callers.
 */
#include "export/html_export.h"

#include <exception>

#include "dataset/dataset.h"
#include "dataset/record_walk.h"
#include "export/export_values.h"
#include "export/schema_ini.h"

namespace orvane {
namespace {

constexpr std::string_view kClosingLines = "</TABLE>\r\n</BODY>\r\n</HTML>\r\n";

std::string_view WithoutExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace

TExportToHTML::TExportToHTML(TDataSet* dataSet, TProgressSink* progress, bool append,
                             std::string_view fileName, const TExportSettings& settings,
                             std::string_view sourceCharSet)
    : FDataSet(CheckExportDataSet(dataSet)),
      FProgress(progress),
      FSettings(settings),
      FAppend(append),
      FUtf8Memos(IsUtf8CharSet(sourceCharSet)) {
  // The title comes from the name without its folder and before the default extension is added:
  // "/data/orders" gives title "orders" and file "/data/orders.HTM".
  const std::string trimmed = ExportFileName(fileName, "");
  FTitle = FileNamePart(trimmed);
  FFileName = ExportFileName(trimmed, ".HTM");
  if (FFileName.empty()) DatabaseError(ExportTexts().NoName);
  if (append) {
    // Appending hands the file the closing lines as UTF-16 bytes (28 characters, 56 bytes), so the
    // new rows go before them.
    FFile = std::make_unique<TExportFile>(FFileName, TExportFileMode::AppendBefore,
                                          Utf16Le(kClosingLines), FSettings.Encoding);
  } else {
    FFile = std::make_unique<TExportFile>(FFileName, TExportFileMode::Create, std::string_view(),
                                          FSettings.Encoding);
  }
}

void TExportToHTML::WriteLine(std::string_view text) const {
  FFile->WriteUtf16(text);
  FFile->WriteUtf16("\r\n");
}

void TExportToHTML::WriteHeader() {
  // The UTF-16 little-endian byte-order mark, written raw ahead of the first line.
  FFile->Write("\xFF\xFE");
  WriteLine("<HTML>");
  WriteLine("<HEAD>");
  WriteLine(FSettings.Encoding == TTextEncoding::Utf8 ? "<META content=\"charset=utf-8\">"
                                                      : "<META content=\"charset=Unicode\">");
  WriteLine("<TITLE>" + HtmlEscape(FTitle) + "</TITLE>");
  WriteLine("</HEAD>");
  WriteLine("<BODY>");
  WriteLine("<TABLE BORDER>");
  WriteLine("<CAPTION>" + HtmlEscape(WithoutExtension(FTitle)) + "</CAPTION>");
}

void TExportToHTML::WriteColumnRow() {
  WriteLine("<TR>");
  // Appended runs write an empty heading row, because the names are already in the file.
  if (!FAppend)
    for (const TField* field : FFields)
      WriteLine("<TH>" + HtmlEscape(field->FieldName()) + "</TH>");
  WriteLine("</TR>");
}

void TExportToHTML::WriteRecord() {
  WriteLine("<TR>");
  // One cell string is reused across fields so it keeps its buffer.
  std::string cell;
  for (const TField* field : FFields) {
    const TExportValue value =
        ExportValueText(*field, TExportValueStyle::Text, FSettings, FUtf8Memos);
    cell = IsNumericLikeField(*field) ? "<TD ALIGN=RIGHT>" : "<TD ALIGN=LEFT>";
    cell += HtmlEscape(value.Text);
    cell += "</TD>";
    WriteLine(cell);
  }
  WriteLine("</TR>");
}

int TExportToHTML::Run(const TBookmarkList* selection) {
  int rows = 0;
  try {
    FFields = ExportableFields(FDataSet);
    if (!FAppend) WriteHeader();
    WriteColumnRow();
    {
      TRecordWalk walk(FDataSet, selection, FProgress);
      rows = walk.Run([this] {
        WriteRecord();
        return true;
      });
      // Read while the walk still exists; the closing lines below are written even after a cancel.
      FCancelled = walk.Cancelled();
    }
    FFile->WriteUtf16(kClosingLines);
    FFile->Close();
    WriteSchemaIni(FFileName, "HTML", SchemaCharacterSet(FSettings.Encoding), &FDataSet, false,
                   FSettings);
  } catch (const std::exception& e) {
    // Every failure of the run reaches the user as an export error with its reason.
    RaiseExportError(e.what());
  }
  return rows;
}

TExportResult ExportToHtml(TDataSet* dataSet, std::string& fileName,
                           const TExportOptions& options) {
  TExportToHTML writer(dataSet, options.Progress, options.Append, fileName, options.Settings,
                       options.SourceCharSet);
  // The name is handed back before Run, so the caller has it even when Run raises.
  fileName = writer.FileName();
  TExportResult result;
  result.Rows = writer.Run(options.Selection);
  result.Cancelled = writer.Cancelled();
  return result;
}

}  // namespace orvane
