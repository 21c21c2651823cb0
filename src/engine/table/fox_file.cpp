#include "engine/table/fox_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/core/bytes.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/locale.h"
#include "engine/core/text.h"
#include "engine/table/memo_file.h"

namespace orvane {
namespace {

// GetNumber of a text field that holds no number (another program's "*****" overflow mark,
// stray letters): a value no field can hold, so callers can tell it from a real one.
constexpr double kNoNumber = 1.7E308;

// Type T counts milliseconds from 1 January of year 1 = day 1; that day is day number 1721426.
constexpr int32_t kDayBeforeYearOne = 1721425;
constexpr double kMsPerDay = 86400000.0;

constexpr std::string_view kNumericTypes = "BFGIMNTWY";  // blanked by SetNumber(n, 0)
constexpr std::string_view kSetNumberTypes = "BDFGIMNTWY";

uint64_t GetBE64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

void PutBE64(uint8_t* p, uint64_t v) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

double BitsToDouble(uint64_t bits) {
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

uint64_t DoubleToBits(double d) {
  uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof d);
  return bits;
}

// dBase level 7 stores doubles so that their bytes sort as the numbers: the sign bit is set
// for values with a clear sign bit, and all bits are inverted for the others.
double Level7Double(const uint8_t* p) {
  const uint64_t stored = GetBE64(p);
  if (stored == 0) return 0;
  const uint64_t signBit = 1ULL << 63;
  return BitsToDouble((stored & signBit) != 0 ? stored ^ signBit : ~stored);
}

uint64_t Level7DoubleBits(double value) {
  const uint64_t bits = DoubleToBits(value);
  const uint64_t signBit = 1ULL << 63;
  return (bits & signBit) != 0 ? ~bits : bits | signBit;
}

bool IsDigitChar(char c) {
  return c >= '0' && c <= '9';
}

void TrimLeftSpaces(std::string& text) {
  text.erase(0, text.find_first_not_of(' '));
}

// Reads a decimal number: leading spaces, an optional sign, digits with an optional decimal
// point ('.' or altPoint), an optional exponent, nothing after. The caller cuts trailing
// spaces. False when the text is no such number or is out of the double's range.
bool ParseDecimal(std::string_view text, char altPoint, double& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string normal;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') normal += '-';
    ++i;
  }
  size_t digits = 0;
  auto takeDigits = [&]() {
    size_t count = 0;
    while (i < text.size() && IsDigitChar(text[i])) {
      normal += text[i++];
      ++count;
    }
    return count;
  };
  digits += takeDigits();
  if (i < text.size() && (text[i] == '.' || text[i] == altPoint)) {
    normal += '.';
    ++i;
    digits += takeDigits();
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    normal += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
    if (takeDigits() == 0) return false;
  }
  if (i != text.size()) return false;
  const char* end = normal.data() + normal.size();
  auto [ptr, ec] = std::from_chars(normal.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// value in fixed notation with `decimals` digits after a '.', rounded half away from zero on
// the shortest decimal form of the double (so 2.675 gives 2.68, as a user who typed 2.675
// expects, although the double itself is a little below). Independent of the C locale.
std::string FixedText(double value, int decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                 std::chars_format::scientific);
  (void)ec;  // 64 bytes hold any double in shortest scientific form
  const std::string_view sci(buffer, static_cast<size_t>(end - buffer));
  const size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  const char* expStart = sci.data() + e + 1;
  if (*expStart == '+') ++expStart;
  std::from_chars(expStart, sci.data() + sci.size(), exponent);

  // all = the digits laid out around the point, which stands after `point` digits.
  const int intDigits = exponent + 1;
  std::string all;
  size_t point = 0;
  if (intDigits <= 0) {
    all = "0" + std::string(static_cast<size_t>(-intDigits), '0') + digits;
    point = 1;
  } else {
    all = digits;
    if (all.size() < static_cast<size_t>(intDigits))
      all.resize(static_cast<size_t>(intDigits), '0');
    point = static_cast<size_t>(intDigits);
  }
  const size_t keep = point + static_cast<size_t>(decimals);
  if (all.size() <= keep) {
    all.resize(keep, '0');
  } else {
    const bool roundUp = all[keep] >= '5';
    all.resize(keep);
    size_t i = keep;
    while (roundUp && i > 0) {
      --i;
      if (all[i] != '9') {
        ++all[i];
        break;
      }
      all[i] = '0';
      if (i == 0) {
        all.insert(all.begin(), '1');
        ++point;
      }
    }
  }
  std::string text = all.substr(0, point);
  if (decimals > 0) text += "." + all.substr(point);
  const bool isZero = all.find_first_not_of('0') == std::string::npos;
  if (value < 0 && !isZero) text.insert(text.begin(), '-');
  return text;
}

// FixedText right-aligned in at least `width` characters.
std::string FormatFixed(double value, int width, int decimals) {
  std::string text = FixedText(value, decimals);
  if (text.size() < static_cast<size_t>(width))
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

// Conversions to the stored integers: truncation (or rounding for Y) saturated to the type's
// range, NaN as 0, so that no value makes the conversion undefined.
int32_t TruncToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  if (t <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

int64_t RoundToInt64(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  if (r <= -9.2e18) return std::numeric_limits<int64_t>::min();
  if (r >= 9.2e18) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(r);
}

bool LeftAligned(char type) {
  // Only the types known to hold numbers are right-aligned; an unknown letter is text like C.
  return type == 'C' || type == 'D' || type == 'L' ||
         std::string_view("NFMBGITY").find(type) == std::string_view::npos;
}

// Display rule of the memo-like types: the upper-case mark when the text sorts after "0" (a
// block number is stored), the lower-case one otherwise.
std::string MemoMark(const std::string& text, const char* filled, const char* empty) {
  return text > "0" ? filled : empty;
}

}  // namespace

TxbFoxFile::TxbFoxFile(const std::string& fileName, bool shared, bool readWrite,
                       const std::string& password)
    : TxbDbfFile(fileName, shared, readWrite, password) {}

bool TxbFoxFile::IsTrueChar(uint8_t c) {
  return orvane::IsTrueChar(c);
}

bool TxbFoxFile::IsFalseChar(uint8_t c) {
  return orvane::IsFalseChar(c);
}

// --- field lookup -------------------------------------------------------------------------------

int TxbFoxFile::FieldNoByName(const std::string& name) const {
  std::string wanted = name;
  TrimRightSpaces(wanted);
  for (const TxbFieldDesc& f : FieldDescs()) {
    // Texts of different lengths never compare equal, so the size check only saves time.
    if (f.Name.size() == wanted.size() && CompareTextNoCase(f.Name, wanted) == 0) return f.Number;
  }
  return 0;
}

int TxbFoxFile::FieldNoOrRaise(const std::string& name) const {
  const int n = FieldNoByName(name);
  if (n == 0) {
    std::string wanted = name;
    TrimRightSpaces(wanted);
    orvane::RaiseError(kErrFieldName, kLocFieldName, FileName() + "->" + wanted);
  }
  return n;
}

const TxbFieldDesc* TxbFoxFile::FieldDescByName(const std::string& name) const {
  const int n = FieldNoByName(name);
  return n == 0 ? nullptr : FieldDesc(n);
}

const TxbFieldDesc& TxbFoxFile::FieldByNameTyped(const std::string& name, char type) const {
  const TxbFieldDesc& field = *FieldDesc(FieldNoOrRaise(name));
  const char actual = field.Type;
  const bool accepted = actual == type ||
                        (type == 'N' && actual != 0 &&
                         std::string_view("BFGIM").find(actual) != std::string_view::npos) ||
                        (type == 'G' && (actual == 'B' || actual == 'M'));
  if (!accepted) {
    std::string wanted = name;
    TrimRightSpaces(wanted);
    orvane::RaiseError(kErrFieldType, kLocFieldType, wanted);
  }
  return field;
}

int TxbFoxFile::FieldDecimals(int n) const {
  const TxbFieldDesc* f = FieldDesc(n);
  return f == nullptr ? 0 : f->Decimals;
}

int TxbFoxFile::FieldLength(int n) const {
  const TxbFieldDesc* f = FieldDesc(n);
  return f == nullptr ? 0 : f->Length;
}

int TxbFoxFile::FieldOffset(int n) const {
  const TxbFieldDesc* f = FieldDesc(n);
  return f == nullptr ? 0 : f->Offset;
}

std::string TxbFoxFile::FieldName(int n) const {
  const TxbFieldDesc* f = FieldDesc(n);
  return f == nullptr ? std::string() : f->Name;
}

char TxbFoxFile::FieldType(int n) const {
  const TxbFieldDesc* f = FieldDesc(n);
  return f == nullptr ? '\0' : f->Type;
}

// --- buffer helpers -----------------------------------------------------------------------------

// The record buffer holds at least max(offset + length) bytes over all fields (TxbDbfFile sizes
// it so), so every field's bytes can be addressed without further checks.
size_t TxbFoxFile::RecordSpan() const {
  size_t span = static_cast<size_t>(RecordLength());
  for (const TxbFieldDesc& f : FieldDescs())
    span = std::max(span, static_cast<size_t>(f.Offset + f.Length));
  return span;
}

TxbFoxFile::TxbStorage TxbFoxFile::StorageOf(const TxbFieldDesc& field) const {
  if (IsDBase7()) {
    if (field.Type == 'I') return TxbStorage::Level7Int;
    if (field.Type == 'B' && field.Length == 8) return TxbStorage::Level7Double;
    if (field.Type == 'T') return TxbStorage::Level7Stamp;
  }
  switch (field.Type) {
    case 'I':
      return TxbStorage::Int32;
    case 'G':
    case 'M':
    case 'W':
      return IsVisualFoxPro() ? TxbStorage::Int32 : TxbStorage::Text;
    case 'B':
      return field.Length == 8 ? TxbStorage::Double : TxbStorage::Text;
    case 'Y':
      return TxbStorage::Currency;
    case 'T':
      return TxbStorage::DateTime;
    default:
      return TxbStorage::Text;
  }
}

bool TxbFoxFile::IsLevel7Binary(const TxbFieldDesc& field) const {
  const TxbStorage storage = StorageOf(field);
  return storage == TxbStorage::Level7Int || storage == TxbStorage::Level7Double ||
         storage == TxbStorage::Level7Stamp;
}

std::array<uint8_t, 8> TxbFoxFile::LoadBinary(const TxbFieldDesc& field) const {
  std::array<uint8_t, 8> bytes{};
  const size_t count = std::min<size_t>(bytes.size(), static_cast<size_t>(field.Length));
  std::memcpy(bytes.data(), Record() + field.Offset, count);
  return bytes;
}

void TxbFoxFile::StoreBinary(const TxbFieldDesc& field, const uint8_t* bytes, size_t count) {
  uint8_t* target = Record() + field.Offset;
  const size_t length = static_cast<size_t>(field.Length);
  std::memset(target, 0, length);
  if (count > 0) std::memcpy(target, bytes, std::min(count, length));
  SetNullFlagBit(field.NullBit, false);
  MarkFieldChanged(field.Number);
}

void TxbFoxFile::MarkFieldChanged(int n) {
  std::vector<bool>& flags = ChangeFlags();
  if (n >= 0 && static_cast<size_t>(n) < flags.size()) flags[static_cast<size_t>(n)] = true;
  SetRecordChanged(true);
}

void TxbFoxFile::ClearChangeFlags() {
  std::vector<bool>& flags = ChangeFlags();
  std::fill(flags.begin(), flags.end(), false);
}

// --- raw text -----------------------------------------------------------------------------------

std::string TxbFoxFile::GetRaw(int n) {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f == nullptr) return std::string();
  const char* start = reinterpret_cast<const char*>(Record() + f->Offset);
  const char* end = start + ValueLength(*f);
  return std::string(start, std::find(start, end, '\0'));
}

std::string TxbFoxFile::GetBytes(int n) const {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(Record() + f->Offset), ValueLength(*f));
}

size_t TxbFoxFile::ValueLength(const TxbFieldDesc& field) const {
  const size_t length = static_cast<size_t>(field.Length);
  if (field.VarLengthBit < 0 || length == 0 || !NullFlagBit(field.VarLengthBit)) return length;
  return std::min<size_t>(Record()[field.Offset + field.Length - 1], length - 1);
}

bool TxbFoxFile::NullFlagBit(int bit) const {
  if (bit < 0) return false;
  const TxbFieldDesc* flags = FieldDesc(NullFlagsField());
  if (flags == nullptr || bit >= 8 * flags->Length) return false;
  return ((Record()[flags->Offset + bit / 8] >> (bit % 8)) & 1) != 0;
}

void TxbFoxFile::SetNullFlagBit(int bit, bool on) {
  if (bit < 0) return;
  const TxbFieldDesc* flags = FieldDesc(NullFlagsField());
  if (flags == nullptr || bit >= 8 * flags->Length) return;
  uint8_t& byte = Record()[flags->Offset + bit / 8];
  const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
  byte = static_cast<uint8_t>(on ? byte | mask : byte & ~mask);
  MarkFieldChanged(flags->Number);
}

bool TxbFoxFile::IsNull(int n) const {
  const TxbFieldDesc* f = FieldDesc(n);
  return f != nullptr && NullFlagBit(f->NullBit);
}

void TxbFoxFile::SetNull(int n, bool null) {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f != nullptr) SetNullFlagBit(f->NullBit, null);
}

std::string TxbFoxFile::GetOldRawByName(const std::string& name) const {
  const TxbFieldDesc& f = *FieldDesc(FieldNoOrRaise(name));
  const char* start = reinterpret_cast<const char*>(OldRecord() + f.Offset);
  const char* end = start + f.Length;
  return std::string(start, std::find(start, end, '\0'));
}

bool TxbFoxFile::SetRaw(int n, const std::string& text) {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f == nullptr) return false;
  uint8_t* target = Record() + f->Offset;
  const size_t length = static_cast<size_t>(f->Length);
  std::memset(target, ' ', length);
  const size_t count = std::min(text.size(), length);
  const size_t at = LeftAligned(f->Type) ? 0 : length - count;
  std::memcpy(target + at, text.data(), count);
  if (f->VarLengthBit >= 0) {
    // A shorter value keeps its length in the last byte.
    const bool shorter = count < length;
    if (shorter) target[length - 1] = static_cast<uint8_t>(count);
    SetNullFlagBit(f->VarLengthBit, shorter);
  }
  SetNullFlagBit(f->NullBit, false);
  MarkFieldChanged(n);
  return true;
}

std::string TxbFoxFile::GetRawByName(const std::string& name) {
  return GetRaw(FieldNoOrRaise(name));
}

bool TxbFoxFile::SetRawByName(const std::string& name, const std::string& text) {
  return SetRaw(FieldNoOrRaise(name), text);
}

// --- dates and logicals -------------------------------------------------------------------------

int TxbFoxFile::GetDate(int n) {
  if (FieldDesc(n) == nullptr) return 0;
  try {
    return DBFDate().FromText(GetRaw(n));
  } catch (const ExbTableError&) {
    // A damaged date field (text that is no date) reads as no date rather than failing a read.
    return 0;
  }
}

bool TxbFoxFile::SetDate(int n, int dayNumber) {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f == nullptr) return false;
  // -1 is what a failed date conversion hands on; storing it would hide the failure.
  if (dayNumber == -1) orvane::RaiseError(kErrFieldType, kLocSetDate, f->Name);
  if (f->Type != 'D') return false;
  return SetRaw(n, DBFDate().ToDbfText(dayNumber));
}

int TxbFoxFile::GetDateByName(const std::string& name) {
  return GetDate(FieldByNameTyped(name, 'D').Number);
}

bool TxbFoxFile::SetDateByName(const std::string& name, int dayNumber) {
  return SetDate(FieldByNameTyped(name, 'D').Number, dayNumber);
}

bool TxbFoxFile::GetLogical(int n) {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f == nullptr || f->Length < 1) return false;
  return orvane::IsTrueChar(Record()[f->Offset]);
}

bool TxbFoxFile::SetLogical(int n, bool value) {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f == nullptr) return false;
  if (f->Type != 'L') orvane::RaiseError(kErrFieldType, kLocFieldType, f->Name);
  return SetRaw(n, value ? "T" : "F");
}

bool TxbFoxFile::GetLogicalByName(const std::string& name) {
  return GetLogical(FieldByNameTyped(name, 'L').Number);
}

bool TxbFoxFile::SetLogicalByName(const std::string& name, bool value) {
  return SetLogical(FieldByNameTyped(name, 'L').Number, value);
}

// --- numbers ------------------------------------------------------------------------------------

double TxbFoxFile::GetNumber(int n) {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f == nullptr) return 0;
  const std::array<uint8_t, 8> b = LoadBinary(*f);
  switch (StorageOf(*f)) {
    case TxbStorage::Int32:
      // FoxPro leaves four spaces in integer and memo fields of records blanked by other tools.
      if (f->Length >= 4 && GetLE32(b.data()) == 0x20202020) return 0;
      return static_cast<int32_t>(GetLE32(b.data()));
    case TxbStorage::Double:
      return GetLEDouble(b.data());
    case TxbStorage::Currency:
      return static_cast<double>(static_cast<int64_t>(GetLE64(b.data()))) / 10000.0;
    case TxbStorage::DateTime: {
      int32_t day = static_cast<int32_t>(GetLE32(b.data()));
      const int32_t ms = static_cast<int32_t>(GetLE32(b.data() + 4));
      if (day == 0) day = kDateSerialOffset;  // an empty stamp reads as 30 December 1899
      return (static_cast<double>(day) - kDayBeforeYearOne) * kMsPerDay + ms;
    }
    case TxbStorage::Level7Int:
      if (GetBE32(b.data()) == 0) return 0;
      return static_cast<int32_t>(GetBE32(b.data()) ^ 0x80000000U);
    case TxbStorage::Level7Double:
      return Level7Double(b.data());
    case TxbStorage::Level7Stamp:
      return BitsToDouble(GetBE64(b.data()));
    case TxbStorage::Text:
      break;
  }
  std::string text = GetRaw(n);
  TrimRightSpaces(text);
  if (text.empty()) return 0;
  double value = 0;
  return ParseDecimal(text, '.', value) ? value : kNoNumber;
}

bool TxbFoxFile::SetNumber(int n, double value) {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f == nullptr) return false;
  if (f->Type == '\0' || kSetNumberTypes.find(f->Type) == std::string_view::npos)
    orvane::RaiseError(kErrFieldType, kLocFieldType, f->Name);
  std::array<uint8_t, 8> b{};
  // I and Y fields have a fixed range; a value beyond it is refused rather than stored clamped,
  // as a number too wide for an N field is.
  constexpr double kCurrencyLimit = 922337203685477.5807;
  switch (StorageOf(*f)) {
    case TxbStorage::Int32:
      if (std::trunc(value) > std::numeric_limits<int32_t>::max() ||
          std::trunc(value) < std::numeric_limits<int32_t>::min())
        orvane::RaiseError(kErrNumberTooLarge, kLocSetNumber, f->Name);
      PutLE32(b.data(), static_cast<uint32_t>(TruncToInt32(value)));
      StoreBinary(*f, b.data(), 4);
      return true;
    case TxbStorage::Double:
      PutLEDouble(b.data(), value);
      StoreBinary(*f, b.data(), 8);
      return true;
    case TxbStorage::Currency:
      if (std::fabs(value) > kCurrencyLimit)
        orvane::RaiseError(kErrNumberTooLarge, kLocSetNumber, f->Name);
      PutLE64(b.data(), static_cast<uint64_t>(RoundToInt64(value * 10000.0)));
      StoreBinary(*f, b.data(), 8);
      return true;
    case TxbStorage::DateTime:
      if (value != 0 && !std::isnan(value)) {
        const double days = std::trunc(value / kMsPerDay);
        PutLE32(b.data(), static_cast<uint32_t>(TruncToInt32(days + kDayBeforeYearOne)));
        PutLE32(b.data() + 4, static_cast<uint32_t>(TruncToInt32(value - days * kMsPerDay)));
      }
      StoreBinary(*f, b.data(), 8);
      return true;
    case TxbStorage::Level7Int:
      PutBE32(b.data(), static_cast<uint32_t>(TruncToInt32(value)) ^ 0x80000000U);
      StoreBinary(*f, b.data(), 4);
      return true;
    case TxbStorage::Level7Double:
      PutBE64(b.data(), Level7DoubleBits(value));
      StoreBinary(*f, b.data(), 8);
      return true;
    case TxbStorage::Level7Stamp:
      if (value != 0 && !std::isnan(value)) PutBE64(b.data(), DoubleToBits(value));
      StoreBinary(*f, b.data(), 8);
      return true;
    case TxbStorage::Text:
      break;
  }
  // Too wide for the field: the first characters are kept, as dBase does (the sign and the
  // leading digits survive, the last decimals go).
  std::string text = FormatFixed(value, f->Length, f->Decimals);
  text.resize(std::min(text.size(), static_cast<size_t>(f->Length)));
  return SetRaw(n, text);
}

void TxbFoxFile::ClearNumber(int n) {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f == nullptr) return;
  if (StorageOf(*f) == TxbStorage::Text)
    SetRaw(n, std::string());
  else if (IsLevel7Binary(*f))
    StoreBinary(*f, nullptr, 0);
  else
    SetNumber(n, 0);
}

double TxbFoxFile::GetNumberByName(const std::string& name) {
  return GetNumber(FieldByNameTyped(name, 'N').Number);
}

bool TxbFoxFile::SetNumberByName(const std::string& name, double value) {
  return SetNumber(FieldByNameTyped(name, 'N').Number, value);
}

// --- display and typed text ---------------------------------------------------------------------

std::string TxbFoxFile::GetDisplay(int n) {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f == nullptr) return std::string();
  // The raw text up to a NUL, without trailing spaces, copied once.
  const char* start = reinterpret_cast<const char*>(Record() + f->Offset);
  const char* end = std::find(start, start + ValueLength(*f), '\0');
  while (end > start && end[-1] == ' ') --end;
  std::string text(start, end);
  switch (f->Type) {
    case 'B':
      TrimLeftSpaces(text);
      return MemoMark(text, "--BINARY--", "--binary--");
    case 'D':
      return DBFDate().ToDisplayText(GetDate(n));
    case 'F':
    case 'N':
      TrimLeftSpaces(text);
      if (text.empty()) text = FixedText(0, f->Decimals);
      return text;
    case 'G':
      TrimLeftSpaces(text);
      return MemoMark(text, "-GENERAL--", "-general--");
    case 'L':
      return !text.empty() && orvane::IsTrueChar(static_cast<uint8_t>(text[0])) ? "T" : "F";
    case 'M':
      if (IsVisualFoxPro())
        text = GetNumber(n) > 0.1 ? "1" : "0";
      else
        TrimLeftSpaces(text);
      return MemoMark(text, "---MEMO---", "---memo---");
    case 'W':
      return MemoMark(GetNumber(n) > 0.1 ? "1" : "0", "--BINARY--", "--binary--");
    default:
      return text;
  }
}

bool TxbFoxFile::SetText(int n, const std::string& text) {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f == nullptr) return false;
  switch (f->Type) {
    case 'D':
      return SetDate(n, DBFDate().FromText(text));
    case 'L': {
      const uint8_t c = text.empty() ? 'F' : static_cast<uint8_t>(text[0]);
      bool value = orvane::IsTrueChar(c);
      if (!value && !orvane::IsFalseChar(c)) {
        // Any other character must be a digit; a non-zero digit means true.
        if (!IsDigitChar(static_cast<char>(c)))
          orvane::RaiseError(kErrFieldType, kLocSetTextLogical, f->Name);
        value = c != '0';
      }
      return SetLogical(n, value);
    }
    case 'N': {
      std::string trimmed = text;
      TrimRightSpaces(trimmed);
      double value = 0;
      // Typed numbers may use the user's decimal separator as well as '.'.
      if (!trimmed.empty() && !ParseDecimal(trimmed, EngineLocale().DecimalSeparator, value))
        orvane::RaiseError(kErrFieldType, kLocSetTextNumber, f->Name);
      return SetNumber(n, value);
    }
    default:
      return SetRaw(n, text);
  }
}

std::string TxbFoxFile::GetDisplayByName(const std::string& name) {
  return GetDisplay(FieldNoOrRaise(name));
}

bool TxbFoxFile::SetTextByName(const std::string& name, const std::string& text) {
  return SetText(FieldNoOrRaise(name), text);
}

// --- whole records ------------------------------------------------------------------------------

void TxbFoxFile::BlankRecord() {
  std::memset(Record(), ' ', RecordSpan());
  for (const TxbFieldDesc& f : FieldDescs()) {
    if (f.Type == '\0' || kNumericTypes.find(f.Type) == std::string_view::npos) continue;
    // A memo block number in text stays blank, as dBase and FoxPro leave it: "0" there would
    // send other readers to block 0, the memo file's header.
    if (IsTextMemoPointer(f)) continue;
    if (IsLevel7Binary(f))
      StoreBinary(f, nullptr, 0);  // no value: all zero bytes
    else
      SetNumber(f.Number, 0);
  }
  // No field is null, and V and Q fields hold empty values.
  if (const TxbFieldDesc* flags = FieldDesc(NullFlagsField()))
    std::memset(Record() + flags->Offset, 0, static_cast<size_t>(flags->Length));
  for (const TxbFieldDesc& f : FieldDescs())
    if (f.VarLengthBit >= 0) SetRaw(f.Number, std::string());
  std::vector<bool>& flags = ChangeFlags();
  std::fill(flags.begin(), flags.end(), true);
  SetRecordChanged(true);
  Notify(TxbNotify::RecordBlanked, 0);
}

void TxbFoxFile::DeleteRecord() {
  if (Record()[0] == '*') return;
  Record()[0] = '*';
  MarkFieldChanged(0);
  WriteRecord(RecNo());
}

void TxbFoxFile::RecallRecord() {
  Record()[0] = ' ';
  MarkFieldChanged(0);
  WriteRecord(RecNo());
}

// --- auto-increment fields ---------------------------------------------------------------------

namespace {

constexpr int kDescriptorSize = 32;
constexpr int kNextValueAt = 19;  // in the descriptor; the step follows at 23

bool IsAutoIncrement(const TxbFieldDesc& f) {
  return (f.Flags & 0x01) == 0 && (f.Flags & 0x0C) == 0x0C;
}

int64_t NextValueOffset(const TxbFieldDesc& f) {
  return kDescriptorSize + static_cast<int64_t>(kDescriptorSize) * (f.Number - 1) + kNextValueAt;
}

}  // namespace

bool TxbFoxFile::HasAutoIncrements() const {
  return IsVisualFoxPro() && std::any_of(FieldDescs().begin(), FieldDescs().end(), IsAutoIncrement);
}

bool TxbFoxFile::TakeAutoIncrements() {
  if (!HasAutoIncrements()) return true;
  int64_t first = -1, last = 0;
  for (const TxbFieldDesc& f : FieldDescs()) {
    if (!IsAutoIncrement(f)) continue;
    if (first < 0) first = NextValueOffset(f);
    last = NextValueOffset(f) + 5;
  }
  if (!RetryShortLock([&] { return LockRegion(first, last - first); })) return false;
  TxbFileUnlock unlock(*this);
  std::vector<uint8_t> area(static_cast<size_t>(last - first));
  if (ReadAt(first, area.data(), last - first) != last - first)
    orvane::RaiseError(kErrShortRead, kLocRead, FileName());
  for (const TxbFieldDesc& f : FieldDescs()) {
    if (!IsAutoIncrement(f)) continue;
    uint8_t* state = &area[static_cast<size_t>(NextValueOffset(f) - first)];
    const uint32_t next = GetLE32(state);
    SetNumber(f.Number, static_cast<double>(static_cast<int32_t>(next)));
    PutLE32(state, next + state[4]);
  }
  WriteAt(first, area.data(), last - first);
  return true;
}

// --- memo fields --------------------------------------------------------------------------------

bool TxbFoxFile::IsMemoPointer(const TxbFieldDesc& f) const {
  return f.Type == 'M' || f.Type == 'G' || f.Type == 'W' ||
         (f.Type == 'B' && StorageOf(f) == TxbStorage::Text);
}

bool TxbFoxFile::IsTextMemoPointer(const TxbFieldDesc& f) const {
  return IsMemoPointer(f) && StorageOf(f) == TxbStorage::Text;
}

TxbMemo* TxbFoxFile::MemoOf(int n) {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f == nullptr) return nullptr;
  return IsMemoPointer(*f) ? MemoFile() : nullptr;
}

bool TxbFoxFile::MemoBlockOf(int n, uint32_t& block) {
  const double value = std::trunc(GetNumber(n));
  block = 0;
  if (!(value >= 0 && value <= std::numeric_limits<uint32_t>::max())) return false;
  block = static_cast<uint32_t>(value);
  return true;
}

void TxbFoxFile::RaiseMemoBad(int n) {
  throw ExbTableError(FormatMsg(TxbMsg::MemoBad, FileName() + "->" + FieldName(n)), kErrMemoFormat,
                      kLocMemoFormat);
}

int64_t TxbFoxFile::MemoLength(int n) {
  TxbMemo* memo = MemoOf(n);
  if (memo == nullptr) return 0;
  uint32_t block = 0;
  int64_t length = 0;
  if (!MemoBlockOf(n, block) || !memo->ProbeLength(block, length)) RaiseMemoBad(n);
  return length;
}

void TxbFoxFile::ReadMemo(int n, void* buffer, int64_t& size) {
  if (size <= 0) return;
  TxbMemo* memo = MemoOf(n);
  if (memo == nullptr) {
    size = 0;
    static_cast<uint8_t*>(buffer)[0] = 0;
    return;
  }
  uint32_t block = 0;
  int64_t length = 0;
  if (!MemoBlockOf(n, block) || !memo->ProbeLength(block, length)) RaiseMemoBad(n);
  memo->ReadMemo(buffer, block, size);
}

std::string TxbFoxFile::ReadMemoBytes(int n) {
  int64_t size = MemoLength(n);
  if (size <= 0) return std::string();
  std::string bytes(static_cast<size_t>(size), '\0');
  ReadMemo(n, bytes.data(), size);
  bytes.resize(static_cast<size_t>(size));
  return bytes;
}

void TxbFoxFile::WriteMemo(int n, const void* buffer, int64_t size) {
  const TxbFieldDesc* f = FieldDesc(n);
  if (f == nullptr) return;
  TxbMemo* memo = MemoOf(n);
  if (memo == nullptr) {
    if (f->Type != 'M' && f->Type != 'G' && f->Type != 'B' && f->Type != 'W')
      orvane::RaiseError(kErrFieldType, kLocFieldType, f->Name);
    RaiseTableMsg(TxbMsg::MemoNotFound, FileName() + "->" + f->Name);
  }
  uint32_t block = 0;
  if (!MemoBlockOf(n, block)) block = 0;  // a damaged block number: write to fresh blocks
  const uint32_t written = memo->WriteMemo(buffer, block, size);
  // An empty memo leaves the field blank, as dBase and FoxPro write it: a 10-character field
  // holding "0" sends other readers to block 0, the memo file's header.
  if (size > 0)
    SetNumber(n, written);
  else
    ClearNumber(n);
}

// --- records built elsewhere ------------------------------------------------------------------

void TxbFoxFile::BuildRecord(std::vector<uint8_t>& buffer, const std::vector<std::string>& names,
                             const std::function<std::string(size_t)>& valueText) {
  // Swap the scratch buffer in as the record buffer, and the table's own record, change flags
  // and changed mark back on every path.
  struct Restore {
    TxbFoxFile& table;
    std::vector<uint8_t>& scratch;
    std::vector<bool> flags;
    bool changed;
    ~Restore() {
      std::swap(table.RecordBuffer(), scratch);
      table.ChangeFlags() = flags;
      table.SetRecordChanged(changed);
    }
  };
  buffer.assign(RecordBuffer().size(), ' ');
  buffer.back() = RecordBuffer().back();
  std::swap(RecordBuffer(), buffer);
  Restore restore{*this, buffer, ChangeFlags(), RecordChanged()};
  BlankRecord();
  for (size_t i = 0; i < names.size(); ++i) SetTextByName(names[i], valueText(i));
}

namespace {

std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == std::string::npos) end = names.size();
    std::string name = names.substr(start, end - start);
    const size_t b = name.find_first_not_of(' ');
    const size_t e = name.find_last_not_of(' ');
    if (b != std::string::npos) out.push_back(name.substr(b, e - b + 1));
    start = end + 1;
  }
  return out;
}

}  // namespace

void TxbFoxFile::SetFieldsFromValues(std::vector<uint8_t>& buffer, const std::string& names,
                                     const std::vector<TxbVariant>& values) {
  BuildRecord(buffer, SplitNames(names), [&values](size_t i) {
    return i < values.size() ? values[i].AsText() : std::string();
  });
}

void TxbFoxFile::SetFieldsFromValues(std::vector<uint8_t>& buffer, const std::string& names,
                                     const TxbVariant& value) {
  const std::string text = value.AsText();
  BuildRecord(buffer, SplitNames(names), [&text](size_t) { return text; });
}

}  // namespace orvane
