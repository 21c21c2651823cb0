// Random appends, edits, deletions and recalls through the handler, with the order, the filter
// and the visibility of deleted records changing as they go; the records visible in each
// direction and the result of seeks are compared with a model of the table. The seed is
// printed; ORVANE_SEED repeats a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "cursor_test_util.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// One record of the model: row i of the vector stands for record number i + 1, and Name is padded
// to 6 like the C(6) field, so sorting and prefix tests here see the same bytes the table stores.
struct TRow {
  std::string Name;  // padded to 6
  int Age;
  bool Deleted;
};

// The view the table is switched to every 20 steps; Expected turns it into the record numbers the
// handler must show.
struct TView {
  std::string Order;  // "", NAME, AGE (descending), YOUNG (NAME FOR AGE < 30)
  bool Filter;        // AGE > 50
  bool UseDeleted;
};

// Drops records hidden by deletion, by the filter or by the FOR condition of YOUNG, then sorts;
// stable sorts keep record-number order among equal keys, as an ascending tag does.
std::vector<int> Expected(const std::vector<TRow>& rows, const TView& view) {
  std::vector<int> out;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TRow& r = rows[i];
    if (r.Deleted && !view.UseDeleted) continue;
    if (view.Filter && r.Age <= 50) continue;
    if (view.Order == "YOUNG" && r.Age >= 30) continue;
    out.push_back(static_cast<int>(i + 1));
  }
  auto row = [&](int n) -> const TRow& { return rows[static_cast<size_t>(n - 1)]; };
  if (view.Order == "NAME" || view.Order == "YOUNG")
    std::stable_sort(out.begin(), out.end(),
                     [&](int a, int b) { return row(a).Name < row(b).Name; });
  // Example: records 1, 2, 3 aged 40, 40, 60 reverse to 3, 2, 1, and the stable descending sort
  // keeps 3, 2, 1, so the two 40s come backwards by record number.
  if (view.Order == "AGE") {
    // A descending tag runs its ascending keys (equal ones by record number) backwards.
    std::reverse(out.begin(), out.end());
    std::stable_sort(out.begin(), out.end(), [&](int a, int b) { return row(a).Age > row(b).Age; });
  }
  return out;
}

// Names share prefixes (BOB and BOBBY, DAN and DANA), so a short seek key often matches several
// keys.
std::string RandomName(std::mt19937& random) {
  static const char* kNames[] = {"ANN", "BOB", "BOBBY", "CAROL", "DAN", "DANA", "EVE", "ZED"};
  std::string name = kNames[random() % 8];
  name.resize(6, ' ');
  return name;
}

TEST(HandlerRandomWalkTest, VisibleRecordsFollowTheModel) {
  test::EngineSettingsGuard settings{1252, 437};
  const char* fixed = std::getenv("ORVANE_SEED");
  // ORVANE_SEED is read with atoi; without it each run takes a fresh seed from random_device.
  const unsigned seed =
      fixed != nullptr ? static_cast<unsigned>(std::atoi(fixed)) : std::random_device()();
  std::printf("seed %u (ORVANE_SEED=%u repeats this run)\n", seed, seed);
  std::mt19937 random(seed);
  test::TempDir dir;
  const std::string path = dir.File("RANDOM.DBF");
  test::MakeTable(path, TCreateDbfType::FoxPro2, {{"NAME", 'C', 6, 0}, {"AGE", 'N', 3, 0}});
  TxbHandler table(path, false, true);
  int collation = 1;
  table.CreateIndex("RANDOM.CDX", "NAME", collation, kIndexAscending, 1, "", "NAME");
  table.CreateIndex("RANDOM.CDX", "AGE", collation, kIndexDescending, 1, "", "AGE");
  table.CreateIndex("RANDOM.CDX", "YOUNG", collation, kIndexAscending, 1, "AGE < 30", "NAME");
  ASSERT_EQ(table.OpenProductionIndex(), 0);
  // The filter expression is set once here; each view only switches it on or off with
  // ActivateFilter, matching the model's AGE > 50 test.
  table.SetFilter("AGE > 50", false, false);
  std::vector<TRow> rows;
  TView view{"", false, true};
  for (int step = 1; step <= 1000; ++step) {
    const unsigned op = random() % 10;
    // Four in ten steps append, and so does any step on an empty table, since the other operations
    // need a record; the rest split three edits, two deletions and one recall.
    if (op < 4 || rows.empty()) {
      TRow row{RandomName(random), static_cast<int>(random() % 80), false};
      test::AppendRow(table, {row.Name, std::to_string(row.Age)});
      rows.push_back(row);
    } else {
      const int n = 1 + static_cast<int>(random() % rows.size());
      TRow& row = rows[static_cast<size_t>(n - 1)];
      table.GoTo(n);
      if (op < 7) {
        row.Name = RandomName(random);
        row.Age = static_cast<int>(random() % 80);
        table.SetRaw(1, row.Name);
        table.SetText(2, std::to_string(row.Age));
        table.WriteRecord(n);
      } else if (op < 9) {
        table.DeleteRecord();
        row.Deleted = true;
      } else {
        table.RecallRecord();
        row.Deleted = false;
      }
    }
    // The view is changed and checked only every 20th step, 50 times in a run of 1000.
    if (step % 20 != 0) continue;
    static const char* kOrders[] = {"", "NAME", "AGE", "YOUNG"};
    view = {kOrders[random() % 4], random() % 2 == 0, random() % 2 == 0};
    SCOPED_TRACE("step " + std::to_string(step) + " order '" + view.Order + "'" +
                 (view.Filter ? " filtered" : "") + (view.UseDeleted ? " with deleted" : ""));
    table.SetOrder(view.Order, false);
    table.ActivateFilter(view.Filter);
    table.SetUseDeleted(view.UseDeleted);
    const std::vector<int> expected = Expected(rows, view);
    ASSERT_EQ(test::WalkForward(table), expected);
    ASSERT_EQ(test::WalkBackward(table), std::vector<int>(expected.rbegin(), expected.rend()));
    // Seeks are checked only in NAME order: a non-exact, non-soft seek of a 1 to 3 letter prefix
    // must land on the first visible record whose name starts with it. Example: key "BO" with
    // BOBBY as record 5 and BOB as record 2 lands on 2, since BOB sorts first.
    if (view.Order == "NAME") {
      const std::string key = RandomName(random).substr(0, 1 + random() % 3);
      table.SetExactSeek(false);
      table.SetSoftSeek(false);
      const auto hit = std::find_if(expected.begin(), expected.end(), [&](int n) {
        return rows[static_cast<size_t>(n - 1)].Name.compare(0, key.size(), key) == 0;
      });
      EXPECT_EQ(table.Seek(key), hit != expected.end()) << key;
      if (hit != expected.end()) {
        EXPECT_EQ(table.RecNo(), *hit) << key;
      }
    }
  }
  // After all the changes every tag must still agree with the table, which CheckAllTags reports as
  // an empty string.
  EXPECT_EQ(test::CheckAllTags(table), "");
}

}  // namespace
}  // namespace orvane
