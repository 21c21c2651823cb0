#include "engine/index/index_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/expr/dbf_scope.h"
#include "engine/index/index_tag.h"
#include "engine/table/fox_file.h"
#include "engine/table/table_cipher.h"

namespace orvane {

namespace {

constexpr int kCipherBlock = 512;
constexpr size_t kMinCacheBlocks = 256;
constexpr size_t kMaxCacheBlocks = 65536;
// The most bytes of consecutive cached blocks written back in one write.
constexpr size_t kWriteBatch = 1024 * 1024;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class TxbIndexScope : public TxbDBFExpUserLink {
 public:
  using TxbDBFExpUserLink::TxbDBFExpUserLink;
  TxbUserDefFieldVar* FindVariable(const std::string& name) override {
    TxbUserDefFieldVar* variable = TxbDBFExpUserLink::FindVariable(name);
    if (variable == nullptr && name.size() > 10 && name.find('.') == std::string::npos)
      variable = TxbDBFExpUserLink::FindVariable(name.substr(0, 10));
    return variable;
  }
};

}  // namespace

std::unique_ptr<TxbExpUserLink> MakeIndexScope(TxbFoxFile& table) {
  return std::make_unique<TxbIndexScope>(table);
}

TxbIndexFile::TxbIndexFile(TxbFoxFile* table) : FTable(table) {
  if (table != nullptr) {
    FOemText = table->OemText();
    FExactSeek = table->ExactSeek();
    SetLockScheme(table->LockScheme());
  }
}

TxbIndexFile::~TxbIndexFile() {
  // Tags go first: their expressions refer to the scope.
  FTags.clear();
  // Owners write the blocks back before they close the file, where a failure can be reported;
  // this is the last chance for the ones that did not.
  try {
    WriteBackBlocks();
  } catch (...) {
  }
}

int TxbIndexFile::CreateTag(const std::string& tagName, const std::string& keyExpr, int, int,
                            bool unique, bool ascending, const std::string& forExpr) {
  auto tag = std::make_unique<TxbIndexTag>(*this);
  TxbIndexTag* added = tag.get();
  FTags.push_back(std::move(tag));
  added->Define(tagName, keyExpr, unique, ascending, forExpr);
  return 1;
}

bool TxbIndexFile::DeleteTag(const std::string&) {
  return false;
}

void TxbIndexFile::ReportError(int code, int location, const std::string& text) {
  if (FTable != nullptr) FTable->RaiseError(code, location, text);
  RaiseError(code, location, text);
}

uint32_t TxbIndexFile::AllocatePage() {
  return 0;
}

void TxbIndexFile::ResetAllocation() {
  FNextFreePage = -1;
}

bool TxbIndexFile::CacheUsable(uint32_t offset, int count) {
  if (FFile == nullptr || FFile->Shared() || count != kCipherBlock || offset % kCipherBlock != 0)
    return false;
  return CacheBlocks(offset + kCipherBlock);
}

bool TxbIndexFile::WholeBlocks(uint32_t offset, int count) {
  return FFile != nullptr && !FFile->Shared() && count > kCipherBlock &&
         count % kCipherBlock == 0 && offset % kCipherBlock == 0;
}

bool TxbIndexFile::CacheBlocks(int64_t end) {
  const size_t block = static_cast<size_t>((end - 1) / kCipherBlock);
  // The cache grows with the highest block used, so that a whole index of up to 32 MB stays
  // in memory.
  if (block >= FCache.size() && FCache.size() < kMaxCacheBlocks) {
    size_t slots = std::max<size_t>(FCache.size(), kMinCacheBlocks);
    while (slots <= block && slots < kMaxCacheBlocks) slots *= 2;
    // The sizes are powers of two, so the blocks of one slot of the old cache go to one slot of
    // the new: nothing is dropped, unwritten blocks included.
    std::vector<TxbCachedBlock> grown(slots);
    for (const TxbCachedBlock& old : FCache)
      if (old.Offset != kEmptySlot) grown[(old.Offset / kCipherBlock) % slots] = old;
    FCache.swap(grown);
  }
  return true;
}

void TxbIndexFile::InvalidateCache() {
  WriteBackBlocks();
  FCache.clear();
  ++FWriteCount;
}

void TxbIndexFile::SettleHeldBlocks(uint32_t offset, int count) {
  if (FHeldBlocks.empty() || count <= 0) return;
  const int64_t end = static_cast<int64_t>(offset) + count;
  for (int64_t at = offset / kCipherBlock * kCipherBlock; at < end; at += kCipherBlock) {
    auto held = FHeldBlocks.find(static_cast<uint32_t>(at));
    if (held != FHeldBlocks.end()) held->second->WriteDeferred(static_cast<uint32_t>(at));
  }
}

void TxbIndexFile::WriteBackBlocks() {
  // Each round releases the block (WriteDeferred does so also when its tag holds no page
  // there), so this ends.
  while (!FHeldBlocks.empty()) {
    const auto [offset, tag] = *FHeldBlocks.begin();
    tag->WriteDeferred(offset);
    FHeldBlocks.erase(offset);
  }
  if (FDirtyBlocks == 0) return;
  std::vector<TxbCachedBlock*> dirty;
  dirty.reserve(FDirtyBlocks);
  for (TxbCachedBlock& slot : FCache)
    if (slot.Dirty) dirty.push_back(&slot);
  // In file order, so that the writes run forward through the file; blocks that follow one
  // another go out in one write of up to kWriteBatch bytes.
  std::sort(dirty.begin(), dirty.end(),
            [](const TxbCachedBlock* a, const TxbCachedBlock* b) { return a->Offset < b->Offset; });
  size_t first = 0;
  while (first < dirty.size()) {
    size_t last = first + 1;
    while (last < dirty.size() && (last - first) * kCipherBlock < kWriteBatch &&
           dirty[last]->Offset == dirty[last - 1]->Offset + kCipherBlock)
      ++last;
    WriteBackTogether(dirty.data() + first, last - first);
    first = last;
  }
}

// Blocks that follow one another in the file, written in one write.
void TxbIndexFile::WriteBackTogether(TxbCachedBlock* const* blocks, size_t count) {
  if (count == 1) {
    WriteBackSlot(*blocks[0]);
    return;
  }
  FBatch.resize(count * kCipherBlock);
  for (size_t i = 0; i < count; ++i)
    std::memcpy(FBatch.data() + i * kCipherBlock, blocks[i]->Bytes, kCipherBlock);
  WriteRaw(blocks[0]->Offset, FBatch.data(), static_cast<int>(FBatch.size()));
  for (size_t i = 0; i < count; ++i) blocks[i]->Dirty = false;
  FDirtyBlocks -= count;
}

// A slot taken by another block: its unwritten block goes out together with the unwritten
// blocks that follow it in the file. A build larger than the cache writes its pages in file
// order, so the slots it takes next then hold blocks already written, and the file gets large
// writes instead of one per block.
void TxbIndexFile::WriteBackFrom(TxbCachedBlock& slot) {
  if (!slot.Dirty) return;
  std::vector<TxbCachedBlock*> run{&slot};
  for (uint32_t at = slot.Offset + kCipherBlock;
       at > slot.Offset && run.size() < kWriteBatch / kCipherBlock; at += kCipherBlock) {
    TxbCachedBlock& next = FCache[(at / kCipherBlock) % FCache.size()];
    if (next.Offset != at || !next.Dirty) break;
    run.push_back(&next);
  }
  WriteBackTogether(run.data(), run.size());
}

void TxbIndexFile::WriteBackSlot(TxbCachedBlock& slot) {
  if (!slot.Dirty) return;
  WriteRaw(slot.Offset, slot.Bytes, kCipherBlock);
  slot.Dirty = false;
  --FDirtyBlocks;
}

void TxbIndexFile::WriteBackRange(uint32_t offset, int count) {
  if (FDirtyBlocks == 0 || FCache.empty()) return;
  const int64_t end = static_cast<int64_t>(offset) + count;
  for (int64_t at = offset / kCipherBlock * kCipherBlock; at < end; at += kCipherBlock) {
    TxbCachedBlock& slot = FCache[static_cast<size_t>(at / kCipherBlock) % FCache.size()];
    if (slot.Offset == at) WriteBackSlot(slot);
  }
}

void TxbIndexFile::WriteRaw(uint32_t offset, const uint8_t* buffer, int count) {
  if (FWriteKey.empty()) {
    FFile->WriteAt(offset, buffer, count);
    return;
  }
  FCipherBuffer.resize(static_cast<size_t>(count));
  for (int at = 0; at < count; at += kCipherBlock)
    Crypt(FWriteKey, buffer + at, FCipherBuffer.data() + at,
          static_cast<size_t>(std::min(kCipherBlock, count - at)), true);
  FFile->WriteAt(offset, FCipherBuffer.data(), count);
}

bool TxbIndexFile::ReadRaw(uint32_t offset, uint8_t* buffer, int count) {
  if (FFile->ReadAt(offset, buffer, count) != count) return false;
  if (!FReadKey.empty())
    for (int at = 0; at < count; at += kCipherBlock)
      Crypt(FReadKey, buffer + at, buffer + at,
            static_cast<size_t>(std::min(kCipherBlock, count - at)), false);
  return true;
}

bool TxbIndexFile::ReadBlock(uint32_t offset, uint8_t* buffer, int count) {
  if (FFile == nullptr || count <= 0) return false;
  SettleHeldBlocks(offset, count);
  if (WholeBlocks(offset, count)) {
    // Headers of two blocks and the like: block by block through the cache.
    for (int at = 0; at < count; at += kCipherBlock)
      if (!ReadBlock(offset + static_cast<uint32_t>(at), buffer + at, kCipherBlock)) return false;
    return true;
  }
  if (!CacheUsable(offset, count)) {
    WriteBackRange(offset, count);
    return ReadRaw(offset, buffer, count);
  }
  const uint8_t* bytes = ReadBlockView(offset, buffer);
  if (bytes == nullptr) return false;
  if (bytes != buffer) std::memcpy(buffer, bytes, kCipherBlock);
  return true;
}

const uint8_t* TxbIndexFile::ReadBlockView(uint32_t offset, uint8_t* buffer) {
  if (FFile == nullptr) return nullptr;
  SettleHeldBlocks(offset, kCipherBlock);
  if (!CacheUsable(offset, kCipherBlock))
    return ReadRaw(offset, buffer, kCipherBlock) ? buffer : nullptr;
  TxbCachedBlock& slot = FCache[(offset / kCipherBlock) % FCache.size()];
  if (slot.Offset == offset) return slot.Bytes;
  WriteBackFrom(slot);
  slot.Offset = kEmptySlot;
  if (!ReadRaw(offset, slot.Bytes, kCipherBlock)) return nullptr;
  slot.Offset = offset;
  return slot.Bytes;
}

void TxbIndexFile::WriteBlock(uint32_t offset, const uint8_t* buffer, int count) {
  if (FFile == nullptr || count <= 0) return;
  // A page held by a tag is written first, so that a partial write lands on its current bytes.
  SettleHeldBlocks(offset, count);
  if (WholeBlocks(offset, count)) {
    for (int at = 0; at < count; at += kCipherBlock)
      WriteBlock(offset + static_cast<uint32_t>(at), buffer + at, kCipherBlock);
    return;
  }
  ++FWriteCount;
  if (CacheUsable(offset, count)) {
    // Nobody else can read the file while it is open exclusively: the block is written back
    // when its slot is needed for another block, at WriteBackBlocks (a flush, closing) or
    // before a read or write of other sizes covers it. Appends that change the same pages over
    // and over then cost no system call each.
    TxbCachedBlock& slot = FCache[(offset / kCipherBlock) % FCache.size()];
    if (slot.Offset != offset) WriteBackFrom(slot);
    std::memcpy(slot.Bytes, buffer, kCipherBlock);
    slot.Offset = offset;
    if (!slot.Dirty) {
      slot.Dirty = true;
      ++FDirtyBlocks;
    }
    return;
  }
  WritePastCache(offset, buffer, count);
}

void TxbIndexFile::WriteThrough(uint32_t offset, const uint8_t* buffer, int count) {
  if (FFile == nullptr || count <= 0) return;
  SettleHeldBlocks(offset, count);
  ++FWriteCount;
  WritePastCache(offset, buffer, count);
}

void TxbIndexFile::WritePastCache(uint32_t offset, const uint8_t* buffer, int count) {
  if (!FCache.empty()) {
    // Older unwritten contents go first, then the new bytes over them; the cache forgets the
    // blocks (the write may cover them only in part).
    WriteBackRange(offset, count);
    const int64_t end = static_cast<int64_t>(offset) + count;
    for (int64_t at = offset / kCipherBlock * kCipherBlock; at < end; at += kCipherBlock) {
      TxbCachedBlock& slot = FCache[static_cast<size_t>(at / kCipherBlock) % FCache.size()];
      if (slot.Offset == at) slot.Offset = kEmptySlot;
    }
  }
  WriteRaw(offset, buffer, count);
}

void TxbIndexFile::RebuildTags() {}

namespace {

constexpr const char* kRebuildSuffix = ".orvane-new";

// Makes a rename in the folder of path durable; folders that cannot be synced are let pass.
void SyncFolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Puts the file object of a rebuild in place of the index's own and takes it out again unless
// the rebuild is kept; the new file then goes too.
class TRebuildSwap {
 public:
  TRebuildSwap(std::unique_ptr<TxbFile>& slot, std::unique_ptr<TxbFile> fresh)
      : FSlot(slot), FOther(std::move(fresh)) {
    std::swap(FSlot, FOther);
  }
  ~TRebuildSwap() {
    if (FKept) return;
    const std::string temp = FSlot->Path();
    std::swap(FSlot, FOther);
    FOther.reset();
    ::unlink(temp.c_str());
  }
  TRebuildSwap(const TRebuildSwap&) = delete;
  TRebuildSwap& operator=(const TRebuildSwap&) = delete;
  // The rebuilt file stays; the old file object is closed.
  void Keep() {
    FKept = true;
    FOther.reset();
  }

 private:
  std::unique_ptr<TxbFile>& FSlot;
  std::unique_ptr<TxbFile> FOther;
  bool FKept = false;
};

}  // namespace

void TxbIndexFile::Reindex() {
  if (FFile == nullptr) return;
  const bool othersMayWrite = FTable != nullptr ? FTable->Shared() : FFile->Shared();
  if (othersMayWrite && !FTags.empty())
    orvane::RaiseError(kErrAccessDenied, kLocIndexRebuild, FFileName);
  const std::string path = FFile->Path();
  const bool shared = FFile->Shared();
  WriteBackBlocks();
  InvalidateCache();
  auto fresh = std::make_unique<TxbFile>(path + kRebuildSuffix, shared, true);
  fresh->CreateNew();
  {
    TRebuildSwap swap(FFile, std::move(fresh));
    RebuildTags();
    WriteBackBlocks();
    InvalidateCache();
    FFile->Flush();
    if (::rename(FFile->Path().c_str(), path.c_str()) != 0)
      orvane::RaiseError(MapErrno(errno, 101), kLocRename, path);
    swap.Keep();
  }
  SyncFolderOf(path);
  // The file object goes on under the table's name.
  FFile = std::make_unique<TxbFile>(path, shared, true);
  FFile->Open();
}

bool TxbIndexFile::Rename(const std::string& newName) {
  if (FFile == nullptr) return false;
  WriteBackBlocks();
  std::string target = newName;
  const std::string ext = [&] {
    const std::string name = NamePart(FFile->Path());
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
  }();
  const std::string targetName = NamePart(target);
  const size_t dot = targetName.find_last_of('.');
  if (dot != std::string::npos) target.erase(target.size() - (targetName.size() - dot));
  // The extension takes the letter case of the new name, as the memo file's does, so that a
  // table renamed to people.dbf does not keep a PEOPLE-style .CDX beside its .fpt.
  target += CompanionExtension(newName, ext);
  if (FolderOf(target).empty()) target = FolderOf(FFile->Path()) + target;
  const bool renamed = FFile->Rename(target);
  if (renamed) FFileName = UpperText(NamePart(target));
  return renamed;
}

bool TxbIndexFile::UpdateKeys(int32_t recNo, bool isNew) {
  for (auto& tag : FTags) tag->UpdateKey(recNo, isNew);
  return true;
}

bool TxbIndexFile::ChangedByOthers() {
  return false;
}

void TxbIndexFile::SetLockScheme(uint8_t scheme) {
  FLockScheme = scheme;
  switch (scheme) {
    case 1:
      FLockOffset = 0xEFFFFFFE;
      FLockLength = 2;
      break;
    case 2:
      FLockOffset = 1000000000;
      FLockLength = 1;
      break;
    default:
      FLockOffset = 0x7FFFFFFD;
      FLockLength = 1;
      break;
  }
}

void TxbIndexFile::Recrypt(const std::string& oldKey, const std::string& newKey) {
  if (FFile == nullptr) return;
  InvalidateCache();
  const int64_t size = FFile->GetFileSize();
  uint8_t block[kCipherBlock];
  for (int64_t at = 0; at + kCipherBlock <= size; at += kCipherBlock) {
    if (FFile->ReadAt(at, block, kCipherBlock) != kCipherBlock) break;
    Crypt(oldKey, block, block, kCipherBlock, false);
    Crypt(newKey, block, block, kCipherBlock, true);
    FFile->WriteAt(at, block, kCipherBlock);
  }
  FReadKey = FWriteKey = newKey;
}

void TxbIndexFile::OpenIndexFileObject(const std::string& name, bool create, bool shared,
                                       bool readWrite, const std::string& defaultExt) {
  std::string path = name;
  while (!path.empty() && path.back() == ' ') path.pop_back();
  while (!path.empty() && path.front() == ' ') path.erase(0, 1);
  path = DefaultExt(path, defaultExt);
  if (FolderOf(path).empty() && FTable != nullptr) path = FolderOf(FTable->Path()) + path;
  path = FindFileNoCase(ExpandFileName(path));
  FFileName = UpperText(NamePart(path));
  const bool exists = FileExists(path);
  if (!exists && !create) return;
  FFile = std::make_unique<TxbFile>(path, shared, readWrite || !exists);
  if (exists)
    FFile->Open();
  else
    FFile->CreateNew();
}

bool TxbIndexFile::Lock() {
  if (FFile == nullptr) return false;
  if (!FFile->Shared()) return true;
  for (int attempt = 0; attempt < FLockAttempts; ++attempt) {
    if (FFile->LockRegion(FLockOffset, FLockLength)) return true;
    if (attempt + 1 < FLockAttempts)
      std::this_thread::sleep_for(std::chrono::milliseconds(FLockIntervalMs));
  }
  RaiseTableMsg(TxbMsg::LockError, std::to_string(FFile->LastError()), FFileName);
}

bool TxbIndexFile::Unlock() {
  return FFile == nullptr || FFile->Unlock();
}

bool TxbIndexFile::FileNameIs(const std::string& name) const {
  return UpperText(NamePart(name)) == FFileName;
}

TxbIndexTag* TxbIndexFile::TagByIndex(int i) const {
  if (i < 0 || i >= TagCount()) return nullptr;
  return FTags[static_cast<size_t>(i)].get();
}

TxbIndexTag* TxbIndexFile::TagByName(const std::string& name) const {
  std::string wanted = UpperText(name);
  while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
  for (const auto& tag : FTags)
    if (tag->TagName() == wanted) return tag.get();
  return nullptr;
}

void TxbIndexFile::SetLockRetry(int attempts, int intervalMs) {
  FLockAttempts = attempts < 1 ? 1 : attempts;
  FLockIntervalMs = intervalMs < 0 ? 0 : intervalMs;
}

TxbExpUserLink* TxbIndexFile::Scope() {
  if (FScope == nullptr && FTable != nullptr) {
    FOwnScope = MakeIndexScope(*FTable);
    FScope = FOwnScope.get();
  }
  return FScope;
}

void TxbIndexFile::SetCipherKeys(const std::string& readKey, const std::string& writeKey) {
  // Blocks held back belong to the old key.
  WriteBackBlocks();
  FReadKey = readKey;
  FWriteKey = writeKey;
}

}  // namespace orvane
