/*
 * TxbVariant holds one value as bytes in an owned buffer, with a kind tag that says how to read
 * them. The Set methods store values in a fixed little-endian layout and tag them: four bytes for
 * dates and integers, eight for floats, one for logicals. The As methods convert from whatever
 * kind is stored, parsing and formatting text through the engine locale and throwing ExbTableError
 * on unreadable numbers. CompareAs settles a common kind for two values and orders them
 * numerically or byte by byte, optionally through a table. SetLength resets the kind whenever it
 * enlarges the buffer, so every writer tags the value after sizing it.
 */
#include "engine/core/variant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/core/bytes.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/locale.h"
#include "engine/core/text.h"

namespace orvane {
namespace {

int Sign(int64_t value) {
  return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// -1, 0 or 1; NaN compares equal to everything.
template <typename T>
int CompareNumbers(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Decimal (or "$"/"0x" hexadecimal) integer text with optional sign and surrounding blanks.
int32_t ParseInteger(std::string_view text) {
  // Blanks are trimmed first, then one sign and an optional '$' or "0x" hex prefix: " -12 " gives
  // -12 and "$FF" gives 255.
  std::string_view rest = TrimSpaces(text);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  int base = 10;
  if (!rest.empty() && rest.front() == '$') {
    rest.remove_prefix(1), base = 16;
  } else if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    rest.remove_prefix(2), base = 16;
  }
  int64_t value = 0;
  // from_chars accepts its own '-' for signed types, so a second sign such as "--5", "-+5" or
  // "$-5" is refused here.
  bool valid = !rest.empty() && rest.front() != '-' && rest.front() != '+';
  if (valid) {
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
    valid = error == std::errc() && end == rest.data() + rest.size();
  }
  // Parsed as 64 bits and negated before the range test, so "-2147483648" passes while
  // "2147483648" is refused. A value too large even for 64 bits fails in from_chars.
  if (negative) value = -value;
  if (!valid || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max()) {
    throw ExbTableError("'" + std::string(text) + "' is not a valid integer value");
  }
  return static_cast<int32_t>(value);
}

// Number text with the locale's decimal separator: [sign] digits [sep digits] [E [sign] digits],
// surrounded by optional blanks.
double ParseFloat(std::string_view text) {
  // The trimmed text is copied because the locale separator is rewritten to the '.' that
  // from_chars reads. With ',' as the separator, "1,5E3" becomes "1.5E3" and gives 1500.
  std::string plain(TrimSpaces(text));
  const char separator = EngineLocale().DecimalSeparator;
  size_t pos = 0;
  auto digits = [&plain, &pos]() {
    const size_t start = pos;
    while (pos < plain.size() && IsDigit(plain[pos])) ++pos;
    return pos - start;
  };
  if (pos < plain.size() && (plain[pos] == '+' || plain[pos] == '-')) ++pos;
  size_t mantissaDigits = digits();
  if (pos < plain.size() && plain[pos] == separator) {
    plain[pos++] = '.';
    mantissaDigits += digits();
  }
  // The mantissa needs at least one digit before or after the separator; a lone sign or separator
  // is invalid.
  bool valid = mantissaDigits > 0;
  if (valid && pos < plain.size() && (plain[pos] == 'e' || plain[pos] == 'E')) {
    ++pos;
    if (pos < plain.size() && (plain[pos] == '+' || plain[pos] == '-')) ++pos;
    valid = digits() > 0;
  }
  double value = 0;
  // from_chars does not accept a leading '+', so parsing starts after it.
  const char* first = plain.data() + (!plain.empty() && plain[0] == '+' ? 1 : 0);
  // Anything left over after the grammar, such as a second separator or letters, makes the text
  // invalid.
  if (valid && pos == plain.size()) {
    const auto [end, error] = std::from_chars(first, plain.data() + plain.size(), value);
    valid = error == std::errc() && end == plain.data() + plain.size();
  } else {
    valid = false;
  }
  if (!valid)
    throw ExbTableError("'" + std::string(text) + "' is not a valid floating point value");
  return value;
}

// The shortest text that reads back as the same double, in general format: fixed notation while
// the decimal exponent stays within 15 digits before and 4 zeros after the point, otherwise
// "<mantissa>E<exponent>" ("1E20", "1.5E-7"); the locale's decimal separator.
std::string FormatFloat(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  char buffer[64];
  // to_chars without a precision gives the shortest form that reads back the same, e.g.
  // "1.2345e+03" for 1234.5. The digits are gathered without point or sign, and the exponent
  // becomes the count of digits before the point (4 here).
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  const size_t e = text.find('e');
  const bool negative = text.front() == '-';
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (IsDigit(c)) digits += c;
  }
  const int exponent = std::stoi(std::string(text.substr(e + 1))) + 1;  // point after digit n
  const char separator = EngineLocale().DecimalSeparator;
  std::string out = negative ? "-" : "";
  // 1e20 has exponent 21 and gives "1E20"; 1.5e-7 has exponent -6 and gives "1", separator,
  // "5E-7".
  if (exponent > 15 || exponent < -3) {
    out += digits[0];
    if (digits.size() > 1) out += separator + digits.substr(1);
    out += 'E' + std::to_string(exponent - 1);
  } else if (exponent <= 0) {
    out += '0';
    out += separator;
    out += std::string(static_cast<size_t>(-exponent), '0') + digits;
  } else if (static_cast<size_t>(exponent) >= digits.size()) {
    out += digits + std::string(static_cast<size_t>(exponent) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(exponent)) + separator +
           digits.substr(static_cast<size_t>(exponent));
  }
  return out;
}

// A double truncated to a 32-bit integer; NaN gives 0, values outside the range saturate.
int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double truncated = std::trunc(value);
  // Saturation covers the infinities too: 3e9 gives 2147483647, while -2.7 truncates to -2.
  if (truncated <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (truncated >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(truncated);
}

// Day number through its DBF text and back: 0 and below give 0, days outside years 1..9999 give
// 0 as well.
int32_t DayThroughDbfText(int32_t dayNumber) {
  return DBFDate().FromText(DBFDate().ToDbfText(dayNumber));
}

}  // namespace

// A capacity of zero or below leaves the value without a buffer. A positive capacity is allocated
// zero-filled; no length or kind is set here.
TxbVariant::TxbVariant(int32_t capacity) {
  if (capacity > 0) {
    FData = std::make_unique<uint8_t[]>(static_cast<size_t>(capacity));
    FCapacity = capacity;
  }
}

// Deep copy: the whole capacity is duplicated, bytes past the length included, and FKeepRaw is
// copied along.
TxbVariant::TxbVariant(const TxbVariant& other) {
  Assign(&other);
}

TxbVariant& TxbVariant::operator=(const TxbVariant& other) {
  if (this != &other) Assign(&other);
  return *this;
}

// The source is left with no buffer, zero capacity and length, and the Empty kind; its FKeepRaw is
// copied, not reset.
TxbVariant::TxbVariant(TxbVariant&& other) noexcept
    : FData(std::move(other.FData)),
      FCapacity(std::exchange(other.FCapacity, 0)),
      FLength(std::exchange(other.FLength, 0)),
      FKind(std::exchange(other.FKind, TxbVariantKind::Empty)),
      FKeepRaw(other.FKeepRaw) {}

TxbVariant& TxbVariant::operator=(TxbVariant&& other) noexcept {
  if (this != &other) {
    FData = std::move(other.FData);
    FCapacity = std::exchange(other.FCapacity, 0);
    FLength = std::exchange(other.FLength, 0);
    FKind = std::exchange(other.FKind, TxbVariantKind::Empty);
    FKeepRaw = other.FKeepRaw;
  }
  return *this;
}

// A null source clears this value but keeps its own FKeepRaw; otherwise the source's FKeepRaw is
// taken too.
void TxbVariant::Assign(const TxbVariant* other) {
  if (other == this) return;
  if (other == nullptr) {
    Clear();
    return;
  }
  if (other->FData == nullptr) {
    FData.reset();
  } else {
    FData = std::make_unique<uint8_t[]>(static_cast<size_t>(other->FCapacity));
    std::memcpy(FData.get(), other->FData.get(), static_cast<size_t>(other->FCapacity));
  }
  FCapacity = other->FCapacity;
  FLength = other->FLength;
  FKind = other->FKind;
  FKeepRaw = other->FKeepRaw;
}

void TxbVariant::Clear() {
  FData.reset();
  FCapacity = 0;
  FLength = 0;
  FKind = TxbVariantKind::Empty;
}

// A shorter or equal n only changes the length and keeps the buffer and its bytes. Growing
// allocates exactly n zero-filled bytes, copies the old length and sets the kind to Empty, so a
// caller that grows must set the kind afterwards.
void TxbVariant::SetLength(int32_t n) {
  if (n < 0) n = 0;
  if (FCapacity < n) {
    auto data = std::make_unique<uint8_t[]>(static_cast<size_t>(n));
    if (FData != nullptr && FLength > 0) {
      std::memcpy(data.get(), FData.get(), static_cast<size_t>(FLength));
    }
    FData = std::move(data);
    FCapacity = n;
    FKind = TxbVariantKind::Empty;
  }
  FLength = n;
}

void TxbVariant::SetBytes(const void* bytes, int32_t n, TxbVariantKind kind) {
  // With n of zero or below, the value ends with length 0 but still carries the given kind.
  SetLength(n);
  if (n > 0) std::memcpy(FData.get(), bytes, static_cast<size_t>(n));
  FKind = kind;
}

void TxbVariant::SetLogical(bool value) {
  const uint8_t byte = value ? 1 : 0;
  SetBytes(&byte, 1, TxbVariantKind::Logical);
}

void TxbVariant::SetRaw(const uint8_t* bytes, int32_t n) {
  SetBytes(bytes, n, TxbVariantKind::Raw);
}

void TxbVariant::SetRaw(std::string_view bytes) {
  SetBytes(bytes.data(), static_cast<int32_t>(bytes.size()), TxbVariantKind::Raw);
}

// Same four-byte layout as SetInteger; only the kind tells a day number from an integer.
void TxbVariant::SetDate(int32_t dayNumber) {
  uint8_t bytes[4];
  PutLE32(bytes, static_cast<uint32_t>(dayNumber));
  SetBytes(bytes, 4, TxbVariantKind::Date);
}

void TxbVariant::SetInteger(int32_t value) {
  uint8_t bytes[4];
  PutLE32(bytes, static_cast<uint32_t>(value));
  SetBytes(bytes, 4, TxbVariantKind::Integer);
}

void TxbVariant::SetFloat(double value) {
  uint8_t bytes[8];
  PutLEDouble(bytes, value);
  SetBytes(bytes, 8, TxbVariantKind::Float);
}

void TxbVariant::SetText(std::string_view text) {
  SetBytes(text.data(), static_cast<int32_t>(text.size()), TxbVariantKind::Text);
}

void TxbVariant::SetTextWeighted(std::string_view text, const uint8_t* weights,
                                 TxbWeightTable which) {
  SetText(text);
  if (FKeepRaw || weights == nullptr) return;
  // weights holds consecutive 256-byte tables, one per TxbWeightTable value; which picks one by
  // its number, and each byte is replaced by its weight. With FKeepRaw or no table, the text stays
  // as given.
  const uint8_t* table = weights + 256 * static_cast<int>(which);
  for (int32_t i = 0; i < FLength; ++i) FData[i] = table[FData[i]];
}

// The result is tagged Raw even when the value was Text before.
void TxbVariant::AppendRaw(const uint8_t* bytes, int32_t n) {
  if (n <= 0) return;
  const int32_t old = FLength;
  SetLength(old + n);
  std::memcpy(FData.get() + old, bytes, static_cast<size_t>(n));
  FKind = TxbVariantKind::Raw;
}

std::string_view TxbVariant::Bytes() const {
  if (IsEmpty()) return {};
  return {reinterpret_cast<const char*>(FData.get()), static_cast<size_t>(FLength)};
}

// Fewer than four bytes are zero-extended at the high end: bytes 34 12 read as 0x1234.
int32_t TxbVariant::LeadingInt32() const {
  uint8_t bytes[4] = {};
  std::memcpy(bytes, FData.get(), static_cast<size_t>(std::min<int32_t>(FLength, 4)));
  return static_cast<int32_t>(GetLE32(bytes));
}

double TxbVariant::LeadingDouble() const {
  uint8_t bytes[8] = {};
  std::memcpy(bytes, FData.get(), static_cast<size_t>(std::min<int32_t>(FLength, 8)));
  return GetLEDouble(bytes);
}

// Text looks only at its first byte through IsTrueChar. A Float is true only when its integer part
// is nonzero, so 0.5 is false.
bool TxbVariant::AsLogical() const {
  if (IsEmpty()) return false;
  switch (FKind) {
    case TxbVariantKind::Text:
      return IsTrueChar(FData[0]);
    case TxbVariantKind::Float:
      return std::trunc(LeadingDouble()) != 0;
    case TxbVariantKind::Logical:
    case TxbVariantKind::Raw:
      return FData[0] != 0;
    case TxbVariantKind::Integer:
      return LeadingInt32() != 0;
    default:
      return false;
  }
}

// Date and Raw bytes are taken as a stored day number as they are. Integer and Float numbers pass
// through DBF text, so days outside years 1..9999 become 0.
int32_t TxbVariant::AsDate() const {
  if (IsEmpty()) return 0;
  switch (FKind) {
    case TxbVariantKind::Text:
      return DBFDate().FromText(Bytes());
    case TxbVariantKind::Float:
      return DayThroughDbfText(TruncateToInt32(LeadingDouble()));
    case TxbVariantKind::Date:
    case TxbVariantKind::Raw:
      return LeadingInt32();
    case TxbVariantKind::Integer:
      return DayThroughDbfText(LeadingInt32());
    default:
      return 0;
  }
}

int32_t TxbVariant::AsInteger() const {
  if (IsEmpty()) return 0;
  switch (FKind) {
    // Invalid text throws ExbTableError through ParseInteger instead of giving 0.
    case TxbVariantKind::Text:
      return ParseInteger(Bytes());
    case TxbVariantKind::Float:
      return TruncateToInt32(LeadingDouble());
    case TxbVariantKind::Date:
    case TxbVariantKind::Integer:
      return LeadingInt32();
    // Raw bytes are read big-endian, unlike Date and Integer: raw 00 00 01 00 gives 256.
    case TxbVariantKind::Raw: {
      uint8_t bytes[4] = {};
      std::memcpy(bytes, FData.get(), static_cast<size_t>(std::min<int32_t>(FLength, 4)));
      return static_cast<int32_t>(GetBE32(bytes));
    }
    default:
      return 0;
  }
}

double TxbVariant::AsFloat() const {
  if (IsEmpty()) return 0;
  switch (FKind) {
    case TxbVariantKind::Text:
      // Text containing the locale's time separator is read as a date-time; any other text must be
      // a number, or ParseFloat throws.
      if (Bytes().find(EngineLocale().TimeSeparator) != std::string_view::npos) {
        return DateTimeFromText(Bytes());
      }
      return ParseFloat(Bytes());
    case TxbVariantKind::Float:
    case TxbVariantKind::Raw:
      return LeadingDouble();
    case TxbVariantKind::Date:
    case TxbVariantKind::Integer:
      return LeadingInt32();
    case TxbVariantKind::Logical:
      return FData[0] != 0 ? 1 : 0;
    default:
      return 0;
  }
}

// Float text uses the locale decimal separator through FormatFloat; a Logical gives "T" or "F",
// and an Integer gives plain decimal.
std::string TxbVariant::AsText() const {
  if (IsEmpty()) return {};
  switch (FKind) {
    case TxbVariantKind::Text:
    case TxbVariantKind::Raw:
      return std::string(Bytes());
    case TxbVariantKind::Float:
      return FormatFloat(LeadingDouble());
    case TxbVariantKind::Date:
      return DBFDate().ToDisplayText(LeadingInt32());
    case TxbVariantKind::Logical:
      return FData[0] != 0 ? "T" : "F";
    case TxbVariantKind::Integer:
      return std::to_string(LeadingInt32());
    default:
      return {};
  }
}

// Only the length is lowered; capacity and the dropped bytes stay in the buffer.
void TxbVariant::TrimSpaces() {
  if (FKind != TxbVariantKind::Text) return;
  while (FLength > 0 && FData[FLength - 1] == ' ') --FLength;
}

void TxbVariant::TrimWeights(TxbWeightTable which) {
  if (FKind != TxbVariantKind::Text) return;
  if (FKeepRaw) {
    TrimSpaces();
    return;
  }
  // In weighted text, trailing bytes of 16 or of the table's blank weight are dropped: 22 for
  // First, 19 for the other table. Raw-kept text falls back to trimming spaces.
  const uint8_t blank = which == TxbWeightTable::First ? 22 : 19;
  while (FLength > 0 && (FData[FLength - 1] == blank || FData[FLength - 1] == 16)) --FLength;
}

void TxbVariant::Translate(const uint8_t* table) {
  if (FKind != TxbVariantKind::Text || IsEmpty()) return;
  // Without a table, the text is upper-cased in place by the system ANSI rules; otherwise each
  // byte goes through the 256-entry table.
  if (table == nullptr) {
    UpperBuffer(FData.get(), static_cast<size_t>(FLength));
    return;
  }
  for (int32_t i = 0; i < FLength; ++i) FData[i] = table[FData[i]];
}

void TxbVariant::PadTo(int32_t n) {
  if (FKind != TxbVariantKind::Text || n <= FLength) return;
  const int32_t old = FLength;
  SetLength(n);
  std::memset(FData.get() + old, ' ', static_cast<size_t>(n - old));
  // SetLength resets the kind to Empty when it grows the buffer, so Text is put back after padding
  // with spaces.
  FKind = TxbVariantKind::Text;
}

// Equal kinds compare as themselves, so two Raw values stay Raw. Raw takes on the kind of the
// other side, so raw bytes can be compared with any typed value. Any other mix goes to
// RaiseTableMsg with VariantMismatch.
TxbVariantKind TxbVariant::CompareKind(const TxbVariant& other) const {
  if (FKind == other.FKind) return FKind;
  if (FKind == TxbVariantKind::Raw) return other.FKind;
  if (other.FKind == TxbVariantKind::Raw) return FKind;
  RaiseTableMsg(TxbMsg::VariantMismatch);
}

int TxbVariant::CompareBytes(const TxbVariant& other, int& matched, const uint8_t* table,
                             bool isText, int prefixResult) const {
  // matched counts the compared bytes plus one for the end of the common part. "ABD" against "ABC"
  // returns 1 with matched 3; "AB" against "AB" returns 0, also with matched 3.
  const int32_t common = std::min(FLength, other.FLength);
  for (int32_t i = 0; i < common; ++i) {
    ++matched;
    uint8_t a = FData[i];
    uint8_t b = other.FData[i];
    if (table != nullptr) a = table[a], b = table[b];
    if (a != b) return a < b ? -1 : 1;
  }
  ++matched;
  const int32_t difference = FLength - other.FLength;
  // When this text is a prefix of the longer other, prefixResult replaces -1: "AB" against "ABC"
  // reaches here with matched 3 and returns prefixResult.
  if (difference < 0 && isText && FLength < matched) return prefixResult;
  return Sign(difference);
}

int TxbVariant::CompareAs(const TxbVariant* other, int& matched, const uint8_t* table,
                          int prefixResult, bool rawFloat) const {
  matched = 0;
  // A kindless value sorts below an other that holds bytes, and is equal to anything else, a
  // missing other included.
  if (FKind == TxbVariantKind::Empty) return other != nullptr && other->FLength > 0 ? -1 : 0;
  // An other cell without a kind holds no value: treated like a missing one.
  if (other == nullptr || other->FKind == TxbVariantKind::Empty) return 1;
  const TxbVariantKind kind = CompareKind(*other);
  // Once a common kind is settled, a value with nothing in it sorts before one with content.
  if (IsEmpty() || other->IsEmpty()) {
    if (IsEmpty() && other->IsEmpty()) return 0;
    return IsEmpty() ? -1 : 1;
  }
  switch (kind) {
    case TxbVariantKind::Float:
      // With rawFloat, the stored double bytes are compared one by one without a table; otherwise
      // the comparison is numeric, with NaN equal to everything.
      if (rawFloat) return CompareBytes(*other, matched, nullptr, false, prefixResult);
      return CompareNumbers(AsFloat(), other->AsFloat());
    case TxbVariantKind::Date:
      return CompareNumbers(AsDate(), other->AsDate());
    case TxbVariantKind::Logical:
      return CompareNumbers(AsLogical() ? 1 : 0, other->AsLogical() ? 1 : 0);
    case TxbVariantKind::Integer:
      // This side's stored bytes are compared against the other converted by AsInteger, so a Raw
      // other is read big-endian.
      return CompareNumbers(LeadingInt32(), other->AsInteger());
    case TxbVariantKind::Raw:
      return CompareBytes(*other, matched, nullptr, false, prefixResult);
    default:
      // Text and any remaining kinds compare byte by byte through table; only Text gets the prefix
      // rule.
      return CompareBytes(*other, matched, table, kind == TxbVariantKind::Text, prefixResult);
  }
}

int TxbVariant::Compare(const TxbVariant* other, int& matched, const uint8_t* table,
                        int prefixResult) const {
  // CompareAs resets matched to 0 before anything else, so the caller gets a fresh count on every
  // call.
  return CompareAs(other, matched, table, prefixResult, false);
}

int TxbVariant::CompareRawFloat(const TxbVariant* other, int& matched, const uint8_t* table,
                                int prefixResult) const {
  return CompareAs(other, matched, table, prefixResult, true);
}

}  // namespace orvane
