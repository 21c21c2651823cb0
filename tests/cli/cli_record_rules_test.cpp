// The rules of the table format hold for every writer: orvanedbf-cli and the dataset append
// to one Visual FoxPro table from two processes at once and share its auto-increment numbers;
// a new record's null flags are clear. What they wrote is read back by python3-dbf.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dataset/xb_table.h"
#include "engine/core/bytes.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

constexpr size_t kIdNextValue = 32 + 32 * 1 + 19;  // descriptor of field 2 (ID), bytes 19..23

// A Visual FoxPro table NAME C(8), ID I auto-increment with next value 100 and step 1, and
// NOTE C(4) that may be null (with the table's null-flag column).
void WriteAutoIncrementTable(const std::string& path) {
  test::TDbfLayout layout;
  layout.Version = 0x30;
  layout.LanguageDriver = 0x03;
  layout.Fields = {{"NAME", 'C', 8, 0},
                   {"ID", 'I', 4, 0, 0x0C},
                   {"NOTE", 'C', 4, 0, 0x02},
                   {"_NullFlags", '0', 1, 0, 0x05}};
  test::Bytes bytes = test::BuildDbf(layout);
  // Visual FoxPro keeps each field's offset in the record at descriptor bytes 12..15, and
  // other readers (python3-dbf) take the fields from there.
  uint32_t offset = 1;
  for (size_t i = 0; i < layout.Fields.size(); ++i) {
    PutLE32(&bytes[32 + 32 * i + 12], offset);
    offset += static_cast<uint32_t>(layout.Fields[i].Length);
  }
  PutLE32(&bytes[kIdNextValue], 100);
  bytes[kIdNextValue + 4] = 1;
  test::WriteFileBytes(path, bytes);
}

// The values python3-dbf reads: field name -> one value per record.
std::map<std::string, std::vector<std::string>> ReadByPythonDbf(const std::string& path) {
  std::string out;
  const int rc =
      test::RunCommand(std::string("cd '") + ORVANE_SOURCE_DIR +
                           "' && /usr/bin/python3 tests/peers/readback_dbf.py '" + path + "' 2>&1",
                       &out);
  EXPECT_EQ(rc, 0) << out;
  std::map<std::string, std::vector<std::string>> values;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream cells(line);
    std::string tag, record, field, value;
    std::getline(cells, tag, '\t');
    std::getline(cells, record, '\t');
    std::getline(cells, field, '\t');
    std::getline(cells, value);
    EXPECT_EQ(tag, "V") << line;
    values[field].push_back(value);
  }
  return values;
}

// Appends count records named name through a shared TxbTable once the other process has
// appended its first record, pausing between them so that the other's appends fall in between.
// Answers 0 when all were posted.
int AppendThroughDataset(const std::string& folder, const std::string& name, int count) {
  const std::string path = folder + "/T.DBF";
  const auto start = std::filesystem::file_size(path);
  for (int wait = 0; wait < 6000 && std::filesystem::file_size(path) == start; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  TxbTable table;
  table.SetDatabaseName(folder);
  table.SetTableName("T.DBF");
  table.SetExclusive(false);
  table.Open();
  for (int i = 0; i < count; ++i) {
    table.Append();
    table.FieldByName("NAME").SetAsString(name);
    table.Post();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  table.Close();
  return 0;
}

TEST(CliRecordRulesTest, CliAndDatasetInTwoProcessesUseEveryAutoIncrementOnce) {
  test::TempDir dir;
  const std::string path = dir.File("T.DBF");
  WriteAutoIncrementTable(path);
  constexpr int kByCli = 12;
  constexpr int kByDataset = 30;

  const pid_t child = fork();
  if (child == 0) {
    int rc = 102;
    try {
      rc = AppendThroughDataset(dir.Path(), "DATASET", kByDataset);
    } catch (...) {
      rc = 101;
    }
    _exit(rc);
  }
  ASSERT_GT(child, 0);
  std::string out;
  const int cliStatus = test::RunCommand("for i in $(seq " + std::to_string(kByCli) +
                                             "); do '" ORVANE_CLI_PATH "' --shared append '" +
                                             path + "' NAME=CLI || exit 1; done 2>&1",
                                         &out);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(cliStatus, 0) << out;

  // The header: the record count and today's date of last update, the next value past the
  // last number handed out.
  const test::Bytes bytes = test::ReadFileBytes(path);
  constexpr int kTotal = kByCli + kByDataset;
  EXPECT_EQ(GetLE32(&bytes[4]), static_cast<uint32_t>(kTotal));
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  EXPECT_EQ(bytes[1], today.tm_year % 100);
  EXPECT_EQ(bytes[2], today.tm_mon + 1);
  EXPECT_EQ(bytes[3], today.tm_mday);
  EXPECT_EQ(GetLE32(&bytes[kIdNextValue]), static_cast<uint32_t>(100 + kTotal));
  EXPECT_EQ(bytes[kIdNextValue + 4], 1);

  auto values = ReadByPythonDbf(path);
  ASSERT_EQ(values["ID"].size(), static_cast<size_t>(kTotal));
  std::vector<int> ids;
  for (const std::string& id : values["ID"]) ids.push_back(static_cast<int>(std::stod(id)));
  std::sort(ids.begin(), ids.end());
  for (int i = 0; i < kTotal; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], 100 + i);
  const auto& names = values["NAME"];
  EXPECT_EQ(std::count(names.begin(), names.end(), "CLI"), kByCli);
  EXPECT_EQ(std::count(names.begin(), names.end(), "DATASET"), kByDataset);
  // The processes took turns: the CLI's records are not all in one block.
  const auto firstCli = std::find(names.begin(), names.end(), "CLI") - names.begin();
  const auto lastCli = std::find(names.rbegin(), names.rend(), "CLI").base() - names.begin();
  EXPECT_GT(lastCli - firstCli, kByCli) << "no interleaving; the test proved little";
}

// A new record leaves every null flag clear: NOTE reads as an empty text, not as null, and the
// value given to it is kept.
TEST(CliRecordRulesTest, NewRecordsHaveTheirNullFlagsClear) {
  test::TempDir dir;
  const std::string path = dir.File("T.DBF");
  WriteAutoIncrementTable(path);
  std::string out;
  ASSERT_EQ(test::RunCommand(std::string("'") + ORVANE_CLI_PATH + "' append '" + path +
                                 "' NAME=a 2>&1 && '" + ORVANE_CLI_PATH + "' append '" + path +
                                 "' NAME=b NOTE=xy 2>&1",
                             &out),
            0)
      << out;
  const test::Bytes bytes = test::ReadFileBytes(path);
  const size_t header = GetLE16(&bytes[8]);
  const size_t length = GetLE16(&bytes[10]);
  for (size_t record = 0; record < 2; ++record)
    EXPECT_EQ(bytes[header + record * length + length - 1], 0) << "record " << record + 1;
  auto values = ReadByPythonDbf(path);
  EXPECT_EQ(values["ID"], (std::vector<std::string>{"100.000000", "101.000000"}));
  EXPECT_EQ(values["NOTE"], (std::vector<std::string>{"", "xy"}));
}

}  // namespace
}  // namespace orvane
