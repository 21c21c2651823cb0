// The block cache of record reads in index order: hits, misses, reads across a block border,
// the end of the file, writes passing through, and the least recently used block going first.

#include "engine/cursor/order_read_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace orvane {
namespace {

constexpr int64_t kBlock = TxbOrderReadCache::kBlockSize;

class OrderReadCacheTest : public ::testing::Test {
 protected:
  OrderReadCacheTest() : FFile(static_cast<size_t>(3 * kBlock + 100)) {
    std::iota(FFile.begin(), FFile.end(), uint8_t{0});
  }

  int64_t Fill(int64_t offset, void* buffer, int64_t count) {
    ++FReads;
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, Size() - offset));
    std::memcpy(buffer, FFile.data() + offset, static_cast<size_t>(n));
    return n;
  }
  int64_t Size() const { return static_cast<int64_t>(FFile.size()); }
  std::vector<uint8_t> Read(int64_t offset, int64_t count, int64_t* got = nullptr) {
    std::vector<uint8_t> out(static_cast<size_t>(count), 0xEE);
    const int64_t n = FCache.Read(offset, out.data(), count,
                                  [this](int64_t o, void* b, int64_t c) { return Fill(o, b, c); });
    if (got != nullptr) *got = n;
    return out;
  }
  std::vector<uint8_t> Expected(int64_t offset, int64_t count) const {
    return std::vector<uint8_t>(FFile.begin() + offset, FFile.begin() + offset + count);
  }

  std::vector<uint8_t> FFile;
  TxbOrderReadCache FCache;
  int FReads = 0;
};

TEST_F(OrderReadCacheTest, ServesReadsFromKeptBlocks) {
  EXPECT_EQ(Read(10, 20), Expected(10, 20));
  EXPECT_EQ(Read(200, 131), Expected(200, 131));
  EXPECT_EQ(Read(kBlock + 5, 8), Expected(kBlock + 5, 8));
  EXPECT_EQ(Read(40, 8), Expected(40, 8));
  EXPECT_EQ(FReads, 2);  // one read per block
  // A read across a block border goes to the file as it is.
  EXPECT_EQ(Read(kBlock - 4, 8), Expected(kBlock - 4, 8));
  EXPECT_EQ(FReads, 3);
}

TEST_F(OrderReadCacheTest, StopsAtTheEndOfTheFile) {
  int64_t got = 0;
  const std::vector<uint8_t> tail = Read(Size() - 10, 20, &got);
  EXPECT_EQ(got, 10);
  EXPECT_EQ(std::vector<uint8_t>(tail.begin(), tail.begin() + 10), Expected(Size() - 10, 10));
  // The file grows: the short block is read again.
  FFile.push_back(0x42);
  EXPECT_EQ(Read(Size() - 1, 1), std::vector<uint8_t>{0x42});
}

TEST_F(OrderReadCacheTest, WritesChangeCachedCopies) {
  Read(0, 4);
  const uint8_t bytes[3] = {9, 9, 9};
  std::memcpy(FFile.data() + 2, bytes, 3);
  FCache.Update(2, bytes, 3);
  EXPECT_EQ(Read(0, 6), Expected(0, 6));
  EXPECT_EQ(FReads, 1);
  FCache.Clear();
  Read(0, 6);
  EXPECT_EQ(FReads, 2);
}

TEST_F(OrderReadCacheTest, TheLeastRecentlyUsedBlockGoesFirst) {
  FFile.resize(static_cast<size_t>((TxbOrderReadCache::kBlocks + 1) * kBlock));
  for (int b = 0; b < TxbOrderReadCache::kBlocks; ++b) Read(b * kBlock, 1);
  Read(0, 1);  // block 0 used again; block 1 is now the oldest
  Read(TxbOrderReadCache::kBlocks * kBlock, 1);
  const int reads = FReads;
  Read(0, 1);
  EXPECT_EQ(FReads, reads);
  Read(kBlock, 1);
  EXPECT_EQ(FReads, reads + 1);
}

}  // namespace
}  // namespace orvane
