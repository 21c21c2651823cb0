// TxbTable: the index definitions of the open tags, and whether a field is part of the current
// order's key.

#include <algorithm>

#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/text.h"
#include "engine/expr/exp_handler.h"
#include "engine/index/index_tag.h"

namespace orvane {
namespace {

constexpr int kFieldLeaves = 17;  // TxbExpHandler::FieldList: the DBF fields an expression uses

// The fields of a key made of fields joined by '+' or '-' ("ID+ITEM" -> "ID;ITEM").
std::string KeyFields(const std::string& expr) {
  std::string fields;
  for (const char c : expr) {
    if (c == ' ') continue;
    fields += c == '+' || c == '-' ? ';' : c;
  }
  return fields;
}

}  // namespace

void TxbTable::UpdateIndexDefs() {
  FIndexDefs.Clear();
  for (int n = 1; n <= IndexCount(); ++n) {
    const std::string expr = IndexExpression(n);
    const bool expression = expr.find('(') != std::string::npos;
    const TIndexOptions options{expression ? TIndexOption::ixExpression : TIndexOption{},
                                IndexIsUnique(n) ? TIndexOption::ixUnique : TIndexOption{},
                                IndexIsAscending(n) ? TIndexOption{} : TIndexOption::ixDescending};
    FIndexDefs.Add(IndexTagName(n), expression ? expr : KeyFields(expr), options);
  }
}

TIndexDefs& TxbTable::IndexDefs() {
  UpdateIndexDefs();
  return FIndexDefs;
}

bool TxbTable::GetIsIndexField(const TField& field) const {
  const TxbIndexTag* order = FCursor ? FCursor->Order() : nullptr;
  if (order == nullptr || order->KeyHandler() == nullptr) return false;
  const std::vector<std::string> names = SplitNames(order->KeyHandler()->FieldList(kFieldLeaves));
  return std::find(names.begin(), names.end(), UpperText(field.FieldName())) != names.end();
}

}  // namespace orvane
