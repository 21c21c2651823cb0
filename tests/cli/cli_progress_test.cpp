// The progress line of orvanedbf-cli: its rendering, when it draws, and how it takes the walk's
// and the table handler's reports.

#include "cli/cli_progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvane::cli {
namespace {

TEST(RenderProgressLineTest, ShowsBarPercentCountAndRate) {
  struct Row {
    int64_t done, total;
    double seconds;
    int width;
    std::string expected;
  } rows[] = {
      {0, 1000, 0, 10, "export [----------]   0%  0/1000"},
      {500, 1000, 2, 10, "export [#####-----]  50%  500/1000  250 rec/s"},
      {999, 1000, 1, 10, "export [#########-]  99%  999/1000  999 rec/s"},
      {1000, 1000, 4, 10, "export [##########] 100%  1000/1000  250 rec/s"},
      {1200, 1000, 1, 4, "export [####] 100%  1200/1000  1200 rec/s"},
      {7, 0, 0, 10, "export 7 rec"},
      {3000, -1, 1.5, 10, "export 3000 rec  2000 rec/s"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(RenderProgressLine("export", row.done, row.total, row.seconds, row.width),
              row.expected);
  }
}

TEST(TerminalProgressTest, DrawsOnlyWithAnOutputAndEndsItsLine) {
  std::ostringstream out;
  {
    TTerminalProgress progress("pack", 200, &out);
    for (int i = 0; i < 200; ++i) EXPECT_FALSE(progress.CancelRequested());
    EXPECT_EQ(progress.Done(), 200);
    progress.Finish(true);
    progress.Finish(true);  // once only
  }
  const std::string text = out.str();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.front(), '\r');
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  const size_t last = text.rfind('\r');
  EXPECT_EQ(text.substr(last + 1, 44), "pack [##############################] 100%  ");

  // Without an output nothing is drawn, and errors are still kept for the command.
  TTerminalProgress quiet("import", 10, nullptr);
  EXPECT_FALSE(quiet.Drawing());
  quiet.ShowError("Transfer Error", "2 records not transferred");
  quiet.Finish(true);
  EXPECT_EQ(quiet.Errors(), std::vector<std::string>{"Transfer Error: 2 records not transferred"});
}

TEST(TerminalProgressTest, CompletedRunWithFewerRecordsThanExpectedShowsAll) {
  std::ostringstream out;
  TTerminalProgress progress("export", 1000, &out);
  for (int i = 0; i < 64; ++i) (void)progress.CancelRequested();  // a filter let 64 through
  progress.Finish(true);
  EXPECT_NE(out.str().find("100%  64/64"), std::string::npos) << out.str();
}

TEST(TerminalProgressTest, FollowsTheHandlersPhases) {
  TTerminalProgress progress("reindex", 0, nullptr);
  auto report = progress.HandlerReport();
  report(-1, 11, 500);  // a phase of 500 records starts
  for (int recNo = 1; recNo <= 128; ++recNo) report(11, recNo, 0);
  EXPECT_EQ(progress.Done(), 128);
  for (int recNo = 1; recNo <= 300; ++recNo) report(1, recNo, 800);  // total with each step
  EXPECT_EQ(progress.Done(), 300);
  // Writing the keys reports their record numbers in key order: the steps count.
  for (int recNo : {800, 3, 17}) report(2, recNo, 0);
  EXPECT_EQ(progress.Done(), 3);
  report(0, 0, 0);  // the end changes nothing
  EXPECT_EQ(progress.Done(), 3);
  std::ostringstream out;
  TTerminalProgress drawn("reindex", 0, &out);
  auto drawnReport = drawn.HandlerReport();
  for (int recNo = 1; recNo <= 800; ++recNo) drawnReport(1, recNo, 800);
  drawn.Finish(true);
  EXPECT_NE(out.str().find("100%  800/800"), std::string::npos) << out.str();
}

TEST(TerminalProgressTest, ANeverDrawnLineLeavesNoTrace) {
  std::ostringstream out;
  {
    TTerminalProgress progress("export", 10, &out);
    progress.Finish(false);
  }
  EXPECT_EQ(out.str(), "");
}

TEST(JoinErrorsTest, JoinsWithBlanks) {
  EXPECT_EQ(JoinErrors({}), "");
  EXPECT_EQ(JoinErrors({"a", "b c"}), "a b c");
}

}  // namespace
}  // namespace orvane::cli
