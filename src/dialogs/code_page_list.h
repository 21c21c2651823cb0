#pragma once
// The code pages the code-page dialog offers: each a language-driver byte (DBF header byte 29)
// and its text, FoxPro's marks first, then dBase's, in the order users know from FoxPro's and
// dBase's own lists.

#include <cstdint>
#include <span>

namespace orvane {

struct TCodePageEntry {
  uint8_t Driver;
  const char* Text;
};

std::span<const TCodePageEntry> CodePageEntries();
// The index of the entry with this byte; 0 (the first entry) when none has it.
int CodePageEntryIndex(uint8_t driver);

}  // namespace orvane
