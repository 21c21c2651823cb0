/*
 * Writes a dataset's records as XML, either as a data packet (field metadata, then one ROW element
 * per record with the values as attributes) or as simple XML (one element per value inside each
 * ROW). TExportToBXML::Run picks the exportable fields and their XML names, writes the header
 * unless appending, passes a header row through BeginRow, WriteValue and EndRow, walks the records
 * writing each non-empty value through the same hooks, then writes the footer and closes the file.
 * TExportToSXML overrides only the header, footer, row and value hooks, so both forms share field
 * selection, naming, value formatting and error handling.
 */
#include "export/xml_export.h"

#include <algorithm>
#include <exception>

#include "dataset/dataset.h"
#include "dataset/record_walk.h"
#include "export/export_values.h"

namespace orvane {
namespace {

// Must equal byte for byte what WriteFooter writes: on append these lines are replaced by the new
// rows, and the footer is then written again.
constexpr std::string_view kDataPacketClosing = "  </ROWDATA>\r\n</DATAPACKET>\r\n";
constexpr std::string_view kSimpleClosing = "</ROWDATA>\r\n";

// No escaping is done here; callers pass text already run through XmlEscape, digits or fixed
// words.
std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Example: Width(20) gives ` WIDTH="20"` with a leading space, ready to follow the quoted type.
std::string Width(size_t width) {
  return " WIDTH=" + Quoted(std::to_string(width));
}

// The text after fieldtype= in a FIELD element of the metadata.
std::string FieldTypeAttributes(const TField& field) {
  std::string attributes;
  switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
      attributes = Quoted("string") + Width(static_cast<size_t>(field.Size()));
      break;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
      attributes = Quoted("i4");
      break;
    case TFieldType::ftAutoInc:
      attributes = Quoted("i4") + " SUBTYPE=" + Quoted("Autoinc");
      break;
    case TFieldType::ftBoolean:
      attributes = Quoted("boolean");
      break;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
      attributes = Quoted("r8");
      break;
    case TFieldType::ftCurrency:
      attributes = Quoted("r8") + " SUBTYPE=" + Quoted("Money");
      break;
    case TFieldType::ftDate:
      attributes = Quoted("date");
      break;
    case TFieldType::ftTime:
      attributes = Quoted("time");
      break;
    case TFieldType::ftDateTime:
      attributes = Quoted("datetime");
      break;
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
      // The width is the character length of the memo in the current record, at least 80: a
      // 120-character memo gives WIDTH="120", a 30-character one WIDTH="80".
      attributes = Quoted("bin.hex") + " SUBTYPE=" + Quoted("Text") +
                   Width(std::max<size_t>(Utf8Length(field.AsString()), 80));
      break;
    case TFieldType::ftBlob:  // the values in base64, as client datasets store binary fields
      attributes = Quoted("bin.hex") + " SUBTYPE=" + Quoted("Binary");
      break;
    default:
      // A field of size 0 gives WIDTH="16"; a field of size 40 gives WIDTH="40".
      attributes = Quoted("string") + Width(static_cast<size_t>(std::max(field.Size(), 16)));
      break;
  }
  // These flags follow the type attributes, e.g. `"i4" required="true" readonly="true"`.
  if (field.Required()) attributes += " required=" + Quoted("true");
  if (field.ReadOnly()) attributes += " readonly=" + Quoted("true");
  return attributes;
}

}  // namespace

// The public form always uses the data-packet closing lines for appending.
TExportToBXML::TExportToBXML(TDataSet* dataSet, TProgressSink* progress, bool append,
                             std::string_view fileName, const TExportSettings& settings,
                             std::string_view sourceCharSet)
    : TExportToBXML(dataSet, progress, append, fileName, settings, sourceCharSet,
                    kDataPacketClosing) {}

TExportToBXML::TExportToBXML(TDataSet* dataSet, TProgressSink* progress, bool append,
                             std::string_view fileName, const TExportSettings& settings,
                             std::string_view sourceCharSet, std::string_view closingLines)
    : FDataSet(CheckExportDataSet(dataSet)),
      FProgress(progress),
      FSettings(settings),
      FAppend(append),
      FUtf8Memos(IsUtf8CharSet(sourceCharSet)) {
  // The name checked here is the one with any added ".XML", and it is what FileName() reports.
  FFileName = ExportFileName(fileName, ".XML");
  // An empty name raises before any file is opened or created.
  if (FFileName.empty()) DatabaseError(ExportTexts().NoName);
  // Appending opens the existing file positioned before closingLines; otherwise the file is
  // created anew.
  if (append) {
    FFile = std::make_unique<TExportFile>(FFileName, TExportFileMode::AppendBefore, closingLines);
  } else {
    FFile = std::make_unique<TExportFile>(FFileName, TExportFileMode::Create);
  }
}

TExportToBXML::~TExportToBXML() = default;

const std::string& TExportToBXML::XmlNameOf(const TField* field) const {
  const size_t index = static_cast<size_t>(field->Index());
  // Falls back to the raw field name when the index lies past FXmlNames (before Run has filled it)
  // or holds "" (a field that is not written).
  if (index >= FXmlNames.size() || FXmlNames[index].empty()) return field->FieldName();
  return FXmlNames[index];
}

// All output goes through this one call, including the line breaks from WriteLine, so an override
// of WriteText sees every byte.
void TExportToBXML::WriteText(std::string_view text) {
  FFile->Write(text);
}

void TExportToBXML::WriteLine(std::string_view text) {
  WriteText(text);
  WriteText("\r\n");
}

void TExportToBXML::WriteHeader() {
  WriteLine("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
  WriteLine("<DATAPACKET Version=\"2.0\">");
  WriteLine("  <METADATA>");
  WriteLine("    <FIELDS>");
  for (const TField* field : FFields)
    WriteLine("      <FIELD attrname=" + Quoted(XmlEscape(XmlNameOf(field), true)) +
              " fieldtype=" + FieldTypeAttributes(*field) + "/>");
  WriteLine("    </FIELDS>");
  WriteLine("    <PARAMS LCID=" + Quoted(std::to_string(FSettings.Lcid)) + "/>");
  WriteLine("  </METADATA>");
  WriteLine("  <ROWDATA>");
}

void TExportToBXML::WriteFooter() {
  WriteLine("  </ROWDATA>");
  WriteLine("</DATAPACKET>");
}

void TExportToBXML::BeginRow(bool isHeaderRow) {
  // The header row writes nothing; a record row stays open on this line so that WriteValue can add
  // attributes and EndRow can close it with "/>".
  if (!isHeaderRow) WriteText("    <ROW");
}

void TExportToBXML::EndRow(bool isHeaderRow) {
  if (!isHeaderRow) WriteLine("/>");
}

void TExportToBXML::WriteValue(const TField* field, std::string_view text) {
  if (field == nullptr) return;
  // The attribute name is written unescaped because XmlNames already made it a valid XML name; the
  // value is escaped in attribute mode.
  WriteText(" " + XmlNameOf(field) + "=" + Quoted(XmlEscape(text, true)));
}

int TExportToBXML::Run(const TBookmarkList* selection) {
  int rows = 0;
  try {
    FFields = XmlExportableFields(FDataSet);
    const std::vector<std::string> names = XmlNames(FFields);
    // Sized to every field of the dataset, with names only at the indexes of written fields, so
    // XmlNameOf can look up by field index.
    FXmlNames.assign(static_cast<size_t>(FDataSet.FieldCount()), std::string());
    for (size_t i = 0; i < FFields.size(); ++i)
      FXmlNames[static_cast<size_t>(FFields[i]->Index())] = names[i];
    TRecordWalk walk(FDataSet, selection, FProgress);
    // The header describes memo widths by the record that is current now.
    if (!FAppend) WriteHeader();
    // The header row passes nullptr for every field, so both shown writers skip the names; the
    // calls keep the hook sequence for descendants.
    BeginRow(true);
    for (const TField* field : FFields) WriteValue(nullptr, field->FieldName());
    EndRow(true);
    rows = walk.Run([this] {
      BeginRow(false);
      for (const TField* field : FFields) {
        const TExportValue value =
            ExportValueText(*field, TExportValueStyle::Xml, FSettings, FUtf8Memos);
        // An empty value writes nothing, so the attribute or element is simply absent.
        if (!value.Text.empty()) WriteValue(field, value.Text);
      }
      EndRow(false);
      return true;
    });
    // Read before the footer: a cancelled walk still gets its closing lines and a closed file.
    FCancelled = walk.Cancelled();
    WriteFooter();
    // Closing inside the try makes a close failure an export error as well.
    FFile->Close();
  } catch (const std::exception& e) {
    // Every failure of the run reaches the user as an export error with its reason.
    RaiseExportError(e.what());
  }
  return rows;
}

TExportToSXML::TExportToSXML(TDataSet* dataSet, TProgressSink* progress, bool append,
                             std::string_view fileName, const TExportSettings& settings,
                             std::string_view sourceCharSet)
    : TExportToBXML(dataSet, progress, append, fileName, settings, sourceCharSet, kSimpleClosing) {}

void TExportToSXML::WriteHeader() {
  // Only the simple form writes the UTF-8 byte-order mark; when appending, no header and so no
  // mark is written.
  WriteText("\xEF\xBB\xBF");
  WriteLine("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  WriteLine("<ROWDATA>");
}

void TExportToSXML::WriteFooter() {
  WriteLine("</ROWDATA>");
}

void TExportToSXML::BeginRow(bool isHeaderRow) {
  if (!isHeaderRow) WriteLine("  <ROW>");
}

void TExportToSXML::EndRow(bool isHeaderRow) {
  if (!isHeaderRow) WriteLine("  </ROW>");
}

void TExportToSXML::WriteValue(const TField* field, std::string_view text) {
  if (field == nullptr) return;
  const std::string& name = XmlNameOf(field);
  // Element text is escaped without attribute mode, so quotes and line breaks stay as they are.
  WriteLine("    <" + name + ">" + XmlEscape(text, false) + "</" + name + ">");
}

TExportResult ExportToDataPacketXml(TDataSet* dataSet, std::string& fileName,
                                    const TExportOptions& options) {
  // No source character set is passed, so FUtf8Memos comes from the empty default.
  TExportToBXML writer(dataSet, options.Progress, options.Append, fileName, options.Settings);
  // The caller's name is updated before Run, so it holds the written name even if Run raises.
  fileName = writer.FileName();
  TExportResult result;
  result.Rows = writer.Run(options.Selection);
  result.Cancelled = writer.Cancelled();
  return result;
}

TExportResult ExportToSimpleXml(TDataSet* dataSet, std::string& fileName,
                                const TExportOptions& options) {
  TExportToSXML writer(dataSet, options.Progress, options.Append, fileName, options.Settings,
                       options.SourceCharSet);
  fileName = writer.FileName();
  TExportResult result;
  result.Rows = writer.Run(options.Selection);
  result.Cancelled = writer.Cancelled();
  return result;
}

}  // namespace orvane
