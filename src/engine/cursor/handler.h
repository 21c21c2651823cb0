#pragma once
// TxbHandler: the cursor over one open table. It is the table file itself (TxbFoxFile) plus what
// browsing needs: up to 129 open index files, the current order (one tag of one of them), a
// filter held as a bit set over record numbers, and navigation, seeks and searches in the
// current order that pass over deleted records (unless UseDeleted) and records the owner
// rejects (AcceptRecord). Every record written through it updates every open index and the
// filter bit of the record.
//
// Owns: its index files (slots 1..129), the expression scope of the table (created at open;
// index files compile their own), the compiled filter and its bit set. The read-ahead cache of
// the table file is used for scans in natural order: on when the table opens (unless it is open
// shared for writing); choosing an order turns it off, dropping the order turns it on. In an order,
// a table open without sharing reads records through a few cached blocks instead
// (order_read_cache.h).
//
// States (State of the table file): Browsing (1) - moves skip deleted and rejected records and
// follow the order and the filter; Indexing (4, while an index is built or rebuilt) and
// Reencrypting (5, while the password changes) - moves are plain reads by record number.
//
// Cursor flags after a move: Eof / Bof as for the table file; Positioned when the move ended on
// a record; OutOfView when the record reached by number (or just written) is not visible in the
// current order (its key is outside the range, or its FOR condition fails) or is rejected by the
// active filter. A move that ends past either end blanks the record buffer.
//
// Maintenance (table_maintenance.cpp, table_password.cpp) needs exclusive use: Pack, Zap,
// Reindex and SetPassword raise code 5 ("File access denied - <table>") on a shared table and
// change nothing. Pack and SetPassword write the new table, memo and index files into a work
// folder beside the table and replace the originals only when everything is written
// (table_rewrite.h): a crash leaves the table as it was before or as it is after, never in
// between. Opening a table through the handler first finishes or discards such an interrupted
// rewrite.
//
// Errors: ExbTableError for index files that cannot be opened (code 2112 for a file that is no
// index of a supported format, 2 for a missing one, both at location -7), for tags that do not
// exist ("Cannot find index tag %s"), for filters that are not logical ("Filter expression
// must return boolean result"); ExbTableExpression for expressions that do not compile.
// Index files of the five kinds (.CDX, .IDX, .NTX, .NDX, .MDX) are opened and created through
// index_factory.h, the format chosen by the extension.
//
// Interrupted writes (handler_write_mark.cpp): from its first record write (or truncation) to
// its close, a handler open for writing keeps the table's being-written mark (write_mark.h),
// naming the index files it keeps current; the close flushes table and indexes to disk and then
// ends the mark. An open that finds a mark left by a writer that died (or whose write failed
// half way) puts the header's record count right (writable opens: the count measured from the
// file size, as shared opens always read it) and checks every tag of each of those index files
// as it opens it (tag_checker.h). A file with problems is rebuilt when the table is open for
// writing without sharing; otherwise it stays as it is and StaleIndexNotes says so
// ("Index file %s may be out of date..."). The exclusive writer then leaves the mark naming only
// the index files it has not opened, or removes it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/huge_set.h"
#include "engine/core/variant.h"
#include "engine/cursor/order_read_cache.h"
#include "engine/cursor/write_mark.h"
#include "engine/table/fox_file.h"

namespace orvane {

class TxbIndexFile;
class TxbIndexTag;
class TxbIndexKeyData;
class TxbExpHandler;
class TxbRawFilter;
class TxbDBFExpUserLink;
class TxbMemo;
class TxbTableRewrite;

inline constexpr int kIndexSlots = 129;
// Locations of the exclusive-use errors of maintenance.
inline constexpr int kLocPack = 2105;     // Pack, SetPassword
inline constexpr int kLocReindex = 2106;  // Zap, Reindex
inline constexpr int kLocIndexOpen = -7;
// "Tag Field is Empty": code and location of CreateIndex without a tag name.
inline constexpr int kErrTagFieldEmpty = 5117;
inline constexpr int kLocTagFieldEmpty = 5114;

// Directions of CreateIndex: 7 and 8 are ascending and descending with the GENERAL collation.
inline constexpr int kIndexAscending = 0;
inline constexpr int kIndexDescending = 1;
inline constexpr int kIndexGeneralAscending = 7;
inline constexpr int kIndexGeneralDescending = 8;

class TxbHandler : public TxbFoxFile {
 public:
  // Finishes or discards an interrupted rewrite of the table (table_rewrite.h), then opens it
  // as TxbFoxFile does and creates its expression scope. No index is opened.
  TxbHandler(const std::string& fileName, bool shared, bool readWrite,
             const std::string& password = std::string());
  ~TxbHandler() override;

  // --- the table file's operations, with index and filter upkeep
  // Record reads in an order of a table open without sharing go through the order read cache
  // (order_read_cache.h); writes keep it current; Truncate and Open empty it.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count) override;
  void WriteAt(int64_t offset, const void* buffer, int64_t count) override;
  void Truncate(int64_t size) override;
  void Open() override;
  // Renames table and memo, then every open index file whose base name is the table's, and
  // every unopened index file beside the table with the table's base name (.CDX .IDX .NTX
  // .NDX .MDX) and its index-list file (._ID). All or nothing: every target is checked first.
  bool Rename(const std::string& newName) override;
  // LockIndexes, append, UnlockIndexes. Nothing is written when LockIndexes fails.
  void AppendRecord() override;
  // AfterWrite: the filter bit of the record, UpdateKeys of every index file, OutOfView.
  // AfterFlush: index files flushed, the order reloaded. Then the table file's own Notify.
  void Notify(TxbNotify event, int recNo) override;
  // position: a record number (read as it is; OutOfView tells whether it is visible) or a
  // position code kPosCurrent .. kPosNext (the nearest visible record in that direction).
  void GoTo(int position) override;
  // LockIndexes, write, UnlockIndexes. Nothing is written when LockIndexes fails.
  void WriteRecord(int recNo) override;
  void SetLockScheme(uint8_t scheme) override;
  // True while slot 1 holds an index file.
  bool UsesFoxRecordLocks() override;

  // --- navigation and search
  // Seeks key (text, as a user types it for the order's key type) in the current order.
  // Found: the cursor is on the first visible record whose key equals key, or (ExactSeek off)
  // starts with it. Not found: on the next greater key with SoftSeek, else at Eof. Without an
  // order: Eof, false.
  virtual bool Seek(const std::string& key);
  // The record number of key in the named tag (ExactSeek on for the call), 0 when the key is
  // not there, -1 when no open index file has the tag. The cursor does not move.
  virtual int SeekTag(const std::string& tagName, const std::string& key);
  // Moves count visible records (count 0 re-reads the current one). Stopping early at either
  // end sets Eof (forward) or Bof (backward); without a filter and with deleted records
  // visible the cursor then stays on the last or first record.
  virtual void Skip(int count);
  // Whether the owner accepts the current record (true here; TxbFox asks its callback).
  virtual bool AcceptRecord() { return true; }
  // Locks the file of every open index file in slot order; on a failure unlocks those taken,
  // sets LastError to 33 and answers false. The lock of an index file retries for a while and
  // then raises (index_file.h).
  [[nodiscard]] virtual bool LockIndexes();
  // Changes the table's password; "" removes it (table_password.cpp).
  virtual void SetPassword(const std::string& password);
  void UnlockIndexes();

  // --- index files and order
  // Opens an index file into the first free slot: 0 opened, -1 already open. A name without
  // folder is taken in the table's folder; without extension it gets the one the table's
  // index kind calls for. Visual FoxPro tables take only .CDX files (else "Only compound index
  // supported"). Raises as described in the header comment.
  int OpenIndex(const std::string& name);
  // Closes every index file, then opens the files of list in turn (names separated by blanks,
  // commas or semicolons; a name in double quotes may hold them), stopping at the first result
  // that is not 0; when all opened, SetOrder(orderName, true). Returns the last result, 1 for
  // an empty list.
  int OpenIndexes(const std::string& list, const std::string& orderName);
  // Opens the table's production index when the table has one and the file exists: the
  // OpenIndex result, or 1 when there is none.
  int OpenProductionIndex();
  // The path of an index file name: the table's folder when it has none, .CDX when it has no
  // extension; an existing file of that name in another case is found.
  std::string ResolveIndexPath(const std::string& name) const;
  // The slot (1..129) of the open index file of that name (folder ignored), 0 when none.
  int FindIndexFile(const std::string& name) const;
  // Puts an opened index file into the first free slot: the slot, or -1 when all are taken
  // (the file is then closed).
  int AddIndexFile(std::unique_ptr<TxbIndexFile> file);
  // 0 closed, 1 not open. Drops the order first when it lives in that file.
  int CloseIndexFile(const std::string& name);
  void CloseIndexes();
  // The index file of slot 1..129, nullptr when empty.
  TxbIndexFile* IndexFile(int slot) const;
  // The n-th tag (from 1) counting through the slots in order; nullptr out of range.
  TxbIndexTag* TagByOrdinal(int n) const;
  int TagCount() const;
  // Collation of the n-th tag when it is a CDX/IDX tag (1 MACHINE, 2 GENERAL, 3 RUSSIAN,
  // 4 unknown), else 0.
  int TagCollation(int n) const;
  int OrderCollation() const;
  int CurrentCollation() const;
  // Makes the tag of that name (any case) the order; "" returns to natural order (read cache
  // on). keepPosition stays on the current record when it is visible in the new order,
  // otherwise the cursor goes to the first record. Returns the slot of the tag's file (0 for
  // natural order). Raises "Cannot find index tag %s".
  int SetOrder(const std::string& tagName, bool keepPosition);
  // Limits the order to keys from low to high (an empty text is no bound) and goes to the
  // first record; false without an order or when the bounds did not change.
  bool SetRange(const std::string& low, const std::string& high, bool lowInclusive = true,
                bool prefix = false, bool highFlag = true);
  void ClearRange();
  // The collation for a new tag of index kind `kind` (1 CDX, 2 IDX, 3 MDX, 4 NDX, 5 NTX):
  // CDX and IDX take the national collation the table's code page allows (RUSSIAN for 1251
  // and 866, GENERAL for 1252 and 437) when asked for it, else MACHINE; the other kinds 0.
  // dBase IV tables force kind 3. Raises code 10001 for another kind.
  int ChooseCollation(int& kind, int collation) const;

  // --- filter
  // Compiles text (case-insensitive and wildcard comparisons as given) and, when it or the
  // options changed, builds the bit set by visiting every visible record; then the filter is
  // active when it was wanted. A result that is not logical raises "Filter expression must
  // return boolean result" and leaves no filter. Text literals are in the system ANSI code
  // page for a table in the system OEM code page (the compiler converts them), otherwise in the
  // table's own code page.
  void SetFilter(const std::string& text, bool caseInsensitive, bool wildcards);
  // Builds the bit set again (only while the filter is active).
  void RefreshFilter();
  // Wanted := on; active when wanted and a filter with operands is compiled.
  void ActivateFilter(bool on);
  // The number of records a walk from the first to the last would visit (not deleted unless
  // UseDeleted, accepted, passing the active filter, in the order's range). With an active
  // filter, natural order and no write through this handler since the filter's bit set was
  // built, it is the count that building the set found, so the table is not read again;
  // otherwise the records are walked. Moves the cursor (to the end of the walk).
  int64_t CountVisible();
  // Finds the first visible record whose fields (names separated by ';') hold values: through
  // Seek when a tag without FOR condition is keyed on exactly these fields (for a partial
  // search: on these leading fields) - ExactSeek := not partial, SoftSeek := false - otherwise
  // by comparing display texts record by record (partial: the last field need only start with
  // its value). The cursor stays on the record found. Returns whether one was found.
  bool Locate(const std::string& fieldNames, const std::vector<TxbVariant>& values, bool partial,
              bool caseInsensitive);

  // --- maintenance (exclusive use; table_maintenance.cpp)
  // Drops deleted records (memo blocks stay) and rebuilds the open indexes; all or nothing.
  void Pack();
  // Empties table and memo file and rebuilds the open indexes.
  void Zap();
  // Rebuilds every open index file from its tag definitions.
  void Reindex();
  // Creates tag tagName with keyExpr (and forExpr) in fileName (.CDX, .IDX, .MDX: created when
  // missing, joined otherwise; .NTX, .NDX: written anew, the tag named after the file, no FOR
  // condition in an NDX). Closes every index file first and does not open the new one.
  // collation: asked for, then the one used (ChooseCollation; CDX and IDX only). direction:
  // kIndexAscending .. kIndexGeneralDescending. duplicates: 1 allows equal keys, 0 makes the
  // tag unique. Returns 0.
  int CreateIndex(const std::string& fileName, const std::string& tagName, int& collation,
                  int direction, int duplicates, const std::string& forExpr,
                  const std::string& keyExpr);
  // 0 deleted, 1 no such tag, -1 the index file refused. A file left without tags is closed.
  int DeleteTag(const std::string& tagName);
  // 0 when the file was deleted (or, when that fails, emptied), 1 otherwise.
  int DeleteIndexFile(const std::string& fileName);
  // For each memo field of the current record that holds a memo: reads it with the table's
  // key and writes it to target (with target's key), storing the new block in the record.
  void RewriteMemos(TxbMemo& target);

  // --- state
  TxbIndexTag* Order() const { return FOrder; }
  const std::string& OrderName() const { return FOrderName; }
  const std::string& OrderFileName() const { return FOrderFileName; }
  bool Found() const { return FFound; }
  bool SoftSeek() const { return FSoftSeek; }
  void SetSoftSeek(bool on) { FSoftSeek = on; }
  bool Positioned() const { return FPositioned; }
  bool OutOfView() const { return FOutOfView; }
  bool FilterWanted() const { return FFilterWanted; }
  bool FilterActive() const { return FFilterActive; }
  const std::string& FilterText() const { return FFilterText; }
  // nullptr until SetFilter was called.
  const TxbHugeSet* FilterSet() const { return FFilterSet.get(); }
  TxbDBFExpUserLink& Scope() const { return *FScope; }
  // Messages for the user about index files that an interrupted write may have left out of
  // date and that this open could not rebuild (see the header comment).
  const std::vector<std::string>& StaleIndexNotes() const { return FStaleIndexNotes; }

 protected:
  // Answers code 5 at location when the table is shared.
  void RequireExclusive(int location);
  // Reads record position (a number or a code) without any skipping; past either end the
  // record is blanked and false is answered.
  bool ReadPlain(int position);
  // The order by name again after its tag objects were rebuilt (Reindex), reloaded; natural
  // order when the tag is gone.
  void RestoreOrder(const std::string& name, const std::string& fileName);
  // Builds the filter's bit set by visiting every visible record (see SetFilter).
  void ScanFilter();
  // The slot of the file holding tag, 0 when none.
  int SlotOfTag(const TxbIndexTag* tag) const;
  // Paths of the open index files in slot order (for closing and opening them again).
  std::vector<std::string> IndexPaths() const;

 private:
  friend class TxbOrderSwap;
  friend class TxbIndexReopen;
  int StepFilterSet(int code);
  bool InOrder();
  bool SeekCell(TxbIndexKeyData& cell);
  bool LocateByTag(TxbIndexTag& tag, const std::vector<uint8_t>& scratch);
  bool LocateByScan(const std::vector<std::string>& names, const std::vector<uint8_t>& scratch,
                    bool partial, bool caseInsensitive);
  TxbIndexTag* TagForFields(const std::string& wanted, bool partial) const;
  void ReplaceAfterPack(TxbTableRewrite& rewrite, int live);
  void WriteReencrypted(TxbTableRewrite& rewrite, const std::string& oldKey,
                        const std::string& newKey);
  void ResetReadCache();
  void RebuildFilterSet();
  // The being-written mark (handler_write_mark.cpp).
  void InspectWriteMark();
  void BeginWriteSession(bool recordWrite);
  void EndWriteSession() noexcept;
  void CheckAfterInterruptedWrite(TxbIndexFile& file);
  std::vector<std::string> AbsoluteIndexPaths() const;

  std::unique_ptr<TxbDBFExpUserLink> FScope;
  TxbOrderReadCache FOrderCache;
  std::array<std::unique_ptr<TxbIndexFile>, kIndexSlots> FIndexFiles;
  TxbIndexTag* FOrder = nullptr;
  std::string FOrderName;
  std::string FOrderFileName;
  bool FFound = false;
  bool FSoftSeek = false;
  bool FPositioned = false;
  bool FOutOfView = false;
  std::unique_ptr<TxbHugeSet> FFilterSet;
  std::unique_ptr<TxbExpHandler> FFilterExpr;
  // The filter compiled to tests on the record bytes when it has the common shape
  // (raw_filter.h); the scan uses it in place of evaluating FFilterExpr. Refers into it.
  std::unique_ptr<TxbRawFilter> FRawFilter;
  std::string FFilterText;
  bool FFilterCompiled = false;
  bool FFilterCaseInsensitive = false;
  bool FFilterWildcards = false;
  bool FFilterWanted = false;
  bool FFilterActive = false;
  // Records the last filter scan found visible and passing, while that is still the answer of
  // a walk: -1 after a write, a zap, or a scan that visited an order's range only.
  int64_t FFilterScanCount = -1;
  bool FFilterScanUseDeleted = false;
  TxbWriteMark FWriteMark;
  bool FRecordWriteOpen = false;   // a record write began and its index upkeep has not ended
  bool FFoundInterrupted = false;  // the open found a mark left by an interrupted write
  std::vector<std::string> FUncheckedIndexes;  // of that write, not opened yet (absolute paths)
  std::vector<std::string> FStaleIndexNotes;
};

}  // namespace orvane
