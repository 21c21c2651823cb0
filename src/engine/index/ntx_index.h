#pragma once
// Clipper single-order index files (.NTX): one tag per file, named after the file's base name,
// a 1024-byte header and 1024-byte pages at offsets that are multiples of 1024. The tree is a
// classic B-tree: every key of an interior page is an index entry itself, and a page with n
// keys has n + 1 children.
//
// Header (offset 0; integers little-endian):
//   off  size  meaning
//     0     2  signature: 6, or 7 with a FOR condition (Harbour's flag bits 8, 16 and 32 are
//              kept and change nothing here; other values are refused)
//     2     2  change counter, 1 to 0x7FFF, counted on by every record update
//     4     4  root page offset
//     8     4  Clipper's list of free pages: written as 0, not read
//    12     2  item size = key length + 8
//    14     2  key length
//    16     2  key decimals
//    18     2  maximum keys per page (capacity) = 2 * ((1020 / (key length + 10) - 1) / 2)
//    20     2  half page = capacity / 2
//    22   256  key expression, NUL-terminated (OEM text when the table's text is)
//   278     1  1 = unique
//   279     1  1 = descending (keys are stored in descending order)
//   280     2  zero
//   282   742  FOR expression, NUL-terminated, when the signature has bit 1
//
// Page (1024 bytes):
//     0     2  number of keys n
//     2     2 * (capacity + 1)  item offsets: slot k holds the page offset of item k. Clipper
//              inserts by turning the slots round, so items are read through them; pages
//              written here have slot k = k * item size + 2 * capacity + 4
//   then the items, item size bytes each: child page offset (4; 0 in leaves), record number
//   (4), key (key length bytes, blank-padded). In an interior page items 0 .. n-1 are keys with
//   their left children and item n holds only the rightmost child. A page is a leaf when the
//   child of its first item is 0.
//
// Key forms, all text: 'C' the text; 'N' |value| right-aligned in the key length with the key's
// decimals, blanks as "0", and for a negative value every digit d replaced by the character of
// code 92 - code(d) ("0" -> ",", "9" -> "#"), so negative keys come first, by falling size;
// 'D' yyyymmdd, "00000000" for no date. Numeric and date keys are held as raw cells (their
// stored bytes), text keys as text.
//
// In the framework's view every page ends with the highest key below it. A page reads as its n
// keys followed by
//   - for the root, when interior: the open bound (paged_index.h) with the rightmost child;
//   - for a leaf on the right edge of the tree: nothing (all its entries are stored keys);
//   - for any other page: a copy of the parent's entry that leads to it (the key that follows
//     the page in the tree) with, in a leaf, that key's record number, in an interior page the
//     rightmost child.
// So every key occurs once in a leaf of the view. Writing drops that last entry again: a leaf
// stores every entry but the last (all of them on the right edge), an interior page stores all
// but its last entry as keys and the last one's link as the rightmost child. A page split
// writes its first half to a new page and sends that half's last entry up as a key whose left
// child is the new page. When the last child of a page on the right edge is dropped (it was
// emptied), the key before it, stored only in that page, would vanish: it is set aside and
// added to the tag again (RestorePendingKeys) as soon as the change is written.
//
// New pages come from the end of the file (the header's free list is not used); pages emptied
// by deletions are not reused; the root keeps its offset.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/index/paged_index.h"

namespace orvane {

class TxbNTXFile;

inline constexpr int kNtxPageSize = 1024;
inline constexpr uint16_t kNtxCounterLimit = 0x7FFF;

// The stored key of a number for a key of `length` characters with `decimals`.
std::string NtxNumberKey(double value, int length, int decimals);
// The stored key of a day number: yyyymmdd, "00000000" below 1.
std::string NtxDateKey(int32_t dayNumber);
// Capacity of a page for a key length.
int NtxCapacity(int keyLength);

class TxbNTXTag : public TxbPagedIndexTag {
 public:
  explicit TxbNTXTag(TxbNTXFile& file);

  void NormalizeKey(TxbIndexKeyData& cell, bool trimTrailing) override;
  // Stores the definition, finds key type, length and decimals, writes a fresh header and
  // builds the tag (TxbSortNTX).
  void Define(const std::string& tagName, const std::string& keyExpr, bool unique, bool ascending,
              const std::string& forExpr) override;
  void ReadPage(uint32_t pageOffset, TxbIndexKey& page) override;
  void WritePage(TxbIndexKey& page) override;
  // Reads and checks the header; a failed check sets the file's header errors.
  void ReadHeader() override;
  void WriteHeader() override;
  // Sets aside the key that a page on the right edge loses with its last child.
  void UnlinkPage(TxbIndexKey& page) override;
  bool KeysAreNumbers() const override;

  // Adds the keys set aside by UnlinkPage to the tag again; answers how many.
  int RestorePendingKeys();
  size_t PendingKeys() const { return FPending.size(); }
  // Writes an empty root leaf at a fresh page and makes it the root.
  void WriteEmptyRoot();
  void SetTagName(const std::string& name) { FTagName = name; }
  void SetRootPage(uint32_t offset) { FRootPage = offset; }
  TxbNTXFile& NtxFile() const { return FNtxFile; }

 private:
  void Build();
  void SetKeyForm(const TxbIndexKeyData& probe);
  // Encodes entries [from, end) of page as a page image; bounded: the last of them is not
  // stored as a key (see the header comment).
  void Encode(const TxbIndexKey& page, int from, int end, bool bounded, uint8_t* out) const;
  void SplitOffLeft(TxbIndexKey& page, int from, int end);

  TxbNTXFile& FNtxFile;
  uint16_t FSignatureFlags = 0;  // Harbour's extra signature bits, kept as read
  std::vector<TxbIndexKeyData> FPending;
};

class TxbNTXFile : public TxbPagedIndexFile {
 public:
  // Opens name (default extension .NTX) for table; with create the file is written anew by
  // CreateTag (an existing one is emptied). A missing file without create leaves File()
  // nullptr; a header that fails its checks leaves Opened() false with the reason.
  TxbNTXFile(TxbFoxFile* table, bool create, bool shared, bool readWrite, const std::string& name,
             const std::string& password = std::string());
  ~TxbNTXFile() override;

  // (Re)defines the file's only tag, named after the file; kind and collation are ignored.
  int CreateTag(const std::string& tagName, const std::string& keyExpr, int kind, int collation,
                bool unique, bool ascending, const std::string& forExpr) override;
  uint32_t AllocatePage() override;
  void ResetAllocation() override;
  // Writes the file anew from the tag's definition (whole file locked).
  void RebuildTags() override;
  // Counts the change counter on, writes it, updates the tag, then restores pending keys.
  bool UpdateKeys(int32_t recNo, bool isNew) override;
  // Whether the counter in the file differs from the one this object last wrote or read.
  bool ChangedByOthers() override;
  void Flush() override;
  // Empties the tag: the file becomes the header and one empty root page (2048 bytes).
  void Zap();

  TxbNTXTag* Tag() const { return static_cast<TxbNTXTag*>(TagByIndex(0)); }
  uint16_t ChangeCounter() const { return FChangeCounter; }
  void SetChangeCounter(uint16_t counter) { FChangeCounter = counter; }
  // The tag name of this file: its base name, upper case.
  std::string BaseTagName() const;

 private:
  uint16_t FChangeCounter = 1;
};

}  // namespace orvane
