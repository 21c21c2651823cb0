#pragma once
// TxbCopyToDBF: copies any open dataset - an engine table, an in-memory or text dataset - into
// a new DBF table of a chosen flavour: all records, or only the rows of a selection.
//
// The field list of the new table:
// - Exact copy, when the source is a TxbTable without extended fields (HasExtendedFields
//   false): each visible field keeps its descriptor's name, type, length and decimals.
// - Generic copy otherwise, one field per visible source field by its type:
//     ftString, ftWideString          C  the field's size (0 becomes 1)
//     ftSmallint                      N  6, 0
//     ftInteger, ftAutoInc            N  11, 0
//     ftWord                          N  5, 0
//     ftFloat, ftBCD                  N  sampled width and decimals (below)
//     ftCurrency                      N  20, 4
//     ftBoolean                       L
//     ftDate                          D
//     ftDateTime                      T  in a Visual FoxPro table (which keeps the time);
//                                     D  in the others, which have no date-time type
//     ftTime                          T  (Visual FoxPro only)
//     ftMemo, ftWideMemo              M
//     ftBlob                          G  (FoxPro 2 and Visual FoxPro only)
//   A type the flavour cannot hold raises "Field type <name> is not supported", or is left
//   out with IgnoreUFType. Names: upper-cased; only digits, Latin letters, '_' and the
//   letters of the ANSI code page's upper half kept; cut to 10; "Field<index>" when nothing
//   is left. Two names that end up equal make the list invalid (table_create.h).
// - Numeric widths (generic copy, NumericSize and NumericDec both 0): three runs of up to 32
//   records (from the first record, from the middle, backwards from the last) are sampled;
//   per record the candidate width is the display width + 1, + 3 when the display text has
//   decimals ('.' or ','), at most 20; the width and decimals are the largest seen. An empty
//   source gives N(20,2). With NumericSize set, every numeric field is N(NumericSize,
//   NumericDec).
//
// The values: text (C, M) as the source's text without trailing blanks and control
// characters, in the new table's code page; dates from the date part; a date-time into a T
// field with its time; null values as empty fields (a null Boolean as an uninitialised '?'
// flag); other values as their numbers. An exact copy of an engine table moves the bytes of
// C, N, F, D and L fields as they are (both tables have the same code page) and copies memos
// block by block through the memo files. A value the new field cannot take raises
// "Field <name> conversion error\r<reason>".
//
// The new table's code page: the source table's (the code page its text was read in), else
// the system's ANSI code page.
//
// Safety of the target: the new table is built and filled in a work folder beside the target
// ("<TABLE.DBF>.orvane-copy/") and takes the target's place (table and memo file) only when
// the copy is complete. A failure or a cancelled walk removes the work folder, so the target
// stays as it was - an existing table is not lost, and no partly filled table is left behind.
// Active is then false, Cancelled() tells a cancel from a completed copy.
//
// States: inactive -> SetActive(true) runs the copy -> active (DbfTable open on the new table
// at its first record) -> SetActive(false) closes DbfTable. Structure only: the empty table is
// created and opened in DbfTable; Active stays false.
//
// Raises EDatabaseError: "A table is not assigned to this object", "Table name missing", "A
// dataset is not assigned to reading for TxbCopyToDBF", "Field type <name> is not supported",
// the field-list errors of table_create.h, "Field <name> conversion error\r<reason>", engine
// file errors; Execute wraps each as "Error of copying to DBF:\r<message>". The property
// setters raise "Width numeric field <= 16" and "NumericDec >= NumericSize - 1".

#include <string>
#include <vector>

#include "dataset/table_create.h"

namespace orvane {

class TBookmarkList;
class TDataSet;
class TField;

inline constexpr const char* kMsgDataSetNotAssigned =
    "A dataset is not assigned to reading for TxbCopyToDBF";
inline constexpr const char* kMsgCopyError = "Error of copying to DBF:\r";
inline constexpr const char* kMsgConversionError = "Field %s conversion error";
inline constexpr const char* kMsgNumericSize = "Width numeric field <= 16";
inline constexpr const char* kMsgNumericDec = "NumericDec >= NumericSize - 1";

class TxbCopyToDBF : public TxbTableCreate {
 public:
  explicit TxbCopyToDBF(std::string name = "xbCopyToDbf");
  ~TxbCopyToDBF() override;

  // The source; must be open. Not owned.
  TDataSet* InDataSet = nullptr;
  // Fields of types the flavour cannot hold are left out instead of failing.
  bool IgnoreUFType = false;
  // Only these records (in the list's order) when the list has any. Not owned.
  const TBookmarkList* Selection = nullptr;
  // Create the empty table only.
  bool StructureOnly = false;

  int NumericSize() const { return FNumericSize; }
  void SetNumericSize(int size);
  int NumericDec() const { return FNumericDec; }
  void SetNumericDec(int decimals);

  bool Active() const { return FActive; }
  // true runs the copy (nothing when already active); false closes DbfTable.
  void SetActive(bool active);

  // Runs the copy (or creates the structure only) and answers Active(). Every error is
  // raised again as "Error of copying to DBF:\r" + its message.
  bool Execute(bool structureOnly);
  // A plain TxbTableCreate::Execute would ignore the source; this is Execute(StructureOnly).
  bool Execute() override { return Execute(StructureOnly); }

  // What the last run did: the records copied, whether the user cancelled the walk.
  int RecordsCopied() const { return FRecordsCopied; }
  bool Cancelled() const { return FCancelled; }
  // The source field of each line of CreateFields, as the last run built them.
  const std::vector<std::string>& SourceFields() const { return FSourceFields; }

 private:
  struct TPlan;

  void Run();
  void BuildFieldList(TPlan& plan);
  void BuildExactList(TPlan& plan);
  void BuildGenericList(TPlan& plan);
  int SourceCodePage() const;

  int FNumericSize = 0;
  int FNumericDec = 0;
  bool FActive = false;
  bool FCancelled = false;
  int FRecordsCopied = 0;
  std::vector<std::string> FSourceFields;
};

}  // namespace orvane
