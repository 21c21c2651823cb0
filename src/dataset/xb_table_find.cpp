// The find and range commands of the grid and the navigator (FindInField, RangeByField).

#include "dataset/xb_table.h"

namespace orvane {

bool TxbTable::FindInField(const std::string& /*fieldName*/) {
  return false;
}

bool TxbTable::RangeByField(const std::string& /*fieldName*/) {
  return false;
}

}  // namespace orvane
