// The expression filter of TxbTable: with and without an index order, case-insensitive, with
// a key range, the record count and position it leaves, and what an invalid expression does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset/xb_table.h"
#include "engine/core/errors.h"
#include "support/engine_settings_guard.h"
#include "support/people_table.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using Names = std::vector<std::string>;
using enum TFilterOption;

// The message of the engine error op raises; "" when it raises nothing.
template <class Op>
std::string EngineErrorOf(Op op) {
  try {
    op();
  } catch (const ExbEngineError& e) {
    return e.what();
  }
  return std::string();
}

class TxbTableFilterTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WritePeopleTable(FDir.Path(), "PEOPLE.DBF"); }
  std::unique_ptr<TxbTable> Open(const std::string& tag = std::string()) {
    return test::OpenPeople(FDir.Path(), "PEOPLE.DBF", tag);
  }

  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
};

TEST_F(TxbTableFilterTest, ShowsThePassingRecordsInTheCurrentOrder) {
  struct TCase {
    const char* Order;
    const char* Filter;
    TFilterOptions Options;
    Names Expected;
  };
  const TCase cases[] = {
      {"", "AGE = 30", {}, {"Smith", "Brown"}},
      {"NAME", "AGE = 30", {}, {"Brown", "Smith"}},
      {"AGE", "AGE >= 30 .AND. ACTIVE", {}, {"Smith", "SMITHERS", "smith"}},
      {"", "NAME = 'Smith*'", {}, {"Smith"}},
      {"", "NAME = 'Smith*'", {foCaseInsensitive}, {"Smith", "SMITHERS", "smith"}},
      {"NAME", "NAME = 'smith*'", {foCaseInsensitive}, {"Smith", "smith", "SMITHERS"}},
      {"", "NAME = 'Smith*'", {foCaseInsensitive, foNoPartialCompare}, {}},
      {"", "BORN < CTOD('01.01.1985')", {}, {"SMITHERS", "smith"}},
      {"", "", {}, {"Smith", "jones", "SMITHERS", "Brown", "smith", "Adams"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Order) + " / " + c.Filter);
    auto table = Open(c.Order);
    table->SetFilterText(c.Filter);
    table->SetFilterOptions(c.Options);
    table->SetFiltered(true);
    EXPECT_EQ(test::ShownNames(*table), c.Expected);
    EXPECT_EQ(table->IsEmpty(), c.Expected.empty());
    table->SetFiltered(false);
    EXPECT_EQ(test::ShownNames(*table).size(), 6u);
  }
}

TEST_F(TxbTableFilterTest, ChangingTextOrOptionsWhileFilteredAppliesThemAtOnce) {
  auto table = Open("NAME");
  table->SetFilterText("AGE = 30");
  table->SetFiltered(true);
  table->Last();
  table->SetFilterText("NAME = 'smith*'");
  EXPECT_EQ(table->FieldByName("NAME").AsString(), "smith");  // the first record of the new view
  EXPECT_EQ(test::ShownNames(*table), (Names{"smith"}));
  table->SetFilterOptions({foCaseInsensitive});
  EXPECT_EQ(test::ShownNames(*table), (Names{"Smith", "smith", "SMITHERS"}));
  // A filter set before the open is applied by the open.
  table->Close();
  table->Open();
  EXPECT_TRUE(table->Filtered());
  EXPECT_EQ(test::ShownNames(*table), (Names{"Smith", "smith", "SMITHERS"}));
}

TEST_F(TxbTableFilterTest, WorksTogetherWithAKeyRange) {
  auto table = Open("NAME");
  table->SetKeyRange("A", "C");
  table->SetFilterText("AGE = 30");
  table->SetFiltered(true);
  EXPECT_EQ(test::ShownNames(*table), (Names{"Brown"}));
  // The filter was built while the range hid most records: those that pass must show in a
  // wider range and without one.
  table->SetKeyRange("B", "SMITH");
  EXPECT_EQ(test::ShownNames(*table), (Names{"Brown", "Smith"}));
  table->CancelKeyRange();
  EXPECT_EQ(test::ShownNames(*table), (Names{"Brown", "Smith"}));
  table->SetFiltered(false);
  table->SetKeyRange("S", "SMITHZ");
  EXPECT_EQ(test::ShownNames(*table), (Names{"Smith", "smith", "SMITHERS"}));
  table->SetFilterText("ACTIVE");
  table->SetFiltered(true);
  table->SetKeyRange("A", "C");
  EXPECT_EQ(test::ShownNames(*table), (Names{}));
}

TEST_F(TxbTableFilterTest, CountsAndPositionsFollowTheFilter) {
  auto table = Open();
  EXPECT_TRUE(table->IsSequenced());
  table->Next();
  table->SetFilterText("AGE = 30");
  table->SetFiltered(true);
  EXPECT_FALSE(table->IsSequenced());
  EXPECT_EQ(table->RecNo(), 1);  // filtering goes to the first record that passes
  table->Next();
  EXPECT_EQ(table->RecNo(), 4);
  table->Next();
  EXPECT_TRUE(table->Eof());
  EXPECT_EQ(table->RecNo(), 4);
  // The header's count without ExactCount; the records shown with it.
  EXPECT_EQ(table->RecordCount(), 6);
  table->SetExactCount(true);
  EXPECT_EQ(table->RecordCount(), 2);
  EXPECT_EQ(table->RecNo(), 4);
  // A record edited out of the filter leaves the view.
  table->First();
  table->Edit();
  table->FieldByName("AGE").SetAsInteger(31);
  table->Post();
  EXPECT_EQ(test::ShownNames(*table), (Names{"Brown"}));
  EXPECT_EQ(table->RecordCount(), 1);
  table->SetFiltered(false);
  EXPECT_TRUE(table->IsSequenced());
  EXPECT_EQ(table->RecordCount(), 6);
}

TEST_F(TxbTableFilterTest, InvalidExpressionRaisesTheEngineErrorAndFiltersNothing) {
  struct TCase {
    const char* Filter;
    const char* Message;
  };
  const TCase cases[] = {
      {"AGE = ", "Syntax Error in expression \"AGE =\""},
      {"NAME", "Filter expression must return boolean result"},
      {"NOFIELD = 1", "There NOFIELD is not Function Name"},
      {"AGE = 'x'", "The two sides of an operation do not match"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Filter);
    auto table = Open("NAME");
    table->Last();
    table->SetFilterText(c.Filter);  // not filtered: only kept
    const std::string message = EngineErrorOf([&] { table->SetFiltered(true); });
    EXPECT_EQ(message, c.Message);
    EXPECT_FALSE(table->Filtered());
    EXPECT_EQ(table->FieldByName("NAME").AsString(), "SMITHERS");  // where it was
    EXPECT_EQ(test::ShownNames(*table).size(), 6u);

    // While another filter is on, the invalid text is refused and the old filter stays.
    table->SetFilterText("AGE = 30");
    table->SetFiltered(true);
    EXPECT_EQ(EngineErrorOf([&] { table->SetFilterText(c.Filter); }), message);
    EXPECT_EQ(table->Filter(), "AGE = 30");
    EXPECT_EQ(test::ShownNames(*table), (Names{"Brown", "Smith"}));
  }
}

TEST_F(TxbTableFilterTest, TextLiteralsMeetTheTablesCodePage) {
  test::WritePeopleTable(
      FDir.Path(), "RU.DBF",
      {{"\xC8\xE2\xE0\xED", 30, "19900102", true}, {"\xCF\xE5\xF2\xF0", 40, "19900102", true}});
  // Language driver 0xC9: Russian Windows (1251); the names above are its bytes.
  {
    TxbFox raw(FDir.File("RU.DBF"), false, true);
    raw.SetLanguageDriver(0xC9);
  }
  auto table = test::OpenPeople(FDir.Path(), "RU.DBF");
  table->SetFilterText("NAME = 'Пет*'");
  table->SetFiltered(true);
  EXPECT_EQ(test::ShownNames(*table), (Names{"Петр"}));
  table->SetFilterOptions({foCaseInsensitive});
  table->SetFilterText("UPPER(NAME) = 'ИВАН'");
  EXPECT_EQ(test::ShownNames(*table), (Names{"Иван"}));
}

}  // namespace
}  // namespace orvane
