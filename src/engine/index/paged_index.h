#pragma once
// What the Clipper (.NTX), dBase III (.NDX) and dBase IV (.MDX) index files share on top of the
// index framework (their layouts are in ntx_index.h, ndx_index.h and mdx_index.h):
//
// TxbPagedIndexFile: a file whose header could not be read is kept with HeaderErrors (Opened()
// false, the reason in HeaderErrorText) and the table handler refuses it; pages are read and
// written in whole 512-byte blocks through ReadBlock/WriteBlock, so encryption and the block
// cache work on them as on compact index pages; Flush writes what changed. Opening never
// writes the table, except that a file that is the table's production index sets the table's
// production-index flag when the table is writable and lacks it.
//
// TxbPagedIndexTag: what the three tag classes share.
//   - Key type: found by evaluating the key on the table's current record: text and logical
//     values give 'C', numbers 'N', dates 'D'; a key that cannot be evaluated counts as 'C'.
//   - Open bound: these formats store no key for the rightmost child of an interior page. In
//     the framework's view that child's entry carries the key of the entry above the page
//     (formats that repeat the highest key of a child in its parent), or, where there is none
//     (the pages on the right edge of the tree), the open bound: for text keys a raw cell of
//     key length + 1 bytes 0xFF (a raw cell of no bytes for a descending tag), for numbers and
//     dates +infinity (-infinity descending). IsOpenBound tells the tag checker.
//   - The place of a page: the entry of the parent page that leads to it, and whether it is on
//     the right edge of the tree (the last child of the last child ... of the root).
//   - Build input: every record's key, evaluated and normalized, with the FOR condition
//     applied, is handed to the format's sort in physical order (deleted records included).
//
// Damage: a page that cannot be read or decoded raises ExbTableError code 2112 ("Index file
// <name> is damaged: page <offset>: <what>"), as compact index pages do.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"

namespace orvane {

class TxbSort;

inline constexpr int kIndexBlockSize = 512;
inline constexpr size_t kBuildPiece = 256 * 1024;

class TxbPagedIndexFile : public TxbIndexFile {
 public:
  bool HeaderErrors() const { return FHeaderErrors; }
  bool Opened() const { return FFile != nullptr && !FHeaderErrors; }
  const std::string& HeaderErrorText() const { return FHeaderErrorText; }
  // Marks the file unusable with the reason (the first one is kept).
  void SetHeaderError(const std::string& text);
  // Whether count bytes at offset lie inside the file (its size is measured again once before
  // the answer is no).
  bool InFile(uint64_t offset, int count);
  // The file size as last seen (grown by this object's writes).
  int64_t KnownSize() const { return FKnownSize; }
  void WriteBlock(uint32_t offset, const uint8_t* buffer, int count) override;
  // count bytes at offset, read or written in 512-byte pieces (the last may be shorter). False
  // when they cannot be read whole.
  bool ReadBytes(uint32_t offset, uint8_t* buffer, int count);
  void WriteBytes(uint32_t offset, const uint8_t* buffer, int count);
  // Writes every tag's changed pages and header, and the format's own header.
  virtual void Flush();
  // While a build writes its pages one after the other, WriteBytes collects them and writes
  // them in pieces of up to kBuildPiece bytes (one system call each); EndBuildWrites writes the
  // rest (keep = false drops it, after a failed build). Nothing may read the file meanwhile.
  void BeginBuildWrites();
  void EndBuildWrites(bool keep);

 protected:
  TxbPagedIndexFile(TxbFoxFile* table, TxbIndexKind kind, const std::string& password);
  // OpenIndexFileObject, then remembers the file's size.
  void OpenFile(const std::string& name, bool create, bool shared, bool readWrite,
                const std::string& defaultExt);
  // Sets the table's production-index flag when the table is writable, lacks it and has this
  // file's base name.
  void TellTable();
  // Cuts the file to size bytes and forgets cached blocks beyond it.
  void TruncateTo(int64_t size);
  // Releases every tag's tree (writing what changed) and clears the header errors.
  void ReleaseTags();

  int64_t FKnownSize = 0;

 private:
  void WritePiece();

  bool FHeaderErrors = false;
  std::string FHeaderErrorText;
  bool FBuildWrites = false;
  uint32_t FPieceStart = 0;
  std::vector<uint8_t> FPiece;
};

// Collects the writes of a build for the life of the object (BeginBuildWrites); Finish writes
// them, and an object left without Finish (an error ended the build) drops them.
class TxbBuildWrites {
 public:
  explicit TxbBuildWrites(TxbPagedIndexFile& file) : FFile(file) { file.BeginBuildWrites(); }
  ~TxbBuildWrites() {
    if (!FFinished) FFile.EndBuildWrites(false);
  }
  TxbBuildWrites(const TxbBuildWrites&) = delete;
  TxbBuildWrites& operator=(const TxbBuildWrites&) = delete;
  void Finish() {
    FFinished = true;
    FFile.EndBuildWrites(true);
  }

 private:
  TxbPagedIndexFile& FFile;
  bool FFinished = false;
};

// Clipper and dBase keys name fields through aliases ("FIELD->LAST", "CUSTOMER->NAME"); they
// refer to the indexed table, and the expression language has no aliases: the text without
// every "name->" outside string literals.
std::string ExpressionWithoutAliases(const std::string& text);

// Holds the whole-file lock of the index file for a zap or reindex; raises "Error <code> in
// Lock of <file>" when it cannot be had.
class TxbIndexFileLock {
 public:
  explicit TxbIndexFileLock(TxbFile& file);
  ~TxbIndexFileLock();
  TxbIndexFileLock(const TxbIndexFileLock&) = delete;
  TxbIndexFileLock& operator=(const TxbIndexFileLock&) = delete;

 private:
  TxbFile& FFile;
};

class TxbPagedIndexTag : public TxbIndexTag {
 public:
  // The key and FOR expressions compile without their aliases (KeyWithoutAliases); the
  // stored texts stay as they are.
  void CompileKey() override;
  void CompileFor() override;
  bool IsOpenBound(const TxbIndexKeyData& entry) const override;
  // A page reads by the entry above it (its last entry is that entry's key), and it has one
  // entry above it in the tree: while the file does not change, an interior page read once
  // reads the same again, and may be kept.
  bool ReusesInteriorPages() const override { return true; }
  // A multiple of the page size, after the header, inside the file.
  bool ValidPageOffset(uint32_t offset) const override;

  int Capacity() const { return FCapacity; }
  int ItemSize() const { return FItemSize; }
  int PageSize() const { return FPageSize; }
  int KeyDecimals() const { return FKeyDecimals; }

 protected:
  TxbPagedIndexTag(TxbPagedIndexFile& file, uint8_t kind, int pageSize, uint32_t firstPage);

  // Evaluates the key on the table's current record into probe and answers its key type.
  char ProbeKeyType(TxbIndexKeyData& probe);
  // Whether keys of types 'N' and 'D' are held as doubles (their open bound is then a number);
  // formats that store them as text answer false.
  virtual bool KeysAreNumbers() const { return true; }
  // Makes entry the open bound of this tag (see the header comment).
  void MakeOpenBound(TxbIndexKeyData& entry) const;
  // The entry of the parent page that leads to page: the parent's current entry while pages
  // are read; nullptr for the root.
  static const TxbIndexKeyData* EntryAbove(const TxbIndexKey& page);
  // Whether page is on the right edge of the tree: while reading, by the positions of the
  // pages above; while writing, by the links of their last entries.
  static bool RightEdgeWhileReading(const TxbIndexKey& page);
  static bool RightEdgeByLinks(const TxbIndexKey& page);
  // Text keys: the value as text (logical values "T" or "F"), trailing blanks dropped when
  // asked, cut to the key length.
  void NormalizeText(TxbIndexKeyData& cell, bool trimTrailing) const;
  // The value of a numeric or date key cell: numbers as they are (text read as a number),
  // dates as Julian day numbers (text read as a date), no date as emptyDate.
  double KeyNumber(const TxbIndexKeyData& cell, double emptyDate) const;
  // Hands the key of every record (physical order, FOR condition applied) to sort.
  void FeedSort(TxbSort& sort);
  // The key and FOR texts as stored in the file and back (OEM when the table's text is).
  std::string ExpressionFromFile(const std::string& text) const;
  std::string ExpressionToFile(const std::string& text) const;
  // Raises the damage error for the page at offset.
  [[noreturn]] void Damaged(uint32_t offset, const std::string& what) const;

  TxbPagedIndexFile& FPagedFile;
  int FPageSize;
  uint32_t FFirstPage;  // the lowest offset a page of the tag can have
  int FCapacity = 0;
  int FItemSize = 0;
  int FKeyDecimals = 0;
};

}  // namespace orvane
