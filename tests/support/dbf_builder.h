#pragma once
// Test helper: the bytes of a small DBF table, built field by field, so that a test states only
// the fields and records that matter.
//
// Layout written (integers little-endian):
//   off  size  meaning
//     0     1  version byte (TDbfLayout::Version)
//     1     3  last update YY MM DD (fixed: 24 01 02)
//     4     4  record count (the number of records, unless HeaderRecordCount overrides it)
//     8     2  header length          10  2  record length (1 + field lengths unless overridden)
//    28     1  table flags            29  1  language-driver byte
//    32        field descriptors, 32 bytes each: name (NUL-padded, 11 bytes), type, 4 zero
//              bytes, length low byte, decimals (for C fields longer than 255 the high byte of
//              the length), flags, 13 zero bytes
//              dBase level 7 (versions 0x04, 0x8C): 36 more header bytes (the language-driver
//              name area), then 48-byte descriptors: 32-byte name, type, length, decimals
//              then 0x0D; Visual FoxPro (0x30..0x32): the 263-byte backlink
//              then the records, each cut or space-padded to the record length; then 0x1A.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

struct TDbfFieldLayout {
  std::string Name;
  char Type = 'C';
  int Length = 10;  // a C field may be up to 65535 long
  int Decimals = 0;
  uint8_t Flags = 0;  // Visual FoxPro field flags
};

struct TDbfLayout {
  uint8_t Version = 0x03;
  std::vector<TDbfFieldLayout> Fields;
  // Each record as raw bytes, starting with its deletion flag (' ' or '*').
  std::vector<std::string> Records;
  uint8_t LanguageDriver = 0;
  uint8_t TableFlags = 0;  // header byte 28
  bool EofMarker = true;
  // The backlink area of Visual FoxPro tables (NUL-padded to 263 bytes); ignored otherwise.
  std::string Backlink;
  // Overrides for damaged-file tests; by default computed from the fields and records.
  std::optional<uint32_t> HeaderRecordCount;
  std::optional<uint16_t> HeaderLength;
  std::optional<uint16_t> RecordLength;
};

// 1 + the field lengths.
int DbfRecordLength(const TDbfLayout& layout);
std::vector<uint8_t> BuildDbf(const TDbfLayout& layout);
void WriteDbf(const std::string& path, const TDbfLayout& layout);

// Little-endian byte strings for the binary field types (I, G, M, T, Y, B), to be pasted into
// a record.
std::string LE32Bytes(int32_t value);
std::string LE64Bytes(int64_t value);
std::string DoubleBytes(double value);

}  // namespace orvane::test
