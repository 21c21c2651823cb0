// The grid model on the shared 1,000,000-record bench table (bench_table.h), as a view uses it:
// open and read the first screen, jump to the last row (Ctrl+End), then 100 page-downs of 30
// rows from the top. Three cases: natural order; the order of a NAME tag; natural order with
// every tenth record deleted (hidden). The table is opened shared, as the viewer opens it.
// Then the middle of the table (the scroll bar's thumb dragged there): placeholders at once
// ("middle"), and the time until the walk from the event loop lets the rows be read
// ("walked"). Prints milliseconds; targets: first screen < 200, last row < 300, a page-down
// < 20.

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_table.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "viewer/grid_model.h"

namespace orvane::bench {
namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr int kScreenRows = 30;
constexpr int kPages = 100;

double Ms(TClock::time_point since) {
  return std::chrono::duration<double, std::milli>(TClock::now() - since).count();
}

// Reads every cell of rows [first, first + kScreenRows) as a view paints them.
void ReadScreen(TDataSetGridModel& model, int first) {
  for (int r = first; r < std::min(model.rowCount(), first + kScreenRows); ++r)
    for (int c = 0; c < model.columnCount(); ++c) (void)model.data(model.index(r, c));
}

std::string CopyTable(const std::string& name) {
  const std::string path = fs::path(BenchTablePath()).parent_path().string() + "/" + name;
  fs::copy_file(BenchTablePath(), path, fs::copy_options::overwrite_existing);
  return path;
}

// Marks every tenth record deleted, in place.
void DeleteEveryTenth(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR);
  const int headerLength = 32 + 32 * 8 + 1;
  const int recordLength = 131;
  for (int r = 10; r <= kRecords; r += 10)
    (void)::pwrite(fd, "*", 1, headerLength + static_cast<off_t>(r - 1) * recordLength);
  ::close(fd);
}

void MakeNameTag(const std::string& path) {
  TxbTable table;
  table.SetDatabaseName(fs::path(path).parent_path().string());
  table.SetTableName(fs::path(path).filename().string());
  table.SetExclusive(true);
  table.Open();
  int collation = 1;
  table.Cursor()->CreateIndex(fs::path(path).replace_extension(".cdx").string(), "NAME", collation,
                              kIndexAscending, 1, "", "NAME");
}

void Run(const char* title, const std::string& path, const std::string& tag) {
  auto start = TClock::now();
  TxbTable table;
  table.SetDatabaseName(fs::path(path).parent_path().string());
  table.SetTableName(fs::path(path).filename().string());
  table.SilentIndexErrors = true;
  if (!tag.empty()) {
    table.SetIndexFiles({fs::path(path).replace_extension(".cdx").string()});
    table.SetIndexName(tag);
  }
  table.Open();
  TDataSetGridModel model;
  model.Attach(&table);
  ReadScreen(model, 0);
  const double open = Ms(start);
  const std::string first = table.Fields(0).AsString();

  start = TClock::now();
  const int last = model.rowCount() - 1;
  model.MoveToRow(last);
  ReadScreen(model, std::max(0, last - kScreenRows + 1));
  const double toLast = Ms(start);
  const std::string lastName = table.Fields(0).AsString();

  model.MoveToRow(0);
  double total = 0;
  double worst = 0;
  for (int page = 1; page <= kPages; ++page) {
    start = TClock::now();
    model.MoveToRow(page * kScreenRows);
    ReadScreen(model, page * kScreenRows);
    const double ms = Ms(start);
    total += ms;
    worst = std::max(worst, ms);
  }
  // The scroll bar's thumb dragged to the middle: placeholders at once, then the walk there
  // from the event loop (here run at once) until the rows can be read.
  start = TClock::now();
  const int middle = model.rowCount() / 2;
  ReadScreen(model, middle);
  const double placeholders = Ms(start);
  model.ProcessPendingWork();
  ReadScreen(model, middle);
  const double settle = Ms(start);
  std::printf("%-24s %8.1f %8.1f %8.2f %8.2f %8.2f %8.1f   rows %d (%s .. %s)\n", title, open,
              toLast, total / kPages, worst, placeholders, settle, model.rowCount(), first.c_str(),
              lastName.c_str());
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv) {
  using namespace orvane::bench;
  QCoreApplication app(argc, argv);
  MakeBenchTable();
  const std::string indexed = CopyTable("orvane-grid-bench-indexed.dbf");
  MakeNameTag(indexed);
  const std::string deleted = CopyTable("orvane-grid-bench-deleted.dbf");
  DeleteEveryTenth(deleted);
  std::printf("%d records, ms%s\n", kRecords, "");
  std::printf("%-24s %8s %8s %8s %8s %8s %8s\n", "case", "open", "last row", "page avg", "page max",
              "middle", "walked");
  Run("natural order", BenchTablePath(), "");
  Run("index order (NAME tag)", indexed, "NAME");
  Run("deleted records hidden", deleted, "");
  std::remove(indexed.c_str());
  std::remove(std::filesystem::path(indexed).replace_extension(".cdx").c_str());
  std::remove(deleted.c_str());
  RemoveBenchTable();
  return 0;
}
