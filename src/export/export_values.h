#pragma once
// What the writers take from a dataset and how they spell it: which fields are written, the
// text of each value, safe names, and the escapes each file format needs.
//
// Exportable fields: the visible fields of the string, numeric, date-time, Boolean, memo and
// wide-memo classes, in field order. Blobs (pictures, OLE objects) are left out of every
// export.
//
// Value texts (TExportValueStyle):
//   field type                      Text style (CSV, TAB, HTML, TXT)     Xml style
//   string, wide string, wide memo  text, trailing characters < 33 cut   the same
//   memo                            the same; UTF-8 sources decoded       the same
//   Boolean                         "1" / "0"                             "TRUE" / "FALSE"
//   date / time / date-time         engine locale's short date / long     "yyyy-mm-ddThh:nn:ss"
//                                   time / date and time ("c")
//   other numbers                   the field's text, the first locale    the same with '.'
//                                   decimal separator -> DecimalSep
//   plain binary (blob)             -                                     the bytes in base64
// A null value of any type gives the empty text (a missing date is not the date serial 0).
// Text-style values of strings and memos are the quotable ones (CSV and TAB quote them).
//
// UTF-8 sources and safe names: dataset/unicode_text.h.

#include <string>
#include <string_view>
#include <vector>

#include "dataset/unicode_text.h"
#include "export/export_settings.h"

namespace orvane {

class TDataSet;
class TField;

bool IsExportableField(const TField& field);
std::vector<TField*> ExportableFields(const TDataSet& dataSet);
// The XML writers' fields: the exportable fields and the visible fields of plain binary data
// (TBlobField::PlainBinary: Visual FoxPro varbinary and blob), whose values the XML files carry
// in base64, in field order. Pictures and OLE objects stay out.
std::vector<TField*> XmlExportableFields(const TDataSet& dataSet);

// Fields whose values are numbers, dates, times or Booleans (right-aligned in HTML).
bool IsNumericLikeField(const TField& field);
bool IsNumericField(const TField& field);

enum class TExportValueStyle { Text, Xml };

struct TExportValue {
  std::string Text;       // UTF-8
  bool Quotable = false;  // a string or memo value
};

// The value of field in its dataset's current record.
TExportValue ExportValueText(const TField& field, TExportValueStyle style,
                             const TExportSettings& settings, bool utf8Memos);

// text without its trailing characters below 33 (blanks, line breaks, control characters).
std::string_view TrimTrailingControls(std::string_view text);

// Escapes. CSV: the value in double quotes with every double quote doubled. HTML text: & < >
// as entities. XML: & < > as entities, and in attribute values also ", tab and line breaks
// (which XML readers would otherwise turn into blanks); a carriage return in element text is
// written as a character reference for the same reason. Characters that XML 1.0 cannot carry
// at all (controls below 0x20 other than tab and line breaks) become U+FFFD.
std::string CsvQuote(std::string_view text);
// Bytes in base64 (RFC 4648, with '=' padding, no line breaks).
std::string Base64(std::string_view bytes);
std::string HtmlEscape(std::string_view text);
std::string XmlEscape(std::string_view text, bool attribute);

// The names of fields as XML element and attribute names, in order: every character that
// XML 1.0 does not allow in a name (and ':', which names a namespace) becomes '_'; a name that
// cannot start as it does ("1st", "-x", ".y") gets a leading '_'; an empty one is "_"; a name
// that an earlier one already has gets "_2", "_3" ... Valid, distinct names stay as they are.
std::vector<std::string> XmlNames(const std::vector<TField*>& fields);

// File names: the part after the last '/'; whether that part has an extension; the folder
// with its final '/' ("" when none).
std::string_view FileNamePart(std::string_view path);
std::string_view FolderPart(std::string_view path);
bool HasExtension(std::string_view path);
// Without blanks around it; with defaultExtension (".CSV") added when it has none.
std::string ExportFileName(std::string_view fileName, std::string_view defaultExtension);

// Every character lower-cased (simple one-to-one mappings).
std::string LowerUtf8(std::string_view text);
// Number of characters of UTF-8 text.
size_t Utf8Length(std::string_view text);

}  // namespace orvane
