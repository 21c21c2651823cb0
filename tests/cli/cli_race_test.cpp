// orvanedbf-cli reindex --shared while another process appends to the same table: the rebuild
// is refused (it could not keep out the writers for its whole length), and the appends and
// every tag survive.

#include <gtest/gtest.h>

#include <string>

#include "support/cli_run.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

constexpr int kAppends = 12;
constexpr int kReindexes = 3;

TEST(CliRaceTest, SharedReindexDuringSharedAppendsIsRefusedAndLosesNothing) {
  test::TempDir dir;
  const auto run = [&](const std::string& args) {
    return test::RunCli(ORVANE_CLI_PATH, dir, args);
  };
  test::TDbfLayout layout;
  layout.Version = 0x03;
  layout.Fields = {{"NAME", 'C', 10, 0, 0}, {"N", 'N', 5, 0, 0}};
  layout.Records = {" first         1"};
  test::WriteDbf(dir.File("T.DBF"), layout);
  ASSERT_EQ(run("index create T.DBF --tag NAME --key NAME").Status, 0);
  ASSERT_EQ(run("index create T.DBF --tag N --key 'STR(N,5)'").Status, 0);

  const std::string appends = "for i in $(seq 1 " + std::to_string(kAppends) + "); do \"" +
                              ORVANE_CLI_PATH +
                              "\" --shared append T.DBF NAME=A$i N=$i >/dev/null || exit 1; done";
  ASSERT_EQ(
      test::RunCommand("cd '" + dir.Path() + "' && (bash -c '" + appends + "' & ) ; echo started"),
      0);
  int refused = 0;
  for (int i = 0; i < kReindexes; ++i) {
    const test::TCliResult r = run("--shared reindex T.DBF");
    EXPECT_NE(r.Status, 0) << "a shared reindex ran beside the writer";
    refused += r.Err.find("File access denied") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(refused, kReindexes);
  // The writer's last append ends it.
  for (int wait = 0; wait < 600 && run("count T.DBF").Out != std::to_string(kAppends + 1) + "\n";
       ++wait)
    test::RunCommand("sleep 0.1");
  EXPECT_EQ(run("count T.DBF").Out, std::to_string(kAppends + 1) + "\n");
  const test::TCliResult list = run("index list T.DBF");
  EXPECT_NE(list.Out.find("NAME"), std::string::npos) << list.Out;
  EXPECT_NE(list.Out.find("STR(N,5)"), std::string::npos) << list.Out;
  const test::TCliResult check = run("index check T.DBF");
  EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
  EXPECT_NE(check.Err.find("2 tags checked, 0 problems"), std::string::npos) << check.Err;
}

}  // namespace
}  // namespace orvane
