#pragma once
// TxbSort: the in-memory sort that feeds the bottom-up build of an index tag.
//
// A build reads every record once, hands each key with its record number to AddKey, and then
// takes the keys back in order with NextKey. Keys go into a radix tree (trie) of key bytes held
// in at most 32 node blocks of 4096 nodes (a node: child, next sibling or packed bytes, flags,
// key byte); when that memory is full the trie is written out as a sorted run, prefix-compressed in
// 16384-byte pages (TxbPageCollection), and retrieval merges all runs. No temporary file is used.
//
// Sort string of one key (what the trie and the runs hold):
//   kind   end mark  bytes
//   text      32     the text, trailing blanks dropped, NUL-padded to MaxKeyLength, then one
//                    byte with the text's length
//   raw       16     the bytes NUL-padded to MaxKeyLength, then one byte with their length
//   floating  48     the 8-byte double made order-preserving (negative: every byte inverted;
//                    otherwise the sign bit set), most significant byte first
//   date      64     the 4-byte day number with its sign bit flipped, most significant first
// followed by the record number, 4 bytes, most significant first. Padding and the length byte
// make plain byte order of the strings equal the key order of the index (a key that is a proper
// prefix of another sorts first) whatever bytes a key holds and however large the record
// number; the record number makes equal keys distinct and brings them out in record order.
// All keys of one sort must be of one kind.
//
// Run record: end mark (1 byte; 0 ends the page), total length of the sort string (1 byte),
// number n of bytes new against the previous string (1 byte), then those n last bytes. A record
// that would not fit in the page starts the next one.
//
// Two threads: with SortThreads() above 1, AddKey only encodes each key and collects it in a
// batch; full batches go into the trie (and the runs it writes) on a background worker while
// the caller reads on, and retrieval merges the runs into batches on the worker while the
// caller writes pages from the batch before. Keys enter the trie in the same order either way,
// so the runs, the merged order and every page written from it are the same as with one
// thread. A sort too small to fill one batch never starts the worker.
//
// States: accepting keys -> retrieving (from the first NextKey on; AddKey then raises). Errors
// are ExbTableError: "Sort key length greater than 240 bytes" (Create with a longer maximum, or a
// key longer than MaxKeyLength), "Cannot add sort keys after beginning retrieval", "Variant type
// cannot be sorted" (kinds other than text, floating, date and raw, or a second kind). After an
// error the sort is as it was; the caller abandons the build.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/variant.h"
#include "engine/index/sort_worker.h"

namespace orvane {

inline constexpr int kMaxSortKeyLength = 240;

// Threads every sort created afterwards may use (1 or 2; default 2); process-wide, for the
// builds and for tests that compare the files the two ways write.
void SetSortThreads(int threads);
int SortThreads();

class TxbSort;

// One sorted run: a sequence of prefix-compressed records in 16384-byte pages.
class TxbPageCollection {
 public:
  static constexpr int kPageSize = 16384;

  TxbPageCollection() = default;
  TxbPageCollection(const TxbPageCollection&) = delete;
  TxbPageCollection& operator=(const TxbPageCollection&) = delete;

  // Appends one sort string; shared = bytes equal to the previous string's first bytes.
  void Append(uint8_t endMark, const uint8_t* bytes, int length, int shared);
  // Positions the run on its first record (Head/HeadLength/HeadMark); false when empty.
  bool Rewind();
  // Moves to the next record; false (and Exhausted) at the end.
  bool Advance();
  bool Exhausted() const { return FPos < 0; }
  const uint8_t* Head() const { return FHead; }
  int HeadLength() const { return FHeadLength; }
  uint8_t HeadMark() const { return FHeadMark; }
  size_t PageCount() const { return FPages.size(); }

 private:
  bool ReadRecord();

  std::vector<std::unique_ptr<uint8_t[]>> FPages;
  int FWritePos = kPageSize;  // write position in the last page
  int FPage = 0;              // page being read
  int FPos = -1;              // read position in that page; -1 = exhausted
  uint8_t FHead[256] = {};
  int FHeadLength = 0;
  uint8_t FHeadMark = 0;
};

class TxbSort {
 public:
  static constexpr int kNodesPerBlock = 4096;
  static constexpr int kMaxBlocks = 32;

  // weights: nullptr, or 256 bytes; text key bytes then order by (weight, byte). Raises
  // "Sort key length greater than 240 bytes" when maxKeyLength is above 240.
  TxbSort(int maxKeyLength, const uint8_t* weights, bool ascending, bool unique);
  virtual ~TxbSort();
  TxbSort(const TxbSort&) = delete;
  TxbSort& operator=(const TxbSort&) = delete;

  // Adds a key of kind text, floating, date or raw with its record number (see the header).
  void AddKey(const TxbVariant& cell, uint32_t recNo);
  // The next key in order, converted back to its kind, and its record number; false when all
  // keys have been returned (or none was added).
  bool NextKey(TxbVariant& cell, uint32_t& recNo);

  uint32_t KeyCount() const { return FKeyCount; }
  int MaxKeyLength() const { return FMaxKeyLength; }
  bool Ascending() const { return FAscending; }
  bool Unique() const { return FUnique; }
  bool Accepting() const { return FAccepting; }
  // Runs written so far (the trie counts as one more until retrieval starts); puts the keys
  // collected for the worker into the trie first.
  size_t RunCount();

 private:
  struct TxbNode {
    uint32_t Child;
    uint32_t Next;  // next sibling, or up to 4 further key bytes when (Flags & 7) != 0
    uint8_t Flags;  // bits 0-2 further bytes, bits 4-7 end mark
    uint8_t Byte;
  };

  // A node of the last insertion's path: the node holding byte Start of that key, found in the
  // sibling list that *ListHead starts. Keys arrive in table order, which is often key order;
  // the next insertion resumes where its bytes leave the previous key's path, and scans that
  // sibling list from the previous key's node instead of from its head.
  struct TxbPathStep {
    uint32_t* ListHead;
    uint32_t Node;
    int Start;
  };

  static constexpr size_t kBatchBytes = 256 * 1024;

  void InsertKey(const uint8_t* s, int length);
  void InsertBatch(const std::vector<uint8_t>& batch);
  void HandOver();
  void InsertCollected();
  void MergeBatch(std::vector<uint8_t>& out);
  bool NextMerged(const uint8_t*& bytes, int& length, uint8_t& endMark);
  int Encode(const TxbVariant& cell, uint32_t recNo, uint8_t* out, uint8_t& endMark);
  void Decode(const uint8_t* bytes, int length, uint8_t endMark, TxbVariant& cell,
              uint32_t& recNo) const;
  void Insert(const uint8_t* s, int length, uint8_t endMark);
  uint32_t AppendTail(const uint8_t* s, int from, int length, uint32_t next, uint8_t endMark,
                      uint32_t* listHead);
  void Unpack(TxbNode& node);
  void SplitPacked(TxbNode& node, int keep);
  uint32_t NewNode();
  TxbNode& Node(uint32_t id) {
    return FBlocks[(id - 1) / kNodesPerBlock][(id - 1) % kNodesPerBlock];
  }
  bool Before(uint8_t a, uint8_t b, int position) const;
  int CompareStrings(const uint8_t* a, int aLength, const uint8_t* b, int bLength) const;
  void WriteRun();
  void StartRetrieval();
  bool HeapBefore(size_t a, size_t b) const;
  void SiftDown(size_t i);
  bool TakeNext(const uint8_t*& bytes, int& length, uint8_t& endMark);

  int FMaxKeyLength;
  const uint8_t* FWeights;
  bool FAscending;
  bool FUnique;
  uint32_t FKeyCount = 0;
  bool FAccepting = true;
  uint8_t FKind = 0;    // end mark of the first key; 0 before it
  int FTextLength = 0;  // bytes of the sort string that are key bytes (weighted for text)
  std::vector<std::unique_ptr<TxbNode[]>> FBlocks;
  uint32_t FNodeCount = 0;
  TxbNode FRoot{};
  std::vector<std::unique_ptr<TxbPageCollection>> FRuns;
  std::vector<size_t> FHeap;  // run indexes; the head of FHeap[0] comes next
  std::vector<uint8_t> FScratch;
  std::vector<uint8_t> FLastKey;  // sort string without record number of the last key returned
  bool FHaveLast = false;
  std::vector<TxbPathStep> FPath;
  std::vector<uint8_t> FPrevious;  // the last key inserted
  int FPreviousLength = 0;
  int FThreads = 1;              // SortThreads() when the sort was created
  int FStride = 0;               // length of every sort string of this sort
  std::vector<uint8_t> FFill;    // sort strings collected by AddKey for the worker
  std::vector<uint8_t> FBatch;   // the batch the worker inserts, or the merged batch it fills
  std::vector<uint8_t> FMerged;  // merged sort strings NextKey hands out
  size_t FMergedPos = 0;
  bool FMergePiped = false;  // retrieval takes the worker's merged batches
  bool FMergeDone = false;
  // Last: destroyed first, so a job still running finishes before the data it works on goes.
  TxbSortWorker FWorker;
};

}  // namespace orvane
