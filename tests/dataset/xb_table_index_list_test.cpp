// The index files of TxbTable: AddIndex, DeleteIndexFile, CloseIndexFiles, the list's change
// event and the index-list file ("._ID") that remembers the list of a table without a
// production index.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/xb_table.h"
#include "dataset_fixture.h"
#include "engine/core/file.h"
#include "engine/cursor/fox_handler.h"
#include "engine/table/table_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::ErrorOf;

class TxbTableIndexListTest : public ::testing::Test {
 protected:
  // T.DBF, dBase III: NAME C8, CODE C4, four records.
  void SetUp() override {
    {
      std::unique_ptr<TxbDbfBuild> build =
          NewDbfBuild(TCreateDbfType::DbaseIII, FDir.File("T.DBF"));
      build->AddField("NAME", 'C', 0, 8);
      build->AddField("CODE", 'C', 0, 4);
      build->Build();
    }
    TxbFox table(FDir.File("T.DBF"), false, true);
    for (const char* row : {"delta   D", "alpha   A", "charlie C", "bravo   B"}) {
      table.BlankRecord();
      table.SetRaw(1, std::string(row).substr(0, 8));
      table.SetRaw(2, std::string(row).substr(8));
      table.AppendRecord();
    }
  }

  std::unique_ptr<TxbTable> Open() {
    auto table = std::make_unique<TxbTable>();
    table->SetDatabaseName(FDir.Path());
    table->SetTableName("T.DBF");
    table->SetExclusive(true);  // the engine builds indexes in exclusive use only
    table->Open();
    return table;
  }

  static std::string Names(TxbTable& table) {
    std::string all;
    for (table.First(); !table.Eof(); table.Next()) all += table.FieldByName("CODE").AsString();
    return all;
  }

  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
};

TEST_F(TxbTableIndexListTest, TheListFileRemembersAddedIndexFiles) {
  auto table = Open();
  EXPECT_FALSE(table->KeepsIndexList() && FileExists(table->IndexListFileName()));
  table->AddIndex("name.ntx", "NAME", 0, true, false, "", "name");
  table->AddIndex("CODE.NTX", "CODE", 0, false, false, "", "CODE");  // descending
  EXPECT_EQ(table->IndexFiles(), (std::vector<std::string>{"NAME.NTX", "CODE.NTX"}));
  EXPECT_EQ(table->IndexListFileName(), FDir.File("T._ID"));
  EXPECT_EQ(test::ReadFileText(FDir.File("T._ID")), "NAME.NTX\r\nCODE.NTX\r\n");
  table->SetIndexName("CODE");
  EXPECT_EQ(Names(*table), "DCBA");
  // A range on a descending tag: the keys between the bounds, given either way round.
  table->SetKeyRange("B", "C");
  EXPECT_EQ(Names(*table), "CB");
  table->SetKeyRange("C", "B");
  EXPECT_EQ(Names(*table), "CB");
  table->CancelKeyRange();
  table->Close();

  // A new dataset opens the files of the list.
  table = Open();
  EXPECT_EQ(table->IndexCount(), 2);
  table->SetIndexName("NAME");
  EXPECT_EQ(Names(*table), "ABCD");
  EXPECT_TRUE(table->DeleteIndexFile("code.ntx"));
  EXPECT_FALSE(FileExists(FDir.File("CODE.NTX")));
  EXPECT_EQ(test::ReadFileText(FDir.File("T._ID")), "NAME.NTX\r\n");
  EXPECT_EQ(table->IndexCount(), 1);
  table->CloseIndexFiles();
  EXPECT_EQ(table->IndexCount(), 0);
  EXPECT_EQ(table->IndexName(), "");
  EXPECT_EQ(Names(*table), "DACB");  // natural order
  table->ChangeIndexFiles({"NAME.NTX"});
  EXPECT_TRUE(table->DeleteIndexFile("NAME.NTX"));
  EXPECT_FALSE(FileExists(FDir.File("T._ID")));  // an empty list leaves no file
}

TEST_F(TxbTableIndexListTest, AddIndexRefusesBadNamesAndDuplicates) {
  auto table = Open();
  table->AddIndex("NAME.NTX", "NAME", 0, true, false, "", "NAME");
  const std::string existing = FDir.File("NAME.NTX");
  struct TCase {
    const char* File;
    const char* Tag;
    const char* Key;
    std::string Error;
  } const cases[] = {
      {".NTX", "X", "CODE", "Missing name for index file"},
      {"CODEX", "X", "CODE", "CODEX - missing extension for index file"},
      {"OTHER.NTX", "NAME", "CODE", "Tag NAME with expression CODE already exists"},
      {"OTHER.NTX", "OTHER", "name", "Tag OTHER with expression NAME already exists"},
      {"NAME.NTX", "NAME2", "CODE", "The index file " + existing + " already exists."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    EXPECT_EQ(ErrorOf([&] { table->AddIndex(c.File, c.Tag, 0, true, false, "", c.Key); }), c.Error);
  }
  EXPECT_EQ(table->IndexCount(), 1);
  EXPECT_EQ(test::ReadFileText(FDir.File("T._ID")), "NAME.NTX\r\n");
}

TEST_F(TxbTableIndexListTest, ListChangesOpenTheFilesAnewOrReportWhatFailed) {
  auto table = Open();
  table->AddIndex("NAME.NTX", "NAME", 0, true, false, "", "NAME");
  table->AddIndex("CODE.NTX", "CODE", 0, true, false, "", "CODE");
  table->ChangeIndexFiles({"NAME.NTX", "CODE.NTX", "NAME.NTX", " "});
  EXPECT_EQ(table->IndexFiles(), (std::vector<std::string>{"NAME.NTX", "CODE.NTX"}));
  EXPECT_EQ(table->IndexCount(), 2);
  EXPECT_EQ(ErrorOf([&] {
              table->ChangeIndexFiles({"NAME.NTX", "GONE.NTX"});
            }),
            std::string(kMsgErrorOpeningIndex) + "Cannot find file " + FDir.File("GONE.NTX"));
  EXPECT_EQ(table->IndexCount(), 0);  // a failure closes every index file
  table->SilentIndexErrors = true;
  table->ChangeIndexFiles({"GONE.NTX"});
  EXPECT_TRUE(table->IndexError());
  EXPECT_EQ(table->IndexErrorText(),
            std::string(kMsgErrorOpeningIndex) + "Cannot find file " + FDir.File("GONE.NTX"));
  table->Close();

  // A list file of more than 128 names fails the open.
  std::string list;
  for (int i = 0; i < 129; ++i) list += "I" + std::to_string(i) + ".NTX\r\n";
  test::WriteFileText(FDir.File("T._ID"), list);
  EXPECT_EQ(ErrorOf([&] { Open(); }),
            std::string(kMsgErrorOpeningIndex) + "Number of indexes must be <= 128.");
}

}  // namespace
}  // namespace orvane
