#pragma once
// FoxPro compact index files: the compound index (.CDX, many tags in one file, usually the
// table's structural index with its base name) and the compact single index (.IDX, one tag).
// Pages are 512 bytes (cdx_page.h); every tag has a 1024-byte header:
//
//   off  size  meaning (integers little-endian)
//     0     4  root page offset
//     4     4  free list: written as 0, never read
//     8     4  version counter (the directory's copy counts record updates)
//    12     2  key length (at most 240)
//    14     1  options: 1 unique, 8 FOR condition, 32 compact, 64 compound, 128 tag directory
//    15     1  signature: 2 for a GENERAL tag, otherwise 1
//    16   478  zero
//   494     8  collation name, NUL-padded: "GENERAL", "RUSSIAN", empty for MACHINE
//   502     2  1 descending, 0 ascending (keys are stored ascending either way)
//   504     2  key expression length + 1 (0 without one)
//   506     2  FOR expression length + 1 (1 without one)
//   508     2  zero
//   510     2  key expression length + 1 (1 without one)
//   512   512  key expression, NUL, FOR expression, NUL (OEM text when the table's text is)
//
// A CDX starts with the tag directory, a tag whose header is at 0 (options 224), whose keys
// are the tag names (10 bytes, upper case) and whose record numbers are the tags' header
// offsets. An IDX is one tag with its header at 0. A new file's first page is at 1024; new
// pages always come from the end of the file; pages freed by deletion or by replacing a tag
// are not reused (a reindex compacts the file).
//
// Writers: Visual FoxPro and FoxPro 2 (the format's origin), CodeBase, Harbour and xHarbour
// DBFCDX write the same layout; CodeBase also writes descending and unique tags. Collation
// names other than MACHINE, GENERAL and RUSSIAN (PINYIN ...) are kept and read in stored order.
//
// Opening never writes the table, except that a CDX with the table's base name that opened
// without header errors sets the table's production-index flag when the table is writable and
// did not have it. A header that fails its checks (root page not inside the file, key length
// above 240, a damaged directory) marks the file with HeaderErrors: Opened() is false and the
// table handler refuses it. A non-compact IDX raises "Only compact IDX-file supported".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/index/cdx_collation.h"
#include "engine/index/cdx_page.h"
#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"

namespace orvane {

class TxbCDXFile;

inline constexpr uint8_t kCdxOptionUnique = 1;
inline constexpr uint8_t kCdxOptionFor = 8;
inline constexpr uint8_t kCdxOptionCompact = 32;
inline constexpr uint8_t kCdxOptionCompound = 64;
inline constexpr uint8_t kCdxOptionDirectory = 128;
inline constexpr int kCdxHeaderSize = 1024;
inline constexpr int kCdxTagNameLength = 10;
// First byte of a key in a tag with nullable keys (header option bit 2) when the value is not
// null; a null key is 0x00 followed by blanks.
inline constexpr uint8_t kCdxNotNullMarker = 0x80;

class TxbCDXTag : public TxbIndexTag {
 public:
  // kind 1: a tag of a CDX (or its directory), 2: the tag of an IDX.
  TxbCDXTag(TxbCDXFile& file, uint8_t kind, uint32_t headerOffset, bool directory);
  ~TxbCDXTag() override;

  void NormalizeKey(TxbIndexKeyData& cell, bool trimTrailing) override;
  // The key of a value as NormalizeKey makes it, without the null marker of nullable keys.
  void NormalizeValue(TxbIndexKeyData& cell, bool trimTrailing);
  // Stores the definition, takes key type and length from an evaluation of the key, writes a
  // fresh header and builds the tag from the table.
  void Define(const std::string& tagName, const std::string& keyExpr, bool unique, bool ascending,
              const std::string& forExpr) override;
  bool AddKey(const TxbIndexKeyData& entry) override;
  void ReadPage(uint32_t pageOffset, TxbIndexKey& page) override;
  void WritePage(TxbIndexKey& page) override;
  // Reads and checks the header; a failed check sets the file's header errors.
  void ReadHeader() override;
  void WriteHeader() override;
  void UnlinkPage(TxbIndexKey& page) override;
  bool ValidPageOffset(uint32_t offset) const override;
  bool HasSiblingLinks() const override { return true; }
  bool KeepsDecodedPages() const override { return true; }
  bool DeferWrite(TxbIndexKey& page) override;
  // Not for Visual FoxPro's nullable keys (a null marker byte before the value) and for
  // collations this program does not know (PINYIN ...).
  bool KeysEvaluable() const override;
  // Attributes against the page's place, the free-byte count and the descriptor sizing.
  void CheckPageFormat(uint32_t offset, const TxbIndexKey& page, bool isRoot,
                       std::vector<std::string>& problems) override;

  // Builds the tree from the table's records (bottom-up, through TxbSortCDX); an empty root
  // leaf when there is no key.
  void Build();
  // Writes an empty root leaf at a fresh page and makes it the root.
  void WriteEmptyRoot();

  TxbCollation Collation() const { return FCollation; }
  void SetCollation(TxbCollation collation) { FCollation = collation; }
  uint8_t Options() const { return FOptions; }
  uint32_t ChangeCounter() const { return FChangeCounter; }
  void SetChangeCounter(uint32_t counter) { FChangeCounter = counter; }
  int EntryLength() const { return FKeyLength + 8; }
  int Capacity() const { return CdxInteriorCapacity(FKeyLength); }
  bool IsDirectory() const { return FDirectory; }
  bool ListsRecords() const override { return !FDirectory; }
  // Whether the header marks nullable keys (Visual FoxPro: a null marker before the value).
  bool NullableKeys() const { return (FOptions & 2) != 0; }
  TxbCdxKeyForm KeyForm() const;
  // Highest record number that can occur: the table's record count, or the file size for the
  // directory.
  uint32_t HighestRecNo() const;
  TxbCDXFile& CdxFile() const { return FCdxFile; }
  void SetTagName(const std::string& name) { FTagName = name; }
  void MarkHeaderDirty() { FHeaderDirty = true; }
  void SetRootPage(uint32_t offset) { FRootPage = offset; }

 private:
  void SetTypeFromKey(const TxbIndexKeyData& key);
  void SplitOffLeft(TxbIndexKey& page, const std::vector<const TxbCdxEntry*>& views, size_t from,
                    size_t end, bool leaf, const TxbCdxLeafSizing& sizing);
  void RelinkRight(uint32_t pageOffset, uint32_t newRight);
  void RelinkLeft(uint32_t pageOffset, uint32_t newLeft);
  // Entry views of page for the encoders (keys read in place), and the highest record number
  // among its entries and highest.
  std::vector<const TxbCdxEntry*> EntryViews(const TxbIndexKey& page, uint32_t& highest,
                                             std::vector<TxbCdxEntry>& store);

  TxbCDXFile& FCdxFile;
  bool FDirectory;
  TxbCollation FCollation = TxbCollation::Machine;
  uint8_t FCollationName[8] = {};
  uint8_t FOptions = kCdxOptionCompact;
  uint32_t FChangeCounter = 0;
  std::vector<TxbCdxEntry> FEncodeEntries;
  bool FWritingPage = false;
};

class TxbCDXFile : public TxbIndexFile {
 public:
  // Opens name (its own extension, else .CDX or .IDX by kind) for table, or starts a new file
  // when it does not exist or holds no more than 512 bytes and create is set (a new CDX gets
  // its directory: header at 0, empty root leaf at 1024). collation: for new tags. password:
  // the table's, when the table is encrypted (index blocks are then encrypted too).
  TxbCDXFile(TxbFoxFile* table, TxbIndexKind kind, TxbCollation collation, bool create, bool shared,
             bool readWrite, const std::string& name, const std::string& password = std::string());
  ~TxbCDXFile() override;

  // CDX: replaces a tag of the same name; IDX: (re)defines the single tag. kind is ignored
  // (the file's kind decides); collation 0 takes the file's.
  int CreateTag(const std::string& tagName, const std::string& keyExpr, int kind, int collation,
                bool unique, bool ascending, const std::string& forExpr) override;
  bool DeleteTag(const std::string& tagName) override;
  uint32_t AllocatePage() override;
  void ResetAllocation() override;
  void WriteBlock(uint32_t offset, const uint8_t* buffer, int count) override;
  // Rebuilds every tag (the whole file locked); refuses with ExbTableError, before touching
  // the file, when a tag's keys cannot be made here (KeysEvaluable) or there is no table.
  void RebuildTags() override;
  bool UpdateKeys(int32_t recNo, bool isNew) override;
  bool ChangedByOthers() override;

  // Writes every tag's tree and header (and the directory) that changed.
  void Flush();

  TxbCDXTag* Directory() const { return FDirectory.get(); }
  TxbCDXTag* CdxTag(int i) const { return static_cast<TxbCDXTag*>(TagByIndex(i)); }
  bool HeaderErrors() const { return FHeaderErrors; }
  bool Opened() const { return FFile != nullptr && !FHeaderErrors; }
  const std::string& HeaderErrorText() const { return FHeaderErrorText; }
  TxbCollation Collation() const { return FCollation; }
  // Marks the file unusable with the reason (first one kept).
  void SetHeaderError(const std::string& text);
  // The file size as last seen (grown by this object's writes).
  int64_t KnownSize() const { return FKnownSize; }
  // Whether a whole page at offset lies inside the file (the size is measured again once
  // before the answer is no).
  bool PageInFile(uint32_t offset);

 private:
  void OpenExisting();
  void StartNew();
  void ReadDirectory();
  std::unique_ptr<TxbCDXTag> NewTagHeader(const std::string& tagName);
  void AddToDirectory(TxbCDXTag& tag);
  void RemoveFromDirectory(const std::string& tagName);
  void TellTable();

  std::unique_ptr<TxbCDXTag> FDirectory;
  bool FHeaderErrors = false;
  std::string FHeaderErrorText;
  TxbCollation FCollation;
  uint32_t FVersionCounter = 0;
  int64_t FKnownSize = 0;
};

}  // namespace orvane
