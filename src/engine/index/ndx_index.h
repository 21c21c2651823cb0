#pragma once
// dBase III single-order index files (.NDX): one tag per file, named after the file's base
// name, always ascending, no FOR condition and no change counter. Pages and the header are
// 512-byte blocks addressed by block number (byte offset = block * 512; the framework's page
// offsets and links are byte offsets).
//
// Header (block 0; integers little-endian):
//   off  size  meaning
//     0     4  root block
//     4     4  next free block (the number of blocks in use)
//     8     4  zero
//    12     2  key length (8 for numeric and date keys)
//    14     2  maximum keys per page (capacity) = 504 div item size
//    16     2  key type: 1 numeric or date, 0 character
//    18     2  item size = key length + 8 rounded up to a multiple of 4 (20 for numeric keys
//              written here, 16 for date keys; dBase III wrote 16 for both, read as it is)
//    20     3  zero
//    23     1  1 = unique
//    24   488  key expression, NUL-terminated (OEM text when the table's text is)
//
// Page (512 bytes): key count n (4), then items of item size bytes from offset 4: left child
// block (4; 0 in leaves), record number (4; 0 in interior pages), key (key length bytes:
// character keys blank-padded, numeric and date keys an 8-byte IEEE double, little-endian;
// dates as Julian day numbers). An interior page with n keys has n + 1 items, the last
// holding only the rightmost child; each of its keys is the highest key below its child. A
// page is a leaf when the child of its first item is 0.
//
// Keys in memory: character keys as text; numeric and date keys as doubles compared as
// numbers, no date as 1e100 so that it sorts after every date. Equal keys are kept in the
// order they were added (a new key goes after its equals). The framework's view of an interior
// page is its n keys plus the rightmost child, whose key is that of the parent's entry for the
// page, or the open bound on the right edge of the tree (paged_index.h).
//
// New blocks come from the end of the file; blocks emptied by deletions are not reused; the
// root keeps its block.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/index/paged_index.h"

namespace orvane {

class TxbNDXFile;

inline constexpr int kNdxPageSize = 512;
// The key of no date in numeric-or-date tags of dBase files.
inline constexpr double kDbaseEmptyDate = 1e100;

class TxbNDXTag : public TxbPagedIndexTag {
 public:
  explicit TxbNDXTag(TxbNDXFile& file);

  void NormalizeKey(TxbIndexKeyData& cell, bool trimTrailing) override;
  // Stores the definition (always ascending, the FOR text ignored), finds key type and length,
  // writes a fresh header and builds the tag (TxbSortNDX).
  void Define(const std::string& tagName, const std::string& keyExpr, bool unique, bool ascending,
              const std::string& forExpr) override;
  bool AddKey(const TxbIndexKeyData& entry) override;
  void ReadPage(uint32_t pageOffset, TxbIndexKey& page) override;
  void WritePage(TxbIndexKey& page) override;
  // Reads and checks the header; a failed check sets the file's header errors.
  void ReadHeader() override;
  void WriteHeader() override;

  // Builds the tree anew from the table (bottom-up), or writes an empty root leaf.
  void Build();
  void WriteEmptyRoot();
  void SetTagName(const std::string& name) { FTagName = name; }
  void MarkHeaderDirty() { FHeaderDirty = true; }
  // Stores a key in its page form (keyLength bytes).
  void StoredKey(const TxbIndexKeyData& entry, uint8_t* out) const;
  TxbNDXFile& NdxFile() const { return FNdxFile; }

 private:
  void Encode(const TxbIndexKey& page, int from, int end, uint8_t* out) const;
  void SplitOffLeft(TxbIndexKey& page, int from, int end);

  TxbNDXFile& FNdxFile;
};

class TxbNDXFile : public TxbPagedIndexFile {
 public:
  // Opens name (default extension .NDX) for table; with create the file is written anew by
  // CreateTag. A missing file without create leaves File() nullptr; a header that fails its
  // checks leaves Opened() false with the reason.
  TxbNDXFile(TxbFoxFile* table, bool create, bool shared, bool readWrite, const std::string& name,
             const std::string& password = std::string());
  ~TxbNDXFile() override;

  // (Re)defines the file's only tag, named after the file; kind, collation, ascending and the
  // FOR expression are ignored.
  int CreateTag(const std::string& tagName, const std::string& keyExpr, int kind, int collation,
                bool unique, bool ascending, const std::string& forExpr) override;
  uint32_t AllocatePage() override;
  void ResetAllocation() override;
  // Builds the tag again from block 1 on (whole file locked).
  void RebuildTags() override;
  // Empties the tag: the file becomes the header and one empty root block (1024 bytes).
  void Zap();

  TxbNDXTag* Tag() const { return static_cast<TxbNDXTag*>(TagByIndex(0)); }
  std::string BaseTagName() const;
};

}  // namespace orvane
