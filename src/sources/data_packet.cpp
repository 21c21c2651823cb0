/*
 * Reads the XML form of a client dataset's data packet. OpenSource first rejects binary files and
 * then streams the XML once. FIELD elements add field definitions and fill FColumns and FTypes.
 * Each ROW goes through ReadPacketRow, which uses the RowState bits to drop deleted rows. It also
 * merges an original row with the modified row that follows it, holding the pending original in
 * FOriginal until the next row or the end of the file (FlushOriginal). Cells are stored as text
 * and converted later by ConvertCell.
 */
#include "sources/data_packet.h"

#include <cstdio>
#include <cstring>

#include "dataset/db_types.h"
#include "dataset/unicode_text.h"
#include "sources/xml_stream.h"

namespace orvane {

namespace {

struct TPacketType {
  const char* Name;
  TFieldType Type;
};

constexpr TPacketType kPacketTypes[] = {
    {"string", TFieldType::ftString},
    {"string.uni", TFieldType::ftWideString},
    {"i1", TFieldType::ftSmallint},
    {"i2", TFieldType::ftSmallint},
    {"ui1", TFieldType::ftSmallint},
    {"ui2", TFieldType::ftWord},
    {"i4", TFieldType::ftInteger},
    {"ui4", TFieldType::ftInteger},
    {"i8", TFieldType::ftInteger},
    {"ui8", TFieldType::ftInteger},
    {"r8", TFieldType::ftFloat},
    {"fixed", TFieldType::ftBCD},
    {"fixedFMT", TFieldType::ftBCD},
    {"boolean", TFieldType::ftBoolean},
    {"date", TFieldType::ftDate},
    {"time", TFieldType::ftTime},
    {"datetime", TFieldType::ftDateTime},
    {"dateTime", TFieldType::ftDateTime},
    {"SQLdateTime", TFieldType::ftDateTime},
    {"bin.hex", TFieldType::ftBlob},
};

// The RowState bits this reader acts on; the values are combined, for example 10 is a row that is
// both modified and deleted.
constexpr int kRowOriginal = 1;
constexpr int kRowDeleted = 2;
constexpr int kRowModified = 8;

// Unlike a plain count, this returns -1 for empty or non-digit text, so an invalid value can be
// told apart from "0"; the same guard before the multiply prevents overflow.
int ToCount(const std::string& text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || value > 100000000) return -1;
    value = value * 10 + (c - '0');
  }
  return text.empty() ? -1 : value;
}

}  // namespace

// Looks at up to 64 bytes, skips a UTF-8 mark and whitespace, and treats the file as binary when
// the next byte is not '<'. UTF-16 marks count as XML. An unreadable or empty file gives false, so
// the XML reader reports the error. A file whose first 64 bytes are all whitespace counts as
// binary.
bool IsBinaryClientDataSet(const std::string& fileName) {
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char head[64];
  const size_t n = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  size_t i = 0;
  if (n >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0) i = 3;
  if (n >= 2 && (std::memcmp(head, "\xFF\xFE", 2) == 0 || std::memcmp(head, "\xFE\xFF", 2) == 0))
    return false;
  while (i < n && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
  return n > 0 && (i == n || head[i] != '<');
}

TDataPacketDataSet::~TDataPacketDataSet() {
  // Closing in the derived destructor lets this class's CloseSource run while its members still
  // exist.
  CloseOnDestroy();
}

void TDataPacketDataSet::ReadField(TXmlStream& xml) {
  const std::string name = xml.Attribute("attrname").value_or("");
  const std::string typeName = xml.Attribute("fieldtype").value_or("");
  const std::string subtype = xml.Attribute("SUBTYPE").value_or("");
  if (name.empty()) xml.Fail("a FIELD without attrname");
  TFieldType type = TFieldType::ftUnknown;
  // No break: the names are unique, so at most one entry matches.
  for (const TPacketType& known : kPacketTypes)
    if (typeName == known.Name) type = known.Type;
  if (type == TFieldType::ftUnknown)
    xml.Fail("the field '" + name + "' has the unknown type '" + typeName + "'");
  // SUBTYPE refines the type: i4 Autoinc gives ftAutoInc, r8 Money gives ftCurrency, and bin.hex
  // Text or WideText gives a memo.
  if (type == TFieldType::ftInteger && SameText(subtype, "Autoinc")) type = TFieldType::ftAutoInc;
  if (type == TFieldType::ftFloat && SameText(subtype, "Money")) type = TFieldType::ftCurrency;
  if (type == TFieldType::ftBlob && SameText(subtype, "Text")) type = TFieldType::ftMemo;
  if (type == TFieldType::ftBlob && SameText(subtype, "WideText")) type = TFieldType::ftWideMemo;
  int size = 0;
  if (type == TFieldType::ftString || type == TFieldType::ftWideString) {
    // Strings need a positive WIDTH: a missing WIDTH gives -1 and "0" gives 0, and both fail.
    size = ToCount(xml.Attribute("WIDTH").value_or(""));
    if (size <= 0) xml.Fail("the string field '" + name + "' has no valid WIDTH");
  } else if (type == TFieldType::ftBCD) {
    // DECIMALS defaults to 0, and an invalid value (-1) is clamped to 0.
    size = std::max(0, ToCount(xml.Attribute("DECIMALS").value_or("0")));
  }
  if (FColumns.count(name) != 0) xml.Fail("the field '" + name + "' is defined twice");
  FColumns[name] = FTypes.size();
  FTypes.push_back(type);
  // Only the exact text "true" marks a field as required.
  FieldDefs().Add(name, type, size, xml.Attribute("required").value_or("") == "true");
}

// Stores the pending original as a row; columns the original never set stay unset.
void TDataPacketDataSet::FlushOriginal() {
  if (!FHasOriginal) return;
  Rows().BeginRow(FTypes.size());
  for (size_t i = 0; i < FTypes.size(); ++i)
    if (FOriginalSet[i]) Rows().Set(i, FOriginal[i]);
  Rows().EndRow();
  FHasOriginal = false;
}

void TDataPacketDataSet::ReadPacketRow(TXmlStream& xml) {
  // A ROW without RowState keeps state 0 and is stored as a plain row.
  int state = 0;
  std::vector<std::pair<size_t, std::string>> cells;
  xml.ForEachAttribute([&](std::string_view name, std::string_view value) {
    if (name == "RowState") {
      state = ToCount(std::string(value));
      return;
    }
    const auto column = FColumns.find(std::string(name));
    if (column == FColumns.end())
      xml.Fail("the ROW attribute '" + std::string(name) + "' names no field of the METADATA");
    cells.emplace_back(column->second, std::string(value));
  });
  if (state < 0) xml.Fail("a ROW with an invalid RowState");
  // A modified row writes its cells over the pending original, so columns it leaves out keep their
  // original values: an original (1,"A") with a modified row that sets only the second column to
  // "B" is stored as (1,"B"). State 10 (modified and deleted) drops the merged row.
  if ((state & kRowModified) != 0 && FHasOriginal) {
    for (auto& [column, value] : cells) FOriginal[column] = value, FOriginalSet[column] = true;
    if ((state & kRowDeleted) == 0) FlushOriginal();
    FHasOriginal = false;
    return;
  }
  // Any other row first stores a pending original unchanged, as an original with no modified row
  // after it.
  FlushOriginal();
  // Deleted rows are dropped; a pending original has already been stored above.
  if ((state & kRowDeleted) != 0) return;
  // An original row is held back until the next row shows whether it was modified.
  if ((state & kRowOriginal) != 0) {
    FOriginal.assign(FTypes.size(), std::string());
    FOriginalSet.assign(FTypes.size(), false);
    for (auto& [column, value] : cells) FOriginal[column] = value, FOriginalSet[column] = true;
    FHasOriginal = true;
    return;
  }
  // Every remaining state is stored as read, including a modified row (8) with no pending
  // original.
  Rows().BeginRow(FTypes.size());
  for (auto& [column, value] : cells) Rows().Set(column, value);
  Rows().EndRow();
}

void TDataPacketDataSet::OpenSource() {
  // This check comes before the XML parser, so a binary file gets this message and not a parse
  // error.
  if (IsBinaryClientDataSet(FileName()))
    DatabaseError(FileName() + ": binary client data sets are not supported; save the file as XML");
  try {
    TXmlStream xml(FileName());
    bool packet = false, inFields = false, inRows = false;
    while (xml.Read()) {
      const std::string_view name = xml.LocalName();
      if (xml.IsEndElement()) {
        if (name == "FIELDS") inFields = false;
        if (name == "ROWDATA") inRows = false;
        continue;
      }
      if (!xml.IsElement()) continue;
      // The first element must be DATAPACKET; any other root fails at once.
      if (xml.Depth() == 0) {
        if (name != "DATAPACKET") xml.Fail("no DATAPACKET in this file");
        packet = true;
      } else if (name == "FIELDS" && !xml.IsEmptyElement()) {
        // A FIELDS inside FIELDS means a nested dataset, which this reader refuses.
        if (inFields) xml.Fail("nested datasets are not supported");
        inFields = true;
      } else if (name == "FIELD" && inFields) {
        ReadField(xml);
      } else if (name == "ROWDATA" && !xml.IsEmptyElement()) {
        inRows = true;
      } else if (name == "ROW" && inRows) {
        ReadPacketRow(xml);
      }
    }
    // An original at the end of the file still has no modified row, so it is stored as it is.
    FlushOriginal();
    // Reached when the file holds no element at all.
    if (!packet) DatabaseError(FileName() + ": no DATAPACKET in this file");
  } catch (...) {
    // The partly read state is cleared before the error reaches the caller.
    CloseSource();
    throw;
  }
}

void TDataPacketDataSet::CloseSource() noexcept {
  TStoredRowsDataSet::CloseSource();
  FTypes.clear();
  FColumns.clear();
  FOriginal.clear();
  FOriginalSet.clear();
  FHasOriginal = false;
}

bool TDataPacketDataSet::ConvertCell(size_t column, std::string_view text, TValue& value,
                                     std::string& reason) {
  // Binary values are written in base64.
  if (FTypes[column] == TFieldType::ftBlob) return ReadBase64Value(text, value, reason);
  return ReadXmlValue(text, FTypes[column], value, reason);
}

}  // namespace orvane
