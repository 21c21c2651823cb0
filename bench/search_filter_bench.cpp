// The pop-up search and the expression filter on the generated 1,000,000-record table
// (bench_table.h), through the dataset and the dialog as the grid uses them.
//
// Pop-up search: the table ordered by a CDX tag on UPPER(NAME); TfrmSearch gets the text of a
// customer's name one keystroke at a time, and every keystroke's seek and move is timed (goal:
// under 50 ms each). Filter: SetFilterText + SetFiltered + reading the first 30 records, the
// first screen of the grid (goal: under 300 ms), for a few filters, each with new constants so
// that no compiled filter is reused.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON
//   cmake --build build/bench --target search_filter_bench
//   QT_QPA_PLATFORM=offscreen build/bench/bench/search_filter_bench

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_table.h"
#include "dataset/field.h"
#include "dataset/xb_table.h"
#include "dialogs/search_forms.h"
#include "engine/cursor/fox_handler.h"

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void PrintTimes(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double m : ms) sum += m;
  std::printf("%-44s n=%zu  mean %.2f ms  median %.2f ms  p95 %.2f ms  max %.2f ms\n", what,
              ms.size(), sum / static_cast<double>(ms.size()), ms[ms.size() / 2],
              ms[ms.size() * 95 / 100], ms.back());
}

std::string IndexPath() {
  const std::string path = bench::BenchTablePath();
  return path.substr(0, path.size() - 4) + ".cdx";
}

void BuildIndex() {
  const auto start = Clock::now();
  TxbFox handler(bench::BenchTablePath(), false, true);
  int collation = 0;
  handler.CreateIndex(IndexPath(), "NAME", collation, kIndexAscending, 1, "", "UPPER(NAME)");
  std::printf("CDX tag on UPPER(NAME) built in %.0f ms\n", MsSince(start));
}

void OpenTable(TxbTable& table, const std::string& tag) {
  const std::string path = bench::BenchTablePath();
  table.SetDatabaseName(path.substr(0, path.rfind('/')));
  table.SetTableName(path.substr(path.rfind('/') + 1));
  table.SetIndexFiles({IndexPath()});
  table.SetIndexName(tag);
  table.Open();
}

// Types "customer number <n>" into the pop-up search for random customers.
bool BenchPopupSearch() {
  TxbTable table;
  OpenTable(table, "NAME");
  QWidget grid;
  std::mt19937 random(23);
  std::uniform_int_distribution<int> customer(1, bench::kRecords);
  std::vector<double> keystrokes;
  bool allFound = true;
  for (int round = 0; round < 100; ++round) {
    const std::string name = "customer number " + std::to_string(customer(random));
    TfrmSearch search(&grid, "", "NAME", table, QRect(0, 0, 200, 20));
    QString typed;
    for (char c : name) {
      typed += QChar(c);
      const auto start = Clock::now();
      search.Search(typed);
      keystrokes.push_back(MsSince(start));
    }
    allFound = allFound && search.SeeksInTag() &&
               table.FieldByName("NAME").AsString() == "C" + name.substr(1);
  }
  PrintTimes("pop-up search, one keystroke (tag seek)", keystrokes);
  if (!allFound) std::printf("pop-up search: a customer was not found\n");
  return allFound;
}

// SetFilterText + SetFiltered + the first 30 records.
bool BenchFilterFirstScreen() {
  TxbTable table;
  OpenTable(table, "");
  struct TFilter {
    const char* What;
    std::string (*Text)(int round);
  };
  const TFilter filters[] = {
      {"filter QTY = n (1 in 1000)",
       [](int round) { return "QTY = " + std::to_string(100 + round); }},
      {"filter NAME = 'Customer number 12*'",
       [](int round) { return "NAME = 'Customer number " + std::to_string(12 + round) + "*'"; }},
      {"filter AMOUNT > x .AND. ACTIVE (about half)",
       [](int round) { return "AMOUNT > " + std::to_string(round) + " .AND. ACTIVE"; }},
      {"filter UPPER(CITY) = 'X' (none pass)",
       [](int round) { return "UPPER(CITY) = 'X" + std::to_string(round) + "'"; }},
  };
  bool ok = true;
  for (const TFilter& filter : filters) {
    std::vector<double> times;
    int shown = 0;
    for (int round = 0; round < 5; ++round) {
      table.SetFiltered(false);
      const auto start = Clock::now();
      table.SetFilterText(filter.Text(round));
      table.SetFiltered(true);
      shown = 0;
      for (table.First(); !table.Eof() && shown < 30; table.Next()) {
        (void)table.FieldByName("NAME").AsString();
        ++shown;
      }
      times.push_back(MsSince(start));
    }
    std::printf("  (%d records on the first screen)\n", shown);
    PrintTimes(filter.What, times);
    ok = ok && shown <= 30;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  bench::MakeBenchTable();
  BuildIndex();
  const bool ok = BenchPopupSearch() && BenchFilterFirstScreen();
  std::remove(IndexPath().c_str());
  bench::RemoveBenchTable();
  return ok ? 0 : 1;
}
