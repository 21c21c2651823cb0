#pragma once
// TDelimitedTextDataSet: a delimited (CSV, TAB, any delimiter) or fixed-length text file as a
// read-only dataset, described by its SCHEMA.INI section (text_schema.h).
//
// File layout, as text database drivers and spreadsheet programs write it:
//   [byte-order mark]            EF BB BF UTF-8, FF FE UTF-16LE, FE FF UTF-16BE: decides the
//                                encoding; without one CharacterSet does
//   <Skip lines>                 ignored
//   "NAME","QTY"\r\n             with ColNameHeader: the column names
//   "Smith, J.",42\r\n           one row per line; "\r\n", "\n" or "\r" end a line
// A field that starts with the text delimiter ('"' unless TextDelimiter says otherwise) runs to
// the matching delimiter; a doubled delimiter inside stands for one, and field delimiters and
// line breaks inside are data. Text after the closing delimiter up to the next field delimiter
// is kept. Empty lines are skipped. FixedLength files cut every line into the ColN widths, in
// characters, and drop the blanks that pad each value on the right.
//
// Columns: the ColN entries when the section has them (their names win over the header row),
// otherwise the header row's names (F1, F2, ... without one; a repeated name gets a number),
// typed by guessing over MaxScanRows rows (text_values.h). A guessed text column is as wide as
// its longest value in the whole file, so that no value is cut; past 255 it is a memo.
//
// Reading: the file is mapped, not loaded; opening makes one pass that finds where every row
// starts (8 bytes of memory per row) and checks the file's shape, and each record read parses
// its row again. Walking forward drops the pages already passed, so that a pass over a file of
// any size holds little of it in memory. UTF-16 files are first converted to a temporary UTF-8
// file.
//
// Failures raise EDatabaseError naming the file:
//   "<file>: line <n>: the quoted value that starts here is not closed"
//   "<file>: line <n> has <k> values; the table has <m> columns"
//   "<file>: row <r>, column <name>: 'x' is not a valid <type>"  (when the record is read)
// and the SCHEMA.INI errors of text_schema.h; a file that cannot be read gives the system's
// reason. A failed open leaves the dataset closed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sources/source_dataset.h"
#include "sources/text_schema.h"

namespace orvane {

class TDelimitedTextDataSet : public TSourceDataSet {
 public:
  TDelimitedTextDataSet();
  ~TDelimitedTextDataSet() override;

  // The description in use while open (the file's section, or the defaults).
  const TTextSchema& Schema() const { return FSchema; }

 protected:
  void OpenSource() override;
  void CloseSource() noexcept override;
  int64_t RowCount() const override { return static_cast<int64_t>(FRowStarts.size()); }
  void ReadRow(int64_t row, std::vector<TValue>& values) override;

 public:
  struct TMapping;

 private:
  void MapFile();
  // Splits the row at offset into FCells; answers the offset after its line break.
  size_t SplitRow(size_t offset);
  size_t SplitFixedRow(size_t offset);
  // Finds the row starts and the widths of the values, checking every row's value count.
  void ScanRows(size_t offset, size_t columnCount, std::vector<size_t>& widths);
  void DefineColumns(size_t& offset);
  std::string CellText(size_t index) const;
  [[noreturn]] void LineError(size_t offset, const std::string& reason) const;
  // Drops the mapped pages before offset (of the text) once a step of them was passed.
  void ReleasePagesBefore(size_t offset);
  static constexpr size_t kReleaseStep = size_t{32} << 20;

  TTextSchema FSchema;
  std::unique_ptr<TMapping> FMapping;
  const char* FData = nullptr;  // the text, after the byte-order mark
  size_t FSize = 0;
  std::vector<uint64_t> FRowStarts;
  std::vector<TTextColumnType> FTypes;
  std::vector<std::string> FNames;
  std::vector<int> FWidths;         // guessed columns: the longest value, in bytes
  std::vector<std::string> FCells;  // the values of the row last split, unquoted, as stored
  size_t FCellCount = 0;            // of FCells, those of the row last split
  bool FUnclosedQuote = false;      // the row last split ends inside a quoted value
  bool FDecode = false;             // cells are in a code page, not UTF-8
  size_t FReleased = 0;             // mapped bytes dropped from memory so far
  size_t FLastRead = 0;             // text offset of the row read last
};

}  // namespace orvane
