#pragma once
// TValue: the value of one field, or a key value, as it crosses the dataset boundary.
//
// Kinds: vkNull (no value), vkBoolean, vkInteger (64-bit), vkFloat (double), vkDateTime (a date
// serial: days since 1899-12-30 as a double, the time of day as its fraction; negative serials
// count back, the fraction still adding time) and vkText (UTF-8 text, or the bytes of a blob).
//
// Every field class stores one kind (FieldTypeValueKind): text for string, memo and blob
// fields, integer for the integer types, float for float, BCD and currency, Boolean, and
// date-time for date, time and date-time fields.
//
// The As... getters convert between kinds: null gives false, 0, 0.0 or ""; text is read with the
// engine locale (display_format.h). A text that does not read as the requested value raises
// EDatabaseError ("'x' is not a valid integer value", "... floating point value", "... boolean
// value", "... date and time").

#include <cstdint>
#include <string>
#include <string_view>

#include "dataset/db_types.h"

namespace orvane {

enum class TValueKind : uint8_t { vkNull, vkBoolean, vkInteger, vkFloat, vkDateTime, vkText };

// The kind a field of this type stores; vkNull for ftUnknown.
TValueKind FieldTypeValueKind(TFieldType type);

class TValue {
 public:
  TValue() = default;
  TValue(bool value) : FKind(TValueKind::vkBoolean), FInteger(value ? 1 : 0) {}
  TValue(int value) : FKind(TValueKind::vkInteger), FInteger(value) {}
  TValue(int64_t value) : FKind(TValueKind::vkInteger), FInteger(value) {}
  TValue(double value) : FKind(TValueKind::vkFloat), FFloat(value) {}
  TValue(const char* text) : FKind(TValueKind::vkText), FText(text) {}
  TValue(std::string text) : FKind(TValueKind::vkText), FText(std::move(text)) {}
  TValue(std::string_view text) : FKind(TValueKind::vkText), FText(text) {}
  static TValue DateTime(double serial);

  TValueKind Kind() const { return FKind; }
  bool IsNull() const { return FKind == TValueKind::vkNull; }
  void Clear();

  bool AsBoolean() const;
  int64_t AsInteger() const;  // floats and date-times rounded to the nearest integer
  double AsFloat() const;
  double AsDateTime() const;
  // Text: as it is; numbers in general format (FloatToText); Boolean "True"/"False"; date-time
  // as DateTimeToText writes it.
  std::string AsText() const&;
  // The same, taking the text out of a temporary value instead of copying it.
  std::string AsText() &&;
  // The text of a vkText value without a copy; empty for other kinds.
  const std::string& Text() const { return FText; }

  // Same kind and equal contents (null equals null).
  bool operator==(const TValue& other) const;

 private:
  TValueKind FKind = TValueKind::vkNull;
  int64_t FInteger = 0;  // also the Boolean (0 or 1)
  double FFloat = 0;     // also the date serial
  std::string FText;
};

}  // namespace orvane
