/*
 * Change grows the block list and allocates blocks on demand, while Test treats a missing block as
 * all zeros. For n = 200000 that is block 1 (200000 / 131072), byte 25000 % 16384 = 8616 and mask
 * 1 << 0.
 */
#include "engine/core/huge_set.h"

#include <algorithm>

namespace orvane {

void TxbHugeSet::Clear() {
  for (auto& block : FBlocks) {
    if (block) block->fill(0);
  }
  FMax = -1;
}

void TxbHugeSet::Change(int32_t n, int operation) {
  if (n < 0) return;
  const size_t index = static_cast<size_t>(n / kBlockBits);
  if (FBlocks.size() <= index) FBlocks.resize(index + 1);
  auto& block = FBlocks[index];
  if (!block) block = std::make_unique<TxbBlock>(TxbBlock{});
  uint8_t& byte = (*block)[static_cast<size_t>((n / 8) % kBlockBytes)];
  const auto mask = static_cast<uint8_t>(1u << (n % 8));
  switch (operation) {
    case kHugeSetClear:
      byte &= static_cast<uint8_t>(~mask);
      break;
    case kHugeSetSet:
      byte |= mask;
      break;
    case kHugeSetToggle:
      byte ^= mask;
      break;
    default:
      break;
  }
  FMax = std::max(FMax, n);
}

bool TxbHugeSet::Test(int32_t n) const {
  // The Max check answers false without touching blocks, including those that Clear zeroed but
  // kept.
  if (n < 0 || n > FMax) return false;
  const size_t index = static_cast<size_t>(n / kBlockBits);
  if (index >= FBlocks.size() || !FBlocks[index]) return false;
  return ((*FBlocks[index])[static_cast<size_t>((n / 8) % kBlockBytes)] >> (n % 8)) & 1;
}

}  // namespace orvane
