#pragma once
// TFileRollback: puts a few files back as they were when a command that writes them does not
// finish: an export the user cancelled or that failed must not leave a half-written file.
//
// Guard(path) notes a file before the command writes it: an existing file is copied to a
// hidden backup beside it ("<folder>/.<name>.orvane-undo"), a missing one is noted as absent.
// Commit ends the guard keeping the files as written and removes the backups. Without Commit
// (a failure passed, or Restore was called) every guarded file goes back: the backup is
// renamed over it, and a file that did not exist is removed.
//
// Raises EDatabaseError "Cannot create file "<backup>". <reason>" when a backup cannot be made;
// the files guarded so far are then left as they are. Destruction never raises: a file that
// cannot be put back keeps its backup beside it.

#include <string>
#include <vector>

namespace orvane {

class TFileRollback {
 public:
  TFileRollback() = default;
  ~TFileRollback();
  TFileRollback(const TFileRollback&) = delete;
  TFileRollback& operator=(const TFileRollback&) = delete;

  void Guard(const std::string& path);
  void Commit() noexcept;
  void Restore() noexcept;

 private:
  struct TGuarded {
    std::string Path;
    std::string Backup;  // empty: the file did not exist
  };
  std::vector<TGuarded> FFiles;
};

}  // namespace orvane
