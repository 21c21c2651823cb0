/*
 * Opens xBase tables as datasets for the export, import and record commands. OpenDataTable sets
 * the table's folder and name, access mode, deleted-record visibility, password and index files,
 * then opens it. When fields, a filter or an order are asked for, it reads the field definitions
 * from that first open, closes the table, creates persistent fields, sets the filter and index
 * name, and opens it again. After the final open it prints the stale-index notes. The path helpers
 * split a path at its last slash, and LowerAscii lower-cases option values.
 */
#include "cli/cli_dataset.h"

#include <fstream>

#include "cli/cli_handler.h"
#include "cli/cli_index.h"
#include "dataset/xb_cursor.h"

namespace orvane::cli {

namespace {

// Header byte 15 of a DBF file marks an encrypted table.
bool HeaderSaysEncrypted(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[16] = {};
  // A missing file or one shorter than 16 bytes fails the read, and the table then counts as not
  // encrypted.
  return in.read(header, sizeof header) && header[15] != 0;
}

}  // namespace

TDataTableOptions EditingOptions() {
  TDataTableOptions editing;
  editing.ReadWrite = true;
  editing.UseDeleted = true;
  return editing;
}

void SetTablePath(TxbTable& table, const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    table.SetDatabaseName(".");
    table.SetTableName(path);
  } else {
    // "/t.dbf" keeps "/" as its folder rather than an empty one; "data/t.dbf" gives folder "data"
    // and name "t.dbf".
    table.SetDatabaseName(slash == 0 ? "/" : path.substr(0, slash));
    table.SetTableName(path.substr(slash + 1));
  }
}

std::string FileExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, so "dir.v2/table" gives "", while "a.b.dbf"
  // gives "dbf".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot + 1);
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::unique_ptr<TxbTable> OpenDataTable(const TGlobalOptions& options, const std::string& path,
                                        const TDataTableOptions& narrowing) {
  auto table = std::make_unique<TxbTable>();
  SetTablePath(*table, path);
  table->SetReadOnly(!narrowing.ReadWrite);
  table->SetExclusive(narrowing.ReadWrite && !options.Shared);
  table->SetUseDeleted(narrowing.UseDeleted);
  // With PasswordWhenEncrypted false, a given password always goes to the table; with it true,
  // only a table whose header byte 15 is nonzero gets it.
  if (options.HasPassword && (!narrowing.PasswordWhenEncrypted || HeaderSaysEncrypted(path)))
    table->Password = options.Password;
  table->SetIndexFiles(narrowing.IndexFiles);
  table->Open();
  if (narrowing.Fields.empty() && narrowing.Filter.empty() && narrowing.Order.empty()) {
    PrintStaleIndexNotes(*table->Cursor());
    return table;
  }

  // The dataset takes the filter as typed (UTF-8) and encodes it for the table's code page.
  const std::string& filter = narrowing.Filter;
  std::vector<TFieldDef> defs;
  // The names are looked up while the table is still open, because the definitions come from the
  // opened table; an unknown name raises here.
  for (const std::string& name : narrowing.Fields) defs.push_back(table->FieldDefs().Find(name));
  // The table is closed before persistent fields are created on it.
  table->Close();

  // Persistent fields, in the order asked for, replace the default ones.
  for (const TFieldDef& def : defs) def.CreateField(*table);
  if (!filter.empty()) {
    table->SetFilterText(filter);
    table->SetFiltered(true);
  }
  table->SetIndexName(narrowing.Order);
  table->SetIndexFiles(narrowing.IndexFiles);
  table->Open();
  PrintStaleIndexNotes(*table->Cursor());
  return table;
}

}  // namespace orvane::cli
