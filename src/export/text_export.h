#pragma once
// Delimited text export: CSV and TAB files.
//
// File layout (UTF-16 little-endian; "\r\n" ends every line):
//   FF FE                      byte-order mark (new files only)
//   "NAME","QTY","NOTE"\r\n    the exportable fields' names, always in double quotes
//   "Smith",42,"a ""b"""\r\n   one line per record
// Values are separated by the delimiter: TAB for TAB files, the "Delimiter" setting for CSV.
// String and memo values are enclosed in double quotes, a double quote inside them doubled,
// the form text drivers and spreadsheet programs read back; delimiters and line breaks inside
// quotes are written as they are. With the "NoDoubleQuotes" setting values are written bare.
// Numbers, Booleans (1/0) and dates are never quoted (value texts: export_values.h).
//
// A new file is described in SCHEMA.INI beside it (schema_ini.h): character set "Unicode",
// format "TabDelimited", "CSVDelimited" (delimiter ',') or "Delimited(<delimiter>)".
// Appending adds lines at the end of an existing file: no byte-order mark, no name line, and
// SCHEMA.INI is left as it is.
//
// TExportToText states: constructed (file open) -> Run once. Construction raises
// EDatabaseError "Data Set is not assigned", "Data Set is not active", "File Name to write is
// missing" or the file's open error. Run raises "Error of Export:\r\n<reason>" and leaves the
// file as written so far; a cancelled walk leaves a complete file of the records written.

#include <memory>
#include <string>
#include <string_view>

#include "export/export_file.h"
#include "export/export_settings.h"

namespace orvane {

class TBookmarkList;
class TDataSet;
class TProgressSink;

class TExportToText {
 public:
  // fileName gets ".TAB" or ".CSV" when it has no extension.
  TExportToText(TDataSet* dataSet, TProgressSink* progress, bool append, bool tab,
                std::string_view fileName, const TExportSettings& settings,
                std::string_view sourceCharSet = {});

  // Writes the file; answers the number of records written.
  int Run(const TBookmarkList* selection);

  const std::string& FileName() const { return FFileName; }
  const std::string& FormatName() const { return FFormatName; }
  bool Cancelled() const { return FCancelled; }

 private:
  void WriteHeader();

  TDataSet& FDataSet;
  TProgressSink* FProgress;
  TExportSettings FSettings;
  std::string FFileName;
  std::string FFormatName;
  std::string FDelimiter;  // UTF-8
  std::unique_ptr<TExportFile> FFile;
  bool FAppend;
  bool FUtf8Memos;
  bool FCancelled = false;
};

// Writes dataSet as CSV (tab false) or TAB; fileName receives the name actually written.
TExportResult ExportToText(TDataSet* dataSet, std::string& fileName, bool tab,
                           const TExportOptions& options);

}  // namespace orvane
