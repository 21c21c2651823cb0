/*
 * Checks and adjusts the values of one TStructRow of the structure editor, without any widgets.
 * AcceptFieldName, AcceptFieldType and AcceptNullable normalise what was typed, and they refuse it
 * by returning an empty string or false. SizeAllowed and DecimalsAllowed only judge a number
 * against the row's current type. RowValid applies all of these checks to a finished row for the
 * chosen flavour.
 */
#include "dialogs/struct_rules.h"

#include <cctype>

#include "dataset/table_create.h"

namespace orvane {
namespace {

constexpr size_t kMaxNameLength = 10;
constexpr int kMaxNumericLength = 20;
constexpr int kMaxNumericDecimals = 9;

bool NameChar(unsigned char c) {
  // Only upper-case letters pass, which is why AcceptFieldName upper-cases first; bytes from 0xC0
  // up pass as they are.
  return std::isdigit(c) || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0xC0;
}

// Types whose storage is binary: an existing field never changes to or from them.
bool BinaryType(char t) {
  return t == 'B' || t == 'T' || t == 'Y' || t == 'Q' || t == 'W';
}

}  // namespace

int MemoWidth(TCreateDbfType flavour) {
  return flavour == TCreateDbfType::VFP3 ? 4 : 10;
}

std::string AcceptFieldName(const std::string& typed) {
  std::string name;
  for (char c : typed) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The first-character test refuses digits but lets '_' through, because '_' sorts after 'A':
  // "_id" becomes "_ID", while "1abc" is refused.
  if (name.empty() || name.size() > kMaxNameLength || static_cast<unsigned char>(name[0]) < 'A')
    return std::string();
  for (char c : name)
    if (!NameChar(static_cast<unsigned char>(c))) return std::string();
  return name;
}

bool AcceptFieldType(TStructRow& row, char typed, TCreateDbfType flavour) {
  char t = static_cast<char>(std::toupper(static_cast<unsigned char>(typed)));
  if (t == 'F') t = 'N';
  if (!DbfTypeHasFieldType(flavour, t)) return false;
  const char old = row.OldType;
  // These restrictions apply only to fields the table already has: N to B is refused because B is
  // binary, while C to D is allowed.
  if (old != '*') {
    if ((old == 'G') != (t == 'G')) return false;
    if ((old == 'L' && t == 'D') || (old == 'D' && t == 'L')) return false;
    if ((BinaryType(old) || BinaryType(t)) && old != t) return false;
  }
  const char before = row.Type;
  row.Type = t;
  switch (t) {
    case 'C':
      // Changing from D or L to C sets 10 or 1; otherwise a length already in range, such as 15
      // from an N field, is kept.
      if (before == 'D')
        row.Length = 10;
      else if (before == 'L')
        row.Length = 1;
      else if (row.Length <= 0 || row.Length > kStructMaxCharLength)
        row.Length = 10;
      break;
    case 'N':
      if (row.Length <= 0 || row.Length > kMaxNumericLength) row.Length = 10;
      break;
    case 'G':
    case 'M':
      row.Length = MemoWidth(flavour);
      break;
    case 'W':
    case 'I':
      row.Length = 4;
      break;
    case 'L':
      row.Length = 1;
      break;
    default:  // B D T Y
      row.Length = 8;
      break;
  }
  if (t == 'B')
    row.Decimals = 2;
  else if (t == 'Y')
    row.Decimals = 4;
  else if (t != 'N')
    row.Decimals = 0;
  else if (row.Decimals > row.Length)
    row.Decimals = 0;
  return true;
}

bool SizeAllowed(const TStructRow& row, int size, TCreateDbfType flavour) {
  switch (row.Type) {
    case 'C':
    case 'V':
    case 'Q':
      return size >= 1 && size <= kStructMaxCharLength;
    case 'N':
      // An N field with 4 decimals refuses a size of 3. Types not listed, including the '*' of an
      // unfilled row, are never allowed.
      return size >= 1 && size <= kMaxNumericLength && size >= row.Decimals;
    case 'G':
    case 'M':
      return size == MemoWidth(flavour);
    case 'I':
    case 'W':
      return size == 4;
    case 'L':
      return size == 1;
    case 'B':
    case 'D':
    case 'T':
    case 'Y':
      return size == 8;
    default:
      return false;
  }
}

bool DecimalsAllowed(const TStructRow& row, int decimals) {
  switch (row.Type) {
    case 'N':
      // A number with decimals needs its point and a digit before it.
      return decimals >= 0 && decimals <= kMaxNumericDecimals &&
             (decimals == 0 || decimals <= row.Length - 2);
    case 'B':
      return decimals == 2;
    case 'Y':
      return decimals == 4;
    default:
      return decimals == 0;
  }
}

bool AcceptNullable(TStructRow& row, const std::string& typed, TCreateDbfType flavour) {
  // An empty entry counts as "N"; anything longer than one character is refused.
  const std::string t =
      typed.empty()
          ? "N"
          : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(typed[0]))));
  if (typed.size() > 1 || (t != "Y" && t != "N")) return false;
  if (t == "Y" && flavour != TCreateDbfType::VFP3) return false;
  row.Nullable = t == "Y";
  return true;
}

bool RowValid(const TStructRow& row, TCreateDbfType flavour) {
  if (row.Nullable && flavour != TCreateDbfType::VFP3) return false;
  // The stored name goes through AcceptFieldName again, so it must still pass the name rules.
  return !AcceptFieldName(row.Name).empty() && DbfTypeHasFieldType(flavour, row.Type) &&
         SizeAllowed(row, row.Length, flavour) && DecimalsAllowed(row, row.Decimals);
}

}  // namespace orvane
