/*
 * Keeps backups of the files an export is about to write, so they can be put back when the export
 * does not finish. Guard records each path once and copies an existing file aside; Commit drops
 * the backups, and Restore, which the destructor also runs, undoes the writes newest first.
 */
#include "export/file_rollback.h"

#include <filesystem>

#include "dataset/db_types.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

std::string BackupName(const fs::path& path) {
  return (path.parent_path() / ("." + path.filename().string() + ".orvane-undo")).string();
}

}  // namespace

TFileRollback::~TFileRollback() {
  Restore();
}

void TFileRollback::Guard(const std::string& path) {
  // A repeated path keeps its first backup, which holds the file as it was before any write.
  for (const TGuarded& g : FFiles)
    if (g.Path == path) return;
  std::error_code ec;
  TGuarded guarded{path, {}};
  if (fs::exists(path, ec)) {
    guarded.Backup = BackupName(path);
    fs::copy_file(path, guarded.Backup, fs::copy_options::overwrite_existing, ec);
    if (ec) DatabaseError("Cannot create file \"" + guarded.Backup + "\". " + ec.message());
  }
  FFiles.push_back(std::move(guarded));
}

void TFileRollback::Commit() noexcept {
  std::error_code ec;
  for (const TGuarded& g : FFiles)
    if (!g.Backup.empty()) fs::remove(g.Backup, ec);
  FFiles.clear();
}

void TFileRollback::Restore() noexcept {
  std::error_code ec;
  for (auto it = FFiles.rbegin(); it != FFiles.rend(); ++it) {
    if (it->Backup.empty())
      fs::remove(it->Path, ec);
    else
      fs::rename(it->Backup, it->Path, ec);
  }
  FFiles.clear();
}

}  // namespace orvane
