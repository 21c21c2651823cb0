/*
 * Turns a dataset's fields and current-record values into the texts the export writers put out,
 * and supplies the escapes, names and file-name helpers those writers share. The field lists
 * decide which columns a writer has. For each field of the current record, ExportValueText picks a
 * text by field type and style: it trims strings and memos, formats dates and replaces the decimal
 * separator in numbers. The escapes and XmlNames then act on those texts and on field names, and
 * the path helpers split only on '/'. No state is shared between calls.
 */
#include "export/export_values.h"

#include <algorithm>

#include "dataset/dataset.h"
#include "dataset/display_format.h"
#include "dataset/field.h"
#include "dataset/field_type_class.h"
#include "dataset/field_types.h"
#include "dataset/unicode_text.h"
#include "engine/core/code_page.h"
#include "engine/core/locale.h"
#include "engine/core/unicode.h"

namespace orvane {
namespace {

// The double-quoted parts are literal characters of the format, so the dashes, the 'T' and the
// colons are written as they stand between the date and time parts.
constexpr const char* kIsoDateTimeFormat = "yyyy\"-\"mm\"-\"dd\"T\"hh\":\"nn\":\"ss";

// The field's text with the first locale decimal separator replaced.
std::string NumberText(const TField& field, char32_t decimalSep) {
  std::string text = field.Text();
  // For example, with a locale separator ',' and decimalSep '.', a field text "12,5" becomes
  // "12.5".
  const size_t pos = text.find(EngineLocale().DecimalSeparator);
  if (pos != std::string::npos) {
    std::string replacement;
    // decimalSep is a code point, so it is UTF-8 encoded first and may take several bytes in place
    // of the one byte replaced.
    AppendUtf8(replacement, decimalSep);
    text.replace(pos, 1, replacement);
  }
  return text;
}

std::string DateTimeText(TFieldType type, double serial, TExportValueStyle style) {
  // XML style ignores the field type: dates and times alike get the full ISO date-time text.
  if (style == TExportValueStyle::Xml) return FormatDateTime(kIsoDateTimeFormat, serial);
  switch (type) {
    case TFieldType::ftDate:
      return DateToText(serial);
    case TFieldType::ftTime:
      return TimeToText(serial);
    default:
      return DateTimeToText(serial);
  }
}

// The unsigned cast keeps UTF-8 bytes of 0x80 and above from counting as blanks where char is
// signed, so only bytes 0 to 32 (controls and space) are blank.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) < 33;
}

}  // namespace

// Hidden fields and fields of unknown or blob type are left out; every other type is exported.
bool IsExportableField(const TField& field) {
  if (!field.Visible()) return false;
  switch (field.DataType()) {
    case TFieldType::ftUnknown:
    case TFieldType::ftBlob:
      return false;
    default:
      return true;
  }
}

std::vector<TField*> ExportableFields(const TDataSet& dataSet) {
  std::vector<TField*> fields;
  for (int i = 0; i < dataSet.FieldCount(); ++i)
    if (IsExportableField(dataSet.Fields(i))) fields.push_back(&dataSet.Fields(i));
  return fields;
}

std::vector<TField*> XmlExportableFields(const TDataSet& dataSet) {
  std::vector<TField*> fields;
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField& field = dataSet.Fields(i);
    // A visible plain-binary blob is admitted here although IsExportableField rejects ftBlob; the
    // dynamic_cast gives nullptr for non-blob fields, so PlainBinary is only asked of blobs.
    const auto* blob = dynamic_cast<const TBlobField*>(&field);
    const bool binary = field.Visible() && blob != nullptr && blob->PlainBinary();
    if (binary || IsExportableField(field)) fields.push_back(&field);
  }
  return fields;
}

bool IsNumericField(const TField& field) {
  return IsNumericFieldType(field.DataType());
}

// Booleans, dates and times count with numbers here, so HTML right-aligns them and a null Boolean
// is not quotable.
bool IsNumericLikeField(const TField& field) {
  switch (field.DataType()) {
    case TFieldType::ftBoolean:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      return true;
    default:
      return IsNumericField(field);
  }
}

TExportValue ExportValueText(const TField& field, TExportValueStyle style,
                             const TExportSettings& settings, bool utf8Memos) {
  // Text starts empty and Quotable false; each branch sets only what it needs, so a null date or a
  // text-style blob keeps both defaults.
  TExportValue value;
  switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftWideString: {
      // One read gives both the nullness and the text (a string is null exactly when empty).
      TValue stored = field.Value();
      std::string text = std::move(stored).AsText();
      // Trimming by resize keeps the string's own buffer instead of copying the view into a new
      // string.
      text.resize(TrimTrailingControls(text).size());
      value.Text = std::move(text);
      value.Quotable = true;
      return value;
    }
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
      const TValue stored = field.Value();
      // A null date leaves the text empty rather than formatting serial 0.
      if (!stored.IsNull()) value.Text = DateTimeText(field.DataType(), stored.AsDateTime(), style);
      return value;
    }
    default:
      break;
  }
  // Only types not handled above reach this test: a null memo stays quotable, while a null number
  // or Boolean does not.
  if (field.IsNull()) {
    value.Quotable = !IsNumericLikeField(field);
    return value;
  }
  switch (field.DataType()) {
    case TFieldType::ftWideMemo:
      value.Text = TrimTrailingControls(field.AsString());
      value.Quotable = true;
      break;
    case TFieldType::ftMemo: {
      // With utf8Memos the stored memo text is decoded as UTF-8 before trimming; otherwise
      // AsString's text is used as it stands.
      const std::string text = utf8Memos ? DecodeUtf8Memo(field.AsString()) : field.AsString();
      value.Text = TrimTrailingControls(text);
      value.Quotable = true;
      break;
    }
    case TFieldType::ftBlob:
      // Text style leaves blobs empty; only XML carries the bytes, base64 encoded.
      if (style == TExportValueStyle::Xml) value.Text = Base64(field.AsString());
      break;
    case TFieldType::ftBoolean:
      if (style == TExportValueStyle::Xml) {
        // XML takes the field's display text in upper case instead of 1/0.
        value.Text = UpperUtf8(field.Text());
      } else {
        value.Text = field.AsBoolean() ? "1" : "0";
      }
      break;
    default:
      // Everything else is numeric: XML always uses '.', the other styles use the separator from
      // the export settings.
      value.Text = NumberText(field, style == TExportValueStyle::Xml ? U'.' : settings.DecimalSep);
      break;
  }
  return value;
}

// Works on bytes from the end; for example, "abc \r\n" gives "abc" and "   " gives an empty view.
// The result refers into text, so text must outlive it.
std::string_view TrimTrailingControls(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return text.substr(0, end);
}

std::string CsvQuote(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  size_t start = 0;
  // Each pass copies up to and including the next quote, then adds a second one; for example, a"b
  // gives "a""b" inside the outer quotes. An empty text gives just two quotes.
  for (size_t quote = text.find('"'); quote != std::string_view::npos;
       quote = text.find('"', start)) {
    quoted.append(text, start, quote + 1 - start);
    quoted += '"';
    start = quote + 1;
  }
  quoted.append(text, start);
  quoted += '"';
  return quoted;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // This is the exact output size: every started group of three bytes gives four characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  const auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes make a 24-bit group, read as four 6-bit digits, most significant first.
    const uint32_t group = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(group >> shift) & 63];
  }
  // One or two bytes remain; for example, "Ma" (0x4D, 0x61) gives digits 19, 22 and 4, written
  // "TWE" plus one '='. A single byte gives two digits and "==".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const uint32_t group = at(i) << 16 | (two ? at(i + 1) << 8 : 0);
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += two ? kDigits[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // Only & < > are replaced; quotes pass unchanged, so the result fits element text but not
  // attribute values.
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string XmlEscape(std::string_view text, bool attribute) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        // Quote, tab and line feed stay as they are in element text; in attributes they become
        // references so readers do not turn them into blanks.
        escaped += attribute ? "&quot;" : "\"";
        break;
      case '\t':
        escaped += attribute ? "&#9;" : "\t";
        break;
      case '\n':
        escaped += attribute ? "&#10;" : "\n";
        break;
      case '\r':
        escaped += "&#13;";
        break;
      default:
        // Bytes of 0x80 and above pass through, so multi-byte UTF-8 characters survive; only the
        // remaining controls below 0x20 become the three UTF-8 bytes of U+FFFD.
        if (static_cast<unsigned char>(c) < 0x20) {
          escaped += "\xEF\xBF\xBD";
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

namespace {

bool IsXmlNameStart(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_' ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || c == 0x200C || c == 0x200D ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsXmlNameChar(char32_t c) {
  return IsXmlNameStart(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

// Reads one code point at a time; for example, "1st" gives "_1st" (a digit may continue a name but
// not start one) and "a:b" gives "a_b". A first character that can neither start nor continue a
// name, as in "#x", is only replaced, giving "_x", and kReplacementChar always becomes '_'.
std::string XmlName(std::string_view name) {
  std::string out;
  size_t pos = 0;
  bool first = true;
  while (pos < name.size()) {
    const char32_t c = NextUtf8Char(name, pos);
    if (first && !IsXmlNameStart(c) && IsXmlNameChar(c)) out += '_';
    if (IsXmlNameChar(c) && c != kReplacementChar) {
      AppendUtf8(out, c);
    } else {
      out += '_';
    }
    first = false;
  }
  return out.empty() ? "_" : out;
}

}  // namespace

// Each name is compared, case-sensitively, with all earlier ones as produced; for example, fields
// A, A and A_2 give "A", "A_2", then "A_2_2".
std::vector<std::string> XmlNames(const std::vector<TField*>& fields) {
  std::vector<std::string> names;
  for (const TField* field : fields) {
    const std::string base = XmlName(field->FieldName());
    std::string name = base;
    for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n)
      name = base + "_" + std::to_string(n);
    names.push_back(name);
  }
  return names;
}

std::string_view FileNamePart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view FolderPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  // The folder keeps its trailing '/', so a file name can be appended directly; a bare name gives
  // an empty view.
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

bool HasExtension(std::string_view path) {
  const std::string_view name = FileNamePart(path);
  // Only the file part is searched, so "a.b/c" has no extension, while a leading dot as in
  // ".profile" counts.
  return name.find('.') != std::string_view::npos;
}

// For example, "  orders  " with ".CSV" gives "orders.CSV"; a name that trims to empty stays
// empty, so callers can report a missing name.
std::string ExportFileName(std::string_view fileName, std::string_view defaultExtension) {
  size_t begin = 0;
  size_t end = fileName.size();
  while (begin < end && IsBlank(fileName[begin])) ++begin;
  while (end > begin && IsBlank(fileName[end - 1])) --end;
  std::string name(fileName.substr(begin, end - begin));
  if (!name.empty() && !HasExtension(name)) name += defaultExtension;
  return name;
}

std::string LowerUtf8(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) AppendUtf8(lower, UnicodeLower(NextUtf8Char(text, pos)));
  return lower;
}

size_t Utf8Length(std::string_view text) {
  size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace orvane
