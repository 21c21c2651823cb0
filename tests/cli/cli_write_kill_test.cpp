// orvanedbf-cli update, append and import killed (SIGKILL) at random moments: the next open
// finds the table consistent. A killed writer leaves the being-written mark beside the table; a
// read-only open then either serves answers the index gives right or says the index may be out
// of date, and the next open for writing rebuilds what the kill left behind: every tag passes
// `index check`, the header's record count is the file's, and every record written before the
// kill is there, each record as it was before its write or as it is after.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/cli_run.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TDbfLayout;

constexpr int kRecords = 150;     // in the table before each round
constexpr int kLoopWrites = 4;    // update and append: invocations a round runs one after another
constexpr int kImportRows = 150;  // import: records of the source table
constexpr int kKills = 20;
constexpr const char* kIndexes = "--index K.NTX";

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string NameOf(int n) {
  return "R" + std::to_string(100000 + n);
}

// NAME C(12), NUM N(8): " <name><num>".
std::string RecordBytes(const std::string& name, int num) {
  const std::string number = std::to_string(num);
  return " " + Padded(name, 12) + std::string(8 - number.size(), ' ') + number;
}

TDbfLayout Layout(int count, const std::string& prefix) {
  TDbfLayout layout;
  layout.Version = 0x03;
  layout.LanguageDriver = 0x03;
  layout.Fields = {{"NAME", 'C', 12, 0, 0}, {"NUM", 'N', 8, 0, 0}};
  for (int i = 1; i <= count; ++i) layout.Records.push_back(RecordBytes(prefix + NameOf(i), i));
  return layout;
}

// One line per record in natural order: "NAME,NUM".
std::vector<std::string> Lines(const std::string& csv) {
  std::vector<std::string> lines;
  size_t at = csv.find("\r\n");  // the heading
  while (at != std::string::npos && at + 2 < csv.size()) {
    const size_t end = csv.find("\r\n", at + 2);
    lines.push_back(csv.substr(at + 2, end - at - 2));
    at = end;
  }
  return lines;
}

std::string Line(const std::string& name, int num) {
  return name + "," + std::to_string(num);
}

class CliWriteKillTest : public ::testing::Test {
 protected:
  test::TCliResult Run(const std::string& args) {
    return test::RunCli(ORVANE_CLI_PATH, FDir, args);
  }

  // T.DBF with kRecords records, a production CDX (tags NAME and NUM) and K.NTX on NAME+STR(NUM),
  // kept in good/ for the rounds.
  void SetUp() override {
    test::WriteDbf(FDir.File("T.DBF"), Layout(kRecords, ""));
    ASSERT_EQ(Run("index create T.DBF --tag NAME --key NAME").Status, 0);
    ASSERT_EQ(Run("index create T.DBF --tag NUM --key 'STR(NUM,8)'").Status, 0);
    ASSERT_EQ(Run("index create T.DBF --tag K --key 'NAME+STR(NUM,8)' --file K.NTX").Status, 0);
    ASSERT_EQ(
        test::RunCommand("cd '" + FDir.Path() + "' && mkdir good && cp T.DBF T.CDX K.NTX good/"),
        0);
    FBefore = Lines(Run("cat T.DBF --fields NAME,NUM").Out);
    ASSERT_EQ(FBefore.size(), static_cast<size_t>(kRecords));
  }

  // Runs the shell text `work` once whole (its time is the range of the kill moments), then
  // kKills rounds: the table as in good/, `work` started in its own process group, the whole
  // group killed after a random part of that time, and `verify` called on what is left.
  template <typename Verify>
  void KillRounds(const std::string& label, const std::string& work, Verify verify) {
    const std::string reset =
        "cd '" + FDir.Path() + "' && rm -f T.* K.* *.orvane-* done.txt && cp good/* . && ";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(test::RunCommand(reset + "bash -c '" + work + "' >/dev/null 2>&1"), 0) << label;
    const double whole =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const unsigned seed = std::random_device{}();
    std::printf("%s kill seed %u, the whole work %.2f s\n", label.c_str(), seed, whole);
    std::mt19937 random(seed);
    int marked = 0;
    int noted = 0;
    for (int round = 0; round < kKills; ++round) {
      SCOPED_TRACE(label + " round " + std::to_string(round) + ", seed " + std::to_string(seed));
      const double delay = whole * static_cast<double>(random() % 1000) / 1000.0;
      test::RunCommand(reset + "bash -c 'set -m; (" + work + ") >/dev/null 2>&1 & pid=$!; sleep " +
                       std::to_string(delay) +
                       "; kill -9 -$pid 2>/dev/null; wait $pid 2>/dev/null; true' 2>/dev/null");
      // Without a mark every write the kill reached was complete: the read-only check matters
      // where there is one.
      if (std::filesystem::exists(FDir.File("T.DBF.orvane-writing"))) {
        ++marked;
        noted += CheckReadOnlyOpen() ? 1 : 0;
      }
      // The next open for writing (a record rewritten as it is) repairs what the kill left.
      const test::TCliResult repair =
          Run(std::string("update T.DBF --recno 1 NAME=") + NameOf(1) + " " + kIndexes);
      ASSERT_EQ(repair.Status, 0) << repair.Err;
      EXPECT_FALSE(std::filesystem::exists(FDir.File("T.DBF.orvane-writing")));
      const test::TCliResult check = Run(std::string("index check T.DBF ") + kIndexes);
      EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
      EXPECT_NE(check.Err.find("3 tags checked, 0 problems"), std::string::npos) << check.Err;
      CheckHeaderCount();
      const std::vector<std::string> rows = Lines(Run("cat T.DBF --fields NAME,NUM").Out);
      verify(rows);
    }
    std::printf("%s kills: %d left the mark, %d read-only opens said an index may be stale\n",
                label.c_str(), marked, noted);
  }

  // A read-only open in the order of each tag either lists the records in key order or says
  // that the index may be out of date. Answers whether it said so.
  bool CheckReadOnlyOpen() {
    const test::TCliResult natural = Run("cat T.DBF --fields NAME,NUM --recno");
    EXPECT_EQ(natural.Status, 0) << natural.Err;
    std::vector<std::string> expected = Lines(natural.Out);
    // "RECNO,NAME,NUM": by name, then by record number.
    const auto name = [](const std::string& line) {
      const size_t first = line.find(',');
      return line.substr(first + 1, line.find(',', first + 1) - first - 1);
    };
    std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
      return name(a) != name(b) ? name(a) < name(b) : std::stoi(a) < std::stoi(b);
    });
    const test::TCliResult ordered = Run("cat T.DBF --order NAME --fields NAME,NUM --recno");
    if (ordered.Err.find("may be out of date") != std::string::npos) return true;
    EXPECT_EQ(ordered.Status, 0) << ordered.Err;
    EXPECT_EQ(Lines(ordered.Out), expected);
    return false;
  }

  // The header's record count (bytes 4..7) is the number of whole records in the file.
  void CheckHeaderCount() {
    const test::Bytes table = test::ReadFileBytes(FDir.File("T.DBF"));
    ASSERT_GE(table.size(), 32U);
    const uint32_t count = table[4] | table[5] << 8 | table[6] << 16 | uint32_t{table[7]} << 24;
    const size_t headerLength = table[8] | table[9] << 8;
    const size_t recordLength = table[10] | table[11] << 8;
    EXPECT_EQ(count, (table.size() - headerLength) / recordLength);
  }

  // How many of the loop's writes finished (each finished one appended a line to done.txt).
  int Finished() {
    std::ifstream in(FDir.File("done.txt"));
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  }

  std::string Cli() const { return std::string("\"") + ORVANE_CLI_PATH + "\""; }

  test::TempDir FDir;
  std::vector<std::string> FBefore;
};

// Each update gives record 2+i the name U<i> and the number -(2+i).
TEST_F(CliWriteKillTest, UpdateKilledAtAnyMomentLeavesTheTableConsistent) {
  const std::string work = "for i in $(seq 0 " + std::to_string(kLoopWrites - 1) + "); do " +
                           Cli() + " update T.DBF --recno $((i+2)) NAME=U$i NUM=-$((i+2)) " +
                           kIndexes + " && echo $i >>done.txt; done";
  KillRounds("update", work, [&](const std::vector<std::string>& rows) {
    ASSERT_EQ(rows.size(), static_cast<size_t>(kRecords));
    const int finished = Finished();
    for (int i = 0; i < kRecords; ++i) {
      const int write = i - 1;  // the loop's write that touches record i+1
      const std::string after = Line("U" + std::to_string(write), -(i + 1));
      if (write >= 0 && write < finished)
        EXPECT_EQ(rows[static_cast<size_t>(i)], after) << "record " << i + 1;
      else if (write == finished)
        EXPECT_TRUE(rows[static_cast<size_t>(i)] == after ||
                    rows[static_cast<size_t>(i)] == FBefore[static_cast<size_t>(i)])
            << "record " << i + 1 << ": " << rows[static_cast<size_t>(i)];
      else
        EXPECT_EQ(rows[static_cast<size_t>(i)], FBefore[static_cast<size_t>(i)])
            << "record " << i + 1;
    }
  });
}

// Each append adds A<i> with the number 5000+i.
TEST_F(CliWriteKillTest, AppendKilledAtAnyMomentLeavesTheTableConsistent) {
  const std::string work = "for i in $(seq 0 " + std::to_string(kLoopWrites - 1) + "); do " +
                           Cli() + " append T.DBF NAME=A$i NUM=$((5000+i)) " + kIndexes +
                           " && echo $i >>done.txt; done";
  KillRounds("append", work, [&](const std::vector<std::string>& rows) {
    const int finished = Finished();
    ASSERT_GE(rows.size(), static_cast<size_t>(kRecords + finished));
    ASSERT_LE(rows.size(), static_cast<size_t>(kRecords + finished + 1));
    EXPECT_TRUE(std::equal(FBefore.begin(), FBefore.end(), rows.begin()));
    for (size_t i = kRecords; i < rows.size(); ++i) {
      const int n = static_cast<int>(i) - kRecords;
      EXPECT_EQ(rows[i], Line("A" + std::to_string(n), 5000 + n));
    }
  });
}

// The import appends S.DBF's records in order: what is there after the kill is the records of
// before followed by the first of S.DBF's.
TEST_F(CliWriteKillTest, ImportKilledAtAnyMomentLeavesTheTableConsistent) {
  test::WriteDbf(FDir.File("good/S.DBF"), Layout(kImportRows, "S"));
  const std::vector<std::string> source = Lines(Run("cat good/S.DBF --fields NAME,NUM").Out);
  ASSERT_EQ(source.size(), static_cast<size_t>(kImportRows));
  const std::string work = Cli() + " import T.DBF S.DBF --format dbf " + kIndexes;
  KillRounds("import", work, [&](const std::vector<std::string>& rows) {
    ASSERT_GE(rows.size(), static_cast<size_t>(kRecords));
    ASSERT_LE(rows.size(), static_cast<size_t>(kRecords + kImportRows));
    EXPECT_TRUE(std::equal(FBefore.begin(), FBefore.end(), rows.begin()));
    EXPECT_TRUE(std::equal(rows.begin() + kRecords, rows.end(), source.begin()));
  });
}

}  // namespace
}  // namespace orvane
