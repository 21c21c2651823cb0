// A pack and a convert run by the main window are killed (SIGKILL) at random points; the table
// found afterwards (once the engine opened it, which finishes or discards an interrupted
// rewrite) is either the table before or the table after - never something between: the same
// records, memos and code page as one of the two, and indexes that pass the checker.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "dataset/table_create.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/cursor/handler.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 3000;
constexpr int kKills = 6;

// What a reader sees of the table, deleted records included: the records with their deletion
// marks, names in the table's bytes and notes, the code page and the keys of the FOR tag.
struct TSnapshot {
  int Records = 0;
  int Deleted = 0;
  std::string Names;
  std::string Notes;
  int CodePage = 0;
  int ForKeys = 0;
  bool operator==(const TSnapshot&) const = default;
};

void OpenTable(TxbTable& table, const std::string& path) {
  table.SetDatabaseName(fs::path(path).parent_path().string());
  table.SetTableName(fs::path(path).filename().string());
  table.SetReadOnly(true);
  table.Open();
}

TSnapshot Snapshot(const std::string& path) {
  TSnapshot s;
  TxbTable table;
  table.SetUseDeleted(true);
  OpenTable(table, path);
  s.CodePage = table.CodePage();
  for (table.First(); !table.Eof(); table.Next()) {
    ++s.Records;
    s.Deleted += table.IsDeleted();
    s.Names += table.GetFieldRaw("NAME") + "|";
    s.Notes += table.FieldByName("NOTE").AsString() + "|";
  }
  table.SetIndexName("BIG");
  for (table.First(); !table.Eof(); table.Next()) ++s.ForKeys;
  return s;
}

// kRecords records with Latin-1 letters, a memo on every seventh, every third deleted; a full
// tag and a FOR tag in the production index.
void MakeTable(const std::string& path, int codePage) {
  TxbTable table;
  table.SetDatabaseName(fs::path(path).parent_path().string());
  table.SetTableName(fs::path(path).filename().string());
  TxbTableCreate create;
  create.DbfTable = &table;
  create.DbfType = TCreateDbfType::FoxPro2;
  create.CodePage = codePage;
  create.CreateFields = {"NAME;C;20;0", "QTY;N;6;0", "NOTE;M;10;0"};
  ASSERT_TRUE(create.Execute());
  table.Close();
  table.SetReadOnly(false);
  table.SetExclusive(true);
  table.SetAutoFlush(false);
  table.Open();
  for (int i = 0; i < kRecords; ++i) {
    table.Append();
    table.SetFieldTyped("NAME", "M\xC3\xBCller " + std::to_string(i));
    table.SetFieldTyped("QTY", std::to_string(i % 10));
    if (i % 7 == 0) table.SetFieldTyped("NOTE", "caf\xC3\xA9 " + std::to_string(i));
    table.Post();
    if (i % 3 == 0) table.Delete();
  }
  int collation = 1;
  const std::string index = fs::path(path).replace_extension(".cdx").string();
  table.Cursor()->CreateIndex(index, "NAME", collation, 0, 1, "", "NAME");
  collation = 1;
  table.Cursor()->CreateIndex(index, "BIG", collation, 0, 1, "QTY > 5", "UPPER(NAME)");
  table.Close();
}

void CopyFolder(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from))
    fs::copy_file(entry.path(), fs::path(to) / entry.path().filename());
}

// Starts the helper on the table; kills it after delay (none: lets it finish). Answers the
// time the helper ran once it said it started.
double RunHelper(const std::string& action, const std::string& table, const std::string& service,
                 std::optional<double> delay) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(ORVANE_KILL_HELPER, ORVANE_KILL_HELPER, action.c_str(), table.c_str(), service.c_str(),
          static_cast<char*>(nullptr));
    _exit(3);
  }
  close(pipeFds[1]);
  char buffer[16] = {};
  const ssize_t got = read(pipeFds[0], buffer, sizeof buffer - 1);  // "started"
  const auto start = Clock::now();
  if (delay && got > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(*delay));
    kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(pipeFds[0]);
  const double ran = std::chrono::duration<double>(Clock::now() - start).count();
  if (!delay) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  return ran;
}

int IndexCheck(const std::string& table) {
  return test::RunCommand(std::string(ORVANE_CLI_PATH) + " index check '" + table +
                          "' >/dev/null 2>&1");
}

class TransferKillTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TransferKillTest, KilledCommandLeavesTheTableBeforeOrAfter) {
  test::EngineSettingsGuard settings(1252, 437);
  test::TempDir dir;
  const std::string action = GetParam();
  const bool convert = action == "mnuConvert";
  const std::string model = dir.File("model");
  fs::create_directories(model);
  fs::create_directories(dir.File("service"));
  MakeTable(model + "/t.dbf", convert ? 437 : 1252);
  const TSnapshot before = Snapshot(model + "/t.dbf");

  // A whole run: the table after, and how long the command takes.
  const std::string work = dir.File("work");
  CopyFolder(model, work);
  const double duration = RunHelper(action, work + "/t.dbf", dir.File("service"), std::nullopt);
  const TSnapshot after = Snapshot(work + "/t.dbf");
  ASSERT_NE(before, after);
  ASSERT_EQ(IndexCheck(work + "/t.dbf"), 0);

  std::mt19937 random(20260613);
  std::uniform_real_distribution<double> when(0.0, duration);
  int sawBefore = 0, sawAfter = 0;
  for (int i = 0; i < kKills; ++i) {
    CopyFolder(model, work);
    const double delay = when(random);
    RunHelper(action, work + "/t.dbf", dir.File("service"), delay);
    const TSnapshot found = Snapshot(work + "/t.dbf");
    EXPECT_TRUE(found == before || found == after) << "killed after " << delay << " s";
    EXPECT_EQ(IndexCheck(work + "/t.dbf"), 0) << "killed after " << delay << " s";
    sawBefore += found == before;
    sawAfter += found == after;
  }
  std::printf("%s: %.2f s a run; %d kills found the table before, %d after\n", action.c_str(),
              duration, sawBefore, sawAfter);
}

INSTANTIATE_TEST_SUITE_P(Commands, TransferKillTest, ::testing::Values("mnuPack", "mnuConvert"));

}  // namespace
}  // namespace orvane
