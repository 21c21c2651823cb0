#pragma once
// Spreadsheet export: a dataset as an Excel workbook, .xls (Excel 97-2003, our own writer,
// xls_workbook.h) or .xlsx (libxlsxwriter), chosen by the extension of the name.
//
// Sheet layout (1-based rows):
//   with a title   row 1: "<title>   [Sheet <n> - <date and time>]" (engine locale, "c"),
//                  row 2 empty, row 3 the field labels, records from row 4
//   without        row 1 the field labels, records from row 2
// Columns: the visible fields that are not blobs (ExportableFields), in order, from column A.
// A sheet ends after the row before the last row of the format (65,535 in .xls, 1,048,575 in
// .xlsx); further records go on in the next sheet, which repeats the title and the labels.
// Sheets are named "Sheet1", "Sheet2" ...
// Column width: c = the largest of the field's display width, the length of its text in the
// sheet's first record and the length of its label; the width is round((c + 6) * 36.6) x the
// average character width, in 1/256 of a character (halves round to even).
// Cells by field type:
//   string, wide string   text without trailing blanks (TCellStyle::Text)
//   memo, wide memo       the same, UTF-8 sources decoded, every "\r\n" turned into a blank
//   integer types         number, Text style         float, BCD, currency  number, Number style
//   Boolean               TRUE / FALSE               date, time, date-time  the date serial
//                                                                          in a date style
// A null value gives an empty cell. A value that cannot be read gives "**********". A date
// before 1 March 1900 is written as text (yyyy-mm-dd): Excel's 1900 date system counts a 29
// February 1900 that never was, so earlier serials would show the wrong day, and it has no
// dates before 1900 at all. Texts longer than a cell holds (32,767 characters) are cut there.
//
// Nothing is written under the name until the workbook is complete: a failure or a cancelled
// walk leaves the file that was there before (or none), and no temporary file.

#include <optional>
#include <string>
#include <string_view>

#include "export/export_settings.h"

namespace orvane {

class TDataSet;

enum class TExcelFormat { Xls, Xlsx };

// The format of a file name by its extension (".xls", ".xlsx", any case); none for others.
std::optional<TExcelFormat> ExcelFormatOfName(std::string_view fileName);

// Texts a language file may replace ("#13" is a line break).
struct TExcelTexts {
  std::string NoName = "Name of Excel File is missing";
  std::string Error = "Output to Excel Error: #13%s";
  std::string Asterisks = "**********";
};
TExcelTexts& ExcelTexts();

struct TExcelOptions {
  // Above every sheet when not empty.
  std::string Title;
  // The number of records for the progress texts; 0: the selection's or the dataset's.
  int ExpectedCount = 0;
  // In pixels: of the GUI's font when there is one.
  int AverageCharWidth = 6;
  // When not given, the name's extension tells; a name without ".xls" or ".xlsx" gets the
  // format's extension (".xlsx" when neither tells).
  std::optional<TExcelFormat> Format;
};

// Writes the workbook; fileName receives the name written (the name given, trimmed, with an
// extension added only as said above: "my data.xls" stays "my data.xls"). Of options,
// SourceCharSet, Selection, Progress and Settings are used. Raises EDatabaseError: NoName for
// an empty name, the dataset checks of the other writers, and the Error text around the
// reason of any failure while writing.
TExportResult ExportToExcel(TDataSet* dataSet, std::string& fileName,
                            const TExcelOptions& excelOptions, const TExportOptions& options);

}  // namespace orvane
