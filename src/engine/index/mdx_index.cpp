// TxbMDXFile: opening, creating and maintaining dBase IV multiple index files, their file
// header and tag table; the layout is described in mdx_index.h.

#include "engine/index/mdx_index.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/core/bytes.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/table/fox_file.h"

namespace orvane {

namespace {

// Byte offset of the tag table inside the file header; slot 0 there is not a tag, so tag i lives
// in slot i at 512 + 32 * i.
constexpr int kTagTable = 512;
constexpr int kSlotLength = 32;
constexpr int kTagNameLength = 10;
constexpr uint8_t kVersion = 2;
constexpr uint8_t kMaxTagsField = 48;
// Location code handed to RaiseError when a new tag would exceed the tag limit.
constexpr int kLocTooManyTags = 4302;

// Used both for names read from the tag table and for lookups, so a lookup matches however the
// caller spelled the name. Characters below a blank are dropped before trimming, then the result
// is cut to 10; for example " ab\tc " gives "ABC".
std::string TagNameOf(const std::string& name) {
  std::string upper;
  for (char c : UpperText(name))
    if (static_cast<unsigned char>(c) >= ' ') upper += c;
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  while (!upper.empty() && upper.front() == ' ') upper.erase(0, 1);
  if (upper.size() > static_cast<size_t>(kTagNameLength)) upper.resize(kTagNameLength);
  return upper;
}

// Writes three bytes at at: year mod 100, month and day of the day number.
void PutDate(uint8_t* at, int32_t dayNumber) {
  int year = 0;
  int month = 0;
  int day = 0;
  DBFDate().DecodeDay(dayNumber, year, month, day);
  at[0] = static_cast<uint8_t>(year % 100);
  at[1] = static_cast<uint8_t>(month);
  at[2] = static_cast<uint8_t>(day);
}

// A tag's definition kept apart from the tag object, so RebuildTags can recreate tags after the
// objects are gone.
struct TxbMdxDefinition {
  std::string Name;
  std::string KeyExpr;
  std::string ForExpr;
  bool Unique;
  bool Ascending;
};

}  // namespace

TxbMDXFile::TxbMDXFile(TxbFoxFile* table, bool create, bool shared, bool readWrite,
                       const std::string& name, const std::string& password)
    : TxbPagedIndexFile(table, TxbIndexKind::MDX, password) {
  OpenFile(name, create, shared, readWrite, ".MDX");
  // A missing file without create leaves FFile null, and the object is left without header or
  // tags.
  if (FFile == nullptr) return;
  // A file of at least one block is read as existing even with create; only a shorter file that
  // can be written gets a new header.
  if (FKnownSize >= kIndexBlockSize)
    OpenExisting();
  else if (create && FFile->ReadWrite())
    StartNew();
  else
    SetHeaderError("the file holds no index header");
  // Runs after all three outcomes, including a rejected header.
  TellTable();
  WriteBackBlocks();  // a new file is complete on disk
}

TxbMDXFile::~TxbMDXFile() {
  try {
    Flush();
  } catch (const ExbEngineError&) {
    // A destructor must not throw: what could not be written is lost with the object, as the
    // error of the last explicit Flush would have said.
  }
  // Tags hold a reference to this file, so they are destroyed here while the derived object is
  // still whole rather than with the base class.
  FTags.clear();
}

// ---------------------------------------------------------------------------------------------
// Header and tag table

void TxbMDXFile::OpenExisting() {
  // Only the first block is read first, so the layout fields can be checked before a buffer is
  // sized for the whole header.
  uint8_t first[kIndexBlockSize];
  if (!ReadBytes(0, first, kIndexBlockSize)) {
    SetHeaderError("the header cannot be read");
    return;
  }
  const int blocksPerPage = GetLE16(first + 20);
  const int pageSize = GetLE16(first + 22);
  const int maxTags = first[25];
  const int count = GetLE16(first + 28);
  // Blocks per page must be 1 to 32 and agree with the page size; 2 blocks need a 1024-byte page.
  if (blocksPerPage < 1 || blocksPerPage > 32 || pageSize != blocksPerPage * kIndexBlockSize) {
    SetHeaderError("the page size " + std::to_string(pageSize) + " and blocks per page " +
                   std::to_string(blocksPerPage) + " do not fit together");
    return;
  }
  // With 2 blocks of a 1024-byte page this is 2048; never less than the 2048-byte header.
  const int headerSize = std::max(blocksPerPage * pageSize, kMdxHeaderSize);
  // count may not exceed maxTags - 1 (slot 0 is reserved) nor 47, and the table end must fit the
  // header: 47 tags end at 512 + 32 * 48 = 2048, exactly the header.
  if (GetLE16(first + 26) != kSlotLength || maxTags > kMaxTagsField ||
      count > std::min(maxTags - 1, kMdxMaxTags) ||
      kTagTable + kSlotLength * (count + 1) > headerSize) {
    SetHeaderError("the tag table of " + std::to_string(count) + " tags does not fit the header");
    return;
  }
  std::vector<uint8_t> header(static_cast<size_t>(headerSize));
  // The whole header must lie inside the file before it is read.
  if (!InFile(0, headerSize) || !ReadBytes(0, header.data(), headerSize)) {
    SetHeaderError("the header of " + std::to_string(headerSize) + " bytes cannot be read");
    return;
  }
  FPageSize = pageSize;
  // The creation date is kept only to be written back unchanged by WriteFileHeader.
  std::memcpy(FCreated, &header[44], sizeof FCreated);
  // Leaves the next free block unknown, so the first allocation derives it from the file size
  // instead of trusting the stored field.
  ResetAllocation();
  ReadTagTable(header.data());
}

void TxbMDXFile::ReadTagTable(const uint8_t* header) {
  const int count = GetLE16(header + 28);
  // Detects two tags whose slots name the same header block.
  std::set<uint32_t> blocks;
  for (int i = 1; i <= count; ++i) {
    const uint8_t* slot = header + kTagTable + kSlotLength * i;
    const uint32_t block = GetLE32(slot);
    // The name is the bytes from offset 4 up to the first NUL, at most 11 of them.
    std::string name(reinterpret_cast<const char*>(slot + 4),
                     static_cast<size_t>(std::find(slot + 4, slot + 15, 0) - (slot + 4)));
    if (OemText())
      OemToAnsi(reinterpret_cast<const uint8_t*>(name.data()),
                reinterpret_cast<uint8_t*>(name.data()), name.size());
    name = TagNameOf(name);
    const uint64_t offset = static_cast<uint64_t>(block) * kIndexBlockSize;
    // The header page must lie past the file header, leave room for a page within 32-bit offsets,
    // lie inside the file and belong to no earlier tag.
    if (offset < kMdxHeaderSize || offset > 0xFFFFFFFFu - static_cast<uint64_t>(FPageSize) ||
        !InFile(offset, FPageSize) || !blocks.insert(block).second) {
      SetHeaderError("the header of tag " + name + " at block " + std::to_string(block) +
                     " is not a page of the file");
      return;
    }
    auto tag = std::make_unique<TxbMDXTag>(*this, static_cast<uint32_t>(offset));
    tag->SetTagName(name);
    // Key and FOR expressions compile here; their errors go to the caller.
    tag->ReadHeader();
    // Stops at the first tag whose header fails; tags read before it stay in FTags and the failing
    // one is dropped.
    if (HeaderErrors()) return;
    FTags.push_back(std::move(tag));
  }
}

void TxbMDXFile::StartNew() {
  FPageSize = kMdxPageSize;
  // Allocation starts at block 4, the first block after the 2048-byte header.
  FNextFreePage = kMdxHeaderSize / kIndexBlockSize;
  PutDate(FCreated, DBFDate().Today());
  // Marked dirty so WriteFileHeader, which clears the flag, writes it now.
  FHeaderDirty = true;
  WriteFileHeader();
}

void TxbMDXFile::WriteFileHeader() {
  std::vector<uint8_t> h(static_cast<size_t>(kMdxHeaderSize), 0);
  h[0] = kVersion;
  PutDate(&h[1], DBFDate().Today());
  TxbFoxFile* table = Table();
  // The table's base name, or the index file's own when there is no table, upper case and cut to 8
  // characters.
  std::string base = UpperText(BaseName(table != nullptr ? table->Path() : FFileName));
  if (base.size() > 8) base.resize(8);
  std::memcpy(&h[4], base.data(), base.size());
  // 1024 / 512 gives 2.
  PutLE16(&h[20], static_cast<uint16_t>(FPageSize / kIndexBlockSize));
  PutLE16(&h[22], static_cast<uint16_t>(FPageSize));
  // Only the table's own file is its production index.
  h[24] = table != nullptr && UpperText(BaseName(FFileName)) == UpperText(BaseName(table->Path()))
              ? 1
              : 0;
  h[25] = kMaxTagsField;
  PutLE16(&h[26], kSlotLength);
  PutLE16(&h[28], static_cast<uint16_t>(TagCount()));
  // An unknown next free block (-1 after opening) is written as 0.
  PutLE32(&h[32], static_cast<uint32_t>(std::max<int64_t>(FNextFreePage, 0)));
  std::memcpy(&h[44], FCreated, sizeof FCreated);
  // Slot 0 points at slot 1 only when there is a tag.
  h[kTagTable + 17] = TagCount() > 0 ? 1 : 0;
  // Slots follow FTags order and are chained as a list: with three tags, slot 1 has next 2 and
  // previous 0, slot 3 has next 0 and previous 2.
  for (int i = 1; i <= TagCount(); ++i) {
    const TxbMDXTag& tag = *MdxTag(i - 1);
    uint8_t* slot = &h[static_cast<size_t>(kTagTable + kSlotLength * i)];
    PutLE32(slot, tag.HeaderOffset() / kIndexBlockSize);
    std::string name = tag.TagName();
    if (OemText())
      AnsiToOem(reinterpret_cast<const uint8_t*>(name.data()),
                reinterpret_cast<uint8_t*>(name.data()), name.size());
    // At most 10 bytes go to offsets 4 to 13, so byte 14 of the zeroed slot stays the terminating
    // NUL.
    std::memcpy(slot + 4, name.data(), std::min<size_t>(name.size(), kTagNameLength));
    slot[15] = tag.KeyFormat();
    slot[17] = static_cast<uint8_t>(i < TagCount() ? i + 1 : 0);
    slot[18] = static_cast<uint8_t>(i - 1);
    slot[19] = 2;
    slot[20] = static_cast<uint8_t>(tag.KeyType());
  }
  WriteBytes(0, h.data(), kMdxHeaderSize);
  FHeaderDirty = false;
}

// ---------------------------------------------------------------------------------------------
// Pages

uint32_t TxbMDXFile::AllocateTagPage() {
  // A negative value means unknown: the next page is taken from the larger of the real and known
  // file size, rounded up to whole pages and never below block 4. A 5000-byte file has 10 blocks,
  // already a whole number of 2-block pages, so allocation starts at block 10, offset 5120.
  if (FNextFreePage < 0) {
    const int64_t size = std::max(FFile != nullptr ? FFile->GetFileSize() : 0, FKnownSize);
    const int64_t blocks = (size + kIndexBlockSize - 1) / kIndexBlockSize;
    const int64_t perPage = FPageSize / kIndexBlockSize;
    FNextFreePage = std::max<int64_t>((blocks + perPage - 1) / perPage * perPage,
                                      kMdxHeaderSize / kIndexBlockSize);
  }
  const uint32_t offset = static_cast<uint32_t>(FNextFreePage * kIndexBlockSize);
  // Advances one page, 2 blocks, and the changed next free block dirties the header.
  FNextFreePage += FPageSize / kIndexBlockSize;
  FHeaderDirty = true;
  return offset;
}

uint32_t TxbMDXFile::AllocatePage() {
  const uint32_t offset = AllocateTagPage();
  // Recorded so that WritePage, through TakeFreshPage, links the page into its tag's page chain on
  // its first write.
  FFreshPages.push_back(offset);
  return offset;
}

void TxbMDXFile::ResetAllocation() {
  FNextFreePage = -1;
}

bool TxbMDXFile::TakeFreshPage(uint32_t offset) {
  // Removes only the first match, so a second call for the same offset returns false.
  const auto found = std::find(FFreshPages.begin(), FFreshPages.end(), offset);
  if (found == FFreshPages.end()) return false;
  FFreshPages.erase(found);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Tags

std::unique_ptr<TxbMDXTag> TxbMDXFile::NewTag(const std::string& name) {
  // The header page is allocated before the tag exists, so it comes ahead of the tag's tree pages.
  auto tag = std::make_unique<TxbMDXTag>(*this, AllocateTagPage());
  tag->SetTagName(name);
  return tag;
}

int TxbMDXFile::CreateTag(const std::string& tagName, const std::string& keyExpr, int, int,
                          bool unique, bool ascending, const std::string& forExpr) {
  // Returns 0 without touching the file when it is not open.
  if (!Opened()) return 0;
  const std::string name = TagNameOf(tagName);
  TxbIndexTag* old = TagByName(name);
  // The limit counts only new names; replacing a tag at 47 tags is allowed because the count does
  // not grow.
  if (old == nullptr && TagCount() >= kMdxMaxTags)
    RaiseError(kErrIndexOpen, kLocTooManyTags,
               "Index file " + FFileName + " holds " + std::to_string(kMdxMaxTags) +
                   " tags, the most it can: tag " + name + " cannot be added");
  std::unique_ptr<TxbMDXTag> tag = NewTag(name);
  // The new tag is defined and built while the old one is still in FTags.
  tag->Define(name, keyExpr, unique, ascending, forExpr);
  // A tag of the same name is replaced; its pages stay in the file until a reindex.
  if (old != nullptr)
    FTags.erase(
        std::find_if(FTags.begin(), FTags.end(), [&](const auto& t) { return t.get() == old; }));
  // Inserts before the first name that sorts after it without case, keeping the table in name
  // order: tags A and C take B between them.
  const auto at = std::find_if(FTags.begin(), FTags.end(), [&](const auto& t) {
    return CompareTextNoCase(t->TagName(), name) > 0;
  });
  FTags.insert(at, std::move(tag));
  // The header is rewritten for the new count and slot chain.
  WriteFileHeader();
  WriteBackBlocks();
  return 1;
}

bool TxbMDXFile::DeleteTag(const std::string& tagName) {
  TxbIndexTag* tag = TagByName(TagNameOf(tagName));
  if (tag == nullptr || !Opened()) return false;
  // The tag's tree is released before the tag object is destroyed.
  tag->ReleaseTree();
  FTags.erase(
      std::find_if(FTags.begin(), FTags.end(), [&](const auto& t) { return t.get() == tag; }));
  // With the last tag gone the file is reindexed; otherwise only the header changes and the
  // dropped tag's pages remain in the file.
  if (FTags.empty())
    Reindex();
  else
    WriteFileHeader();
  WriteBackBlocks();
  return true;
}

void TxbMDXFile::RebuildTags() {
  if (FFile == nullptr) return;
  // Definitions are copied first because ReleaseTags and clear destroy the tag objects they come
  // from.
  std::vector<TxbMdxDefinition> definitions;
  for (const auto& tag : FTags)
    definitions.push_back({tag->TagName(), tag->KeyExpr(),
                           tag->HasFor() ? tag->ForExpr() : std::string(), tag->Unique(),
                           !tag->Descending()});
  // The file stays locked until the function returns.
  TxbIndexFileLock lock(*FFile);
  ReleaseTags();
  FTags.clear();
  FFreshPages.clear();
  // All pages are discarded and allocation restarts at block 4, so each tag gets its header page
  // followed by its tree, tag after tag, in the old order.
  TruncateTo(kMdxHeaderSize);
  FPageSize = kMdxPageSize;
  FNextFreePage = kMdxHeaderSize / kIndexBlockSize;
  for (const TxbMdxDefinition& d : definitions) {
    std::unique_ptr<TxbMDXTag> tag = NewTag(d.Name);
    tag->Define(d.Name, d.KeyExpr, d.Unique, d.Ascending, d.ForExpr);
    FTags.push_back(std::move(tag));
  }
  // Written after every tag is built, so the count and the next free block are final.
  WriteFileHeader();
  WriteBackBlocks();
}

bool TxbMDXFile::Rename(const std::string& newName) {
  if (!TxbIndexFile::Rename(newName)) return false;
  // Rewrites the production flag, which depends on the new name, and the base name when there is
  // no table.
  if (Opened() && FFile->ReadWrite()) WriteFileHeader();
  WriteBackBlocks();
  return true;
}

bool TxbMDXFile::UpdateKeys(int32_t recNo, bool isNew) {
  // The base result is ignored and true is always returned; page allocations during the update may
  // have dirtied the header.
  TxbIndexFile::UpdateKeys(recNo, isNew);
  if (FHeaderDirty) WriteFileHeader();
  return true;
}

void TxbMDXFile::Flush() {
  // Each tag's tree is released before the header is checked; a file that is not writable keeps
  // its dirty flag.
  for (const auto& tag : FTags) tag->ReleaseTree();
  if (FHeaderDirty && Opened() && FFile->ReadWrite()) WriteFileHeader();
}

}  // namespace orvane
