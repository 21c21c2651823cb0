// Moves, seeks, filters, ranges and searches of the table handler over the people fixture
// (cursor_test_util.h): deleted records 1, 2 and 5; tags NAME, CITY, AGE and YOUNG.

#include <gtest/gtest.h>

#include "cursor_test_util.h"
#include "engine/core/errors.h"
#include "engine/index/index_tag.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::WalkBackward;
using test::WalkForward;

class HandlerNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FPath = test::MakePeople(FDir.Path());
    FTable = std::make_unique<TxbHandler>(FPath, false, true);
    FTable->SetUseDeleted(false);
    ASSERT_EQ(FTable->OpenProductionIndex(), 0);
  }

  TxbHandler& Table() { return *FTable; }

  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
  std::string FPath;
  std::unique_ptr<TxbHandler> FTable;
};

TEST_F(HandlerNavigationTest, FirstSkipsDeletedRecordsInNaturalOrder) {
  Table().GoTo(kPosFirst);
  EXPECT_EQ(Table().RecNo(), 3);
  EXPECT_TRUE(Table().Positioned());
  EXPECT_EQ(WalkForward(Table()), (std::vector<int>{3, 4, 6, 7, 8}));
  EXPECT_EQ(WalkBackward(Table()), (std::vector<int>{8, 7, 6, 4, 3}));
  Table().SetUseDeleted(true);
  EXPECT_EQ(WalkForward(Table()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(HandlerNavigationTest, AllDeletedEndsAtEofWithABlankRecord) {
  for (int r = 1; r <= Table().RecordCount(); ++r) {
    Table().GoTo(r);
    Table().DeleteRecord();
  }
  for (const char* order : {"", "NAME"}) {
    SCOPED_TRACE(order);
    Table().SetOrder(order, false);
    Table().GoTo(kPosFirst);
    EXPECT_TRUE(Table().Eof());
    EXPECT_FALSE(Table().Positioned());
    EXPECT_EQ(Table().GetDisplayByName("NAME"), "");
    Table().GoTo(kPosLast);
    EXPECT_TRUE(Table().Bof());
  }
}

TEST_F(HandlerNavigationTest, SkipPastTheEndStopsOnTheLastRecord) {
  Table().SetUseDeleted(true);
  Table().GoTo(6);
  Table().Skip(3);
  EXPECT_EQ(Table().RecNo(), 8);
  EXPECT_TRUE(Table().Eof());
  Table().Skip(-20);
  EXPECT_EQ(Table().RecNo(), 1);
  EXPECT_TRUE(Table().Bof());
  Table().SetOrder("NAME", false);  // ADAMS BAKER BROWN CLARK DAVIS JONES SMITH SMITHERS
  Table().GoTo(5);                  // CLARK
  Table().Skip(3);
  EXPECT_EQ(Table().RecNo(), 3);  // SMITH
  Table().Skip(5);
  EXPECT_EQ(Table().RecNo(), 6);  // SMITHERS, the last
  EXPECT_TRUE(Table().Eof());
  // Deleted records hidden: the steps go through GoTo.
  Table().SetUseDeleted(false);
  Table().GoTo(7);  // BROWN
  Table().Skip(2);
  EXPECT_EQ(Table().RecNo(), 4);  // DAVIS, JONES
  Table().Skip(10);
  EXPECT_TRUE(Table().Eof());
}

TEST_F(HandlerNavigationTest, OrdersWalkInKeyOrderBothWays) {
  struct Row {
    const char* Order;
    std::vector<int> Forward;
  };
  const Row rows[] = {
      {"NAME", {7, 8, 4, 3, 6}},  // BROWN DAVIS JONES SMITH SMITHERS
      {"CITY", {7, 3, 8, 4, 6}},  // BOSTON BROWN, BOSTON SMITH, CHICAGO, DENVER, ELPASO
      {"AGE", {7, 8, 3, 4, 6}},   // 19 33 35 50 61
      {"YOUNG", {7}},             // AGE < 30 and not deleted
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Order);
    Table().SetOrder(row.Order, false);
    EXPECT_EQ(WalkForward(Table()), row.Forward);
    std::vector<int> backward(row.Forward.rbegin(), row.Forward.rend());
    EXPECT_EQ(WalkBackward(Table()), backward);
  }
}

TEST_F(HandlerNavigationTest, SetOrderKeepsAVisiblePosition) {
  Table().GoTo(4);
  EXPECT_EQ(Table().SetOrder("NAME", true), 1);
  EXPECT_EQ(Table().RecNo(), 4);
  Table().Skip(1);
  EXPECT_EQ(Table().RecNo(), 3);
  // Record 3 is not in the FOR tag: the cursor goes to the tag's first record.
  Table().SetOrder("YOUNG", true);
  EXPECT_EQ(Table().RecNo(), 7);
  EXPECT_EQ(Table().SetOrder("", true), 0);
  EXPECT_EQ(Table().RecNo(), 7);
  EXPECT_EQ(Table().OrderName(), "");
  EXPECT_THROW(
      {
        try {
          Table().SetOrder("nosuch", false);
        } catch (const ExbTableError& e) {
          EXPECT_STREQ(e.what(), "Cannot find index tag NOSUCH");
          throw;
        }
      },
      ExbTableError);
}

TEST_F(HandlerNavigationTest, AFlushKeepsThePositionInTheOrder) {
  Table().SetOrder("NAME", false);
  Table().GoTo(4);
  Table().SetText(3, "51");
  Table().WriteRecord(4);
  Table().Flush();
  EXPECT_EQ(Table().RecNo(), 4);
  EXPECT_FALSE(Table().OutOfView());
  Table().Skip(1);
  EXPECT_EQ(Table().RecNo(), 3);
  EXPECT_EQ(test::CheckAllTags(Table()), "");
}

TEST_F(HandlerNavigationTest, SeeksExactPartialAndSoft) {
  Table().SetOrder("NAME", false);
  struct Row {
    const char* Key;
    bool Exact;
    bool Soft;
    bool Found;
    int RecNo;  // 0: at Eof
  };
  const Row rows[] = {
      {"SM", false, false, true, 3},      {"SM", true, false, false, 0},
      {"SM", true, true, false, 3},       {"SMITH", true, false, true, 3},
      {"SMITHERS", true, false, true, 6}, {"ZZZ", false, true, false, 0},
      {"CA", false, true, false, 8},      {"ADAMS", true, false, false, 0},
      {"ADAMS", true, true, false, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.Key) + (row.Exact ? " exact" : "") + (row.Soft ? " soft" : ""));
    Table().SetExactSeek(row.Exact);
    Table().SetSoftSeek(row.Soft);
    EXPECT_EQ(Table().Seek(row.Key), row.Found);
    EXPECT_EQ(Table().Found(), row.Found);
    if (row.RecNo == 0) {
      EXPECT_TRUE(Table().Eof());
    } else {
      EXPECT_FALSE(Table().Eof());
      EXPECT_EQ(Table().RecNo(), row.RecNo);
    }
  }
  // A numeric tag takes the key as a number.
  Table().SetOrder("AGE", false);
  Table().SetExactSeek(true);
  Table().SetSoftSeek(false);
  EXPECT_TRUE(Table().Seek("50"));
  EXPECT_EQ(Table().RecNo(), 4);
  EXPECT_FALSE(Table().Seek("51"));
  // Without an order nothing is found.
  Table().SetOrder("", false);
  EXPECT_FALSE(Table().Seek("SMITH"));
  EXPECT_TRUE(Table().Eof());
}

TEST_F(HandlerNavigationTest, SeekTagAnswersWithoutMoving) {
  Table().GoTo(8);
  EXPECT_EQ(Table().SeekTag("name", "JONES"), 4);
  EXPECT_EQ(Table().SeekTag("NAME", "JON"), 0);  // exact for the call
  EXPECT_EQ(Table().SeekTag("CITY", "DENVER    JONES"), 4);
  EXPECT_EQ(Table().SeekTag("NOSUCH", "JONES"), -1);
  EXPECT_EQ(Table().RecNo(), 8);
  EXPECT_FALSE(Table().ExactSeek());
}

TEST_F(HandlerNavigationTest, FilterBuildsABitSetAndHidesRecords) {
  Table().ActivateFilter(true);
  Table().SetFilter("AGE > 30", false, false);
  EXPECT_TRUE(Table().FilterActive());
  EXPECT_EQ(WalkForward(Table()), (std::vector<int>{3, 4, 6, 8}));
  EXPECT_EQ(WalkBackward(Table()), (std::vector<int>{8, 6, 4, 3}));
  // Deleted records are not visited by the scan: record 1 (age 40) has no bit.
  EXPECT_FALSE(Table().FilterSet()->Test(1));
  Table().SetOrder("NAME", false);
  EXPECT_EQ(WalkForward(Table()), (std::vector<int>{8, 4, 3, 6}));
  Table().ActivateFilter(false);
  EXPECT_EQ(WalkForward(Table()), (std::vector<int>{7, 8, 4, 3, 6}));
  // Text comparisons with the options.
  Table().ActivateFilter(true);
  Table().SetFilter("CITY = 'bos*'", true, true);
  EXPECT_EQ(WalkForward(Table()), (std::vector<int>{7, 3}));
}

TEST_F(HandlerNavigationTest, FilterMustBeLogical) {
  Table().ActivateFilter(true);
  try {
    Table().SetFilter("AGE + 1", false, false);
    FAIL() << "no error";
  } catch (const ExbTableError& e) {
    EXPECT_STREQ(e.what(), "Filter expression must return boolean result");
  }
  EXPECT_FALSE(Table().FilterActive());
  EXPECT_EQ(WalkForward(Table()), (std::vector<int>{3, 4, 6, 7, 8}));
  EXPECT_THROW(Table().SetFilter("AGE >", false, false), ExbTableExpression);
}

TEST_F(HandlerNavigationTest, AWriteOutOfTheViewSetsOutOfView) {
  Table().ActivateFilter(true);
  Table().SetFilter("AGE > 30", false, false);
  Table().GoTo(3);
  EXPECT_FALSE(Table().OutOfView());
  Table().SetText(3, "20");
  Table().WriteRecord(3);
  EXPECT_TRUE(Table().OutOfView());
  EXPECT_EQ(WalkForward(Table()), (std::vector<int>{4, 6, 8}));
  // A record reached by number that the filter rejects.
  Table().GoTo(7);
  EXPECT_TRUE(Table().Positioned());
  EXPECT_TRUE(Table().OutOfView());
  // A FOR tag: the write takes the record into the tag and out of it again.
  Table().ActivateFilter(false);
  Table().SetOrder("YOUNG", false);
  Table().GoTo(4);
  EXPECT_TRUE(Table().OutOfView());
  Table().SetText(3, "29");
  Table().WriteRecord(4);
  EXPECT_FALSE(Table().OutOfView());
  EXPECT_EQ(WalkForward(Table()), (std::vector<int>{7, 4, 3}));
  Table().GoTo(4);
  Table().SetText(3, "55");
  Table().WriteRecord(4);
  EXPECT_TRUE(Table().OutOfView());
  EXPECT_EQ(test::CheckAllTags(Table()), "");
}

// CountVisible answers what a walk visits: from the filter scan while nothing changed, by
// walking after a write, with another deleted-record setting, an order or a range.
TEST_F(HandlerNavigationTest, CountVisibleEqualsTheWalk) {
  auto walked = [this] { return static_cast<int64_t>(WalkForward(Table()).size()); };
  EXPECT_EQ(Table().CountVisible(), 5);
  Table().ActivateFilter(true);
  Table().SetFilter("AGE > 30", false, false);
  EXPECT_EQ(Table().CountVisible(), 4);  // 3 4 6 8
  EXPECT_EQ(Table().CountVisible(), walked());
  Table().GoTo(3);
  Table().DeleteRecord();
  EXPECT_EQ(Table().CountVisible(), 3);
  EXPECT_EQ(Table().CountVisible(), walked());
  // The set was built without the deleted records: the walk and the count still agree.
  Table().SetUseDeleted(true);
  EXPECT_EQ(Table().CountVisible(), walked());  // 3 4 6 8
  Table().RefreshFilter();
  EXPECT_EQ(Table().CountVisible(), 5);  // 1 3 4 6 8
  EXPECT_EQ(Table().CountVisible(), walked());
  Table().SetUseDeleted(false);
  EXPECT_EQ(Table().CountVisible(), 3);
  Table().SetOrder("NAME", false);
  EXPECT_TRUE(Table().SetRange("C", "K"));
  EXPECT_EQ(Table().CountVisible(), walked());  // 8 4
  EXPECT_EQ(Table().CountVisible(), 2);
}

TEST_F(HandlerNavigationTest, RangesLimitTheOrder) {
  EXPECT_FALSE(Table().SetRange("C", "K"));  // no order
  Table().SetOrder("NAME", false);
  EXPECT_TRUE(Table().SetRange("C", "K"));
  EXPECT_EQ(Table().RecNo(), 8);
  EXPECT_EQ(WalkForward(Table()), (std::vector<int>{8, 4}));
  EXPECT_EQ(WalkBackward(Table()), (std::vector<int>{4, 8}));
  Table().GoTo(3);
  EXPECT_TRUE(Table().OutOfView());
  // A filter built under a range visits only the range.
  Table().ActivateFilter(true);
  Table().SetFilter("AGE > 0", false, false);
  EXPECT_FALSE(Table().FilterSet()->Test(3));
  EXPECT_TRUE(Table().FilterSet()->Test(4));
  Table().ActivateFilter(false);
  Table().ClearRange();
  EXPECT_EQ(WalkForward(Table()), (std::vector<int>{7, 8, 4, 3, 6}));
  EXPECT_TRUE(Table().SetRange("X", ""));
  EXPECT_TRUE(Table().Eof());
}

TEST_F(HandlerNavigationTest, LocateUsesATagOrScans) {
  struct Row {
    const char* Fields;
    std::vector<std::string> Values;
    bool Partial;
    bool CaseInsensitive;
    int RecNo;  // 0: not found
  };
  const Row rows[] = {
      {"NAME", {"JONES"}, false, false, 4},                 // tag NAME
      {"NAME", {"SMI"}, true, false, 3},                    // tag NAME, partial seek
      {"NAME", {"SMI"}, false, false, 0},                   // tag NAME, exact
      {"NAME", {"ADAMS"}, false, false, 0},                 // deleted
      {"CITY", {"BOSTON"}, false, false, 3},                // scan: CITY+NAME needs NAME too
      {"CITY", {"CHI"}, true, false, 8},                    // tag CITY, leading field, partial
      {"city;name", {"BOSTON", "BROWN"}, false, false, 7},  // tag CITY
      {"CITY", {"denver"}, false, true, 4},                 // scan without case
      {"CITY", {"denver"}, false, false, 0},                // scan with case
      {"AGE;CITY", {"50", "DEN"}, true, false, 4},          // scan, partial last field
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Fields + std::string(" ") + row.Values[0]);
    std::vector<TxbVariant> values;
    for (const std::string& v : row.Values) {
      values.emplace_back();
      values.back().SetText(v);
    }
    EXPECT_EQ(Table().Locate(row.Fields, values, row.Partial, row.CaseInsensitive), row.RecNo != 0);
    if (row.RecNo != 0) {
      EXPECT_EQ(Table().RecNo(), row.RecNo);
    }
    EXPECT_EQ(Table().Order(), nullptr);  // the order is put back
  }
  // In an order with a range only the range is searched.
  Table().SetOrder("NAME", false);
  Table().SetRange("C", "K");
  std::vector<TxbVariant> boston(1);
  boston[0].SetText("BOSTON");
  EXPECT_FALSE(Table().Locate("CITY", boston, false, false));
  std::vector<TxbVariant> denver(1);
  denver[0].SetText("DENVER");
  EXPECT_TRUE(Table().Locate("CITY", denver, false, false));
  EXPECT_EQ(Table().RecNo(), 4);
  EXPECT_EQ(Table().OrderName(), "NAME");
}

}  // namespace
}  // namespace orvane
