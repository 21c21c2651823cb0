// The two ways a walk can read a table in large pieces, side by side on the generated
// 1,000,000-record table (bench_table.h), each copying every record into a record buffer as the
// table file does: pread into a window of a few megabytes (what TxbDbfFile's read-ahead cache
// does), and mmap of the whole file (possible only for tables open read-only). The engine's
// own walk with its read-ahead cache on is the third row.
//
//   build/bench/bench/walk_read_bench

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "bench_table.h"
#include "engine/table/fox_file.h"

namespace {

using orvane::bench::BenchTablePath;
using orvane::bench::MakeBenchTable;

constexpr int kHeaderLength = 32 + 32 * 8 + 1;
constexpr int kRecordLength = 131;

// Sums one byte per record so that the copies are not optimised away.
void BM_PreadWindow(benchmark::State& state) {
  MakeBenchTable();
  const size_t window = static_cast<size_t>(state.range(0)) / kRecordLength * kRecordLength;
  std::vector<uint8_t> buffer(window), record(kRecordLength);
  for (auto _ : state) {
    const int fd = ::open(BenchTablePath().c_str(), O_RDONLY);
    uint64_t sum = 0;
    off_t at = kHeaderLength;
    for (;;) {
      const ssize_t got = ::pread(fd, buffer.data(), window, at);
      if (got < kRecordLength) break;
      for (ssize_t r = 0; r + kRecordLength <= got; r += kRecordLength) {
        std::memcpy(record.data(), buffer.data() + r, kRecordLength);
        sum += record[1];
      }
      at += got / kRecordLength * kRecordLength;
    }
    ::close(fd);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * orvane::bench::kRecords);
}
BENCHMARK(BM_PreadWindow)->Arg(32 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_Mmap(benchmark::State& state) {
  MakeBenchTable();
  std::vector<uint8_t> record(kRecordLength);
  for (auto _ : state) {
    const int fd = ::open(BenchTablePath().c_str(), O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    const size_t size = static_cast<size_t>(st.st_size);
    void* map =
        ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE * state.range(0), fd, 0);
    ::madvise(map, size, MADV_SEQUENTIAL);
    const auto* bytes = static_cast<const uint8_t*>(map);
    uint64_t sum = 0;
    for (size_t at = kHeaderLength; at + kRecordLength <= size; at += kRecordLength) {
      std::memcpy(record.data(), bytes + at, kRecordLength);
      sum += record[1];
    }
    ::munmap(map, size);
    ::close(fd);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * orvane::bench::kRecords);
}
// 0: pages mapped on first touch; 1: MAP_POPULATE maps them all up front.
BENCHMARK(BM_Mmap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EngineWalk(benchmark::State& state) {
  MakeBenchTable();
  for (auto _ : state) {
    orvane::TxbFoxFile t(BenchTablePath(), true, false);
    t.SetReadCache(true);
    uint64_t sum = 0;
    for (int r = 1; r <= t.RecordCount(); ++r) {
      t.GoTo(r);
      sum += t.Record()[1];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * orvane::bench::kRecords);
}
BENCHMARK(BM_EngineWalk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  orvane::bench::RemoveBenchTable();
  return 0;
}
