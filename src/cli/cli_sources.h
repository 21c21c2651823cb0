#pragma once
// Sources that are not xBase tables (delimited text, HTML tables, XML data packets, .CDS and
// ADO XML files) as inputs of info, cat, count, export and import: the same readers the
// viewer opens them with, and the same SCHEMA.INI rule: before a text or HTML file is read,
// a section for it is written to the SCHEMA.INI beside it when there is none (an existing
// section is never changed), with the default export settings (cli_context.h).
//
// The kind comes from a format option when given, else from the file's extension; a file of
// no such kind is an xBase table and goes the usual way.

#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "sources/source_kind.h"

namespace orvane::cli {

// The source kind of a command's input; None for an xBase table. An unknown non-empty
// formatOption raises EUsage naming command.
TSourceFileKind InputSourceKind(const std::string& command, const std::string& path,
                                const std::string& formatOption);

// Opens path as a source of kind (SCHEMA.INI first, as described above); raises the reader's
// errors.
std::unique_ptr<TSourceDataSet> OpenSourceInput(const std::string& path, TSourceFileKind kind);

// Reads every record once, so that a value the reader cannot read ends a command before it
// writes anything (raises "<file>: row <n>, column <name>: ...").
void CheckEveryRecord(TDataSet& data);

// Before records of source go into destination through the transfer (which leaves a field
// empty when it refuses a value): every text value of source that goes to a number, date or
// Boolean field of destination (fields matched as the transfer matches them) must read as
// such a value. Raises "<file>: row <n>, column <name>: <reason>" for the first that does not.
void CheckValuesFit(TDataSet& source, TDataSet& destination, const std::string& fileName);

// info, cat and count of a source: the kind, the reader's fields (name, type, size) and the
// record count; the records as CSV with a header line (--fields, --limit); the record count.
int PrintSourceInfo(const std::string& path, TSourceFileKind kind, bool json);
int PrintSourceRecords(const std::string& path, TSourceFileKind kind, const std::string& fields,
                       long long limit);
int CountSourceRecords(const std::string& path, TSourceFileKind kind);

}  // namespace orvane::cli
