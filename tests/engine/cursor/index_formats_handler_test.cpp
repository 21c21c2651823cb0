// The table handler with Clipper (.NTX), dBase III (.NDX) and dBase IV (.MDX) index files:
// creating, opening, ordering and seeking, keeping them current through record writes,
// reindex, pack, deleting tags and files, and a password change; a dBase IV table gets its
// production MDX.

#include <gtest/gtest.h>

#include <filesystem>

#include "cursor_test_util.h"
#include "engine/core/errors.h"
#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::CheckAllTags;

// Walks whatever order is active from kPosFirst until Eof and collects the NAME display values, so
// the list shows both the active tag's key order and the deleted-record setting.
std::vector<std::string> Names(TxbHandler& table) {
  std::vector<std::string> out;
  for (table.GoTo(kPosFirst); !table.Eof(); table.Skip(1))
    out.push_back(table.GetDisplayByName("NAME"));
  return out;
}

// The test parameter is an index file extension, ".NTX", ".NDX" or ".MDX". It is added to "NAMES"
// to give the file that each test creates and opens.
class IndexFormatsHandlerTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The people table without indexes, the tag NAMES (on NAME) created in NAMES<ext> and opened
  // as the order.
  std::unique_ptr<TxbFox> OpenWithNames(const std::string& password = std::string()) {
    FPath = test::MakePeople(FDir.Path(), TCreateDbfType::DbaseIII, false);
    {
      TxbFox table(FPath, false, true);
      int collation = 0;
      EXPECT_EQ(table.CreateIndex(IndexName(), "NAMES", collation, kIndexAscending, 1, "", "NAME"),
                0);
      // Expected to be 0 after the call, as it was before, for every format in the parameter list.
      EXPECT_EQ(collation, 0);
      // With a password, the index is opened before SetPassword so that the change happens while
      // the tag is open. The reopened table must then read both the table and the tag with that
      // password.
      if (!password.empty()) {
        EXPECT_EQ(table.OpenIndex(IndexName()), 0);
        table.SetPassword(password);
      }
    }
    auto table = std::make_unique<TxbFox>(FPath, false, true, password);
    table->SetUseDeleted(false);
    EXPECT_EQ(table->OpenIndex(IndexName()), 0);
    // Opening the same file a second time gives -1 and does not add a second copy of the tag.
    EXPECT_EQ(table->OpenIndex(IndexName()), -1);
    table->SetOrder("NAMES", false);
    return table;
  }

  // For example, ".NDX" gives "NAMES.NDX".
  std::string IndexName() const { return std::string("NAMES") + GetParam(); }

  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
  std::string FPath;
};

TEST_P(IndexFormatsHandlerTest, OrdersSeeksAndKeepsTheIndexThroughWrites) {
  auto table = OpenWithNames();
  ASSERT_EQ(table->TagCount(), 1);
  EXPECT_EQ(Names(*table),
            (std::vector<std::string>{"BROWN", "DAVIS", "JONES", "SMITH", "SMITHERS"}));
  // A non-exact seek matches "SMI" as a prefix and lands on SMITH. The exact seek below needs the
  // whole key and fails.
  table->SetExactSeek(false);
  EXPECT_TRUE(table->Seek("SMI"));
  EXPECT_EQ(table->GetDisplayByName("NAME"), "SMITH");
  table->SetExactSeek(true);
  EXPECT_FALSE(table->Seek("SMI"));
  // An append and a key change go to their places.
  test::AppendRow(*table, {"ALLEN", "AUSTIN", "44", ""});
  // Record 4 is JONES and field 1 is NAME. Renaming it to ZED moves its key from the middle of the
  // tag to the end.
  table->GoTo(4);
  table->SetText(1, "ZED");
  table->WriteRecord(4);
  EXPECT_EQ(Names(*table),
            (std::vector<std::string>{"ALLEN", "BROWN", "DAVIS", "SMITH", "SMITHERS", "ZED"}));
  EXPECT_EQ(CheckAllTags(*table), "");
  table->Reindex();
  EXPECT_EQ(table->OrderName(), "NAMES");
  EXPECT_EQ(CheckAllTags(*table), "");
  table->Pack();
  // The fixture has 8 records, 3 of them deleted, and the append above makes 9. Pack drops the 3
  // deleted ones and leaves 6.
  EXPECT_EQ(table->RecordCount(), 6);
  EXPECT_EQ(Names(*table),
            (std::vector<std::string>{"ALLEN", "BROWN", "DAVIS", "SMITH", "SMITHERS", "ZED"}));
  EXPECT_EQ(CheckAllTags(*table), "");
  // DeleteIndexFile closes the tag and removes the file from disk, which the next line checks.
  EXPECT_EQ(table->DeleteIndexFile(IndexName()), 0);
  EXPECT_FALSE(std::filesystem::exists(FDir.File(IndexName())));
}

TEST_P(IndexFormatsHandlerTest, PasswordChangeKeepsTheIndexReadable) {
  auto table = OpenWithNames("secret");
  EXPECT_TRUE(table->Encrypted());
  EXPECT_EQ(Names(*table),
            (std::vector<std::string>{"BROWN", "DAVIS", "JONES", "SMITH", "SMITHERS"}));
  EXPECT_EQ(CheckAllTags(*table), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, IndexFormatsHandlerTest,
                         ::testing::Values(".NTX", ".NDX", ".MDX"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           // Skips the leading dot, so ".NTX" gives the test name suffix "NTX".
                           // gtest test names may not contain '.'.
                           return std::string(param.param + 1);
                         });

TEST(IndexFormatsHandlerMdxTest, TagsJoinTheFileAndLeaveIt) {
  test::EngineSettingsGuard settings{1252, 437};
  test::TempDir dir;
  const std::string path = test::MakePeople(dir.Path(), TCreateDbfType::DbaseIII, false);
  {
    TxbFox table(path, false, true);
    int collation = 0;
    // Both tags go into the one file PEOPLE.MDX, which takes its name from the table, and that
    // sets the table's production flag.
    table.CreateIndex("PEOPLE.MDX", "NAME", collation, kIndexAscending, 1, "", "NAME");
    table.CreateIndex("PEOPLE.MDX", "OLD", collation, kIndexDescending, 0, "AGE > 30", "AGE");
    EXPECT_TRUE(table.ProductionFlag());
  }
  TxbFox table(path, false, true);
  // The production MDX is found from the table itself, with no file name given, and it holds both
  // tags.
  ASSERT_EQ(table.OpenProductionIndex(), 0);
  ASSERT_EQ(table.TagCount(), 2);
  table.SetOrder("OLD", false);
  table.SetUseDeleted(false);
  // Ages above 30 from the highest down, deleted records hidden.
  EXPECT_EQ(Names(table), (std::vector<std::string>{"SMITHERS", "JONES", "SMITH", "DAVIS"}));
  EXPECT_EQ(CheckAllTags(table), "");
  EXPECT_EQ(table.DeleteTag("OLD"), 0);
  // Deleting a tag that is no longer there returns 1 and leaves the tag count unchanged.
  EXPECT_EQ(table.DeleteTag("OLD"), 1);
  EXPECT_EQ(table.TagCount(), 1);
  EXPECT_EQ(table.DeleteTag("NAME"), 0);
  // Deleting the file's last tag leaves the table with no tags.
  EXPECT_EQ(table.TagCount(), 0);
}

TEST(IndexFormatsHandlerMdxTest, DbaseIvTablesTakeTheirIndexesInAnMdx) {
  test::EngineSettingsGuard settings{1252, 437};
  test::TempDir dir;
  const std::string path = test::MakePeople(dir.Path(), TCreateDbfType::DbaseIV, false);
  {
    TxbFox table(path, false, true);
    // Collation 2 is asked for but is reset to 0. Although the name asks for a CDX, the tag goes
    // into PEOPLE.MDX, and no CDX file is made.
    int collation = 2;
    table.CreateIndex("PEOPLE.CDX", "CITY", collation, kIndexAscending, 1, "", "CITY+NAME");
    EXPECT_EQ(collation, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("PEOPLE.MDX")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("PEOPLE.CDX")));
  }
  TxbFox table(path, false, false);
  EXPECT_TRUE(table.ProductionFlag());
  ASSERT_EQ(table.OpenProductionIndex(), 0);
  table.SetOrder("CITY", false);
  table.SetUseDeleted(false);
  // Order of CITY+NAME: BOSTON BROWN, BOSTON SMITH, CHICAGO DAVIS, DENVER JONES, ELPASO SMITHERS.
  EXPECT_EQ(Names(table),
            (std::vector<std::string>{"BROWN", "SMITH", "DAVIS", "JONES", "SMITHERS"}));
  EXPECT_EQ(CheckAllTags(table), "");
}

}  // namespace
}  // namespace orvane
