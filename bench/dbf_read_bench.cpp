// Reading speed of the DBF record path: every record of a generated 1,000,000-record table
// (131 bytes a record) in natural order, each field converted to its display text, next to
// `cat FILE > /dev/null` on the same file in the same run.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON
//   cmake -DORVANE_BUILD_TESTS=OFF ... && cmake --build build/bench --target dbf_read_bench
//   build/bench/bench/dbf_read_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/table/fox_file.h"

namespace {

constexpr int kRecords = 1000000;

struct Field {
  const char* name;
  char type;
  int length;
  int decimals;
};

constexpr Field kFields[] = {
    {"NAME", 'C', 40, 0}, {"CITY", 'C', 30, 0}, {"CODE", 'C', 10, 0},  {"AMOUNT", 'N', 12, 2},
    {"QTY", 'N', 8, 0},   {"BORN", 'D', 8, 0},  {"ACTIVE", 'L', 1, 0}, {"NOTE", 'C', 21, 0},
};

std::string TablePath() {
  static const std::string path = "/tmp/orvane-bench-" + std::to_string(getpid()) + ".dbf";
  return path;
}

// Writes the table once per process, directly in the dBase III layout.
void MakeTable() {
  static bool made = false;
  if (made) return;
  const int fieldCount = static_cast<int>(std::size(kFields));
  const int headerLength = 32 + 32 * fieldCount + 1;
  int recordLength = 1;
  for (const Field& f : kFields) recordLength += f.length;
  std::vector<uint8_t> header(static_cast<size_t>(headerLength), 0);
  header[0] = 0x03;
  header[1] = 126;
  header[2] = 12;
  header[3] = 13;
  orvane::PutLE32(&header[4], kRecords);
  orvane::PutLE16(&header[8], static_cast<uint16_t>(headerLength));
  orvane::PutLE16(&header[10], static_cast<uint16_t>(recordLength));
  header[29] = 0x03;
  for (int i = 0; i < fieldCount; ++i) {
    uint8_t* d = &header[static_cast<size_t>(32 + 32 * i)];
    std::memcpy(d, kFields[i].name, std::strlen(kFields[i].name));
    d[11] = static_cast<uint8_t>(kFields[i].type);
    d[16] = static_cast<uint8_t>(kFields[i].length);
    d[17] = static_cast<uint8_t>(kFields[i].decimals);
  }
  header.back() = 0x0D;
  std::ofstream out(TablePath(), std::ios::binary | std::ios::trunc);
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

void BM_CatFile(benchmark::State& state) {
  MakeTable();
  const std::string command = "cat '" + TablePath() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
  }
  std::ifstream f(TablePath(), std::ios::binary | std::ios::ate);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.tellg()));
}
BENCHMARK(BM_CatFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAllRecordsAsText(benchmark::State& state) {
  MakeTable();
  int64_t records = 0, bytes = 0;
  for (auto _ : state) {
    orvane::TxbFoxFile t(TablePath(), true, false);
    t.SetReadCache(true);
    size_t textBytes = 0;
    for (int r = 1; r <= t.RecordCount(); ++r) {
      t.GoTo(r);
      for (int n = 1; n <= t.FieldCount(); ++n) textBytes += t.GetDisplay(n).size();
    }
    benchmark::DoNotOptimize(textBytes);
    records += t.RecordCount();
    bytes += static_cast<int64_t>(t.RecordCount()) * t.RecordLength();
  }
  state.SetItemsProcessed(records);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadAllRecordsAsText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(TablePath().c_str());
  return 0;
}
