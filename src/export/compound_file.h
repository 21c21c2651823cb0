#pragma once
// The compound file ("structured storage", version 3) that holds an .xls workbook: a small
// FAT file system inside one file, here with exactly one stream.
//
// Layout as we write it, in 512-byte sectors; sector n starts at byte 512 * (n + 1), after
// the header. Integers little-endian.
//   header      512 bytes (below)
//   stream      sectors 0 .. S-1: the stream's bytes, the last sector padded with zeros
//   directory   sector S: four 128-byte entries: "Root Entry", the stream, two unused
//   FAT         sectors S+1 .. S+F: one 32-bit entry per sector: the next sector of its
//               chain, 0xFFFFFFFE end of chain, 0xFFFFFFFD a FAT sector, 0xFFFFFFFC a DIFAT
//               sector, 0xFFFFFFFF free
//   DIFAT       sectors S+F+1 .. S+F+D, only when F > 109: 127 further FAT sector numbers and
//               the number of the next DIFAT sector (0xFFFFFFFE after the last)
// Header:
//   off  size  meaning
//     0     8  signature D0 CF 11 E0 A1 B1 1A E1
//    24     2  minor version 0x003E     26  2  major version 3 (512-byte sectors)
//    28     2  byte order 0xFFFE        30  2  sector shift 9   32  2  mini sector shift 6
//    44     4  number of FAT sectors    48  4  first directory sector
//    56     4  mini stream cutoff 4096: smaller streams would live in the mini stream, which
//              we never use; the caller pads its stream to at least that size
//    60     4  first mini FAT sector (none: 0xFFFFFFFE)   64  4  mini FAT sectors (0)
//    68     4  first DIFAT sector (0xFFFFFFFE when none)   72  4  DIFAT sectors
//    76   436  the first 109 FAT sector numbers, the unused ones 0xFFFFFFFF
// Directory entry (128 bytes): name in UTF-16LE with its terminating zero (64 bytes), name
// length in bytes with the zero (2), type (1: 5 root, 2 stream), colour (1: 1 black), left,
// right and child entry (3 x 4, 0xFFFFFFFF none), class id (16), state (4), created and
// modified times (2 x 8), first sector (4), size (8; version 3 readers take the low 32 bits).
// The root's only child is the stream; with one child the red-black tree is that one node.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr uint32_t kCompoundSectorSize = 512;
// Smaller streams would belong in the mini stream.
inline constexpr uint32_t kCompoundMiniCutoff = 4096;

struct TCompoundLayout {
  uint64_t StreamSize = 0;
  uint32_t StreamSectors = 0;
  uint32_t FatSectors = 0;
  uint32_t DifatSectors = 0;
};

// The sector counts for a stream of streamSize bytes. Raises EDatabaseError when the stream
// does not fit a version 3 compound file (sizes beyond 4 GB) or is below kCompoundMiniCutoff.
TCompoundLayout CompoundLayout(uint64_t streamSize);
// The 512-byte header that goes before the stream.
std::string CompoundHeader(const TCompoundLayout& layout);
// What goes after the stream: the padding of its last sector, the directory, FAT and DIFAT
// sectors. streamName: ASCII, at most 31 characters.
std::string CompoundTrailer(const TCompoundLayout& layout, std::string_view streamName);

}  // namespace orvane
