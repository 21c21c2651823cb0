/*
 * Builds the bytes around a single stream so that header, stream and trailer together form a
 * version 3 compound file. CompoundLayout sizes the FAT and DIFAT for the stream. CompoundHeader
 * and CompoundTrailer derive every sector number from that one layout, so the caller must pass the
 * same layout to both and write the stream between them.
 */
#include "export/compound_file.h"

#include <algorithm>

#include "dataset/db_types.h"
#include "engine/core/bytes.h"

namespace orvane {
namespace {

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kHeaderFatEntries = 109;
constexpr uint32_t kEntriesPerSector = kCompoundSectorSize / 4;
constexpr uint32_t kDirEntrySize = 128;

uint8_t* At(std::string& bytes, size_t offset) {
  return reinterpret_cast<uint8_t*>(bytes.data() + offset);
}

void PutDirEntry(std::string& sector, uint32_t slot, std::string_view name, uint8_t type,
                 uint32_t child, uint32_t start, uint64_t size) {
  const size_t base = static_cast<size_t>(slot) * kDirEntrySize;
  for (size_t i = 0; i < name.size(); ++i) PutLE16(At(sector, base + 2 * i), name[i]);
  // The length in bytes counts the terminator: "Root Entry", with 10 characters, gives 22.
  PutLE16(At(sector, base + 64), static_cast<uint16_t>(2 * (name.size() + 1)));
  sector[base + 66] = static_cast<char>(type);
  sector[base + 67] = 1;  // black
  PutLE32(At(sector, base + 68), kFree);
  PutLE32(At(sector, base + 72), kFree);
  PutLE32(At(sector, base + 76), child);
  PutLE32(At(sector, base + 116), start);
  PutLE64(At(sector, base + 120), size);
}

std::string DirectorySector(const TCompoundLayout& layout, std::string_view streamName) {
  std::string sector(kCompoundSectorSize, '\0');
  // Every slot starts with no siblings and no child, so the two unused slots read as empty
  // entries.
  for (uint32_t slot = 0; slot < 4; ++slot) {
    const size_t base = static_cast<size_t>(slot) * kDirEntrySize;
    PutLE32(At(sector, base + 68), kFree);
    PutLE32(At(sector, base + 72), kFree);
    PutLE32(At(sector, base + 76), kFree);
  }
  // The root's child is slot 1, the stream; with no mini stream it gets end of chain and size 0.
  PutDirEntry(sector, 0, "Root Entry", 5, 1, kEndOfChain, 0);
  PutDirEntry(sector, 1, streamName, 2, kFree, 0, layout.StreamSize);
  return sector;
}

uint32_t FirstFatSector(const TCompoundLayout& layout) {
  return layout.StreamSectors + 1;
}

uint32_t FirstDifatSector(const TCompoundLayout& layout) {
  return FirstFatSector(layout) + layout.FatSectors;
}

}  // namespace

TCompoundLayout CompoundLayout(uint64_t streamSize) {
  // Checked first, so every layout has at least 8 stream sectors (4096 / 512).
  if (streamSize < kCompoundMiniCutoff) DatabaseError("Workbook stream is too small");
  // Rounds up, so 5000 bytes need 10 sectors.
  const uint64_t sectors = (streamSize + kCompoundSectorSize - 1) / kCompoundSectorSize;
  // Sector numbers are 32 bits and readers of version 3 take 32-bit stream sizes.
  if (streamSize > 0xFFFF0000u || sectors > 0x7FFFFFF0u)
    DatabaseError("Workbook is larger than 4 GB, the limit of the .xls format");
  TCompoundLayout layout;
  layout.StreamSize = streamSize;
  layout.StreamSectors = static_cast<uint32_t>(sectors);
  // The FAT must describe every sector, its own and the DIFAT sectors included.
  for (;;) {
    // The header lists 109 FAT sectors and each DIFAT sector 127 more, so 236 FAT sectors need one
    // DIFAT sector and 237 need two.
    const uint32_t difat = layout.FatSectors <= kHeaderFatEntries
                               ? 0
                               : (layout.FatSectors - kHeaderFatEntries + kEntriesPerSector - 2) /
                                     (kEntriesPerSector - 1);
    const uint64_t total = uint64_t{layout.StreamSectors} + 1 + layout.FatSectors + difat;
    // 8 stream sectors: pass one totals 9 sectors and needs 1 FAT sector; pass two totals 10,
    // still 1, so the loop returns.
    const auto fat = static_cast<uint32_t>((total + kEntriesPerSector - 1) / kEntriesPerSector);
    if (fat <= layout.FatSectors && difat == layout.DifatSectors) return layout;
    layout.FatSectors = std::max(fat, layout.FatSectors);
    layout.DifatSectors = difat;
  }
}

std::string CompoundHeader(const TCompoundLayout& layout) {
  std::string header(kCompoundSectorSize, '\0');
  header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  PutLE16(At(header, 24), 0x003E);
  PutLE16(At(header, 26), 3);
  PutLE16(At(header, 28), 0xFFFE);
  PutLE16(At(header, 30), 9);
  PutLE16(At(header, 32), 6);
  PutLE32(At(header, 44), layout.FatSectors);
  PutLE32(At(header, 48), layout.StreamSectors);  // the directory follows the stream
  PutLE32(At(header, 56), kCompoundMiniCutoff);
  PutLE32(At(header, 60), kEndOfChain);
  PutLE32(At(header, 68), layout.DifatSectors > 0 ? FirstDifatSector(layout) : kEndOfChain);
  PutLE32(At(header, 72), layout.DifatSectors);
  for (uint32_t i = 0; i < kHeaderFatEntries; ++i)
    PutLE32(At(header, 76 + 4 * i), i < layout.FatSectors ? FirstFatSector(layout) + i : kFree);
  return header;
}

std::string CompoundTrailer(const TCompoundLayout& layout, std::string_view streamName) {
  // Zeros finish the last stream sector: a 5000-byte stream in 10 sectors gets 120.
  const size_t padding =
      static_cast<size_t>(uint64_t{layout.StreamSectors} * kCompoundSectorSize - layout.StreamSize);
  std::string out(padding, '\0');
  out += DirectorySector(layout, streamName);

  // 0xFF fill leaves every entry not set below free, including entries past the last used sector.
  std::string fat(static_cast<size_t>(layout.FatSectors) * kCompoundSectorSize, '\xFF');
  auto setFat = [&](uint32_t sector, uint32_t value) {
    PutLE32(At(fat, 4 * size_t{sector}), value);
  };
  for (uint32_t s = 0; s + 1 < layout.StreamSectors; ++s) setFat(s, s + 1);
  setFat(layout.StreamSectors - 1, kEndOfChain);
  setFat(layout.StreamSectors, kEndOfChain);  // the directory
  for (uint32_t i = 0; i < layout.FatSectors; ++i) setFat(FirstFatSector(layout) + i, kFatSector);
  for (uint32_t i = 0; i < layout.DifatSectors; ++i)
    setFat(FirstDifatSector(layout) + i, kDifatSector);
  out += fat;

  std::string difat(static_cast<size_t>(layout.DifatSectors) * kCompoundSectorSize, '\xFF');
  // The DIFAT carries on after the 109 FAT sectors the header lists.
  uint32_t fatIndex = kHeaderFatEntries;
  for (uint32_t d = 0; d < layout.DifatSectors; ++d) {
    const size_t base = static_cast<size_t>(d) * kCompoundSectorSize;
    // Each DIFAT sector takes 127 numbers, unused ones left 0xFFFFFFFF, and keeps its last 4 bytes
    // for the link.
    for (uint32_t i = 0; i < kEntriesPerSector - 1 && fatIndex < layout.FatSectors; ++i, ++fatIndex)
      PutLE32(At(difat, base + 4 * i), FirstFatSector(layout) + fatIndex);
    const bool last = d + 1 == layout.DifatSectors;
    PutLE32(At(difat, base + kCompoundSectorSize - 4),
            last ? kEndOfChain : FirstDifatSector(layout) + d + 1);
  }
  out += difat;
  return out;
}

}  // namespace orvane
