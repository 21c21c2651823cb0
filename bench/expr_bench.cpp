// Speed of the expression engine on the generated 1,000,000-record table (bench_table.h): the
// filter below compiled once and evaluated on one record, and a scan of every record with and
// without that filter (record reads included). Targets: 5 million evaluations a second, and a
// filtered scan within twice the time of the plain scan.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON
//         -DORVANE_BUILD_TESTS=OFF
//   cmake --build build/bench --target expr_bench
//   build/bench/bench/expr_bench

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench_table.h"
#include "engine/expr/dbf_scope.h"
#include "engine/expr/exp_handler.h"
#include "engine/table/fox_file.h"

namespace {

using orvane::bench::BenchTablePath;
using orvane::bench::MakeBenchTable;

constexpr const char* kFilter =
    "UPPER(NAME) = \"SM\" .AND. AMOUNT > 100 .AND. DTOS(BORN) >= \"19700101\"";
// The same conditions in the order in which none decides early: every part is evaluated.
constexpr const char* kFullFilter =
    "AMOUNT > 100 .AND. DTOS(BORN) >= \"19700101\" .AND. UPPER(NAME) = \"SM\"";

void EvaluateOnOneRecord(benchmark::State& state, const char* text) {
  MakeBenchTable();
  orvane::TxbFoxFile table(BenchTablePath(), true, false);
  table.GoTo(500000);
  auto scope = orvane::RegisterTableNames(table);
  orvane::TxbExpHandler filter(scope.get(), table.OemText(), false, text);
  orvane::TxbExpValue value;
  for (auto _ : state) {
    filter.Evaluate(value);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_EvaluateFilterOnOneRecord(benchmark::State& state) {
  EvaluateOnOneRecord(state, kFilter);
}
BENCHMARK(BM_EvaluateFilterOnOneRecord);

void BM_EvaluateEveryPartOnOneRecord(benchmark::State& state) {
  EvaluateOnOneRecord(state, kFullFilter);
}
BENCHMARK(BM_EvaluateEveryPartOnOneRecord);

// Every record read in natural order; with a filter text, the filter evaluated on each.
void Scan(benchmark::State& state, const char* text) {
  MakeBenchTable();
  int64_t records = 0;
  for (auto _ : state) {
    orvane::TxbFoxFile table(BenchTablePath(), true, false);
    table.SetReadCache(true);
    auto scope = orvane::RegisterTableNames(table);
    orvane::TxbExpHandler filter(scope.get(), table.OemText(), false, text ? text : "");
    orvane::TxbExpValue value;
    int64_t passed = 0;
    for (int r = 1; r <= table.RecordCount(); ++r) {
      table.GoTo(r);
      if (text != nullptr) {
        filter.Evaluate(value);
        passed += value.AsLogical() ? 1 : 0;
      } else {
        passed += table.IsDeleted() ? 0 : 1;
      }
    }
    benchmark::DoNotOptimize(passed);
    records += table.RecordCount();
  }
  state.SetItemsProcessed(records);
}

void BM_PlainScan(benchmark::State& state) {
  Scan(state, nullptr);
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilteredScan(benchmark::State& state) {
  Scan(state, kFilter);
}
BENCHMARK(BM_FilteredScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullyEvaluatedScan(benchmark::State& state) {
  Scan(state, kFullFilter);
}
BENCHMARK(BM_FullyEvaluatedScan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orvane::bench::RemoveBenchTable();
  return 0;
}
