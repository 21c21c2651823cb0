#pragma once
// TAdoXmlDataSet: a recordset persisted as XML by ADO as a read-only dataset.
//
// Layout (prefixes as ADO writes them; the reader matches local names):
//   <xml xmlns:s="uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"
//        xmlns:dt="uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"
//        xmlns:rs="urn:schemas-microsoft-com:rowset" xmlns:z="#RowsetSchema">
//   <s:Schema id="RowsetSchema">
//     <s:ElementType name="row" content="eltOnly">
//       <s:AttributeType name="c1" rs:name="Full Name" rs:number="1">  one per column;
//         <s:datatype dt:type="string" dt:maxLength="50"/>             rs:name, when present,
//       </s:AttributeType>                                             is the column's name
//       <s:extends type="rs:rowbase"/>
//     </s:ElementType>
//   </s:Schema>
//   <rs:data>
//     <z:row c1="Smith"/>                   attributes by the AttributeType name; missing: null
//     <rs:insert><z:row .../></rs:insert>   rows added in a batch: shown
//     <rs:update><rs:original><z:row/></rs:original><z:row/></rs:update>   the new values shown
//     <rs:delete><z:row .../></rs:delete>   rows deleted in a batch: left out
//   </rs:data>
//   </xml>
// dt:type (with rs:dbtype) and the fields it gives:
//   string, char, uuid             ftString, dt:maxLength (rs:long="true": ftMemo)
//   i1 i2 ui1 ui2                  ftSmallint      int i4 ui4 i8 ui8       ftInteger
//   r4 r8 float                    ftFloat         number, fixed.14.4      ftBCD (rs:dbtype
//                                                  "currency" or fixed.14.4: ftCurrency)
//   boolean                        ftBoolean       date ftDate, time ftTime, dateTime
//                                                  dateTime.tz ftDateTime
//   bin.hex, bin.base64            ftBlob (bin.base64 values decoded to their bytes)
// A column whose datatype is missing is a string. Values as xml_stream.h reads them.
//
// Failures raise EDatabaseError: the XML parser's errors with their line; "<file>: line <n>:
// the column 'X' has the unknown type 'y'"; "<file>: no ADO recordset schema in this file";
// a z:row attribute that names no column; a value that does not fit its field when read.

#include <string>
#include <unordered_map>
#include <vector>

#include "sources/stored_rows.h"

namespace orvane {

class TXmlStream;

class TAdoXmlDataSet : public TStoredRowsDataSet {
 public:
  TAdoXmlDataSet() = default;
  ~TAdoXmlDataSet() override;

 protected:
  void OpenSource() override;
  void CloseSource() noexcept override;
  bool ConvertCell(size_t column, std::string_view text, TValue& value,
                   std::string& reason) override;

 private:
  struct TColumn {
    std::string Attribute;  // the name in z:row
    std::string Name;       // the field's name
    TFieldType Type = TFieldType::ftString;
    int Size = 0;
    bool Base64 = false;  // a bin.base64 column: the values are the bytes in base64
  };
  void ReadDataType(TXmlStream& xml, TColumn& column);
  void ReadDataRow(TXmlStream& xml);
  void DefineFields();

  std::vector<TColumn> FColumns;
  std::vector<TFieldType> FTypes;
  std::vector<bool> FBase64;
  std::unordered_map<std::string, size_t> FByAttribute;
};

}  // namespace orvane
