/*
 * Writes a dataset to an .xls or .xlsx workbook through a TWorkbookWriter. ExportToExcel settles
 * the file name and format, then walks the records and hands each one to TExcelSheets.
 * TExcelSheets starts a new sheet, with an optional title and a row of labels, whenever the
 * current one is full. It writes each cell from the record bytes through TDirectCells when it can,
 * and otherwise through the field objects. A cell whose value throws shows the asterisks text, any
 * other failure is rethrown inside the Excel error text, and a cancelled walk returns before
 * Finish and Save.
 */
#include "export/excel_export.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "dataset/dataset.h"
#include "dataset/display_format.h"
#include "dataset/field.h"
#include "dataset/record_walk.h"
#include "dataset/unicode_text.h"
#include "engine/core/dbf_date.h"
#include "export/direct_cells.h"
#include "export/export_values.h"
#include "export/workbook_writer.h"

namespace orvane {
namespace {

// The first date serial that Excel's 1900 date system shows as the right day (1900-03-01).
constexpr double kFirstExcelSerial = 61;

// Each literal "#13" becomes "\r\n", so "a#13b" gives "a\r\nb"; the search goes on at pos + 2,
// just past the inserted pair.
std::string ExpandLineBreaks(std::string text) {
  for (size_t pos = text.find("#13"); pos != std::string::npos; pos = text.find("#13", pos + 2))
    text.replace(pos, 3, "\r\n");
  return text;
}

// One line per cell: every "\r\n" becomes one blank.
std::string JoinLines(const std::string& text) {
  // Only the pair "\r\n" is joined: "a\r\nb" gives "a b", while a lone '\r' or '\n' stays as it
  // is.
  std::string joined;
  joined.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      joined += ' ';
      ++i;
    } else {
      joined += text[i];
    }
  }
  return joined;
}

// Today's date serial plus the elapsed part of the local day, so 12:00:00 adds 43200 / 86400 =
// 0.5.
double NowSerial() {
  const time_t now = std::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return DateSerialFromDayNumber(DBFDate().Today()) +
         (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

// Every other type gets Text, so integer fields are written as numbers with the Text style and
// booleans as boolean cells.
TCellStyle StyleOf(const TField& field) {
  switch (field.DataType()) {
    case TFieldType::ftDate:
      return TCellStyle::Date;
    case TFieldType::ftTime:
      return TCellStyle::Time;
    case TFieldType::ftDateTime:
      return TCellStyle::DateTime;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftCurrency:
      return TCellStyle::Number;
    default:
      return TCellStyle::Text;
  }
}

// One sheet after the other: title, labels and records, as excel_export.h lays them out.
class TExcelSheets {
 public:
  // FDirect is built from FFields, which works because FFields is declared, and so initialized,
  // before FDirect.
  TExcelSheets(TWorkbookWriter& book, TDataSet& data, const TExcelOptions& excelOptions,
               const TExportOptions& options)
      : FBook(book),
        FFields(ExportableFields(data)),
        FDirect(data, FFields),
        FTitle(excelOptions.Title),
        FCharWidth(excelOptions.AverageCharWidth),
        FSettings(options.Settings),
        FUtf8Memos(IsUtf8CharSet(options.SourceCharSet)) {
    for (const TField* field : FFields) FStyles.push_back(StyleOf(*field));
    if (static_cast<int>(FFields.size()) > FBook.MaxColumns())
      DatabaseError("A sheet holds at most " + std::to_string(FBook.MaxColumns()) +
                    " columns; the table has " + std::to_string(FFields.size()) + " fields");
  }

  // Writes the record the dataset stands on, in a new sheet when this one is full.
  void WriteRecord() {
    // Rows stop one short of MaxRows; the first record opens the first sheet with onRecord true,
    // so its values widen the columns.
    if (FSheets == 0 || FRow >= FBook.MaxRows() - 1) BeginSheet(true);
    // The result is not needed: when the bytes cannot be had, Read answers Fallback and every cell
    // takes the field objects' way.
    FDirect.BeginRecord();
    for (size_t c = 0; c < FFields.size(); ++c) WriteCell(static_cast<int>(c), c);
    ++FRow;
  }

  void Finish() {
    // An export without records still gets one sheet with its title and labels.
    if (FSheets == 0) BeginSheet(false);
    FBook.EndSheet();
  }

 private:
  void BeginSheet(bool onRecord) {
    if (FSheets > 0) FBook.EndSheet();
    ++FSheets;
    FBook.BeginSheet("Sheet" + std::to_string(FSheets), ColumnWidths(onRecord));
    FRow = 0;
    // The title takes row 0, row 1 stays empty and the labels go to row 2.
    if (!FTitle.empty()) {
      FBook.WriteText(0, 0, TCellStyle::Text,
                      FTitle + "   [Sheet " + std::to_string(FSheets) + " - " +
                          DateTimeToText(NowSerial()) + "]");
      FRow = 2;
    }
    for (size_t c = 0; c < FFields.size(); ++c)
      FBook.WriteText(FRow, static_cast<int>(c), TCellStyle::Header, FFields[c]->DisplayLabel());
    ++FRow;
  }

  std::vector<int> ColumnWidths(bool onRecord) const {
    std::vector<int> widths;
    for (const TField* field : FFields) {
      size_t chars = std::max(static_cast<size_t>(std::max(field->DisplayWidth(), 0)),
                              Utf8Length(field->DisplayLabel()));
      if (onRecord) chars = std::max(chars, ValueLength(*field));
      // Example: 10 characters give round((10 + 6) * 36.6) = 586 units, which are then scaled by
      // FCharWidth and capped at 65280.
      const double units = std::nearbyint((static_cast<double>(chars) + 6) * 36.6);
      widths.push_back(static_cast<int>(std::min(units * FCharWidth, 65280.0)));
    }
    return widths;
  }

  // Only the widths of a sheet's first record use this, as the longest of display width, label and
  // that value.
  static size_t ValueLength(const TField& field) {
    // A value that cannot be read is shown as the asterisks.
    try {
      return Utf8Length(field.AsString());
    } catch (const std::exception&) {
      return Utf8Length(ExcelTexts().Asterisks);
    }
  }

  void WriteCell(int column, size_t index) {
    // A value that cannot be read (a damaged memo, a date out of range) spoils one cell, not
    // the workbook: it shows the asterisks instead.
    try {
      // A direct read that answers Fallback falls through to WriteValue; an Empty answer leaves
      // the cell blank.
      if (FDirect.IsDirect(index) && WriteDirect(column, index)) return;
      WriteValue(column, *FFields[index], FStyles[index]);
    } catch (const std::exception&) {
      FBook.WriteText(FRow, column, TCellStyle::Text, ExcelTexts().Asterisks);
    }
  }

  // The value read straight from the record bytes; false when the field objects must give it.
  bool WriteDirect(int column, size_t index) {
    const TDirectCell cell = FDirect.Read(index);
    switch (cell.Kind) {
      case TDirectCellKind::Fallback:
        return false;
      case TDirectCellKind::Empty:
        break;
      case TDirectCellKind::Text:
        FBook.WriteText(FRow, column, TCellStyle::Text, cell.Text);
        break;
      case TDirectCellKind::Number:
        FBook.WriteNumber(FRow, column, FStyles[index], cell.Number);
        break;
      case TDirectCellKind::Boolean:
        FBook.WriteBoolean(FRow, column, cell.Boolean);
        break;
      case TDirectCellKind::Date:
        WriteDate(column, cell.Number, FStyles[index]);
        break;
    }
    return true;
  }

  // String and memo types go through the export text and never build a Value; for the other types
  // a null value leaves the cell empty.
  void WriteValue(int column, const TField& field, TCellStyle style) {
    switch (field.DataType()) {
      case TFieldType::ftString:
      case TFieldType::ftWideString:
      case TFieldType::ftMemo:
      case TFieldType::ftWideMemo:
        WriteText(column, field);
        return;
      default:
        break;
    }
    const TValue value = field.Value();
    if (value.IsNull()) return;
    switch (field.DataType()) {
      case TFieldType::ftBoolean:
        FBook.WriteBoolean(FRow, column, value.AsBoolean());
        return;
      case TFieldType::ftDate:
      case TFieldType::ftTime:
      case TFieldType::ftDateTime:
        WriteDate(column, value.AsDateTime(), style);
        return;
      default:
        // Numeric types not listed in StyleOf keep the style they were given, Text for integers.
        if (IsNumericField(field)) {
          FBook.WriteNumber(FRow, column, style, value.AsFloat());
        } else {
          WriteText(column, field);
        }
    }
  }

  // An empty text writes no cell; memos are joined to one line per cell.
  void WriteText(int column, const TField& field) {
    std::string text = ExportValueText(field, TExportValueStyle::Text, FSettings, FUtf8Memos).Text;
    if (text.empty()) return;
    if (field.DataType() == TFieldType::ftMemo || field.DataType() == TFieldType::ftWideMemo)
      text = JoinLines(text);
    FBook.WriteText(FRow, column, TCellStyle::Text, text);
  }

  // Times are always numbers, and so are serials from 61 up. Earlier dates become ISO text,
  // because the 1900 system shows them on the wrong day.
  void WriteDate(int column, double serial, TCellStyle style) {
    if (style == TCellStyle::Time || serial >= kFirstExcelSerial) {
      FBook.WriteNumber(FRow, column, style, serial);
      return;
    }
    const char* format =
        style == TCellStyle::Date ? "yyyy\"-\"mm\"-\"dd" : "yyyy\"-\"mm\"-\"dd hh\":\"nn\":\"ss";
    FBook.WriteText(FRow, column, style, FormatDateTime(format, serial));
  }

  TWorkbookWriter& FBook;
  std::vector<TField*> FFields;
  TDirectCells FDirect;
  std::vector<TCellStyle> FStyles;
  std::string FTitle;
  int FCharWidth;
  TExportSettings FSettings;
  bool FUtf8Memos;
  int FSheets = 0;
  int FRow = 0;  // the next row to write, 0-based
};

// The extension is appended whenever the name's own does not match the wanted format: "out.csv"
// with no format gives "out.csv.xlsx", and "book.xls" with Xlsx wanted gives "book.xls.xlsx".
std::string ExcelFileName(const std::string& fileName, const std::optional<TExcelFormat>& format) {
  std::string name = ExportFileName(fileName, "");
  if (name.empty()) DatabaseError(ExcelTexts().NoName);
  const std::optional<TExcelFormat> named = ExcelFormatOfName(name);
  const TExcelFormat wanted = format.value_or(named.value_or(TExcelFormat::Xlsx));
  if (named != wanted) name += wanted == TExcelFormat::Xls ? ".xls" : ".xlsx";
  return name;
}

}  // namespace

// Looks at the text after the last dot of the file-name part, compared by SameText; any other
// extension, or none, answers nullopt.
std::optional<TExcelFormat> ExcelFormatOfName(std::string_view fileName) {
  const std::string_view name = FileNamePart(fileName);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = name.substr(dot);
  if (SameText(extension, ".xls")) return TExcelFormat::Xls;
  if (SameText(extension, ".xlsx")) return TExcelFormat::Xlsx;
  return std::nullopt;
}

TExcelTexts& ExcelTexts() {
  static TExcelTexts texts;
  return texts;
}

// fileName is updated to the final name before the workbook is written, so the caller sees it even
// when writing fails.
TExportResult ExportToExcel(TDataSet* dataSet, std::string& fileName,
                            const TExcelOptions& excelOptions, const TExportOptions& options) {
  const std::string name = ExcelFileName(fileName, excelOptions.Format);
  TDataSet& data = CheckExportDataSet(dataSet);
  fileName = name;
  TExportResult result;
  // Whatever fails while the workbook is written reaches the user inside the Excel error.
  try {
    // After ExcelFileName the extension always names a format, so the Xlsx default here is not
    // reached.
    const TExcelFormat format = ExcelFormatOfName(name).value_or(TExcelFormat::Xlsx);
    std::unique_ptr<TWorkbookWriter> book =
        format == TExcelFormat::Xls ? MakeXlsWriter(name) : MakeXlsxWriter(name);
    TExcelSheets sheets(*book, data, excelOptions, options);
    TRecordWalk walk(data, options.Selection, options.Progress, excelOptions.ExpectedCount);
    result.Rows = walk.Run([&] {
      sheets.WriteRecord();
      return true;
    });
    result.Cancelled = walk.Cancelled();
    // A cancelled walk returns without Finish or Save, leaving the workbook unsaved.
    if (result.Cancelled) return result;
    sheets.Finish();
    book->Save();
  } catch (const std::exception& error) {
    DatabaseError(FormatMessage(ExpandLineBreaks(ExcelTexts().Error), {error.what()}));
  }
  return result;
}

}  // namespace orvane
