/*
 * Implements the field classes, one per field type. Each SetValue turns the incoming TValue into
 * the stored form and passes it to SetData: text cut to length, an integer checked against its
 * range, a float, a Boolean, or a date serial. Each GetText reads the value back through GetData
 * and formats it. Numeric and date fields take their format from their format properties and
 * otherwise use a default for their type. Blob fields move their contents through the dataset's
 * blob streams instead of plain record values, and CreateFieldObject picks the class for a field
 * type.
 */
#include "dataset/field_types.h"

#include <cmath>

#include "dataset/blob_stream.h"
#include "dataset/dataset.h"
#include "dataset/display_format.h"
#include "dataset/unicode_text.h"
#include "engine/core/locale.h"

namespace orvane {

void TStringField::SetValue(const TValue& value) {
  std::string text = value.AsText();
  // An empty text clears the field to null instead of storing an empty string.
  if (text.empty()) {
    SetData(TValue());
    return;
  }
  // Only the byte length of the first Size characters is used to cut. With Size 3, "abcdef" is
  // stored as "abc".
  if (Size() > 0) text.resize(LeftChars(text, static_cast<size_t>(Size())).size());
  SetData(TValue(std::move(text)));
}

void TNumericField::SetDisplayFormat(std::string format) {
  FDisplayFormat = std::move(format);
  PropertyChanged();
}

void TNumericField::SetEditFormat(std::string format) {
  FEditFormat = std::move(format);
  PropertyChanged();
}

const std::string& TNumericField::FormatFor(bool displayText) const {
  // A display text always uses DisplayFormat. An edit text uses EditFormat unless that is empty:
  // with display "#,##0" and no edit format, both texts use "#,##0".
  return displayText || FEditFormat.empty() ? FDisplayFormat : FEditFormat;
}

void TIntegerField::SetValue(const TValue& value) {
  // An empty text is caught before AsInteger, so clearing an editor gives null rather than a
  // number or a conversion error.
  if (value.IsNull() || (value.Kind() == TValueKind::vkText && value.Text().empty())) {
    SetData(TValue());
    return;
  }
  const int64_t n = value.AsInteger();
  // The check is made on the 64-bit value against the bounds this class was built with. A
  // TSmallintField given 40000 fails because 40000 > 32767, and a TWordField given -1 fails
  // because -1 < 0.
  if (n < FMinValue || n > FMaxValue) {
    DatabaseError(FormatMessage(
        kMsgFieldRange,
        {std::to_string(n), DisplayName(), std::to_string(FMinValue), std::to_string(FMaxValue)}));
  }
  SetData(TValue(n));
}

std::string TIntegerField::GetText(bool displayText) const {
  TValue value;
  if (!GetData(&value)) return std::string();
  const std::string& format = FormatFor(displayText);
  if (format.empty()) return std::to_string(value.AsInteger());
  return FormatFloat(format, static_cast<double>(value.AsInteger()));
}

void TFloatField::SetValue(const TValue& value) {
  if (value.IsNull() || (value.Kind() == TValueKind::vkText && value.Text().empty())) {
    SetData(TValue());
    return;
  }
  SetData(TValue(value.AsFloat()));
}

std::string TFloatField::GetText(bool displayText) const {
  TValue value;
  if (!GetData(&value)) return std::string();
  const std::string& format = FormatFor(displayText);
  if (!format.empty()) return FormatFloat(format, value.AsFloat());
  // Currency shows two decimals, as money is written without a symbol.
  if (DataType() == TFieldType::ftCurrency) return FormatFloat("0.00", value.AsFloat());
  return FloatToText(value.AsFloat());
}

void TBCDField::SetValue(const TValue& value) {
  if (value.IsNull() || (value.Kind() == TValueKind::vkText && value.Text().empty())) {
    SetData(TValue());
    return;
  }
  SetData(TValue(value.AsFloat()));
}

std::string TBCDField::GetText(bool displayText) const {
  TValue value;
  if (!GetData(&value)) return std::string();
  const std::string& format = FormatFor(displayText);
  return format.empty() ? FloatToText(value.AsFloat()) : FormatFloat(format, value.AsFloat());
}

void TBooleanField::SetValue(const TValue& value) {
  if (value.Kind() != TValueKind::vkText) {
    // A non-text value goes through AsBoolean, and null stays null.
    SetData(value.IsNull() ? TValue() : TValue(value.AsBoolean()));
    return;
  }
  const std::string& text = value.Text();
  if (text.empty()) {
    SetData(TValue());
  } else if (StartsWithText("True", text, true)) {
    SetData(TValue(true));
  } else if (StartsWithText("False", text, true)) {
    SetData(TValue(false));
  } else {
    DatabaseError(FormatMessage(kMsgInvalidFieldBoolean, {text, DisplayName()}));
  }
}

void TDateTimeField::SetDisplayFormat(std::string format) {
  FDisplayFormat = std::move(format);
  PropertyChanged();
}

void TDateTimeField::SetValue(const TValue& value) {
  if (value.IsNull() || (value.Kind() == TValueKind::vkText && value.Text().empty())) {
    SetData(TValue());
    return;
  }
  double serial = 0;
  // A non-text value is taken as a serial as it stands. A text is read by the parser that matches
  // the field type, so a date field refuses a time-only text.
  if (value.Kind() != TValueKind::vkText) {
    serial = value.AsDateTime();
  } else if (DataType() == TFieldType::ftDate) {
    if (!TryTextToDate(value.Text(), serial)) {
      DatabaseError(FormatMessage(kMsgInvalidDate, {value.Text()}));
    }
  } else if (DataType() == TFieldType::ftTime) {
    if (!TryTextToTime(value.Text(), serial)) {
      DatabaseError(FormatMessage(kMsgInvalidTime, {value.Text()}));
    }
  } else if (!TryTextToDateTime(value.Text(), serial)) {
    DatabaseError(FormatMessage(kMsgInvalidDateTime, {value.Text()}));
  }
  // A date keeps whole days: 45000.75 becomes 45000. A time keeps the absolute fraction: 45000.75
  // becomes 0.75 and -1.25 becomes 0.25.
  if (DataType() == TFieldType::ftDate) serial = std::trunc(serial);
  if (DataType() == TFieldType::ftTime) serial = std::fabs(serial - std::trunc(serial));
  SetData(TValue::DateTime(serial));
}

std::string TDateTimeField::GetText(bool displayText) const {
  TValue value;
  if (!GetData(&value)) return std::string();
  // The edit text never uses DisplayFormat. Date and time fields fall back to the locale's short
  // date and the long time format, and date-time fields to "c".
  std::string_view format = "c";
  if (displayText && !FDisplayFormat.empty()) {
    format = FDisplayFormat;
  } else if (DataType() == TFieldType::ftDate) {
    format = EngineLocale().ShortDateFormat;
  } else if (DataType() == TFieldType::ftTime) {
    format = kLongTimeFormat;
  }
  return FormatDateTime(format, value.AsDateTime());
}

int TDateTimeField::DefaultWidth() const {
  switch (DataType()) {
    case TFieldType::ftDate:
      return 10;
    case TFieldType::ftTime:
      return 8;
    default:
      return 19;
  }
}

TValue TBlobField::Value() const {
  // The whole contents come back as one text, so a large blob is read fully each time.
  if (IsNull()) return TValue();
  return TValue(AsString());
}

void TBlobField::SetValue(const TValue& value) {
  // Any value is turned into text before it is written.
  SetAsString(value.AsText());
}

// Through GetData rather than a stream, so that OnValidate sees the value being validated.
std::string TBlobField::AsString() const {
  TValue value;
  if (!GetData(&value)) return std::string();
  return std::move(value).AsText();
}

void TBlobField::SetAsString(std::string_view text) {
  // A field outside a dataset has no stream to write through.
  if (DataSet() == nullptr) DatabaseError(FormatMessage(kMsgFieldNoDataSet, {DisplayName()}));
  std::unique_ptr<TBlobStream> stream =
      DataSet()->CreateBlobStream(*this, TBlobStreamMode::bmWrite);
  // Without a stream the assignment is dropped silently.
  if (stream == nullptr) return;
  stream->Write(text.data(), static_cast<int64_t>(text.size()));
  // The text goes out in a single write and is then committed.
  stream->Commit();
}

std::string TBlobField::GetText(bool) const {
  // A plain binary field shows its byte count: contents of 3 bytes give "3". This reads the whole
  // contents.
  if (FPlainBinary) return IsNull() ? std::string() : std::to_string(AsString().size());
  std::string text = "(" + std::string(FieldTypeName(DataType())) + ")";
  // The type name is shown upper-cased when the field has contents and as given when it is null,
  // so the case tells the two apart.
  return IsNull() ? text : UpperUtf8(text);
}

// size matters only for string and wide string fields (length) and BCD fields (decimals).
std::unique_ptr<TField> CreateFieldObject(TFieldType dataType, std::string fieldName, int size) {
  switch (dataType) {
    case TFieldType::ftString:
      return std::make_unique<TStringField>(std::move(fieldName), size);
    case TFieldType::ftWideString:
      return std::make_unique<TWideStringField>(std::move(fieldName), size);
    case TFieldType::ftSmallint:
      return std::make_unique<TSmallintField>(std::move(fieldName));
    case TFieldType::ftInteger:
      return std::make_unique<TIntegerField>(std::move(fieldName));
    case TFieldType::ftWord:
      return std::make_unique<TWordField>(std::move(fieldName));
    case TFieldType::ftAutoInc:
      return std::make_unique<TAutoIncField>(std::move(fieldName));
    case TFieldType::ftFloat:
      return std::make_unique<TFloatField>(std::move(fieldName));
    case TFieldType::ftBCD:
      return std::make_unique<TBCDField>(std::move(fieldName), size);
    case TFieldType::ftCurrency:
      return std::make_unique<TCurrencyField>(std::move(fieldName));
    case TFieldType::ftBoolean:
      return std::make_unique<TBooleanField>(std::move(fieldName));
    case TFieldType::ftDate:
      return std::make_unique<TDateField>(std::move(fieldName));
    case TFieldType::ftTime:
      return std::make_unique<TTimeField>(std::move(fieldName));
    case TFieldType::ftDateTime:
      return std::make_unique<TDateTimeField>(std::move(fieldName));
    case TFieldType::ftMemo:
      return std::make_unique<TMemoField>(std::move(fieldName));
    case TFieldType::ftWideMemo:
      return std::make_unique<TWideMemoField>(std::move(fieldName));
    case TFieldType::ftBlob:
      return std::make_unique<TBlobField>(std::move(fieldName));
    case TFieldType::ftUnknown:
      break;
  }
  // ftUnknown, and any value not listed in the switch, end here.
  DatabaseError(FormatMessage(kMsgUnknownFieldType, {fieldName}));
}

}  // namespace orvane
