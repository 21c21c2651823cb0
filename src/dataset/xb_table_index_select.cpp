// TxbTable: the index files offered for a table without a production index, and the selection
// the user makes among them (answered by the GUI through OnSelectIndexFiles).

#include <algorithm>
#include <filesystem>

#include "dataset/xb_table.h"
#include "engine/core/text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The same limit of 128 names that LoadIndexList enforces on the index-list file; a larger
// selection raises an error and is not cut down.
constexpr size_t kMaxIndexFiles = 128;

}  // namespace

std::vector<std::string> TxbTable::IndexFileCandidates() const {
  std::vector<std::string> candidates;
  if (!Active() || OutputFolderMode) return candidates;
  const fs::path folder = fs::path(TablePath()).parent_path();
  // Candidates come grouped by extension: every .IDX file first, then .NDX, then .NTX, each group
  // sorted by upper-cased name. The extension test ignores case, and a folder that cannot be read
  // yields empty groups instead of an exception.
  for (const char* ext : {".IDX", ".NDX", ".NTX"}) {
    std::vector<std::string> group;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const std::string name = UpperText(entry.path().filename().string());
      if (UpperText(entry.path().extension().string()) == ext && entry.is_regular_file(ec))
        group.push_back(name);
    }
    std::sort(group.begin(), group.end());
    candidates.insert(candidates.end(), group.begin(), group.end());
  }
  return candidates;
}

bool TxbTable::SelectIndexFiles() {
  // Returns false and leaves the list untouched when selection is switched off, when the table
  // keeps no index list, or when no handler is set.
  if (NoIndexSelection || !KeepsIndexList() || !OnSelectIndexFiles) return false;
  TxbIndexSelection selection;
  selection.Candidates = IndexFileCandidates();
  if (selection.Candidates.empty()) return false;
  selection.CaptionPrefix = UpperText(FTableName) + ": ";
  selection.Selected = FIndexFiles;
  if (!OnSelectIndexFiles(selection)) return false;
  if (selection.Selected.size() > kMaxIndexFiles)
    DatabaseError("Number of indexes must be <= " + std::to_string(kMaxIndexFiles) + ".");
  std::vector<std::string> chosen;
  for (const std::string& name : selection.Selected)
    if (const std::string entry = UpperText(TrimName(name)); !entry.empty())
      chosen.push_back(entry);
  ChangeIndexFiles(chosen);
  // An empty choice deletes the index-list file instead of writing it.
  SaveIndexList();
  return true;
}

}  // namespace orvane
