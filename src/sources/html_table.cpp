/*
 * Reads one table of an HTML file into a read-only dataset. ReadHtmlBytes turns a UTF-16 or marked
 * UTF-8 file into UTF-8 bytes, and libxml2's HTML parser builds a tree from them. FindTable picks
 * the table whose caption matches FTableName, or else the first table, and TableRows and
 * SpreadCells turn its rows into a grid with spans spread out. OpenSource takes the first grid row
 * as column names, stores the other rows as text while guessing each column's type, and
 * ConvertCell later converts stored text with those types and FFormat.
 */
#include "sources/html_table.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "dataset/db_types.h"
#include "dataset/unicode_text.h"
#include "engine/core/unicode.h"
#include "sources/text_schema.h"

namespace orvane {

namespace {

struct TDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using TDocument = std::unique_ptr<xmlDoc, TDocFree>;

// Element names compare with SameText, so TD and td both match.
bool IsElement(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         SameText(reinterpret_cast<const char*>(node->name), name);
}

// The file as UTF-8 when a byte-order mark says its encoding; encoding names it for the parser.
std::string ReadHtmlBytes(const std::string& fileName, const char*& encoding) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) DatabaseError(fileName + ": " + std::strerror(errno));
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string bytes = buffer.str();
  // encoding stays null unless a mark is found, leaving the parser to detect the encoding itself.
  encoding = nullptr;
  // HTML holds no NUL characters; the parser would stop at one, so it becomes U+FFFD (or "?"
  // in an 8-bit file) as in browsers.
  const bool utf16 = bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0;
  // In UTF-16 zero bytes are half of many code units, so NUL is replaced only in 8-bit text;
  // UTF-16 NUL characters become U+FFFD below.
  if (!utf16) std::replace(bytes.begin(), bytes.end(), '\0', '?');
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    encoding = "UTF-8";
    return bytes.substr(3);
  }
  const bool little = bytes.rfind("\xFF\xFE", 0) == 0, big = bytes.rfind("\xFE\xFF", 0) == 0;
  if (!little && !big) return bytes;
  std::string utf8;
  // Starts after the 2-byte mark; a trailing odd byte is dropped.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
    char32_t c = little ? (b << 8) | a : (a << 8) | b;
    // A high surrogate followed by a low one joins (D83D DE00 gives 0x1F600); an unpaired
    // surrogate is left in c and becomes U+FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      const auto x = static_cast<uint8_t>(bytes[i + 2]), y = static_cast<uint8_t>(bytes[i + 3]);
      const char32_t low = little ? (y << 8) | x : (x << 8) | y;
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(utf8, (c >= 0xD800 && c < 0xE000) || c == 0 ? 0xFFFD : c);
  }
  encoding = "UTF-8";
  return utf8;
}

void AppendCellText(const xmlNode* node, std::string& text) {
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      if (child->content != nullptr) text += reinterpret_cast<const char*>(child->content);
    } else if (IsElement(child, "br")) {
      // A BR inside a cell becomes a line break; SCRIPT and STYLE content and non-text nodes such
      // as comments add nothing.
      text += "\r\n";
    } else if (child->type == XML_ELEMENT_NODE && !IsElement(child, "script") &&
               !IsElement(child, "style")) {
      AppendCellText(child, text);
    }
  }
}

std::string CellText(const xmlNode* cell) {
  std::string text;
  AppendCellText(cell, text);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  // Parsers hand over line breaks as "\n"; the values of our tables use "\r\n".
  std::string result;
  for (size_t i = b; i < e; ++i) {
    // Each \n not already preceded by \r gets one, so "a\nb" becomes "a\r\nb" while "a\r\nb"
    // stays; i == b keeps the check from looking before the trimmed text.
    if (text[i] == '\n' && (i == b || text[i - 1] != '\r')) result += '\r';
    result += text[i];
  }
  return result;
}

const xmlNode* FindTable(const xmlNode* node, const std::string& caption, const xmlNode*& first) {
  for (; node != nullptr; node = node->next) {
    if (IsElement(node, "table")) {
      // The search is depth-first in document order, into nested tables too, and first keeps the
      // earliest table as a fallback; an empty caption never matches.
      if (first == nullptr) first = node;
      for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        if (IsElement(child, "caption") && !caption.empty() && SameText(CellText(child), caption))
          return node;
    }
    if (const xmlNode* found = FindTable(node->children, caption, first)) return found;
  }
  return nullptr;
}

// The TR elements of table, in order: its own and those of its row groups.
std::vector<const xmlNode*> TableRows(const xmlNode* table) {
  std::vector<const xmlNode*> rows;
  for (const xmlNode* child = table->children; child != nullptr; child = child->next) {
    if (IsElement(child, "tr")) rows.push_back(child);
    // Only direct TR children and those of row groups are taken, so rows of nested tables are not
    // included.
    if (IsElement(child, "thead") || IsElement(child, "tbody") || IsElement(child, "tfoot"))
      for (const xmlNode* row = child->children; row != nullptr; row = row->next)
        if (IsElement(row, "tr")) rows.push_back(row);
  }
  return rows;
}

int SpanOf(const xmlNode* cell, const char* attribute) {
  xmlChar* value = xmlGetProp(cell, reinterpret_cast<const xmlChar*>(attribute));
  if (value == nullptr) return 1;
  // A missing attribute is 1; a non-number reads as 0 and, like negatives, is raised to 1, while
  // the bound of 1000 limits how many cells one attribute adds.
  const int span = std::atoi(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return std::clamp(span, 1, 1000);
}

using TCellRow = std::vector<std::optional<std::string>>;

// The cells of the rows, spans spread out; rows without cells left out.
std::vector<TCellRow> SpreadCells(const std::vector<const xmlNode*>& rows) {
  std::vector<TCellRow> result;
  std::vector<int> spanLeft;  // per column: rows still covered by a ROWSPAN above
  for (const xmlNode* tr : rows) {
    TCellRow cells;
    size_t column = 0;
    // Fills each column still covered by a ROWSPAN from above with a null cell and counts this row
    // against that span.
    const auto skipSpanned = [&] {
      while (column < spanLeft.size() && spanLeft[column] > 0) {
        --spanLeft[column++];
        cells.emplace_back();
      }
    };
    bool any = false;
    for (const xmlNode* cell = tr->children; cell != nullptr; cell = cell->next) {
      if (!IsElement(cell, "td") && !IsElement(cell, "th")) continue;
      any = true;
      skipSpanned();
      const int colspan = SpanOf(cell, "colspan"), rowspan = SpanOf(cell, "rowspan");
      for (int i = 0; i < colspan; ++i, ++column) {
        // Only the first column of a COLSPAN holds the text, and empty text is stored as no value.
        // With A ROWSPAN=2 then B, followed by a row with C, the grid is A,B and null,C.
        std::string text = i == 0 ? CellText(cell) : "";
        cells.push_back(text.empty() ? std::nullopt : std::optional<std::string>(text));
        if (spanLeft.size() <= column) spanLeft.resize(column + 1, 0);
        spanLeft[column] = rowspan - 1;
      }
    }
    // A TR with no TD or TH is dropped and does not use up any ROWSPAN.
    if (!any) continue;
    // Covered columns to the right of the last cell are filled too.
    skipSpanned();
    result.push_back(std::move(cells));
  }
  return result;
}

}  // namespace

THtmlTableDataSet::~THtmlTableDataSet() {
  CloseOnDestroy();
}

void THtmlTableDataSet::OpenSource() {
  const TTextSchema schema = ReadTextSchema(FileName());
  // Only the value format of the file's schema section is used.
  FFormat = schema.Values;
  const char* encoding = nullptr;
  const std::string bytes = ReadHtmlBytes(FileName(), encoding);
  TDocument doc(htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), FileName().c_str(),
                               encoding,
                               HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                   HTML_PARSE_RECOVER | HTML_PARSE_NOBLANKS));
  if (!doc) DatabaseError(FileName() + ": cannot be read as HTML");
  const xmlNode* first = nullptr;
  const xmlNode* table = FindTable(xmlDocGetRootElement(doc.get()), FTableName, first);
  if (table == nullptr) table = first;
  if (table == nullptr) DatabaseError(FileName() + ": no table in this file");
  std::vector<TCellRow> rows = SpreadCells(TableRows(table));
  size_t columns = 0;
  // The widest row decides the column count; shorter rows are padded with nulls below.
  for (const TCellRow& row : rows) columns = std::max(columns, row.size());
  try {
    std::vector<std::string> names;
    for (size_t i = 0; i < columns; ++i) {
      // An empty or missing name becomes F plus its 1-based position, and a repeated one gets a
      // number, as QTY, QTY1.
      std::string name = !rows.empty() && i < rows[0].size() && rows[0][i] ? *rows[0][i] : "";
      if (name.empty()) name = "F" + std::to_string(i + 1);
      const std::string base = name;
      for (int n = 1; std::any_of(names.begin(), names.end(),
                                  [&](const std::string& other) { return SameText(other, name); });
           ++n)
        name = base + std::to_string(n);
      names.push_back(name);
    }
    std::vector<TColumnGuess> guesses(columns);
    // Rows after the first are stored as text; a null cell is neither set nor counted in the
    // guess.
    for (size_t r = 1; r < rows.size(); ++r) {
      rows[r].resize(columns);
      Rows().BeginRow(columns);
      for (size_t i = 0; i < columns; ++i) {
        if (!rows[r][i]) continue;
        guesses[i].Add(*rows[r][i], FFormat);
        Rows().Set(i, *rows[r][i]);
      }
      Rows().EndRow();
    }
    for (size_t i = 0; i < columns; ++i) {
      // Types are fixed only after every row has been guessed over; ConvertCell indexes FTypes by
      // column.
      FTypes.push_back(guesses[i].Type());
      const TFieldType type = FieldTypeOfTextColumn(FTypes.back());
      FieldDefs().Add(names[i], type, type == TFieldType::ftString ? guesses[i].Width() : 0);
    }
  } catch (...) {
    // Clears the rows stored so far, so a failed open leaves the dataset closed.
    CloseSource();
    throw;
  }
}

void THtmlTableDataSet::CloseSource() noexcept {
  TStoredRowsDataSet::CloseSource();
  // FTypes is cleared along with the rows it describes.
  FTypes.clear();
}

bool THtmlTableDataSet::ConvertCell(size_t column, std::string_view text, TValue& value,
                                    std::string& reason) {
  // Converts stored text with the column's guessed type and FFormat; on failure reason names the
  // text and the expected type.
  if (ReadTextValue(text, FTypes[column], FFormat, value)) return true;
  reason = TextValueError(text, FTypes[column]);
  return false;
}

}  // namespace orvane
