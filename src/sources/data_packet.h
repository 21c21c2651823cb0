#pragma once
// TDataPacketDataSet: an XML data packet (the XML form of client-dataset files, .XML or .CDS)
// as a read-only dataset.
//
// Layout (attribute values XML-escaped; names as written by the packet's writer):
//   <DATAPACKET Version="2.0">
//     <METADATA>
//       <FIELDS>
//         <FIELD attrname="NAME" fieldtype="string" WIDTH="20"/>   one per column, in order
//       </FIELDS>
//       <PARAMS .../>                                             ignored (CHANGE_LOG, LCID)
//     </METADATA>
//     <ROWDATA>
//       <ROW NAME="Smith" QTY="42"/>              a missing attribute is a null value
//       <ROW RowState="4" .../>                   rows of the change log carry RowState
//     </ROWDATA>
//   </DATAPACKET>
// fieldtype and the fields it gives:
//   string                    ftString, WIDTH characters     string.uni   ftWideString
//   i1 i2 ui1 ui2             ftSmallint                     i4 ui4 i8 ui8 ftInteger
//                                                            (SUBTYPE="Autoinc": ftAutoInc)
//   r8                        ftFloat (SUBTYPE="Money": ftCurrency)
//   fixed fixedFMT            ftBCD, DECIMALS places         boolean      ftBoolean
//   date                      ftDate   time  ftTime          datetime dateTime SQLdateTime
//                                                            ftDateTime
//   bin.hex                   SUBTYPE Text: ftMemo; WideText: ftWideMemo; otherwise ftBlob,
//                             whose values are the bytes in base64
// Values: numbers with '.', Booleans TRUE/FALSE, dates "yyyymmdd" or "yyyy-mm-dd", date-times
// with "T" and "hh:nn:ss" or the packed "hh:nn:ssfff" (xml_stream.h).
//
// Change log: RowState is a set of bits: 1 original values of a row modified later, 2 deleted,
// 4 inserted, 8 modified values. A deleted row is left out; an original row is replaced by the
// modification that follows it (whose attributes are only the changed fields), so the dataset
// shows the rows as they are after the logged changes.
//
// The file is read once with the streaming reader (xml_stream.h) into a row store.
// Failures raise EDatabaseError: the XML parser's errors with their line; "<file>: line <n>:
// the field 'X' has the unknown type 'y'"; "<file>: no DATAPACKET in this file"; a ROW
// attribute that names no field; "<file>: binary client data sets are not supported; save
// the file as XML" for a .CDS in the binary form; a value that does not fit its field when its
// record is read (stored_rows.h).

#include <string>
#include <unordered_map>
#include <vector>

#include "sources/stored_rows.h"

namespace orvane {

class TXmlStream;

class TDataPacketDataSet : public TStoredRowsDataSet {
 public:
  TDataPacketDataSet() = default;
  ~TDataPacketDataSet() override;

 protected:
  void OpenSource() override;
  void CloseSource() noexcept override;
  bool ConvertCell(size_t column, std::string_view text, TValue& value,
                   std::string& reason) override;

 private:
  void ReadField(TXmlStream& xml);
  void ReadPacketRow(TXmlStream& xml);
  void FlushOriginal();

  std::vector<TFieldType> FTypes;
  std::unordered_map<std::string, size_t> FColumns;  // attrname -> column
  std::vector<std::string> FOriginal;                // a pending original row (RowState 1)
  std::vector<bool> FOriginalSet;
  bool FHasOriginal = false;
};

// Whether the file begins like a binary client data set (no '<' in its first bytes, after a
// byte-order mark and blanks).
bool IsBinaryClientDataSet(const std::string& fileName);

}  // namespace orvane
