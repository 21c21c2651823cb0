#pragma once
// THtmlTableDataSet: one table of an HTML file as a read-only dataset, read with libxml2's
// HTML parser (which accepts the tag soup browsers accept).
//
// Which table: the one whose CAPTION text equals TableName (without regard to case), else
// the first table of the document. Its rows are the TR elements of the table itself (also
// inside THEAD, TBODY and TFOOT), not those of tables nested in its cells; rows without cells
// are skipped. The first row holds the column names (TH cells, or TD cells when the table has
// no TH row); a missing name becomes F1, F2, ... and a repeated one gets a number.
//
// A cell's text is the text of everything inside it with entities decoded, BR as a line
// break ("\r\n") and blanks at both ends removed; an empty cell is null. COLSPAN=n fills n
// columns (the text in the first, the rest null) and ROWSPAN=n the same column of the next
// n-1 rows (null there). A row shorter than the widest one is padded with nulls.
//
// Types are guessed over all rows as for delimited text (text_values.h), with the decimal
// symbol, currency symbol and date format of the file's SCHEMA.INI section when it has one.
//
// Encoding: a byte-order mark (UTF-8 or UTF-16) wins; otherwise the document's META charset,
// else what the parser assumes (Windows-1252 for HTML 4).
//
// Failures raise EDatabaseError: "<file>: no table in this file", "<file>: cannot be read as
// HTML", the system's reason for a file that cannot be read, SCHEMA.INI errors.

#include <string>
#include <vector>

#include "sources/stored_rows.h"
#include "sources/text_values.h"

namespace orvane {

class THtmlTableDataSet : public TStoredRowsDataSet {
 public:
  THtmlTableDataSet() = default;
  ~THtmlTableDataSet() override;

  // The caption of the table to read; "" for the first table. Set while closed.
  const std::string& TableName() const { return FTableName; }
  void SetTableName(std::string name) { FTableName = std::move(name); }

 protected:
  void OpenSource() override;
  void CloseSource() noexcept override;
  bool ConvertCell(size_t column, std::string_view text, TValue& value,
                   std::string& reason) override;

 private:
  std::string FTableName;
  TTextValueFormat FFormat;
  std::vector<TTextColumnType> FTypes;
};

}  // namespace orvane
