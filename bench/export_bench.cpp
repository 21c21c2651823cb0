// Export speed on the generated 1,000,000-record table (bench_table.h): the whole table to CSV
// through TExportToText, and copied into a new Visual FoxPro table through TxbCopyToDBF, each
// read through the engine dataset (TxbTable) as the program does. Prints the time, MB/s (of
// the source table's bytes) and records/s of each, and the copy's time as a multiple of the
// CSV time; then the table as .xls and .xlsx workbooks through ExportToExcel, with the peak
// memory of the process. The cell values the workbook writers take from each record are also
// read alone, through the field objects and through the direct reading of the record bytes
// (TDirectCells), to tell the writers' own share of the time from the workbook library's.
// bench/export_vs_gdal.sh and bench/excel_vs_gdal.sh run it next to GDAL's ogr2ogr on the
// same table.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON
//   cmake --build build/bench --target export_bench
//   build/bench/bench/export_bench [table.dbf [walk|cells|csv|copy|xls|xlsx]]
//       (no argument: the generated table; walk, cells, csv, copy, xls or xlsx: that
//       measurement alone, for profiling and for its peak memory)
//   build/bench/bench/export_bench --make table.dbf   (writes the generated table there)

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "bench_table.h"
#include "dataset/copy_to_dbf.h"
#include "dataset/field.h"
#include "dataset/record_walk.h"
#include "dataset/xb_table.h"
#include "export/direct_cells.h"
#include "export/excel_export.h"
#include "export/export_values.h"
#include "export/text_export.h"

namespace {

using Clock = std::chrono::steady_clock;

double FileMegabytes(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1e6 : 0.0;
}

// User and system time of the process; the machine may be busy with other work, which
// stretches the wall-clock time but not this.
double CpuSeconds() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void OpenSource(orvane::TxbTable& table, const std::string& path) {
  table.SetDatabaseName(path);
  table.SetTableName(path);
  table.SetReadOnly(true);
  table.Open();
}

// Runs work once and prints its figures; answers the seconds.
double Measure(const char* what, double megabytes, int records, const std::function<int()>& work) {
  const double cpuStart = CpuSeconds();
  const auto start = Clock::now();
  const int done = work();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = CpuSeconds() - cpuStart;
  std::printf("%-24s %8.3f s  %8.1f MB/s  %10.0f records/s  (%d records; CPU %.3f s)\n", what,
              seconds, megabytes / seconds, done / seconds, records, cpu);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--make") {
      orvane::bench::MakeBenchTable();
      if (std::rename(orvane::bench::BenchTablePath().c_str(), argv[2]) != 0) return 1;
      return 0;
    }
    std::string path;
    if (argc >= 2) {
      path = argv[1];
    } else {
      orvane::bench::MakeBenchTable();
      path = orvane::bench::BenchTablePath();
    }
    const double megabytes = FileMegabytes(path);
    int records = 0;
    {
      orvane::TxbTable table;
      OpenSource(table, path);
      records = table.RecordCount();
    }
    std::printf("table %s: %.1f MB, %d records\n", path.c_str(), megabytes, records);
    const std::string only = argc >= 3 ? argv[2] : "";
    auto wanted = [&](const char* what) { return only.empty() || only == what; };

    // The walk alone: what every writer pays before it writes anything.
    if (wanted("walk")) {
      Measure("walk only (TRecordWalk)", megabytes, records, [&] {
        orvane::TxbTable table;
        OpenSource(table, path);
        orvane::TRecordWalk walk(table, nullptr, nullptr);
        return walk.Run([] { return true; });
      });
    }

    // The values of every cell, as the workbook writers take them, without a workbook.
    if (wanted("cells")) {
      Measure("cells through the fields", megabytes, records, [&] {
        orvane::TxbTable table;
        OpenSource(table, path);
        const std::vector<orvane::TField*> fields = orvane::ExportableFields(table);
        const orvane::TExportSettings settings;
        size_t sink = 0;
        orvane::TRecordWalk walk(table, nullptr, nullptr);
        const int done = walk.Run([&] {
          for (const orvane::TField* field : fields) {
            if (field->DataType() == orvane::TFieldType::ftString)
              sink +=
                  orvane::ExportValueText(*field, orvane::TExportValueStyle::Text, settings, false)
                      .Text.size();
            else
              sink += field->Value().IsNull() ? 0 : 1;
          }
          return true;
        });
        return sink > 0 ? done : 0;
      });
      Measure("cells direct (TDirectCells)", megabytes, records, [&] {
        orvane::TxbTable table;
        OpenSource(table, path);
        const std::vector<orvane::TField*> fields = orvane::ExportableFields(table);
        orvane::TDirectCells direct(table, fields);
        size_t sink = 0;
        orvane::TRecordWalk walk(table, nullptr, nullptr);
        const int done = walk.Run([&] {
          direct.BeginRecord();
          for (size_t i = 0; i < fields.size(); ++i) sink += direct.Read(i).Text.size() + 1;
          return true;
        });
        return sink > 0 ? done : 0;
      });
    }

    char folderTemplate[] = "/tmp/orvane-export-bench-XXXXXX";
    if (::mkdtemp(folderTemplate) == nullptr) return 1;
    const std::string folder = folderTemplate;
    const std::string csv = folder + "/bench.csv";
    const double csvSeconds =
        !wanted("csv") ? 0 : Measure("CSV (TExportToText)", megabytes, records, [&] {
          orvane::TxbTable table;
          OpenSource(table, path);
          orvane::TExportSettings settings;
          orvane::TExportToText writer(&table, nullptr, false, false, csv, settings);
          return writer.Run(nullptr);
        });

    const double copySeconds =
        !wanted("copy") ? 0 : Measure("VFP copy (TxbCopyToDBF)", megabytes, records, [&] {
          orvane::TxbTable table;
          OpenSource(table, path);
          orvane::TxbTable target;
          target.SetDatabaseName(folder);
          target.SetTableName("ORVANE-EXPORT-BENCH.DBF");
          orvane::TxbCopyToDBF copy;
          copy.InDataSet = &table;
          copy.DbfTable = &target;
          copy.DbfType = orvane::TCreateDbfType::VFP3;
          copy.IgnoreUFType = true;
          copy.Execute(false);
          return copy.RecordsCopied();
        });
    // Workbooks: .xls spills to 16 sheets of 65,534 records, .xlsx holds one sheet.
    for (const char* format : {"xls", "xlsx"}) {
      if (!wanted(format)) continue;
      const std::string book = folder + "/bench." + format;
      const std::string label = std::string(format) + " (ExportToExcel)";
      Measure(label.c_str(), megabytes, records, [&] {
        orvane::TxbTable table;
        OpenSource(table, path);
        std::string fileName = book;
        return orvane::ExportToExcel(&table, fileName, {}, {}).Rows;
      });
      std::printf("%s file: %.1f MB\n", format, FileMegabytes(book));
      std::remove(book.c_str());
    }
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
    if (csvSeconds > 0 && copySeconds > 0)
      std::printf("copy time / CSV time: %.2f\n", copySeconds / csvSeconds);
    if (wanted("csv")) std::printf("CSV file: %.1f MB\n", FileMegabytes(csv));
    for (const char* name : {"/bench.csv", "/SCHEMA.INI", "/ORVANE-EXPORT-BENCH.DBF"})
      std::remove((folder + name).c_str());
    ::rmdir(folder.c_str());
    if (argc < 2) orvane::bench::RemoveBenchTable();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
