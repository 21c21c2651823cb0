#pragma once
// dBase IV multiple index files (.MDX): a file header with a table of up to 47 tags, and per
// tag a header page and a tree of pages. Positions are 512-byte block numbers (byte offset =
// block * 512; the framework's page offsets and links are byte offsets); a page is PageSize
// bytes (the header's page size, 1024) = BlocksPerPage blocks. Integers are little-endian.
//
// File header (2 pages = 2048 bytes at block 0):
//   off  size  meaning
//     0     1  version: 2
//     1     3  date of the last change: year mod 100, month, day
//     4    16  table base name, upper case, at most 8 characters, NUL-padded
//    20     2  blocks per page (2)
//    22     2  page size in bytes (1024)
//    24     1  production flag: 1 when the file has its table's base name, else 0
//    25     1  maximum tags: 48 (slot 0 of the tag table is not a tag)
//    26     2  tag table slot length: 32
//    28     2  number of tags
//    30     2  zero
//    32     4  next free block
//    36     8  zero
//    44     3  creation date: year mod 100, month, day
//    47   465  zero
//   512    32  slot 0 of the tag table (byte 17: the slot of the first tag)
//   544 + 32 * i  32  slot i + 1: the i-th tag
//
// Tag table slot: 0 (4) tag header block; 4 (11) tag name, NUL-terminated (OEM text when the
// table's text is); 15 (1) key format (as in the tag header); 16 (1) zero; 17 (1) the next
// tag's slot, 0 for the last (dBase keeps the names in a tree threaded through bytes 16 to 18;
// a list in name order is such a tree); 18 (1) the previous slot; 19 (1) 2; 20 (1) key type.
// Tags are held in the table in case-insensitive name order.
//
// Tag header (one page at the tag's header block):
//     0     4  root page block
//     8     1  key format: 16, + 64 unique, + 8 descending
//     9     1  key type: 'C', 'N' or 'D' ('F' read as 'N')
//    12     2  key length
//    14     2  maximum keys per page (capacity) = (page size - 8) div item size - 1 (dBase
//              itself allows one more, read as it is)
//    18     2  item size = key length + 4 rounded up to a multiple of 4
//    23     1  64 when unique (read as: not 0 = unique)
//    24   221  key expression, NUL-terminated (OEM text when the table's text is)
//   245     1  1 when there is a FOR condition
//   246     1  1
//   248     4  first page allocated for the tag
//   252     4  last page allocated for the tag
//   762   262  FOR expression, NUL-terminated (OEM text when the table's text is)
// The other bytes are written as 0 and not read.
//
// Page (PageSize bytes): key count n (4); the block of the page allocated before it for the
// same tag (4; kept as read); items of item size bytes from offset 8: child block (interior)
// or record number (leaf) (4), key (key length bytes: character keys blank-padded, date keys
// the 8-byte double of the Julian day number, numeric keys 12 bytes of packed decimal). An
// interior page has n + 1 items, the last holding only the rightmost child, and each of its
// keys is the highest key below its child. A page is a leaf when the pointer of item n (just
// after the last key) is 0.
//
// Numeric keys (12 bytes, MdxNumberKey): the value rounded to 15 significant digits, as
// 0.d1d2d3... * 10^e; byte 0 = e + 52; bytes 2 to 11 the digits, two per byte, first digit in
// the high nibble; byte 1 = (2 * the number of digit bytes up to the last that is not zero) * 4
// + 1, + 128 when negative. Zero has e = 0 and no digit bytes; values beyond 10^15 are stored
// as fifteen nines with e = 15.
//
// Keys in memory: character keys as text; numeric keys as doubles taken through the packed
// form (they compare at 15 digits); date keys as day numbers, no date as 1e100 (after every
// date). Equal keys are kept in the order they were added. The framework's view of an interior
// page is its n keys plus the rightmost child, whose key is that of the parent's entry for the
// page, or the open bound on the right edge of the tree (paged_index.h). A descending tag
// stores its keys in descending order.
//
// New pages come from the end of the file; pages of dropped tags and pages emptied by
// deletions are not reused until a reindex, which writes the file anew.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/index/paged_index.h"

namespace orvane {

class TxbMDXFile;

inline constexpr int kMdxBlocksPerPage = 2;
inline constexpr int kMdxPageSize = 1024;
inline constexpr int kMdxHeaderSize = 2048;
inline constexpr int kMdxMaxTags = 47;
inline constexpr int kMdxNumberLength = 12;

// The packed-decimal key of a number (12 bytes at out) and back.
void MdxNumberKey(double value, uint8_t* out);
double MdxNumberValue(const uint8_t* key);

class TxbMDXTag : public TxbPagedIndexTag {
 public:
  TxbMDXTag(TxbMDXFile& file, uint32_t headerOffset);

  void NormalizeKey(TxbIndexKeyData& cell, bool trimTrailing) override;
  // Stores the definition, finds key type and length, writes a fresh header page and builds
  // the tag (TxbSortMDX).
  void Define(const std::string& tagName, const std::string& keyExpr, bool unique, bool ascending,
              const std::string& forExpr) override;
  bool AddKey(const TxbIndexKeyData& entry) override;
  void ReadPage(uint32_t pageOffset, TxbIndexKey& page) override;
  void WritePage(TxbIndexKey& page) override;
  // Reads and checks the tag header; a failed check sets the file's header errors.
  void ReadHeader() override;
  void WriteHeader() override;
  // A multiple of 512 after the file header with a whole page inside the file.
  bool ValidPageOffset(uint32_t offset) const override;

  // Builds the tree anew from the table (bottom-up), or writes an empty root leaf.
  void Build();
  void WriteEmptyRoot();
  // Writes page (PageSize bytes) at offset, a page new to the tag: its second field gets the
  // tag's last page, and it becomes the last page (and the first when there was none).
  void WriteNewPage(uint32_t offset, uint8_t* page);
  void SetTagName(const std::string& name) { FTagName = name; }
  void SetHeaderOffset(uint32_t offset) { FHeaderOffset = offset; }
  void SetKeyTypeFromTable(char type) { FKeyType = type; }
  // Stores a key in its page form (key length bytes).
  void StoredKey(const TxbIndexKeyData& entry, uint8_t* out) const;
  uint8_t KeyFormat() const;
  uint32_t FirstPage() const { return FFirstPageBlock; }
  uint32_t LastPage() const { return FLastPageBlock; }
  TxbMDXFile& MdxFile() const { return FMdxFile; }

 private:
  void Encode(const TxbIndexKey& page, int from, int end, uint8_t* out) const;
  void SplitOffLeft(TxbIndexKey& page, int from, int end);

  TxbMDXFile& FMdxFile;
  uint32_t FFirstPageBlock = 0;
  uint32_t FLastPageBlock = 0;
  std::vector<uint8_t> FPageBuffer;
};

class TxbMDXFile : public TxbPagedIndexFile {
 public:
  // Opens name (default extension .MDX) for table. An existing file that holds a header is
  // read with its tags; with create a missing or empty file gets a new header with no tag.
  // A missing file without create leaves File() nullptr; a header that fails its checks leaves
  // Opened() false with the reason.
  TxbMDXFile(TxbFoxFile* table, bool create, bool shared, bool readWrite, const std::string& name,
             const std::string& password = std::string());
  ~TxbMDXFile() override;

  // Adds (or replaces) the tag tagName (10 characters at most, upper case) and builds it; kind
  // and collation are ignored. More than 47 tags raise "Too many tags".
  int CreateTag(const std::string& tagName, const std::string& keyExpr, int kind, int collation,
                bool unique, bool ascending, const std::string& forExpr) override;
  // Drops the tag from the tag table; the file is reindexed (emptied) when none is left.
  bool DeleteTag(const std::string& tagName) override;
  // A fresh page for the framework (a page moved below a new root); WritePage then writes it
  // as a page new to its tag (TakeFreshPage).
  uint32_t AllocatePage() override;
  void ResetAllocation() override;
  // A fresh page (offset) from the end of the file, for tag headers and the formats' own
  // writes.
  uint32_t AllocateTagPage();
  // Writes the file anew: header, then every tag's header page and tree (whole file locked).
  void RebuildTags() override;
  // The file's new name, and the base name in its header.
  bool Rename(const std::string& newName) override;
  bool UpdateKeys(int32_t recNo, bool isNew) override;
  void Flush() override;

  TxbMDXTag* MdxTag(int i) const { return static_cast<TxbMDXTag*>(TagByIndex(i)); }
  int PageSize() const { return FPageSize; }
  bool HeaderDirty() const { return FHeaderDirty; }
  // Whether offset came from AllocatePage and was not written yet; it no longer counts as
  // fresh afterwards.
  bool TakeFreshPage(uint32_t offset);

 private:
  void OpenExisting();
  void StartNew();
  void ReadTagTable(const uint8_t* header);
  // Writes the file header with the tag table, the next free block and today's date.
  void WriteFileHeader();
  std::unique_ptr<TxbMDXTag> NewTag(const std::string& name);

  int FPageSize = kMdxPageSize;
  bool FHeaderDirty = false;
  uint8_t FCreated[3] = {};
  std::vector<uint32_t> FFreshPages;
};

}  // namespace orvane
