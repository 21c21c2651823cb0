/*
 * Checks the viewer's error rules: how a new error text merges with the last one, how an exception
 * becomes the text shown when opening a file fails, and which action the application's exception
 * handler picks for each kind of exception. The handler test passes one counters object through
 * every case, then raises the same system error three times to show that the counters change the
 * answer on the third call.
 */
#include "viewer/error_rules.h"

#include <gtest/gtest.h>

#include <new>

#include "engine/core/errors.h"
#include "settings/ov_ini_file.h"

namespace orvane {
namespace {

// Old text is replaced unless one text holds the other: "Exception X\rdisk full" holds "disk
// full", so the old text stays, and when the new text holds the old, the old stays too.
TEST(ErrorRulesTest, LastErrorKeepsTheOldTextWhenOneContainsTheOther) {
  EXPECT_EQ(MergeLastError("", "new"), "new");
  EXPECT_EQ(MergeLastError("old", "new"), "new");
  EXPECT_EQ(MergeLastError("Exception X\rdisk full", "disk full"), "Exception X\rdisk full");
  EXPECT_EQ(MergeLastError("disk full", "Exception X\rdisk full"), "disk full");
}

// The viewer's own error shows its message bare, while other classes get "Exception <class>\r" in
// front. Earlier text equal to the message is dropped; other earlier text follows after a CR.
TEST(ErrorRulesTest, OpeningErrorTextNamesTheClassAndKeepsEarlierText) {
  ExbTableError table("File not found - /x.dbf", 2, 1107);
  EViewerError mine("/x.dbf: cannot be read.");
  EXPECT_EQ(FormatException(mine), "/x.dbf: cannot be read.");
  std::string tableText = FormatException(table);
  EXPECT_EQ(tableText, std::string("Exception ExbTableError\r") + table.what());
  EXPECT_EQ(OpeningErrorText("", mine), "/x.dbf: cannot be read.");
  EXPECT_EQ(OpeningErrorText(mine.what(), mine), "/x.dbf: cannot be read.");
  EXPECT_EQ(OpeningErrorText("earlier", table), tableText + "\rearlier");
  EXPECT_EQ(ExceptionClassName(EovIniFileError("x")), "EovIniFileError");
}

TEST(ErrorRulesTest, ApplicationHandlerDecisions) {
  // One counters object serves every row and the three system-error calls below, so counts carry
  // over between calls.
  TExceptionCounters counters;
  struct TCase {
    const char* What;
    std::exception_ptr Error;
    bool DataSet;
    bool Editing;
    TExceptionAction Action;
  };
  const TCase cases[] = {
      {"out of memory", std::make_exception_ptr(std::bad_alloc()), true, false,
       TExceptionAction::Show},
      {"arithmetic", std::make_exception_ptr(std::overflow_error("overflow")), true, false,
       TExceptionAction::Show},
      {"engine error", std::make_exception_ptr(ExbTableExpression("bad")), true, false,
       TExceptionAction::Show},
      {"conversion", std::make_exception_ptr(std::invalid_argument("stoi")), false, false,
       TExceptionAction::Ignore},
      {"cannot focus", std::make_exception_ptr(std::runtime_error("Control cannot focus")), false,
       false, TExceptionAction::Ignore},
      {"other, no data set", std::make_exception_ptr(std::runtime_error("odd")), false, false,
       TExceptionAction::AskFatal},
      {"other, editing", std::make_exception_ptr(std::runtime_error("odd")), true, true,
       TExceptionAction::Show},
      {"other, browsing", std::make_exception_ptr(std::runtime_error("odd")), true, false,
       TExceptionAction::Ignore},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.What);
    try {
      std::rethrow_exception(row.Error);
    } catch (const std::exception& e) {
      EXPECT_EQ(DecideExceptionAction(e, row.DataSet, row.Editing, counters), row.Action);
    }
  }
  // The same system error is ignored twice; the third call, with the counters kept, asks whether
  // to stop.
  std::runtime_error system("System Error. Code: 5");
  EXPECT_EQ(DecideExceptionAction(system, true, false, counters), TExceptionAction::Ignore);
  EXPECT_EQ(DecideExceptionAction(system, true, false, counters), TExceptionAction::Ignore);
  EXPECT_EQ(DecideExceptionAction(system, true, false, counters), TExceptionAction::AskFatalSystem);
}

}  // namespace
}  // namespace orvane
