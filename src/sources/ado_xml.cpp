/*
 * Reads a recordset persisted by ADO as XML into stored rows in a single pass over the XML.
 * AttributeType and datatype elements build FColumns and FByAttribute. The closing Schema tag
 * turns these into field definitions and into the per-column FTypes and FBase64 vectors. z:row
 * elements inside rs:data are stored as raw text by ReadDataRow, and ConvertCell later converts
 * each cell using those vectors. A failure anywhere closes the source before rethrowing, and
 * CloseSource clears every vector and map, so a failed or closed dataset keeps no columns.
 */
#include "sources/ado_xml.h"

#include "dataset/db_types.h"
#include "dataset/unicode_text.h"
#include "sources/xml_stream.h"

namespace orvane {

namespace {

struct TAdoType {
  const char* Name;
  TFieldType Type;
};

// Names are compared exactly, so "dateTime" matches but "datetime" does not.
constexpr TAdoType kAdoTypes[] = {
    {"string", TFieldType::ftString},
    {"char", TFieldType::ftString},
    {"uuid", TFieldType::ftString},
    {"i1", TFieldType::ftSmallint},
    {"i2", TFieldType::ftSmallint},
    {"ui1", TFieldType::ftSmallint},
    {"ui2", TFieldType::ftWord},
    {"int", TFieldType::ftInteger},
    {"i4", TFieldType::ftInteger},
    {"ui4", TFieldType::ftInteger},
    {"i8", TFieldType::ftInteger},
    {"ui8", TFieldType::ftInteger},
    {"r4", TFieldType::ftFloat},
    {"r8", TFieldType::ftFloat},
    {"float", TFieldType::ftFloat},
    {"number", TFieldType::ftBCD},
    {"fixed.14.4", TFieldType::ftCurrency},
    {"boolean", TFieldType::ftBoolean},
    {"date", TFieldType::ftDate},
    {"time", TFieldType::ftTime},
    {"dateTime", TFieldType::ftDateTime},
    {"dateTime.tz", TFieldType::ftDateTime},
    {"bin.hex", TFieldType::ftBlob},
    {"bin.base64", TFieldType::ftBlob},
};

constexpr const char* kRowsetNamespace = "urn:schemas-microsoft-com:rowset";

// A missing, empty or non-digit text gives 0. The guard stops before the value can pass about
// 10^9, so the int never overflows: "123" gives 123 and "12a" gives 0.
int ToCount(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  int value = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9' || value > 100000000) return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

TAdoXmlDataSet::~TAdoXmlDataSet() {
  // Closing in the derived destructor lets this class's CloseSource run while its members still
  // exist; a virtual call made from the base destructor would not reach the override.
  CloseOnDestroy();
}

void TAdoXmlDataSet::ReadDataType(TXmlStream& xml, TColumn& column) {
  // A datatype without dt:type is read as a string.
  const std::string type = xml.Attribute("type").value_or("string");
  const std::string dbType = xml.Attribute("dbtype").value_or("");
  bool known = false;
  for (const TAdoType& entry : kAdoTypes) {
    // The loop has no break, but the names are unique, so at most one entry matches.
    if (type == entry.Name) {
      column.Type = entry.Type;
      known = true;
    }
  }
  if (!known) xml.Fail("the column '" + column.Name + "' has the unknown type '" + type + "'");
  column.Base64 = type == "bin.base64";
  // A number column with rs:dbtype "currency" becomes ftCurrency; fixed.14.4 is already ftCurrency
  // through the table.
  if (column.Type == TFieldType::ftBCD && SameText(dbType, "currency"))
    column.Type = TFieldType::ftCurrency;
  if (column.Type == TFieldType::ftString) {
    column.Size = ToCount(xml.Attribute("maxLength"));
    // For example, maxLength 50 gives ftString of size 50, while a missing maxLength or 10000
    // gives ftMemo with size 0.
    if (xml.Attribute("long").value_or("") == "true" || column.Size > 8192 || column.Size == 0)
      column.Type = TFieldType::ftMemo, column.Size = 0;
    // A uuid column without maxLength stays a string of 38 instead of becoming a memo.
    if (type == "uuid" && column.Size == 0) column.Type = TFieldType::ftString, column.Size = 38;
  } else if (column.Type == TFieldType::ftBCD) {
    // For BCD, Size holds the scale: scale="4" gives 4.
    column.Size = ToCount(xml.Attribute("scale"));
  }
}

void TAdoXmlDataSet::ReadDataRow(TXmlStream& xml) {
  // A row is begun with every column; attributes that a z:row leaves out are never set.
  Rows().BeginRow(FColumns.size());
  xml.ForEachAttribute([&](std::string_view name, std::string_view value) {
    const auto column = FByAttribute.find(std::string(name));
    if (column == FByAttribute.end())
      xml.Fail("the row attribute '" + std::string(name) + "' names no column of the schema");
    Rows().Set(column->second, value);
  });
  Rows().EndRow();
}

void TAdoXmlDataSet::DefineFields() {
  for (const TColumn& column : FColumns) {
    FTypes.push_back(column.Type);
    FBase64.push_back(column.Base64);
    FieldDefs().Add(column.Name, column.Type, column.Size);
  }
}

void TAdoXmlDataSet::OpenSource() {
  try {
    TXmlStream xml(FileName());
    bool schema = false, inSchema = false, inData = false;
    // skipDepth holds the depth of the open rs:delete or rs:original, and the end tag at that same
    // depth clears it; any row at a deeper depth is dropped.
    int skipDepth = -1;  // inside rs:delete or rs:original: rows left out
    while (xml.Read()) {
      const std::string_view name = xml.LocalName();
      if (xml.IsEndElement()) {
        // Field definitions are built once the first Schema closes, before any row is read.
        if (name == "Schema") inSchema = false, DefineFields();
        if (name == "data") inData = false;
        if (xml.Depth() == skipDepth) skipDepth = -1;
        continue;
      }
      if (!xml.IsElement()) continue;
      // Only the first non-empty Schema counts; an empty <Schema/> leaves schema false, so the
      // file is later reported as having none.
      if (name == "Schema" && !schema && !xml.IsEmptyElement()) {
        schema = inSchema = true;
      } else if (inSchema && name == "AttributeType") {
        TColumn column;
        // name="c1" rs:name="Full Name" gives Attribute "c1" and Name "Full Name"; without
        // rs:name, both are "c1".
        column.Attribute = xml.Attribute("name", "").value_or("");
        column.Name = xml.Attribute("name", kRowsetNamespace).value_or(column.Attribute);
        if (column.Attribute.empty()) xml.Fail("an AttributeType without name");
        if (FByAttribute.count(column.Attribute) != 0)
          xml.Fail("the column '" + column.Attribute + "' is described twice");
        FByAttribute[column.Attribute] = FColumns.size();
        FColumns.push_back(column);
      } else if (inSchema && name == "datatype" && !FColumns.empty()) {
        ReadDataType(xml, FColumns.back());
      } else if (name == "data" && schema) {
        inData = true;
      } else if (inData && (name == "delete" || name == "original") && skipDepth < 0 &&
                 !xml.IsEmptyElement()) {
        skipDepth = xml.Depth();
      } else if (inData && name == "row" && skipDepth < 0) {
        ReadDataRow(xml);
      }
    }
    if (!schema) DatabaseError(FileName() + ": no ADO recordset schema in this file");
  } catch (...) {
    // The partly read state is cleared before the error reaches the caller.
    CloseSource();
    throw;
  }
}

void TAdoXmlDataSet::CloseSource() noexcept {
  TStoredRowsDataSet::CloseSource();
  FColumns.clear();
  FTypes.clear();
  FBase64.clear();
  FByAttribute.clear();
}

bool TAdoXmlDataSet::ConvertCell(size_t column, std::string_view text, TValue& value,
                                 std::string& reason) {
  // Per-column flags taken from the schema choose between base64 decoding and conversion by type.
  if (FBase64[column]) return ReadBase64Value(text, value, reason);
  return ReadXmlValue(text, FTypes[column], value, reason);
}

}  // namespace orvane
