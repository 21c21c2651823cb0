/*
 * Finds SCHEMA.INI in a data file's folder, locates the section headed by the file's name and
 * turns its keys into a TTextSchema that starts from defaults taken from the extension. The whole
 * INI is decoded from the ANSI code page to UTF-8 before its lines are read, and every bad entry
 * raises an error that carries its line number. ColN entries are gathered by number and checked
 * for gaps only after the whole section is read, so their order in the file does not matter.
 */
#include "sources/text_schema.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "dataset/db_types.h"
#include "dataset/unicode_text.h"
#include "engine/core/code_page.h"

namespace orvane {

namespace {

namespace fs = std::filesystem;

// One key=value entry of the section, with its line kept for error messages.
struct TSchemaKey {
  std::string Name;  // as written
  std::string Value;
  int Line = 0;
};

// Strips blanks, tabs and carriage returns; the last makes lines from a CRLF file lose their
// trailing '\r' after getline.
std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
  return std::string(text.substr(b, e - b));
}

[[noreturn]] void SchemaError(int line, const std::string& reason) {
  DatabaseError("SCHEMA.INI line " + std::to_string(line) + ": " + reason);
}

// Returns the raw bytes; the caller does the decoding.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The keys of section in the text of SCHEMA.INI, in file order.
std::vector<TSchemaKey> SectionKeys(const std::string& text, std::string_view section,
                                    bool& found) {
  // A section may appear more than once, and the keys of every occurrence are gathered; found
  // turns true if any heading matches. A heading without ']' ends the current section, and lines
  // starting with ';' are comments.
  std::vector<TSchemaKey> keys;
  bool inside = false;
  found = false;
  std::istringstream lines(text);
  std::string raw;
  for (int line = 1; std::getline(lines, raw); ++line) {
    const std::string l = Trim(raw);
    if (l.empty() || l[0] == ';') continue;
    if (l[0] == '[') {
      const size_t close = l.find(']');
      inside = close != std::string::npos && SameText(Trim(l.substr(1, close - 1)), section);
      found = found || inside;
      continue;
    }
    if (!inside) continue;
    const size_t equals = l.find('=');
    // Inside the section every line that is neither blank nor a comment must contain '='; lines
    // outside it are never checked.
    if (equals == std::string::npos) SchemaError(line, "'" + l + "' is no key=value entry");
    keys.push_back({Trim(l.substr(0, equals)), Trim(l.substr(equals + 1)), line});
  }
  return keys;
}

int ReadCount(const TSchemaKey& key) {
  int value = 0;
  size_t used = 0;
  try {
    // stoi accepts a sign and stops at the first non-digit, so used must cover the whole value and
    // the result must not be negative: 12 passes, while 12x and -3 fail.
    value = std::stoi(key.Value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != key.Value.size() || value < 0)
    SchemaError(key.Line, key.Name + " '" + key.Value + "' is no count");
  return value;
}

bool ReadBool(const TSchemaKey& key) {
  // Only True and False in any case, and 1 and 0, are accepted.
  if (SameText(key.Value, "true") || key.Value == "1") return true;
  if (SameText(key.Value, "false") || key.Value == "0") return false;
  SchemaError(key.Line, key.Name + " '" + key.Value + "' is neither True nor False");
}

void ReadFormat(const TSchemaKey& key, TTextSchema& schema) {
  const std::string& v = key.Value;
  if (SameText(v, "CSVDelimited")) {
    schema.Delimiter = ',';
  } else if (SameText(v, "TabDelimited")) {
    schema.Delimiter = '\t';
  } else if (SameText(v, "FixedLength")) {
    schema.Format = TTextFormat::FixedLength;
  } else if (SameText(v, "HTML")) {
    schema.Format = TTextFormat::Html;
  } else if (v.size() == 12 && SameText(v.substr(0, 10), "Delimited(") && v[11] == ')' &&
             v[10] != '"' && v[10] != '\r' && v[10] != '\n') {
    schema.Delimiter = v[10];
  } else {
    SchemaError(key.Line, "unknown Format '" + v + "'");
  }
}

void ReadCharacterSet(const TSchemaKey& key, TTextSchema& schema) {
  const std::string& v = key.Value;
  // Code-page encoding is the default; the Unicode and UTF-8 branches overwrite it.
  schema.Encoding = TSourceEncoding::CodePage;
  if (SameText(v, "ANSI")) {
    schema.CodePage = AnsiCodePage();
  } else if (SameText(v, "OEM")) {
    schema.CodePage = OemCodePage();
  } else if (SameText(v, "Unicode") || v == "1200") {
    schema.Encoding = TSourceEncoding::Utf16Le;
  } else if (v == "1201") {
    schema.Encoding = TSourceEncoding::Utf16Be;
  } else if (v == "65001" || SameText(v, "UTF-8") || SameText(v, "UTF8")) {
    schema.Encoding = TSourceEncoding::Utf8;
  } else {
    // Any other value must be a numeric code page that is single-byte and whose byte 0x41 decodes
    // to 'A'.
    const int page = ReadCount(key);
    if (IsMultiByteCodePage(page) || CodePageChars(page)[0x41] != U'A')
      SchemaError(key.Line, "CharacterSet " + v + " is not supported");
    schema.CodePage = page;
  }
}

// "name type [Width n]", the name in double quotes when it holds blanks.
TTextColumn ReadColumn(const TSchemaKey& key) {
  std::string_view rest = key.Value;
  TTextColumn column;
  // A quoted name runs to the next quote and may hold blanks; an unquoted name ends at the first
  // blank.
  if (!rest.empty() && rest.front() == '"') {
    const size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) SchemaError(key.Line, key.Name + ": unclosed quote");
    column.Name = std::string(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
  } else {
    const size_t blank = rest.find(' ');
    column.Name = std::string(rest.substr(0, blank));
    rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank);
  }
  std::istringstream words{std::string(rest)};
  std::string type, width, count, extra;
  // At most three words are taken after the name; a fourth word, or Width without a number, is
  // rejected, so "Amount Currency Width 10" passes.
  words >> type >> width >> count >> extra;
  if (column.Name.empty() || type.empty())
    SchemaError(key.Line, key.Name + " '" + key.Value + "' needs a name and a type");
  if (!TextColumnTypeOfName(type, column.Type))
    SchemaError(key.Line, key.Name + ": unknown type '" + type + "'");
  if (!width.empty()) {
    if (!SameText(width, "Width") || count.empty() || !extra.empty())
      SchemaError(key.Line, key.Name + " '" + key.Value + "': expected Width <n> after the type");
    // The count goes through ReadCount so that its error names the key and its line.
    column.Width = ReadCount({key.Name, count, key.Line});
  }
  return column;
}

void ReadKey(const TSchemaKey& key, TTextSchema& schema, std::map<int, TTextColumn>& columns,
             std::map<int, int>& columnLines) {
  const std::string& name = key.Name;
  if (SameText(name, "Format")) {
    ReadFormat(key, schema);
  } else if (SameText(name, "ColNameHeader")) {
    schema.ColNameHeader = ReadBool(key);
  } else if (SameText(name, "CharacterSet")) {
    ReadCharacterSet(key, schema);
  } else if (SameText(name, "DecimalSymbol")) {
    if (key.Value.size() != 1) SchemaError(key.Line, "DecimalSymbol must be one character");
    schema.Values.DecimalSymbol = key.Value[0];
  } else if (SameText(name, "CurrencySymbol")) {
    schema.Values.CurrencySymbol = key.Value;
  } else if (SameText(name, "DateTimeFormat")) {
    schema.Values.DateTimeFormat = key.Value;
  } else if (SameText(name, "TextDelimiter")) {
    if (SameText(key.Value, "none"))
      schema.TextDelimiter = '\0';
    else if (key.Value.size() == 1)
      schema.TextDelimiter = key.Value[0];
    else
      SchemaError(key.Line, "TextDelimiter must be one character or none");
  } else if (SameText(name, "MaxScanRows")) {
    schema.MaxScanRows = ReadCount(key);
  } else if (SameText(name, "Skip") || SameText(name, "SkipRows")) {
    schema.Skip = ReadCount(key);
  } else if (name.size() > 3 && SameText(name.substr(0, 3), "Col") &&
             name.find_first_not_of("0123456789", 3) == std::string::npos) {
    // Col0 and a repeated number are rejected; columns are stored by number so that their order in
    // the file does not matter.
    const int number = ReadCount({name, name.substr(3), key.Line});
    if (number < 1 || columns.count(number) != 0)
      SchemaError(key.Line, name + " is given twice or is no column number");
    columns[number] = ReadColumn(key);
    columnLines[number] = key.Line;
  }
}

}  // namespace

// The exact upper-case name is tried first, then the folder is scanned for the name in any case; a
// directory error ends the scan and gives "".
std::string FindSchemaIni(const std::string& folder) {
  std::error_code error;
  const fs::path exact = fs::path(folder) / "SCHEMA.INI";
  if (fs::is_regular_file(exact, error)) return exact.string();
  for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
       it.increment(error)) {
    if (SameText(it->path().filename().string(), "SCHEMA.INI") && it->is_regular_file(error))
      return it->path().string();
  }
  return "";
}

bool HasSchemaSection(const std::string& fileName) {
  const fs::path path(fileName);
  const std::string ini = FindSchemaIni(path.parent_path().string());
  if (ini.empty()) return false;
  const std::string text = DecodeToUtf8(ReadWholeFile(ini), AnsiCodePage());
  // Only the section's heading matters here; a damaged section is reported when it is read.
  std::istringstream lines(text);
  std::string raw;
  // A heading matches when its trimmed text equals the file name in any case, so [data.csv]
  // matches DATA.CSV.
  while (std::getline(lines, raw)) {
    const std::string l = Trim(raw);
    const size_t close = l.find(']');
    if (!l.empty() && l[0] == '[' && close != std::string::npos &&
        SameText(Trim(l.substr(1, close - 1)), path.filename().string()))
      return true;
  }
  return false;
}

TTextSchema ReadTextSchema(const std::string& fileName) {
  const fs::path path(fileName);
  TTextSchema schema;
  // The defaults come before the INI: the ANSI code page, a tab delimiter for .tab and the HTML
  // format for .htm and .html; the section's keys then override them.
  schema.CodePage = AnsiCodePage();
  std::string extension = path.extension().string();
  if (SameText(extension, ".tab")) schema.Delimiter = '\t';
  if (SameText(extension, ".htm") || SameText(extension, ".html"))
    schema.Format = TTextFormat::Html;
  const std::string ini = FindSchemaIni(path.parent_path().string());
  // Without a SCHEMA.INI the extension defaults stand.
  if (ini.empty()) return schema;
  const std::string text = DecodeToUtf8(ReadWholeFile(ini), AnsiCodePage());
  std::vector<TSchemaKey> keys = SectionKeys(text, path.filename().string(), schema.HasSection);
  std::map<int, TTextColumn> columns;
  std::map<int, int> columnLines;
  // Keys are applied in file order, so where two keys set the same field the later one wins.
  for (const TSchemaKey& key : keys) ReadKey(key, schema, columns, columnLines);
  int expected = 1;
  for (auto& [number, column] : columns) {
    // The map runs in ascending number, so a gap shows at the first number past it: Col1, Col2,
    // Col4 reports "Col4 follows Col2; Col3 is missing".
    if (number != expected)
      SchemaError(columnLines[number], "Col" + std::to_string(number) + " follows Col" +
                                           std::to_string(expected - 1) + "; Col" +
                                           std::to_string(expected) + " is missing");
    // The format is checked only after all keys are read, so a Format line placed after the
    // columns still counts.
    if (schema.Format == TTextFormat::FixedLength && column.Width == 0)
      SchemaError(columnLines[number],
                  "Col" + std::to_string(number) + " needs a Width in a FixedLength file");
    // A Text column without a Width gets 255.
    if (column.Type == TTextColumnType::Text && column.Width == 0) column.Width = 255;
    schema.Columns.push_back(std::move(column));
    ++expected;
  }
  if (schema.Format == TTextFormat::FixedLength && schema.Columns.empty())
    DatabaseError("SCHEMA.INI: the FixedLength file " + path.filename().string() +
                  " needs ColN entries with widths");
  return schema;
}

}  // namespace orvane
