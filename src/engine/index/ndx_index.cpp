// TxbNDXFile and TxbNDXTag: opening, maintaining and the page I/O of dBase III index files;
// the layout is described in ndx_index.h.

#include "engine/index/ndx_index.h"

#include <algorithm>
#include <cstring>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"

namespace orvane {

namespace {

// The key expression occupies bytes 24 to 511 of block 0, so at most 488 bytes are read and at
// most 487 are written, leaving the zeroed last byte as a terminator.
constexpr int kHeaderKeyExpr = 24;
constexpr int kHeaderUnique = 23;
constexpr int kItemsAt = 4;
// Block numbers above this give byte offsets beyond 32 bits.
constexpr uint32_t kMaxBlock = 0x7FFFFF;

// The NUL-terminated text at from, without surrounding blanks (dBase pads with them).
std::string HeaderText(const uint8_t* from, int size) {
  // With no NUL inside size bytes the text runs to from + size; blanks are then trimmed from the
  // end and the start, so "  KEY  " followed by a NUL gives "KEY".
  const uint8_t* end = std::find(from, from + size, 0);
  while (end > from && end[-1] == ' ') --end;
  while (from < end && *from == ' ') ++from;
  return std::string(reinterpret_cast<const char*>(from), static_cast<size_t>(end - from));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The file

TxbNDXFile::TxbNDXFile(TxbFoxFile* table, bool create, bool shared, bool readWrite,
                       const std::string& name, const std::string& password)
    : TxbPagedIndexFile(table, TxbIndexKind::NDX, password) {
  OpenFile(name, create, shared, readWrite, ".NDX");
  // With no file there is no tag and nothing else is set up.
  if (FFile == nullptr) return;
  // A created file gets no tag until CreateTag runs, and its allocator starts at block 0.
  if (create) {
    FNextFreePage = 0;
    return;
  }
  // Header and root take one block each, so anything shorter than 1024 bytes is rejected and no
  // tag is added.
  if (FKnownSize < 2 * kNdxPageSize) {
    SetHeaderError("the file holds no index header and root");
    return;
  }
  auto tag = std::make_unique<TxbNDXTag>(*this);
  tag->SetTagName(BaseTagName());
  // The key expression compiles here; its errors go to the caller.
  tag->ReadHeader();
  // The tag joins FTags only after its header passes every check; on failure the unique_ptr frees
  // it and Tag() stays nullptr.
  if (HeaderErrors()) return;
  FTags.push_back(std::move(tag));
  // A negative counter makes the first AllocatePage derive the next block from the file's size.
  ResetAllocation();
}

TxbNDXFile::~TxbNDXFile() {
  try {
    Flush();
  } catch (const ExbEngineError&) {
    // A destructor must not throw: what could not be written is lost with the object, as the
    // error of the last explicit Flush would have said.
  }
  FTags.clear();
}

std::string TxbNDXFile::BaseTagName() const {
  return UpperText(BaseName(FFileName));
}

int TxbNDXFile::CreateTag(const std::string&, const std::string& keyExpr, int, int, bool unique,
                          bool, const std::string&) {
  // Answers 0 with no open file and 1, the one tag, otherwise.
  if (FFile == nullptr) return 0;
  FTags.clear();
  // Only a read-write file is cut to nothing; the allocator restarts at block 0 either way.
  if (FFile->ReadWrite()) TruncateTo(0);
  FNextFreePage = 0;
  auto tag = std::make_unique<TxbNDXTag>(*this);
  TxbNDXTag* added = tag.get();
  // The tag is added before AllocatePage so that the allocation can mark its header dirty; that
  // first call returns offset 0, the header's block, so the tree starts at block 1.
  FTags.push_back(std::move(tag));
  AllocatePage();  // the header's block
  added->Define(BaseTagName(), keyExpr, unique, true, std::string());
  WriteBackBlocks();
  return 1;
}

// Here FNextFreePage counts blocks, not bytes. When negative it becomes the block count of the
// larger of the real and known sizes, rounded up: 1500 bytes give (1500 + 511) / 512 = 3, so the
// next page goes at 1536.
uint32_t TxbNDXFile::AllocatePage() {
  if (FNextFreePage < 0) {
    const int64_t size = std::max(FFile != nullptr ? FFile->GetFileSize() : 0, FKnownSize);
    FNextFreePage = (size + kNdxPageSize - 1) / kNdxPageSize;
  }
  const uint32_t offset = static_cast<uint32_t>(FNextFreePage * kNdxPageSize);
  ++FNextFreePage;
  // The header counts the blocks in use.
  if (TxbNDXTag* tag = Tag()) tag->MarkHeaderDirty();
  return offset;
}

void TxbNDXFile::ResetAllocation() {
  FNextFreePage = -1;
}

// Holds the whole-file lock throughout; the counter is set to 1 so WriteEmptyRoot receives block
// 1, and only then does WriteHeader record that root and the new block count of 2.
void TxbNDXFile::Zap() {
  TxbNDXTag* tag = Tag();
  if (FFile == nullptr || tag == nullptr) return;
  TxbIndexFileLock lock(*FFile);
  tag->ReleaseTree();
  TruncateTo(2 * kNdxPageSize);
  FNextFreePage = 1;
  tag->WriteEmptyRoot();
  tag->WriteHeader();
  WriteBackBlocks();
}

// Unlike Zap the existing definition is kept: only the header block survives, Build allocates from
// block 1 on, and WriteHeader follows so it names the new root.
void TxbNDXFile::RebuildTags() {
  TxbNDXTag* tag = Tag();
  if (FFile == nullptr || tag == nullptr) return;
  TxbIndexFileLock lock(*FFile);
  ReleaseTags();
  TruncateTo(kNdxPageSize);
  FNextFreePage = 1;
  tag->Build();
  tag->WriteHeader();
  WriteBackBlocks();
}

// ---------------------------------------------------------------------------------------------
// The tag: keys and header

TxbNDXTag::TxbNDXTag(TxbNDXFile& file)
    : TxbPagedIndexTag(file, 4, kNdxPageSize, kNdxPageSize), FNdxFile(file) {}

// Numeric cells that already hold a double are left as they are; every other non-character cell,
// and every date cell, is turned into a number by KeyNumber, with no date mapped to
// kDbaseEmptyDate.
void TxbNDXTag::NormalizeKey(TxbIndexKeyData& cell, bool trimTrailing) {
  if (FKeyType == 'C')
    NormalizeText(cell, trimTrailing);
  else if (cell.Kind() != TxbVariantKind::Float || FKeyType == 'D')
    cell.SetFloat(KeyNumber(cell, kDbaseEmptyDate));
}

bool TxbNDXTag::AddKey(const TxbIndexKeyData& entry) {
  TxbIndexKeyData copy;
  // The copy's RecNo is cleared before the base class adds it; entries read by ReadPage also carry
  // RecNo 0, so new and stored entries agree in that field.
  copy.AssignKey(entry);
  copy.RecNo = 0;
  return TxbIndexTag::AddKey(copy);
}

void TxbNDXTag::StoredKey(const TxbIndexKeyData& entry, uint8_t* out) const {
  // Numeric and date keys fill the key length with zeros and then an 8-byte little-endian double;
  // an entry that is not a double is stored as 0.
  if (FKeyType != 'C') {
    std::memset(out, 0, static_cast<size_t>(FKeyLength));
    PutLEDouble(out, entry.Kind() == TxbVariantKind::Float ? entry.AsFloat() : 0);
    return;
  }
  // Text longer than the key length is cut off and shorter text is padded with blanks: with length
  // 10, "ABC" becomes "ABC" followed by 7 blanks.
  const int length = entry.IsEmpty() ? 0 : std::min(entry.Length(), FKeyLength);
  if (length > 0) std::memcpy(out, entry.Data(), static_cast<size_t>(length));
  std::memset(out + length, ' ', static_cast<size_t>(FKeyLength - length));
}

void TxbNDXTag::ReadHeader() {
  uint8_t h[kNdxPageSize];
  if (!FNdxFile.ReadBytes(0, h, kNdxPageSize)) {
    FNdxFile.SetHeaderError("the header cannot be read");
    return;
  }
  const uint32_t root = GetLE32(h);
  FKeyLength = GetLE16(h + 12);
  FCapacity = GetLE16(h + 14);
  const uint16_t keyType = GetLE16(h + 16);
  FItemSize = GetLE16(h + 18);
  // The type must be 0 or 1, a numeric key exactly 8 bytes, each item must hold the 8 bytes of
  // links before its key, and at least two items must fit after the 4-byte count; a key length of
  // 10, for instance, needs an item size of at least 18.
  if (keyType > 1 || FKeyLength < 1 || (keyType == 1 && FKeyLength != 8) ||
      FItemSize < FKeyLength + 8 || kItemsAt + 2 * FItemSize > kNdxPageSize) {
    FNdxFile.SetHeaderError("the key type " + std::to_string(keyType) + ", key length " +
                            std::to_string(FKeyLength) + " and item size " +
                            std::to_string(FItemSize) + " do not fit together");
    return;
  }
  // With items of 20 bytes the capacity may be at most 25, since 4 + 25 * 20 = 504 fits in 512;
  // Define computes exactly (512 - 8) / 20 = 25.
  if (FCapacity < 2 || kItemsAt + FCapacity * FItemSize > kNdxPageSize) {
    FNdxFile.SetHeaderError("the page capacity " + std::to_string(FCapacity) +
                            " does not fit a block of items of " + std::to_string(FItemSize) +
                            " bytes");
    return;
  }
  // Block 0 is the header, so a root of 0 is rejected, as is any block whose byte offset would
  // exceed 32 bits or lie outside the file.
  if (root == 0 || root > kMaxBlock || !ValidPageOffset(root * kNdxPageSize)) {
    FNdxFile.SetHeaderError("the root block " + std::to_string(root) +
                            " is not a block of the file");
    return;
  }
  FRootPage = root * kNdxPageSize;
  FUnique = h[kHeaderUnique] != 0;
  FAscending = true;
  FDescending = false;
  FHasFor = false;
  FKeyExpr = ExpressionFromFile(HeaderText(h + kHeaderKeyExpr, kNdxPageSize - kHeaderKeyExpr));
  CompileKey();
  TxbIndexKeyData probe;
  const char probed = ProbeKeyType(probe);
  // The header alone decides between character and number; the probed expression only separates
  // date keys from numeric ones.
  FKeyType = keyType == 0 ? 'C' : (probed == 'D' ? 'D' : 'N');
}

void TxbNDXTag::WriteHeader() {
  uint8_t h[kNdxPageSize] = {};
  const bool number = FKeyType != 'C';
  PutLE32(h, FRootPage / kNdxPageSize);
  // An allocator that has not yet derived its position (-1) is recorded as 0 blocks in use.
  PutLE32(h + 4, static_cast<uint32_t>(std::max<int64_t>(FNdxFile.NextFreePage(), 0)));
  PutLE16(h + 12, static_cast<uint16_t>(number ? 8 : FKeyLength));
  PutLE16(h + 14, static_cast<uint16_t>(FCapacity));
  PutLE16(h + 16, number ? 1 : 0);
  PutLE16(h + 18, static_cast<uint16_t>(FItemSize));
  h[kHeaderUnique] = FUnique ? 1 : 0;
  std::string keyText = ExpressionToFile(FKeyExpr);
  keyText.resize(std::min<size_t>(keyText.size(), kNdxPageSize - kHeaderKeyExpr - 1));
  std::memcpy(h + kHeaderKeyExpr, keyText.data(), keyText.size());
  FNdxFile.WriteBytes(0, h, kNdxPageSize);
  FHeaderDirty = false;
}

// ---------------------------------------------------------------------------------------------
// The tag: pages

void TxbNDXTag::ReadPage(uint32_t pageOffset, TxbIndexKey& page) {
  uint8_t buffer[kNdxPageSize];
  // A null view means the block could not be read.
  const uint8_t* p = FNdxFile.ReadBlockView(pageOffset, buffer);
  if (p == nullptr) Damaged(pageOffset, "the page cannot be read");
  const uint32_t count = GetLE32(p);
  // An empty page, as written by WriteEmptyRoot, has a zero first child and is therefore read as a
  // leaf with no entries.
  const bool leaf = GetLE32(p + kItemsAt) == 0;
  // An interior page needs the rightmost child's field after its keys.
  const uint32_t room = (kNdxPageSize - kItemsAt - (leaf ? 0 : 4)) / FItemSize;
  if (count > room)
    Damaged(pageOffset, "key count " + std::to_string(count) + " does not fit the page");
  page.NodeType = leaf ? kLeafNode : kInteriorNode;
  const bool text = FKeyType == 'C';
  page.Entries.resize(count);
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* it = p + kItemsAt + k * FItemSize;
    const uint32_t child = GetLE32(it);
    TxbIndexKeyData& entry = page.Entry(static_cast<int>(k));
    if (text) {
      int length = FKeyLength;
      while (length > 0 && it[8 + length - 1] == ' ') --length;
      entry.SetText(
          std::string_view(reinterpret_cast<const char*>(it + 8), static_cast<size_t>(length)));
    } else {
      entry.SetFloat(GetLEDouble(it + 8));
    }
    entry.RecNo = 0;
    if (leaf) {
      if (child != 0) Damaged(pageOffset, "item " + std::to_string(k) + " has a child in a leaf");
      // In a leaf Link holds the record number; in an interior page it holds the child's byte
      // offset.
      entry.Link = GetLE32(it + 4);
      continue;
    }
    if (child > kMaxBlock || !ValidPageOffset(child * kNdxPageSize))
      Damaged(pageOffset, "child block " + std::to_string(child) + " is not a block of the file");
    entry.Link = child * kNdxPageSize;
  }
  if (leaf) return;
  // The rightmost child sits in the child field of the item just after the last key.
  const uint32_t right = GetLE32(p + kItemsAt + count * FItemSize);
  if (right > kMaxBlock || !ValidPageOffset(right * kNdxPageSize))
    Damaged(pageOffset,
            "the rightmost child block " + std::to_string(right) + " is not a block of the file");
  // The extra entry gives an interior page count + 1 entries in memory; its key is never read from
  // the page.
  TxbIndexKeyData& bound = page.Entries.emplace_back();
  if (const TxbIndexKeyData* above = EntryAbove(page))
    bound.AssignKey(*above);
  else
    MakeOpenBound(bound);
  bound.RecNo = 0;
  bound.Link = right * kNdxPageSize;
}

void TxbNDXTag::Encode(const TxbIndexKey& page, int from, int end, uint8_t* out) const {
  std::memset(out, 0, kNdxPageSize);
  const bool leaf = page.IsLeaf();
  // An interior page stores one key fewer than the items it writes, since its last item only names
  // the rightmost child: 5 entries are written with a count of 4.
  PutLE32(out, static_cast<uint32_t>(end - from - (leaf || end == from ? 0 : 1)));
  for (int k = 0; k < end - from; ++k) {
    const TxbIndexKeyData& entry = page.Entry(from + k);
    uint8_t* it = out + kItemsAt + k * FItemSize;
    PutLE32(it, leaf ? 0 : entry.Link / kNdxPageSize);
    PutLE32(it + 4, leaf ? entry.Link : 0);
    // The rightmost child's item carries its key when there is one (dBase writes it too).
    if (!IsOpenBound(entry)) StoredKey(entry, it + 8);
  }
}

void TxbNDXTag::SplitOffLeft(TxbIndexKey& page, int from, int end) {
  // A root gets a new parent first so that the separator has a page to go into.
  if (page.Parent == nullptr) NewRootAbove(page);
  const uint32_t offset = FNdxFile.AllocatePage();
  uint8_t buffer[kNdxPageSize];
  Encode(page, from, end, buffer);
  FNdxFile.WriteBytes(offset, buffer, kNdxPageSize);
  // The separator carries the key of the last entry split off and points at the newly written
  // block.
  AddSeparator(page, page.Entry(end - 1), offset);
}

void TxbNDXTag::WritePage(TxbIndexKey& page) {
  const int count = page.Count();
  int from = 0;
  // Each pass splits off half of what remains, rounded up and capped at the capacity: with
  // capacity 25 and 60 entries it writes 25, then 18, and the page keeps the last 17 at its own
  // offset.
  while (count - from > FCapacity) {
    const int rest = count - from;
    const int take = std::min(rest - rest / 2, FCapacity);
    SplitOffLeft(page, from, from + take);
    from += take;
  }
  uint8_t buffer[kNdxPageSize];
  Encode(page, from, count, buffer);
  FNdxFile.WriteBytes(page.PageOffset, buffer, kNdxPageSize);
  if (from > 0) {
    page.Entries.erase(page.Entries.begin(), page.Entries.begin() + from);
    // Position moves down with the erased entries and is clamped at -1.
    page.Position = std::max(-1, page.Position - from);
  }
}

void TxbNDXTag::WriteEmptyRoot() {
  // A zeroed block reads back as an empty leaf; the header stays dirty until WriteHeader records
  // the new root.
  const uint32_t offset = FNdxFile.AllocatePage();
  const uint8_t zeros[kNdxPageSize] = {};
  FNdxFile.WriteBytes(offset, zeros, kNdxPageSize);
  FRootPage = offset;
  FHeaderDirty = true;
}

}  // namespace orvane
