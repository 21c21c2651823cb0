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
#include <fstream>
#include <string>

#include "bench_table.h"
#include "engine/table/fox_file.h"

namespace {

using orvane::bench::BenchTablePath;
using orvane::bench::MakeBenchTable;

void BM_CatFile(benchmark::State& state) {
  MakeBenchTable();
  const std::string command = "cat '" + BenchTablePath() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
  }
  std::ifstream f(BenchTablePath(), std::ios::binary | std::ios::ate);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.tellg()));
}
BENCHMARK(BM_CatFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAllRecordsAsText(benchmark::State& state) {
  MakeBenchTable();
  int64_t records = 0, bytes = 0;
  for (auto _ : state) {
    orvane::TxbFoxFile t(BenchTablePath(), true, false);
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
  orvane::bench::RemoveBenchTable();
  return 0;
}
