/*
 * Builds a DBF table's bytes in memory from a TDbfLayout and writes them to a file. It also makes
 * little-endian byte strings for binary field values. BuildDbf first reserves a zeroed header
 * area, then appends one descriptor per field, the 0x0D terminator and, for Visual FoxPro
 * versions, the backlink. Only then does it fill the fixed header fields, because the header
 * length depends on what came before. Records and the optional 0x1A follow last.
 */
#include "support/dbf_builder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace orvane::test {
namespace {

constexpr size_t kBacklinkSize = 263;

bool IsLevel7(uint8_t version) {
  return version == 0x04 || version == 0x8C;
}
bool IsVisualFoxPro(uint8_t version) {
  return version >= 0x30 && version <= 0x32;
}

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A name longer than the name area is cut, and a shorter one stays NUL-padded.
void AppendDescriptor(std::vector<uint8_t>& out, const TDbfFieldLayout& f, bool level7) {
  const size_t size = level7 ? 48 : 32;
  const size_t nameSize = level7 ? 32 : 11;
  std::vector<uint8_t> d(size, 0);
  std::memcpy(d.data(), f.Name.data(), std::min(f.Name.size(), nameSize));
  const size_t typeAt = level7 ? 32 : 11;
  d[typeAt] = static_cast<uint8_t>(f.Type);
  d[typeAt + (level7 ? 1 : 5)] = static_cast<uint8_t>(f.Length & 0xFF);
  // C fields carry the length's high byte here: Length 300 (0x12C) gives a length byte of 0x2C and
  // a decimals byte of 1.
  const int decimals = f.Type == 'C' ? f.Length >> 8 : f.Decimals;
  d[typeAt + (level7 ? 2 : 6)] = static_cast<uint8_t>(decimals);
  if (!level7) d[18] = f.Flags;
  out.insert(out.end(), d.begin(), d.end());
}

}  // namespace

int DbfRecordLength(const TDbfLayout& layout) {
  int length = 1;
  for (const TDbfFieldLayout& f : layout.Fields) length += f.Length;
  return length;
}

std::vector<uint8_t> BuildDbf(const TDbfLayout& layout) {
  const bool level7 = IsLevel7(layout.Version);
  // Level 7 needs 68 leading bytes (32 plus 36), so its descriptors start after that area.
  std::vector<uint8_t> out(level7 ? 68 : 32, 0);
  for (const TDbfFieldLayout& f : layout.Fields) AppendDescriptor(out, f, level7);
  out.push_back(0x0D);
  if (IsVisualFoxPro(layout.Version)) {
    std::string backlink = layout.Backlink;
    backlink.resize(kBacklinkSize, '\0');
    out.insert(out.end(), backlink.begin(), backlink.end());
  }
  // Measured only after the descriptors and backlink have been appended, since the header length
  // depends on both.
  const size_t headerLength = out.size();
  const size_t recordLength = static_cast<size_t>(DbfRecordLength(layout));

  out[0] = layout.Version;
  out[1] = 24;
  out[2] = 1;
  out[3] = 2;
  Put32(out, 4, layout.HeaderRecordCount.value_or(static_cast<uint32_t>(layout.Records.size())));
  Put16(out, 8, layout.HeaderLength.value_or(static_cast<uint16_t>(headerLength)));
  Put16(out, 10, layout.RecordLength.value_or(static_cast<uint16_t>(recordLength)));
  out[28] = layout.TableFlags;
  out[29] = layout.LanguageDriver;

  // Records are cut or padded to an overridden record length when one is given, so they match the
  // header even in damaged-file tests.
  const size_t storedLength = layout.RecordLength.value_or(static_cast<uint16_t>(recordLength));
  // Taken by value because resize changes the copy, not the layout.
  for (std::string record : layout.Records) {
    record.resize(storedLength, ' ');
    out.insert(out.end(), record.begin(), record.end());
  }
  if (layout.EofMarker) out.push_back(0x1A);
  return out;
}

void WriteDbf(const std::string& path, const TDbfLayout& layout) {
  const std::vector<uint8_t> bytes = BuildDbf(layout);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::string LE32Bytes(int32_t value) {
  std::string bytes(4, '\0');
  const uint32_t v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>(v >> (8 * i));
  return bytes;
}

std::string LE64Bytes(int64_t value) {
  std::string bytes(8, '\0');
  const uint64_t v = static_cast<uint64_t>(value);
  for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<char>(v >> (8 * i));
  return bytes;
}

// Copies the double's bit pattern unchanged into an integer and emits it least significant byte
// first.
std::string DoubleBytes(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return LE64Bytes(static_cast<int64_t>(bits));
}

}  // namespace orvane::test
