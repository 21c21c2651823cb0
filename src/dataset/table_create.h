#pragma once
// TxbTableCreate: makes a new, empty DBF table from a list of field lines and opens it in a
// TxbTable.
//
// Field line (one per field, in table order), fields separated by ';':
//   NAME;T;LEN;DEC[;N]   for example CUSTNAME;C;30;0 (a final N: the field takes null values,
//                        Visual FoxPro only)
// Trailing blanks and ';' are removed first. NAME is cut to 10 bytes in the table's code page
// and upper-cased; T is exactly one type letter; LEN an integer; DEC an integer read from the
// first three characters of the rest. The types each flavour can hold, and the widths checked:
//   dBase III  C N D L M            C  length 1..65535 (above 255 in the decimals byte, as
//   dBase IV   C N F D L M             Clipper and FoxPro read long character fields)
//   FoxPro 2   C N F D L M G        N F length 1..20, decimals 0 or 1..length - 2
//   VFP        C N F D L M G I B Y T V Q W  V Q length 1..254
// The others take their widths by type (table_builder.h) whatever LEN and DEC say.
//
// Execute: checks the table (assigned, closed), asks before replacing an existing file unless
// AutoOverwrite, checks every line, builds the table with the builder of DbfType, writes the
// code-page mark of CodePage (0: none) and opens DbfTable on it. Field names are written in
// CodePage, or in the system's OEM code page when CodePage is 0 (a table without a mark is
// read as OEM text).
//
// Raises EDatabaseError:
//   "<Name>: A table is not assigned to this object"
//   "<Name>: Cannot perform this operation on an open table"
//   "Field list is invalid"                                   (an empty list)
//   "Field list is invalid - line <n> \"<line>\": <reason>"  (a line that does not fit, or a
//                                                             name an earlier line has)
// and the builder's file errors. A list that fails the check creates nothing; the check runs
// before an existing file is touched.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table/table_builder.h"

namespace orvane {

class TProgressSink;
class TxbTable;

inline constexpr const char* kMsgTableNotAssigned = "A table is not assigned to this object";
inline constexpr const char* kMsgTableIsOpen = "Cannot perform this operation on an open table";
inline constexpr const char* kMsgTableExists = "Table exists. Do you want to overwrite?";
inline constexpr const char* kMsgFieldListInvalid = "Field list is invalid";

// One parsed field line; Name as written in the line (UTF-8, not yet cut or upper-cased).
struct TxbFieldLine {
  std::string Name;
  char Type = 'C';
  int Length = 0;
  int Decimals = 0;
  bool Nullable = false;
};

// Parses one line; false with reason set when it does not fit the format (the type letter
// and widths are checked by CheckFieldLine).
bool ParseFieldLine(std::string_view line, TxbFieldLine& field, std::string& reason);
// Whether a flavour can hold the field's type and widths; false with reason set.
bool CheckFieldLine(TCreateDbfType type, const TxbFieldLine& field, std::string& reason);
// Whether a flavour has the type letter at all.
bool DbfTypeHasFieldType(TCreateDbfType type, char letter);
// "dBase III", "dBase IV", "FoxPro 2", "Visual FoxPro".
const char* DbfTypeName(TCreateDbfType type);

class TxbTableCreate {
 public:
  explicit TxbTableCreate(std::string name = "xbTableCreate");
  virtual ~TxbTableCreate() = default;
  TxbTableCreate(const TxbTableCreate&) = delete;
  TxbTableCreate& operator=(const TxbTableCreate&) = delete;

  const std::string& Name() const { return FName; }

  // One line per field (see above), UTF-8.
  std::vector<std::string> CreateFields;
  // The closed dataset naming the file: DatabaseName + TableName (".DBF" added when the name
  // has no extension). Not owned.
  TxbTable* DbfTable = nullptr;
  bool AutoOverwrite = true;
  TCreateDbfType DbfType = TCreateDbfType::FoxPro2;
  // Code page marked in the header; 0 leaves the builder's (no mark).
  int CodePage = 0;
  // Asks "Table exists. Do you want to overwrite?"; without one the answer is No. Not owned.
  TProgressSink* Progress = nullptr;

  // True when the table was created; DbfTable is then open on it. False when the user did
  // not want an existing file replaced.
  virtual bool Execute();

  // The file Execute creates (DbfTable's folder and name). Requires: DbfTable.
  std::string TargetPath() const;

 protected:
  // The checks of the first step (table assigned and closed).
  void CheckTable() const;
  // False when the target exists, AutoOverwrite is off and the answer is No.
  bool MayOverwrite() const;
  // Checks the lines and builds the table at path (which may differ from the target, for a
  // table filled before it takes the target's place).
  void BuildTable(const std::string& path) const;
  [[noreturn]] void RaiseNamed(const char* message) const;

 private:
  std::string FName;
};

}  // namespace orvane
