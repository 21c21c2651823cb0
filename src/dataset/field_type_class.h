#pragma once
// Classes of field types the programs treat alike.

#include "dataset/db_types.h"

namespace orvane {

// Whole and fractional numbers: right-aligned in grids and listings, written as numbers.
inline bool IsNumericFieldType(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftCurrency:
      return true;
    default:
      return false;
  }
}

}  // namespace orvane
