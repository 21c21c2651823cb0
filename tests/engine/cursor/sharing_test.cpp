// Two processes append to and edit one shared table with a production CDX at the same time.
// Afterwards no record is lost or duplicated, no edit is lost, and every tag passes the checker.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "cursor_test_util.h"
#include "engine/core/errors.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

constexpr int kAppends = 5000;
constexpr int kEditEvery = 5;

// One writer: appends kAppends records (WHO, SEQ) and after every kEditEvery-th append adds 1
// to VAL of a random record under its record lock. Writes its number of edits to countFile.
int Writer(const std::string& path, const std::string& who, unsigned seed,
           const std::string& countFile) {
  TxbFox table(path, true, true);
  if (table.OpenProductionIndex() != 0) return 3;
  std::mt19937 random(seed);
  int edits = 0;
  for (int seq = 1; seq <= kAppends; ++seq) {
    table.BlankRecord();
    table.SetText(1, who);
    table.SetText(2, std::to_string(seq));
    table.SetText(3, "0");
    table.AppendRecord();
    if (seq % kEditEvery != 0) continue;
    table.RefreshHeader();
    const int target = 1 + static_cast<int>(random() % static_cast<unsigned>(table.RecordCount()));
    table.GoTo(target);
    while (!table.LockRecord()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    table.GoTo(target);  // read it again under the lock
    table.SetNumber(3, table.GetNumber(3) + 1);
    table.WriteRecord(target);
    if (!table.UnlockTable()) return 4;
    ++edits;
    // Now and then a pause longer than the lock's retry interval, so that the other writer
    // gets its turn even when this one would win every race for the lock.
    if (seq % 1000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  std::ofstream(countFile) << edits;
  return 0;
}

TEST(SharedTableTest, TwoProcessesAppendAndEditWithoutLosingAnything) {
  test::EngineSettingsGuard settings{1252, 437};
  test::TempDir dir;
  const std::string path = dir.File("SHARED.DBF");
  test::MakeTable(path, TCreateDbfType::FoxPro2,
                  {{"WHO", 'C', 1, 0}, {"SEQ", 'N', 6, 0}, {"VAL", 'N', 6, 0}});
  {
    TxbHandler table(path, false, true);
    int collation = 1;
    table.CreateIndex("SHARED.CDX", "KEY", collation, kIndexAscending, 0, "", "WHO+STR(SEQ,6)");
    table.CreateIndex("SHARED.CDX", "VAL", collation, kIndexDescending, 1, "", "VAL");
    table.CreateIndex("SHARED.CDX", "EDITED", collation, kIndexAscending, 1, "VAL > 0", "SEQ");
  }
  // Both writers start together (one byte each through a pipe), so that they meet.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> children;
  for (const char* who : {"A", "B"}) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      char byte = 0;
      if (read(go[0], &byte, 1) != 1) _exit(102);
      int rc = 100;
      try {
        rc = Writer(path, who, who[0] == 'A' ? 11u : 29u, dir.File(who));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %s: %s\n", who, e.what());
        rc = 101;
      }
      _exit(rc);
    }
    children.push_back(pid);
  }
  close(go[0]);
  ASSERT_EQ(write(go[1], "ab", 2), 2);
  close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
  }
  std::printf("2 x %d appends and %d edits took %.2f s\n", kAppends, 2 * kAppends / kEditEvery,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  int edits = 0;
  for (const char* who : {"A", "B"}) {
    int n = 0;
    std::ifstream(dir.File(who)) >> n;
    EXPECT_EQ(n, kAppends / kEditEvery);
    edits += n;
  }
  TxbHandler table(path, false, false);
  ASSERT_EQ(table.RecordCount(), 2 * kAppends);
  std::map<std::pair<std::string, int>, int> seen;
  int total = 0;
  int turns = 0;  // places where the writer changes
  std::string last;
  for (table.GoTo(kPosFirst); !table.Eof(); table.Skip(1)) {
    ++seen[{table.GetRaw(1), static_cast<int>(table.GetNumber(2))}];
    total += static_cast<int>(table.GetNumber(3));
    turns += !last.empty() && last != table.GetRaw(1) ? 1 : 0;
    last = table.GetRaw(1);
  }
  // Sequential runs would give one turn; the index lock waits 50 ms between tries, so the
  // writers take turns in long stretches.
  EXPECT_GT(turns, 1);
  std::printf("the writer changes %d times along the table\n", turns);
  EXPECT_EQ(seen.size(), static_cast<size_t>(2 * kAppends));
  for (const auto& [key, count] : seen) EXPECT_EQ(count, 1) << key.first << key.second;
  EXPECT_EQ(total, edits);
  ASSERT_EQ(table.OpenProductionIndex(), 0);
  EXPECT_EQ(test::CheckAllTags(table), "");
  EXPECT_GT(table.SeekTag("KEY", "B  5000"), 0);
  EXPECT_GT(table.SeekTag("KEY", "A     1"), 0);
}

}  // namespace
}  // namespace orvane
