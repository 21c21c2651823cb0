// Seeks, key ranges and their meeting with filters and master links, run on every index format:
// keys folded as the tag folds them, ranges in raw key bytes, a master naming the leading fields
// of a composite key, and a filter set before or after a range.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/data_source.h"
#include "dataset/xb_table.h"
#include "dataset_fixture.h"
#include "engine/cursor/fox_handler.h"
#include "engine/table/table_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using Texts = std::vector<std::string>;

// One index format: the table type that writes it and the extension of its files. Compound
// formats keep every tag in one file named like the table; single-tag files take the tag's name.
struct TFormat {
  TCreateDbfType Type;
  const char* Table;
  const char* Ext;
  bool Compound;
};

const TFormat kFormats[] = {
    {TCreateDbfType::FoxPro2, "F.DBF", ".CDX", true},
    {TCreateDbfType::FoxPro2, "X.DBF", ".IDX", false},
    {TCreateDbfType::DbaseIV, "M.DBF", ".MDX", true},
    {TCreateDbfType::DbaseIII, "N.DBF", ".NTX", false},
    {TCreateDbfType::DbaseIII, "D.DBF", ".NDX", false},
};

// ID, ITEM, NAME of each record, stored out of key order; the tables are in code page 1251
// ("\xFF\xEA\xEE\xE2" is "yakov" in Cyrillic).
const std::vector<Texts> kItems = {
    {"B2", "bolt", "Smith"},           {"A1", "nut", "jones"},    {"A1", "bolt", "SMITHERS"},
    {"C3", "nail", "Brown"},           {"A1", "washer", "smith"}, {"B2", "nut", "Adams"},
    {"D4", "pin", "\xFF\xEA\xEE\xE2"},
};

class TxbTableRangesTest : public ::testing::Test {
 protected:
  // The table of kItems in the format, with tags UNAME (UPPER(NAME)) and IDITEM (ID+ITEM).
  void Build(const TFormat& format) {
    const std::string path = FDir.File(format.Table);
    {
      std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(format.Type, path);
      build->AddField("ID", 'C', 0, 4);
      build->AddField("ITEM", 'C', 0, 6);
      build->AddField("NAME", 'C', 0, 10);
      build->Build();
    }
    TxbFox table(path, false, true);
    table.SetCodePage(1251);
    for (const Texts& row : kItems) {
      table.BlankRecord();
      for (size_t i = 0; i < row.size(); ++i) table.SetRaw(static_cast<int>(i) + 1, row[i]);
      table.AppendRecord();
    }
    for (const auto& [tag, key] : {std::pair{"UNAME", "UPPER(NAME)"}, {"IDITEM", "ID+ITEM"}}) {
      int collation = 0;
      table.CreateIndex(FDir.File(FileOf(format, tag)), tag, collation, kIndexAscending, 1, "",
                        key);
    }
  }

  static std::string FileOf(const TFormat& format, const std::string& tag) {
    const std::string table = format.Table;
    return (format.Compound ? table.substr(0, table.size() - 4) : tag) + format.Ext;
  }

  std::unique_ptr<TxbTable> Open(const TFormat& format, const std::string& order) {
    auto table = std::make_unique<TxbTable>();
    table->SetDatabaseName(FDir.Path());
    table->SetTableName(format.Table);
    if (format.Compound)
      table->SetIndexFiles({FileOf(format, "UNAME")});
    else
      table->SetIndexFiles({FileOf(format, "UNAME"), FileOf(format, "IDITEM")});
    table->SetIndexName(order);
    table->Open();
    return table;
  }

  static Texts Shown(TxbTable& table, const char* field = "NAME") {
    Texts shown;
    for (table.First(); !table.Eof(); table.Next())
      shown.push_back(table.FieldByName(field).AsString());
    return shown;
  }

  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
};

TEST_F(TxbTableRangesTest, KeysAreFoldedAsTheTagFoldsThem) {
  for (const TFormat& format : kFormats) {
    SCOPED_TRACE(format.Ext);
    Build(format);
    auto table = Open(format, "UNAME");
    EXPECT_TRUE(table->SeekKey("smith", true, false));
    EXPECT_EQ(table->FieldByName("NAME").AsString(), "Smith");
    EXPECT_TRUE(table->SeekKey("smithe", false, false));
    EXPECT_EQ(table->FieldByName("NAME").AsString(), "SMITHERS");
    EXPECT_FALSE(table->SeekKey("smithz", true, false));
    EXPECT_TRUE(table->GotoKey("UNAME", "jones", true));
    EXPECT_EQ(table->FieldByName("NAME").AsString(), "jones");
    EXPECT_TRUE(table->KeyExists("UNAME", table->TagKeyText("UNAME", "adams")));
    table->SetKeyRange("ab", "bs");
    EXPECT_EQ(Shown(*table), (Texts{"Adams", "Brown"}));
    table->CancelKeyRange();
    // The system's case map (1252) folds the table's 1251 letters in the tag: a Unicode upper
    // case of the typed key would not meet the key the tag holds.
    EXPECT_TRUE(table->SeekKey("\u044F\u043A\u043E\u0432", true, false));
    EXPECT_EQ(table->FieldByName("ID").AsString(), "D4");
    EXPECT_TRUE(table->GotoKey("UNAME", "\u044F\u043A", false));
    EXPECT_EQ(table->FieldByName("ID").AsString(), "D4");
  }
}

TEST_F(TxbTableRangesTest, AMasterNamingLeadingKeyFieldsShowsEveryDetailWithThatPrefix) {
  for (const TFormat& format : kFormats) {
    SCOPED_TRACE(format.Ext);
    Build(format);
    const std::string master = std::string("H") + format.Table;
    {
      std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(format.Type, FDir.File(master));
      build->AddField("ID", 'C', 0, 4);
      build->Build();
      TxbFox table(FDir.File(master), false, true);
      for (const char* id : {"A1", "B2", "Z9", "A"}) {
        table.BlankRecord();
        table.SetRaw(1, id);
        table.AppendRecord();
      }
    }
    auto head = std::make_unique<TxbTable>();
    head->SetDatabaseName(FDir.Path());
    head->SetTableName(master);
    head->Open();
    TDataSource headSource(head.get());
    auto detail = std::make_unique<TxbTable>();
    detail->SetDatabaseName(FDir.Path());
    detail->SetTableName(format.Table);
    detail->SetIndexFiles({FileOf(format, "IDITEM")});
    detail->SetIndexName("IDITEM");
    detail->SetMasterSource(&headSource);
    detail->SetMasterFields("ID");
    detail->Open();
    EXPECT_EQ(Shown(*detail, "ITEM"), (Texts{"bolt", "nut", "washer"}));
    head->Next();
    EXPECT_EQ(Shown(*detail, "ITEM"), (Texts{"bolt", "nut"}));
    head->Next();
    EXPECT_EQ(Shown(*detail, "ITEM"), (Texts{}));
    head->Next();  // "A" starts the keys of "A1" but is another ID
    EXPECT_EQ(Shown(*detail, "ITEM"), (Texts{}));
    head->First();
    EXPECT_EQ(Shown(*detail, "ITEM"), (Texts{"bolt", "nut", "washer"}));
    detail->Close();
  }
}

TEST_F(TxbTableRangesTest, AFilterAndAKeyRangeMeetInEitherOrder) {
  using TApply = void (*)(TxbTable&, const std::string&);
  const TApply filterThenRange = [](TxbTable& table, const std::string& filter) {
    table.SetFilterText(filter);
    table.SetFiltered(true);
    table.SetKeyRange("A1", "B3");
  };
  const TApply rangeThenFilter = [](TxbTable& table, const std::string& filter) {
    table.SetKeyRange("A1", "B3");
    table.SetFilterText(filter);
    table.SetFiltered(true);
  };
  for (const TFormat& format : kFormats) {
    for (const auto& apply : {filterThenRange, rangeThenFilter}) {
      SCOPED_TRACE(std::string(format.Ext) + (apply == filterThenRange ? " filter first" : ""));
      Build(format);
      auto table = Open(format, "IDITEM");
      apply(*table, "ITEM = 'nut'");
      EXPECT_EQ(Shown(*table), (Texts{"jones", "Adams"}));
      table->Last();
      EXPECT_EQ(table->FieldByName("NAME").AsString(), "Adams");
      // Records that pass outside the first range show in the next one, and the range still
      // holds when the filter changes.
      table->SetKeyRange("B2", "D5");
      EXPECT_EQ(Shown(*table), (Texts{"Adams"}));
      table->SetFilterText("ITEM <> 'nut'");
      EXPECT_EQ(Shown(*table), (Texts{"Smith", "Brown", "\u044F\u043A\u043E\u0432"}));
      table->SetFiltered(false);
      EXPECT_EQ(Shown(*table, "ID"), (Texts{"B2", "B2", "C3", "D4"}));
      table->CancelKeyRange();
      EXPECT_EQ(Shown(*table).size(), kItems.size());
    }
  }
}

TEST_F(TxbTableRangesTest, RawRangesTakeTheKeyBytesAsTheTagHoldsThem) {
  struct TCase {
    const char* Low;
    const char* High;
    TxbRawRangeOptions Options;
    Texts Expected;
  };
  const TCase cases[] = {
      {"B", "SMITH", {}, {"Brown", "jones", "Smith", "smith"}},
      {"B", "SMITH", {true}, {"Brown", "jones", "Smith", "smith", "SMITHERS"}},
      {"BROWN", "JONES", {}, {"Brown", "jones"}},
      {"\x9F", "\x9F", {true}, {"\u044F\u043A\u043E\u0432"}},  // the 1252 map's upper 'ya'
      {"", "ADAMS", {}, {"Adams"}},
      {"SMITHERS", "", {}, {"SMITHERS", "\u044F\u043A\u043E\u0432"}},
  };
  for (const TFormat& format : kFormats) {
    Build(format);
    auto table = Open(format, "UNAME");
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(format.Ext) + " " + c.Low + ".." + c.High);
      table->SetRawRange(c.Low, c.High, c.Options);
      EXPECT_EQ(Shown(*table), c.Expected);
    }
    table->SetRawRange("", "");
    EXPECT_FALSE(table->HasRange());
    EXPECT_EQ(Shown(*table).size(), kItems.size());
  }
}

}  // namespace
}  // namespace orvane
