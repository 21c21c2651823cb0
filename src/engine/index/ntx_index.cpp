// TxbNTXFile: opening, creating and maintaining Clipper index files; the layout is described
// in ntx_index.h.

#include "engine/index/ntx_index.h"

#include <algorithm>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"

namespace orvane {

TxbNTXFile::TxbNTXFile(TxbFoxFile* table, bool create, bool shared, bool readWrite,
                       const std::string& name, const std::string& password)
    : TxbPagedIndexFile(table, TxbIndexKind::NTX, password) {
  OpenFile(name, create, shared, readWrite, ".NTX");
  // With no file there is no tag; a created file starts with its allocator at offset 0 and the
  // change counter at 1.
  if (FFile == nullptr) return;
  if (create) {
    FNextFreePage = 0;
    FChangeCounter = 1;
    return;
  }
  if (FKnownSize < kNtxPageSize) {
    SetHeaderError("the file holds no index header");
    return;
  }
  auto tag = std::make_unique<TxbNTXTag>(*this);
  tag->SetTagName(BaseTagName());
  // The key and FOR expressions compile here; their errors go to the caller.
  tag->ReadHeader();
  // A header that fails its checks leaves the file without a tag.
  if (HeaderErrors()) return;
  FTags.push_back(std::move(tag));
  ResetAllocation();
}

TxbNTXFile::~TxbNTXFile() {
  try {
    Flush();
  } catch (const ExbEngineError&) {
    // A destructor must not throw: what could not be written is lost with the object, as the
    // error of the last explicit Flush would have said.
  }
  FTags.clear();
}

std::string TxbNTXFile::BaseTagName() const {
  return UpperText(BaseName(FFileName));
}

int TxbNTXFile::CreateTag(const std::string&, const std::string& keyExpr, int, int, bool unique,
                          bool ascending, const std::string& forExpr) {
  if (FFile == nullptr) return 0;
  FTags.clear();
  // The file is written anew: header at 0, pages from 1024 on.
  if (FFile->ReadWrite()) TruncateTo(0);
  FNextFreePage = 0;
  FChangeCounter = 1;
  AllocatePage();
  auto tag = std::make_unique<TxbNTXTag>(*this);
  TxbNTXTag* added = tag.get();
  FTags.push_back(std::move(tag));
  added->Define(BaseTagName(), keyExpr, unique, ascending, forExpr);
  WriteBackBlocks();
  return 1;
}

// Unlike the NDX allocator this one counts bytes, rounded up to a whole page when first derived
// from the file size, and it does not mark the header dirty.
uint32_t TxbNTXFile::AllocatePage() {
  if (FNextFreePage < 0) {
    const int64_t size = std::max(FFile != nullptr ? FFile->GetFileSize() : 0, FKnownSize);
    FNextFreePage = (size + kNtxPageSize - 1) / kNtxPageSize * kNtxPageSize;
  }
  const uint32_t offset = static_cast<uint32_t>(FNextFreePage);
  FNextFreePage += kNtxPageSize;
  return offset;
}

void TxbNTXFile::ResetAllocation() {
  FNextFreePage = -1;
}

void TxbNTXFile::Zap() {
  TxbNTXTag* tag = Tag();
  if (FFile == nullptr || tag == nullptr) return;
  TxbIndexFileLock lock(*FFile);
  tag->ReleaseTree();
  TruncateTo(2 * kNtxPageSize);
  // The next page after the header is where WriteEmptyRoot puts the new root, before WriteHeader
  // records it.
  FNextFreePage = kNtxPageSize;
  FChangeCounter = 1;
  tag->WriteEmptyRoot();
  tag->WriteHeader();
  WriteBackBlocks();
}

void TxbNTXFile::RebuildTags() {
  TxbNTXTag* tag = Tag();
  if (FFile == nullptr || tag == nullptr) return;
  // The definition is copied first because ReleaseTags and CreateTag destroy the tag it is read
  // from; CreateTag then cuts the file and builds it anew.
  const std::string keyExpr = tag->KeyExpr();
  const std::string forExpr = tag->HasFor() ? tag->ForExpr() : std::string();
  const bool unique = tag->Unique();
  const bool ascending = !tag->Descending();
  TxbIndexFileLock lock(*FFile);
  ReleaseTags();
  CreateTag(BaseTagName(), keyExpr, static_cast<int>(TxbIndexKind::NTX), 0, unique, ascending,
            forExpr);
  WriteBackBlocks();
}

bool TxbNTXFile::UpdateKeys(int32_t recNo, bool isNew) {
  TxbNTXTag* tag = Tag();
  if (tag == nullptr) return true;
  // The counter wraps back to 1 after kNtxCounterLimit, and the header is written before the keys
  // change.
  FChangeCounter = FChangeCounter >= kNtxCounterLimit ? 1 : FChangeCounter + 1;
  tag->WriteHeader();
  TxbIndexFile::UpdateKeys(recNo, isNew);
  tag->RestorePendingKeys();
  return true;
}

bool TxbNTXFile::ChangedByOthers() {
  uint8_t block[kIndexBlockSize];
  // A block 0 that cannot be read counts as unchanged; otherwise the 16-bit value at offset 2 is
  // compared with this object's counter.
  if (!ReadBlock(0, block, kIndexBlockSize)) return false;
  return GetLE16(block + 2) != FChangeCounter;
}

void TxbNTXFile::Flush() {
  // Without a tag there is nothing to write; otherwise the in-memory tree is released and the
  // pending keys are restored.
  TxbNTXTag* tag = Tag();
  if (tag == nullptr) return;
  tag->ReleaseTree();
  tag->RestorePendingKeys();
}

}  // namespace orvane
