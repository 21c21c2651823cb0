#pragma once
// TField: one column of a dataset, the object through which everybody reads and writes the
// column's value in the dataset's current record.
//
// A field holds no value. Every accessor reads the record buffer that the dataset's state
// selects (the active record while browsing and editing, the record being calculated or
// filtered, the old values ...) through TDataSet, and every setter goes through TDataSet, which
// checks the state, the read-only flag and OnValidate, stores the value and tells the views.
// The field classes (field_types.h) differ in the kind of value they store (value.h), in how
// they convert other kinds and texts to it, and in their display texts and formats.
//
// Ownership: a dataset owns its fields (TDataSet::AddField, or the default fields it creates
// from its field definitions while it is open). A field created outside a dataset raises
// "Field 'X' has no dataset" when its value is used.
//
// Kinds: fkData fields are bound to the field definition of the same name while the dataset is
// open (FieldNo is then the definition's 1-based number); calculated and lookup fields keep
// their values with each record buffer and are filled by OnCalcFields and by looking up
// LookupResultField in LookupDataSet where LookupKeyFields equal this dataset's KeyFields
// (';'-separated names). The lookup dataset is not owned and must outlive the field's use.
//
// Raises EDatabaseError: conversion failures ("'x' is not a valid integer value" ...), values
// out of the field's range, writes outside edit/insert state, writes to read-only fields.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dataset/db_types.h"
#include "dataset/value.h"

namespace orvane {

class TDataSet;

class TField {
 public:
  TField(std::string fieldName, TFieldType dataType, int size = 0);
  virtual ~TField();
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  // --- identity
  const std::string& FieldName() const { return FFieldName; }
  TFieldType DataType() const { return FDataType; }
  // Strings: the length in characters (0: no limit); BCD: the number of decimals; else 0.
  int Size() const { return FSize; }
  TFieldKind FieldKind() const { return FFieldKind; }
  // Requires: the field is not in an open dataset.
  void SetFieldKind(TFieldKind kind);
  // Data fields of an open dataset: the definition's 1-based number; calculated and lookup
  // fields: -1; 0 while not bound.
  int FieldNo() const { return FFieldNo; }
  // Position in the dataset's field list; -1 when the field is in no dataset.
  int Index() const { return FIndex; }
  TDataSet* DataSet() const { return FDataSet; }

  // --- presentation; changes of the first three are layout changes for the views
  const std::string& DisplayLabel() const;  // FieldName unless set
  void SetDisplayLabel(std::string label);
  const std::string& DisplayName() const { return DisplayLabel(); }
  int DisplayWidth() const;         // in characters; the class's default unless set
  void SetDisplayWidth(int width);  // 0 restores the default
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
  // Post refuses a record whose required data fields are null (TDataSet::CheckRequiredFields).
  bool Required() const { return FRequired; }
  void SetRequired(bool required) { FRequired = required; }
  // Field rules, kept for datasets that enforce them.
  const std::string& DefaultExpression() const { return FDefaultExpression; }
  void SetDefaultExpression(std::string text) { FDefaultExpression = std::move(text); }
  const std::string& CustomConstraint() const { return FCustomConstraint; }
  void SetCustomConstraint(std::string text) { FCustomConstraint = std::move(text); }
  const std::string& ConstraintErrorMessage() const { return FConstraintErrorMessage; }
  void SetConstraintErrorMessage(std::string text) { FConstraintErrorMessage = std::move(text); }

  // --- lookup fields
  const std::string& KeyFields() const { return FKeyFields; }
  void SetKeyFields(std::string names) { FKeyFields = std::move(names); }
  TDataSet* LookupDataSet() const { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* dataSet) { FLookupDataSet = dataSet; }
  const std::string& LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(std::string names) { FLookupKeyFields = std::move(names); }
  const std::string& LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(std::string name) { FLookupResultField = std::move(name); }

  // --- values of the record the dataset's state selects
  bool IsNull() const;
  // The stored value, or null.
  virtual TValue Value() const;
  // Converts value to the field's kind and stores it; a null value clears the field.
  virtual void SetValue(const TValue& value);
  virtual std::string AsString() const;  // "" for null
  virtual void SetAsString(std::string_view text);
  int64_t AsInteger() const { return Value().AsInteger(); }
  void SetAsInteger(int64_t value) { SetValue(TValue(value)); }
  double AsFloat() const { return Value().AsFloat(); }
  void SetAsFloat(double value) { SetValue(TValue(value)); }
  double AsDateTime() const { return Value().AsDateTime(); }
  void SetAsDateTime(double serial) { SetValue(TValue::DateTime(serial)); }
  bool AsBoolean() const { return Value().AsBoolean(); }
  void SetAsBoolean(bool value) { SetValue(TValue(value)); }
  void Clear() { SetValue(TValue()); }
  // The value before the current edit, as the dataset's old-value state gives it.
  TValue OldValue() const;

  // The text shown in views (DisplayFormat), the text to edit (EditFormat), both through
  // OnGetText when assigned; SetText goes through OnSetText when assigned, else SetAsString.
  std::string DisplayText() const;
  std::string Text() const;
  void SetText(std::string_view text);

  // Not read-only, a data or lookup field, and the dataset can be modified.
  bool CanModify() const;

  // --- events
  std::function<void(const TField&, std::string& text, bool displayText)> OnGetText;
  std::function<void(TField&, std::string_view text)> OnSetText;
  // Runs before a new value is stored; Value() then answers the new value. Raise to refuse.
  std::function<void(const TField&)> OnValidate;

 protected:
  // The text of the stored value; displayText selects the display rather than the edit form.
  virtual std::string GetText(bool displayText) const;
  virtual int DefaultWidth() const { return 10; }
  // Reads the value (nullptr: only asks whether there is one); false for null.
  bool GetData(TValue* value) const;
  // Stores a value of the field's kind, or null.
  void SetData(const TValue& value);
  // Tells the views that a property they show changed.
  void PropertyChanged();
  void SetSize(int size) { FSize = size; }

 private:
  friend class TDataSet;

  // Runs OnValidate with value as the field's value.
  void Validate(const TValue& value) const;

  TDataSet* FDataSet = nullptr;
  TDataSet* FLookupDataSet = nullptr;
  std::string FFieldName;
  std::string FDisplayLabel;
  std::string FDefaultExpression;
  std::string FCustomConstraint;
  std::string FConstraintErrorMessage;
  std::string FKeyFields;
  std::string FLookupKeyFields;
  std::string FLookupResultField;
  mutable const TValue* FValidateValue = nullptr;
  TFieldType FDataType;
  TFieldKind FFieldKind = TFieldKind::fkData;
  int FSize;
  int FFieldNo = 0;
  int FIndex = -1;
  int FCalcIndex = -1;  // slot in TRecordBuffer::CalcValues for non-data fields
  int FDisplayWidth = 0;
  bool FVisible = true;
  bool FReadOnly = false;
  bool FRequired = false;
};

}  // namespace orvane
