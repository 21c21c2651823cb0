#include "export/direct_texts.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dataset/field.h"
#include "dataset/field_types.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/locale.h"
#include "engine/core/text.h"
#include "export/export_file.h"
#include "export/record_bytes.h"

namespace orvane {

enum class TDirectKind {
  None,
  Text,           // C
  Number,         // N, F shown as a float field: only blanks are null, zero is a value
  IntegerNumber,  // N, F shown as an integer field: likewise
  Int32,          // I of Visual FoxPro (little-endian; dBase level 7 goes through the field)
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

using namespace record_bytes;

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

inline char* Put(char* p, char16_t c) {
  p[0] = static_cast<char>(c & 0xFF);
  p[1] = static_cast<char>(c >> 8);
  return p + 2;
}

// ASCII text (digits, signs) as UTF-16LE.
char* PutAscii(char* p, std::string_view text) {
  for (char c : text) p = Put(p, static_cast<char16_t>(c));
  return p;
}

// value (0 to 9999) in at least width digits, padded with zeros, as the date formats write it.
char* PutPadded(char* p, int value, int width) {
  const int count = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
  const int n = count > width ? count : width;
  for (int k = n - 1; k >= 0; --k) {
    p[2 * k] = static_cast<char>('0' + value % 10);
    p[2 * k + 1] = '\0';
    value /= 10;
  }
  return p + 2 * n;
}

// ASCII bytes as UTF-16LE code units.
char* Widen(const uint8_t* bytes, size_t length, char* p) {
#if defined(__SSE2__)
  if (length >= 8) {
    const __m128i zeros = _mm_setzero_si128();
    auto widen8 = [&](size_t at) {
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * at), _mm_unpacklo_epi8(v, zeros));
    };
    size_t k = 0;
    for (; k + 8 <= length; k += 8) widen8(k);
    if (k < length) widen8(length - 8);  // the rest, overlapping
    return p + 2 * length;
  }
#endif
  for (size_t k = 0; k < length; ++k) {
    p[2 * k] = static_cast<char>(bytes[k]);
    p[2 * k + 1] = '\0';
  }
  return p + 2 * length;
}

// length without the runs of eight blanks at its end (the padding of text fields).
size_t WithoutTrailingBlanks(const uint8_t* bytes, size_t length) {
  while (length >= 8 && Load64(bytes + length - 8) == kOnes * ' ') length -= 8;
  return length;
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
  if (FTable == nullptr || !FTable->Active()) return;
  const int codePage = FTable->CodePageInUse();
  const bool textDirect = !IsMultiByteCodePage(codePage) && Utf16ByteTable(codePage, FChars);
  // The writer replaces the locale's first decimal separator in a number's text; that is the
  // number's point only while the separator is no digit or sign.
  const char localeSep = EngineLocale().DecimalSeparator;
  const bool numbersDirect = settings.DecimalSep <= 0xFFFF &&
                             !(settings.DecimalSep >= 0xD800 && settings.DecimalSep <= 0xDFFF) &&
                             !IsDigit(localeSep) && localeSep != '-' && localeSep != '+';
  FDecimalSep = static_cast<char16_t>(settings.DecimalSep);
  CompileDateFormat();

  for (size_t i = 0; i < fields.size(); ++i) {
    const TField& field = *fields[i];
    if (field.FieldKind() != TFieldKind::fkData || field.OnGetText) continue;
    const TxbFieldDesc* desc = FTable->FieldDescOf(field);
    if (desc == nullptr || desc->Length <= 0) continue;
    // Null and length bits of Visual FoxPro decide the value beside the field's bytes.
    if (desc->NullBit >= 0 || desc->VarLengthBit >= 0) continue;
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
        if (number == nullptr || !numbersDirect) break;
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
        // dBase level 7 stores I big-endian with the sign bit flipped: left to the field.
        if (const uint8_t v = FTable->TableVersion(); v == 0x04 || v == 0x8C) break;
        const std::string& format = TextFormat(*number);
        if (format.empty() || PlainFormatDecimals(format) == 0) reader.Kind = TDirectKind::Int32;
        break;
      }
      case 'L':
        if (type == TFieldType::ftBoolean) reader.Kind = TDirectKind::Logical;
        break;
      case 'D':
        if (type == TFieldType::ftDate && desc->Length == 8 && FDateCompiled)
          reader.Kind = TDirectKind::Date;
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

size_t TDirectTexts::MaxBytes(size_t i) const {
  if (i >= FReaders.size()) return 0;
  const TReader& reader = FReaders[i];
  const size_t length = static_cast<size_t>(reader.Length);
  switch (reader.Kind) {
    case TDirectKind::Text:
      return 2 * (2 * length + 2);  // every character a doubled quote, and the quotes
    case TDirectKind::Number:
    case TDirectKind::IntegerNumber:
      // Sign, the "0" of a number below 1, the digits, the separator and the decimals.
      return 2 * (3 + length + static_cast<size_t>(reader.Decimals));
    case TDirectKind::Int32:
      return 2 * 11;
    case TDirectKind::Logical:
      return 2;
    case TDirectKind::Date:
      return FDateBytes;
    case TDirectKind::None:
      break;
  }
  return 0;
}

char* TDirectTexts::Write(size_t i, bool quote, char* out) const {
  if (FRecord == nullptr || i >= FReaders.size()) return nullptr;
  const TReader& reader = FReaders[i];
  const uint8_t* bytes = FRecord + reader.Offset;
  switch (reader.Kind) {
    case TDirectKind::Text:
      return WriteText(reader, bytes, quote, out);
    case TDirectKind::Number:
    case TDirectKind::IntegerNumber:
      return WriteNumber(reader, bytes, out);
    case TDirectKind::Int32:
      return WriteInteger(bytes, out);
    case TDirectKind::Logical:
      return Put(out, IsTrueChar(bytes[0]) ? u'1' : u'0');
    case TDirectKind::Date:
      return WriteDate(bytes, out);
    case TDirectKind::None:
      break;
  }
  return nullptr;
}

bool TDirectTexts::AppendUtf16Le(size_t i, bool quote, std::string& out) const {
  const size_t at = out.size();
  out.resize(at + MaxBytes(i));
  char* end = Write(i, quote, out.data() + at);
  out.resize(end != nullptr ? static_cast<size_t>(end - out.data()) : at);
  return end != nullptr;
}

// The dataset's string value is the field up to a NUL without trailing blanks, decoded from the
// code page (plain ASCII taken as it is); the export then cuts trailing characters below 33.
char* TDirectTexts::WriteText(const TReader& reader, const uint8_t* bytes, bool quote,
                              char* p) const {
  size_t length = static_cast<size_t>(reader.Length);
  // Which bytes the text has: above 0x7F, NULs, quotes (the first two decide how it is read,
  // the last whether quotes are doubled). Eight bytes at a time; text fields are long.
  TByteScan scan = ScanBytes(bytes, length);
  if (scan.Nul) {
    length =
        static_cast<size_t>(static_cast<const uint8_t*>(std::memchr(bytes, 0, length)) - bytes);
    scan = ScanBytes(bytes, length);
  }
  const uint8_t high = scan.High ? 0x80 : 0;
  const bool quotes = scan.Quote;
  const bool decode = (high & 0x80) != 0;
  if (!decode) {
    // Plain ASCII: the characters are the bytes, so the trailing blanks and controls go at once
    // and, without a quote to double, the bytes are widened in one pass.
    length = WithoutTrailingControls(bytes, length);
    if (!quote || !quotes) {
      if (quote) p = Put(p, u'"');
      p = Widen(bytes, length, p);
      return quote ? Put(p, u'"') : p;
    }
  }
  length = WithoutTrailingBlanks(bytes, length);
  while (length > 0 && bytes[length - 1] == ' ') --length;

  if (quote) p = Put(p, u'"');
  char* kept = p;  // the end of the text without its trailing characters below 33
  for (size_t k = 0; k < length; ++k) {
    const char16_t c = decode ? FChars[bytes[k]] : static_cast<char16_t>(bytes[k]);
    if (c == u'"' && quote) p = Put(p, c);
    p = Put(p, c);
    if (c >= 33) kept = p;
  }
  return quote ? Put(kept, u'"') : kept;
}

// A float field's value is the stored text parsed as a number and written by the edit format;
// for a plain decimal of at most 15 significant digits and no more decimals than the format
// shows, that is the stored digits themselves (such a decimal survives the way through a
// double unchanged).
char* TDirectTexts::WriteNumber(const TReader& reader, const uint8_t* bytes, char* p) const {
  // Numbers stand right-aligned after their padding, eight blanks skipped at a time.
  const char* text = reinterpret_cast<const char*>(bytes);
  size_t first = 0;
  size_t last = static_cast<size_t>(reader.Length);
  while (last - first >= 8 && Load64(bytes + first) == kOnes * ' ') first += 8;
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  const std::string_view raw(text + first, last - first);

  // Anything but an optional '-', digits and one '.' (a NUL, a comma, an exponent) is left to
  // the fields, which also decide whether such a value is null.
  size_t i = 0;
  const bool negative = !raw.empty() && raw[0] == '-';
  if (negative) ++i;
  size_t begin = i;
  while (i < raw.size() && IsDigit(raw[i])) ++i;
  std::string_view integer = raw.substr(begin, i - begin);
  std::string_view fraction;
  if (i < raw.size() && raw[i] == '.') {
    if (reader.Kind == TDirectKind::IntegerNumber) return nullptr;
    begin = ++i;
    while (i < raw.size() && IsDigit(raw[i])) ++i;
    fraction = raw.substr(begin, i - begin);
  }
  if (i != raw.size()) return nullptr;
  if (integer.empty() && fraction.empty()) {
    if (!raw.empty()) return nullptr;
    // Blanks alone: no value, the empty text.
    return p;
  }
  while (!integer.empty() && integer.front() == '0') integer.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (fraction.size() > static_cast<size_t>(reader.Decimals)) return nullptr;
  size_t significant = integer.size() + fraction.size();
  if (integer.empty()) {
    size_t zeros = 0;
    while (zeros < fraction.size() && fraction[zeros] == '0') ++zeros;
    significant = fraction.size() - zeros;
  }
  if (significant > 15) return nullptr;

  // Zero is a value like any other ("-0" is written as 0).
  const bool zero = integer.empty() && fraction.empty();
  if (negative && !zero) p = Put(p, u'-');
  if (integer.empty()) p = Put(p, u'0');
  for (char c : integer) p = Put(p, static_cast<char16_t>(c));
  if (reader.Decimals > 0) {
    p = Put(p, FDecimalSep);
    for (char c : fraction) p = Put(p, static_cast<char16_t>(c));
    for (size_t k = fraction.size(); k < static_cast<size_t>(reader.Decimals); ++k)
      p = Put(p, u'0');
  }
  return p;
}

char* TDirectTexts::WriteInteger(const uint8_t* bytes, char* p) const {
  const uint32_t stored = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                          static_cast<uint32_t>(bytes[2]) << 16 |
                          static_cast<uint32_t>(bytes[3]) << 24;
  // FoxPro leaves four blanks in integer fields of records blanked by other tools.
  const int32_t value = stored == 0x20202020 ? 0 : static_cast<int32_t>(stored);
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return PutAscii(p, std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

char* TDirectTexts::WriteDate(const uint8_t* bytes, char* p) const {
  std::string_view raw(reinterpret_cast<const char*>(bytes), 8);
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  if (raw.empty() || raw == "00000000") return p;  // no date: the empty text
  if (raw.size() != 8) return nullptr;
  // Eight digits: every byte 0x30..0x39, that is 0x3_ before and after adding 6.
  const uint64_t word = Load64(bytes);
  constexpr uint64_t kHighNibbles = kOnes * 0xF0;
  if ((word & kHighNibbles) != kOnes * 0x30 || ((word + kOnes * 6) & kHighNibbles) != kOnes * 0x30)
    return nullptr;
  const int year =
      (raw[0] - '0') * 1000 + (raw[1] - '0') * 100 + (raw[2] - '0') * 10 + (raw[3] - '0');
  const int month = (raw[4] - '0') * 10 + (raw[5] - '0');
  const int day = (raw[6] - '0') * 10 + (raw[7] - '0');
  if (!IsValidDate(year, month, day)) return nullptr;
  for (const TDateToken& token : FDateTokens) {
    switch (token.Part) {
      case TDateToken::TPart::Literal:
        std::memcpy(p, token.Literal.data(), token.Literal.size());
        p += token.Literal.size();
        break;
      case TDateToken::TPart::Day:
        p = PutPadded(p, day, token.Width);
        break;
      case TDateToken::TPart::Month:
        p = PutPadded(p, month, token.Width);
        break;
      case TDateToken::TPart::Year:
        p = PutPadded(p, token.Width == 2 ? year % 100 : year, token.Width);
        break;
    }
  }
  return p;
}

// The short date format as parts, read as the date formatter reads it: quoted text, runs of one
// letter in either case (d and dd the day, m and mm the month, y.. the year: two digits for y
// and yy, four for more), '/' the date separator, ':' the time separator, other characters as
// they are. With day or month names or time letters in it, dates are left to the fields.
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
  FDateBytes = 0;
  for (const TDateToken& token : FDateTokens)
    FDateBytes += token.Part == TDateToken::TPart::Literal ? token.Literal.size() : 2 * 4;
}

}  // namespace orvane
