#pragma once
// The field classes, one per field type, and what each adds to TField (field.h):
//
//   class              type(s)                     stores    text of the value
//   TStringField       ftString                    text      the text; "" sets null; cut to Size
//   TWideStringField   ftWideString                text        characters when Size > 0
//   TNumericField      (base of the numbers)                 DisplayFormat / EditFormat
//   TIntegerField      ftInteger                   integer   (display_format.h FormatFloat),
//   TSmallintField     ftSmallint (-32768..32767)  integer     else the plain number
//   TWordField         ftWord (0..65535)           integer
//   TAutoIncField      ftAutoInc                   integer
//   TFloatField        ftFloat                     float     general format (FloatToText)
//   TCurrencyField     ftCurrency                  float     two decimals ("0.00")
//   TBCDField          ftBCD (Size = decimals)     float     general format
//   TBooleanField      ftBoolean                   Boolean   "True" / "False"
//   TDateTimeField     ftDateTime                  date-time DisplayFormat, else format "c"
//   TDateField         ftDate (whole days)         date-time DisplayFormat, else short date
//   TTimeField         ftTime (fraction of a day)  date-time DisplayFormat, else long time
//   TBlobField         ftBlob                      text      "(BLOB)", "(Blob)" when null
//   TMemoField         ftMemo                      text      "(MEMO)", "(Memo)" when null
//   TWideMemoField     ftWideMemo                  text      "(WIDEMEMO)", "(WideMemo)"
//
// Texts assigned to numbers, Booleans and dates are read in the engine locale; an empty text
// sets null. Integer fields refuse values outside their range with "n is not a valid value for
// field 'X'. The allowed range is a to b". Boolean fields accept any beginning of "True" or
// "False" in either case. Blob values go through the dataset's blob streams (blob_stream.h).

#include <memory>
#include <string>

#include "dataset/field.h"

namespace orvane {

class TStringField : public TField {
 public:
  explicit TStringField(std::string fieldName, int size = 0)
      : TStringField(std::move(fieldName), TFieldType::ftString, size) {}
  void SetValue(const TValue& value) override;

 protected:
  TStringField(std::string fieldName, TFieldType dataType, int size)
      : TField(std::move(fieldName), dataType, size) {}
  int DefaultWidth() const override { return Size() > 0 ? Size() : 10; }
};

class TWideStringField : public TStringField {
 public:
  explicit TWideStringField(std::string fieldName, int size = 0)
      : TStringField(std::move(fieldName), TFieldType::ftWideString, size) {}
};

class TNumericField : public TField {
 public:
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(std::string format);
  // Used for the edit text; DisplayFormat when empty.
  const std::string& EditFormat() const { return FEditFormat; }
  void SetEditFormat(std::string format);

 protected:
  using TField::TField;
  // The format that applies to a display or edit text; empty when none is set.
  const std::string& FormatFor(bool displayText) const;

 private:
  std::string FDisplayFormat;
  std::string FEditFormat;
};

class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(std::string fieldName)
      : TIntegerField(std::move(fieldName), TFieldType::ftInteger, -2147483648LL, 2147483647LL) {}
  void SetValue(const TValue& value) override;

 protected:
  TIntegerField(std::string fieldName, TFieldType dataType, int64_t minValue, int64_t maxValue)
      : TNumericField(std::move(fieldName), dataType), FMinValue(minValue), FMaxValue(maxValue) {}
  std::string GetText(bool displayText) const override;
  int DefaultWidth() const override { return 11; }

 private:
  int64_t FMinValue;
  int64_t FMaxValue;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(std::string fieldName)
      : TIntegerField(std::move(fieldName), TFieldType::ftSmallint, -32768, 32767) {}

 protected:
  int DefaultWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
 public:
  explicit TWordField(std::string fieldName)
      : TIntegerField(std::move(fieldName), TFieldType::ftWord, 0, 65535) {}

 protected:
  int DefaultWidth() const override { return 5; }
};

class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(std::string fieldName)
      : TIntegerField(std::move(fieldName), TFieldType::ftAutoInc, -2147483648LL, 2147483647LL) {}
};

class TFloatField : public TNumericField {
 public:
  explicit TFloatField(std::string fieldName)
      : TNumericField(std::move(fieldName), TFieldType::ftFloat) {}
  void SetValue(const TValue& value) override;

 protected:
  TFloatField(std::string fieldName, TFieldType dataType)
      : TNumericField(std::move(fieldName), dataType) {}
  std::string GetText(bool displayText) const override;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(std::string fieldName)
      : TFloatField(std::move(fieldName), TFieldType::ftCurrency) {}
};

class TBCDField : public TNumericField {
 public:
  explicit TBCDField(std::string fieldName, int decimals = 0)
      : TNumericField(std::move(fieldName), TFieldType::ftBCD, decimals) {}
  void SetValue(const TValue& value) override;

 protected:
  std::string GetText(bool displayText) const override;
};

class TBooleanField : public TField {
 public:
  explicit TBooleanField(std::string fieldName)
      : TField(std::move(fieldName), TFieldType::ftBoolean) {}
  void SetValue(const TValue& value) override;

 protected:
  int DefaultWidth() const override { return 5; }
};

class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(std::string fieldName)
      : TDateTimeField(std::move(fieldName), TFieldType::ftDateTime) {}
  void SetValue(const TValue& value) override;
  // The edit text (no DisplayFormat).
  std::string AsString() const override { return GetText(false); }
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(std::string format);

 protected:
  TDateTimeField(std::string fieldName, TFieldType dataType)
      : TField(std::move(fieldName), dataType) {}
  std::string GetText(bool displayText) const override;
  int DefaultWidth() const override;

 private:
  std::string FDisplayFormat;
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(std::string fieldName)
      : TDateTimeField(std::move(fieldName), TFieldType::ftDate) {}
};

class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(std::string fieldName)
      : TDateTimeField(std::move(fieldName), TFieldType::ftTime) {}
};

class TBlobField : public TField {
 public:
  explicit TBlobField(std::string fieldName)
      : TBlobField(std::move(fieldName), TFieldType::ftBlob) {}
  // The whole contents (a read stream); null when there are none.
  TValue Value() const override;
  void SetValue(const TValue& value) override;
  std::string AsString() const override;
  // Replaces the contents (a write stream, committed); "" leaves the field null.
  void SetAsString(std::string_view text) override;
  // Plain binary data (Visual FoxPro varbinary and blob values), unlike pictures and OLE
  // objects: its text is the length of the contents in bytes (empty when null) instead of
  // "(BLOB)" ("(blob)" when null), and the XML writers carry it (export_values.h).
  bool PlainBinary() const { return FPlainBinary; }
  void SetPlainBinary(bool plainBinary) { FPlainBinary = plainBinary; }

 protected:
  TBlobField(std::string fieldName, TFieldType dataType) : TField(std::move(fieldName), dataType) {}
  std::string GetText(bool displayText) const override;

 private:
  bool FPlainBinary = false;
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(std::string fieldName)
      : TBlobField(std::move(fieldName), TFieldType::ftMemo) {}

 protected:
  TMemoField(std::string fieldName, TFieldType dataType)
      : TBlobField(std::move(fieldName), dataType) {}
};

class TWideMemoField : public TMemoField {
 public:
  explicit TWideMemoField(std::string fieldName)
      : TMemoField(std::move(fieldName), TFieldType::ftWideMemo) {}
};

// A field object of the class for dataType; raises "Field 'X' is of an unknown type" for
// ftUnknown. size is used by string (length) and BCD (decimals) fields.
std::unique_ptr<TField> CreateFieldObject(TFieldType dataType, std::string fieldName, int size);

}  // namespace orvane
