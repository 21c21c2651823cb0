#pragma once
// TxbIndexTag: one order of an index file, and the B-tree engine that every format shares.
//
// The tag holds the chain of pages from its root to the current leaf (index_key.h) and moves
// through it, searches, inserts and deletes entries; the formats supply the page and header I/O
// (ReadPage, WritePage, ReadHeader, WriteHeader), key normalization and page allocation.
//
// Owns its root page object (and through it the current path), its key and FOR expressions,
// its range bounds and its current entry. Belongs to its TxbIndexFile.
//
// States: released (no tree) or holding a tree path. Reload starts a path, ReleaseTree ends it
// and writes what changed (dirty pages bottom-up, then the header when dirty). Every change of
// the tree (AddKey, UpdateKey) releases the tree before it returns, so a path that is only
// navigated never holds unwritten pages; the next Position or Sync reloads.
//
// Position codes (also those of the table's GoTo): kPosCurrent -5 (re-read), kPosLast -4,
// kPosFirst -3, kPosPrior -2, kPosNext -1. Position answers the record number of the entry
// reached, or 0 with AtBof/AtEof set. A Reversed tag (a descending CDX tag) runs end to end:
// first and last, prior and next, BOF and EOF are exchanged.
//
// Ranges: RangeLow and RangeHigh bound navigation (either may be empty); RangePrefix 0 lets a
// high bound that is a prefix of a key count as equal (every key starting with it is inside),
// -1 counts it as lower.
//
// Damage: page offsets, key counts and the depth of the tree (kMaxTreeDepth) are checked; a
// damaged page raises ExbTableError (code 2112) naming the file and the page, never a crash
// or an endless walk. A walk through the whole tag by Position is checked as it goes
// (TxbOrderWalk: record numbers in range and met once, as many entries as records) and raises
// the same error naming the tag.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/index/index_key.h"
#include "engine/index/order_walk.h"

namespace orvane {

class TxbIndexFile;
class TxbExpHandler;

inline constexpr int kMaxTreeDepth = 64;
inline constexpr size_t kIndexBlockBytes = 512;

class TxbIndexTag {
 public:
  explicit TxbIndexTag(TxbIndexFile& file);
  virtual ~TxbIndexTag();
  TxbIndexTag(const TxbIndexTag&) = delete;
  TxbIndexTag& operator=(const TxbIndexTag&) = delete;

  // --- format operations
  // Converts a value to the stored key form (in place); trimTrailing drops trailing blanks.
  virtual void NormalizeKey(TxbIndexKeyData& cell, bool trimTrailing);
  // Stores and compiles the definition and lets the format build the tag.
  virtual void Define(const std::string& tagName, const std::string& keyExpr, bool unique,
                      bool ascending, const std::string& forExpr);
  // Inserts the entry (value and record number) at its place; false for a duplicate in a
  // unique tag or when there is no root.
  virtual bool AddKey(const TxbIndexKeyData& entry);
  virtual uint32_t RootPageOffset() const { return FRootPage; }
  virtual void ReadPage(uint32_t pageOffset, TxbIndexKey& page);
  virtual void WritePage(TxbIndexKey& page);
  virtual void ReadHeader();
  virtual void WriteHeader();
  // Compiles KeyExpr with the file's scope. A key that does not compile is replaced by the
  // constant -777 (KeyFallback) so the tag still reads in stored order, except for dBase IV
  // tables, where the failure is reported (code 10001).
  virtual void CompileKey();
  // Compiles ForExpr. One that does not compile is handled as a key is (ForFallback: the tag
  // reads in stored order, is no longer maintained and its checker reports it; dBase IV
  // tables report the failure).
  virtual void CompileFor();
  // The key of the table's current record; false when there is no key expression.
  virtual bool EvaluateKey(TxbIndexKeyData& cell);
  // True only when the FOR condition gives a Boolean true on the current record.
  virtual bool EvaluateFor();
  // Unlinks a page that was emptied and dropped from its parent from its siblings (formats
  // that keep sibling links); nothing here.
  virtual void UnlinkPage(TxbIndexKey& page);
  // Whether offset can be a page of this tag (formats check alignment and the file size).
  virtual bool ValidPageOffset(uint32_t offset) const;
  // Whether keys made here for records equal what the tag's writer stored: false when the key
  // expression fell back to a constant, and for the key forms a format reads but cannot make.
  // Such a tag reads in its stored order but is neither maintained nor checked record by record.
  virtual bool KeysEvaluable() const {
    return FKeyHandler != nullptr && !FKeyFallback && !FForFallback;
  }
  // Whether interior pages released unchanged may be used again without reading them, while
  // the file cannot change behind this object (PagesStable). Formats whose every write goes
  // through WriteBlock may say yes; false here.
  virtual bool ReusesInteriorPages() const { return false; }
  // Whether pages are single 512-byte blocks whose decoded form may be kept after release, for
  // the next path, while the file cannot change behind this object (PagesStable). Such a page
  // is used again only when its block still holds the bytes it was decoded from or encoded to,
  // whoever wrote the file since; false here.
  virtual bool KeepsDecodedPages() const { return false; }
  // For tags that keep decoded pages: whether a changed page can be written later, as it is
  // (it fits its block, so writing it will not split it). The format records in the page what
  // it needs then (Deferred...). Such a page stays decoded and is encoded when its block is
  // read or written by anyone else, when the file writes its blocks back, or when the tag goes.
  virtual bool DeferWrite(TxbIndexKey& page);
  // Encodes and writes the held page at offset (none: nothing); every held page.
  void WriteDeferred(uint32_t offset);
  void WriteAllDeferred();
  // For the tag checker: whether pages carry sibling links (Left/Right), and the format's own
  // rules of a page read at offset (appended to problems as sentences).
  virtual bool HasSiblingLinks() const { return false; }
  // Whether the entries' record numbers are records of the table (a CDX tag directory lists
  // tag headers instead); only such tags have their walks checked.
  virtual bool ListsRecords() const { return true; }
  // Whether an interior entry is the format's open bound: the last entry of an interior page
  // whose format stores no key for its rightmost child stands above (below, descending) every
  // key instead of carrying the child's highest key. None here.
  virtual bool IsOpenBound(const TxbIndexKeyData&) const { return false; }
  virtual void CheckPageFormat(uint32_t offset, const TxbIndexKey& page, bool isRoot,
                               std::vector<std::string>& problems);

  // --- navigation and search
  // Finds the entry (normalized here; entry.RecNo: the record, or kSearchAnyRecord). Answers
  // its record number, or 0 (AtEof set when the search ran past the end or the range; the tag
  // then stands on the next greater entry when there is one).
  int32_t Seek(const TxbIndexKeyData& entry);
  // Seek as with ExactSeek on and without the range (a key that merely starts with the search
  // key is not found).
  int32_t SeekExact(const TxbIndexKeyData& entry);
  // Seek on a fresh tree, leaving the tag's own path and Current as they were.
  int32_t SeekTag(const TxbIndexKeyData& entry);
  int32_t Position(int code);
  // Repositions on recNo when Current holds another record; answers Current's record number.
  int32_t Sync(int32_t recNo);
  // Maintains the tag after the table wrote record recNo (isNew for an append), comparing the
  // key of the record as last read (OldRecord) with the key of the record written.
  bool UpdateKey(int32_t recNo, bool isNew);
  // Sets the bounds (text, empty = none); false when they equal the old ones. Positions on the
  // first entry in range.
  bool SetRange(const TxbVariant* low, const TxbVariant* high, bool lowInclusive, bool prefix,
                bool highFlag);
  bool HasRange() const { return !FRangeLow.IsEmpty() || !FRangeHigh.IsEmpty(); }
  // Writes what changed and frees the tree; Current's record number becomes 0.
  void ReleaseTree();
  // mode 2: a fresh root only; 1: positioned on the table's current record (else first);
  // 0: positioned on the first entry.
  void Reload(int mode);
  std::string KeyExprText() const { return FKeyExpr; }
  // Removes the current entry (after Seek or Position) and writes the change.
  void DeleteCurrentKey();

  // --- state
  TxbIndexFile& IndexFile() const { return FIndexFile; }
  uint8_t TagKind() const { return FTagKind; }
  const std::string& TagName() const { return FTagName; }
  const std::string& KeyExpr() const { return FKeyExpr; }
  const std::string& ForExpr() const { return FForExpr; }
  int KeyLength() const { return FKeyLength; }
  char KeyType() const { return FKeyType; }
  uint32_t HeaderOffset() const { return FHeaderOffset; }
  bool Unique() const { return FUnique; }
  bool HasFor() const { return FHasFor; }
  bool Ascending() const { return FAscending; }
  bool Descending() const { return FDescending; }
  bool Reversed() const { return FReversed; }
  bool KeyFallback() const { return FKeyFallback; }
  bool ForFallback() const { return FForFallback; }
  const TxbIndexKeyData& Current() const { return FCurrent; }
  bool AtBof() const { return FAtBof; }
  bool AtEof() const { return FAtEof; }
  bool Changed() const { return FChanged; }
  bool Busy() const { return FBusy; }
  const TxbIndexKeyData& RangeLow() const { return FRangeLow; }
  const TxbIndexKeyData& RangeHigh() const { return FRangeHigh; }
  TxbIndexKey* Root() const { return FRoot.get(); }
  TxbExpHandler* KeyHandler() const { return FKeyHandler.get(); }
  TxbExpHandler* ForHandler() const { return FForHandler.get(); }

 protected:
  // Loads a page object for offset (checked) below parent; depth counts from the root (0).
  std::unique_ptr<TxbIndexKey> LoadPage(uint32_t offset, TxbIndexKey* parent, int depth);
  // Adds a separator for a page split off to the left of page (at newOffset, holding keys up
  // to and including `last`) to page's parent, creating a new root first when page has none.
  void AddSeparator(TxbIndexKey& page, const TxbIndexKeyData& last, uint32_t newOffset);
  // Makes a new root above page (which must have no parent): the root keeps page's offset,
  // page moves to a fresh page.
  void NewRootAbove(TxbIndexKey& page);
  // Ordering of a search key against a stored entry, as the search uses it.
  int CompareEntry(const TxbIndexKeyData& key, const TxbIndexKeyData& entry, int32_t recNo,
                   int prefixResult, bool leaf) const;
  // The key of the table's record as last read or written (OldRecord).
  bool EvaluateOldKey(TxbIndexKeyData& cell);
  // Whether WritePage is writing a held page: the format then encodes it with what DeferWrite
  // recorded instead of its place on a path.
  bool WritingHeld(const TxbIndexKey& page) const { return FWritingDeferred == &page; }
  // The page held with unwritten changes at offset, or nullptr.
  TxbIndexKey* HeldPage(uint32_t offset) const {
    auto held = FDeferred.find(offset);
    return held == FDeferred.end() ? nullptr : held->second;
  }

  TxbIndexFile& FIndexFile;
  uint8_t FTagKind = 6;
  std::string FTagName;
  std::string FKeyExpr;
  std::string FForExpr;
  int FKeyLength = 0;
  char FKeyType = 'C';
  TxbIndexKeyData FRangeLow;
  TxbIndexKeyData FRangeHigh;
  int FRangePrefix = -1;
  bool FRangeLowInclusive = true;
  bool FRangeHighFlag = false;
  uint32_t FHeaderOffset = 0;
  uint32_t FRootPage = 0;
  std::unique_ptr<TxbIndexKey> FRoot;
  bool FHeaderDirty = false;
  bool FAscending = true;
  bool FUnique = false;
  bool FHasFor = false;
  TxbIndexKeyData FCurrent;
  bool FAtBof = false;
  bool FAtEof = false;
  bool FChanged = false;
  bool FDescending = false;
  bool FReversed = false;
  bool FBusy = false;
  bool FKeyFallback = false;
  bool FForFallback = false;
  std::unique_ptr<TxbExpHandler> FKeyHandler;
  std::unique_ptr<TxbExpHandler> FForHandler;

 private:
  TxbIndexKey* FWritingDeferred = nullptr;
  TxbOrderWalk FWalk;
  // Position without the walk's checks.
  int32_t Move(int code);
  TxbIndexKey* Leaf() const;
  int Depth(const TxbIndexKey* page) const;
  TxbIndexKey* ChildFor(TxbIndexKey& page, uint32_t offset);
  int Find(int32_t recNo, const TxbIndexKeyData& key, int prefixResult);
  bool DescendFirst(TxbIndexKey* page);
  bool DescendLast(TxbIndexKey* page);
  bool GoNext();
  bool GoPrior();
  bool GoCurrent();
  int Fetch();
  bool RangeKeepsMoving(int direction);
  bool SeekInRange(bool useRange);
  int32_t SeekWith(const TxbIndexKeyData& entry, int prefixResult, bool useRange);
  void Insert(const TxbIndexKeyData& entry);
  void DeleteCurrent();
  void RemoveFromParent(TxbIndexKey& page);
  void SetSeparator(TxbIndexKey& page);
  void StoreChain(TxbIndexKey* deepest);
  void Store(TxbIndexKey& page);
  void NormalizeBound(const TxbVariant* bound, TxbIndexKeyData& out);
  // Keeps freed page objects (and their entries' buffers) for the next loads: a seek reads
  // several pages and would otherwise allocate every entry anew.
  void RecycleTree(std::unique_ptr<TxbIndexKey> page);

  std::vector<std::unique_ptr<TxbIndexKey>> FPagePool;
  // Interior pages released unchanged, by offset, while the file cannot change behind this
  // object (PagesStable): the next path reuses them without decoding them again.
  std::unordered_map<uint32_t, std::unique_ptr<TxbIndexKey>> FInteriorPages;
  // Pages released while KeepsDecodedPages, by offset, each with the block bytes it stands for.
  std::unordered_map<uint32_t, std::unique_ptr<TxbIndexKey>> FDecodedPages;
  // Pages held with unwritten changes (in FDecodedPages or on a path), by offset.
  std::unordered_map<uint32_t, TxbIndexKey*> FDeferred;
  void HoldPage(TxbIndexKey& page);
  void ForgetHeldPage(TxbIndexKey& page);
  // Takes a page kept in FDecodedPages when its block is unchanged; nullptr otherwise.
  std::unique_ptr<TxbIndexKey> TakeDecodedPage(uint32_t offset, TxbIndexKey* parent);
  // Records the block bytes page now stands for (after reading or writing it).
  void SnapshotPage(TxbIndexKey& page);
  TxbIndexKeyData FSearch;  // the normalized key of the running seek
};

}  // namespace orvane
