#pragma once
// TxbOrderReadCache: recently read blocks of a table file, for record reads in index order.
//
// The table file's own read-ahead cache serves scans in natural order: it reads 32 KB from the
// record asked for onwards. In index order the records come from all over the file, one read
// each; yet neighbours in the index are often neighbours in the file (keys that share a prefix
// were often written together). This cache keeps the last kBlocks aligned blocks of kBlockSize
// bytes that reads asked for and serves a read from them when it lies wholly inside one.
//
// The handler uses it only for a table opened without sharing, where no other program can
// change the file; its own writes pass through Update, so a cached block is never stale.
// Owns its buffers; nothing here raises (the reader callback may).

#include <cstdint>
#include <functional>
#include <vector>

namespace orvane {

class TxbOrderReadCache {
 public:
  static constexpr int64_t kBlockSize = 8192;
  static constexpr int kBlocks = 16;

  // Reads count bytes at offset into buffer through fill (a positioned read of the file that
  // answers the bytes it read). Answers the bytes copied: fewer at the end of the file.
  using TxbFill = std::function<int64_t(int64_t offset, void* buffer, int64_t count)>;
  int64_t Read(int64_t offset, void* buffer, int64_t count, const TxbFill& fill);
  // Bytes written to the file at offset: cached copies of them change too.
  void Update(int64_t offset, const void* buffer, int64_t count);
  // Forgets every block (the file was truncated, replaced or reopened).
  void Clear();

 private:
  struct TxbBlock {
    int64_t Start = -1;  // file offset of the block; -1 = unused
    int64_t Length = 0;  // bytes read (less than kBlockSize at the end of the file)
    uint64_t LastUse = 0;
    std::vector<uint8_t> Bytes;
  };
  TxbBlock& Slot(int64_t start);

  std::vector<TxbBlock> FBlocks;
  uint64_t FClock = 0;
};

}  // namespace orvane
