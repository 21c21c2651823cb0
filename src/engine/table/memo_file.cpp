// TxbMemo: what the three memo formats share (reading, the write path, the write lock,
// renaming) and the dBase III .DBT format itself. The byte layouts are in memo_file.h.

#include "engine/table/memo_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <unordered_set>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/table/table_cipher.h"

namespace orvane {
namespace {

constexpr uint8_t kMemoEnd = 0x1A;
// dBase III readers stop here when a memo has no end marker.
constexpr int64_t kDBase3Limit = 65520;
// Larger memos do not fit the 32-bit length fields of the block headers.
constexpr int64_t kMaxMemoSize = 0x7FFFFFF0;

// Holds the memo write lock of a shared file for one write; exclusive files need none.
class TxbMemoWriteLock {
 public:
  explicit TxbMemoWriteLock(TxbMemo& memo) : FMemo(memo), FLocked(memo.Shared()) {
    if (FLocked) memo.LockForWrite();
  }
  ~TxbMemoWriteLock() {
    if (FLocked) (void)FMemo.Unlock();
  }
  TxbMemoWriteLock(const TxbMemoWriteLock&) = delete;
  TxbMemoWriteLock& operator=(const TxbMemoWriteLock&) = delete;

 private:
  TxbMemo& FMemo;
  bool FLocked;
};

}  // namespace

bool TxbMemo::IsFptVersion(uint8_t version) {
  return version == 0x30 || version == 0x31 || version == 0x32 || version == 0xF5;
}

bool TxbMemo::IsDBase4Version(uint8_t version) {
  return version == 0x8B || version == 0x8C || version == 0x8E || version == 0xCB;
}

std::unique_ptr<TxbMemo> TxbMemo::Create(TxbFile* owner, uint8_t version, bool shared,
                                         bool readWrite, const std::string& key,
                                         const std::string& tablePath) {
  if (IsFptVersion(version))
    return std::make_unique<TxbFXMemo20>(owner, version, shared, readWrite, key, tablePath);
  if (IsDBase4Version(version))
    return std::make_unique<TxbMemo4>(owner, version, shared, readWrite, key, tablePath);
  if (version == 0x83)
    return std::make_unique<TxbMemo>(owner, version, shared, readWrite, key, tablePath);
  return nullptr;
}

std::string TxbMemo::MemoPath(const std::string& tablePath, const std::string& ext) {
  return CompanionFileName(ExpandFileName(tablePath), ext);
}

TxbMemo::TxbMemo(TxbFile* owner, uint8_t version, bool shared, bool readWrite,
                 const std::string& key, const std::string& tablePath)
    : TxbFile(MemoPath(tablePath, IsFptVersion(version) ? ".FPT" : ".DBT"), shared, readWrite),
      FOwner(owner),
      FVersion(version),
      FEncrypted(!key.empty()),
      FReadKey(key),
      FWriteKey(key) {
  if (!FileExists(Path())) RaiseError(kErrFileNotFound, kLocMemoOpen, FileName());
  Open();
  SetLockScheme(0);
}

void TxbMemo::RaiseError(int code, int location, const std::string& detail) {
  if (FOwner != nullptr) FOwner->RaiseError(code, location, detail);
  TxbFile::RaiseError(code, location, detail);
}

void TxbMemo::RaiseFormat(int location) {
  RaiseError(kErrMemoFormat, location, FileName());
  orvane::RaiseError(kErrMemoFormat, location, FileName());
}

void TxbMemo::SetKeys(const std::string& readKey, const std::string& writeKey) {
  FReadKey = readKey;
  FWriteKey = writeKey;
  FEncrypted = !readKey.empty() || !writeKey.empty();
}

void TxbMemo::SetLockWait(int attempts, int pauseMs) {
  FLockAttempts = std::max(1, attempts);
  FLockPauseMs = std::max(0, pauseMs);
}

// --- sizes --------------------------------------------------------------------------------------

int TxbMemo::DataPrefix() const {
  return FBlockHeaderSize == 0 && FEncrypted ? 4 : 0;
}

uint32_t TxbMemo::BlocksFor(int64_t bytes) const {
  if (bytes <= 0) return 0;
  const int64_t blocks = (bytes + FBlockSize - 1) / FBlockSize;
  return static_cast<uint32_t>(std::min<int64_t>(blocks, std::numeric_limits<uint32_t>::max()));
}

uint32_t TxbMemo::BlocksNeeded(int64_t size) const {
  return BlocksFor(size + DataPrefix() + 2);
}

// The builders write a 512-byte header followed by one 0x1A, and dBase leaves the second end
// marker of the last memo one byte into the next block. Such a lone 0x1A past the last whole
// block is not data and the next memo may start over it. Anything else there is kept: a memo
// written with a single end marker and no padding may end with it.
uint32_t TxbMemo::EndBlock() {
  const int64_t size = GetFileSize();
  if (size > 1 && size % FBlockSize == 1) {
    uint8_t tail[2] = {0, 0};
    ReadAt(size - 2, tail, 2);
    SetLastError(0);
    if (tail[1] == kMemoEnd && (size - 2 < FBlockSize || tail[0] == kMemoEnd))
      return std::max<uint32_t>(1, static_cast<uint32_t>(size / FBlockSize));
  }
  return std::max<uint32_t>(1, BlocksFor(size));
}

// --- reading ------------------------------------------------------------------------------------

void TxbMemo::ReadHead(int64_t offset) {
  FHead.fill(0);
  ReadAt(offset, FHead.data(), static_cast<int64_t>(FHead.size()));
  SetLastError(0);
}

int64_t TxbMemo::StoredLength() {
  return 0;
}

// Counts the bytes before the first 0x1A, reading whole blocks, up to the limit or the end of
// the file; intact tells whether the marker was found.
int64_t TxbMemo::ScanDBase3(uint32_t block, bool& intact) {
  std::vector<uint8_t> chunk(FBlockSize);
  int64_t offset = BlockOffset(block);
  int64_t count = 0;
  intact = false;
  while (count < kDBase3Limit) {
    const int64_t got = ReadAt(offset, chunk.data(), static_cast<int64_t>(chunk.size()));
    SetLastError(0);
    const auto end = chunk.begin() + got;
    const auto marker = std::find(chunk.begin(), end, kMemoEnd);
    count += marker - chunk.begin();
    if (marker != end) {
      intact = true;
      break;
    }
    if (got < static_cast<int64_t>(chunk.size())) break;
    offset += got;
  }
  if (count >= kDBase3Limit) {
    count = kDBase3Limit - 1;
    intact = false;
  }
  return count;
}

bool TxbMemo::Measure(uint32_t block, int64_t& total, bool& intact) {
  intact = true;
  total = FBlockHeaderSize;
  if (block == 0) return true;
  const int64_t fileSize = GetFileSize();
  const int64_t offset = BlockOffset(block);
  if (offset >= fileSize) return false;
  ReadHead(offset);
  const int64_t stored = StoredLength();
  if (stored < 0) return false;
  if (stored > 0)
    total = stored;
  else if (FEncrypted)
    total = GetLE32(FHead.data());
  else
    total = ScanDBase3(block, intact);
  return total >= FBlockHeaderSize && offset + DataPrefix() + total <= fileSize;
}

int64_t TxbMemo::MemoTotal(uint32_t block) {
  int64_t total = 0;
  bool intact = true;
  if (!Measure(block, total, intact)) RaiseFormat(kLocMemoFormat);
  return total;
}

int64_t TxbMemo::MemoLength(uint32_t block) {
  return MemoTotal(block) - FBlockHeaderSize;
}

bool TxbMemo::ProbeLength(uint32_t block, int64_t& length) {
  int64_t total = 0;
  bool intact = true;
  const bool ok = Measure(block, total, intact);
  length = ok ? total - FBlockHeaderSize : 0;
  return ok;
}

void TxbMemo::ReadMemo(void* buffer, uint32_t block, int64_t& size) {
  if (size <= 0) return;
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (block == 0) {
    size = 0;
    bytes[0] = 0;
    return;
  }
  size = std::min(size, MemoLength(block));
  const int64_t start = BlockOffset(block) + FBlockHeaderSize + DataPrefix();
  if (size > 0) {
    // The file may have shrunk since it was measured (another program); keep what is there.
    size = ReadAt(start, bytes, size);
    SetLastError(0);
  }
  FCurrentBlock = block;
  FBlockCount = BlocksFor(FBlockHeaderSize + DataPrefix() + size);
  if (FEncrypted) Crypt(FReadKey, bytes, bytes, static_cast<size_t>(size), false);
}

// --- read window --------------------------------------------------------------------------------

int64_t TxbMemo::ReadAt(int64_t offset, void* buffer, int64_t count) {
  if (!FWindowOn) return TxbFile::ReadAt(offset, buffer, count);
  const int64_t got = FWindow.Read(
      offset, buffer, count,
      [this](int64_t at, void* into, int64_t n) { return TxbFile::ReadAt(at, into, n); });
  SetLastError(got < count ? kErrShortRead : 0);
  return got;
}

void TxbMemo::WriteAt(int64_t offset, const void* buffer, int64_t count) {
  FWindowFileSize = -1;
  TxbFile::WriteAt(offset, buffer, count);
  FWindow.Update(offset, buffer, count);
}

void TxbMemo::Truncate(int64_t size) {
  FWindowFileSize = -1;
  FWindow.Clear();
  TxbFile::Truncate(size);
}

int64_t TxbMemo::GetFileSize() {
  if (!FWindowOn) return TxbFile::GetFileSize();
  if (FWindowFileSize < 0) FWindowFileSize = TxbFile::GetFileSize();
  return FWindowFileSize;
}

void TxbMemo::SetReadWindow(bool on) {
  FWindowOn = on;
  FWindowFileSize = -1;
  if (!on) FWindow.Clear();
}

// --- writing ------------------------------------------------------------------------------------

void TxbMemo::SetLockScheme(uint8_t scheme) {
  FLockScheme = scheme;
  switch (scheme) {
    case 0:
    case 3:
      FWriteLockOffset = 0x7FFFFFFD;
      FWriteLockLength = 1;
      break;
    case 1:
      FWriteLockOffset = 0xEFFFFFFE;
      FWriteLockLength = 2;
      break;
    case 2:
      FWriteLockOffset = 1000000000;
      FWriteLockLength = 1;
      break;
    default:
      // Schemes without record locks keep the region of the previous scheme, as the table
      // keeps its append and table lock offsets.
      break;
  }
}

bool TxbMemo::LockForWrite() {
  for (int attempt = 1; attempt <= FLockAttempts; ++attempt) {
    if (LockRegion(FWriteLockOffset, FWriteLockLength)) return true;
    if (attempt < FLockAttempts)
      std::this_thread::sleep_for(std::chrono::milliseconds(FLockPauseMs));
  }
  CheckError(LastError() != 0 ? LastError() : kErrLockViolation, kLocMemoLock);
  return false;
}

void TxbMemo::AllocateBlocks(int64_t size) {
  const uint32_t needed = BlocksNeeded(size);
  if (FCurrentBlock == 0 || FBlockCount < needed) {
    const uint32_t next = EndBlock();
    uint8_t header[4];
    PutLE32(header, next + needed);
    WriteAt(0, header, sizeof header);
    FCurrentBlock = next;
  }
  FBlockCount = needed;
}

void TxbMemo::FreeBlocks(uint32_t) {}

void TxbMemo::WriteEndMarker(std::vector<uint8_t>& buffer, size_t position) {
  if (position + 2 > buffer.size()) return;
  buffer[position] = kMemoEnd;
  buffer[position + 1] = kMemoEnd;
}

uint32_t TxbMemo::WriteMemo(const void* buffer, uint32_t block, int64_t size) {
  if (size < 0) size = 0;
  if (size == 0 && block == 0) return 0;
  if (!ReadWrite()) CheckError(kErrAccessDenied, kLocWrite);
  if (size > kMaxMemoSize) CheckError(kErrMemoFormat, kLocWrite);
  TxbMemoWriteLock lock(*this);

  int64_t oldTotal = 0;
  bool intact = true;
  const bool reusable = block != 0 && Measure(block, oldTotal, intact) && intact;
  if (reusable)
    SetCurrent(block, BlocksFor(oldTotal + DataPrefix()));
  else
    SetCurrent(0, 0);  // none, or damaged: its blocks are left alone
  if (size == 0) {
    if (reusable) FreeBlocks(block);
    SetCurrent(0, 0);
    return 0;
  }
  AllocateBlocks(size);

  const size_t dataAt = static_cast<size_t>(FBlockHeaderSize + DataPrefix());
  const size_t n = static_cast<size_t>(size);
  std::vector<uint8_t> out(static_cast<size_t>(BlocksNeeded(size)) * FBlockSize, 0);
  std::memcpy(out.data(), FHead.data(), static_cast<size_t>(FBlockHeaderSize));
  if (DataPrefix() == 4) PutLE32(out.data(), static_cast<uint32_t>(size));
  const auto* data = static_cast<const uint8_t*>(buffer);
  if (FEncrypted)
    Crypt(FWriteKey, data, out.data() + dataAt, n, true);
  else
    std::memcpy(out.data() + dataAt, data, n);
  WriteEndMarker(out, dataAt + n);
  WriteAt(BlockOffset(FCurrentBlock), out.data(), static_cast<int64_t>(out.size()));
  return FCurrentBlock;
}

// --- renaming -----------------------------------------------------------------------------------

bool TxbMemo::RenameTo(const std::string& newTablePath) {
  const bool ok = Rename(MemoPath(newTablePath, IsFptVersion(FVersion) ? ".FPT" : ".DBT"));
  if (!ok || !KeepsBaseName() || !ReadWrite()) return ok;
  std::array<uint8_t, 32> header{};
  ReadAt(0, header.data(), static_cast<int64_t>(header.size()));
  SetLastError(0);
  std::memset(&header[8], 0, 9);
  std::string base = UpperText(BaseName(newTablePath));
  base.resize(std::min<size_t>(base.size(), 8));
  std::memcpy(&header[8], base.data(), base.size());
  WriteAt(0, header.data(), static_cast<int64_t>(header.size()));
  return ok;
}

// --- dBase IV ------------------------------------------------------------------------------------

TxbMemo4::TxbMemo4(TxbFile* owner, uint8_t version, bool shared, bool readWrite,
                   const std::string& key, const std::string& tablePath)
    : TxbMemo(owner, version, shared, readWrite, key, tablePath) {
  SetBlockHeaderSize(8);
  ReadHead(0);
  uint32_t blockSize = GetLE32(&Head()[20]);
  if (blockSize == 0) blockSize = 512;
  if (blockSize > 65536) RaiseFormat(kLocMemoOpen);
  SetBlockSize(blockSize);
  const int64_t size = GetFileSize();
  if (size < blockSize && ReadWrite()) {
    const std::vector<uint8_t> zeros(static_cast<size_t>(blockSize - size), 0);
    WriteAt(size, zeros.data(), static_cast<int64_t>(zeros.size()));
  }
}

int64_t TxbMemo4::StoredLength() {
  const std::array<uint8_t, 32>& head = Head();
  if (head[0] != 0xFF || head[1] != 0xFF) return -1;
  return GetLE32(&head[4]);
}

uint32_t TxbMemo4::BlocksNeeded(int64_t size) const {
  return BlocksFor(size + 8);
}

// Whole blocks, rounded up: a last memo written without padding keeps its tail.
uint32_t TxbMemo4::EndBlock() {
  return std::max(BlocksFor(GetFileSize()), BlocksFor(32));
}

void TxbMemo4::FreeBlocks(uint32_t first) {
  int64_t total = 0;
  bool intact = true;
  if (first == 0 || !Measure(first, total, intact)) return;  // damaged blocks are never freed
  uint8_t header[8] = {};
  ReadAt(0, header, sizeof header);
  SetLastError(0);
  uint8_t node[8];
  PutLE32(node, GetLE32(header));
  PutLE32(node + 4, BlocksFor(total));
  WriteAt(BlockOffset(first), node, sizeof node);
  PutLE32(header, first);
  PutLE32(header + 4, 0);
  WriteAt(0, header, sizeof header);
}

// First fit from the head of the free list. The walk stops at the end mark, at a block seen
// before (a cycle) and at a node whose run is empty or reaches past the end; the node before
// the stop then points to the new end, which also cuts a damaged tail off the list.
uint32_t TxbMemo4::TakeBlocks(uint32_t n) {
  const uint32_t end = EndBlock();
  auto setNext = [this](uint32_t node, uint32_t next) {
    uint8_t bytes[4];
    PutLE32(bytes, next);
    WriteAt(BlockOffset(node), bytes, sizeof bytes);
  };
  uint8_t header[4] = {};
  ReadAt(0, header, sizeof header);
  SetLastError(0);
  uint32_t previous = 0;  // block 0: the header holds the head of the list
  uint32_t node = GetLE32(header);
  std::unordered_set<uint32_t> seen;
  while (node >= 1 && node < end && seen.insert(node).second) {
    uint8_t bytes[8] = {};
    ReadAt(BlockOffset(node), bytes, sizeof bytes);
    SetLastError(0);
    const uint32_t next = GetLE32(bytes);
    const uint32_t count = GetLE32(bytes + 4);
    if (count == 0 || count > end - node) break;
    if (count >= n) {
      if (count == n) {
        setNext(previous, next);
      } else {
        uint8_t rest[8];
        PutLE32(rest, next);
        PutLE32(rest + 4, count - n);
        WriteAt(BlockOffset(node + n), rest, sizeof rest);
        setNext(previous, node + n);
      }
      return node;
    }
    previous = node;
    node = next;
  }
  setNext(previous, end + n);
  return end;
}

void TxbMemo4::AllocateBlocks(int64_t size) {
  const uint32_t needed = BlocksNeeded(size);
  if (CurrentBlock() != 0) FreeBlocks(CurrentBlock());
  SetCurrent(TakeBlocks(needed), needed);
  std::array<uint8_t, 32>& head = MutableHead();
  head.fill(0);
  head[0] = 0xFF;
  head[1] = 0xFF;
  PutLE16(&head[2], 8);
  PutLE32(&head[4], static_cast<uint32_t>(size + 8));
}

// --- FoxPro -----------------------------------------------------------------------------------

TxbFXMemo20::TxbFXMemo20(TxbFile* owner, uint8_t version, bool shared, bool readWrite,
                         const std::string& key, const std::string& tablePath)
    : TxbMemo(owner, version, shared, readWrite, key, tablePath) {
  SetBlockHeaderSize(8);
  ReadHead(0);
  const uint32_t blockSize = GetBE16(&Head()[6]);
  SetBlockSize(blockSize == 0 ? 512 : blockSize);
}

int64_t TxbFXMemo20::StoredLength() {
  const std::array<uint8_t, 32>& head = Head();
  const uint32_t type = GetBE32(&head[0]);
  if (type > 1) return 8;
  return static_cast<int64_t>(GetBE32(&head[4])) + 8;
}

uint32_t TxbFXMemo20::BlocksNeeded(int64_t size) const {
  return BlocksFor(size + 8);
}

// The header takes the first 512 bytes whatever the block size; a last memo written without
// padding keeps its tail.
uint32_t TxbFXMemo20::EndBlock() {
  return std::max(BlocksFor(GetFileSize()), BlocksFor(512));
}

void TxbFXMemo20::AllocateBlocks(int64_t size) {
  const uint32_t needed = BlocksNeeded(size);
  if (CurrentBlock() == 0 || BlockCount() < needed) {
    const uint32_t next = EndBlock();
    uint8_t header[4];
    PutBE32(header, next + needed);
    WriteAt(0, header, sizeof header);
    SetCurrent(next, needed);
  }
  SetCurrent(CurrentBlock(), needed);
  std::array<uint8_t, 32>& head = MutableHead();
  head.fill(0);
  PutBE32(&head[0], 1);
  PutBE32(&head[4], static_cast<uint32_t>(size));
}

}  // namespace orvane
