// Sorting the grid by a column of the shared 1,000,000-record bench table (bench_table.h): the
// tag is built on the fly by OrderByField (the question answered Yes), then the grid model
// reads its first screen in the new order. Also a find on the indexed column (Locate answered
// by a seek) against one on a column without a tag (Locate walking the records). Prints
// milliseconds; target: first screen after the sort < 300.

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_table.h"
#include "dataset/xb_table.h"
#include "viewer/grid_model.h"

namespace orvane::bench {
namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr int kScreenRows = 30;

double Ms(TClock::time_point since) {
  return std::chrono::duration<double, std::milli>(TClock::now() - since).count();
}

void ReadScreen(TDataSetGridModel& model) {
  for (int r = 0; r < std::min(model.rowCount(), kScreenRows); ++r)
    for (int c = 0; c < model.columnCount(); ++c) (void)model.data(model.index(r, c));
}

void SortByColumn(const std::string& path, const char* field) {
  TxbTable table;
  table.SetDatabaseName(fs::path(path).parent_path().string());
  table.SetTableName(fs::path(path).filename().string());
  table.SetExclusive(true);  // the engine builds tags in exclusive use
  table.SetIndexCreate(true);
  table.OnIndexQuestion = [](const TxbIndexQuestion&, std::string&) { return true; };
  table.Open();
  TDataSetGridModel model;
  model.Attach(&table);
  ReadScreen(model);
  auto start = TClock::now();
  const bool sorted = table.OrderByField(field, false);
  const double build = Ms(start);
  start = TClock::now();
  model.Reload();
  ReadScreen(model);
  const double screen = Ms(start);
  std::printf("sort by %-8s tag built %9.1f   first screen %7.1f   (%s, first %s)\n", field, build,
              screen, sorted ? "ordered" : "NOT ordered",
              table.FieldByName(field).AsString().c_str());

  const char* wanted = "Customer number 777777";
  start = TClock::now();
  table.Locate("CITY", {TValue("Springfield")}, {});              // no tag: a walk (found at once)
  const bool found = table.Locate("NOTE", {TValue("none")}, {});  // no tag, not there
  const double walk = Ms(start);
  start = TClock::now();
  (void)table.OrderByField("NAME", true);
  const double nameTag = Ms(start);
  start = TClock::now();
  const bool seek = table.Locate("NAME", {TValue(wanted)}, {});
  const double find = Ms(start);
  std::printf(
      "find without a tag (whole walk) %9.1f (%s); NAME tag built %9.1f; find by tag "
      "%7.3f (%s)\n",
      walk, found ? "found" : "not found", nameTag, find, seek ? "found" : "not found");
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv) {
  using namespace orvane::bench;
  QCoreApplication app(argc, argv);
  MakeBenchTable();
  std::printf("%d records, ms\n", kRecords);
  SortByColumn(BenchTablePath(), "QTY");
  std::error_code ec;
  fs::remove(fs::path(BenchTablePath()).replace_extension(".CDX"), ec);
  fs::remove(fs::path(BenchTablePath()).replace_extension(".cdx"), ec);
  RemoveBenchTable();
  return 0;
}
