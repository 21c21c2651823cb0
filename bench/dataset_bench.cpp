// Walking the generated 1,000,000-record table (bench_table.h) record by record, every field
// read as its display text: once through the engine dataset (TxbTable: Next until Eof, fields
// as UTF-8 display texts) and once through the table handler directly (GoTo next, GetDisplay),
// in the same run and with the handler set up as the dataset sets it up (deleted records
// hidden, read-ahead cache off). The dataset should reach at least half the handler's speed.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON
//   cmake --build build/bench --target dataset_bench && build/bench/bench/dataset_bench

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "bench_table.h"
#include "dataset/xb_table.h"
#include "engine/cursor/fox_handler.h"

namespace {

using orvane::bench::BenchTablePath;
using orvane::bench::MakeBenchTable;

void BM_HandlerWalk(benchmark::State& state) {
  MakeBenchTable();
  int64_t records = 0;
  for (auto _ : state) {
    orvane::TxbFox handler(BenchTablePath(), true, false);
    handler.SetUseDeleted(false);
    handler.SetReadCache(false);
    size_t textBytes = 0;
    for (handler.GoTo(orvane::kPosFirst); !handler.Eof(); handler.GoTo(orvane::kPosNext)) {
      for (int n = 1; n <= handler.FieldCount(); ++n) textBytes += handler.GetDisplay(n).size();
      ++records;
    }
    benchmark::DoNotOptimize(textBytes);
  }
  state.SetItemsProcessed(records);
}
BENCHMARK(BM_HandlerWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DataSetWalk(benchmark::State& state) {
  MakeBenchTable();
  int64_t records = 0;
  for (auto _ : state) {
    orvane::TxbTable table;
    table.SetDatabaseName(BenchTablePath());
    table.SetTableName(BenchTablePath());
    table.SetReadOnly(true);
    table.Open();
    size_t textBytes = 0;
    for (; !table.Eof(); table.Next()) {
      for (int i = 0; i < table.FieldCount(); ++i)
        textBytes += table.Fields(i).DisplayText().size();
      ++records;
    }
    benchmark::DoNotOptimize(textBytes);
  }
  state.SetItemsProcessed(records);
}
BENCHMARK(BM_DataSetWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orvane::bench::RemoveBenchTable();
  return 0;
}
