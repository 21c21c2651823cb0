#pragma once
// XML export: data packets (the XML form of client-dataset files) and simple XML.
//
// Data packet (TExportToBXML), UTF-8 without byte-order mark, "\r\n" after every line:
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
//   <DATAPACKET Version="2.0">
//     <METADATA>
//       <FIELDS>
//         <FIELD attrname="NAME" fieldtype="string" WIDTH="20"/>     one per exportable field
//       </FIELDS>
//       <PARAMS LCID="1033"/>                                        TExportSettings::Lcid
//     </METADATA>
//     <ROWDATA>
//       <ROW NAME="Smith" QTY="42"/>                                 one per record
//     </ROWDATA>
//   </DATAPACKET>
// fieldtype by field type: ftString/ftWideString "string" WIDTH=size; ftSmallint, ftInteger,
// ftWord "i4"; ftAutoInc "i4" SUBTYPE="Autoinc"; ftBoolean "boolean"; ftFloat, ftBCD "r8";
// ftCurrency "r8" SUBTYPE="Money"; ftDate "date"; ftTime "time"; ftDateTime "datetime";
// ftMemo, ftWideMemo "bin.hex" SUBTYPE="Text" WIDTH = the length of the memo in the record
// current when the header is written, at least 80; ftBlob "bin.hex" SUBTYPE="Binary" (the
// values in base64, as client datasets write binary fields); others "string" WIDTH = size, at
// least 16. Binary fields are written by the XML writers only (XmlExportableFields).
// Then required="true" and readonly="true" for required and read-only fields.
//
// Simple XML (TExportToSXML), UTF-8 with byte-order mark EF BB BF:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <ROWDATA>
//     <ROW>
//       <NAME>Smith</NAME>                                         one per non-empty value
//     </ROW>
//   </ROWDATA>
//
// Element and attribute names are the field names made valid XML names (XmlNames in
// export_values.h: "Unit Price" -> Unit_Price, "1st" -> _1st), also in the FIELD attrname,
// so that readers match the row attributes to their fields.
//
// Values (export_values.h, Xml style): Booleans TRUE/FALSE, dates "yyyy-mm-ddThh:nn:ss",
// numbers with '.'; an empty value is left out (no attribute, no element). & < > are written
// as entities, and in attributes " and line breaks too, so that XML readers get back exactly
// the exported text.
//
// Appending: the file must end with the closing lines the writer writes ("  </ROWDATA>" and
// "</DATAPACKET>", or "</ROWDATA>"); the new rows go in their place and the closing lines are
// written again. No header is written when appending.
//
// Construction raises "Data Set is not assigned", "Data Set is not active", "File Name to
// write is missing" or the file's open error; Run raises "Error of Export:\r\n<reason>",
// leaving the file as written so far. A cancelled walk still writes the closing lines.
//
// The six virtual operations, in this order, are what a descendant changes to write another
// XML form: WriteText, WriteHeader, WriteFooter, BeginRow, EndRow, WriteValue.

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

class TExportToBXML {
 public:
  // fileName gets ".XML" when it has no extension.
  TExportToBXML(TDataSet* dataSet, TProgressSink* progress, bool append, std::string_view fileName,
                const TExportSettings& settings, std::string_view sourceCharSet = {});
  virtual ~TExportToBXML();
  TExportToBXML(const TExportToBXML&) = delete;
  TExportToBXML& operator=(const TExportToBXML&) = delete;

  int Run(const TBookmarkList* selection);

  const std::string& FileName() const { return FFileName; }
  bool Cancelled() const { return FCancelled; }

 protected:
  // A writer whose appended files end with closingLines.
  TExportToBXML(TDataSet* dataSet, TProgressSink* progress, bool append, std::string_view fileName,
                const TExportSettings& settings, std::string_view sourceCharSet,
                std::string_view closingLines);

  virtual void WriteText(std::string_view text);
  virtual void WriteHeader();
  virtual void WriteFooter();
  // isHeaderRow: the row of field names before the records (both forms write nothing).
  virtual void BeginRow(bool isHeaderRow);
  virtual void EndRow(bool isHeaderRow);
  // field == nullptr: a field name of the header row; text: the unescaped value text.
  virtual void WriteValue(const TField* field, std::string_view text);

  void WriteLine(std::string_view text);

  TDataSet& DataSet() const { return FDataSet; }
  const TExportSettings& Settings() const { return FSettings; }
  const std::vector<TField*>& Fields() const { return FFields; }
  // The field's name as an XML name (XmlNames, export_values.h).
  const std::string& XmlNameOf(const TField* field) const;
  TExportFile& File() const { return *FFile; }

 private:
  TDataSet& FDataSet;
  TProgressSink* FProgress;
  TExportSettings FSettings;
  std::string FFileName;
  std::vector<TField*> FFields;
  std::vector<std::string> FXmlNames;  // by field index; "" for fields not written
  std::unique_ptr<TExportFile> FFile;
  bool FAppend;
  bool FUtf8Memos;
  bool FCancelled = false;
};

class TExportToSXML : public TExportToBXML {
 public:
  TExportToSXML(TDataSet* dataSet, TProgressSink* progress, bool append, std::string_view fileName,
                const TExportSettings& settings, std::string_view sourceCharSet = {});

 protected:
  void WriteHeader() override;
  void WriteFooter() override;
  void BeginRow(bool isHeaderRow) override;
  void EndRow(bool isHeaderRow) override;
  void WriteValue(const TField* field, std::string_view text) override;
};

// The two exports by file name; fileName receives the name actually written. The data-packet
// export does not decode memos (options.SourceCharSet is not used).
TExportResult ExportToDataPacketXml(TDataSet* dataSet, std::string& fileName,
                                    const TExportOptions& options);
TExportResult ExportToSimpleXml(TDataSet* dataSet, std::string& fileName,
                                const TExportOptions& options);

}  // namespace orvane
