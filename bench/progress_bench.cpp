// The progress window during a long export: the generated 1,000,000-record table
// (bench_table.h) written to CSV through TExportToText with TfrmProgress as its progress, on
// Qt's offscreen platform. Prints the export's time, how many times the window let the event
// loop run, and the longest gap between two runs - the time the program would not repaint or
// see Esc. The window lets the loop run every 20 ms; the gap should stay well below 100 ms on an
// idle machine.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON
//   cmake --build build/bench --target progress_bench
//   QT_QPA_PLATFORM=offscreen build/bench/bench/progress_bench

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench_table.h"
#include "dataset/xb_table.h"
#include "dialogs/progress_window.h"
#include "export/text_export.h"

int main(int argc, char** argv) {
  using namespace orvane;
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  bench::MakeBenchTable();
  int status = 0;
  {
    TxbTable table;
    const std::string path = bench::BenchTablePath();
    table.SetDatabaseName(path.substr(0, path.rfind('/')));
    table.SetTableName(path.substr(path.rfind('/') + 1));
    table.SetReadOnly(true);
    table.Open();
    QWidget owner;
    TfrmProgress window(&owner);
    TExportOptions options;
    options.Progress = &window;
    std::string csv = path + ".csv";
    const auto start = std::chrono::steady_clock::now();
    const TExportResult result = ExportToText(&table, csv, false, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("CSV export with the progress window: %d records in %.2f s (%.0f records/s)\n",
                result.Rows, seconds, result.Rows / seconds);
    std::printf("event loop ran %lld times; longest gap %.1f ms\n",
                static_cast<long long>(window.PumpCount()), window.LongestGapMs());
    std::remove(csv.c_str());
    std::remove((path.substr(0, path.rfind('/')) + "/SCHEMA.INI").c_str());
    status = result.Rows == bench::kRecords ? 0 : 1;
  }
  bench::RemoveBenchTable();
  return status;
}
