// The find and range commands of TxbTable on an indexed FoxPro table, the user answered by a fake
// that records what it was asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/xb_table.h"
#include "dataset_fixture.h"
#include "engine/core/locale.h"
#include "engine/table/table_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::ErrorOf;

// Answers the table's questions with the values set beforehand and writes down what it was
// asked and told.
struct TFakeUser {
  bool Ok = true;
  std::string Answer;              // the search value, or the range's low bound
  std::string High;                // the range's high bound
  std::vector<std::string> Asked;  // "label=initial" or "label=low..high type length"
  std::vector<std::string> Told;

  void Attach(TxbTable& table) {
    table.OnAskSearchValue = [this](const std::string& label, std::string& value) {
      Asked.push_back(label + "=" + value);
      value = Answer;
      return Ok;
    };
    table.OnAskKeyRange = [this](TxbKeyRangeQuestion& q) {
      Asked.push_back(q.Label + "=" + q.Low + ".." + q.High + " " + q.FieldType + " " +
                      std::to_string(q.FieldLength));
      q.Low = Answer;
      q.High = High;
      return Ok;
    };
    table.OnMessage = [this](const std::string& text) { Told.push_back(text); };
  }
};

class TxbTableFindTest : public ::testing::Test {
 protected:
  // PEOPLE.DBF (FoxPro) with NAME (tag NAME on UPPER(NAME)), AMOUNT (tag AMOUNT), CITY (no tag);
  // the records in natural order: Dora, alice, Carol, bob, Eve.
  void SetUp() override {
    EngineLocale().DecimalSeparator = '.';
    {
      std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(TCreateDbfType::FoxPro2, Path());
      build->AddField("NAME", 'C', 0, 10);
      build->AddField("AMOUNT", 'N', 2, 8);
      build->AddField("CITY", 'C', 0, 10);
      build->Build();
    }
    FTable = std::make_unique<TxbTable>();
    FTable->SetDatabaseName(FDir.Path());
    FTable->SetTableName("PEOPLE.DBF");
    FTable->Open();
    const std::vector<std::vector<std::string>> rows = {{"Dora", "40.00", "Oslo"},
                                                        {"alice", "12.50", "Rome"},
                                                        {"Carol", "30.00", "Bonn"},
                                                        {"bob", "20.00", "Lyon"},
                                                        {"Eve", "50.00", "Nice"}};
    for (const auto& row : rows) {
      FTable->Append();
      FTable->FieldByName("NAME").SetAsString(row[0]);
      FTable->FieldByName("AMOUNT").SetAsString(row[1]);
      FTable->FieldByName("CITY").SetAsString(row[2]);
      FTable->Post();
    }
    FTable->AddIndex("PEOPLE.CDX", "NAME", 0, true, false, "", "UPPER(NAME)");
    FTable->AddIndex("PEOPLE.CDX", "AMOUNT", 0, true, false, "", "AMOUNT");
    FTable->SetIndexName("");
    FTable->First();
    FUser.Attach(*FTable);
  }

  std::string Path() { return FDir.File("PEOPLE.DBF"); }
  std::string Name() { return FTable->FieldByName("NAME").AsString(); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (FTable->First(); !FTable->Eof(); FTable->Next()) names.push_back(Name());
    return names;
  }

  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
  std::unique_ptr<TxbTable> FTable;
  TFakeUser FUser;
};

TEST_F(TxbTableFindTest, FindSeeksInTheFieldsOrderOrLocatesWithoutOne) {
  struct TCase {
    const char* Field;
    const char* Answer;
    bool Ordered;       // the answer of FindInField
    const char* Order;  // the index name afterwards
    const char* Found;  // NAME of the record afterwards
    const char* Told;   // the message, "" for none
  };
  const TCase cases[] = {
      {"NAME", "car", true, "NAME", "Carol", ""},  // partial and case-insensitive
      {"NAME", "B", true, "NAME", "bob", ""},
      {"NAME", "Cz", true, "NAME", "Dora", ""},  // soft: the next greater key
      {"NAME", "zz", true, "NAME", "Eve", ""},   // nothing greater: the last record
      {"AMOUNT", "12,5", true, "AMOUNT", "alice", ""},
      {"AMOUNT", "30", true, "AMOUNT", "Carol", ""},
      {"AMOUNT", "31", true, "AMOUNT", "Dora", "Exact match value not found: \"31\""},
      {"CITY", "ro", false, "", "alice", ""},  // no tag and none built: Locate
      {"CITY", "Paris", false, "", "Dora", "Search value not found"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + " " + c.Answer);
    FTable->SetIndexName("");
    FTable->First();
    FUser.Answer = c.Answer;
    FUser.Told.clear();
    FUser.Asked.clear();
    EXPECT_EQ(FTable->FindInField(c.Field), c.Ordered);
    EXPECT_EQ(FTable->IndexName(), c.Order);
    EXPECT_EQ(Name(), c.Found);
    ASSERT_EQ(FUser.Asked.size(), 1u);
    EXPECT_EQ(FUser.Asked[0].substr(0, FUser.Asked[0].find('=')), c.Field);
    EXPECT_EQ(FUser.Told,
              c.Told[0] ? std::vector<std::string>{c.Told} : std::vector<std::string>{});
  }
}

TEST_F(TxbTableFindTest, FindOffersTheCurrentValueAndACancelLeavesTheRecord) {
  FTable->Next();  // alice
  FUser.Ok = false;
  EXPECT_TRUE(FTable->FindInField("NAME"));
  EXPECT_EQ(FUser.Asked, std::vector<std::string>{"NAME=alice"});
  EXPECT_EQ(Name(), "alice");
  FUser.Ok = true;
  FUser.Answer = "";
  EXPECT_TRUE(FTable->FindInField("NAME"));
  EXPECT_EQ(Name(), "alice");
  EXPECT_TRUE(FUser.Told.empty());
  EXPECT_FALSE(FTable->FindInField("NOSUCH"));
  EXPECT_EQ(FUser.Asked.size(), 2u);
}

TEST_F(TxbTableFindTest, SeekKeyNeedsAnOrder) {
  EXPECT_EQ(ErrorOf([&] { FTable->SeekKey("x", false, true); }),
            "No index is assigned for Find operation");
  FTable->SetIndexName("NAME");
  EXPECT_TRUE(FTable->SeekKey("EVE", true, false));
  EXPECT_EQ(Name(), "Eve");
  EXPECT_FALSE(FTable->SeekKey("EV", true, false));  // exact: no partial key
  EXPECT_EQ(Name(), "Eve");                          // not found: the last record
}

TEST_F(TxbTableFindTest, RangeIsSetAskedAboutAndRemovedAgain) {
  FTable->Next();
  FTable->Next();  // Carol
  FUser.Answer = "b";
  FUser.High = "dz";
  EXPECT_TRUE(FTable->RangeByField("NAME"));
  EXPECT_EQ(FUser.Asked, std::vector<std::string>{"\"NAME\" =Carol..Carol C 10"});
  EXPECT_TRUE(FTable->HasRange());
  EXPECT_EQ(Names(), (std::vector<std::string>{"bob", "Carol", "Dora"}));
  FTable->Last();  // Dora, the last in range
  EXPECT_FALSE(FTable->RangeByField("NAME"));
  EXPECT_FALSE(FTable->HasRange());
  EXPECT_EQ(Name(), "Dora");
  EXPECT_EQ(FTable->IndexName(), "NAME");
  EXPECT_EQ(Names().size(), 5u);
  EXPECT_TRUE(FUser.Told.empty());
}

TEST_F(TxbTableFindTest, AnEmptyOrCancelledRangeLeavesAllRecordsAndTheStartRecord) {
  struct TCase {
    bool Ok;
    const char* Low;
    const char* High;
    const char* Told;
  };
  const TCase cases[] = {{true, "x", "y", "Result of filter is empty!"}, {false, "b", "c", ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Low);
    FTable->SetIndexName("");
    FTable->First();
    FTable->Next();
    FTable->Next();
    FTable->Next();  // bob
    FUser.Ok = c.Ok;
    FUser.Answer = c.Low;
    FUser.High = c.High;
    FUser.Told.clear();
    EXPECT_TRUE(FTable->RangeByField("NAME"));
    EXPECT_FALSE(FTable->HasRange());
    EXPECT_EQ(Name(), "bob");
    EXPECT_EQ(FUser.Told,
              c.Told[0] ? std::vector<std::string>{c.Told} : std::vector<std::string>{});
    EXPECT_EQ(Names().size(), 5u);
  }
}

TEST_F(TxbTableFindTest, RangeWithoutATagOrOnAClosedTableDoesNotAsk) {
  EXPECT_FALSE(FTable->RangeByField("CITY"));
  EXPECT_TRUE(FUser.Asked.empty());
  FTable->Close();
  EXPECT_FALSE(FTable->FindInField("NAME"));
  EXPECT_TRUE(FUser.Asked.empty());
}

}  // namespace
}  // namespace orvane
