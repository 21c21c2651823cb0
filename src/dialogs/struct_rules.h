#pragma once
// The rules of the structure editor's field list, without widgets: what a row may hold for the
// chosen flavour and what a change of type does to its size and decimals.
//
// A row holds the field as designed (name, type, size, decimals) and as the table has it now
// (the OLD values; OldType '*' marks a field the table does not have yet). Refusals are silent:
// the editor keeps the previous value.

#include <string>

#include "engine/table/table_builder.h"

namespace orvane {

struct TStructRow {
  std::string Name;
  char Type = '*';
  int Length = 0;
  int Decimals = 0;
  std::string OldName;
  char OldType = '*';
  int OldLength = 0;
  int OldDecimals = 0;
  bool Nullable = false;  // Visual FoxPro: the field takes null values
};

// Longest C field the editor offers.
inline constexpr int kStructMaxCharLength = 254;

// A name: not empty, not starting below 'A' (no digit first), at most 10 characters of
// digits, letters, '_' and the bytes 0xC0..0xFF; answered upper-cased, or "" when refused.
std::string AcceptFieldName(const std::string& typed);
// "Y" or "N" typed in the null column: false when refused (null values are Visual FoxPro's).
bool AcceptNullable(TStructRow& row, const std::string& typed, TCreateDbfType flavour);
// A typed type letter (upper-cased, F taken as N) for the flavour: false when refused. On
// acceptance the row's type, size and decimals follow the letter.
bool AcceptFieldType(TStructRow& row, char typed, TCreateDbfType flavour);
// Size and decimals within the rules of the row's type.
bool SizeAllowed(const TStructRow& row, int size, TCreateDbfType flavour);
bool DecimalsAllowed(const TStructRow& row, int decimals);
// Every check on a whole row before it is stored.
bool RowValid(const TStructRow& row, TCreateDbfType flavour);
// The memo width of the flavour: 4 in Visual FoxPro, 10 in the others.
int MemoWidth(TCreateDbfType flavour);

}  // namespace orvane
