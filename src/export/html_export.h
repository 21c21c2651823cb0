#pragma once
// HTML export: one HTML table per file.
//
// File layout (UTF-16 little-endian with byte-order mark; "\r\n" ends every line):
//   <HTML>
//   <HEAD>
//   <META content="charset=Unicode">
//   <TITLE>orders.htm</TITLE>            the file part of the name given, before a default
//   </HEAD>                              extension was added
//   <BODY>
//   <TABLE BORDER>
//   <CAPTION>orders</CAPTION>            the title without its extension
//   <TR>
//   <TH>NAME</TH>                        one per exportable field
//   </TR>
//   <TR>                                 one row per record, one cell per exportable field:
//   <TD ALIGN=LEFT>Smith</TD>            strings, memos
//   <TD ALIGN=RIGHT>42</TD>              numbers, dates, times, Booleans (1/0)
//   </TR>
//   </TABLE>
//   </BODY>
//   </HTML>
// Names, the title and values have & < > written as entities, so that browsers and HTML
// parsers read back the text that was exported; nothing else is changed (value texts:
// export_values.h).
//
// Appending: the file must end with the three closing lines (56 bytes); the new rows are
// written in their place, after an empty "<TR></TR>" row where a new file has its names, and
// the closing lines follow again. Every run, appending or not, describes the file in
// SCHEMA.INI with the format "HTML" and no name line.
//
// Construction raises "Data Set is not assigned", "Data Set is not active", "File Name to
// write is missing" or the file's open error; Run raises "Error of Export:\r\n<reason>",
// leaving the file as written so far. A cancelled walk still writes the closing lines.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_file.h"
#include "export/export_settings.h"

namespace orvane {

class TBookmarkList;
class TDataSet;
class TField;
class TProgressSink;

class TExportToHTML {
 public:
  // fileName gets ".HTM" when it has no extension.
  TExportToHTML(TDataSet* dataSet, TProgressSink* progress, bool append, std::string_view fileName,
                const TExportSettings& settings, std::string_view sourceCharSet = {});

  int Run(const TBookmarkList* selection);

  const std::string& FileName() const { return FFileName; }
  const std::string& Title() const { return FTitle; }
  bool Cancelled() const { return FCancelled; }

 private:
  void WriteLine(std::string_view text) const;
  void WriteHeader();
  void WriteColumnRow();
  void WriteRecord();

  TDataSet& FDataSet;
  TProgressSink* FProgress;
  TExportSettings FSettings;
  std::string FFileName;
  std::string FTitle;
  std::vector<TField*> FFields;
  std::unique_ptr<TExportFile> FFile;
  bool FAppend;
  bool FUtf8Memos;
  bool FCancelled = false;
};

// Writes dataSet as an HTML table; fileName receives the name actually written.
TExportResult ExportToHtml(TDataSet* dataSet, std::string& fileName, const TExportOptions& options);

}  // namespace orvane
