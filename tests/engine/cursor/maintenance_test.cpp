// Pack, zap, reindex, index creation and the deletion of tags and index files; after each the
// records are as expected and every tag passes the checker.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cursor_test_util.h"
#include "engine/core/errors.h"
#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::CheckAllTags;
using test::WalkForward;

// Collects NAME from kPosFirst to Eof in the active order, so the result depends on the order, the
// deleted-record setting and any range.
std::vector<std::string> Names(TxbHandler& table) {
  std::vector<std::string> out;
  for (table.GoTo(kPosFirst); !table.Eof(); table.Skip(1))
    out.push_back(table.GetDisplayByName("NAME"));
  return out;
}

class MaintenanceTest : public ::testing::Test {
 protected:
  // Builds the people table of the given type, FoxPro2 by default, opens it with the flags used by
  // most tests here, hides deleted records and opens its production index with the four tags.
  std::unique_ptr<TxbFox> Open(TCreateDbfType type = TCreateDbfType::FoxPro2) {
    const std::string path = test::MakePeople(FDir.Path(), type);
    auto table = std::make_unique<TxbFox>(path, false, true);
    table->SetUseDeleted(false);
    EXPECT_EQ(table->OpenProductionIndex(), 0);
    return table;
  }

  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
};

// An exclusive table holds index pages and its header back during a run of writes; Flush puts
// all of it on disk: a copy of the files taken then opens with the same records in every order
// and clean tags, and the header counts every record.
TEST_F(MaintenanceTest, FlushPutsEveryChangeOfAnExclusiveTableOnDisk) {
  auto table = Open();
  // 7919 and 1000 share no factor, so for i from 0 to 399 the names are distinct. For example, i =
  // 1 gives N919 and i = 2 gives N838. Cities run from CITY0 to CITY6 and ages from 0 to 89.
  for (int i = 0; i < 400; ++i)
    test::AppendRow(*table, {"N" + std::to_string((i * 7919) % 1000),
                             "CITY" + std::to_string(i % 7), std::to_string(i % 90), ""});
  // Changing the NAME key of records 3, 50 and 200 moves their entries in the NAME tag. The copy
  // must show these moves too.
  for (int recNo : {3, 50, 200}) {
    table->GoTo(recNo);
    table->SetText(table->FieldNoByName("NAME"), "CHANGED" + std::to_string(recNo));
    table->WriteRecord(recNo);
  }
  table->GoTo(120);
  table->DeleteRecord();
  // The table stays open. Without this call the copied files could lack pages and the header that
  // the exclusive table is still holding.
  table->Flush();
  const std::string copy = FDir.File("copy");
  std::filesystem::create_directory(copy);
  for (const char* name : {"PEOPLE.DBF", "PEOPLE.CDX", "PEOPLE.FPT"})
    std::filesystem::copy_file(FDir.File(name), copy + "/" + name);
  std::ifstream header(copy + "/PEOPLE.DBF", std::ios::binary);
  unsigned char count[8] = {};
  header.read(reinterpret_cast<char*>(count), 8);
  // Bytes 4 to 7 of a DBF header hold the record count as a little-endian 32-bit value. It must
  // equal the live table's count, which includes the 400 appends.
  EXPECT_EQ(count[4] | count[5] << 8 | count[6] << 16 | count[7] << 24, table->RecordCount());
  TxbFox reopened(copy + "/PEOPLE.DBF", true, false);
  reopened.SetUseDeleted(false);
  ASSERT_EQ(reopened.OpenProductionIndex(), 0);
  EXPECT_EQ(CheckAllTags(reopened), "");
  for (const char* tag : {"NAME", "CITY", "AGE", "YOUNG"}) {
    SCOPED_TRACE(tag);
    table->SetOrder(tag, false);
    reopened.SetOrder(tag, false);
    // Every tag of the copy must walk the same records in the same order as the live table.
    EXPECT_EQ(WalkForward(reopened), WalkForward(*table));
  }
}

TEST_F(MaintenanceTest, PackDropsDeletedRecordsAndRebuildsIndexes) {
  auto table = Open();
  table->SetOrder("NAME", false);
  table->Pack();
  // Of the 8 fixture records, 3 are deleted, which leaves 5.
  EXPECT_EQ(table->RecordCount(), 5);
  EXPECT_EQ(table->OrderName(), "NAME");
  EXPECT_EQ(Names(*table),
            (std::vector<std::string>{"BROWN", "DAVIS", "JONES", "SMITH", "SMITHERS"}));
  table->SetOrder("", false);
  // In natural order the survivors, formerly records 3, 4, 6, 7 and 8, are renumbered 1 to 5.
  EXPECT_EQ(Names(*table),
            (std::vector<std::string>{"SMITH", "JONES", "SMITHERS", "BROWN", "DAVIS"}));
  table->GoTo(5);
  // The new record 5, formerly record 8, still reads its memo in field 4, so memo references move
  // with their records.
  EXPECT_EQ(table->ReadMemoBytes(4), "eighth");
  EXPECT_EQ(CheckAllTags(*table), "");
  // The expected file size is the header plus 5 records plus one more byte, the 0x1A end-of-file
  // marker checked below.
  const int64_t end = table->HeaderLength() + 5LL * table->RecordLength();
  const std::string path = table->Path();
  table.reset();
  const test::Bytes bytes = test::ReadFileBytes(path);
  ASSERT_EQ(static_cast<int64_t>(bytes.size()), end + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  // This is the low byte of the header's record count.
  EXPECT_EQ(bytes[4], 5);
  // After the pack no work file is left next to the table.
  EXPECT_FALSE(std::filesystem::exists(path + ".orvane-work"));
  // The packed table and its index open again and agree.
  TxbHandler again(path, false, false);
  ASSERT_EQ(again.OpenProductionIndex(), 0);
  EXPECT_EQ(CheckAllTags(again), "");
}

TEST_F(MaintenanceTest, PackWithoutDeletedRecordsOnlyReportsProgress) {
  test::TempDir dir;
  const std::string path = dir.File("PLAIN.DBF");
  test::MakeTable(path, TCreateDbfType::DbaseIII, {{"NAME", 'C', 8, 0}});
  std::vector<std::string> reports;
  {
    TxbFox table(path, false, true);
    for (const char* name : {"A", "B", "C"}) test::AppendRow(table, {name});
  }
  const test::Bytes before = test::ReadFileBytes(path);
  TxbFox table(path, false, true);
  table.SetProgressReport([&](int phase, int64_t position, int64_t total) {
    reports.push_back(std::to_string(phase) + "," + std::to_string(position) + "," +
                      std::to_string(total));
  });
  table.Pack();
  // There is one report before the pass, one for each of the 3 records carrying its record number,
  // and a closing report. The file stays byte-for-byte the same.
  EXPECT_EQ(reports, (std::vector<std::string>{"-1,11,3", "11,1,0", "11,2,0", "11,3,0", "0,0,0"}));
  EXPECT_EQ(table.RecNo(), 1);
  table.SetProgressReport(nullptr);
  EXPECT_EQ(test::ReadFileBytes(path), before);
}

TEST_F(MaintenanceTest, EncryptedTablesPackToo) {
  auto table = Open();
  table->SetPassword("key");
  table->Pack();
  EXPECT_EQ(table->RecordCount(), 5);
  const std::string path = table->Path();
  table.reset();
  TxbHandler again(path, false, false, "key");
  again.SetUseDeleted(false);
  EXPECT_EQ(Names(again),
            (std::vector<std::string>{"SMITH", "JONES", "SMITHERS", "BROWN", "DAVIS"}));
  ASSERT_EQ(again.OpenProductionIndex(), 0);
  EXPECT_EQ(CheckAllTags(again), "");
}

TEST_F(MaintenanceTest, WholeTableOperationsNeedExclusiveUse) {
  const std::string path = test::MakePeople(FDir.Path());
  // Opened with the first flag true, unlike the fixture. Each whole-table call below throws code 5
  // with its own location, and the table keeps all 8 records.
  TxbHandler table(path, true, true);
  struct Row {
    const char* Name;
    // A pointer to a member function, so each table row can name the call it tests.
    void (TxbHandler::*Run)();
    int Location;
  };
  const Row rows[] = {{"Pack", &TxbHandler::Pack, 2105},
                      {"Zap", &TxbHandler::Zap, 2106},
                      {"Reindex", &TxbHandler::Reindex, 2106}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    try {
      (table.*row.Run)();
      ADD_FAILURE() << "no error";
    } catch (const ExbTableError& e) {
      EXPECT_EQ(std::string(e.what()), "File access denied - " + table.FileName());
      EXPECT_EQ(e.Code(), 5);
      EXPECT_EQ(e.Location(), row.Location);
    }
  }
  // A password change is refused in the same way.
  EXPECT_THROW(table.SetPassword("x"), ExbTableError);
  EXPECT_EQ(table.RecordCount(), 8);
}

TEST_F(MaintenanceTest, ZapEmptiesTableAndBothMemoKinds) {
  struct Row {
    TCreateDbfType Type;
    const char* MemoExt;
    std::vector<uint8_t> MemoHead;
  };
  // After a zap each memo file shrinks to 512 bytes and starts with these four bytes. FPT and DBT
  // tables differ in the bytes they expect.
  const Row rows[] = {{TCreateDbfType::FoxPro2, ".FPT", {0, 0, 0, 8}},
                      {TCreateDbfType::DbaseIII, ".DBT", {1, 0, 0, 0}},
                      {TCreateDbfType::DbaseIV, ".DBT", {1, 0, 0, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.MemoExt);
    test::TempDir dir;
    // dBase IV tables take MDX files only, which come later: that table has no index.
    const std::string path =
        test::MakePeople(dir.Path(), row.Type, row.Type != TCreateDbfType::DbaseIV);
    if (row.Type == TCreateDbfType::DbaseIV) {
      TxbHandler table(path, false, true);
      table.Zap();
      EXPECT_EQ(table.RecordCount(), 0);
    } else {
      TxbHandler table(path, false, true);
      ASSERT_EQ(table.OpenProductionIndex(), 0);
      table.SetOrder("NAME", false);
      table.Zap();
      EXPECT_EQ(table.RecordCount(), 0);
      EXPECT_TRUE(table.Eof());
      // Zap empties the tags but keeps all four of them, and they still pass the checker.
      EXPECT_EQ(table.TagCount(), 4);
      EXPECT_EQ(CheckAllTags(table), "");
      test::AppendRow(table, {"NEW", "TOWN", "1", "memo after zap"});
      // After the zap, the appended row becomes record 1 and its memo is written again from the
      // start of the memo file.
      EXPECT_EQ(WalkForward(table), (std::vector<int>{1}));
      EXPECT_EQ(table.ReadMemoBytes(4), "memo after zap");
      EXPECT_EQ(CheckAllTags(table), "");
      // Zapped again, so that the file checks after the branch see an empty table in both cases.
      table.Zap();
    }
    const std::string memo = std::filesystem::path(path).replace_extension(row.MemoExt).string();
    const test::Bytes memoBytes = test::ReadFileBytes(memo);
    ASSERT_EQ(memoBytes.size(), 512u);
    EXPECT_EQ(std::vector<uint8_t>(memoBytes.begin(), memoBytes.begin() + 4), row.MemoHead);
    const test::Bytes table = test::ReadFileBytes(path);
    EXPECT_EQ(table.back(), 0x1A);
    // The record count's low byte is 0, and the file still ends with the 0x1A marker.
    EXPECT_EQ(table[4], 0);
  }
}

TEST_F(MaintenanceTest, ReindexRepairsAnIndexThatMissedWrites) {
  const std::string path = test::MakePeople(FDir.Path());
  {
    // Written by a program that does not keep the index.
    TxbFoxFile plain(path, false, true);
    // Record 3 was SMITH. Its NAME tag entry still holds SMITH, so the checker below reports a
    // mismatch until Reindex rebuilds the tag.
    plain.GoTo(3);
    plain.SetText(1, "ZULU");
    plain.WriteRecord(3);
  }
  TxbHandler table(path, false, true);
  table.SetUseDeleted(false);
  ASSERT_EQ(table.OpenProductionIndex(), 0);
  EXPECT_NE(CheckAllTags(table), "");
  table.SetOrder("NAME", false);
  table.Reindex();
  EXPECT_EQ(CheckAllTags(table), "");
  EXPECT_EQ(table.OrderName(), "NAME");
  // SMITH is gone and ZULU sorts last. The deleted records stay hidden.
  EXPECT_EQ(Names(table),
            (std::vector<std::string>{"BROWN", "DAVIS", "JONES", "SMITHERS", "ZULU"}));
}

TEST_F(MaintenanceTest, CreateIndexMakesTagsOfEveryKind) {
  auto table = Open();
  int collation = 1;
  EXPECT_EQ(
      table->CreateIndex("people.cdx", "DESCNAME", collation, kIndexDescending, 1, "", "NAME"), 0);
  // Creating an index closes the open index files, so no tag is open after the call.
  EXPECT_EQ(table->TagCount(), 0);  // index files are closed and not reopened
  collation = 0;
  // The name has no extension, and the file is later opened as PEOPLE.CDX. The general ascending
  // kind sets collation to 2.
  table->CreateIndex("PEOPLE", "GENCITY", collation, kIndexGeneralAscending, 1, "", "CITY");
  EXPECT_EQ(collation, 2);
  collation = 1;
  // The IDX tag is named CITIES after its file, not after the tag name passed in. OpenIndexes
  // below finds it by that name.
  table->CreateIndex("CITIES.IDX", "ignored", collation, kIndexAscending, 0, "", "CITY");
  // Takes a space-separated list of files and the order to set. The count is 4 production tags
  // plus DESCNAME and GENCITY plus CITIES, which makes 7.
  ASSERT_EQ(table->OpenIndexes("PEOPLE.CDX CITIES.IDX", "DESCNAME"), 0);
  EXPECT_EQ(table->TagCount(), 7);
  EXPECT_EQ(Names(*table),
            (std::vector<std::string>{"SMITHERS", "SMITH", "JONES", "DAVIS", "BROWN"}));
  table->SetOrder("GENCITY", false);
  EXPECT_EQ(table->OrderCollation(), 2);
  table->SetExactSeek(false);
  EXPECT_TRUE(table->Seek("chicago"));  // GENERAL keys ignore case
  // Record 8 is the CHICAGO record that is not deleted.
  EXPECT_EQ(table->RecNo(), 8);
  // The unique IDX tag keeps the first record of each city: AUSTIN 5, BOSTON 1 and CHICAGO 2
  // are deleted records, so only DENVER 4 and ELPASO 6 are visible.
  table->SetOrder("CITIES", false);
  EXPECT_EQ(WalkForward(*table), (std::vector<int>{4, 6}));
  EXPECT_EQ(CheckAllTags(*table), "");
}

TEST_F(MaintenanceTest, CreateIndexRefusesWhatItCannotMake) {
  auto table = Open();
  int collation = 1;
  try {
    // An empty tag name in a CDX is refused before anything is written. The next call shows the
    // same refusal for an MDX.
    table->CreateIndex("PEOPLE.CDX", "", collation, kIndexAscending, 1, "", "NAME");
    FAIL() << "no error";
  } catch (const ExbTableError& e) {
    EXPECT_STREQ(e.what(), "Tag Field is Empty");
    EXPECT_EQ(e.Code(), 5117);
    EXPECT_EQ(e.Location(), 5114);
  }
  EXPECT_THROW(table->CreateIndex("PEOPLE.MDX", "", collation, kIndexAscending, 1, "", "NAME"),
               ExbTableError);
  // Each file holds plain text, so opening it in any of these formats throws.
  for (const char* name : {"NAMES.NTX", "NAMES.NDX", "NAMES.MDX"}) {
    SCOPED_TRACE(name);
    test::WriteFileText(FDir.File(name), "not an index");
    EXPECT_THROW(table->OpenIndex(name), ExbTableError);
  }
  // An expression ending in "+" cannot be parsed, and this throws the expression error type rather
  // than ExbTableError.
  EXPECT_THROW(table->CreateIndex("PEOPLE.CDX", "BAD", collation, kIndexAscending, 1, "", "NAME +"),
               ExbTableExpression);
}

TEST_F(MaintenanceTest, OpenIndexReportsMissingAndDamagedFiles) {
  auto table = Open();
  try {
    table->OpenIndex("MISSING.IDX");
    FAIL() << "no error";
  } catch (const ExbTableError& e) {
    EXPECT_EQ(std::string(e.what()), "File not found - " + FDir.File("MISSING.IDX"));
    EXPECT_EQ(e.Location(), -7);
  }
  // Every byte is 0xEE, so a two-byte key length reads as 0xEEEE, which is 61166. "JUNK" with no
  // extension is looked up as JUNK.CDX.
  test::Bytes junk(2048, 0xEE);
  test::WriteFileBytes(FDir.File("JUNK.CDX"), junk);
  try {
    table->OpenIndex("JUNK");
    FAIL() << "no error";
  } catch (const ExbTableError& e) {
    EXPECT_EQ(e.Code(), 2112);
    // The path, then what is wrong with the file.
    EXPECT_EQ(std::string(e.what()),
              FDir.File("JUNK.CDX") +
                  ": Index file JUNK.CDX: the tag directory has the key length 61166");
  }
  // PEOPLE is already open: the call returns -1 and the tag count stays at 4.
  EXPECT_EQ(table->OpenIndex("PEOPLE"), -1);  // already open
  EXPECT_EQ(table->TagCount(), 4);
}

TEST_F(MaintenanceTest, DeleteTagAndIndexFile) {
  auto table = Open();
  int collation = 1;
  table->CreateIndex("SOLO.CDX", "ONLY", collation, kIndexAscending, 1, "", "AGE");
  // Opens the 4 production tags plus ONLY, which makes 5, and sets CITY as the order.
  ASSERT_EQ(table->OpenIndexes("PEOPLE SOLO", "CITY"), 0);
  EXPECT_EQ(table->DeleteTag("CITY"), 0);
  // Deleting the current order's tag leaves the table with no order.
  EXPECT_EQ(table->Order(), nullptr);
  EXPECT_EQ(table->DeleteTag("CITY"), 1);
  EXPECT_EQ(table->TagCount(), 4);
  // Deleting ONLY, the last tag of SOLO.CDX, closes that file, and FindIndexFile then gives 0 for
  // it.
  EXPECT_EQ(table->DeleteTag("ONLY"), 0);  // the file's last tag: the file is closed
  EXPECT_EQ(table->FindIndexFile("SOLO.CDX"), 0);
  EXPECT_EQ(CheckAllTags(*table), "");
  // The append must update only the tags still open, and those tags must still pass the checker.
  test::AppendRow(*table, {"EVANS", "FARGO", "44", ""});
  EXPECT_EQ(CheckAllTags(*table), "");

  table->SetOrder("NAME", false);
  // Deleting the production file drops all its tags along with the active order. A second delete,
  // or an empty name, returns 1.
  EXPECT_EQ(table->DeleteIndexFile("PEOPLE.CDX"), 0);
  EXPECT_FALSE(std::filesystem::exists(FDir.File("PEOPLE.CDX")));
  EXPECT_EQ(table->TagCount(), 0);
  EXPECT_EQ(table->Order(), nullptr);
  EXPECT_EQ(table->DeleteIndexFile("PEOPLE.CDX"), 1);
  EXPECT_EQ(table->DeleteIndexFile(""), 1);
  // In natural order the appended EVANS becomes record 9, next to the undeleted records 3, 4, 6, 7
  // and 8.
  EXPECT_EQ(WalkForward(*table), (std::vector<int>{3, 4, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace orvane
