/*
 * Implements TValue's conversions between kinds and the mapping from field types to the kind each
 * stores. Every As... getter switches on FKind: null answers a zero value, and numeric kinds
 * convert directly. Text falls through to the engine's locale-aware parsers and raises
 * EDatabaseError naming the text when it does not parse. AsText is the reverse path, formatting
 * through FloatToText and DateTimeToText.
 */
#include "dataset/value.h"

#include <cmath>

#include "dataset/display_format.h"
#include "dataset/unicode_text.h"

namespace orvane {

// Blob fields share the text kind, their bytes carried in FText; ftUnknown and any unlisted type
// give vkNull.
TValueKind FieldTypeValueKind(TFieldType type) {
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftBlob:
      return TValueKind::vkText;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
      return TValueKind::vkInteger;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftCurrency:
      return TValueKind::vkFloat;
    case TFieldType::ftBoolean:
      return TValueKind::vkBoolean;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      return TValueKind::vkDateTime;
    case TFieldType::ftUnknown:
      break;
  }
  return TValueKind::vkNull;
}

// Built as a float so FFloat holds the serial, then relabelled; AsFloat and AsDateTime read it
// either way.
TValue TValue::DateTime(double serial) {
  TValue value(serial);
  value.FKind = TValueKind::vkDateTime;
  return value;
}

// Resets every member, so a later Text() answers empty.
void TValue::Clear() {
  FKind = TValueKind::vkNull;
  FInteger = 0;
  FFloat = 0;
  FText.clear();
}

bool TValue::AsBoolean() const {
  switch (FKind) {
    case TValueKind::vkNull:
      return false;
    case TValueKind::vkBoolean:
    case TValueKind::vkInteger:
      return FInteger != 0;
    case TValueKind::vkFloat:
    case TValueKind::vkDateTime:
      return FFloat != 0;
    case TValueKind::vkText:
      break;
  }
  // The text must name a Boolean, in any case: "true" gives true, while "1" or "yes" raise.
  if (SameText(FText, "True")) return true;
  if (SameText(FText, "False")) return false;
  DatabaseError(FormatMessage(kMsgInvalidBoolean, {FText}));
}

int64_t TValue::AsInteger() const {
  switch (FKind) {
    case TValueKind::vkNull:
      return 0;
    case TValueKind::vkBoolean:
    case TValueKind::vkInteger:
      return FInteger;
    case TValueKind::vkFloat:
    case TValueKind::vkDateTime:
      // The bound lies below the int64 limit, so llround cannot overflow; infinities and NaN raise
      // as well.
      if (!std::isfinite(FFloat) || std::fabs(FFloat) >= 9.2e18) {
        DatabaseError(FormatMessage(kMsgInvalidInteger, {FloatToText(FFloat)}));
      }
      // Halves round away from zero: 2.5 gives 3, -2.5 gives -3, and a serial of 45000.75 gives
      // 45001.
      return std::llround(FFloat);
    case TValueKind::vkText:
      break;
  }
  int64_t value = 0;
  if (!TryTextToInteger(FText, value)) DatabaseError(FormatMessage(kMsgInvalidInteger, {FText}));
  return value;
}

double TValue::AsFloat() const {
  switch (FKind) {
    case TValueKind::vkNull:
      return 0;
    case TValueKind::vkBoolean:
    case TValueKind::vkInteger:
      // Integers beyond 2^53 lose their low digits in the double.
      return static_cast<double>(FInteger);
    case TValueKind::vkFloat:
    case TValueKind::vkDateTime:
      return FFloat;
    case TValueKind::vkText:
      break;
  }
  double value = 0;
  if (!TryTextToFloat(FText, value)) DatabaseError(FormatMessage(kMsgInvalidFloat, {FText}));
  return value;
}

double TValue::AsDateTime() const {
  // Every non-text kind goes through AsFloat, so integer 2 reads as serial 2.0 and null as serial
  // 0.
  if (FKind != TValueKind::vkText) return AsFloat();
  double serial = 0;
  if (!TryTextToDateTime(FText, serial)) {
    DatabaseError(FormatMessage(kMsgInvalidDateTime, {FText}));
  }
  return serial;
}

std::string TValue::AsText() && {
  // Only text is moved out; other kinds format as the const overload does.
  if (FKind == TValueKind::vkText) return std::move(FText);
  return static_cast<const TValue&>(*this).AsText();
}

std::string TValue::AsText() const& {
  switch (FKind) {
    case TValueKind::vkNull:
      return std::string();
    case TValueKind::vkBoolean:
      // The same words that AsBoolean accepts back.
      return FInteger != 0 ? "True" : "False";
    case TValueKind::vkInteger:
      return std::to_string(FInteger);
    case TValueKind::vkFloat:
      return FloatToText(FFloat);
    case TValueKind::vkDateTime:
      return DateTimeToText(FFloat);
    case TValueKind::vkText:
      break;
  }
  return FText;
}

bool TValue::operator==(const TValue& other) const {
  // Kinds must match first, so TValue(1) differs from TValue(1.0) and from TValue(true).
  if (FKind != other.FKind) return false;
  switch (FKind) {
    case TValueKind::vkNull:
      return true;
    case TValueKind::vkBoolean:
    case TValueKind::vkInteger:
      return FInteger == other.FInteger;
    case TValueKind::vkFloat:
    case TValueKind::vkDateTime:
      // Plain double comparison, so two NaN floats are unequal.
      return FFloat == other.FFloat;
    case TValueKind::vkText:
      break;
  }
  return FText == other.FText;
}

}  // namespace orvane
