// TxbLevelWriter: see level_writer.h.

#include "engine/index/level_writer.h"

#include <cstring>

namespace orvane {

TxbLevelWriter::TxbLevelWriter(int keyLength, int capacity)
    : FKeyLength(keyLength), FCapacity(capacity) {}

void TxbLevelWriter::AddKey(const uint8_t* key, uint32_t recNo) {
  Add(0, recNo, key, false);
}

// A full level is written before the item is added: with capacity 4, a fifth key writes the four
// held, sends the fourth's key up and starts the next page.
void TxbLevelWriter::Add(size_t level, uint32_t pointer, const uint8_t* key, bool last) {
  if (FLevels.size() <= level) FLevels.resize(level + 1);
  TxbLevel* l = &FLevels[level];
  const size_t length = static_cast<size_t>(FKeyLength);
  if (static_cast<int>(l->Pointers.size()) == FCapacity) {
    // The last item of an interior level keeps one item company in the page it starts.
    const int keep = last && level > 0 && FCapacity >= 3 ? 1 : 0;
    const int written = FCapacity - keep;
    const uint32_t offset = WriteLevelPage(l->Pointers.data(), l->Keys.data(), written, level > 0);
    const std::vector<uint8_t> upKey(l->Keys.begin() + static_cast<long>((written - 1) * length),
                                     l->Keys.begin() + static_cast<long>(written * length));
    l->Pointers.erase(l->Pointers.begin(), l->Pointers.begin() + written);
    l->Keys.erase(l->Keys.begin(), l->Keys.begin() + static_cast<long>(written * length));
    Add(level + 1, offset, upKey.data(), false);
    // The recursive Add may grow FLevels and move it, so the reference is taken again.
    l = &FLevels[level];
  }
  l->Pointers.push_back(pointer);
  l->Keys.insert(l->Keys.end(), key, key + length);
}

uint32_t TxbLevelWriter::Finish() {
  // Each level's rest goes up as the last item of the level above, which may create that level;
  // the loop ends at the top level, whose page is the root.
  for (size_t level = 0;; ++level) {
    TxbLevel& l = FLevels[level];
    const int count = static_cast<int>(l.Pointers.size());
    const uint32_t offset = WriteLevelPage(l.Pointers.data(), l.Keys.data(), count, level > 0);
    if (level + 1 == FLevels.size()) return offset;
    const std::vector<uint8_t> upKey(l.Keys.end() - FKeyLength, l.Keys.end());
    Add(level + 1, offset, upKey.data(), true);
  }
}

}  // namespace orvane
