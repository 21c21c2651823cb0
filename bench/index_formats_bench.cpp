// Speed of Clipper (.NTX), dBase III (.NDX) and dBase IV (.MDX) tags beside compact (.CDX) ones
// on the generated 1,000,000-record table (bench_table.h): building a tag on a 20-character key
// (SUBSTR(NAME, 10, 20): "number <n>" and blanks) and on the N(12,2) field AMOUNT, table scan
// included, and 100,000 seeks of random existing keys in the character tag (after one walk of
// the tag).
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON
//   cmake --build build/bench --target index_formats_bench
//   build/bench/bench/index_formats_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_table.h"
#include "engine/index/index_factory.h"
#include "engine/index/index_tag.h"
#include "engine/table/fox_file.h"

namespace {

using orvane::bench::BenchTablePath;
using orvane::bench::kRecords;
using orvane::bench::MakeBenchTable;

// The index file of a format beside the bench table; NTX and NDX files are named after their
// tag.
std::string IndexPath(const std::string& ext, const std::string& tag) {
  const std::string table = BenchTablePath();
  const std::string folder = table.substr(0, table.find_last_of('/') + 1);
  return ext == ".CDX" || ext == ".MDX" ? table.substr(0, table.size() - 4) + ext
                                        : folder + tag + ext;
}

void BuildTag(benchmark::State& state, const std::string& ext, const char* tag, const char* key) {
  MakeBenchTable();
  const std::string path = IndexPath(ext, tag);
  for (auto _ : state) {
    std::remove(path.c_str());
    orvane::TxbFoxFile table(BenchTablePath(), false, true);
    auto file = orvane::OpenIndexFileByExtension(&table, path, true, false, true);
    file->CreateTag(tag, key, static_cast<int>(file->Kind()), 0, false, true, "");
    benchmark::DoNotOptimize(file->TagCount());
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// The table with the character tag of a format, built once.
struct TIndexedBenchTable {
  explicit TIndexedBenchTable(const std::string& ext) : Path(IndexPath(ext, "NUMBER")) {
    MakeBenchTable();
    std::remove(Path.c_str());
    Table = std::make_unique<orvane::TxbFoxFile>(BenchTablePath(), false, true);
    File = orvane::OpenIndexFileByExtension(Table.get(), Path, true, false, true);
    File->CreateTag("NUMBER", "SUBSTR(NAME, 10, 20)", static_cast<int>(File->Kind()), 0, false,
                    true, "");
  }
  ~TIndexedBenchTable() {
    File.reset();
    std::remove(Path.c_str());
  }
  std::string Path;
  std::unique_ptr<orvane::TxbFoxFile> Table;
  std::unique_ptr<orvane::TxbIndexFile> File;
};

void Seek(benchmark::State& state, const std::string& ext) {
  static std::map<std::string, std::unique_ptr<TIndexedBenchTable>> indexed;
  indexed.clear();  // one index file at a time beside the table
  indexed[ext] = std::make_unique<TIndexedBenchTable>(ext);
  orvane::TxbIndexTag& tag = *indexed[ext]->File->TagByName("NUMBER");
  // Every format starts with its pages read once (a walk of the tag), so that the seeks of
  // all of them meet the block cache alike.
  for (int32_t r = tag.Position(orvane::kPosFirst); r != 0; r = tag.Position(orvane::kPosNext)) {
  }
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
  indexed.clear();
  if (found != state.iterations() * static_cast<int64_t>(records.size()))
    state.SkipWithError("a key was not found");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}

void BuildCharTag(benchmark::State& state, const char* ext) {
  BuildTag(state, ext, "NUMBER", "SUBSTR(NAME, 10, 20)");
}

void BuildNumericTag(benchmark::State& state, const char* ext) {
  BuildTag(state, ext, "AMOUNT", "AMOUNT");
}

void Seek100000RandomKeys(benchmark::State& state, const char* ext) {
  Seek(state, ext);
}

BENCHMARK_CAPTURE(BuildCharTag, CDX, ".CDX")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BuildCharTag, NTX, ".NTX")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BuildCharTag, NDX, ".NDX")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BuildCharTag, MDX, ".MDX")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BuildNumericTag, CDX, ".CDX")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BuildNumericTag, NTX, ".NTX")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BuildNumericTag, NDX, ".NDX")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BuildNumericTag, MDX, ".MDX")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(Seek100000RandomKeys, CDX, ".CDX")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Seek100000RandomKeys, NTX, ".NTX")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Seek100000RandomKeys, NDX, ".NDX")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Seek100000RandomKeys, MDX, ".MDX")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orvane::bench::RemoveBenchTable();
  return 0;
}
