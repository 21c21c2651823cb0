/*
 * Builds the fixtures the export tests share: a typed dataset with three records, the texts each
 * writer style should produce for it, a numbered dataset, fixed export settings and a progress
 * sink that records calls and answers from scripted lists. MakeTypedDataSet enters values as texts
 * under a reset engine locale, and TypedTextRows and TypedXmlRows give the texts expected back
 * from those records. TypedXmlRows starts from TypedTextRows and overrides the cells where the
 * styles differ. The UTF-16 helpers and the JSON builders let tests compare writer output with
 * text built independently of the writers.
 */
#include "export_fixture.h"

#include <iconv.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/locale.h"

namespace orvane::test {
namespace {

// The input is copied because iconv advances a non-const char pointer. The output buffer of four
// bytes per input byte plus 16 covers either direction: UTF-8 to UTF-16LE at most doubles the
// size, and UTF-16LE to UTF-8 at most multiplies it by 1.5. For "ab" the buffer is 24 bytes, 4 are
// written, outLeft is 20, and the resize keeps 24 - 20 = 4.
std::string Convert(const std::string& text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  std::string in = text;
  std::string out(text.size() * 4 + 16, '\0');
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("iconv failed");
  out.resize(out.size() - outLeft);
  return out;
}

// Appends one record, sets the listed fields from text in list order and posts it. An empty list
// posts a record whose fields are all left unset, which is how record 2 of the typed fixture
// becomes all null.
void SetRow(TMemDataSet& data, const std::vector<std::pair<const char*, const char*>>& values) {
  data.Append();
  for (const auto& [name, text] : values) data.FieldByName(name).SetAsString(text);
  data.Post();
}

}  // namespace

// The engine locale is reset to the default TxbLocale so that "3.5" and "31.01.2024" parse the
// same whatever locale the caller had set. It is restored before returning, after all the values
// are stored.
std::unique_ptr<TMemDataSet> MakeTypedDataSet() {
  const TxbLocale saved = EngineLocale();
  EngineLocale() = TxbLocale();
  auto data = std::make_unique<TMemDataSet>();
  TFieldDefs& defs = data->FieldDefs();
  defs.Add("S", TFieldType::ftString, 10);
  defs.Add("W", TFieldType::ftWideString, 8);
  defs.Add("I", TFieldType::ftInteger);
  defs.Add("SI", TFieldType::ftSmallint);
  defs.Add("WD", TFieldType::ftWord);
  defs.Add("AI", TFieldType::ftAutoInc);
  defs.Add("F", TFieldType::ftFloat);
  defs.Add("B", TFieldType::ftBCD, 2);
  defs.Add("C", TFieldType::ftCurrency);
  defs.Add("L", TFieldType::ftBoolean);
  defs.Add("D", TFieldType::ftDate);
  defs.Add("T", TFieldType::ftTime);
  defs.Add("DT", TFieldType::ftDateTime);
  defs.Add("M", TFieldType::ftMemo);
  defs.Add("WM", TFieldType::ftWideMemo);
  defs.Add("PIC", TFieldType::ftBlob);
  defs.Add("HID", TFieldType::ftString, 4);
  data->Open();
  // HID gets a value but is hidden, so writers that skip hidden fields can be checked.
  data->FieldByName("HID").SetVisible(false);
  SetRow(*data, {{"S", "Smith  "},
                 {"W", "\xC5\x81\xC3\xB3\x64\xC5\xBA"},  // Łódź
                 {"I", "42"},
                 {"SI", "-7"},
                 {"WD", "65535"},
                 {"AI", "1"},
                 {"F", "3.5"},
                 {"B", "12.5"},
                 {"C", "1234.5"},
                 {"L", "True"},
                 {"D", "31.01.2024"},
                 {"T", "13:45:10"},
                 {"DT", "31.01.2024 13:45:10"},
                 {"M", "line1\r\nline2\r\n"},
                 {"WM", "wide"},
                 {"PIC", "\x01\x02"},
                 {"HID", "x"}});
  SetRow(*data, {});
  SetRow(*data, {{"S", "say \"hi\""},
                 {"W", "a,b;c\td"},
                 {"I", "-1"},
                 {"AI", "3"},
                 {"F", "-0.25"},
                 {"C", "0"},
                 {"L", "False"},
                 {"D", "31.12.1999"},
                 {"DT", "01.01.2000"},
                 {"M", "<b>&amp;</b> > x"},
                 // Привет, 東京 🎉
                 {"WM",
                  "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xE6\x9D\xB1\xE4\xBA\xAC "
                  "\xF0\x9F\x8E\x89"}});
  // Leaves the cursor on record 1, so callers see the rows in the order of TypedTextRows.
  data->First();
  EngineLocale() = saved;
  return data;
}

// Row 0 holds the names, and rows 1 to 3 match records 1 to 3. PIC and HID are absent. The texts
// show the conversions expected: trailing blanks cut ("Smith"), currency with two decimals
// ("1234.50"), Boolean as "1" or "0", and the memo's final line break dropped. Unset fields of
// record 3 are "".
std::vector<std::vector<std::string>> TypedTextRows() {
  return {
      {"S", "W", "I", "SI", "WD", "AI", "F", "B", "C", "L", "D", "T", "DT", "M", "WM"},
      {"Smith", "\xC5\x81\xC3\xB3\x64\xC5\xBA", "42", "-7", "65535", "1", "3.5", "12.5", "1234.50",
       "1", "31.01.2024", "13:45:10", "31.01.2024 13:45:10", "line1\r\nline2", "wide"},
      {"", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
      {"say \"hi\"", "a,b;c\td", "-1", "", "", "3", "-0.25", "", "0.00", "0", "31.12.1999", "",
       "01.01.2000", "<b>&amp;</b> > x",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xE6\x9D\xB1\xE4\xBA\xAC "
       "\xF0\x9F\x8E\x89"}};
}

// Index r of the result is record r + 1, because text row 0 holds the names. Each record pairs
// every field name with its text style value.
std::vector<std::vector<std::pair<std::string, std::string>>> TypedXmlRows() {
  const std::vector<std::vector<std::string>> text = TypedTextRows();
  std::vector<std::vector<std::pair<std::string, std::string>>> rows;
  for (size_t r = 1; r < text.size(); ++r) {
    std::vector<std::pair<std::string, std::string>> row;
    for (size_t c = 0; c < text[0].size(); ++c) row.emplace_back(text[0][c], text[r][c]);
    rows.push_back(std::move(row));
  }
  // Where the XML texts differ from the CSV ones.
  auto set = [&](size_t r, const char* name, const char* value) {
    // The names in a row are distinct, so each call changes at most one cell. A name that is not
    // present changes nothing.
    for (auto& [field, current] : rows[r])
      if (field == name) current = value;
  };
  set(0, "L", "TRUE");
  set(0, "D", "2024-01-31T00:00:00");
  set(0, "T", "1899-12-30T13:45:10");
  set(0, "DT", "2024-01-31T13:45:10");
  set(2, "L", "FALSE");
  set(2, "D", "1999-12-31T00:00:00");
  set(2, "DT", "2000-01-01T00:00:00");
  return rows;
}

// The locale is not reset here because only integer values are set. A count of 0 or less gives an
// open, empty dataset. For a count of 3 the records are ("r1",1), ("r2",2), ("r3",3).
std::unique_ptr<TMemDataSet> MakeNumberedDataSet(int count) {
  auto data = std::make_unique<TMemDataSet>();
  data->FieldDefs().Add("NAME", TFieldType::ftString, 10);
  data->FieldDefs().Add("QTY", TFieldType::ftInteger);
  data->Open();
  for (int i = 1; i <= count; ++i) {
    data->Append();
    data->FieldByName("NAME").SetAsString("r" + std::to_string(i));
    data->FieldByName("QTY").SetAsInteger(i);
    data->Post();
  }
  data->First();
  return data;
}

// Fixes every setting a test depends on, so results do not vary with the machine locale. 1033 is
// the identifier LocaleIdForName gives for "en_US.UTF-8".
TExportSettings PlainSettings() {
  TExportSettings settings;
  settings.Delimiter = U',';
  settings.DecimalSep = U'.';
  settings.NoDoubleQuotes = false;
  settings.Lcid = 1033;
  return settings;
}

// Polls is incremented before the lookup, so the first call is poll 1. With EscAtPoll {3}, the
// third call returns true and every other call returns false.
bool TRecordingSink::CancelRequested() {
  ++Polls;
  return std::find(EscAtPoll.begin(), EscAtPoll.end(), Polls) != EscAtPoll.end();
}

// The zero-based index of the question selects its answer. Questions past the end of Answers get
// false, so with Answers {true} the first question is answered yes and the second no.
bool TRecordingSink::AskYesNo(const std::string& question) {
  Questions.push_back(question);
  const size_t i = Questions.size() - 1;
  return i < Answers.size() && Answers[i];
}

std::string Utf16FromUtf8(const std::string& utf8) {
  return Convert(utf8, "UTF-16LE", "UTF-8");
}

std::string Utf8FromUtf16(const std::string& utf16le) {
  return Convert(utf16le, "UTF-8", "UTF-16LE");
}

std::string JsonString(const std::string& text) {
  static const char* kHex = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Writes no whitespace, so {{"a","b"},{"c"}} gives [["a","b"],["c"]] and an empty list gives [].
std::string JsonRows(const std::vector<std::vector<std::string>>& rows) {
  std::string out = "[";
  for (size_t r = 0; r < rows.size(); ++r) {
    out += r == 0 ? "[" : ",[";
    for (size_t c = 0; c < rows[r].size(); ++c) out += (c == 0 ? "" : ",") + JsonString(rows[r][c]);
    out += "]";
  }
  return out + "]";
}

}  // namespace orvane::test
