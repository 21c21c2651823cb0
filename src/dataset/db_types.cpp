/*
 * Gives field types their display names, raises EDatabaseError with a finished message, and fills
 * "%s" placeholders in the message texts in order.
 */
#include "dataset/db_types.h"

namespace orvane {

const char* FieldTypeName(TFieldType type) {
  switch (type) {
    case TFieldType::ftString:
      return "String";
    case TFieldType::ftWideString:
      return "WideString";
    case TFieldType::ftSmallint:
      return "Smallint";
    case TFieldType::ftInteger:
      return "Integer";
    case TFieldType::ftWord:
      return "Word";
    case TFieldType::ftAutoInc:
      return "AutoInc";
    case TFieldType::ftFloat:
      return "Float";
    case TFieldType::ftBCD:
      return "BCD";
    case TFieldType::ftCurrency:
      return "Currency";
    case TFieldType::ftBoolean:
      return "Boolean";
    case TFieldType::ftDate:
      return "Date";
    case TFieldType::ftTime:
      return "Time";
    case TFieldType::ftDateTime:
      return "DateTime";
    case TFieldType::ftMemo:
      return "Memo";
    case TFieldType::ftWideMemo:
      return "WideMemo";
    case TFieldType::ftBlob:
      return "Blob";
    case TFieldType::ftUnknown:
      break;
  }
  return "Unknown";
}

void DatabaseError(const std::string& message) {
  // Always throws, which is why callers need no return after it.
  throw EDatabaseError(message);
}

// Placeholders are filled left to right, and an argument's own text is not scanned again. For
// example, "Field '%s' not found" with {"Name"} gives "Field 'Name' not found"; surplus arguments
// are dropped, and once the arguments run out, the rest of the pattern is copied unchanged.
std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  size_t pos = 0;
  while (pos < pattern.size()) {
    const size_t mark = pattern.find("%s", pos);
    if (mark == std::string_view::npos || arg == args.end()) {
      out.append(pattern.substr(pos));
      break;
    }
    out.append(pattern.substr(pos, mark - pos));
    out.append(*arg++);
    pos = mark + 2;
  }
  return out;
}

}  // namespace orvane
