// Speed of compact index tags on the generated 1,000,000-record table (bench_table.h):
// building a tag on a 20-character key (SUBSTR(NAME, 10, 20): "number <n>" and blanks) and on
// the N(12,2) field AMOUNT, table scan included; 100,000 seeks of random existing keys; and a
// full walk of a tag in key order, with the damage checks of a walk (order_walk.h: record
// numbers in range and met once, as many entries as records) and without them (the same file
// opened without its table, which a walk cannot check against).
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON
//   cmake --build build/bench --target index_bench && build/bench/bench/index_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_table.h"
#include "engine/index/cdx_index.h"
#include "engine/table/fox_file.h"

namespace {

using orvane::bench::BenchTablePath;
using orvane::bench::kRecords;
using orvane::bench::MakeBenchTable;

std::string IndexPath() { return BenchTablePath().substr(0, BenchTablePath().size() - 4) + ".cdx"; }

// Opens the table exclusively with a new CDX and builds one tag.
void BuildTag(benchmark::State& state, const char* name, const char* key) {
  MakeBenchTable();
  for (auto _ : state) {
    std::remove(IndexPath().c_str());
    orvane::TxbFoxFile table(BenchTablePath(), false, true);
    orvane::TxbCDXFile cdx(&table, orvane::TxbIndexKind::CDX, orvane::TxbCollation::Machine, true,
                           false, true, IndexPath());
    cdx.CreateTag(name, key, 1, 0, false, true, "");
    benchmark::DoNotOptimize(cdx.TagCount());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_BuildCharTag(benchmark::State& state) { BuildTag(state, "NUMBER", "SUBSTR(NAME, 10, 20)"); }
BENCHMARK(BM_BuildCharTag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BuildNumericTag(benchmark::State& state) { BuildTag(state, "AMOUNT", "AMOUNT"); }
BENCHMARK(BM_BuildNumericTag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The CDX with the text tag, built once.
struct TIndexedBenchTable {
  TIndexedBenchTable() {
    MakeBenchTable();
    std::remove(IndexPath().c_str());
    Table = std::make_unique<orvane::TxbFoxFile>(BenchTablePath(), false, true);
    Cdx = std::make_unique<orvane::TxbCDXFile>(Table.get(), orvane::TxbIndexKind::CDX,
                                               orvane::TxbCollation::Machine, true, false, true,
                                               IndexPath());
    Cdx->CreateTag("NUMBER", "SUBSTR(NAME, 10, 20)", 1, 0, false, true, "");
  }
  std::unique_ptr<orvane::TxbFoxFile> Table;
  std::unique_ptr<orvane::TxbCDXFile> Cdx;
};

std::unique_ptr<TIndexedBenchTable>& IndexedHolder() {
  static std::unique_ptr<TIndexedBenchTable> indexed;
  return indexed;
}

TIndexedBenchTable& Indexed() {
  if (!IndexedHolder()) IndexedHolder() = std::make_unique<TIndexedBenchTable>();
  return *IndexedHolder();
}

int64_t WalkEntries(orvane::TxbIndexTag& tag) {
  int64_t entries = 0;
  for (int32_t r = tag.Position(orvane::kPosFirst); r != 0; r = tag.Position(orvane::kPosNext)) ++entries;
  return entries;
}

void BM_Seek100000RandomKeys(benchmark::State& state) {
  orvane::TxbIndexTag& tag = *Indexed().Cdx->TagByName("NUMBER");
  std::mt19937 random(7);
  std::vector<int> records(100000);
  for (int& r : records) r = 1 + static_cast<int>(random() % kRecords);
  int64_t found = 0;
  for (auto _ : state) {
    for (int r : records) {
      orvane::TxbIndexKeyData key;
      key.SetText("number " + std::to_string(r));
      key.RecNo = orvane::kSearchAnyRecord;
      found += tag.Seek(key) == r ? 1 : 0;
    }
  }
  if (found != state.iterations() * static_cast<int64_t>(records.size())) state.SkipWithError("a key was not found");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_Seek100000RandomKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

// Walks the tag of a freshly opened CDX, with its table (the walk checks record numbers against
// it) or without (nothing to check against); one walk before the timing fills the caches alike.
void WalkWholeTag(benchmark::State& state, bool withTable) {
  Indexed();
  IndexedHolder().reset();  // the file is open exclusively there
  std::unique_ptr<orvane::TxbFoxFile> table;
  if (withTable) table = std::make_unique<orvane::TxbFoxFile>(BenchTablePath(), false, true);
  orvane::TxbCDXFile cdx(table.get(), orvane::TxbIndexKind::CDX, orvane::TxbCollation::Machine, false, false,
                         true, IndexPath());
  orvane::TxbIndexTag& tag = *cdx.TagByName("NUMBER");
  benchmark::DoNotOptimize(WalkEntries(tag));
  int64_t entries = 0;
  for (auto _ : state) entries += WalkEntries(tag);
  if (entries != state.iterations() * static_cast<int64_t>(kRecords)) state.SkipWithError("entries missing");
  state.SetItemsProcessed(entries);
}

void BM_WalkWholeTag(benchmark::State& state) { WalkWholeTag(state, true); }
BENCHMARK(BM_WalkWholeTag)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WalkWholeTagUnchecked(benchmark::State& state) { WalkWholeTag(state, false); }
BENCHMARK(BM_WalkWholeTagUnchecked)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  IndexedHolder().reset();
  std::remove(IndexPath().c_str());
  orvane::bench::RemoveBenchTable();
  return 0;
}
