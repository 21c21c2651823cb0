/*
 * Checks how error codes become exceptions. RaiseError looks the code up in a fixed table of
 * thirty texts and appends the detail, and an installed hook sees every error first. TxbMsg texts
 * are filled by FormatMsg and raised through one raiser per exception class. The hook and the
 * message texts are process-wide, so tests that change them put the defaults back before ending.
 */
#include "engine/core/errors.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A code with table text gives 'text - detail'. A code not in the table, such as 221, 2112 or
// 10000, gives the detail alone. Codes 5 and 32 share one text. The location, 1107 here, is
// carried unchanged into the exception.
TEST(RaiseErrorTest, BuildsMessageFromCodeTableOrDetailAlone) {
  struct Row {
    int code;
    const char* detail;
    const char* message;
  } rows[] = {
      {33, "ABC", "Record locked by another user - ABC"},
      {221, "ABC", "ABC"},
      {5, "/TMP/T.DBF", "File access denied - /TMP/T.DBF"},
      {32, "X", "File access denied - X"},
      {2, "/A/B.DBF", "File not found - /A/B.DBF"},
      {1001, "T.DBF", "xBase DBF file header invalid - T.DBF"},
      {1271, "T", "Invalid Password for encrypted file - T"},
      {10001, "I", "Unknown index type - I"},
      {2112, "index detail", "index detail"},
      {10000, "Cannot recognize Code Page", "Cannot recognize Code Page"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    try {
      RaiseError(row.code, 1107, row.detail);
      FAIL() << "no exception";
    } catch (const ExbTableError& e) {
      EXPECT_EQ(e.what(), std::string(row.message));
      EXPECT_EQ(e.Code(), row.code);
      EXPECT_EQ(e.Location(), 1107);
    }
  }
}

TEST(RaiseErrorTest, CodeTableHasThirtyEntriesAndFirstMatchWins) {
  int listed = 0;
  // Scanning codes 0 to 19999 means an entry added to or dropped from the table changes the count
  // of 30.
  for (int code = 0; code < 20000; ++code)
    if (CodeText(code)) ++listed;
  EXPECT_EQ(listed, 30);
  EXPECT_STREQ(CodeText(32), "File access denied");
  EXPECT_EQ(CodeText(221), nullptr);
}

void CountingHook(int code, int location, const std::string& detail) {
  // Throwing from the hook replaces the ExbTableError that RaiseError would raise. The message
  // proves the hook received code, location and detail.
  throw ExbTableExpression("hooked " + std::to_string(code) + "/" + std::to_string(location) + " " +
                           detail);
}

void ReturningHook(int, int, const std::string&) {}

TEST(RaiseErrorTest, InstalledHookReceivesEveryErrorAndCannotSwallowIt) {
  SetErrorHook(CountingHook);
  EXPECT_THROW(
      {
        try {
          RaiseError(2, 1101, "F");
        } catch (const ExbTableExpression& e) {
          EXPECT_STREQ(e.what(), "hooked 2/1101 F");
          throw;
        }
      },
      ExbTableExpression);
  // A hook that returns does not turn the failure into success.
  SetErrorHook(ReturningHook);
  EXPECT_THROW(RaiseError(2, 1101, "F"), ExbTableError);
  // Resets the global hook so later tests get plain ExbTableError again.
  SetErrorHook(nullptr);
}

TEST(FormatMsgTest, FillsPlaceholdersInOrder) {
  EXPECT_EQ(FormatMsg(TxbMsg::ArgumentNeeded, "Text", 2, "SUBSTR"),
            "Text needed for Argument 2 of SUBSTR");
  EXPECT_EQ(FormatMsg(TxbMsg::NoPassword, "/T/A.DBF"), "No Password for encrypted file /T/A.DBF");
  EXPECT_EQ(FormatMsg(TxbMsg::IndexErrorsOnOpen, "X.CDX"),
            "Index file X.CDX had errors on open.\rUnknown index format");
  // '%%' yields one percent sign, and a placeholder without an argument becomes empty text.
  EXPECT_EQ(FormatText("100%% of %s", "rows"), "100% of rows");
  EXPECT_EQ(FormatText("%s and %s", "one"), "one and ");
}

TEST(FormatMsgTest, EveryMessageHasText) {
  for (int i = 0; i < static_cast<int>(TxbMsg::Count); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(MsgText(static_cast<TxbMsg>(i)).empty());
  }
}

TEST(FormatMsgTest, RaisersUseTheirClass) {
  EXPECT_THROW(RaiseTableMsg(TxbMsg::TagNotFound, "X"), ExbTableError);
  EXPECT_THROW(RaiseExpressionMsg(TxbMsg::MissingPeriod), ExbTableExpression);
  EXPECT_THROW(RaiseEncryptionMsg(TxbMsg::BadPassword, "T"), ExbTableEncryption);
  try {
    RaiseTableMsg(TxbMsg::VariantMismatch);
  } catch (const ExbEngineError& e) {
    EXPECT_STREQ(e.what(), "Variant types mismatch for compare");
  }
}

TEST(FormatMsgTest, LanguageFileCanReplaceAText) {
  std::string old = MsgText(TxbMsg::LoadFilter);
  // SetMsgText replaces the text for the whole process, so the old text is restored afterwards.
  SetMsgText(TxbMsg::LoadFilter, "Filter laden");
  EXPECT_EQ(MsgText(TxbMsg::LoadFilter), "Filter laden");
  SetMsgText(TxbMsg::LoadFilter, old);
}

}  // namespace
}  // namespace orvane
