/*
 * Keeps an ordered list of index definitions. Add builds each one in place, and IndexOf finds one
 * by name without regard to case.
 */
#include "dataset/index_defs.h"

#include "dataset/unicode_text.h"

namespace orvane {

TIndexDef& TIndexDefs::Add(std::string name, std::string fields, TIndexOptions options) {
  TIndexDef& def = FItems.emplace_back();
  def.Name = std::move(name);
  // This copy must come before the move below, or Expression would copy a moved-from string.
  if (options.Contains(TIndexOption::ixExpression)) def.Expression = fields;
  def.Fields = std::move(fields);
  def.Options = options;
  return def;
}

int TIndexDefs::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i].Name, name)) return static_cast<int>(i);
  return -1;
}

}  // namespace orvane
