/*
 * Builds the field object that keeps no value of its own: reads go through GetData to the
 * dataset's GetFieldValue, and writes through SetData to SetFieldValue, both raising when the
 * field is in no dataset. SetValue converts the incoming value to the kind of the field's data
 * type before storing it, and the text accessors use OnGetText and OnSetText instead when
 * assigned. While Validate runs OnValidate, FValidateValue points at the proposed value so that
 * every read answers it. Presentation setters tell an active dataset of a layout change.
 */
#include "dataset/field.h"

#include "dataset/dataset.h"

namespace orvane {

TField::TField(std::string fieldName, TFieldType dataType, int size)
    : FFieldName(std::move(fieldName)), FDataType(dataType), FSize(size) {}

TField::~TField() = default;

void TField::SetFieldKind(TFieldKind kind) {
  // Changing the kind while the dataset is active raises.
  if (FDataSet != nullptr && FDataSet->Active()) DatabaseError(kMsgDataSetOpen);
  FFieldKind = kind;
}

const std::string& TField::DisplayLabel() const {
  return FDisplayLabel.empty() ? FFieldName : FDisplayLabel;
}

void TField::SetDisplayLabel(std::string label) {
  FDisplayLabel = std::move(label);
  PropertyChanged();
}

int TField::DisplayWidth() const {
  return FDisplayWidth > 0 ? FDisplayWidth : DefaultWidth();
}

void TField::SetDisplayWidth(int width) {
  // Zero or negative widths are stored as 0, which DisplayWidth reads as the class's default.
  FDisplayWidth = width > 0 ? width : 0;
  PropertyChanged();
}

void TField::SetVisible(bool visible) {
  // Unchanged values return early so no layout change is sent.
  if (FVisible == visible) return;
  FVisible = visible;
  PropertyChanged();
}

bool TField::IsNull() const {
  // Passing nullptr only asks whether a value exists.
  return !GetData(nullptr);
}

TValue TField::Value() const {
  TValue value;
  if (!GetData(&value)) value.Clear();
  return value;
}

void TField::SetValue(const TValue& value) {
  switch (FieldTypeValueKind(FDataType)) {
    case TValueKind::vkBoolean:
      // Null clears the field whatever its type; other values are converted with the TValue
      // accessor for the field's kind, and types of kind vkNull are stored as text.
      SetData(value.IsNull() ? TValue() : TValue(value.AsBoolean()));
      break;
    case TValueKind::vkInteger:
      SetData(value.IsNull() ? TValue() : TValue(value.AsInteger()));
      break;
    case TValueKind::vkFloat:
      SetData(value.IsNull() ? TValue() : TValue(value.AsFloat()));
      break;
    case TValueKind::vkDateTime:
      SetData(value.IsNull() ? TValue() : TValue::DateTime(value.AsDateTime()));
      break;
    case TValueKind::vkText:
    case TValueKind::vkNull:
      SetData(value.IsNull() ? TValue() : TValue(value.AsText()));
      break;
  }
}

std::string TField::AsString() const {
  return Value().AsText();
}

void TField::SetAsString(std::string_view text) {
  SetValue(TValue(text));
}

TValue TField::OldValue() const {
  if (FDataSet == nullptr) DatabaseError(FormatMessage(kMsgFieldNoDataSet, {DisplayName()}));
  // While state lives, the dataset reads in its dsOldValue state, so Value answers the old value.
  TDataSet::TTempState state(*FDataSet, TDataSetState::dsOldValue);
  return Value();
}

std::string TField::DisplayText() const {
  std::string text;
  if (OnGetText) {
    // OnGetText replaces GetText entirely and is told whether the display or the edit text is
    // wanted.
    OnGetText(*this, text, true);
  } else {
    text = GetText(true);
  }
  return text;
}

std::string TField::Text() const {
  std::string text;
  if (OnGetText) {
    OnGetText(*this, text, false);
  } else {
    text = GetText(false);
  }
  return text;
}

void TField::SetText(std::string_view text) {
  if (OnSetText) {
    OnSetText(*this, text);
  } else {
    SetAsString(text);
  }
}

bool TField::CanModify() const {
  return !FReadOnly && (FFieldKind == TFieldKind::fkData || FFieldKind == TFieldKind::fkLookup) &&
         FDataSet != nullptr && FDataSet->CanModify();
}

std::string TField::GetText(bool) const {
  // The base class ignores displayText, so both texts are equal unless a subclass overrides
  // GetText.
  return AsString();
}

bool TField::GetData(TValue* value) const {
  // A pending validation value answers reads before the dataset does, so OnValidate sees the
  // proposed value.
  if (FValidateValue != nullptr) {
    if (FValidateValue->IsNull()) return false;
    if (value != nullptr) *value = *FValidateValue;
    return true;
  }
  if (FDataSet == nullptr) DatabaseError(FormatMessage(kMsgFieldNoDataSet, {DisplayName()}));
  return FDataSet->GetFieldValue(*this, value);
}

void TField::SetData(const TValue& value) {
  if (FDataSet == nullptr) DatabaseError(FormatMessage(kMsgFieldNoDataSet, {DisplayName()}));
  FDataSet->SetFieldValue(*this, value);
}

void TField::PropertyChanged() {
  // Only an active dataset is told.
  if (FDataSet != nullptr && FDataSet->Active()) {
    FDataSet->DataEvent(TDataEvent::deLayoutChange);
  }
}

void TField::Validate(const TValue& value) const {
  if (!OnValidate) return;
  // Points the field's reads at the new value while the handler runs.
  struct TValidateScope {
    const TValue*& Slot;
    ~TValidateScope() { Slot = nullptr; }
  } scope{FValidateValue};
  // The scope exists before the slot is set, so the slot is cleared when the handler returns or
  // raises.
  FValidateValue = &value;
  OnValidate(*this);
}

}  // namespace orvane
