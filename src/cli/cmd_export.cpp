// export: a table through the writers of the viewer's Export menu, with the same writer
// classes and settings, so that the files are byte for byte those the viewer writes.

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "cli/cli_dataset.h"
#include "cli/cli_progress.h"
#include "cli/cli_sources.h"
#include "cli/commands.h"
#include "dataset/copy_to_dbf.h"
#include "dataset/transfer.h"
#include "dataset/xb_table.h"
#include "engine/core/file.h"
#include "export/excel_export.h"
#include "export/html_export.h"
#include "export/text_export.h"
#include "export/txt_listing.h"
#include "export/xml_export.h"

namespace orvane::cli {

const char* const kExportHelp =
    "Usage: orvanedbf-cli export TABLE OUT\n"
    "                            [--format csv|tab|txt|html|xml|sxml|dbf|xls|xlsx]\n"
    "                            [--dbf-type dbase3|dbase4|foxpro2|vfp] [--fields A,B]\n"
    "                            [--filter EXPR] [--order TAG] [--append] [--title T]\n"
    "                            [--input-format csv|tab|html|xml|cds|dbf]\n"
    "                            [--encoding utf-8|utf-16]\n"
    "\n"
    "Writes the records of TABLE to the file OUT as the viewer's Export menu does, with the\n"
    "same writers and the default export settings (delimiter ',' or ';' with ANSI code page\n"
    "1251, decimal separator '.', quoted texts):\n"
    "  csv   delimited text, a line of field names first\n"
    "  tab   the same, separated by TAB\n"
    "  txt   fixed-width columns; written as the lower-case safe name of OUT with .txt\n"
    "  html  one HTML table\n"
    "  xml   XML data packet (the client-dataset form), UTF-8\n"
    "  sxml  simple XML: one ROW element per record, one element per field, UTF-8\n"
    "  dbf   a new xBase table of --dbf-type, with the source's fields (those of types the\n"
    "        flavour cannot hold left out) and memo file; an existing OUT is replaced only\n"
    "        when the copy is complete\n"
    "  xls   an Excel 97-2003 workbook: 65,534 records a sheet, further sheets as needed\n"
    "  xlsx  an Excel workbook (Office Open XML): 1,048,574 records a sheet\n"
    "        Workbooks hold the field labels in bold, then one row per record: numbers,\n"
    "        dates and Booleans as such; blob fields are left out. An existing OUT is\n"
    "        replaced only when the workbook is complete.\n"
    "csv, tab and html files are described in SCHEMA.INI beside them. Without --format the\n"
    "format comes from the extension of OUT (.csv .tab .txt .htm .html .xml .dbf .xls\n"
    ".xlsx); a name without extension gets the format's own.\n"
    "\n"
    "  --fields A,B   only these fields, in this order\n"
    "  --filter EXPR  only records for which the xBase expression is true\n"
    "  --order TAG    in the order of a tag of the table's production index\n"
    "  --append       add to an existing OUT written by the same export (not for txt); for\n"
    "                 dbf, append to an existing table, matching fields by name\n"
    "  --dbf-type T   the flavour of a new DBF table (dbf only; default vfp)\n"
    "  --title T      a title line above the labels of every sheet (xls and xlsx only)\n"
    "  --input-format F  read TABLE as this kind of file. Text, HTML and XML files (also by\n"
    "                 their extension) are read as the viewer opens them; a value the\n"
    "                 reader cannot read stops the export with nothing written (text, HTML\n"
    "                 and XML outputs and appends read the source through first). They take\n"
    "                 no --fields, --filter or --order\n"
    "  --encoding E   text of csv, tab, txt and html: utf-8 (the default; no byte-order mark)\n"
    "                 or utf-16 (little-endian with byte-order mark, as the viewer writes);\n"
    "                 SCHEMA.INI names it (CharacterSet=65001 or Unicode)\n"
    "\n"
    "Deleted records are not written. A progress bar is drawn on standard error when it is a\n"
    "terminal; Ctrl-C stops after the current record, closes OUT properly and exits with 1.\n"
    "A failure leaves OUT as far as it was written and exits with 1.\n";

namespace {

// The output formats; Html is reachable by both names, html and htm.
enum class TFormat { Csv, Tab, Txt, Html, Xml, Sxml, Dbf, Xls, Xlsx };

struct TFormatName {
  const char* Name;
  TFormat Format;
};
// Names are matched lower-case; htm lets the extension .htm find Html, while ChooseFormat refuses
// it as a --format value.
constexpr TFormatName kFormats[] = {{"csv", TFormat::Csv},   {"tab", TFormat::Tab},
                                    {"txt", TFormat::Txt},   {"html", TFormat::Html},
                                    {"htm", TFormat::Html},  {"xml", TFormat::Xml},
                                    {"sxml", TFormat::Sxml}, {"dbf", TFormat::Dbf},
                                    {"xls", TFormat::Xls},   {"xlsx", TFormat::Xlsx}};

// Case-insensitive lookup of a format name or extension; on a match it stores the format in
// *format, otherwise it leaves *format unchanged and returns false.
bool FindFormat(const std::string& name, TFormat* format) {
  const std::string lower = LowerAscii(name);
  for (const TFormatName& f : kFormats) {
    if (lower == f.Name) {
      *format = f.Format;
      return true;
    }
  }
  return false;
}

// Returns the first name listed for the format, so Html gives 'html'; used in messages.
const char* FormatLabel(TFormat format) {
  for (const TFormatName& f : kFormats)
    if (f.Format == format) return f.Name;
  return "";
}

// Case-insensitive, unlike the type names of create.
TCreateDbfType DbfTypeOfName(const std::string& name) {
  const std::string lower = LowerAscii(name);
  if (lower == "dbase3") return TCreateDbfType::DbaseIII;
  if (lower == "dbase4") return TCreateDbfType::DbaseIV;
  if (lower == "foxpro2") return TCreateDbfType::FoxPro2;
  if (lower == "vfp") return TCreateDbfType::VFP3;
  throw EUsage("export: --dbf-type must be dbase3, dbase4, foxpro2 or vfp, not '" + name + "'");
}

// The parsed command line. HasTitle records that --title was given even when its text is empty;
// Narrowing carries --fields, --filter and --order to the opening of an xBase table.
struct TExportArgs {
  std::string Table, Out, FormatName, DbfTypeName, Title, InputFormat, EncodingName;
  bool HasTitle = false;
  TDataTableOptions Narrowing;
  bool Append = false;
};

// The first two non-option arguments are TABLE and OUT, in that order; a third raises EUsage.
TExportArgs ParseExportArgs(TArgs& args) {
  TExportArgs a;
  while (!args.Done()) {
    const std::string arg = args.Next();
    if (arg == "--format")
      a.FormatName = args.Value(arg);
    else if (arg == "--dbf-type")
      a.DbfTypeName = args.Value(arg);
    else if (arg == "--input-format")
      a.InputFormat = args.Value(arg);
    else if (arg == "--fields")
      a.Narrowing.Fields = SplitFieldList(args.Value(arg));
    else if (arg == "--filter")
      a.Narrowing.Filter = args.Value(arg);
    else if (arg == "--order")
      a.Narrowing.Order = args.Value(arg);
    else if (arg == "--title") {
      a.Title = args.Value(arg);
      a.HasTitle = true;
    } else if (arg == "--append")
      a.Append = true;
    else if (arg == "--encoding")
      a.EncodingName = args.Value(arg);
    else if (!arg.empty() && arg[0] == '-')
      throw EUsage("export: unknown option " + arg);
    else if (a.Table.empty())
      a.Table = arg;
    else if (a.Out.empty())
      a.Out = arg;
    else
      throw EUsage("export: only TABLE and OUT may be given");
  }
  if (a.Table.empty()) throw EUsage("export: TABLE is missing");
  if (a.Out.empty()) throw EUsage("export: OUT is missing");
  return a;
}

// Checks the combination of options and returns the format. An explicit --format wins; otherwise
// the extension of OUT decides, and there sxml cannot be chosen and a missing or unknown extension
// raises EUsage. For example, OUT data.XLSX without --format gives Xlsx, while --format xls with
// OUT data.xlsx is refused further down.
TFormat ChooseFormat(const TExportArgs& a) {
  TFormat format = TFormat::Csv;
  if (!a.FormatName.empty()) {
    if (!FindFormat(a.FormatName, &format) || LowerAscii(a.FormatName) == "htm")
      throw EUsage(
          "export: --format must be csv, tab, txt, html, xml, sxml, dbf, xls or xlsx, not '" +
          a.FormatName + "'");
  } else if (!FindFormat(FileExtension(a.Out), &format) || format == TFormat::Sxml) {
    throw EUsage("export: cannot tell the format from the name " + a.Out + "; give --format");
  }
  if (!a.DbfTypeName.empty() && format != TFormat::Dbf)
    throw EUsage("export: --dbf-type is only for --format dbf");
  const bool workbook = format == TFormat::Xls || format == TFormat::Xlsx;
  // --append is refused for txt and for both workbook formats.
  if (a.Append && (format == TFormat::Txt || workbook))
    throw EUsage("export: --append is not possible with the " + std::string(FormatLabel(format)) +
                 " format");
  if (a.HasTitle && !workbook) throw EUsage("export: --title is only for xls and xlsx");
  // A workbook name that says the other workbook format would mislead whoever opens it.
  const std::string extension = LowerAscii(FileExtension(a.Out));
  // Only a workbook extension that names the other workbook format is refused; --format xlsx with
  // OUT book.dat passes.
  if (workbook && (extension == "xls" || extension == "xlsx") &&
      extension != std::string(FormatLabel(format)))
    throw EUsage("export: the name " + a.Out + " does not fit --format " + a.FormatName);
  // Txt counts as text here, so --encoding applies to it too.
  const bool text = format == TFormat::Csv || format == TFormat::Tab || format == TFormat::Txt ||
                    format == TFormat::Html;
  // Because a name is refused here for non-text formats, EncodingOfName sees an empty name for
  // them and returns UTF-8.
  if (!a.EncodingName.empty() && !text)
    throw EUsage("export: --encoding is only for csv, tab, txt and html");
  return format;
}

// Unix tools expect UTF-8; UTF-16 is what the viewer writes.
TTextEncoding EncodingOfName(const std::string& name) {
  const std::string lower = LowerAscii(name);
  // An empty name (no --encoding) means UTF-8; names match case-insensitively, with or without the
  // hyphen.
  if (lower.empty() || lower == "utf-8" || lower == "utf8") return TTextEncoding::Utf8;
  if (lower == "utf-16" || lower == "utf16") return TTextEncoding::Utf16;
  throw EUsage("export: --encoding must be utf-8 or utf-16, not '" + name + "'");
}

// Appends the records to an existing table, as the viewer's DBF export does for a table that
// exists: through the transfer, fields matched by name.
int AppendToDbf(const TGlobalOptions& options, TDataSet& source, const std::string& out,
                TTerminalProgress& progress) {
  TDataTableOptions writing;
  writing.ReadWrite = true;
  writing.PasswordWhenEncrypted = true;
  // OUT is opened for writing as an existing table; TransferDataSet moves the records into it and
  // returns the number transferred.
  auto destination = OpenDataTable(options, out, writing);
  const int rows = TransferDataSet(&source, destination.get(), nullptr, "", "", &progress);
  destination->Close();
  return rows;
}

// Sends the delimited, fixed-width, HTML, XML and workbook formats to their writers. Dbf is not
// written here; RunExport takes other routes for it, and reaching the end of the switch raises
// EFailure.
TExportResult Write(TFormat format, TDataSet& table, std::string& fileName,
                    const TExportOptions& options, const std::string& title) {
  TExcelOptions excel;
  excel.Title = title;
  switch (format) {
    case TFormat::Csv:
    case TFormat::Tab:
      // Csv and Tab share ExportToText; the second argument is true for Tab.
      return ExportToText(&table, fileName, format == TFormat::Tab, options);
    case TFormat::Txt:
      return ExportToTxt(&table, fileName, 0, options);
    case TFormat::Html:
      return ExportToHtml(&table, fileName, options);
    case TFormat::Xml:
      return ExportToDataPacketXml(&table, fileName, options);
    case TFormat::Sxml:
      return ExportToSimpleXml(&table, fileName, options);
    case TFormat::Xls:
    case TFormat::Xlsx:
      // The title set above is used only by the workbook writer.
      excel.Format = format == TFormat::Xls ? TExcelFormat::Xls : TExcelFormat::Xlsx;
      return ExportToExcel(&table, fileName, excel, options);
    case TFormat::Dbf:
      break;
  }
  throw EFailure("export: no writer for this format");
}

// A new table of the chosen flavour, as the viewer's DBF export makes it: the structure from
// the source (fields of types the flavour cannot hold left out), then the records. An
// existing OUT is replaced only when the copy is complete.
TExportResult CopyToNewDbf(TDataSet& source, const std::string& out, TCreateDbfType type,
                           TTerminalProgress& progress) {
  // The target gets the OUT path; TxbCopyToDBF then reads InDataSet into DbfTable in the given
  // flavour, and the copied count and the cancel flag are read back after Execute.
  TxbTable target;
  SetTablePath(target, out);
  TxbCopyToDBF copy;
  copy.DbfTable = &target;
  copy.InDataSet = &source;
  copy.DbfType = type;
  copy.IgnoreUFType = true;
  copy.Progress = &progress;
  copy.Execute(false);
  copy.SetActive(false);
  TExportResult result;
  result.Rows = copy.RecordsCopied();
  result.Cancelled = copy.Cancelled();
  return result;
}

// Writing over the table (or its memo or index) while reading it would replace the source with
// what was read so far.
void CheckNotOwnFile(const TDataSet& table, const std::string& input, const std::string& out) {
  // An xBase source checks OUT against its own files; any other source compares OUT only with its
  // input path.
  const auto* xbase = dynamic_cast<const TxbTable*>(&table);
  if (xbase ? xbase->IsOwnFile(out) : SameFile(input, out))
    throw EFailure("export: " + out + ": Can not replace itself.");
}

}  // namespace

int RunExport(const TGlobalOptions& options, TArgs& args) {
  TExportArgs a = ParseExportArgs(args);
  const TFormat format = ChooseFormat(a);
  const TCreateDbfType dbfType =
      a.DbfTypeName.empty() ? TCreateDbfType::VFP3 : DbfTypeOfName(a.DbfTypeName);
  // Checked before the input is opened, so a bad encoding name fails without reading anything.
  const TTextEncoding encoding = EncodingOfName(a.EncodingName);

  std::unique_ptr<TDataSet> table;
  // The kind, from --input-format or the extension, decides whether TABLE is read by a source
  // reader or opened as an xBase table with the narrowing options.
  if (const TSourceFileKind kind = InputSourceKind("export", a.Table, a.InputFormat);
      kind != TSourceFileKind::None) {
    // These options are refused for source files instead of being ignored.
    if (!a.Narrowing.Fields.empty() || !a.Narrowing.Filter.empty() || !a.Narrowing.Order.empty())
      throw EUsage("export: a text, HTML or XML file takes no --fields, --filter or --order");
    table = OpenSourceInput(a.Table, kind);
    // A new DBF replaces OUT only when the copy is complete; other files are read through
    // first, so that a bad value stops the export before anything is written.
    if (format != TFormat::Dbf || a.Append) CheckEveryRecord(*table);
  } else {
    table = OpenDataTable(options, a.Table, a.Narrowing);
  }
  // The writers describe their files in SCHEMA.INI beside them, which needs the folder.
  std::string fileName = std::filesystem::absolute(a.Out).string();
  // Compared with the absolute OUT path built above.
  CheckNotOwnFile(*table, a.Table, fileName);
  // Lives until RunExport returns, covering every writing branch below; the append branch reads
  // InterruptRequested afterwards to report a cancel.
  TInterruptGuard interrupts;
  // The bar's total is the input's RecordCount.
  auto progress = TTerminalProgress::ForStandardError("export", table->RecordCount());
  TExportResult result;
  if (format == TFormat::Dbf && a.Append) {
    result.Rows = AppendToDbf(options, *table, fileName, *progress);
    // TransferDataSet returns only a row count, so cancellation is taken from the interrupt state.
    result.Cancelled = InterruptRequested();
  } else if (format == TFormat::Dbf) {
    result = CopyToNewDbf(*table, fileName, dbfType, *progress);
  } else {
    TExportOptions exportOptions;
    exportOptions.Append = a.Append;
    exportOptions.Progress = progress.get();
    exportOptions.Settings.Encoding = encoding;
    result = Write(format, *table, fileName, exportOptions, a.Title);
  }
  // The bar is finished as successful only when nothing was cancelled and no errors were
  // collected.
  progress->Finish(!result.Cancelled && progress->Errors().empty());
  // Errors collected by the progress while writing become one EFailure.
  if (!progress->Errors().empty()) throw EFailure(JoinErrors(progress->Errors()));
  // A new DBF and the workbooks replace OUT only when complete, so after a cancel nothing was
  // written. The other outputs keep what was written; for example, a csv cancelled after 120
  // records holds those 120.
  const bool replacedWhenComplete =
      (format == TFormat::Dbf && !a.Append) || format == TFormat::Xls || format == TFormat::Xlsx;
  if (result.Cancelled && replacedWhenComplete)
    throw EFailure("export: cancelled; " + fileName + " was not written");
  if (result.Cancelled)
    throw EFailure("export: cancelled; " + fileName + " holds the first " +
                   std::to_string(result.Rows) + " records");
  return 0;
}

}  // namespace orvane::cli
