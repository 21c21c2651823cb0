#pragma once
// TxbTableRewrite: replaces several files of one table (the table, its memo file, its index
// files) all together, so that a crash, a full disk or a kill at any moment leaves either every
// old file or every new one - never a new table beside an old memo file or index.
//
// The new versions are written into a work folder beside the table, named after the table
// file: "<folder>/<TABLE.DBF>.orvane-work/". Each new file carries the name of the file it
// replaces, so that a table written there finds its own memo and index files. The folder also
// holds:
//   LOCK    held (flock) by the process that rewrites, for the whole operation
//   COMMIT  the commit record: one line per file, "<name> TAB <path of the file it replaces>",
//           then the line "end"; written as COMMIT.tmp and renamed, so it is whole or absent
// Commit: (1) every new file and the folder are flushed to disk; (2) the commit record is
// written and flushed - from here on the rewrite counts as done; (3) each new file is renamed
// over its original and the folders are flushed; (4) the work folder is removed.
//
// Recovery (RecoverTableRewrite, run by the table handler before it opens a table): a work
// folder whose LOCK another process holds is left alone (that rewrite is still running); one
// with a whole commit record is finished (steps 3 and 4 for the files still there); any other
// is removed, leaving the originals as they were.
//
// States: constructed (work folder made, locked) -> files added and written by the caller ->
// Commit -> done. Destroyed without Commit: the work folder is removed and nothing else
// changes. Errors raise ExbTableError with the OS error (create 1108, write 1102, rename 1106,
// flush 1111) and the path.

#include <string>
#include <utility>
#include <vector>

namespace orvane {

class TxbTableRewrite {
 public:
  // Makes the work folder beside tablePath (an old one is recovered first) and takes its lock.
  explicit TxbTableRewrite(const std::string& tablePath);
  ~TxbTableRewrite();
  TxbTableRewrite(const TxbTableRewrite&) = delete;
  TxbTableRewrite& operator=(const TxbTableRewrite&) = delete;

  // The path of the new version of target (a full path) inside the work folder; the file is
  // replaced by Commit. The caller creates and writes it. Two targets of the same name raise.
  std::string Add(const std::string& target);
  // A path in the work folder for a helper file that replaces nothing (removed with the
  // folder).
  std::string Scratch(const std::string& name) const;
  // Steps 1 to 4 of the header comment.
  void Commit();

  const std::string& Folder() const { return FFolder; }

 private:
  void RemoveFolder() noexcept;

  std::string FFolder;
  int FLockHandle = -1;
  std::vector<std::pair<std::string, std::string>> FFiles;  // name in the folder, target
  bool FCommitted = false;
};

// The work folder of the table at tablePath.
std::string RewriteFolderOf(const std::string& tablePath);

// Finishes or removes an interrupted rewrite of the table named fileName (".DBF" is assumed
// without an extension; the case of the name does not matter). Raises when a committed rewrite
// cannot be finished.
void RecoverTableRewrite(const std::string& fileName);

// For tests that stop a process in the middle of a commit: called after step 1 with 1, after
// step 2 with 2, and after each replaced file with 3. nullptr (the default) for none.
using TxbRewriteHook = void (*)(int step);
void SetRewriteHook(TxbRewriteHook hook);

}  // namespace orvane
