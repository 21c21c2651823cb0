#pragma once
// The table that the benchmarks read: 1,000,000 generated records of 131 bytes in the dBase III
// layout, written once per process to a temporary file (BenchTablePath, removed by
// RemoveBenchTable at the end of main).
//   NAME C40 "Customer number <n>"   CITY C30 "Springfield"   CODE C10 "AB-12"
//   AMOUNT N12.2 n * 1.25            QTY N8 n % 1000
//   BORN D (1950 + n % 60)-(1 + n % 12)-(1 + n % 28)   ACTIVE L odd n   NOTE C21 "note"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/bytes.h"

namespace orvane::bench {

inline constexpr int kRecords = 1000000;

struct TBenchField {
  const char* name;
  char type;
  int length;
  int decimals;
};

inline constexpr TBenchField kBenchFields[] = {
    {"NAME", 'C', 40, 0}, {"CITY", 'C', 30, 0}, {"CODE", 'C', 10, 0},  {"AMOUNT", 'N', 12, 2},
    {"QTY", 'N', 8, 0},   {"BORN", 'D', 8, 0},  {"ACTIVE", 'L', 1, 0}, {"NOTE", 'C', 21, 0},
};

inline std::string BenchTablePath() {
  static const std::string path = "/tmp/orvane-bench-" + std::to_string(getpid()) + ".dbf";
  return path;
}

// Writes the table once per process, directly in the dBase III layout.
inline void MakeBenchTable() {
  static bool made = false;
  if (made) return;
  const int fieldCount = static_cast<int>(std::size(kBenchFields));
  const int headerLength = 32 + 32 * fieldCount + 1;
  int recordLength = 1;
  for (const TBenchField& f : kBenchFields) recordLength += f.length;
  std::vector<uint8_t> header(static_cast<size_t>(headerLength), 0);
  header[0] = 0x03;
  header[1] = 126;
  header[2] = 12;
  header[3] = 13;
  PutLE32(&header[4], kRecords);
  PutLE16(&header[8], static_cast<uint16_t>(headerLength));
  PutLE16(&header[10], static_cast<uint16_t>(recordLength));
  header[29] = 0x03;
  for (int i = 0; i < fieldCount; ++i) {
    uint8_t* d = &header[static_cast<size_t>(32 + 32 * i)];
    std::memcpy(d, kBenchFields[i].name, std::strlen(kBenchFields[i].name));
    d[11] = static_cast<uint8_t>(kBenchFields[i].type);
    d[16] = static_cast<uint8_t>(kBenchFields[i].length);
    d[17] = static_cast<uint8_t>(kBenchFields[i].decimals);
  }
  header.back() = 0x0D;
  std::ofstream out(BenchTablePath(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header.data()), headerLength);
  std::string rec;
  char buf[256];
  for (int r = 1; r <= kRecords; ++r) {
    std::snprintf(buf, sizeof buf, " %-40.40s%-30.30s%-10.10s%12.2f%8d%04d%02d%02d%c%-21.21s",
                  ("Customer number " + std::to_string(r)).c_str(), "Springfield", "AB-12",
                  r * 1.25, r % 1000, 1950 + r % 60, 1 + r % 12, 1 + r % 28, r % 2 ? 'T' : 'F',
                  "note");
    out.write(buf, recordLength);
  }
  out.put(0x1A);
  made = true;
}

inline void RemoveBenchTable() {
  std::remove(BenchTablePath().c_str());
}

}  // namespace orvane::bench
