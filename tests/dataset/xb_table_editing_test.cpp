#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/xb_table.h"
#include "dataset_fixture.h"
#include "engine/cursor/fox_handler.h"
#include "engine/table/table_builder.h"
#include "support/dbf_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TempDir;

struct TFieldSpec {
  const char* Name;
  char Type;
  int Length;
  int Decimals;
};

class TxbTableEditingTest : public ::testing::Test {
 protected:
  // Builds an empty table of the flavour with the fields (memo file included) and opens it.
  std::unique_ptr<TxbTable> Build(TCreateDbfType type, const std::vector<TFieldSpec>& fields,
                                  const std::string& name = "E.DBF") {
    {
      std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(type, FDir.File(name));
      for (const TFieldSpec& f : fields) build->AddField(f.Name, f.Type, f.Decimals, f.Length);
      build->Build();
    }
    return Reopen(name);
  }

  std::unique_ptr<TxbTable> Reopen(const std::string& name = "E.DBF") {
    auto table = std::make_unique<TxbTable>();
    table->SetDatabaseName(FDir.Path());
    table->SetTableName(name);
    table->Open();
    return table;
  }

  test::EngineSettingsGuard FSettings{1251, 866};
  TempDir FDir;
};

TEST_F(TxbTableEditingTest, EveryTypeIsWrittenAndReadBack) {
  struct TFlavour {
    TCreateDbfType Type;
    std::vector<TFieldSpec> Fields;
  };
  const TFlavour flavours[] = {
      {TCreateDbfType::DbaseIII,
       {{"NAME", 'C', 12, 0},
        {"QTY", 'N', 4, 0},
        {"COUNT", 'N', 7, 0},
        {"PRICE", 'N', 10, 2},
        {"BORN", 'D', 8, 0},
        {"OK", 'L', 1, 0},
        {"NOTE", 'M', 10, 0}}},
      {TCreateDbfType::FoxPro2,
       {{"NAME", 'C', 12, 0},
        {"QTY", 'N', 4, 0},
        {"COUNT", 'N', 7, 0},
        {"PRICE", 'F', 10, 2},
        {"BORN", 'D', 8, 0},
        {"OK", 'L', 1, 0},
        {"NOTE", 'M', 10, 0}}},
      {TCreateDbfType::VFP3,
       {{"NAME", 'C', 12, 0},
        {"QTY", 'N', 4, 0},
        {"COUNT", 'I', 4, 0},
        {"PRICE", 'Y', 8, 4},
        {"BORN", 'D', 8, 0},
        {"OK", 'L', 1, 0},
        {"NOTE", 'M', 4, 0},
        {"STAMP", 'T', 8, 0},
        {"RATE", 'B', 8, 2}}},
  };
  for (const TFlavour& flavour : flavours) {
    SCOPED_TRACE(static_cast<int>(flavour.Type));
    auto table = Build(flavour.Type, flavour.Fields);
    table->Append();
    table->FieldByName("NAME").SetAsString("Жук and Co");
    table->FieldByName("QTY").SetAsInteger(-12);
    table->FieldByName("COUNT").SetAsInteger(123456);
    table->FieldByName("PRICE").SetAsFloat(1234.5);
    table->FieldByName("BORN").SetAsDateTime(45306.0);
    table->FieldByName("OK").SetAsBoolean(true);
    table->FieldByName("NOTE").SetAsString("Длинный текст\r\nline two");
    if (flavour.Type == TCreateDbfType::VFP3) {
      table->FieldByName("STAMP").SetAsDateTime(45306.75);
      table->FieldByName("RATE").SetAsFloat(0.125);
    }
    table->Post();
    EXPECT_EQ(table->RecNo(), 1);
    table->Close();
    table->Open();
    ASSERT_FALSE(table->IsEmpty());
    EXPECT_EQ(table->FieldByName("NAME").AsString(), "Жук and Co");
    EXPECT_EQ(table->FieldByName("QTY").AsInteger(), -12);
    EXPECT_EQ(table->FieldByName("COUNT").AsInteger(), 123456);
    EXPECT_DOUBLE_EQ(table->FieldByName("PRICE").AsFloat(), 1234.5);
    EXPECT_EQ(table->FieldByName("BORN").AsDateTime(), 45306.0);
    EXPECT_TRUE(table->FieldByName("OK").AsBoolean());
    EXPECT_EQ(table->FieldByName("NOTE").AsString(), "Длинный текст\r\nline two");
    if (flavour.Type == TCreateDbfType::VFP3) {
      EXPECT_DOUBLE_EQ(table->FieldByName("STAMP").AsDateTime(), 45306.75);
      EXPECT_DOUBLE_EQ(table->FieldByName("RATE").AsFloat(), 0.125);
    }
    // Clearing writes the empty forms, which read as null again.
    table->Edit();
    table->FieldByName("NAME").Clear();
    table->FieldByName("BORN").Clear();
    table->FieldByName("NOTE").Clear();
    table->Post();
    EXPECT_TRUE(table->FieldByName("NAME").IsNull());
    EXPECT_TRUE(table->FieldByName("BORN").IsNull());
    EXPECT_TRUE(table->FieldByName("NOTE").IsNull());
    table->Close();
  }
}

TEST_F(TxbTableEditingTest, CancelRestoresTheRecordAndKeepsTheFile) {
  auto table = Build(TCreateDbfType::DbaseIII, {{"NAME", 'C', 10, 0}});
  table->Append();
  table->Fields(0).SetAsString("first");
  table->Post();
  const test::Bytes before = test::ReadFileBytes(FDir.File("E.DBF"));
  table->Edit();
  table->Fields(0).SetAsString("changed");
  EXPECT_EQ(table->Fields(0).OldValue(), TValue("first"));
  table->Cancel();
  EXPECT_EQ(table->Fields(0).AsString(), "first");
  EXPECT_EQ(test::ReadFileBytes(FDir.File("E.DBF")), before);
}

TEST_F(TxbTableEditingTest, EditWritesInPlace) {
  auto table = Build(TCreateDbfType::DbaseIII, {{"ID", 'N', 5, 0}});
  for (int i = 1; i <= 3; ++i) {
    table->Append();
    table->Fields(0).SetAsInteger(i);
    table->Post();
  }
  table->First();
  table->Next();
  table->Edit();
  table->Fields(0).SetAsInteger(20);
  table->Post();
  EXPECT_EQ(table->RecNo(), 2);
  EXPECT_EQ(table->RecordCount(), 3);
  EXPECT_EQ(test::AllIds(*table), (std::vector<int64_t>{1, 20, 3}));
}

TEST_F(TxbTableEditingTest, DeleteHidesAndRecallShowsRecords) {
  auto table = Build(TCreateDbfType::DbaseIII, {{"ID", 'N', 5, 0}});
  for (int i = 1; i <= 3; ++i) {
    table->Append();
    table->Fields(0).SetAsInteger(i);
    table->Post();
  }
  table->First();
  table->Next();
  table->Delete();
  EXPECT_EQ(table->Fields(0).AsInteger(), 3);
  EXPECT_EQ(test::AllIds(*table), (std::vector<int64_t>{1, 3}));
  table->Close();
  table->SetUseDeleted(true);
  table->Open();
  EXPECT_EQ(test::AllIds(*table), (std::vector<int64_t>{1, 2, 3}));
  table->First();
  table->Next();
  EXPECT_TRUE(table->IsDeleted());
  table->Recall();
  EXPECT_FALSE(table->IsDeleted());
  table->Close();
  table->SetUseDeleted(false);
  table->Open();
  EXPECT_EQ(test::AllIds(*table), (std::vector<int64_t>{1, 2, 3}));
}

TEST_F(TxbTableEditingTest, ReadOnlyTableRefusesEdits) {
  auto table = Build(TCreateDbfType::DbaseIII, {{"ID", 'N', 5, 0}});
  table->Close();
  table->SetReadOnly(true);
  table->Open();
  EXPECT_EQ(test::ErrorOf([&] { table->Append(); }), kMsgDataSetReadOnly);
}

TEST_F(TxbTableEditingTest, RecordLockedElsewhereRefusesEdit) {
  auto table = Build(TCreateDbfType::DbaseIII, {{"ID", 'N', 5, 0}});
  table->Append();
  table->Fields(0).SetAsInteger(1);
  table->Post();
  // A second handler in this process stands for another program: the locks belong to the
  // open file description, so they conflict within one process too.
  TxbFox other(FDir.File("E.DBF"), true, true);
  other.GoTo(1);
  ASSERT_TRUE(other.LockRecord());
  EXPECT_EQ(test::ErrorOf([&] { table->Edit(); }), kMsgRecordLocked);
  EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
  ASSERT_TRUE(other.Unlock());
  table->Edit();
  EXPECT_FALSE(other.LockRecord());
  table->Cancel();
  EXPECT_TRUE(other.LockRecord());
  ASSERT_TRUE(other.Unlock());
}

}  // namespace
}  // namespace orvane
