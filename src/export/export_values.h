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
// A null value of any type gives the empty text (a missing date is not the date serial 0).
// Text-style values of strings and memos are the quotable ones (CSV and TAB quote them).
//
// UTF-8 sources: a source whose character set is named "UTF8" or "UNICODE_FSS" (any case)
// stores UTF-8 in its memos while the dataset presents them as ANSI text, so each character
// stands for one byte of the UTF-8 text. DecodeUtf8Memo undoes that; text that is not such a
// byte image (characters outside the ANSI code page, or bytes that do not form UTF-8) is kept
// as it is, so a memo that the source decoded already stays intact.

#include <string>
#include <string_view>
#include <vector>

#include "export/export_settings.h"

namespace orvane {

class TDataSet;
class TField;

bool IsExportableField(const TField& field);
std::vector<TField*> ExportableFields(const TDataSet& dataSet);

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

// True for the character-set names "UTF8" and "UNICODE_FSS", in any case.
bool IsUtf8CharSet(std::string_view charSet);
// The memo text of a UTF-8 source as Unicode text (see above).
std::string DecodeUtf8Memo(const std::string& text);
// The reverse, for a destination that stores UTF-8 in its memos: each byte of the UTF-8 text
// becomes the ANSI character of that byte.
std::string EncodeUtf8Memo(const std::string& text);

// text without its trailing characters below 33 (blanks, line breaks, control characters).
std::string_view TrimTrailingControls(std::string_view text);

// A name made safe for file names and SCHEMA.INI columns:
//   1. trimmed; an empty text stays empty;
//   2. a text that begins with "//", has ':' as its second character, or (when at least two
//      characters long) contains '\' raises EDatabaseError "File Name has path of file.";
//   3. an extension (from the last '.') with a non-ASCII character raises "File Extension
//      contains non ASCII characters.";
//   4. the characters 0x20-0x2F (the '.' too), 0x3A-0x40, 0x5B-0x60, 0x7B-0x7E and the
//      character of ANSI byte 0xB9 (the numero sign on Cyrillic systems) become '_';
//   5. runs of '_' shrink to one, trailing '_' go, and one leading '_' goes.
std::string MakeSafeName(std::string_view text);

// Escapes. CSV: the value in double quotes with every double quote doubled. HTML text: & < >
// as entities. XML: & < > as entities, and in attribute values also ", tab and line breaks
// (which XML readers would otherwise turn into blanks); a carriage return in element text is
// written as a character reference for the same reason. Characters that XML 1.0 cannot carry
// at all (controls below 0x20 other than tab and line breaks) become U+FFFD.
std::string CsvQuote(std::string_view text);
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
