// Reading a table front to back in large pieces: the read window over a file (read_window.h),
// and the table's read-ahead cache with the memo file's window, counted in read system calls
// (the syscr line of /proc/self/io) so that a walk is seen to cost reads per megabyte, not per
// record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/table/fox_file.h"
#include "engine/table/read_window.h"
#include "support/dbf_builder.h"
#include "support/process_io.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

long long ReadCalls() {
  return test::ProcessIoCount("syscr:");
}

TEST(TxbReadWindowTest, ServesForwardReadsFromOneFillAndLeavesJumpsToTheFile) {
  std::vector<uint8_t> file(3 * TxbReadWindow::kSize);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7 + i / 251);
  int fills = 0;
  const TxbReadWindow::TxbFill fill = [&](int64_t offset, void* buffer, int64_t count) {
    ++fills;
    const int64_t size = static_cast<int64_t>(file.size());
    const int64_t n = std::max<int64_t>(0, std::min(count, size - offset));
    if (n > 0) std::memcpy(buffer, file.data() + offset, static_cast<size_t>(n));
    return n;
  };
  TxbReadWindow window;
  uint8_t piece[100];
  // A walk in pieces of 100 bytes with gaps: one fill per window.
  for (int64_t at = 1000; at + 100 <= 2 * TxbReadWindow::kSize; at += 300) {
    ASSERT_EQ(window.Read(at, piece, 100, fill), 100);
    ASSERT_EQ(std::memcmp(piece, file.data() + at, 100), 0) << at;
  }
  EXPECT_LE(fills, 3);
  // Written bytes show in the window.
  const uint8_t written[4] = {1, 2, 3, 4};
  window.Update(2 * TxbReadWindow::kSize - 200, written, 4);
  std::memcpy(file.data() + 2 * TxbReadWindow::kSize - 200, written, 4);
  ASSERT_EQ(window.Read(2 * TxbReadWindow::kSize - 200, piece, 4, fill), 4);
  EXPECT_EQ(std::memcmp(piece, written, 4), 0);
  // A jump back goes to the file as it is; so does a piece larger than half the window.
  fills = 0;
  ASSERT_EQ(window.Read(10, piece, 100, fill), 100);
  EXPECT_EQ(std::memcmp(piece, file.data() + 10, 100), 0);
  std::vector<uint8_t> large(TxbReadWindow::kSize);
  ASSERT_EQ(window.Read(20, large.data(), TxbReadWindow::kSize, fill), TxbReadWindow::kSize);
  EXPECT_EQ(std::memcmp(large.data(), file.data() + 20, large.size()), 0);
  EXPECT_EQ(fills, 2);
  // The end of the file: a short read of what is there.
  const int64_t end = static_cast<int64_t>(file.size());
  ASSERT_EQ(window.Read(end - 2 * TxbReadWindow::kSize / 3, piece, 100, fill), 100);
  EXPECT_EQ(window.Read(end - 40, piece, 100, fill), 40);
  EXPECT_EQ(std::memcmp(piece, file.data() + end - 40, 40), 0);
  EXPECT_EQ(window.Read(end + 10, piece, 100, fill), 0);
}

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ReadCalls() < 0) GTEST_SKIP() << "/proc/self/io does not count read calls here";
  }
  test::TempDir FDir;
};

TEST_F(ReadAheadTest, AWalkReadsTheTableInPiecesOfMegabytes) {
  constexpr int kRecords = 60000;  // 60,000 records of 40 bytes: 2.4 MB
  test::TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 31}, {"QTY", 'N', 8}};
  for (int r = 1; r <= kRecords; ++r) {
    std::string name = "Row " + std::to_string(r);
    name.resize(31, ' ');
    std::string qty = std::to_string(r % 1000);
    layout.Records.push_back(" " + name + std::string(8 - qty.size(), ' ') + qty);
  }
  test::WriteDbf(FDir.File("t.dbf"), layout);
  TxbFoxFile table(FDir.File("t.dbf"), true, false);
  table.SetReadCache(true);
  const long long before = ReadCalls();
  long long sum = 0;
  for (int r = 1; r <= kRecords; r += (r % 7 == 0 ? 3 : 1)) {
    table.GoTo(r);
    sum += static_cast<long long>(table.GetNumber(2));
    ASSERT_EQ(table.GetRaw(1).substr(0, 4 + std::to_string(r).size()), "Row " + std::to_string(r));
  }
  const long long calls = ReadCalls() - before;
  EXPECT_GT(sum, 0);
  // The window grows from 32 KB to 4 MB: 32 KB + 64 KB + ... reaches 2.4 MB in 7 reads.
  EXPECT_LE(calls, 10) << calls << " reads for " << kRecords << " records";
  // A jump back reads the record at once, and small.
  table.GoTo(5);
  EXPECT_EQ(table.GetRaw(1).substr(0, 5), "Row 5");
}

TEST_F(ReadAheadTest, AWalkReadsMemosThroughTheWindowOfEachMemoFormat) {
  struct TFlavour {
    uint8_t Version;
    const char* MemoName;
    test::Bytes EmptyMemo;
  };
  test::Bytes dbt3(513, 0), dbt4(512, 0), fpt(512, 0);
  dbt3[0] = 1;
  dbt3[512] = 0x1A;
  dbt4[0] = 1;
  PutLE16(&dbt4[20], 512);
  PutBE32(&fpt[0], 8);
  PutBE16(&fpt[6], 64);
  const TFlavour flavours[] = {{0x83, "t.dbt", dbt3}, {0x8B, "t.dbt", dbt4}, {0xF5, "t.fpt", fpt}};
  constexpr int kRecords = 1500;
  for (const TFlavour& flavour : flavours) {
    SCOPED_TRACE(static_cast<int>(flavour.Version));
    test::TDbfLayout layout;
    layout.Version = flavour.Version;
    layout.Fields = {{"NAME", 'C', 8}, {"NOTES", 'M', 10}};
    test::WriteDbf(FDir.File("t.dbf"), layout);
    test::WriteFileBytes(FDir.File(flavour.MemoName), flavour.EmptyMemo);
    const auto memoText = [](int r) {
      return "memo " + std::to_string(r) + std::string(static_cast<size_t>(100 + r % 700), 'x');
    };
    {
      TxbFoxFile table(FDir.File("t.dbf"), false, true);
      for (int r = 1; r <= kRecords; ++r) {
        const std::string text = memoText(r);
        table.BlankRecord();
        table.SetText(1, "row");
        table.WriteMemo(2, text.data(), static_cast<int64_t>(text.size()));
        table.AppendRecord();
      }
    }
    TxbFoxFile table(FDir.File("t.dbf"), true, false);
    table.SetReadCache(true);
    const long long before = ReadCalls();
    for (int r = 1; r <= kRecords; ++r) {
      table.GoTo(r);
      ASSERT_TRUE(table.ReadMemoBytes(2) == memoText(r)) << r;
    }
    // About 750 KB of memos (1 MB with the dBase block rounding): a few window fills and the
    // table's reads, not three or four reads per memo.
    const long long calls = ReadCalls() - before;
    EXPECT_LE(calls, 20) << calls << " reads for " << kRecords << " memos";
    // Read again with the cache off: the same texts, one read or more per memo.
    table.SetReadCache(false);
    const long long plainBefore = ReadCalls();
    for (int r = kRecords; r >= 1; r -= 97) {
      table.GoTo(r);
      ASSERT_TRUE(table.ReadMemoBytes(2) == memoText(r)) << r;
    }
    EXPECT_GE(ReadCalls() - plainBefore, kRecords / 97);
  }
}

}  // namespace
}  // namespace orvane
