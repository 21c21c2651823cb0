#pragma once
// ADO XML export: a dataset as a recordset persisted in ADO's XML format, the form ADO's
// Recordset.Save writes and the program's ADO XML reader (sources/ado_xml.h) reads back.
//
// File layout (UTF-8 without byte-order mark, "\r\n" after every line):
//   <xml xmlns:s="uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"
//     xmlns:dt="uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"
//     xmlns:rs="urn:schemas-microsoft-com:rowset" xmlns:z="#RowsetSchema">
//   <s:Schema id="RowsetSchema">
//     <s:ElementType name="row" content="eltOnly">
//       <s:AttributeType name="NAME" rs:number="1" rs:nullable="true">   one per exportable
//         <s:datatype dt:type="string" dt:maxLength="20"/>              field; rs:name gives
//       </s:AttributeType>                                              the field name when
//       <s:extends type="rs:rowbase"/>                                  its XML name differs
//     </s:ElementType>
//   </s:Schema>
//   <rs:data>
//     <z:row NAME="Smith" QTY="42"/>            one per record; empty values are left out
//   </rs:data>
//   </xml>
// dt:type by field type: ftString/ftWideString "string" dt:maxLength=size; memos "string"
// rs:long="true"; ftSmallint "i2"; ftInteger, ftWord, ftAutoInc "i4"; ftFloat "float";
// ftBCD "number"; ftCurrency "number" rs:dbtype="currency"; ftBoolean "boolean"; ftDate
// "date"; ftTime "time"; ftDateTime "dateTime"; ftBlob "bin.base64" (values in base64);
// others "string".
// Values as in the data packet (xml_export.h), dates of "date" columns without their time.
// Appending replaces the closing lines ("</rs:data>", "</xml>") as the other XML writers do.
// Errors as TExportToBXML raises them.

#include "export/xml_export.h"

namespace orvane {

class TExportToAdoXml : public TExportToBXML {
 public:
  TExportToAdoXml(TDataSet* dataSet, TProgressSink* progress, bool append,
                  std::string_view fileName, const TExportSettings& settings);

 protected:
  void WriteHeader() override;
  void WriteFooter() override;
  void BeginRow(bool isHeaderRow) override;
  void EndRow(bool isHeaderRow) override;
  void WriteValue(const TField* field, std::string_view text) override;
};

// fileName receives the name written (".XML" added to a name without extension).
TExportResult ExportToAdoXml(TDataSet* dataSet, std::string& fileName,
                             const TExportOptions& options);

}  // namespace orvane
