#pragma once
// TxbHugeSet: a sparse bit set over record numbers, holding the result of a filter.
//
// Bits live in blocks of 16384 bytes (131072 bits): bit n is in block n / 131072, byte
// (n / 8) % 16384, bit n % 8 counted from the least significant bit. A block is allocated,
// zeroed, when a bit in it is first changed; untouched blocks cost one null pointer.
// Max is the highest bit number ever passed to Change (-1 for a new or cleared set); Test is
// false above it. Negative bit numbers are ignored by Change and test false.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

inline constexpr int kHugeSetClear = 0;
inline constexpr int kHugeSetSet = 1;
inline constexpr int kHugeSetToggle = 2;

class TxbHugeSet {
 public:
  static constexpr int32_t kBlockBytes = 16384;
  static constexpr int32_t kBlockBits = kBlockBytes * 8;

  // Zeroes every block (blocks stay allocated) and sets Max to -1.
  void Clear();
  // Applies operation to bit n: kHugeSetClear, kHugeSetSet or kHugeSetToggle (other values
  // change no bit). Max becomes max(Max, n) whatever the operation.
  void Change(int32_t n, int operation);
  bool Test(int32_t n) const;
  int32_t Max() const { return FMax; }

 private:
  using TxbBlock = std::array<uint8_t, kBlockBytes>;
  std::vector<std::unique_ptr<TxbBlock>> FBlocks;
  int32_t FMax = -1;
};

}  // namespace orvane
