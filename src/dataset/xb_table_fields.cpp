// TxbTable: field definitions, display formats and reading field values.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "dataset/date_serial.h"
#include "dataset/display_format.h"
#include "dataset/field_types.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/locale.h"

namespace orvane {
namespace {

// dBase level 7 O + @ come as B I T, Visual FoxPro V as C.
constexpr std::string_view kAcceptedTypes = "BCDFGILMNQTWY";
// Milliseconds of 30 December 1899, midnight, counted from 1 January 0001 as day 1: the value
// of a T field without a date.
constexpr double kEmptyDateTimeMs = 59926521600000.0;

bool IsSystemField(const TxbFieldDesc& desc) {
  return (desc.Flags & 0x01) != 0;
}

bool HasNoField(const TxbFieldDesc& desc) {
  return desc.Type == '\0' || desc.Type == '@' || IsSystemField(desc);
}

// A B field holds a double in Visual FoxPro and dBase level 7 tables; elsewhere it holds the
// block number of a binary memo.
bool IsDoubleB(const TxbTableCursor& cursor, const TxbFieldDesc& desc) {
  return desc.Length == 8 && (cursor.IsVisualFoxPro() || cursor.IsDBase7());
}

TFieldType MapType(const TxbTableCursor& cursor, const TxbFieldDesc& desc, bool sqlResult) {
  switch (desc.Type) {
    case 'C':
      return TFieldType::ftString;
    case 'N':
    case 'F':
      if (!sqlResult && desc.Decimals == 0 && desc.Length <= 4) return TFieldType::ftSmallint;
      if (!sqlResult && desc.Decimals == 0 && desc.Length <= 9) return TFieldType::ftInteger;
      return TFieldType::ftFloat;
    case 'B':
      return IsDoubleB(cursor, desc) ? TFieldType::ftFloat : TFieldType::ftBlob;
    case 'I':
      return desc.FileType == '+' ? TFieldType::ftAutoInc : TFieldType::ftInteger;
    case 'Y':
      return TFieldType::ftCurrency;
    case 'D':
      return TFieldType::ftDate;
    case 'T':
      return TFieldType::ftDateTime;
    case 'L':
      return TFieldType::ftBoolean;
    case 'M':
      return TFieldType::ftMemo;
    case 'G':
    case 'Q':  // Visual FoxPro varbinary
    case 'W':  // Visual FoxPro blob
      return TFieldType::ftBlob;
    default:
      return TFieldType::ftUnknown;
  }
}

std::string NumberFormat(int width, int decimals) {
  if (decimals > 0)
    return std::string(static_cast<size_t>(std::max(0, width - decimals - 2)), '#') + "0." +
           std::string(static_cast<size_t>(decimals), '0');
  return std::string(static_cast<size_t>(std::max(0, width - 1)), '#') + "0";
}

// Zero is a value. A number stored as text is null only when it holds no digit (blanks, or a
// lone point or sign, also when cut short by a NUL); a binary number is never null, except in
// dBase level 7, whose I, O and @ fields hold all zero bytes when they have no value (no
// number is stored that way).
bool NumberIsNull(TxbTableCursor& cursor, int n) {
  const char type = cursor.FieldType(n);
  if (type == 'N' || type == 'F') {
    const std::string raw = cursor.GetRaw(n);
    return raw.find_first_of("0123456789") == std::string::npos;
  }
  if (!cursor.IsDBase7()) return false;
  const std::string bytes = cursor.GetBytes(n);
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

bool BytesAreEmpty(const std::string& bytes) {
  for (char c : bytes)
    if (c != '\0' && c != ' ') return false;
  return true;
}

bool ReadDate(const std::string& raw, double& serial) {
  std::string_view text(raw);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() != 8 || text == "00000000") return false;
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < widths[i]; ++k, ++pos) {
      const char c = text[pos];
      if (c < '0' || c > '9') return false;
      parts[i] = parts[i] * 10 + (c - '0');
    }
  }
  if (!IsValidDate(parts[0], parts[1], parts[2])) return false;
  serial = DateSerialFromDayNumber(EncodeDayNumber(parts[0], parts[1], parts[2]));
  return true;
}

}  // namespace

void TxbTable::CheckFieldTypes() const {
  for (const TxbFieldDesc& desc : FCursor->FieldDescs()) {
    if (HasNoField(desc)) continue;
    if (kAcceptedTypes.find(desc.Type) == std::string_view::npos)
      DatabaseError(FormatMessage(kMsgFieldTypeNotSupported, {desc.Name}));
  }
}

void TxbTable::InternalInitFieldDefs() {
  FieldDefs().Clear();
  FDescNos.clear();
  std::unique_ptr<TxbTableCursor> temporary;
  TxbTableCursor* cursor = FCursor.get();
  if (cursor == nullptr) {
    temporary = std::make_unique<TxbTableCursor>(TablePath(), true, false);
    cursor = temporary.get();
  }
  for (const TxbFieldDesc& desc : cursor->FieldDescs()) {
    if (HasNoField(desc)) continue;
    const TFieldType type = MapType(*cursor, desc, FSQLResult);
    if (type == TFieldType::ftUnknown) continue;
    const int size = type == TFieldType::ftString ? cursor->FieldLength(desc.Number) : 0;
    FieldDefs().Add(DecodeToUtf8(cursor->FieldName(desc.Number), 0), type, size);
    FDescNos.push_back(desc.Number);
  }
}

// Query results dictate the types of their persistent fields.
void TxbTable::ApplySQLResultTypes() {
  for (int i = 0; i < FieldCount(); ++i) {
    const TField& field = Fields(i);
    if (field.FieldKind() != TFieldKind::fkData) continue;
    const int index = FieldDefs().IndexOf(field.FieldName());
    if (index >= 0 && FieldDefs()[index].DataType != field.DataType())
      FieldDefs()[index].DataType = field.DataType();
  }
}

int TxbTable::DescNo(const TField& field) const {
  const int index = field.FieldNo() - 1;
  if (index < 0 || index >= static_cast<int>(FDescNos.size())) return 0;
  return FDescNos[static_cast<size_t>(index)];
}

void TxbTable::InstallDisplayFormats() {
  const TxbLocale& locale = EngineLocale();
  for (int i = 0; i < FieldCount(); ++i) {
    TField& field = Fields(i);
    const int n = DescNo(field);
    const TxbFieldDesc* desc = n > 0 ? FCursor->FieldDesc(n) : nullptr;
    if (desc == nullptr) continue;
    if (auto* number = dynamic_cast<TNumericField*>(&field)) {
      if (!number->DisplayFormat().empty()) continue;
      std::string format;
      switch (desc->Type) {
        case 'N':
        case 'F':
          format = NumberFormat(desc->Length, desc->Decimals);
          break;
        case 'B':
          // A dBase level 7 double (O) has no decimals of its own: it shows all its digits.
          if (desc->FileType == 'O') continue;
          format = NumberFormat(20, desc->Decimals);
          break;
        case 'Y':
          format = "##############0.0000";
          break;
        case 'I':
          format = "##########0";
          break;
        default:
          continue;
      }
      number->SetDisplayFormat(format);
      number->SetEditFormat(format);
      field.SetDisplayWidth(static_cast<int>(format.size()));
    } else if (auto* blob = dynamic_cast<TBlobField*>(&field)) {
      // Visual FoxPro varbinary and blob values are shown by their length.
      if (desc->Type == 'Q' || desc->Type == 'W') blob->SetPlainBinary(true);
    } else if (auto* date = dynamic_cast<TDateTimeField*>(&field)) {
      if (!date->DisplayFormat().empty()) continue;
      if (desc->Type == 'D') {
        date->SetDisplayFormat(locale.ShortDateFormat);
        field.SetDisplayWidth(9);
      } else if (desc->Type == 'T') {
        date->SetDisplayFormat(locale.ShortDateFormat + " " + kShortTimeFormat);
        field.SetDisplayWidth(17);
      }
    }
  }
}

bool TxbTable::GetFieldData(const TField& field, TRecordBuffer& buffer, TValue* value) {
  if (FCursor == nullptr) return false;
  if (State() == TDataSetState::dsBrowse && IsEmpty()) return false;
  const int n = DescNo(field);
  if (n == 0) return false;
  auto& data = static_cast<TxbRecordBuffer&>(buffer);
  if (auto pending = data.Memos.find(n); pending != data.Memos.end()) {
    if (pending->second.empty()) return false;
    if (value != nullptr)
      *value = field.DataType() == TFieldType::ftBlob
                   ? TValue(pending->second)
                   : TValue(DecodeToUtf8(pending->second, FCursor->CodePageInUse()));
    return true;
  }
  TxbRecordRedirect redirect(*FCursor, data.Data);
  return ReadField(field, n, value);
}

const uint8_t* TxbTable::CurrentRecordImage() {
  if (FCursor == nullptr) return nullptr;
  if (State() == TDataSetState::dsBrowse && IsEmpty()) return nullptr;
  TRecordBuffer* buffer = GetActiveRecBuf();
  if (buffer == nullptr) return nullptr;
  auto& data = static_cast<TxbRecordBuffer&>(*buffer);
  if (!data.Memos.empty() || data.Data.size() < FCursor->RecordBufferSize()) return nullptr;
  return data.Data.data();
}

// Reads field n of the handler's current record (the redirected buffer) as the field's type.
bool TxbTable::ReadField(const TField& field, int n, TValue* value) {
  TxbTableCursor& cursor = *FCursor;
  // A Visual FoxPro field whose null flag is set holds no value, whatever its bytes.
  if (cursor.IsNull(n)) return false;
  if (cursor.FieldType(n) == 'Q') {  // varbinary: the bytes themselves
    std::string bytes = cursor.GetBytes(n);
    if (value != nullptr) *value = TValue(std::move(bytes));
    return true;
  }
  switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftWideString: {
      std::string text = cursor.GetDisplay(n);
      if (text.empty()) return false;
      if (value == nullptr) return true;
      // Plain ASCII reads the same in every single-byte code page; only the rest is decoded.
      const bool ascii = std::all_of(text.begin(), text.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      *value = ascii && !IsMultiByteCodePage(cursor.CodePageInUse())
                   ? TValue(std::move(text))
                   : TValue(DecodeToUtf8(text, cursor.CodePageInUse()));
      return true;
    }
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc: {
      if (NumberIsNull(cursor, n)) return false;
      if (value == nullptr) return true;
      const double number = cursor.GetNumber(n);
      const double limit = field.DataType() == TFieldType::ftSmallint ? 32767.0 : 2147483647.0;
      const double low = field.DataType() == TFieldType::ftSmallint ? -32768.0 : -2147483648.0;
      *value = TValue(static_cast<int64_t>(std::trunc(std::clamp(number, low, limit))));
      return true;
    }
    case TFieldType::ftBoolean:
      if (value != nullptr) *value = TValue(cursor.GetLogical(n));
      return true;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: {
      if (NumberIsNull(cursor, n)) return false;
      if (value != nullptr) *value = TValue(cursor.GetNumber(n));
      return true;
    }
    case TFieldType::ftDate: {
      double serial = 0;
      if (!ReadDate(cursor.GetRaw(n), serial)) return false;
      if (value != nullptr) *value = TValue::DateTime(serial);
      return true;
    }
    case TFieldType::ftDateTime:
    case TFieldType::ftTime: {
      if (BytesAreEmpty(cursor.GetBytes(n))) return false;
      const double ms = cursor.GetNumber(n);
      if (ms == kEmptyDateTimeMs || ms <= 0) return false;
      if (value != nullptr) *value = TValue::DateTime(DateSerialFromMs(ms));
      return true;
    }
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftBlob: {
      if (std::lround(std::fabs(cursor.GetNumber(n))) == 0) return false;
      if (value == nullptr) return true;
      std::string bytes = cursor.ReadMemoBytes(n);
      *value = field.DataType() == TFieldType::ftBlob
                   ? TValue(std::move(bytes))
                   : TValue(DecodeToUtf8(bytes, cursor.CodePageInUse()));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace orvane
