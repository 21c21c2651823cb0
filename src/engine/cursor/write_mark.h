#pragma once
// TxbWriteMark: the side file that tells the next open of a table that a write to it may have
// been cut short (a kill, a crash, a write that failed half way), so that the index files the
// writer had open are checked, and rebuilt, before anything is served from them.
//
// The mark is a file beside the table, "<folder>/<TABLE.DBF>.orvane-writing", and not a byte
// of the DBF header: the header bytes the formats leave reserved are read by one flavour or
// another (multi-user and transaction flags of dBase IV, the change stamp of Clipper and dBase,
// the flags byte of Visual FoxPro), so a mark there could make other programs refuse or
// misread the table, whereas a file of a name they do not know is ignored by all of them and
// leaves the table, memo and index files byte for byte as they expect.
//
// The mark is text, one entry a line, appended to by every write session (one handler open
// for writing, from its first record write to its close):
//   "write <session>"          the session began writing
//   "index <session> <path>"   an index file (absolute path) the session kept current
//   "done <session>"           the session ended with every write complete
// <session> is "<pid>.<n>", unique among the sessions alive at one time.
// A session holds a shared flock on the mark for as long as it writes (taken before its first
// line); the kernel drops it when the process dies. So a mark that can be locked exclusively
// has no live writer, and its sessions without "done" were cut short.
//
// Begin creates the mark or joins it; a mark removed by its last writer between this one's
// open and lock is noticed (the path no longer names the locked file) and made again. The new
// file is flushed to disk once (one fdatasync a session, not one a record). End appends
// "done" and, when it then gets the exclusive lock, removes the mark if every session in it is
// done. Abandon leaves the session cut short (a write failed in the middle).
//
// Failures: a folder where the mark cannot be made (read-only media) leaves the session
// without a mark; nothing else changes, as in the programs that keep no mark at all.

#include <string>
#include <vector>

namespace orvane {

// What an open learns from a mark that no live writer holds.
struct TxbInterruptedWrite {
  bool Found = false;                // sessions were cut short
  std::vector<std::string> Indexes;  // their index files, each once, in the mark's order
};

class TxbWriteMark {
 public:
  TxbWriteMark() = default;
  ~TxbWriteMark() { Abandon(); }
  TxbWriteMark(const TxbWriteMark&) = delete;
  TxbWriteMark& operator=(const TxbWriteMark&) = delete;

  // True from Begin to End or Abandon (also when the mark could not be made).
  bool Active() const { return FBegun; }
  // Starts a session on the table at tablePath with the index files open now.
  void Begin(const std::string& tablePath, const std::vector<std::string>& indexPaths);
  // Records one more index file kept current by the session (nothing when not active or when
  // it is recorded already).
  void AddIndex(const std::string& indexPath);
  // The session is complete (see the header comment).
  void End();
  // Closes the mark leaving the session cut short.
  void Abandon();

 private:
  bool Join();
  void Append(const std::string& line);

  bool FBegun = false;
  int FHandle = -1;
  std::string FPath;
  std::string FSession;
  std::vector<std::string> FIndexes;
};

// "<tablePath>.orvane-writing".
std::string WriteMarkPathOf(const std::string& tablePath);

// Looks at the mark of the table at tablePath. Found when no live writer holds it and sessions
// in it were cut short; a mark whose sessions all ended is removed (when the folder allows).
TxbInterruptedWrite InspectWriteMark(const std::string& tablePath);

// For the owner of an exclusive open that has repaired what it could: rewrites the mark to name
// only `unchecked` (as one session cut short), written whole or not at all; removes it when
// `unchecked` is empty. Errors are ignored: the old mark stays, and the next open checks again.
void ReplaceWriteMark(const std::string& tablePath, const std::vector<std::string>& unchecked);

}  // namespace orvane
