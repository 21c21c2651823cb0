#pragma once
// Index definitions: what a dataset's source says about the orders it can show (name, the
// fields or the expression of the key, options), for programs that list a dataset's indexes
// without knowing its kind. A dataset fills the list from its open indexes; it owns its
// definitions and they live until the dataset fills the list again.

#include <string>
#include <string_view>
#include <vector>

#include "dataset/db_types.h"

namespace orvane {

enum class TIndexOption : uint8_t {
  ixUnique = 1,
  ixDescending = 2,
  ixExpression = 4,  // the key is an expression, not a list of fields
};
using TIndexOptions = TOptionSet<TIndexOption>;

struct TIndexDef {
  std::string Name;
  // The key's fields separated by ';' ("ID;ITEM"); for an expression index the whole
  // expression, also given as Expression.
  std::string Fields;
  std::string Expression;
  TIndexOptions Options;
};

class TIndexDefs {
 public:
  // Adds a definition; with ixExpression fields is the key expression.
  TIndexDef& Add(std::string name, std::string fields, TIndexOptions options);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  // Requires: 0 <= index < Count().
  const TIndexDef& operator[](int index) const { return FItems[index]; }
  // Names compare without regard to case; -1 when absent.
  int IndexOf(std::string_view name) const;

 private:
  std::vector<TIndexDef> FItems;
};

}  // namespace orvane
