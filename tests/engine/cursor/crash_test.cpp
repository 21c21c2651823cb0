// A process killed (SIGKILL) in the middle of a pack or a password change of a 200,000-record
// table leaves the table as it was before or as it is after the operation - never in between.
// The child is stopped at each step of the commit (through the rewrite hook) and at times
// spread over the whole operation; the parent then opens the table through the handler (which
// finishes or discards the interrupted rewrite) and checks records, memos and indexes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "cursor_test_util.h"
#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/cursor/table_rewrite.h"
#include "engine/index/index_tag.h"
#include "engine/index/tag_checker.h"
#include "support/dbf_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 200000;
constexpr int kMemoEvery = 1000;
constexpr const char* kNewPassword = "s3cret";
// The tag holds the first tenth of the records: building it still reads every record, and the
// test stays within its time at 200,000 records under the sanitizers.
constexpr const char* kTagFor = "NUM <= 20000";
constexpr int kTagLimit = 20000;

bool Deleted(int recNo) {
  return recNo % 3 == 0;
}

std::string NameOf(int recNo) {
  return "N" + std::to_string(recNo);
}

std::string MemoOf(int recNo) {
  return "memo of record " + std::to_string(recNo);
}

enum class TOperation { Pack, Password, Reindex };

// PEOPLE.DBF (FoxPro 2: NAME C12, NUM N7, NOTE M) with every third record deleted, a memo on
// every thousandth record and a production CDX with the tag NAME (FOR kTagFor); the files are
// built once and copied into place for every run.
class CrashTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FPristine = std::make_unique<test::TempDir>();
    const std::string path = FPristine->File("PEOPLE.DBF");
    test::TDbfLayout layout;
    layout.Version = 0xF5;
    layout.Fields = {{"NAME", 'C', 12}, {"NUM", 'N', 7}, {"NOTE", 'M', 10}};
    layout.Records.reserve(kRecords);
    char buffer[64];
    for (int r = 1; r <= kRecords; ++r) {
      std::snprintf(buffer, sizeof buffer, "%c%-12s%7d%10s", Deleted(r) ? '*' : ' ',
                    NameOf(r).c_str(), r, "");
      layout.Records.emplace_back(buffer);
    }
    test::WriteDbf(path, layout);
    test::Bytes memo(512, 0);
    PutBE32(memo.data(), 8);
    PutBE16(memo.data() + 6, 64);
    test::WriteFileBytes(FPristine->File("PEOPLE.FPT"), memo);
    TxbHandler table(path, false, true);
    for (int r = kMemoEvery; r <= kRecords; r += kMemoEvery) {
      table.GoTo(r);
      const std::string text = MemoOf(r);
      table.WriteMemo(3, text.data(), static_cast<int64_t>(text.size()));
      table.WriteRecord(r);
    }
    int collation = 1;
    table.CreateIndex("PEOPLE.CDX", "NAME", collation, kIndexAscending, 1, kTagFor, "NAME");
  }
  static void TearDownTestSuite() { FPristine.reset(); }

  // Puts the pristine files in place (and removes what a run left).
  void Restore() {
    fs::remove_all(RewriteFolderOf(Path()));
    for (const char* name : {"PEOPLE.DBF", "PEOPLE.FPT", "PEOPLE.CDX"})
      fs::copy_file(FPristine->File(name), FDir.File(name), fs::copy_options::overwrite_existing);
  }

  std::string Path() const { return FDir.File("PEOPLE.DBF"); }
  void KillAtEveryStage(TOperation operation);

  static std::unique_ptr<test::TempDir> FPristine;
  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
};

std::unique_ptr<test::TempDir> CrashTest::FPristine;

void Run(TOperation operation, const std::string& path) {
  TxbHandler table(path, false, true);
  if (table.OpenProductionIndex() != 0) _exit(3);
  if (operation == TOperation::Pack)
    table.Pack();
  else if (operation == TOperation::Reindex)
    table.Reindex();
  else
    table.SetPassword(kNewPassword);
}

struct TChildRun {
  bool Killed = false;
  std::chrono::microseconds Took{0};  // the operation's own time, when it ran to its end
};

// Runs the operation in a child that the rewrite hook kills at `step` (0: never), or that the
// parent kills `delay` after the child started it.
TChildRun RunKilled(TOperation operation, const std::string& path, int step,
                    std::chrono::microseconds delay) {
  static int killStep = 0;
  TChildRun result;
  int channel[2];
  if (pipe(channel) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    killStep = step;
    SetRewriteHook([](int reached) {
      if (reached == killStep) raise(SIGKILL);
    });
    if (write(channel[1], "r", 1) != 1) _exit(4);
    const auto start = std::chrono::steady_clock::now();
    try {
      Run(operation, path);
    } catch (...) {
      _exit(2);
    }
    const int64_t took = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    if (write(channel[1], &took, sizeof took) != sizeof took) _exit(5);
    _exit(0);
  }
  close(channel[1]);
  char byte = 0;
  if (read(channel[0], &byte, 1) != 1) ADD_FAILURE() << "child did not start";
  if (delay.count() > 0) {
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
  }
  int64_t took = 0;
  if (read(channel[0], &took, sizeof took) == sizeof took)
    result.Took = std::chrono::microseconds(took);
  close(channel[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  result.Killed = WIFSIGNALED(status);
  return result;
}

// Opens the table as a program would and tells which state it is in: false before, true after.
// Records (in natural order, deleted ones included) and memos must be those of the state found,
// and the tag must be sound and hold exactly the records of its FOR condition in name order.
bool InspectTable(TOperation operation, const std::string& path) {
  std::unique_ptr<TxbHandler> table;
  bool after = false;
  try {
    table = std::make_unique<TxbHandler>(path, false, false);
  } catch (const ExbTableEncryption&) {
    table = std::make_unique<TxbHandler>(path, false, false, kNewPassword);
    after = true;
  }
  EXPECT_FALSE(fs::exists(RewriteFolderOf(table->Path())));
  const bool packed = operation == TOperation::Pack && table->RecordCount() != kRecords;
  if (operation == TOperation::Pack) after = packed;
  std::vector<std::pair<std::string, int>> tagged;
  int recNo = 0;
  int expected = 0;
  int memos = 0;
  for (table->GoTo(kPosFirst); !table->Eof(); table->GoTo(kPosNext)) {
    ++recNo;
    ++expected;
    if (packed)
      while (Deleted(expected)) ++expected;
    if (table->GetDisplay(1) != NameOf(expected) || table->IsDeleted() != Deleted(expected)) {
      ADD_FAILURE() << "record " << recNo << " holds " << table->GetDisplay(1);
      return after;
    }
    if (expected % kMemoEvery == 0) {
      EXPECT_EQ(table->ReadMemoBytes(3), MemoOf(expected));
      ++memos;
    }
    if (expected <= kTagLimit) tagged.emplace_back(NameOf(expected), recNo);
  }
  EXPECT_EQ(expected, kRecords);
  EXPECT_EQ(recNo, packed ? kRecords - kRecords / 3 : kRecords);
  EXPECT_EQ(memos, kRecords / kMemoEvery - (packed ? kRecords / kMemoEvery / 3 : 0));
  EXPECT_EQ(table->OpenProductionIndex(), 0);
  EXPECT_TRUE(CheckTag(*table->TagByOrdinal(1), false).Ok());
  std::sort(tagged.begin(), tagged.end());
  std::vector<int> order;
  for (const auto& entry : tagged) order.push_back(entry.second);
  table->SetOrder("NAME", false);
  std::vector<int> walked;
  for (table->GoTo(kPosFirst); !table->Eof(); table->GoTo(kPosNext))
    walked.push_back(table->RecNo());
  EXPECT_EQ(walked, order);
  return after;
}

// The files of the table, the header's date and change stamp (bytes 1..3 and 16..19 of the
// table file, set from the clock when a header is written) left out.
std::vector<test::Bytes> TableFiles(const std::string& folder) {
  std::vector<test::Bytes> files;
  for (const char* name : {"PEOPLE.DBF", "PEOPLE.FPT", "PEOPLE.CDX"})
    files.push_back(test::ReadFileBytes(folder + "/" + name));
  for (int i : {1, 2, 3, 16, 17, 18, 19}) files[0][static_cast<size_t>(i)] = 0;
  return files;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Kills the operation at each step of the commit and at times spread over a whole run. After
// each kill the table is opened through the handler (finishing or discarding the rewrite) and
// its files must equal, byte for byte, either the files before the operation or those of an
// uninterrupted run, whose records, memos and tag are checked once.
void CrashTest::KillAtEveryStage(TOperation operation) {
  const auto clock = std::chrono::steady_clock::now();
  Restore();
  const std::vector<test::Bytes> before = TableFiles(FDir.Path());
  const TChildRun whole = RunKilled(operation, Path(), 0, std::chrono::microseconds(0));
  EXPECT_FALSE(whole.Killed);
  EXPECT_TRUE(InspectTable(operation, Path()));
  const std::vector<test::Bytes> after = TableFiles(FDir.Path());
  std::printf("the operation took %.2f s, the run and its inspection %.2f s\n",
              static_cast<double>(whole.Took.count()) / 1e6, Seconds(clock));

  auto expectBeforeOrAfter = [&](const char* what, int expected) {
    SCOPED_TRACE(what);
    // Opening finishes or discards the interrupted rewrite.
    try {
      TxbHandler open(Path(), false, false);
    } catch (const ExbTableEncryption&) {
      TxbHandler open(Path(), false, false, kNewPassword);
    }
    const std::vector<test::Bytes> now = TableFiles(FDir.Path());
    EXPECT_FALSE(fs::exists(RewriteFolderOf(Path())));
    const int state = now == before ? 0 : now == after ? 1 : -1;
    EXPECT_NE(state, -1) << "the table is neither as before nor as after";
    if (expected >= 0) {
      EXPECT_EQ(state, expected);
    }
    return state;
  };
  // Before the commit record the old files stay; from it on the new ones are completed when
  // the table is opened.
  const int steps[][2] = {{1, 0}, {2, 1}, {3, 1}};
  for (const auto& step : steps) {
    Restore();
    EXPECT_TRUE(RunKilled(operation, Path(), step[0], std::chrono::microseconds(0)).Killed);
    expectBeforeOrAfter(("killed at commit step " + std::to_string(step[0])).c_str(), step[1]);
  }
  int asBefore = 0;
  for (int percent : {30, 70}) {
    Restore();
    RunKilled(operation, Path(), 0, whole.Took * percent / 100);
    const std::string what = "killed after " + std::to_string(percent) + "% of a run";
    asBefore += expectBeforeOrAfter(what.c_str(), -1) == 0 ? 1 : 0;
  }
  std::printf("%d of 2 timed kills left the table as before; %.2f s in all\n", asBefore,
              Seconds(clock));
}

TEST_F(CrashTest, KilledPackLeavesTheTableBeforeOrAfter) {
  KillAtEveryStage(TOperation::Pack);
}

TEST_F(CrashTest, KilledPasswordChangeLeavesTheTableBeforeOrAfter) {
  KillAtEveryStage(TOperation::Password);
}

// A reindex builds the new index file beside the old one and renames it over the old at the
// end: killed at any moment, the table keeps an index file with every tag, sound and complete.
TEST_F(CrashTest, KilledReindexKeepsEveryTag) {
  const unsigned seed = std::random_device{}();
  std::printf("KilledReindexKeepsEveryTag seed %u\n", seed);
  std::mt19937 random(seed);
  Restore();
  const TChildRun whole = RunKilled(TOperation::Reindex, Path(), 0, std::chrono::microseconds(0));
  EXPECT_FALSE(whole.Killed);
  std::printf("the reindex took %.2f s\n", static_cast<double>(whole.Took.count()) / 1e6);
  int killed = 0;
  for (int run = 0; run < 20; ++run) {
    const auto delay = whole.Took * static_cast<int>(5 + random() % 100) / 100;
    killed += RunKilled(TOperation::Reindex, Path(), 0, delay).Killed ? 1 : 0;
    SCOPED_TRACE("kill " + std::to_string(run));
    TxbHandler table(Path(), false, false);
    ASSERT_EQ(table.OpenProductionIndex(), 0);
    ASSERT_EQ(table.TagCount(), 1);
    const TxbTagCheckReport report = CheckTag(*table.TagByOrdinal(1), false);
    EXPECT_TRUE(report.Ok());
    EXPECT_EQ(report.Entries, kTagLimit);
  }
  std::printf("%d of 20 runs were killed before their end\n", killed);
  EXPECT_GT(killed, 10);
}

}  // namespace
}  // namespace orvane
