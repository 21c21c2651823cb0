#pragma once
// Keys and pages of the index B-tree, as the tag holds them in memory.
//
// TxbIndexKeyData: one entry, a value cell (the key in its stored form) plus
//   RecNo  the record number of the key (1-based; in interior entries of formats that order
//          equal keys by record number, that of the highest key below); as a search argument
//          -1 means "any record" and kSearchPastEqual "after every equal key";
//   Link   in a leaf entry the record number, in an interior entry the child page's offset.
//
// TxbIndexKey: one page in memory, its entries in key order. A tag holds the chain of pages
// from its root to the current leaf: each page owns the child page it has descended into and
// knows its parent. Interior entries carry the highest key of their child page. A page may hold
// more entries than fit on disk for a while; the format's page writer splits it when it is
// stored. Position is the index of the current entry (-1 before the first, Count() after the
// last); Dirty pages are written when the tag releases its tree.

#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"

namespace orvane {

class TxbIndexTag;

inline constexpr int32_t kSearchAnyRecord = -1;
inline constexpr int32_t kSearchPastEqual = INT32_MAX;
inline constexpr uint32_t kNoSibling = 0xFFFFFFFF;

class TxbIndexKeyData : public TxbVariant {
 public:
  explicit TxbIndexKeyData(int32_t capacity = 0) : TxbVariant(capacity) {}
  // Copies value, RecNo and Link (keeping this cell's buffer when it is large enough).
  void AssignKey(const TxbIndexKeyData& other) {
    if (other.Kind() == TxbVariantKind::Text && !other.IsEmpty())
      SetText(std::string_view(reinterpret_cast<const char*>(other.Data()),
                               static_cast<size_t>(other.Length())));
    else if (other.Kind() == TxbVariantKind::Raw && !other.IsEmpty())
      SetRaw(other.Data(), other.Length());
    else
      TxbVariant::operator=(other);
    RecNo = other.RecNo;
    Link = other.Link;
  }

  int32_t RecNo = 0;
  uint32_t Link = 0;
};

// Node types: below kLeafNode interior, kLeafNode and above leaf.
inline constexpr uint8_t kInteriorNode = 2;
inline constexpr uint8_t kLeafNode = 3;

class TxbIndexKey {
 public:
  TxbIndexKey(TxbIndexTag& tag, uint32_t pageOffset, TxbIndexKey* parent)
      : Tag(tag), PageOffset(pageOffset), Parent(parent) {}
  TxbIndexKey(const TxbIndexKey&) = delete;
  TxbIndexKey& operator=(const TxbIndexKey&) = delete;

  int Count() const { return static_cast<int>(Entries.size()); }
  bool IsLeaf() const { return NodeType >= kLeafNode; }
  TxbIndexKeyData& Entry(int i) { return Entries[static_cast<size_t>(i)]; }
  const TxbIndexKeyData& Entry(int i) const { return Entries[static_cast<size_t>(i)]; }
  // Index of the entry whose Link is offset, or -1.
  int IndexOfLink(uint32_t offset) const;

  TxbIndexTag& Tag;
  uint32_t PageOffset;  // 0 for a page not yet allocated
  TxbIndexKey* Parent;  // not owned
  std::unique_ptr<TxbIndexKey> Child;
  uint8_t NodeType = kLeafNode;
  int Position = -1;
  bool Dirty = false;
  bool AtFirst = false;
  bool AtLast = false;
  // Sibling links of formats that keep them (kNoSibling: none).
  uint32_t Left = kNoSibling;
  uint32_t Right = kNoSibling;
  // The file's write count when the page was read (index_file.h, WriteCount).
  uint64_t ReadAtWrite = 0;
  // The 512-byte block the entries were decoded from or encoded to, for tags that keep decoded
  // pages (index_tag.h, KeepsDecodedPages); empty when unknown.
  std::vector<uint8_t> Snapshot;
  // A page whose change is held here and written later (index_tag.h, DeferWrite), and the
  // highest record number it is to be encoded with.
  bool Deferred = false;
  uint32_t DeferredHighest = 0;
  // Bytes the entries took when last encoded or measured, the descriptor size of then, and the
  // inserts since: an upper bound of the size without measuring again.
  int MeasuredBytes = -1;
  int MeasuredUnit = 0;
  int InsertsSinceMeasure = 0;
  std::vector<TxbIndexKeyData> Entries;
};

}  // namespace orvane
