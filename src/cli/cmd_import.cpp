// import: appends the records of another file to a table through the transfer of records that
// the viewer's import commands use.

#include <iostream>

#include "cli/cli_dataset.h"
#include "cli/cli_progress.h"
#include "cli/cli_sources.h"
#include "cli/commands.h"
#include "dataset/transfer.h"

namespace orvane::cli {

const char* const kImportHelp =
    "Usage: orvanedbf-cli import TABLE FROM [--format csv|tab|html|xml|cds|dbf]\n"
    "                            [--index FILE]...\n"
    "\n"
    "Appends the records of FROM to TABLE as the viewer's import does: each field of FROM goes\n"
    "to the field of TABLE with the same name (or its safe name); fields without a counterpart\n"
    "are skipped, values are converted to the field types of TABLE, and TABLE's index files\n"
    "are kept up to date. Without --format the format comes from the extension of FROM\n"
    "(.csv .tab .htm .html .xml .cds .dbf). Text and HTML files are described in SCHEMA.INI\n"
    "beside them (a section is written when there is none, as the viewer does); an XML file\n"
    "is a data packet when its first 128 bytes name a DATAPACKET, else ADO XML. Deleted\n"
    "records of a DBF are not imported.\n"
    "\n"
    "A text, HTML or XML file is read whole before anything is appended: a value its reader\n"
    "cannot read, or a text that does not read as the number, date or logical value of the\n"
    "TABLE field it goes to (both named by row and column), stops the import with nothing\n"
    "appended.\n"
    "\n"
    "TABLE is opened exclusively unless --shared is given. A --password is used for whichever\n"
    "of the two tables is encrypted. Records that TABLE refuses are counted and reported, with\n"
    "exit status 1; the records appended before and after them stay. A progress bar is drawn\n"
    "on standard error when it is a terminal; Ctrl-C stops after the current record.\n";

namespace {

// "htm" is listed so that a .htm extension is recognised. SourceFormat refuses it when it is given
// as --format.
const char* const kSourceFormats[] = {"csv", "tab", "html", "htm", "xml", "cds", "dbf"};

// Uses --format when it is given, otherwise the extension of FROM, compared in lower case. For
// example, "Data.HTM" with no option gives "htm", which is returned as "html". "--format htm"
// matches no entry and reaches the usage error.
std::string SourceFormat(const std::string& formatOption, const std::string& from) {
  const std::string name = LowerAscii(formatOption.empty() ? FileExtension(from) : formatOption);
  for (const char* known : kSourceFormats)
    if (name == known && !(name == "htm" && !formatOption.empty()))
      return name == "htm" ? "html" : name;
  // The message depends on where the unknown name came from: the option, or the file name.
  if (!formatOption.empty())
    throw EUsage("import: --format must be csv, tab, html, xml, cds or dbf, not '" + formatOption +
                 "'");
  throw EUsage("import: cannot tell the format from the name " + from + "; give --format");
}

}  // namespace

// Options may come anywhere. The first plain argument is TABLE, the second FROM, and a third is a
// usage error. The format is settled before any file is opened.
int RunImport(const TGlobalOptions& options, TArgs& args) {
  std::string table, from, formatOption;
  std::vector<std::string> indexes;
  while (!args.Done()) {
    const std::string a = args.Next();
    if (a == "--format")
      formatOption = args.Value(a);
    else if (a == "--index")
      indexes.push_back(args.Value(a));
    else if (!a.empty() && a[0] == '-')
      throw EUsage("import: unknown option " + a);
    else if (table.empty())
      table = a;
    else if (from.empty())
      from = a;
    else
      throw EUsage("import: only TABLE and FROM may be given");
  }
  if (table.empty()) throw EUsage("import: TABLE is missing");
  if (from.empty()) throw EUsage("import: FROM is missing");
  const std::string format = SourceFormat(formatOption, from);
  std::unique_ptr<TDataSet> source;
  // A DBF source is opened as a data table for reading only. Its password is asked for only when
  // it is encrypted.
  if (format == "dbf") {
    TDataTableOptions reading;
    reading.PasswordWhenEncrypted = true;
    source = OpenDataTable(options, from, reading);
  } else {
    // Text, HTML and XML sources are read and checked completely before TABLE is opened. A bad
    // value therefore stops the import before anything is written.
    source = OpenSourceInput(from, SourceFileKindOfFormat(format, from));
    CheckEveryRecord(*source);
  }
  TDataTableOptions writing;
  writing.ReadWrite = true;
  writing.PasswordWhenEncrypted = true;
  writing.IndexFiles = indexes;
  // The destination is opened read-write with the --index files, so the transfer keeps those
  // indexes current.
  auto destination = OpenDataTable(options, table, writing);
  // Needs both sides open, and runs before TransferDataSet. A value that cannot become its TABLE
  // field's type fails with nothing appended. DBF sources skip this check.
  if (format != "dbf") CheckValuesFit(*source, *destination, from);

  // The guard covers only the transfer. Ctrl-C then ends the loop after the current record and is
  // read back through InterruptRequested.
  TInterruptGuard interrupts;
  auto progress = TTerminalProgress::ForStandardError("import", source->RecordCount());
  // Returns the number of appended rows, which the cancellation message reports.
  const int rows =
      TransferDataSet(source.get(), destination.get(), nullptr, "", "", progress.get());
  // Closed before either failure is thrown, so the records appended so far stay in the table.
  destination->Close();
  const bool cancelled = InterruptRequested();
  // The bar is marked successful only when the run was neither cancelled nor had refused records.
  progress->Finish(!cancelled && progress->Errors().empty());
  // Refused records are reported ahead of a cancellation. Either one makes the exit status
  // non-zero.
  if (!progress->Errors().empty()) throw EFailure(JoinErrors(progress->Errors()));
  if (cancelled)
    throw EFailure("import: cancelled after " + std::to_string(rows) + " records were appended");
  return 0;
}

}  // namespace orvane::cli
