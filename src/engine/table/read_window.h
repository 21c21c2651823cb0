#pragma once
// TxbReadWindow: a window of file bytes for a walk that reads a file front to back in small
// pieces (the memos of a table whose memos lie in record order). A read inside the window is a
// copy; a read that carries on forward from the last one refills the window at its offset with
// one large read; any other read (a jump back, a far jump, a piece larger than half the window)
// goes to the file as it is and leaves the window alone, so scattered reads cost what they cost
// without it.
//
// Owns its buffer (at most kSize bytes, allocated on the first refill, freed by Clear). Writes
// through the owning file must pass Update, or the window shows the old bytes. Nothing here
// raises; the fill callback may.

#include <cstdint>
#include <functional>
#include <vector>

namespace orvane {

class TxbReadWindow {
 public:
  static constexpr int64_t kSize = 1024 * 1024;

  // Reads count bytes at offset into buffer from the file (fill) with its short-read result.
  using TxbFill = std::function<int64_t(int64_t offset, void* buffer, int64_t count)>;

  // Answers the bytes copied into buffer (fewer than count only at the end of the file).
  int64_t Read(int64_t offset, void* buffer, int64_t count, const TxbFill& fill);
  // Copies written bytes into the window where it holds them.
  void Update(int64_t offset, const void* buffer, int64_t count);
  // Forgets the window and frees its buffer.
  void Clear();

 private:
  std::vector<uint8_t> FBytes;
  int64_t FStart = -1;    // file offset of FBytes[0]; -1 = empty
  int64_t FEnd = -1;      // file offset just past the bytes read
  int64_t FLastEnd = -1;  // end of the last request
};

}  // namespace orvane
