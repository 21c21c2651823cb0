#pragma once
// TFolderHistory: the folder history of the viewer, a small Visual FoxPro table in the service
// folder with its compound index and memo file:
//   OrvaneDBF.dbf   DIRECTORY C(64)  a folder, lower-case, without its final '/'
//                   COUNTER   N(6,0) how often a table of the folder was opened
//                   FLAG      N(2,0)
//                   DIRECTORY2 M
//   OrvaneDBF.cdx   tags (collation MACHINE, duplicates allowed):
//                   DIRECTORY on LOWER(DIRECTORY) ascending, COUNTER on COUNTER descending,
//                   FLAG on FLAG ascending
//   OrvaneDBF.fpt   the memo file
// created in the system's ANSI code page.
//
// Start-up (the constructor): a table whose index or memo file is missing is deleted with its
// companions and made anew at once; a missing table is created with its tags; an index whose
// COUNTER tag is ascending (or missing) gets it again descending; an empty table takes over the
// records of an earlier history found in one of `earlierFolders` (errors end that copy
// silently); then the service folder itself is recorded. The table stays open, shared, in the
// order DIRECTORY.
//
// Failures never raise out of the constructor: they switch the history off (Active false) and
// leave the message to show in StartupMessage: "Unable to create History File:", "Unable to
// open History File:", "Unable to create History File Indexes:" or "Unable to set Index Tag of
// History File:" followed by "\r" and the reason, or "Cannot delete the file <path>." when a
// broken table cannot be removed. Later operations report nothing either: the history is a
// convenience and must not stop the program.

#include <memory>
#include <string>
#include <vector>

#include "dataset/xb_table.h"
#include "settings/keyed_texts.h"

namespace orvane {

inline constexpr const char* kHistoryBaseName = "OrvaneDBF";
inline constexpr int kHistoryFolderLength = 64;

class TFolderHistory {
 public:
  TFolderHistory(const std::string& serviceFolder, const TKeyedTexts& texts,
                 const std::vector<std::string>& earlierFolders = {});
  ~TFolderHistory();
  TFolderHistory(const TFolderHistory&) = delete;
  TFolderHistory& operator=(const TFolderHistory&) = delete;

  bool Active() const { return FActive; }
  const std::string& StartupMessage() const { return FMessage; }
  // The table's path ("<service folder>/OrvaneDBF.dbf").
  const std::string& TablePath() const { return FPath; }
  // The open table; requires Active.
  TxbTable& Table() { return *FTable; }

  // The form in which a folder is recorded: its first 64 bytes, lower-case, a final '/'
  // removed unless the folder is the root.
  static std::string RecordedFolder(const std::string& folder);
  // Counts one more use of a folder (a new row with counter 1 for a folder not recorded yet).
  // Nothing happens for the folder recorded last by this object, or while inactive.
  void Update(const std::string& folder);
  // The counter of a folder; 0 when it is not recorded.
  int Counter(const std::string& folder);
  // Drops deleted rows: closes the table, packs it opened exclusively and opens it shared
  // again. Errors are ignored (another program may hold the table).
  void Pack();

 private:
  bool RemoveBroken();
  void Create();
  void OpenTable(bool exclusive);
  void EnsureTags(bool indexExisted);
  void TakeOverEarlier(const std::vector<std::string>& earlierFolders);
  void RecordServiceFolder(const std::string& serviceFolder);
  // A recorded folder as a key of the DIRECTORY tag (the table's code page, lowered).
  std::string DirectoryKey(const std::string& recorded) const;
  // The record of a recorded folder in the DIRECTORY tag; 0 when none, -1 when the search failed.
  int FindFolder(const std::string& recorded) const;
  void Off(const std::string& message);

  const TKeyedTexts& FTexts;
  std::string FFolder;  // the service folder with its final '/'
  std::string FPath;
  std::unique_ptr<TxbTable> FTable;
  std::string FMessage;
  std::string FLastFolder;
  bool FActive = false;
};

}  // namespace orvane
