#include "export/direct_texts.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "dataset/display_format.h"
#include "dataset/field.h"
#include "dataset/field_types.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/locale.h"
#include "engine/core/text.h"
#include "export/export_file.h"

namespace orvane {

enum class TDirectKind {
  None,
  Text,           // C
  Number,         // N, F shown as a float field: blanks, zeros and points are null
  IntegerNumber,  // N, F shown as an integer field: never null
  Int32,          // I
  Logical,        // L
  Date,           // D
};

struct TDirectTexts::TReader {
  TDirectKind Kind = TDirectKind::None;
  int Offset = 0;
  int Length = 0;
  int Decimals = 0;  // of the number format
};

struct TDirectTexts::TDateToken {
  enum class TPart { Literal, Day, Month, Year };
  TPart Part = TPart::Literal;
  int Width = 0;        // digits at least (Day, Month, Year: 2 or 4)
  std::string Literal;  // UTF-16LE bytes
};

namespace {

// The code page's byte table as UTF-16 code units, or false when a byte decodes to a character
// outside the Basic Multilingual Plane (or to a surrogate), which one unit cannot carry.
bool Utf16ByteTable(int codePage, std::array<char16_t, 256>& table) {
  const std::array<char32_t, 256>& chars = CodePageChars(codePage);
  for (size_t b = 0; b < 256; ++b) {
    const char32_t c = chars[b];
    if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    table[b] = static_cast<char16_t>(c);
  }
  return true;
}

// Room for `units` more code units at the end of out: answers where they go. The caller ends
// with Finish, which cuts out to what was written.
char* Grow(std::string& out, size_t units) {
  const size_t at = out.size();
  out.resize(at + 2 * units);
  return out.data() + at;
}

void Finish(std::string& out, const char* end) {
  out.resize(static_cast<size_t>(end - out.data()));
}

inline char* Put(char* p, char16_t c) {
  p[0] = static_cast<char>(c & 0xFF);
  p[1] = static_cast<char>(c >> 8);
  return p + 2;
}

// ASCII text (digits, signs) as UTF-16LE.
void AppendAscii(std::string& out, std::string_view text) {
  char* p = Grow(out, text.size());
  for (char c : text) p = Put(p, static_cast<char16_t>(c));
}

// Decimal digits of value, at least width of them, as AppendNumber of the date formats writes
// them (a negative value keeps its sign in front of the padding zeros' place, as to_string).
void AppendPadded(std::string& out, int value, int width) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  const size_t count = static_cast<size_t>(result.ptr - digits);
  if (count < static_cast<size_t>(width)) {
    char* p = Grow(out, static_cast<size_t>(width) - count);
    for (size_t i = count; i < static_cast<size_t>(width); ++i) p = Put(p, u'0');
  }
  AppendAscii(out, std::string_view(digits, count));
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The decimals of a number format of the shape "#..#0" or "#..#0.0..0"; -1 for any other shape.
int PlainFormatDecimals(std::string_view format) {
  size_t i = 0;
  while (i < format.size() && format[i] == '#') ++i;
  if (i >= format.size() || format[i] != '0') return -1;
  ++i;
  if (i == format.size()) return 0;
  if (format[i] != '.') return -1;
  const size_t decimals = format.size() - i - 1;
  if (decimals == 0 || format.find_first_not_of('0', i + 1) != std::string_view::npos) return -1;
  return static_cast<int>(decimals);
}

// The format a numeric field's Text uses: the edit format, else the display format.
const std::string& TextFormat(const TNumericField& field) {
  return field.EditFormat().empty() ? field.DisplayFormat() : field.EditFormat();
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

}  // namespace

TDirectTexts::TDirectTexts(TDataSet& dataSet, const std::vector<TField*>& fields,
                           const TExportSettings& settings)
    : FReaders(fields.size()) {
  FTable = dynamic_cast<TxbTable*>(&dataSet);
  if (FTable == nullptr || FTable->Cursor() == nullptr) return;
  TxbTableCursor& cursor = *FTable->Cursor();
  const int codePage = cursor.CodePageInUse();
  const bool textDirect = !IsMultiByteCodePage(codePage) && Utf16ByteTable(codePage, FChars);
  // The writer replaces the locale's first decimal separator in a number's text; that is the
  // number's point only while the separator is no digit or sign.
  const char localeSep = EngineLocale().DecimalSeparator;
  FLocaleSep = localeSep;
  FNumbersDirect = settings.DecimalSep <= 0xFFFF &&
                   !(settings.DecimalSep >= 0xD800 && settings.DecimalSep <= 0xDFFF) &&
                   !IsDigit(localeSep) && localeSep != '-' && localeSep != '+';
  FDecimalSep = static_cast<char16_t>(settings.DecimalSep);
  CompileDateFormat();

  for (size_t i = 0; i < fields.size(); ++i) {
    const TField& field = *fields[i];
    if (field.FieldKind() != TFieldKind::fkData || field.OnGetText) continue;
    const int n = FTable->FieldDescNo(field);
    const TxbFieldDesc* desc = n > 0 ? cursor.FieldDesc(n) : nullptr;
    if (desc == nullptr || desc->Length <= 0) continue;
    TReader& reader = FReaders[i];
    reader.Offset = desc->Offset;
    reader.Length = desc->Length;
    const TFieldType type = field.DataType();
    switch (desc->Type) {
      case 'C':
        if (type == TFieldType::ftString && textDirect) reader.Kind = TDirectKind::Text;
        break;
      case 'N':
      case 'F': {
        const auto* number = dynamic_cast<const TNumericField*>(&field);
        if (number == nullptr || !FNumbersDirect) break;
        const std::string& format = TextFormat(*number);
        if (type == TFieldType::ftSmallint || type == TFieldType::ftInteger) {
          if (format.empty() || PlainFormatDecimals(format) == 0)
            reader.Kind = TDirectKind::IntegerNumber;
        } else if (type == TFieldType::ftFloat) {
          reader.Decimals = PlainFormatDecimals(format);
          if (reader.Decimals >= 0) reader.Kind = TDirectKind::Number;
        }
        break;
      }
      case 'I': {
        const auto* number = dynamic_cast<const TNumericField*>(&field);
        if (number == nullptr || type != TFieldType::ftInteger || desc->Length < 4) break;
        const std::string& format = TextFormat(*number);
        if (format.empty() || PlainFormatDecimals(format) == 0) reader.Kind = TDirectKind::Int32;
        break;
      }
      case 'L':
        if (type == TFieldType::ftBoolean) reader.Kind = TDirectKind::Logical;
        break;
      case 'D':
        if (type == TFieldType::ftDate && desc->Length == 8) reader.Kind = TDirectKind::Date;
        break;
      default:
        break;
    }
  }
}

TDirectTexts::~TDirectTexts() = default;

bool TDirectTexts::IsDirect(size_t i) const {
  return i < FReaders.size() && FReaders[i].Kind != TDirectKind::None;
}

bool TDirectTexts::BeginRecord() {
  FRecord = FTable != nullptr ? FTable->CurrentRecordImage() : nullptr;
  return FRecord != nullptr;
}

bool TDirectTexts::AppendUtf16Le(size_t i, bool quote, std::string& out) const {
  if (FRecord == nullptr || i >= FReaders.size()) return false;
  const TReader& reader = FReaders[i];
  const uint8_t* bytes = FRecord + reader.Offset;
  switch (reader.Kind) {
    case TDirectKind::Text:
      return AppendText(reader, bytes, quote, out);
    case TDirectKind::Number:
    case TDirectKind::IntegerNumber:
      return AppendNumber(reader, bytes, out);
    case TDirectKind::Int32:
      return AppendInteger(reader, bytes, out);
    case TDirectKind::Logical: {
      char* p = Grow(out, 1);
      Finish(out, Put(p, IsTrueChar(bytes[0]) ? u'1' : u'0'));
      return true;
    }
    case TDirectKind::Date:
      return AppendDate(bytes, out);
    case TDirectKind::None:
      break;
  }
  return false;
}

// The dataset's string value is the field up to a NUL without trailing blanks, decoded from the
// code page (plain ASCII taken as it is); the export then cuts trailing characters below 33.
bool TDirectTexts::AppendText(const TReader& reader, const uint8_t* bytes, bool quote,
                              std::string& out) const {
  size_t length = static_cast<size_t>(reader.Length);
  if (const void* nul = std::memchr(bytes, 0, length))
    length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes);
  while (length > 0 && bytes[length - 1] == ' ') --length;
  uint8_t high = 0;
  for (size_t k = 0; k < length; ++k) high |= bytes[k];
  const bool decode = (high & 0x80) != 0;

  // Every unit may be a doubled quote, plus the two enclosing quotes.
  char* const start = Grow(out, 2 * length + 2);
  char* p = start;
  if (quote) p = Put(p, u'"');
  char* kept = p;  // the end of the text without its trailing characters below 33
  for (size_t k = 0; k < length; ++k) {
    const char16_t c = decode ? FChars[bytes[k]] : static_cast<char16_t>(bytes[k]);
    if (c == u'"' && quote) p = Put(p, c);
    p = Put(p, c);
    if (c >= 33) kept = p;
  }
  p = kept;
  if (quote) p = Put(p, u'"');
  Finish(out, p);
  return true;
}

// A float field's value is the stored text parsed as a number and written by the edit format;
// for a plain decimal of at most 15 significant digits and no more decimals than the format
// shows, that is the stored digits themselves (such a decimal survives the way through a
// double unchanged).
bool TDirectTexts::AppendNumber(const TReader& reader, const uint8_t* bytes,
                                std::string& out) const {
  std::string_view raw(reinterpret_cast<const char*>(bytes), static_cast<size_t>(reader.Length));
  if (raw.find('\0') != std::string_view::npos) return false;
  if (reader.Kind == TDirectKind::Number) {
    bool null = true;
    for (char c : raw) {
      if (c != ' ' && c != '0' && c != '.' && c != FLocaleSep) {
        null = false;
        break;
      }
    }
    if (null) return true;  // the empty text
  }
  while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);

  size_t i = 0;
  const bool negative = !raw.empty() && raw[0] == '-';
  if (negative) ++i;
  size_t begin = i;
  while (i < raw.size() && IsDigit(raw[i])) ++i;
  std::string_view integer = raw.substr(begin, i - begin);
  std::string_view fraction;
  if (i < raw.size() && raw[i] == '.') {
    if (reader.Kind == TDirectKind::IntegerNumber) return false;
    begin = ++i;
    while (i < raw.size() && IsDigit(raw[i])) ++i;
    fraction = raw.substr(begin, i - begin);
  }
  if (i != raw.size()) return false;
  if (integer.empty() && fraction.empty()) {
    // Blanks alone read as 0 in an integer field; anything else is no plain number.
    if (reader.Kind != TDirectKind::IntegerNumber || !raw.empty()) return false;
    AppendAscii(out, "0");
    return true;
  }
  while (!integer.empty() && integer.front() == '0') integer.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (fraction.size() > static_cast<size_t>(reader.Decimals)) return false;
  size_t significant = integer.size() + fraction.size();
  if (integer.empty()) {
    size_t zeros = 0;
    while (zeros < fraction.size() && fraction[zeros] == '0') ++zeros;
    significant = fraction.size() - zeros;
  }
  if (significant > 15) return false;

  const bool zero = integer.empty() && fraction.empty();
  // Sign, the "0" of a number below 1, the digits, the separator and the decimals.
  char* p = Grow(out, 3 + integer.size() + static_cast<size_t>(reader.Decimals));
  if (negative && !zero) p = Put(p, u'-');
  if (integer.empty()) p = Put(p, u'0');
  for (char c : integer) p = Put(p, static_cast<char16_t>(c));
  if (reader.Decimals > 0) {
    p = Put(p, FDecimalSep);
    for (char c : fraction) p = Put(p, static_cast<char16_t>(c));
    for (size_t k = fraction.size(); k < static_cast<size_t>(reader.Decimals); ++k)
      p = Put(p, u'0');
  }
  Finish(out, p);
  return true;
}

bool TDirectTexts::AppendInteger(const TReader&, const uint8_t* bytes, std::string& out) const {
  const uint32_t stored = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                          static_cast<uint32_t>(bytes[2]) << 16 |
                          static_cast<uint32_t>(bytes[3]) << 24;
  // FoxPro leaves four blanks in integer fields of records blanked by other tools.
  const int32_t value = stored == 0x20202020 ? 0 : static_cast<int32_t>(stored);
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  AppendAscii(out, std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
  return true;
}

bool TDirectTexts::AppendDate(const uint8_t* bytes, std::string& out) const {
  std::string_view raw(reinterpret_cast<const char*>(bytes), 8);
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  if (raw.empty() || raw == "00000000") return true;  // no date: the empty text
  if (raw.size() != 8) return false;
  for (char c : raw)
    if (!IsDigit(c)) return false;
  const int year =
      (raw[0] - '0') * 1000 + (raw[1] - '0') * 100 + (raw[2] - '0') * 10 + (raw[3] - '0');
  const int month = (raw[4] - '0') * 10 + (raw[5] - '0');
  const int day = (raw[6] - '0') * 10 + (raw[7] - '0');
  if (!IsValidDate(year, month, day)) return false;
  if (!FDateCompiled) {
    out += Utf16Le(DateToText(DateSerialFromDayNumber(EncodeDayNumber(year, month, day))));
    return true;
  }
  for (const TDateToken& token : FDateTokens) {
    switch (token.Part) {
      case TDateToken::TPart::Literal:
        out += token.Literal;
        break;
      case TDateToken::TPart::Day:
        AppendPadded(out, day, token.Width);
        break;
      case TDateToken::TPart::Month:
        AppendPadded(out, month, token.Width);
        break;
      case TDateToken::TPart::Year:
        AppendPadded(out, token.Width == 2 ? year % 100 : year, token.Width);
        break;
    }
  }
  return true;
}

// The short date format as parts, read as the date formatter reads it: quoted text, runs of one
// letter in either case (d and dd the day, m and mm the month, y.. the year: two digits for y
// and yy, four for more), '/' the date separator, ':' the time separator, other characters as
// they are. Formats with day or month names or time letters are left to the formatter.
void TDirectTexts::CompileDateFormat() {
  const TxbLocale& locale = EngineLocale();
  const std::string_view format = locale.ShortDateFormat;
  std::vector<TDateToken> tokens;
  std::string literal;  // UTF-8, until a part ends it
  auto endLiteral = [&] {
    if (literal.empty()) return;
    TDateToken token;
    token.Literal = Utf16Le(literal);
    tokens.push_back(std::move(token));
    literal.clear();
  };
  auto addPart = [&](TDateToken::TPart part, int width) {
    endLiteral();
    TDateToken token;
    token.Part = part;
    token.Width = width;
    tokens.push_back(std::move(token));
  };
  if (format.empty()) return;
  size_t i = 0;
  while (i < format.size()) {
    const char c = LowerAscii(format[i]);
    if (c == '\'' || c == '"') {
      const size_t end = format.find(format[i], i + 1);
      const size_t stop = end == std::string_view::npos ? format.size() : end;
      literal.append(format.substr(i + 1, stop - i - 1));
      i = stop + 1;
      continue;
    }
    size_t n = 1;
    while (i + n < format.size() && LowerAscii(format[i + n]) == c) ++n;
    switch (c) {
      case 'd':
      case 'm':
        if (n > 2) return;  // day and month names
        addPart(c == 'd' ? TDateToken::TPart::Day : TDateToken::TPart::Month, static_cast<int>(n));
        i += n;
        continue;
      case 'y':
        addPart(TDateToken::TPart::Year, n <= 2 ? 2 : 4);
        i += n;
        continue;
      case 'h':
      case 'n':
      case 's':
      case 'z':
      case 'c':
      case 't':
        return;
      case '/':
        literal += locale.DateSeparator;
        break;
      case ':':
        literal += locale.TimeSeparator;
        break;
      default:
        literal += format[i];
        break;
    }
    ++i;
  }
  endLiteral();
  FDateTokens = std::move(tokens);
  FDateCompiled = true;
}

}  // namespace orvane
