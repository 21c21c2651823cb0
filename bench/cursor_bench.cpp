// Speed of the table handler on the generated 1,000,000-record table (bench_table.h) with a
// production CDX of the tags NAME (NAME) and QTY (QTY):
//   BM_WalkInIndexOrder        every record in NAME order, Skip(1) at a time, the table open
//                              without sharing (/0; target: at least 1,000,000 records a
//                              second) and shared (/1);
//   BM_PlainScanEvaluating     every record in natural order through the read cache, with the
//                              filter expression evaluated on each - the yardstick for
//   BM_FilterBitSet            SetFilter building the bit set of the same expression (target:
//                              at most 1.5 times the plain scan);
//   BM_AppendWithTwoTags       100,000 appends to an exclusive table whose two tags are kept
//                              (/2; target: at least 100,000 records a second); /0 appends
//                              without an index, the cost of the table alone.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON \
//     -DORVANE_BUILD_TESTS=OFF && cmake --build build/bench --target cursor_bench
//   build/bench/bench/cursor_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_table.h"
#include "engine/cursor/fox_handler.h"
#include "engine/expr/dbf_scope.h"
#include "engine/expr/exp_handler.h"
#include "engine/table/table_builder.h"

namespace {

using orvane::bench::BenchTablePath;
using orvane::bench::kBenchFields;
using orvane::bench::MakeBenchTable;

constexpr const char* kFilter = "QTY < 500 .AND. ACTIVE";
constexpr int kAppends = 100000;

std::string IndexPath() {
  return std::filesystem::path(BenchTablePath()).replace_extension(".cdx").string();
}

// The bench table and its production index, made once per process.
void MakeIndexedTable() {
  static bool made = false;
  if (made) return;
  MakeBenchTable();
  orvane::TxbHandler table(BenchTablePath(), false, true);
  int collation = 1;
  table.CreateIndex(IndexPath(), "NAME", collation, orvane::kIndexAscending, 1, "", "NAME");
  table.CreateIndex(IndexPath(), "QTY", collation, orvane::kIndexAscending, 1, "", "QTY");
  made = true;
}

// state.range(0): 0 opens the table without sharing (records through the order read cache),
// 1 shared (every record read from the file, so that other programs' changes show).
void BM_WalkInIndexOrder(benchmark::State& state) {
  MakeIndexedTable();
  int64_t records = 0;
  for (auto _ : state) {
    orvane::TxbFox table(BenchTablePath(), state.range(0) != 0, false);
    table.SetUseDeleted(false);
    table.OpenProductionIndex();
    table.SetOrder("NAME", false);
    for (table.GoTo(orvane::kPosFirst); !table.Eof(); table.Skip(1)) ++records;
  }
  state.SetItemsProcessed(records);
}
BENCHMARK(BM_WalkInIndexOrder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainScanEvaluating(benchmark::State& state) {
  MakeIndexedTable();
  int64_t records = 0;
  int passed = 0;
  for (auto _ : state) {
    orvane::TxbFoxFile table(BenchTablePath(), true, false);
    auto scope = orvane::RegisterTableNames(table);
    orvane::TxbExpHandler filter(scope.get(), table.OemText(), false, kFilter);
    orvane::TxbExpValue value;
    table.SetReadCache(true);
    passed = 0;
    for (int r = 1; r <= table.RecordCount(); ++r) {
      table.GoTo(r);
      filter.Evaluate(value);
      passed += value.AsLogical() ? 1 : 0;
    }
    records += table.RecordCount();
  }
  state.counters["passed"] = passed;
  state.SetItemsProcessed(records);
}
BENCHMARK(BM_PlainScanEvaluating)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterBitSet(benchmark::State& state) {
  MakeIndexedTable();
  int64_t records = 0;
  for (auto _ : state) {
    orvane::TxbFox table(BenchTablePath(), true, false);
    table.SetUseDeleted(false);
    table.ActivateFilter(true);
    table.SetFilter(kFilter, false, false);
    records += table.RecordCount();
  }
  state.SetItemsProcessed(records);
}
BENCHMARK(BM_FilterBitSet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AppendWithTwoTags(benchmark::State& state) {
  const std::string path = "/tmp/orvane-bench-append-" + std::to_string(getpid()) + ".dbf";
  const std::string index = std::filesystem::path(path).replace_extension(".cdx").string();
  int64_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto build = orvane::NewDbfBuild(orvane::TCreateDbfType::DbaseIII, path);
      for (const auto& f : kBenchFields) build->AddField(f.name, f.type, f.decimals, f.length);
      build->Build();
      orvane::TxbHandler table(path, false, true);
      int collation = 1;
      if (state.range(0) >= 1)
        table.CreateIndex(index, "NAME", collation, orvane::kIndexAscending, 1, "", "NAME");
      if (state.range(0) >= 2)
        table.CreateIndex(index, "QTY", collation, orvane::kIndexAscending, 1, "", "QTY");
    }
    orvane::TxbHandler table(path, false, true);
    if (state.range(0) >= 1) table.OpenProductionIndex();
    state.ResumeTiming();
    for (int r = 1; r <= kAppends; ++r) {
      table.BlankRecord();
      table.SetRaw(1, "Customer number " + std::to_string(r));
      table.SetRaw(2, "Springfield");
      table.SetNumber(4, r * 1.25);
      table.SetNumber(5, r % 1000);
      table.AppendRecord();
    }
    records += kAppends;
  }
  state.SetItemsProcessed(records);
  std::filesystem::remove(path);
  std::filesystem::remove(index);
}
BENCHMARK(BM_AppendWithTwoTags)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orvane::bench::RemoveBenchTable();
  std::filesystem::remove(IndexPath());
  return 0;
}
