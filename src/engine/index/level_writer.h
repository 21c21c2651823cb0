#pragma once
// TxbLevelWriter: the bottom-up page writer of dBase tags (.NDX, .MDX), whose interior pages
// repeat the highest key of each child and end with a rightmost child that has no key.
//
// Keys arrive in order with their record numbers and fill a leaf of `capacity` keys. When a
// key arrives at a full page, the page is written and its last (highest) key goes up to the
// level above with the page as its child; the key then starts the emptied page. Interior
// levels fill the same way with (key, child) items; a written interior page stores all its
// items but the last as keys and the last one's child as its rightmost child. At the end each
// level's page is written and goes up as the last item of the level above; the highest
// level's page is the root. A level that is full when that last item arrives keeps one item
// back for the page it starts, so no interior page is written without a key.
//
// The format writes the pages (WriteLevelPage) and answers their offsets.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

class TxbLevelWriter {
 public:
  // Requires capacity >= 2.
  TxbLevelWriter(int keyLength, int capacity);
  virtual ~TxbLevelWriter() = default;
  TxbLevelWriter(const TxbLevelWriter&) = delete;
  TxbLevelWriter& operator=(const TxbLevelWriter&) = delete;

  // key: keyLength bytes in the stored form.
  void AddKey(const uint8_t* key, uint32_t recNo);
  // Writes the pages still held; answers the root's offset. Requires at least one key.
  uint32_t Finish();

 protected:
  // Writes one page of count items: pointers (record numbers in a leaf, child offsets above)
  // and keys (count * keyLength bytes). interior: the last item is the rightmost child.
  // Answers the page's offset.
  virtual uint32_t WriteLevelPage(const uint32_t* pointers, const uint8_t* keys, int count,
                                  bool interior) = 0;

 private:
  struct TxbLevel {
    std::vector<uint32_t> Pointers;
    std::vector<uint8_t> Keys;
  };

  void Add(size_t level, uint32_t pointer, const uint8_t* key, bool last);

  int FKeyLength;
  int FCapacity;
  std::vector<TxbLevel> FLevels;
};

}  // namespace orvane
