#pragma once
// Export texts read straight from the record bytes of an engine table.
//
// A writer asks every field of every record for its text (export_values.h). Through the field
// objects that costs a value object, a code-page decode, a number parse and a number or date
// format per value, which is most of the time of an export of a large table. For the field
// kinds that make up most tables, TDirectTexts produces the same Text-style texts (CSV, TAB)
// from the bytes of the record the dataset (a TxbTable) stands on, as UTF-16LE:
//   C      the text up to a NUL, decoded through the code page's byte table (single-byte
//          code pages; plain ASCII as it is), trailing characters below 33 cut; quotable;
//   N, F   as the field's edit format "#..#0.00" writes the stored number: the digits as
//          stored without leading zeros, the decimals padded to the format's, the separator
//          DecimalSep. In a float field (decimals, or more than 9 digits) a value of blanks,
//          zeros and points is null and gives the empty text; an integer field gives 0;
//   I      the integer (four blanks read as 0);
//   L      "1" for T t Y y (and the Cyrillic De of DOS and Windows), otherwise "0";
//   D      the engine locale's short date, when it has no day or month names; blank and
//          "00000000" are null (empty).
// Everything else is written through the field objects: memo, binary, date-time and currency
// types; dates when the short date format names days or months; a calculated field, a field
// with an OnGetText handler or a number format of another shape; text in a multi-byte code
// page; and single values the direct reading cannot be sure of (a number with more than 15
// significant digits, more decimals than the format shows, or anything that is not a plain
// decimal; a date that is not 8 digits or no possible date). The texts are those of
// ExportValueText in the Text style, character for character; tests compare the two over
// every kind and many values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export/export_settings.h"

namespace orvane {

class TDataSet;
class TField;
class TxbTable;

class TDirectTexts {
 public:
  // fields: the fields the writer writes, in its order. A dataset that is not an engine table
  // gets no direct field.
  TDirectTexts(TDataSet& dataSet, const std::vector<TField*>& fields,
               const TExportSettings& settings);
  ~TDirectTexts();
  TDirectTexts(const TDirectTexts&) = delete;
  TDirectTexts& operator=(const TDirectTexts&) = delete;

  // Whether field i (in the writer's order) is read directly at all.
  bool IsDirect(size_t i) const;
  // Takes the bytes of the record the dataset stands on; false when they cannot be had (no
  // record, memo contents waiting): AppendUtf16Le then answers false until the next call.
  bool BeginRecord();
  // The most bytes Write can write for field i (0 for a field that is not direct).
  size_t MaxBytes(size_t i) const;
  // Writes the text of field i of the record taken by BeginRecord at out as UTF-16LE, a
  // quotable value in double quotes with inner double quotes doubled when quote is true; out
  // has room for MaxBytes(i). Answers the end of what was written, or nullptr, with nothing
  // written that counts, when this value must take the field objects' way.
  char* Write(size_t i, bool quote, char* out) const;
  // Write, appending to out; false when nothing was appended.
  bool AppendUtf16Le(size_t i, bool quote, std::string& out) const;

 private:
  struct TReader;
  struct TDateToken;

  char* WriteText(const TReader& reader, const uint8_t* bytes, bool quote, char* p) const;
  char* WriteNumber(const TReader& reader, const uint8_t* bytes, char* p) const;
  char* WriteInteger(const uint8_t* bytes, char* p) const;
  char* WriteDate(const uint8_t* bytes, char* p) const;
  void CompileDateFormat();

  TxbTable* FTable = nullptr;
  std::vector<TReader> FReaders;
  std::vector<TDateToken> FDateTokens;
  bool FDateCompiled = false;
  size_t FDateBytes = 0;               // the most a date's text takes
  std::array<char16_t, 256> FChars{};  // the table's code page, byte -> UTF-16
  char16_t FDecimalSep = u'.';
  const uint8_t* FRecord = nullptr;
};

}  // namespace orvane
