// Index builds write their pages in large batches: a build over 30,000 records makes a handful
// of write system calls (the syscw line of /proc/self/io), not one per page, in every index
// format, and the tag it writes checks out.

#include <gtest/gtest.h>

#include <string>

#include "cursor_test_util.h"
#include "engine/cursor/fox_handler.h"
#include "support/dbf_builder.h"
#include "support/engine_settings_guard.h"
#include "support/process_io.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

long long WriteCalls() {
  return test::ProcessIoCount("syscw:");
}

TEST(IndexBuildWritesTest, PagesGoOutInBatchesInEveryFormat) {
  if (WriteCalls() < 0) GTEST_SKIP() << "/proc/self/io does not count write calls here";
  test::EngineSettingsGuard settings{1252, 437};
  test::TempDir dir;
  constexpr int kRecords = 30000;
  test::TDbfLayout layout;
  layout.Fields = {{"CODE", 'C', 10}, {"QTY", 'N', 8}};
  for (int r = 1; r <= kRecords; ++r) {
    std::string code = "K" + std::to_string((r * 7919) % 100003);
    code.resize(10, ' ');
    const std::string qty = std::to_string(r % 1000);
    layout.Records.push_back(" " + code + std::string(8 - qty.size(), ' ') + qty);
  }
  for (const char* ext : {".CDX", ".IDX", ".NTX", ".NDX", ".MDX"}) {
    SCOPED_TRACE(ext);
    const std::string path = dir.File(std::string("t") + ext + ".dbf");
    test::WriteDbf(path, layout);
    TxbFox table(path, false, true);
    int collation = 0;
    const long long before = WriteCalls();
    table.CreateIndex(std::string("CODES") + ext, "CODES", collation, kIndexAscending, 1, "",
                      "CODE");
    // About 1,000 pages of 512 bytes (NTX and MDX: 1,024), which went out one write each: now
    // the header, the pages in batches of up to 1 MB, and the pages the build's last steps
    // and the closing of the file write (41 for CDX, fewer for the others).
    const long long writes = WriteCalls() - before;
    EXPECT_LE(writes, 100) << writes << " writes";
    ASSERT_EQ(table.OpenIndex(std::string("CODES") + ext), 0);
    EXPECT_EQ(test::CheckAllTags(table), "");
  }
}

}  // namespace
}  // namespace orvane
