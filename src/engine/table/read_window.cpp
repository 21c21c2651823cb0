/*
 * Keeps one span of file bytes for Read to copy from; a read outside it either refills the span
 * with a kSize read at its own offset or goes straight to fill, and Update patches the span after
 * writes.
 */
#include "engine/table/read_window.h"

#include <algorithm>
#include <cstring>

namespace orvane {

int64_t TxbReadWindow::Read(int64_t offset, void* buffer, int64_t count, const TxbFill& fill) {
  const bool inside = FStart >= 0 && offset >= FStart && offset + count <= FEnd;
  // Onward means starting at most half a window before the last request's end and less than a
  // window after it; the very first request counts as onward.
  const bool onward = FLastEnd < 0 || (offset >= FLastEnd - kSize / 2 && offset < FLastEnd + kSize);
  FLastEnd = offset + count;
  if (!inside && (count > kSize / 2 || !onward)) return fill(offset, buffer, count);
  if (!inside) {
    FBytes.resize(static_cast<size_t>(kSize));
    FStart = offset;
    FEnd = offset + fill(offset, FBytes.data(), kSize);
  }
  const int64_t available = std::clamp<int64_t>(FEnd - offset, 0, count);
  if (available > 0)
    std::memcpy(buffer, FBytes.data() + (offset - FStart), static_cast<size_t>(available));
  return available;
}

void TxbReadWindow::Update(int64_t offset, const void* buffer, int64_t count) {
  if (FStart < 0) return;
  const int64_t from = std::max(offset, FStart);
  const int64_t to = std::min(offset + count, FEnd);
  if (from < to)
    std::memcpy(FBytes.data() + (from - FStart),
                static_cast<const uint8_t*>(buffer) + (from - offset),
                static_cast<size_t>(to - from));
}

void TxbReadWindow::Clear() {
  FBytes.clear();
  FBytes.shrink_to_fit();
  FStart = FEnd = FLastEnd = -1;
}

}  // namespace orvane
