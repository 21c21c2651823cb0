/*
 * Reads that lie wholly inside one aligned block are served from a copy of that block, while any
 * other read goes straight to the fill callback. Slot picks or reuses a block, Read refills it
 * through fill when needed, and Update and Clear keep the copies in step with writes and file
 * changes.
 */
#include "engine/cursor/order_read_cache.h"

#include <algorithm>
#include <cstring>

namespace orvane {

// The blocks are allocated on first use. The block with this start is answered if present;
// otherwise the block with the smallest LastUse is reset and answered. Blocks never used have
// LastUse 0, so they are taken before any used one.
TxbOrderReadCache::TxbBlock& TxbOrderReadCache::Slot(int64_t start) {
  if (FBlocks.empty()) FBlocks.resize(kBlocks);
  TxbBlock* oldest = &FBlocks[0];
  for (TxbBlock& block : FBlocks) {
    if (block.Start == start) return block;
    if (block.LastUse < oldest->LastUse) oldest = &block;
  }
  oldest->Start = -1;
  oldest->Length = 0;
  return *oldest;
}

int64_t TxbOrderReadCache::Read(int64_t offset, void* buffer, int64_t count, const TxbFill& fill) {
  const int64_t start = offset - offset % kBlockSize;
  // A read crossing a block edge bypasses the cache: offset 8190 with count 4 gives start 0, and
  // 8194 > 8192, so fill reads it directly.
  if (count <= 0 || offset + count > start + kBlockSize) return fill(offset, buffer, count);
  TxbBlock& block = Slot(start);
  // A block is refilled when it is a different block, or when it was read short at the end of the
  // file and the request reaches past its Length.
  if (block.Start != start || offset + count > start + block.Length) {
    block.Bytes.resize(kBlockSize);
    // Start stays -1 while fill runs, so a fill that throws leaves the block unused rather than
    // holding half-read bytes.
    block.Start = -1;
    block.Length = std::max<int64_t>(0, fill(start, block.Bytes.data(), kBlockSize));
    block.Start = start;
  }
  block.LastUse = ++FClock;
  // Near the end of the file fewer bytes than asked may be copied, and none when offset lies past
  // the block's data.
  const int64_t available = std::min(count, start + block.Length - offset);
  if (available <= 0) return 0;
  std::memcpy(buffer, block.Bytes.data() + (offset - start), static_cast<size_t>(available));
  return available;
}

// Only bytes inside a block's current Length are patched and Length never grows, so a write past
// it is seen by the refill that the next read of those bytes triggers.
void TxbOrderReadCache::Update(int64_t offset, const void* buffer, int64_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  for (TxbBlock& block : FBlocks) {
    if (block.Start < 0) continue;
    const int64_t from = std::max(offset, block.Start);
    const int64_t to = std::min(offset + count, block.Start + block.Length);
    if (from < to)
      std::memcpy(block.Bytes.data() + (from - block.Start), bytes + (from - offset),
                  static_cast<size_t>(to - from));
  }
}

// The buffers are kept; the blocks are only marked unused.
void TxbOrderReadCache::Clear() {
  for (TxbBlock& block : FBlocks) {
    block.Start = -1;
    block.Length = 0;
  }
}

}  // namespace orvane
