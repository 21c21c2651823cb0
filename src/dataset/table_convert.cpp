/*
 * Converts a table's code page on copies. The table and its companion files are copied into a
 * rewrite set, the copied table's text is converted, and separately opened indexes are rebuilt on
 * the copy. Only after that is the rewrite committed, so an exception before Commit leaves the
 * original files in place. ExistingCompanions builds the companion list by resolving candidate
 * names, keeping existing files and dropping duplicates.
 */
#include "dataset/table_convert.h"

#include <algorithm>
#include <filesystem>

#include "dataset/db_types.h"
#include "dataset/unicode_text.h"
#include "dataset/xb_table.h"
#include "engine/cursor/table_rewrite.h"
#include "engine/cursor/text_conversion.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

std::string UpperExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

// An index file the table does not open by itself (every one but the production index: the
// CDX or MDX of the table's name).
bool IsSeparateIndex(const fs::path& path, const fs::path& table) {
  // The extension is compared in upper case, so ".cdx" and ".CDX" match alike.
  const std::string extension = UpperExtension(path);
  // Example: for ORDERS.DBF, orders.cdx is the production index, while ITEMS.CDX and orders.idx
  // are separate.
  const bool production = (extension == ".CDX" || extension == ".MDX") &&
                          SameText(path.stem().string(), table.stem().string());
  return !production && (extension == ".CDX" || extension == ".MDX" || extension == ".IDX" ||
                         extension == ".NTX" || extension == ".NDX");
}

void CopyInto(const std::string& from, const std::string& to) {
  std::error_code ec;
  // An existing file at the copy's name is replaced. The error_code form turns a failure into a
  // DatabaseError with the system message.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) DatabaseError("Cannot create file \"" + to + "\". " + ec.message());
}

// Builds every tag of the copy's index files again: the production index opens with the
// table, the others by name.
void RebuildIndexes(const std::string& table, const std::vector<std::string>& indexes,
                    const std::string& password,
                    const std::function<void(int, int, int)>& onStatus) {
  TxbTable copy;
  copy.SetDatabaseName(fs::path(table).parent_path().string());
  copy.SetTableName(fs::path(table).filename().string());
  copy.SetReadOnly(false);
  // The copy is opened writable and exclusive because Reindex rewrites every tag.
  copy.SetExclusive(true);
  copy.SetIndexFiles(indexes);
  copy.Password = password;
  copy.OnStatus = onStatus;
  copy.Open();
  copy.Reindex();
  copy.Close();
}

}  // namespace

int ConvertTableCodePage(const std::string& tablePath, const std::vector<std::string>& companions,
                         const std::string& password,
                         const std::function<void(int, int, int)>& onStatus) {
  TxbTableRewrite rewrite(tablePath);
  const std::string table = rewrite.Add(tablePath);
  CopyInto(tablePath, table);
  std::vector<std::string> indexes;
  for (const std::string& file : companions) {
    const std::string copy = rewrite.Add(file);
    CopyInto(file, copy);
    // The test uses the original names, so the production index is recognised by the original
    // table's stem.
    if (IsSeparateIndex(file, tablePath)) indexes.push_back(copy);
  }
  // The text is converted before the rebuild because converted text changes the index keys.
  const int codePage = ConvertTableText(table, password);
  RebuildIndexes(table, indexes, password, onStatus);
  rewrite.Commit();
  return codePage;
}

std::vector<std::string> ExistingCompanions(const std::string& tablePath,
                                            const std::vector<std::string>& candidates) {
  const fs::path folder = fs::path(tablePath).parent_path();
  std::vector<std::string> companions;
  for (const std::string& file : candidates) {
    if (file.empty()) continue;
    const std::string full = fs::path(file).is_absolute() ? file : (folder / file).string();
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) continue;
    // fs::equivalent finds the same file reached by two spellings, e.g. a relative and an absolute
    // name. With ec, a failed comparison answers false instead of throwing.
    const bool known = std::any_of(companions.begin(), companions.end(), [&](const std::string& c) {
      return fs::equivalent(c, full, ec);
    });
    if (!known) companions.push_back(full);
  }
  return companions;
}

}  // namespace orvane
