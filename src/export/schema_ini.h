#pragma once
// SCHEMA.INI: the description that text database drivers read beside delimited and HTML
// files, so that they know the format and the column types of a file without guessing.
//
// One initialisation file per folder, named "SCHEMA.INI", in the system's ANSI code page;
// one section per described file, named like the file (name and extension, no folder):
//
//   [orders.csv]
//   ColNameHeader=True            the first line holds the column names ("False" for HTML)
//   CharacterSet=Unicode          the file's character set
//   Format=CSVDelimited           TabDelimited, CSVDelimited, Delimited(;) or HTML
//   DecimalSymbol=.               the DecimalSep character of the export settings
//   MaxScanRows=64
//   Col1=NAME Text Width 20       one line per exportable field: safe name, blank, type
//   Col2=QTY Long
//
// Column types: string fields "Text Width <size>"; integer fields "Long"; other numbers
// "Double"; dates "Date"; date-times and times "DateTime"; Booleans "Bit"; memos "Memo".
// Writing a file's section erases the keys that section had before; other sections stay.

#include <string>
#include <string_view>

#include "export/export_settings.h"

namespace orvane {

class TDataSet;

inline constexpr const char* kSchemaIniName = "SCHEMA.INI";

// Writes the section of fileName into SCHEMA.INI of fileName's folder. dataSet may be nullptr:
// then only the five format keys are written. Raises EDatabaseError "Parameter FileName must
// contains File Path." for a name without a folder, "Illegal type of Field." for a field whose
// type has no column type, MakeSafeName's errors for field names, and the system's reason when
// the file cannot be written.
void WriteSchemaIni(const std::string& fileName, std::string_view formatName,
                    std::string_view characterSet, TDataSet* dataSet, bool columnNamesInFirstRow,
                    const TExportSettings& settings);

// Before a text or HTML file opens as a source: when the SCHEMA.INI beside it has no section
// for it (headings compared without case), writes one without column entries: format "HTML"
// for HTML files, "TabDelimited" for tab-separated ones, "CSVDelimited" when the delimiter
// is ',', else "Delimited(<delimiter>)"; character set "ANSI"; column names in the first row
// unless noHeader. An existing section is never touched. Raises what WriteSchemaIni raises.
void EnsureSchemaIniSection(const std::string& fileName, bool html, bool tab, bool noHeader,
                            const TExportSettings& settings);

}  // namespace orvane
