#pragma once
// Field definitions: what a dataset's source says about its columns (name, type, size,
// required), from which the dataset creates its default fields and to which it binds
// persistent fields by name.
//
// TFieldDefs belongs to its dataset and owns its definitions. A dataset fills it while opening
// (InternalInitFieldDefs); for datasets whose fields the caller defines (TMemDataSet) the
// caller fills it before opening. Definitions are numbered 1, 2, ... in the order added.
//
// Raises EDatabaseError: "Field name missing", "Duplicate field name 'X'", "Field 'X' not
// found" (Find), "Cannot perform this operation on an open dataset" (changes while open).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/db_types.h"

namespace orvane {

class TDataSet;
class TField;

struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  int Size = 0;  // see TField::Size
  bool Required = false;
  int FieldNo = 0;  // 1-based

  // A new field object of the class for DataType, not yet in a dataset.
  std::unique_ptr<TField> CreateFieldObject() const;
  // Adds a persistent field for this definition to dataSet (TDataSet::AddField).
  TField& CreateField(TDataSet& dataSet) const;
};

class TFieldDefs {
 public:
  explicit TFieldDefs(TDataSet& owner) : FOwner(owner) {}
  TFieldDefs(const TFieldDefs&) = delete;
  TFieldDefs& operator=(const TFieldDefs&) = delete;

  TFieldDef& Add(std::string name, TFieldType dataType, int size = 0, bool required = false);
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  // Requires: 0 <= index < Count().
  const TFieldDef& operator[](int index) const { return FItems[index]; }
  TFieldDef& operator[](int index) { return FItems[index]; }
  // Names compare without regard to case; -1 when absent.
  int IndexOf(std::string_view name) const;
  const TFieldDef& Find(std::string_view name) const;
  // Lets a closed dataset describe its source's fields (InternalInitFieldDefs).
  void Update();

 private:
  TDataSet& FOwner;
  std::vector<TFieldDef> FItems;
};

}  // namespace orvane
