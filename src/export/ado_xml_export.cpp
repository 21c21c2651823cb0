/*
 * Writes a dataset as an ADO persisted recordset by overriding the writing hooks of TExportToBXML.
 * The header emits the schema with one AttributeType per field. Each data row becomes one
 * self-closing z:row element whose attributes carry the values, and the footer closes rs:data and
 * the document. ExportToAdoXml builds the writer, passes back the file name it settled on, and
 * returns Run's row count and the cancel state.
 */
#include "export/ado_xml_export.h"

#include "dataset/dataset.h"
#include "export/export_values.h"

namespace orvane {
namespace {

// Must equal byte for byte the two lines WriteFooter emits, each ending in CRLF, so change both
// together.
constexpr std::string_view kAdoClosing = "</rs:data>\r\n</xml>\r\n";

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The attributes of the s:datatype element of a field.
std::string DataTypeAttributes(const TField& field) {
  const std::string size = std::to_string(field.Size());
  switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
      return "dt:type=\"string\" dt:maxLength=" + Quoted(size);
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
      // Memo sizes do not bound their text, so the largest 32-bit length is declared instead of
      // Size().
      return "dt:type=\"string\" dt:maxLength=\"2147483647\" rs:long=\"true\"";
    case TFieldType::ftSmallint:
      return "dt:type=\"i2\"";
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
      return "dt:type=\"i4\"";
    case TFieldType::ftFloat:
      return "dt:type=\"float\"";
    case TFieldType::ftBCD:
      return "dt:type=\"number\"";
    case TFieldType::ftCurrency:
      return "dt:type=\"number\" rs:dbtype=\"currency\"";
    case TFieldType::ftBoolean:
      return "dt:type=\"boolean\"";
    case TFieldType::ftDate:
      return "dt:type=\"date\"";
    case TFieldType::ftTime:
      return "dt:type=\"time\"";
    case TFieldType::ftDateTime:
      return "dt:type=\"dateTime\"";
    case TFieldType::ftBlob:
      return "dt:type=\"bin.base64\" dt:maxLength=\"2147483647\" rs:long=\"true\"";
    default:
      // Any other type becomes a string column at least 16 wide: size 0 gives maxLength "16",
      // while size 40 keeps "40".
      return "dt:type=\"string\" dt:maxLength=" +
             Quoted(std::to_string(std::max(field.Size(), 16)));
  }
}

}  // namespace

TExportToAdoXml::TExportToAdoXml(TDataSet* dataSet, TProgressSink* progress, bool append,
                                 std::string_view fileName, const TExportSettings& settings)
    : TExportToBXML(dataSet, progress, append, fileName, settings, {}, kAdoClosing) {}

void TExportToAdoXml::WriteHeader() {
  WriteLine("<xml xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\"");
  WriteLine("  xmlns:dt=\"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882\"");
  WriteLine("  xmlns:rs=\"urn:schemas-microsoft-com:rowset\" xmlns:z=\"#RowsetSchema\">");
  WriteLine("<s:Schema id=\"RowsetSchema\">");
  WriteLine("  <s:ElementType name=\"row\" content=\"eltOnly\">");
  int number = 0;
  for (const TField* field : Fields()) {
    const std::string& name = XmlNameOf(field);
    std::string line = "    <s:AttributeType name=" + Quoted(XmlEscape(name, true));
    // rs:name is added only when the XML name differs from the field name, so the original name is
    // kept alongside it.
    if (name != field->FieldName())
      line += " rs:name=" + Quoted(XmlEscape(field->FieldName(), true));
    // Numbers count from 1 in the order of Fields(), so the third field gets rs:number="3".
    line += " rs:number=" + Quoted(std::to_string(++number)) + " rs:nullable=\"true\">";
    WriteLine(line);
    WriteLine("      <s:datatype " + DataTypeAttributes(*field) + "/>");
    WriteLine("    </s:AttributeType>");
  }
  WriteLine("    <s:extends type=\"rs:rowbase\"/>");
  WriteLine("  </s:ElementType>");
  WriteLine("</s:Schema>");
  WriteLine("<rs:data>");
}

void TExportToAdoXml::WriteFooter() {
  WriteLine("</rs:data>");
  WriteLine("</xml>");
}

void TExportToAdoXml::BeginRow(bool isHeaderRow) {
  // Header rows write nothing, because the schema already names the columns. The element is left
  // open so that WriteValue can append attributes.
  if (!isHeaderRow) WriteText("  <z:row");
}

void TExportToAdoXml::EndRow(bool isHeaderRow) {
  // Closes the element BeginRow opened; a row with no values still yields an empty z:row.
  if (!isHeaderRow) WriteLine("/>");
}

void TExportToAdoXml::WriteValue(const TField* field, std::string_view text) {
  // Without a field there is no attribute name, so the value is dropped.
  if (field == nullptr) return;
  // A date column holds the date alone.
  if (field->DataType() == TFieldType::ftDate) text = text.substr(0, 10);
  WriteText(" " + XmlNameOf(field) + "=" + Quoted(XmlEscape(text, true)));
}

TExportResult ExportToAdoXml(TDataSet* dataSet, std::string& fileName,
                             const TExportOptions& options) {
  TExportToAdoXml writer(dataSet, options.Progress, options.Append, fileName, options.Settings);
  // Set before Run, so the caller holds the chosen name even if Run throws.
  fileName = writer.FileName();
  TExportResult result;
  result.Rows = writer.Run(options.Selection);
  result.Cancelled = writer.Cancelled();
  return result;
}

}  // namespace orvane
