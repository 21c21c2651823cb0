// TxbTable: the list of index files opened with the table, adding and removing index files, and
// the index-list file ("._ID") that remembers the list between runs for tables without a
// production index.
//
// Index-list file (read at open and by LoadIndexList; never rewritten by reading it, so that
// tables on read-only media open): beside the table, named like it with the extension "._ID"; one
// index file name per line (no folder, upper case), lines ended with "\r\n". At most kMaxIndexFiles
// names. Tables with a production index, Visual FoxPro tables and tables of the dBase IV family (or
// of MDX index kind) keep no list: for them the file is deleted instead of written.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dataset/unicode_text.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/file.h"
#include "engine/core/text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxIndexFiles = 128;
constexpr int kIndexKindCdx = 1;
constexpr int kIndexKindMdx = 3;

// The list's form of an entry: the file name only, trimmed and upper-cased; "" for a blank one.
std::string ListEntry(const std::string& entry) {
  return UpperText(TxbTable::TrimName(fs::path(TxbTable::TrimName(entry)).filename().string()));
}

// Entries in order without later duplicates (exact texts) and without blank ones.
std::vector<std::string> Distinct(const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  for (const std::string& entry : entries)
    if (!TxbTable::TrimName(entry).empty() && std::find(out.begin(), out.end(), entry) == out.end())
      out.push_back(entry);
  return out;
}

void CheckListSize(size_t count) {
  if (count > kMaxIndexFiles)
    DatabaseError("Number of indexes must be <= " + std::to_string(kMaxIndexFiles) + ".");
}

}  // namespace

std::string TxbTable::TrimName(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::string();
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

std::string TxbTable::IndexListFileName() const {
  return CompanionFileName(TablePath(), "._ID");
}

bool TxbTable::KeepsIndexList() const {
  return FCursor != nullptr && !HasProductionIndex() && !IsVisualFoxPro() && !IsDBase4() &&
         FCursor->IndexKind() != kIndexKindMdx;
}

void TxbTable::SaveIndexList() {
  if (FCursor == nullptr) return;
  std::vector<std::string> names;
  for (const std::string& entry : FIndexFiles)
    if (const std::string name = ListEntry(entry); !name.empty()) names.push_back(name);
  const std::string path = IndexListFileName();
  std::error_code ec;
  if (!KeepsIndexList() || names.empty()) {
    fs::remove(path, ec);
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& name : names) out << name << "\r\n";
  out.close();
  if (!out) DatabaseError("Cannot write " + path);
}

bool TxbTable::LoadIndexList() {
  const std::string path = IndexListFileName();
  if (!FileExists(path)) return false;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (const std::string name = ListEntry(line); !name.empty()) names.push_back(name);
  CheckListSize(names.size());
  std::vector<std::string> merged = FIndexFiles;
  merged.insert(merged.end(), names.begin(), names.end());
  FIndexFiles = Distinct(merged);
  return true;
}

// The change event of the list: the handler's index files are opened anew from it.
void TxbTable::ChangeIndexFiles(std::vector<std::string> files) {
  FIndexError = false;
  FIndexErrorText.clear();
  FIndexFiles = Distinct(files);
  if (FCursor == nullptr) return;
  const int recNo = FCursor->RecNo();
  try {
    FCursor->CloseIndexes();
    bool production = false;
    if (FCursor->ProductionFlag() && !FCursor->ProductionIndexMissing())
      production = FCursor->OpenProductionIndex() == 0;
    if (FIndexFiles.empty() && !HasProductionIndex()) FIndexName.clear();
    // The production index opens with the table; listing it too is no second opening.
    const std::string productionEntry = production ? ListEntry(ProductionIndexName()) : "";
    for (const std::string& entry : FIndexFiles)
      if (ListEntry(entry) != productionEntry)
        OpenListedIndex(UpperText(TxbTable::TrimName(entry)));
    if (!FIndexFiles.empty()) FCursor->SetIndexKind(FCursor->ResolveIndexPath(FIndexFiles[0]));
    if (!FIndexName.empty()) FCursor->SetOrder(FIndexName, false);
  } catch (const std::exception& error) {
    FCursor->CloseIndexes();
    FIndexErrorText = std::string(kMsgErrorOpeningIndex) + error.what();
    FIndexError = true;
    if (!SilentIndexErrors) DatabaseError(FIndexErrorText);
  }
  if (recNo > 0 && recNo <= FCursor->RecordCount()) FCursor->GoTo(recNo);
  Resync({});
}

void TxbTable::OpenListedIndex(const std::string& entry) {
  const std::string path = FCursor->ResolveIndexPath(entry);
  if (!FileExists(path)) DatabaseError(FormatMessage(kMsgCannotFindFile, {path}));
  const int result = FCursor->OpenIndex(path);
  if (result < 0) DatabaseError(FormatMessage("Index file %s already open", {entry}));
  if (result > 0) DatabaseError(FormatMessage("Error getting %s", {entry}));
}

void TxbTable::AddIndex(const std::string& fileName, const std::string& tagName, int collation,
                        bool ascending, bool unique, const std::string& forExpr,
                        const std::string& keyExpr) {
  TxbTableCursor& cursor = OpenCursorOrRaise();
  CheckBrowseMode();
  const std::string key = UpperText(keyExpr);
  const std::string condition = UpperText(forExpr);
  const fs::path name(TxbTable::TrimName(fileName));
  // ".NTX" is an extension without a name (std::filesystem would take it for a name).
  const std::string file = name.filename().string();
  const size_t dot = file.rfind('.');
  if (dot == 0 || file.empty()) DatabaseError("Missing name for index file");
  if (dot == std::string::npos || dot + 1 == file.size())
    DatabaseError(FormatMessage("%s - missing extension for index file", {name.string()}));
  for (int n = 1; n <= IndexCount(); ++n)
    if (SameText(IndexTagName(n), tagName) || IndexExpression(n) == key)
      DatabaseError(FormatMessage(kMsgTagExists, {tagName, key}));
  const std::string path = cursor.ResolveIndexPath(name.string());
  cursor.SetIndexKind(path);
  const int kind = cursor.IndexKind();
  if (kind != kIndexKindCdx && kind != kIndexKindMdx && FileExists(path))
    DatabaseError(FormatMessage("The index file %s already exists.", {path}));
  CheckCollation();
  int used = collation;
  cursor.CreateIndex(path, tagName, used, ascending ? kIndexAscending : kIndexDescending,
                     unique ? 0 : 1, condition, key);
  std::vector<std::string> files = FIndexFiles;
  // The production index opens with the table; other files join the list.
  const bool production = HasProductionIndex() && SameText(fs::path(path).stem().string(),
                                                           fs::path(TablePath()).stem().string());
  if (!production) files.push_back(UpperText(name.filename().string()));
  ChangeIndexFiles(files);
  if (!HasProductionIndex()) SaveIndexList();
  First();
}

bool TxbTable::DeleteIndexFile(const std::string& fileName) {
  TxbTableCursor& cursor = OpenCursorOrRaise();
  CheckBrowseMode();
  const std::string path = cursor.ResolveIndexPath(TxbTable::TrimName(fileName));
  const bool deleted = cursor.DeleteIndexFile(path) == 0;
  if (deleted && HasProductionIndex() &&
      SameText(fs::path(path).stem().string(), fs::path(TablePath()).stem().string()))
    cursor.SetProductionFlag(false);
  const std::string entry = ListEntry(fileName);
  std::vector<std::string> files;
  for (const std::string& f : FIndexFiles)
    if (ListEntry(f) != entry && UpperText(fs::path(ListEntry(f)).stem().string()) != entry)
      files.push_back(f);
  FIndexFiles = files;
  if (!HasProductionIndex()) SaveIndexList();
  First();
  return deleted;
}

void TxbTable::CloseIndexFiles() {
  FIndexFiles.clear();
  FIndexName.clear();
  if (FCursor != nullptr) FCursor->CloseIndexes();
  if (Active()) First();
}

}  // namespace orvane
