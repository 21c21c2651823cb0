// TxbTable: Locate and Lookup answered by a seek in a tag keyed on the searched field, instead of
// the framework's walk over every record.

#include "dataset/field.h"
#include "dataset/unicode_text.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/text.h"

namespace orvane {
namespace {

bool IsCharacterField(const TField& field) {
  return field.FieldKind() == TFieldKind::fkData &&
         (field.DataType() == TFieldType::ftString || field.DataType() == TFieldType::ftWideString);
}

// Keeps the views quiet while Lookup visits the record it reads and comes back.
class TControlsQuiet {
 public:
  explicit TControlsQuiet(TDataSet& dataSet) : FDataSet(dataSet) { FDataSet.DisableControls(); }
  ~TControlsQuiet() { FDataSet.EnableControls(); }
  TControlsQuiet(const TControlsQuiet&) = delete;
  TControlsQuiet& operator=(const TControlsQuiet&) = delete;

 private:
  TDataSet& FDataSet;
};

}  // namespace

std::string TxbTable::WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// A tag without FOR condition whose key is exactly the field (a case-sensitive search) or
// UPPER of it (a case-insensitive one): its key order is the comparison the search makes.
std::string TxbTable::LocateTag(const TField& field, bool caseInsensitive) const {
  const std::string name = UpperText(field.FieldName());
  const std::string wanted = caseInsensitive ? "UPPER(" + name + ")" : name;
  for (int n = 1; n <= IndexCount(); ++n)
    if (!IndexHasFor(n) && WithoutBlanks(UpperText(IndexExpression(n))) == wanted)
      return IndexTagName(n);
  return std::string();
}

// Seeks the record through a tag when one fits; true when it found a matching record and moved
// there. False leaves the position as it was (the caller then walks the records).
bool TxbTable::LocateByTag(std::string_view keyFields, const std::vector<TValue>& keyValues,
                           TLocateOptions options) {
  const std::vector<std::string> names = SplitNames(keyFields);
  if (FCursor == nullptr || names.size() != 1 || keyValues.size() != 1 || keyValues[0].IsNull())
    return false;
  // A filter, a range or a master decides which records the dataset shows; the tag knows none.
  if (Filtered() || OnFilterRecord || HasRange() || ActiveMaster() != nullptr) return false;
  TField* field = FindField(names[0]);
  if (field == nullptr || !IsCharacterField(*field)) return false;
  const bool ignoreCase = options.Contains(TLocateOption::loCaseInsensitive);
  const bool partial = options.Contains(TLocateOption::loPartialKey);
  const std::string tag = LocateTag(*field, ignoreCase);
  const std::string wanted = keyValues[0].AsText();
  if (tag.empty() || wanted.empty()) return false;
  const TBookmark saved = GetBookmark();
  if (!GotoKey(tag, wanted, !partial)) return false;
  // The key is cut to the tag's length and padded: the record must hold the value itself.
  const std::string text = field->AsString();
  const bool matches = partial ? StartsWithText(text, wanted, ignoreCase)
                               : (ignoreCase ? SameText(text, wanted) : text == wanted);
  if (!matches && !saved.empty()) GotoBookmark(saved);
  return matches;
}

bool TxbTable::Locate(std::string_view keyFields, const std::vector<TValue>& keyValues,
                      TLocateOptions options) {
  CheckBrowseMode();
  if (LocateByTag(keyFields, keyValues, options)) return true;
  return TDataSet::Locate(keyFields, keyValues, options);
}

std::vector<TValue> TxbTable::Lookup(std::string_view keyFields,
                                     const std::vector<TValue>& keyValues,
                                     std::string_view resultFields) {
  CheckBrowseMode();
  const TBookmark saved = GetBookmark();
  TControlsQuiet quiet(*this);
  if (!LocateByTag(keyFields, keyValues, TLocateOptions()))
    return TDataSet::Lookup(keyFields, keyValues, resultFields);
  std::vector<TValue> result;
  for (TField* field : GetFieldList(resultFields)) result.push_back(field->Value());
  if (!saved.empty()) GotoBookmark(saved);
  return result;
}

}  // namespace orvane
