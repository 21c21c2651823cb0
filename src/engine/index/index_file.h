#pragma once
// TxbIndexFile: one open index file and its tags, the part every index format shares.
//
// Owns its tags (in file order) and its file object; refers to the table whose records the tags
// index (not owned, may be none: the tags then read in stored order but evaluate no keys) and
// to the expression scope the key and FOR expressions are compiled with (the table handler's,
// or one the file creates for its table on first use). Table and scope must outlive the file.
//
// Block I/O: every read and write of the formats goes through ReadBlock/WriteBlock. When the
// table is encrypted, each 512-byte block (the last may be shorter) is decrypted after reading
// and encrypted on a copy before writing with the table's cipher (SetCipherKeys).
//
// Block cache: while the file is open exclusively no other program can change or read it, and
// whole 512-byte blocks read or written are kept (direct-mapped, growing with the file up to
// 32 MB) so that seeks need no system call. Blocks written are written back to the file later:
// when their slot is taken by another block, before a read or write of another size covers
// them, and at WriteBackBlocks, which flushing and closing call. A shared file is read anew
// every time and written at once, so that other programs' changes are seen and ours reach them.
//
// Locking: Lock takes the index-file lock of the lock scheme, retrying every 50 ms for up to
// 100 attempts, then raises "Error <code> in Lock of <file>". A file opened exclusively needs
// no lock.
//   scheme               lock taken
//   1 (dBase IV)         2 bytes at 0xEFFFFFFE
//   2 (Clipper)          1 byte at 1000000000
//   0, 3 and others      1 byte at 0x7FFFFFFD
//
// Errors go through ReportError: the table's error path when there is a table, else the
// engine's RaiseError. A file whose format could not be read reports Opened() false; the table
// handler then refuses it. Nothing here writes the table.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/file.h"

namespace orvane {

// Location of a refused or failed rebuild of an index file (as the table's reindex).
inline constexpr int kLocIndexRebuild = 2106;

class TxbFoxFile;
class TxbIndexTag;
class TxbExpUserLink;

enum class TxbIndexKind : uint8_t {
  None = 0,
  CDX = 1,
  IDX = 2,
  MDX = 3,
  NDX = 4,
  NTX = 5,
  Other = 6
};

class TxbIndexFile {
 public:
  explicit TxbIndexFile(TxbFoxFile* table);
  virtual ~TxbIndexFile();
  TxbIndexFile(const TxbIndexFile&) = delete;
  TxbIndexFile& operator=(const TxbIndexFile&) = delete;

  // Adds a tag and defines (builds) it; 1 on success. kind and collation matter to CDX/IDX.
  virtual int CreateTag(const std::string& tagName, const std::string& keyExpr, int kind,
                        int collation, bool unique, bool ascending, const std::string& forExpr);
  // Removes a tag from a multi-tag file; false when there was none (always false here).
  virtual bool DeleteTag(const std::string& tagName);
  [[noreturn]] virtual void ReportError(int code, int location, const std::string& text);
  // Offset of a fresh page (0 here: the base cannot allocate).
  virtual uint32_t AllocatePage();
  virtual void ResetAllocation();
  // True when count bytes were read (decrypted when the table is encrypted).
  virtual bool ReadBlock(uint32_t offset, uint8_t* buffer, int count);
  virtual void WriteBlock(uint32_t offset, const uint8_t* buffer, int count);
  // Writes count bytes at offset in one write, past the block cache, which forgets the blocks
  // it held there: for a build that hands over its pages in large pieces, so that they are
  // neither copied into the cache block by block nor written out again from it.
  void WriteThrough(uint32_t offset, const uint8_t* buffer, int count);
  // One 512-byte block, read as ReadBlock does: a view of the cached copy when the cache holds
  // it, else read into buffer (512 bytes). nullptr when the block cannot be read whole.
  const uint8_t* ReadBlockView(uint32_t offset, uint8_t* buffer);
  // Builds every tag again from its definition into a new file beside this one
  // ("<name>.orvane-new", flushed to disk) and renames it over the old file at the end, so that
  // a crash or an error at any point leaves either the old file with every tag or the new one.
  // Refused with code 5 while it has tags and its table (or, without one, the file) is open
  // shared: other programs could write keys into the old file meanwhile, and they would be
  // lost. After an error the file on disk
  // is unchanged, and this object should be closed and opened again.
  void Reindex();
  // Renames the file, keeping its extension.
  virtual bool Rename(const std::string& newName);
  // UpdateKey of every tag after record recNo was written (isNew for an append).
  virtual bool UpdateKeys(int32_t recNo, bool isNew);
  // Whether another program changed the file since this one last wrote or read it.
  virtual bool ChangedByOthers();
  virtual void SetLockScheme(uint8_t scheme);
  // Re-encrypts every whole 512-byte block: decrypted with oldKey, encrypted with newKey.
  virtual void Recrypt(const std::string& oldKey, const std::string& newKey);

  // Opens or creates the file object. The name is trimmed and upper-cased for FileName; a name
  // without extension gets defaultExt; a name without folder is taken in the table's folder.
  // create: a missing file is created (the file is then empty). Without create a missing file
  // leaves File() null.
  void OpenIndexFileObject(const std::string& name, bool create, bool shared, bool readWrite,
                           const std::string& defaultExt);
  // See the header comment. False when there is no file; raises when the lock cannot be had.
  bool Lock();
  [[nodiscard]] bool Unlock();
  // Whether name (with or without folder) names this file, ignoring case.
  bool FileNameIs(const std::string& name) const;
  int TagCount() const { return static_cast<int>(FTags.size()); }
  TxbIndexTag* TagByIndex(int i) const;                   // 0-based; nullptr out of range
  TxbIndexTag* TagByName(const std::string& name) const;  // ignoring case; nullptr when absent

  // Lock retries (tests shorten them).
  void SetLockRetry(int attempts, int intervalMs);
  // Writes back the cached blocks, then forgets every one (before the file is truncated or
  // rewritten behind ReadBlock).
  void InvalidateCache();
  // Writes every cached block that was written through WriteBlock but not yet to the file
  // (pages tags hold with unwritten changes first).
  void WriteBackBlocks();
  // Tags register the pages they hold with unwritten changes (index_tag.h, DeferWrite): any
  // read or write of such a block through this object has the tag write the page first.
  void HoldBlock(uint32_t offset, TxbIndexTag* tag) { FHeldBlocks[offset] = tag; }
  void ReleaseBlock(uint32_t offset) { FHeldBlocks.erase(offset); }
  bool HasUnwrittenBlocks() const { return FDirtyBlocks > 0; }
  // Counts the writes through this object (and cache invalidations): a page read when the count
  // was the same still holds what the file holds, as long as PagesStable.
  uint64_t WriteCount() const { return FWriteCount; }
  // True while no other program can change the file (it is open exclusively).
  bool PagesStable() const { return FFile != nullptr && !FFile->Shared(); }

  const std::string& FileName() const { return FFileName; }
  TxbFile* File() const { return FFile.get(); }
  TxbFoxFile* Table() const { return FTable; }
  // The scope the key and FOR expressions compile with; created for the table on first use
  // (a TxbIndexScope, below).
  TxbExpUserLink* Scope();
  void SetScope(TxbExpUserLink* scope) { FScope = scope; }
  void SetCipherKeys(const std::string& readKey, const std::string& writeKey);
  const std::string& ReadKey() const { return FReadKey; }
  bool RecnoOrdered() const { return FRecnoOrdered; }
  bool ExactSeek() const { return FExactSeek; }
  void SetExactSeek(bool exact) { FExactSeek = exact; }
  bool OemText() const { return FOemText; }
  uint8_t LockScheme() const { return FLockScheme; }
  int64_t LockOffset() const { return FLockOffset; }
  int64_t LockLength() const { return FLockLength; }
  TxbIndexKind Kind() const { return FKind; }
  int64_t NextFreePage() const { return FNextFreePage; }

 protected:
  // The format's part of Reindex: empties FFile and builds every tag into it.
  virtual void RebuildTags();

  std::vector<std::unique_ptr<TxbIndexTag>> FTags;
  std::unique_ptr<TxbFile> FFile;
  std::string FFileName;
  TxbFoxFile* FTable;
  bool FRecnoOrdered = false;
  int64_t FNextFreePage = -1;
  bool FExactSeek = false;
  bool FOemText = false;
  TxbIndexKind FKind = TxbIndexKind::Other;

 private:
  TxbExpUserLink* FScope = nullptr;
  std::unique_ptr<TxbExpUserLink> FOwnScope;
  std::string FReadKey;
  std::string FWriteKey;
  uint8_t FLockScheme = 0;
  int64_t FLockOffset = 0x7FFFFFFD;
  int64_t FLockLength = 1;
  int FLockAttempts = 100;
  int FLockIntervalMs = 50;
  std::vector<uint8_t> FCipherBuffer;
  static constexpr uint32_t kEmptySlot = 1;  // never a block offset
  struct TxbCachedBlock {
    uint32_t Offset = kEmptySlot;
    bool Dirty = false;  // written here, not yet to the file
    uint8_t Bytes[512];
  };
  std::vector<TxbCachedBlock> FCache;
  size_t FDirtyBlocks = 0;
  std::unordered_map<uint32_t, TxbIndexTag*> FHeldBlocks;
  // Has the tags write the held pages among the blocks of count bytes at offset.
  void SettleHeldBlocks(uint32_t offset, int count);
  bool CacheUsable(uint32_t offset, int count);
  // Whether count bytes at offset are several whole blocks of an exclusive file.
  bool WholeBlocks(uint32_t offset, int count);
  // Grows the cache to hold the blocks before end; true.
  bool CacheBlocks(int64_t end);
  void WriteBackSlot(TxbCachedBlock& slot);
  void WriteBackTogether(TxbCachedBlock* const* blocks, size_t count);
  void WriteBackFrom(TxbCachedBlock& slot);
  void WritePastCache(uint32_t offset, const uint8_t* buffer, int count);
  std::vector<uint8_t> FBatch;  // blocks written back together
  void WriteBackRange(uint32_t offset, int count);
  void WriteRaw(uint32_t offset, const uint8_t* buffer, int count);
  uint64_t FWriteCount = 0;
  bool ReadRaw(uint32_t offset, uint8_t* buffer, int count);
};

// The expression scope of a table as index keys need it: the table's fields and functions, and
// the long field names of Visual FoxPro tables in a database container. Such tables store the
// first 10 characters of a long name in the DBF (the container holds the long one), and their
// index keys use the long name: a name not found is looked up by its first 10 characters.
std::unique_ptr<TxbExpUserLink> MakeIndexScope(TxbFoxFile& table);

}  // namespace orvane
