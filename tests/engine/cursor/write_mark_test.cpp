// The being-written mark of the table handler (write_mark.h): a complete write session leaves
// none, a live writer's mark is not taken for an interrupted one, and a mark left by a writer
// that died makes the next open check the index files it names: a writable exclusive open
// rebuilds them and puts the header's record count right, a read-only one says they may be out
// of date.

#include "engine/cursor/write_mark.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "cursor_test_util.h"
#include "engine/core/bytes.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr int kPeople = 8;

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

class WriteMarkTest : public ::testing::Test {
 protected:
  void SetUp() override { FPath = test::MakePeople(FDir.Path()); }

  std::string Mark() const {
    return WriteMarkPathOf(fs::absolute(FPath).lexically_normal().string());
  }
  std::string Cdx() const {
    return fs::absolute(FDir.File("PEOPLE.CDX")).lexically_normal().string();
  }

  std::unique_ptr<TxbFox> Open(bool shared, bool readWrite, bool withIndex = true) {
    auto table = std::make_unique<TxbFox>(FPath, shared, readWrite);
    if (withIndex) table->OpenProductionIndex();
    return table;
  }

  // What a writer killed after its record and before its index keys leaves: a record the CDX
  // does not hold, the header's count one behind, and the mark naming the CDX.
  void LeaveInterruptedAppend() {
    test::AppendRow(*Open(false, true, false), {"ZED", "PARIS", "20"});
    test::Bytes bytes = test::ReadFileBytes(FPath);
    bytes[4] = kPeople;  // the count before the append
    test::WriteFileBytes(FPath, bytes);
    test::WriteFileText(Mark(), "write 1.1\nindex 1.1 " + Cdx() + "\n");
  }

  test::TempDir FDir;
  std::string FPath;
};

TEST_F(WriteMarkTest, CompleteSessionsLeaveNoMarkAndLiveOnesAreNotInterrupted) {
  auto writer = Open(true, true);
  test::AppendRow(*writer, {"ZED", "PARIS", "20"});
  EXPECT_TRUE(fs::exists(Mark()));
  {
    auto reader = Open(true, false);
    EXPECT_TRUE(reader->StaleIndexNotes().empty());
    EXPECT_TRUE(fs::exists(Mark())) << "a live writer's mark was taken for an interrupted one";
  }
  auto second = Open(true, true);
  test::AppendRow(*second, {"YVES", "LYON", "21"});
  writer.reset();
  EXPECT_TRUE(fs::exists(Mark())) << "the first writer to end removed the other's mark";
  second.reset();
  EXPECT_FALSE(fs::exists(Mark()));
  EXPECT_EQ(test::CheckAllTags(*Open(false, true)), "");
  EXPECT_FALSE(fs::exists(Mark())) << "an open without writes made a mark";
}

TEST_F(WriteMarkTest, ReadOnlyOpenSaysTheIndexMayBeStaleAndLeavesTheMark) {
  LeaveInterruptedAppend();
  auto table = Open(true, false);
  ASSERT_EQ(table->StaleIndexNotes().size(), 1U);
  EXPECT_EQ(
      table->StaleIndexNotes()[0].rfind("Index file PEOPLE.CDX may be out of date: a write to "
                                        "the table was cut short (",
                                        0),
      0U)
      << table->StaleIndexNotes()[0];
  EXPECT_NE(test::CheckAllTags(*table), "");
  table.reset();
  EXPECT_TRUE(fs::exists(Mark()));
}

TEST_F(WriteMarkTest, ExclusiveWritableOpenRebuildsTheIndexAndTheCount) {
  LeaveInterruptedAppend();
  {
    auto table = Open(false, true);
    EXPECT_TRUE(table->StaleIndexNotes().empty());
    EXPECT_EQ(test::CheckAllTags(*table), "");
    EXPECT_EQ(table->RecordCount(), kPeople + 1);
  }
  EXPECT_EQ(test::ReadFileBytes(FPath)[4], kPeople + 1);
  EXPECT_FALSE(fs::exists(Mark()));
  auto again = Open(true, false);
  EXPECT_TRUE(again->StaleIndexNotes().empty());
}

// An index file the repairing open does not open stays named in the mark for a later open.
TEST_F(WriteMarkTest, IndexFilesNotOpenedStayInTheMark) {
  LeaveInterruptedAppend();
  Open(false, true, false).reset();
  ASSERT_TRUE(fs::exists(Mark()));
  EXPECT_NE(test::ReadFileText(Mark()).find(Cdx()), std::string::npos);
  EXPECT_EQ(test::CheckAllTags(*Open(false, true)), "");
  EXPECT_FALSE(fs::exists(Mark()));
}

// A writer killed right after its append: the next exclusive open finds every tag in step.
TEST_F(WriteMarkTest, KilledWriterIsRepairedOnTheNextOpen) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto table = Open(false, true);
    for (int i = 0; i < 50; ++i) test::AppendRow(*table, {"K" + std::to_string(i), "ROME", "30"});
    raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(fs::exists(Mark()));
  auto table = Open(false, true);
  EXPECT_EQ(table->RecordCount(), kPeople + 50);
  EXPECT_EQ(test::CheckAllTags(*table), "");
  table.reset();
  EXPECT_FALSE(fs::exists(Mark()));
}

// Writers killed at random moments of a run of appends and updates: the next exclusive open
// finds every tag in step with the records, the header's count the file's, and every append the
// writer had finished.
TEST_F(WriteMarkTest, WritersKilledAtRandomMomentsAreRepairedOnTheNextOpen) {
  const unsigned seed = std::random_device{}();
  std::printf("WritersKilledAtRandomMomentsAreRepairedOnTheNextOpen seed %u\n", seed);
  std::mt19937 random(seed);
  const test::Bytes table0 = test::ReadFileBytes(FPath);
  const test::Bytes cdx0 = test::ReadFileBytes(Cdx());
  int marked = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
    test::WriteFileBytes(FPath, table0);
    test::WriteFileBytes(Cdx(), cdx0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipeEnds[0]);
      auto table = Open(false, true);
      for (int i = 0;; ++i) {
        test::AppendRow(*table, {"K" + std::to_string(i), "ROME", std::to_string(i % 100)});
        table->GoTo(1 + i % kPeople);
        table->SetText(3, std::to_string((i * 7) % 100));
        table->WriteRecord(table->RecNo());
        if (write(pipeEnds[1], &i, sizeof i) != sizeof i) _exit(1);
      }
    }
    close(pipeEnds[1]);
    int last = -1;
    ASSERT_EQ(read(pipeEnds[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 100000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    for (int done = 0; read(pipeEnds[0], &done, sizeof done) == sizeof done;) last = done;
    close(pipeEnds[0]);
    marked += fs::exists(Mark()) ? 1 : 0;
    {
      auto table = Open(false, true);
      EXPECT_EQ(test::CheckAllTags(*table), "");
      ASSERT_GE(table->RecordCount(), kPeople + last + 1);
      ASSERT_LE(table->RecordCount(), kPeople + last + 2);
      for (int i = 0; i <= last; ++i) {
        table->GoTo(kPeople + 1 + i);
        EXPECT_EQ(table->GetRaw(1), Padded("K" + std::to_string(i), 10));
      }
    }
    const test::Bytes bytes = test::ReadFileBytes(FPath);
    EXPECT_EQ(GetLE32(&bytes[4]), (bytes.size() - GetLE16(&bytes[8])) / GetLE16(&bytes[10]));
    EXPECT_FALSE(fs::exists(Mark()));
  }
  std::printf("%d of 20 kills left the mark\n", marked);
}

}  // namespace
}  // namespace orvane
