/*
 * Implements the SQL panel's text rules as free functions without state. Statements are built by
 * trimming and joining the editor's lines. The classifiers search the upper-cased text for a
 * keyword anywhere, so the keyword inside a string literal or a name also counts. Names, table
 * references, field lists and field values are rendered per dialect constant, with SQLite going
 * through QuoteSqlName and the folder back end's SourceTableName. Loaded files are decoded by
 * their BOM, then by UTF-8 validity, and last with the ANSI code page.
 */
#include "viewer/sql_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "dataset/field.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/text.h"
#include "engine/core/unicode.h"
#include "sql/source_vtab.h"
#include "sql/sql_folder.h"
#include "sql/sql_value.h"

namespace orvane {
namespace {

// Answers an empty string when the text holds only blanks, tabs and line breaks; otherwise it cuts
// these from both ends.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Only the statement is upper-cased, so word must be passed upper-case already.
bool Contains(const std::string& statement, const char* word) {
  return UpperText(statement).find(word) != std::string::npos;
}

// Characters of set A; the byte 0xB9 is tested on its own.
constexpr std::string_view kSetA = " !\"#$%&'()*+,-./:;<=>?@\\^`{|}~";

// UTF-16 after its BOM; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::string& bytes, bool bigEndian) {
  std::string out;
  auto unit = [&](size_t i) -> uint32_t {
    const auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  // Starts at byte 2 to skip the BOM. The loop needs two bytes per unit, so an odd trailing byte
  // is dropped.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    uint32_t c = unit(i);
    // A high surrogate joins the following low one: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
    // = 0x1F600. A high surrogate without room for a partner falls to the next branch and becomes
    // U+FFFD. A non-low partner is not consumed and is read on the next pass.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, static_cast<char32_t>(c));
  }
  return out;
}

bool IsValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    size_t more = 0;
    // A lead byte 110xxxxx takes one continuation byte, 1110xxxx two, and 11110xxx three. Any
    // other byte from 0x80 up fails, including a stray continuation byte.
    if (c >= 0x80) {
      if ((c >> 5) == 6)
        more = 1;
      else if ((c >> 4) == 14)
        more = 2;
      else if ((c >> 3) == 30)
        more = 3;
      else
        return false;
    }
    // A sequence cut off by the end of the text fails, for example a final 0xC3 standing alone.
    if (i + more >= text.size() && more > 0) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

std::string ReplaceAll(const std::string& text, char from, const std::string& to) {
  std::string out;
  for (char c : text) {
    if (c == from)
      out += to;
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string SqlStatementText(const std::vector<std::string>& lines) {
  std::string text;
  // Each line is trimmed and followed by one blank, so an empty line leaves two blanks between its
  // neighbours: {"a", "", "b"} gives "a  b". Breaks inside a line are removed after the join.
  for (const std::string& line : lines) text += Trimmed(line) + " ";
  text = Trimmed(text);
  std::string oneLine;
  for (char c : text)
    if (c != '\r' && c != '\n') oneLine += c;
  return oneLine;
}

bool IsSelectStatement(const std::string& statement) {
  return Contains(statement, "SELECT ");
}

bool IsStructureStatement(const std::string& statement) {
  return Contains(statement, "CREATE ") || Contains(statement, "DROP ");
}

std::string ExpandSqlTemplate(const std::string& text) {
  std::string body = text;
  // One trailing LF and then one CR are stripped, so a text ending in CR LF also expands. The
  // stripped break is not restored.
  if (!body.empty() && body.back() == '\n') body.pop_back();
  if (!body.empty() && body.back() == '\r') body.pop_back();
  if (body.empty()) return text;
  static const std::vector<std::pair<char, std::vector<const char*>>> kTemplates = {
      {'S', {"SELECT ", "FROM ", "WHERE ", "GROUP BY ", "ORDER BY "}},
      {'I', {"INSERT INTO ", "VALUES "}},
      {'U', {"UPDATE ", "SET ", "WHERE "}},
      {'D', {"DELETE FROM ", "WHERE "}},
  };
  // For example, "x\ns" gives "x\nSELECT \nFROM \nWHERE \nGROUP BY \nORDER BY ". A break is added
  // only before lines that don't already follow one, and the last line carries no break.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(body.back())));
  for (const auto& [key, lines] : kTemplates) {
    if (key != letter) continue;
    std::string result = body.substr(0, body.size() - 1);
    for (const char* line : lines) {
      if (!result.empty() && result.back() != '\n') result += '\n';
      result += line;
    }
    return result;
  }
  return text;
}

bool NameNeedsQuoting(const std::string& name, bool setB) {
  // An empty name or one with a leading digit needs quoting whatever setB is. With setB, a '.' is
  // skipped, so a dotted name can pass.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return true;
  for (char c : name) {
    if (static_cast<uint8_t>(c) == 0xB9) return true;
    if (setB && c == '.') continue;
    if (kSetA.find(c) != std::string_view::npos) return true;
  }
  return false;
}

std::string OpenQuote(int dialect) {
  // The xBase and none dialects get empty strings, so QuotedFieldName leaves a name bare for them
  // even when it needs quoting.
  return dialect == kDialectJet      ? "["
         : dialect == kDialectEngine ? "'"
         : dialect == kDialectSqlite ? "\""
                                     : "";
}

std::string CloseQuote(int dialect) {
  return dialect == kDialectJet      ? "]"
         : dialect == kDialectEngine ? "'"
         : dialect == kDialectSqlite ? "\""
                                     : "";
}

std::string QuotedFieldName(const std::string& name, int dialect) {
  if (dialect == kDialectSqlite) return QuoteSqlName(name);
  // The test always runs under set A, so a dotted name is quoted: on Jet, "a.b" becomes "[a.b]".
  if (!NameNeedsQuoting(name, false)) return name;
  return OpenQuote(dialect) + name + CloseQuote(dialect);
}

std::string SqlTableReference(const std::string& fileName, int dialect) {
  if (dialect == kDialectSqlite) {
    const size_t dot = fileName.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : UpperText(fileName.substr(dot));
    // The extension is compared upper-cased, so "x.csv" also takes the name the folder back end
    // gives the file. Other files drop their last extension: "orders.dbf" gives QuoteSqlName of
    // "orders".
    if (ext == ".CSV" || ext == ".TAB") return QuoteSqlName(SourceTableName(fileName));
    return QuoteSqlName(dot == std::string::npos ? fileName : fileName.substr(0, dot));
  }
  if (!NameNeedsQuoting(fileName, false)) return fileName;
  // The name is cut at its first '.': "my file.dbf" gives "my file". A name needing quotes but
  // holding no '.' stays whole, because find answers npos.
  return fileName.substr(0, fileName.find('.'));
}

std::string SqlFieldListText(const std::string& tableFile, const std::vector<std::string>& fields,
                             int dialect) {
  const std::string table = SqlTableReference(tableFile, dialect);
  std::string text;
  for (const std::string& field : fields) {
    if (!text.empty()) text += ", ";
    // A field already holding a '.' keeps its own prefix. On Jet, the fields {"id", "c.name"} of
    // orders.dbf give "orders.id, [c.name]".
    if (field.find('.') == std::string::npos) text += table + ".";
    text += QuotedFieldName(field, dialect);
  }
  return text;
}

std::string SqlTableQueryLine(const std::string& reference, const std::string& quickTemplate) {
  std::string line = quickTemplate.empty() ? "SELECT * FROM %s" : quickTemplate;
  const size_t at = line.find("%s");
  // Only the first %s is replaced, and a template without one is returned as it is.
  if (at != std::string::npos) line.replace(at, 2, reference);
  return line;
}

std::string QuotedTextValue(const std::string& text) {
  // For example, O'Brien becomes 'O''Brien'.
  return "'" + ReplaceAll(text, '\'', "''") + "'";
}

std::string SqlDateLiteral(double serial, int dialect) {
  // trunc drops the fraction of the serial toward zero before the day number is taken. Dialects
  // without a case of their own get DBFDate's display text.
  const int32_t day = DayNumberFromDateSerial(std::trunc(serial));
  switch (dialect) {
    case kDialectSqlite:
      return "'" + FormatDayNumber(day, "yyyy-mm-dd") + "'";
    case kDialectXBase:
      return "{^" + FormatDayNumber(day, "yyyy-mm-dd") + "}";
    case kDialectJet:
      return "#" + FormatDayNumber(day, "mm\"/\"dd\"/\"yyyy") + "#";
    case kDialectEngine:
      return "'" + FormatDayNumber(day, "mm\"/\"dd\"/\"yyyy") + "'";
    default:
      return DBFDate().ToDisplayText(day);
  }
}

std::optional<std::string> SqlFieldValueText(const TField& field, int dialect) {
  const TFieldType type = field.DataType();
  const bool text = type == TFieldType::ftString || type == TFieldType::ftWideString;
  // Text fields are quoted before the null test, so they never answer NULL.
  if (text) return QuotedTextValue(field.AsString());
  // Memo, binary and unknown fields answer nullopt, even when they are null.
  if (type == TFieldType::ftMemo || type == TFieldType::ftWideMemo || type == TFieldType::ftBlob ||
      type == TFieldType::ftUnknown)
    return std::nullopt;
  if (field.IsNull()) return std::string("NULL");
  switch (type) {
    case TFieldType::ftBoolean:
      if (dialect == kDialectSqlite) return std::string(field.AsBoolean() ? "1" : "0");
      return field.AsString();
    case TFieldType::ftDate:
      return SqlDateLiteral(field.AsDateTime(), dialect);
    case TFieldType::ftDateTime:
      if (dialect == kDialectSqlite) return "'" + SqlDateTimeText(field.AsDateTime()) + "'";
      return SqlDateLiteral(field.AsDateTime(), dialect);
    case TFieldType::ftTime:
      // Times go as quoted text in every dialect.
      return QuotedTextValue(field.AsString());
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
      return std::to_string(field.AsInteger());
    default: {
      // The shortest text that reads back as the same number, with a point whatever the locale.
      char digits[64];
      // Every remaining type is read as a double. to_chars picks the shorter of fixed and
      // scientific form, so 0.1 gives "0.1" and 1e21 gives "1e+21". 64 bytes hold any such text.
      const auto end = std::to_chars(digits, digits + sizeof digits, field.AsFloat()).ptr;
      return std::string(digits, end);
    }
  }
}

std::string DecodeSqlFileText(const std::string& bytes, int ansiCodePage) {
  // The checks run in order: UTF-16 LE BOM, UTF-16 BE BOM, UTF-8 BOM (cut off), bytes passing the
  // UTF-8 test, and last the ANSI code page. Pure ASCII passes the UTF-8 test and is returned
  // unchanged.
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
      static_cast<uint8_t>(bytes[1]) == 0xFE)
    return Utf16ToUtf8(bytes, false);
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE &&
      static_cast<uint8_t>(bytes[1]) == 0xFF)
    return Utf16ToUtf8(bytes, true);
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
  if (IsValidUtf8(bytes)) return bytes;
  return DecodeToUtf8(bytes, ansiCodePage);
}

}  // namespace orvane
