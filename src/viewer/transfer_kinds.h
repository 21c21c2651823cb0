#pragma once
// The file kinds of the Import and Export menus, chosen by the menu item's tag, and the texts
// the commands build from them.
//
// A tag above 7 is divided by 10 to find its row (31, 32 and 33 are XML kinds of row 3):
//   row  default extension  filter
//   0    "*.CSV"            "CSV Text Files (*.csv)|*.CSV"
//   1    "*.TAB"            "TAB Text Files (*.tab)|*.TAB"
//   2    "*.HTM"            "HTM Files (*.htm;*.html)|*.HTM;*.HTML"
//   3    "*.XML"            "XML Files (*.xml)|*.XML"
//   4    "*.DBF"            "FoxPro Files (*.dbf)|*.DBF"
//   7    "*.CDS"            "Borland CDS Files (*.cds)|*.CDS"
// Rows 5 and 6 have no extension and no filter.

#include <string>
#include <vector>

namespace orvane {

struct TTransferKind {
  std::string DefaultExt;  // "*.CSV"; empty for none
  std::string Filter;
};

int TransferRow(int tag);
// The kind of a row; an empty kind for rows without one.
TTransferKind TransferKindOfRow(int row);
// "CSV" of "*.CSV".
std::string ExtensionLetters(const std::string& defaultExt);
// "[" count "] : " file name without folder " : " ok.
std::string TransferResultText(int count, const std::string& path, const std::string& ok);
// The files of a table that an append changes: the table and every file beside it with the
// same name and a memo or index extension (.FPT .DBT .CDX .MDX .IDX .NTX .NDX, any case).
std::vector<std::string> TableFamily(const std::string& tablePath);

}  // namespace orvane
