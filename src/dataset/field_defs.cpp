/*
 * Holds a dataset's column definitions and builds fields from them. Add checks each name, numbers
 * the definition and stores it. IndexOf and Find look definitions up by name without regard to
 * case. Each definition can make its field object and add it to a dataset, carrying over its
 * Required flag.
 */
#include "dataset/field_defs.h"

#include "dataset/dataset.h"
#include "dataset/field_types.h"
#include "dataset/unicode_text.h"

namespace orvane {

std::unique_ptr<TField> TFieldDef::CreateFieldObject() const {
  return orvane::CreateFieldObject(DataType, Name, Size);
}

TField& TFieldDef::CreateField(TDataSet& dataSet) const {
  std::unique_ptr<TField> field = CreateFieldObject();
  field->SetRequired(Required);
  return dataSet.AddField(std::move(field));
}

TFieldDef& TFieldDefs::Add(std::string name, TFieldType dataType, int size, bool required) {
  // Definitions can only change while the owning dataset is closed.
  FOwner.CheckInactive();
  if (name.empty()) DatabaseError(kMsgFieldNameMissing);
  if (IndexOf(name) >= 0) DatabaseError(FormatMessage(kMsgDuplicateFieldName, {name}));
  TFieldDef def;
  def.Name = std::move(name);
  def.DataType = dataType;
  def.Size = size;
  def.Required = required;
  // This is computed before the push, so the first definition gets 1, the second 2, and so on.
  def.FieldNo = Count() + 1;
  FItems.push_back(std::move(def));
  return FItems.back();
}

void TFieldDefs::Clear() {
  FOwner.CheckInactive();
  FItems.clear();
}

int TFieldDefs::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    if (SameText(FItems[i].Name, name)) return i;
  }
  return -1;
}

const TFieldDef& TFieldDefs::Find(std::string_view name) const {
  const int index = IndexOf(name);
  if (index < 0) DatabaseError(FormatMessage(kMsgFieldNotFound, {name}));
  return FItems[index];
}

void TFieldDefs::Update() {
  // An open dataset keeps the definitions it already has.
  if (!FOwner.Active()) FOwner.InternalInitFieldDefs();
}

}  // namespace orvane
