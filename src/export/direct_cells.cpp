#include "export/direct_cells.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "dataset/field.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/text.h"
#include "engine/core/unicode.h"
#include "export/record_bytes.h"

namespace orvane {

using namespace record_bytes;

enum class TDirectKind : uint8_t {
  None,
  Text,     // C
  Number,   // N, F shown as a float field
  Integer,  // N, F shown as an integer field: the value cut to the field's range
  Int32,    // I of Visual FoxPro (little-endian)
  Logical,  // L
  Date,     // D
};

struct TDirectCells::TReader {
  TDirectKind Kind = TDirectKind::None;
  int Offset = 0;
  int Length = 0;
  double Low = 0;  // Integer: the range of the field's type
  double High = 0;
};

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsLevel7(uint8_t version) {
  return version == 0x04 || version == 0x8C;
}

// How field (with its descriptor) is read directly; None when it is not.
TDirectKind KindOf(const TField& field, const TxbFieldDesc& desc, bool textDirect,
                   uint8_t version) {
  const TFieldType type = field.DataType();
  switch (desc.Type) {
    case 'C':
      return type == TFieldType::ftString && textDirect ? TDirectKind::Text : TDirectKind::None;
    case 'N':
    case 'F':
      if (type == TFieldType::ftSmallint || type == TFieldType::ftInteger)
        return TDirectKind::Integer;
      if (type == TFieldType::ftFloat || type == TFieldType::ftBCD ||
          type == TFieldType::ftCurrency)
        return TDirectKind::Number;
      return TDirectKind::None;
    case 'I':
      // dBase level 7 stores I big-endian with the sign bit flipped: left to the field.
      return (type == TFieldType::ftInteger || type == TFieldType::ftAutoInc) && desc.Length >= 4 &&
                     !IsLevel7(version)
                 ? TDirectKind::Int32
                 : TDirectKind::None;
    case 'L':
      return type == TFieldType::ftBoolean ? TDirectKind::Logical : TDirectKind::None;
    case 'D':
      return type == TFieldType::ftDate && desc.Length == 8 ? TDirectKind::Date : TDirectKind::None;
    default:
      return TDirectKind::None;
  }
}

}  // namespace

TDirectCells::TDirectCells(TDataSet& dataSet, const std::vector<TField*>& fields)
    : FReaders(fields.size()) {
  FTable = dynamic_cast<TxbTable*>(&dataSet);
  if (FTable == nullptr || !FTable->Active()) return;
  const int codePage = FTable->CodePageInUse();
  const bool textDirect = !IsMultiByteCodePage(codePage);
  if (textDirect) FChars = CodePageChars(codePage);
  const uint8_t version = FTable->TableVersion();
  for (size_t i = 0; i < fields.size(); ++i) {
    const TField& field = *fields[i];
    if (field.FieldKind() != TFieldKind::fkData) continue;
    const TxbFieldDesc* desc = FTable->FieldDescOf(field);
    if (desc == nullptr || desc->Length <= 0) continue;
    // Null and length bits of Visual FoxPro decide the value beside the field's bytes.
    if (desc->NullBit >= 0 || desc->VarLengthBit >= 0) continue;
    TReader& reader = FReaders[i];
    reader.Kind = KindOf(field, *desc, textDirect, version);
    reader.Offset = desc->Offset;
    reader.Length = desc->Length;
    const bool small = field.DataType() == TFieldType::ftSmallint;
    reader.Low = small ? -32768.0 : -2147483648.0;
    reader.High = small ? 32767.0 : 2147483647.0;
  }
}

TDirectCells::~TDirectCells() = default;

bool TDirectCells::IsDirect(size_t i) const {
  return i < FReaders.size() && FReaders[i].Kind != TDirectKind::None;
}

bool TDirectCells::BeginRecord() {
  FRecord = FTable != nullptr ? FTable->CurrentRecordImage() : nullptr;
  return FRecord != nullptr;
}

TDirectCell TDirectCells::Read(size_t i) {
  if (FRecord == nullptr || i >= FReaders.size()) return {};
  const TReader& reader = FReaders[i];
  const uint8_t* bytes = FRecord + reader.Offset;
  TDirectCell cell;
  switch (reader.Kind) {
    case TDirectKind::Text:
      return ReadText(bytes, static_cast<size_t>(reader.Length));
    case TDirectKind::Number:
    case TDirectKind::Integer:
      return ReadNumber(reader, bytes);
    case TDirectKind::Int32: {
      const uint32_t word = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                            static_cast<uint32_t>(bytes[2]) << 16 |
                            static_cast<uint32_t>(bytes[3]) << 24;
      // FoxPro leaves four blanks in integer fields of records blanked by other tools.
      cell.Kind = TDirectCellKind::Number;
      cell.Number = word == 0x20202020 ? 0 : static_cast<double>(static_cast<int32_t>(word));
      return cell;
    }
    case TDirectKind::Logical:
      cell.Kind = TDirectCellKind::Boolean;
      cell.Boolean = IsTrueChar(bytes[0]);
      return cell;
    case TDirectKind::Date:
      return ReadDate(bytes);
    case TDirectKind::None:
      break;
  }
  return cell;
}

// The dataset's string value is the field up to a NUL without trailing blanks, plain ASCII as
// it is and other text decoded from the code page; the export then cuts trailing characters
// below 33.
TDirectCell TDirectCells::ReadText(const uint8_t* bytes, size_t length) {
  TByteScan scan = ScanBytes(bytes, length);
  if (scan.Nul) {
    length =
        static_cast<size_t>(static_cast<const uint8_t*>(std::memchr(bytes, 0, length)) - bytes);
    scan = ScanBytes(bytes, length);
  }
  TDirectCell cell;
  cell.Kind = TDirectCellKind::Text;
  if (!scan.High) {
    length = WithoutTrailingControls(bytes, length);
    cell.Text = std::string_view(reinterpret_cast<const char*>(bytes), length);
  } else {
    while (length > 0 && bytes[length - 1] == ' ') --length;
    FDecoded.clear();
    size_t kept = 0;  // the end of the text without its trailing characters below 33
    for (size_t k = 0; k < length; ++k) {
      const char32_t c = FChars[bytes[k]];
      AppendUtf8(FDecoded, c);
      if (c >= 33) kept = FDecoded.size();
    }
    cell.Text = std::string_view(FDecoded.data(), kept);
  }
  if (cell.Text.empty()) cell.Kind = TDirectCellKind::Empty;
  return cell;
}

// A number stored as text has no value when it holds no digit; a plain decimal reads as the
// engine reads it (the nearest double). Anything else is left to the field.
TDirectCell TDirectCells::ReadNumber(const TReader& reader, const uint8_t* bytes) {
  const char* text = reinterpret_cast<const char*>(bytes);
  size_t first = 0;
  size_t last = static_cast<size_t>(reader.Length);
  while (last - first >= 8 && Load64(bytes + first) == kOnes * ' ') first += 8;
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  TDirectCell cell;
  if (first == last) {
    cell.Kind = TDirectCellKind::Empty;
    return cell;
  }
  size_t i = first;
  if (text[i] == '-') ++i;
  size_t digits = 0;
  for (; i < last && IsDigit(text[i]); ++i) ++digits;
  if (i < last && text[i] == '.')
    for (++i; i < last && IsDigit(text[i]); ++i) ++digits;
  if (i != last || digits == 0) return cell;
  double value = 0;
  const auto [end, error] = std::from_chars(text + first, text + last, value);
  if (error != std::errc() || end != text + last) return cell;
  // An integer field's value is a whole number ("-0" is 0), a float field's the double itself.
  if (reader.Kind == TDirectKind::Integer)
    value = static_cast<double>(
        static_cast<int64_t>(std::trunc(std::clamp(value, reader.Low, reader.High))));
  cell.Kind = TDirectCellKind::Number;
  cell.Number = value;
  return cell;
}

TDirectCell TDirectCells::ReadDate(const uint8_t* bytes) {
  TDirectCell cell;
  if (Load64(bytes) == kOnes * ' ' || Load64(bytes) == kOnes * '0') {
    cell.Kind = TDirectCellKind::Empty;
    return cell;
  }
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  size_t pos = 0;
  for (int p = 0; p < 3; ++p) {
    for (int k = 0; k < widths[p]; ++k, ++pos) {
      if (!IsDigit(static_cast<char>(bytes[pos]))) return cell;
      parts[p] = parts[p] * 10 + (bytes[pos] - '0');
    }
  }
  if (!IsValidDate(parts[0], parts[1], parts[2])) return cell;
  cell.Kind = TDirectCellKind::Date;
  cell.Number = DateSerialFromDayNumber(EncodeDayNumber(parts[0], parts[1], parts[2]));
  return cell;
}

}  // namespace orvane
