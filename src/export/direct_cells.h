#pragma once
// Spreadsheet cell values read straight from the record bytes of an engine table.
//
// The workbook writers ask every field of every record for its value. Through the field objects
// that costs a value object, a text copy, a code-page decode and a number parse per cell, which
// is a large part of writing a big table. For the field kinds that make up most tables,
// TDirectCells gives the same values as the field objects' Value (and, for strings, the text of
// ExportValueText in the Text style) from the bytes of the record the dataset (a TxbTable)
// stands on:
//   C      UTF-8 text: the bytes up to a NUL, trailing characters below 33 cut; plain ASCII as
//          it is, other text decoded through the code page's byte table (single-byte code
//          pages only); an empty text is an empty cell
//   N, F   a number: an optional '-', digits and one '.', read as the engine reads them; in a
//          field shown as an integer (no decimals, at most 9 digits) the value cut to the
//          field's range; blanks alone are no value
//   I      Visual FoxPro's 4-byte integer (four blanks read as 0)
//   L      TRUE for T t Y y (and the Cyrillic De of DOS and Windows), otherwise FALSE
//   D      the date serial of 8 digits that make a date; blanks and "00000000" are no value
// Everything else, and single values the direct reading cannot be sure of (a number with an
// exponent or a comma, a date that is no date), answers Fallback: the writer takes that value
// through the field objects. Fields with Visual FoxPro null or length bits, calculated and
// lookup fields, dBase level 7 integers and text in multi-byte code pages are never direct.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class TDataSet;
class TField;
class TxbTable;

enum class TDirectCellKind : uint8_t { Fallback, Empty, Text, Number, Boolean, Date };

struct TDirectCell {
  TDirectCellKind Kind = TDirectCellKind::Fallback;
  std::string_view Text;  // Text: valid until the next Read or BeginRecord
  double Number = 0;      // Number; Date: the date serial
  bool Boolean = false;
};

class TDirectCells {
 public:
  // fields: the fields the writer writes, in its order. A dataset that is not an open engine
  // table gets no direct field.
  TDirectCells(TDataSet& dataSet, const std::vector<TField*>& fields);
  ~TDirectCells();
  TDirectCells(const TDirectCells&) = delete;
  TDirectCells& operator=(const TDirectCells&) = delete;

  // Whether field i (in the writer's order) is read directly at all.
  bool IsDirect(size_t i) const;
  // Takes the bytes of the record the dataset stands on; false when they cannot be had (no
  // record, memo contents waiting): Read then answers Fallback until the next call.
  bool BeginRecord();
  // The value of field i of the record taken by BeginRecord.
  TDirectCell Read(size_t i);

 private:
  struct TReader;

  TDirectCell ReadText(const uint8_t* bytes, size_t length);
  static TDirectCell ReadNumber(const TReader& reader, const uint8_t* bytes);
  static TDirectCell ReadDate(const uint8_t* bytes);

  TxbTable* FTable = nullptr;
  std::vector<TReader> FReaders;
  std::array<char32_t, 256> FChars{};  // the table's code page, byte -> character
  std::string FDecoded;                // the last decoded text
  const uint8_t* FRecord = nullptr;
};

}  // namespace orvane
