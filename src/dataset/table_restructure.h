#pragma once
// Changing the field list of an open table (the structure editor's "Modify DBF"): fields added,
// dropped, renamed, retyped, resized and reordered, with every record, memo and index tag
// carried over - all or nothing.
//
// How: the new table is built in the engine's rewrite work folder beside the table
// (table_rewrite.h) under the table's own file name and flavour, with the table's code page.
// Every record (deleted ones too, keeping their mark) is copied field by field by name from the
// field's old name, converting the value (below). The tags of the open index files are made
// again in files of the same names there, with their FOR conditions, uniqueness, direction and
// collation; a renamed field is renamed in their key and FOR expressions, and a tag that uses a
// dropped field is not made again (its single-index file is removed). Only when all of this
// succeeded does the rewrite commit, replacing table, memo file and index files together. A
// failure (or a crash) before the commit leaves every old file byte for byte as it was; the
// table is open again afterwards in either case.
//
// Conversions (new type <- old type):
//   same type           the value (a number that does not fit the new width fails)
//   C, M <- L           "T" or "F"
//   C, M <- any other   the field's text; a C field is cut to the new width
//   N F I B Y <- C M    the text as a number ('.' point); blank gives 0, other text fails
//   N F I B Y <- D T    the date serial;  <- L  1 or 0;  <- another number type: the number
//   D <- C M            yyyy-mm-dd, yyyymmdd or the locale's short date; other text fails
//   D <- N ...          the number as a date serial;  D <- T  its date
//   T <- D              the date at midnight;  T <- C M  as D, with an optional time
//   L <- C M            false for F, N, FALSE, NO, .F. (any case) and the Cyrillic words for no
//                       and false (code page 1251 / 866 as read); true for other non-blank text
//   L <- numbers        true when not 0
//   any other pair      left empty
//   V, Q, W <- the same type   the value
// A value that fails raises EDatabaseError "Field <name> conversion error\r<reason> (record
// <n>)" and nothing changes. A null (the Visual FoxPro null flag) stays null in a nullable
// field and is left empty in others.

#include <string>
#include <vector>

namespace orvane {

class TxbTable;

// One field of the new structure, in table order. OldName: the field it takes its values from,
// "" for a new field.
struct TxbStructField {
  std::string Name;
  char Type = 'C';
  int Length = 0;
  int Decimals = 0;
  std::string OldName;
  bool Nullable = false;  // Visual FoxPro
};

// The definition of a tag: its index file (the path of the file on disk), name, key and FOR
// expressions, uniqueness, direction and collation (0 none, 1 MACHINE, 2 GENERAL, 3 RUSSIAN, 4
// unknown).
struct TxbTagDefinition {
  std::string File;
  std::string Name;
  std::string Key;
  std::string For;
  bool Unique = false;
  bool Ascending = true;
  int Collation = 0;
};

// The definition of the n-th tag (1..IndexCount) of the open table.
TxbTagDefinition TagDefinition(const TxbTable& table, int n);

inline constexpr const char* kMsgTagNotMade =
    "Index tag %s (%s) cannot be made for the new structure";
inline constexpr const char* kMsgRestructureNeedsExclusive =
    "The table must be open exclusively and writable to change its structure";

// The expression with every field name (as a whole word, any case) of renames' first replaced
// by its second; names inside quoted literals stay.
std::string RenameFieldsInExpression(
    const std::string& expr, const std::vector<std::pair<std::string, std::string>>& renames);
// Whether the expression uses the field name (as a whole word, any case, outside literals).
bool ExpressionUsesField(const std::string& expr, const std::string& name);

// The type letter of a field as the file stores it (V, Q and W, which the dataset reads as other
// types), else as FieldTypeByName gives it. Requires: open.
char FileTypeOf(const TxbTable& table, const std::string& name);

// Changes the structure of the open table as described above. Requires: table open,
// exclusive, not read-only ("The table must be open exclusively..." otherwise). The dataset is
// open on its first record afterwards.
void RestructureTable(TxbTable& table, const std::vector<TxbStructField>& fields);

}  // namespace orvane
