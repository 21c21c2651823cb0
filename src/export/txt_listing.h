#pragma once
// The fixed-width text listing: a dataset as aligned columns for reading (or printing).
//
// File layout (UTF-16 little-endian with byte-order mark; "\r\n" ends every line):
//   NAME          QTY  DAY                 the display labels
//   Smith          42  31.01.2024          one line per record
// Columns follow the exportable fields; two blanks separate them. A column is as wide as the
// largest of the field's display width, its display label and its text in the first record;
// a longer text in a later record is never cut: it pushes the rest of its line to the right.
// Numbers are right-aligned, everything else left-aligned. Texts are the fields' edit texts
// without trailing blanks; line breaks inside memos become single blanks.
//
// The file is written in the folder of the name given, under the safe name (MakeSafeName) of
// its file part without extension, in lower case, with the extension ".txt"; a file of that
// name is replaced. Opening it for the user is the caller's business.

#include <string>

#include "export/export_settings.h"

namespace orvane {

class TDataSet;

// Writes the listing; fileName receives the name written. expectedCount: the number of
// records for the progress texts; 0 lets the selection or the dataset tell it. Of options,
// SourceCharSet, Selection and Progress are used. Raises EDatabaseError "Text File Name is
// missing" for an empty name, the dataset checks of the other writers, and the file's errors;
// a failure leaves the file as written so far.
TExportResult ExportToTxt(TDataSet* dataSet, std::string& fileName, int expectedCount,
                          const TExportOptions& options);

}  // namespace orvane
