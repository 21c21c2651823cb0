/*
 * Tests the folder history, which counts how often each folder is used in a table kept, with an
 * index file and a memo file, in a service folder. The fixture creates that folder in a temporary
 * directory. Each test builds a TFolderHistory on it, which opens or creates the files, then calls
 * Update, Counter or Pack and inspects the table through Table() and its cursor's tags. Separate
 * scopes show what persists between starts, while missing, altered or unusable files show a start
 * rebuilding the table or switching the history off.
 */
#include "settings/folder_history.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dataset/xb_cursor.h"
#include "engine/core/code_page.h"
#include "engine/index/index_tag.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class FolderHistoryTest : public ::testing::Test {
 protected:
  // The trailing slash is kept because File() appends the file name right after it.
  std::string Service() const { return FDir.Path() + "/service/"; }
  std::string File(const char* ext) const { return Service() + "OrvaneDBF" + ext; }
  void SetUp() override { fs::create_directories(Service()); }

  // The rows of the table in natural order as "DIRECTORY=COUNTER".
  static std::vector<std::string> Rows(TFolderHistory& history) {
    TxbTable& table = history.Table();
    table.Cursor()->SetOrder("", false);
    std::vector<std::string> rows;
    for (table.First(); !table.Eof(); table.Next())
      rows.push_back(table.FieldByName("DIRECTORY").AsString() + "=" +
                     table.FieldByName("COUNTER").AsString());
    return rows;
  }

  static TxbIndexTag* Tag(TFolderHistory& history, const std::string& name) {
    TxbTableCursor& cursor = *history.Table().Cursor();
    // Tag ordinals run from 1 to TagCount; nullptr means no tag has that name.
    for (int n = 1; n <= cursor.TagCount(); ++n)
      if (cursor.TagByOrdinal(n)->TagName() == name) return cursor.TagByOrdinal(n);
    return nullptr;
  }

  TempDir FDir;
  TKeyedTexts FTexts;
};

TEST_F(FolderHistoryTest, FirstStartCreatesTableIndexMemoAndServiceRow) {
  TFolderHistory history(Service(), FTexts);
  ASSERT_TRUE(history.Active()) << history.StartupMessage();
  EXPECT_TRUE(fs::exists(File(".dbf")));
  EXPECT_TRUE(fs::exists(File(".cdx")));
  EXPECT_TRUE(fs::exists(File(".fpt")));
  TxbTable& table = history.Table();
  EXPECT_EQ(table.TableVersion(), 0x30);
  EXPECT_TRUE(table.HasProductionIndex());
  EXPECT_EQ(table.CodePage(), AnsiCodePage());
  EXPECT_EQ(table.FieldTypeByName("DIRECTORY"), 'C');
  EXPECT_EQ(table.FieldLengthByName("DIRECTORY"), 64);
  EXPECT_EQ(table.FieldTypeByName("COUNTER"), 'N');
  EXPECT_EQ(table.FieldLengthByName("COUNTER"), 6);
  EXPECT_EQ(table.FieldLengthByName("FLAG"), 2);
  EXPECT_EQ(table.FieldTypeByName("DIRECTORY2"), 'M');
  // Directory keys are lower-cased, the counter tag is descending and FLAG is ascending.
  ASSERT_NE(Tag(history, "DIRECTORY"), nullptr);
  EXPECT_EQ(Tag(history, "DIRECTORY")->KeyExpr(), "LOWER(DIRECTORY)");
  ASSERT_NE(Tag(history, "COUNTER"), nullptr);
  EXPECT_FALSE(Tag(history, "COUNTER")->Ascending());
  ASSERT_NE(Tag(history, "FLAG"), nullptr);
  EXPECT_TRUE(Tag(history, "FLAG")->Ascending());
  // After a first start the service folder itself is the only row, with a count of 1.
  const std::string service = TFolderHistory::RecordedFolder(Service());
  EXPECT_EQ(Rows(history), std::vector<std::string>{service + "=1"});
}

TEST_F(FolderHistoryTest, CountsUsesAndKeepsThemAcrossStarts) {
  {
    TFolderHistory history(Service(), FTexts);
    // Case and a final slash do not matter: /Data/Tables/ gives 1, the same folder right after
    // stays at 1, /other gives 1, and /data/tables again gives 2.
    history.Update("/Data/Tables/");
    history.Update("/data/tables");  // the folder recorded last: not counted again
    history.Update("/other");
    history.Update("/data/tables");
    EXPECT_EQ(history.Counter("/data/tables"), 2);
    EXPECT_EQ(history.Counter("/other"), 1);
    EXPECT_EQ(history.Counter("/never"), 0);
  }
  TFolderHistory again(Service(), FTexts);
  ASSERT_TRUE(again.Active());
  // A new instance reads the counts back from disk, whatever case the folder is given in.
  EXPECT_EQ(again.Counter("/DATA/TABLES"), 2);
  EXPECT_EQ(Rows(again).size(), 3u);  // the service folder is not added twice
}

// The index keys hold the folder in the table's code page, lowered by LOWER(): a folder with
// letters beyond ASCII is found again like any other.
TEST_F(FolderHistoryTest, FoldersWithAccentedLettersAreCountedToo) {
  test::EngineSettingsGuard settings(1252, 850);
  TFolderHistory history(Service(), FTexts);
  ASSERT_TRUE(history.Active()) << history.StartupMessage();
  history.Update("/data/\xC3\x9C" "berweisungen");  // "/data/Überweisungen"
  history.Update("/other");
  history.Update("/data/\xC3\x9C" "berweisungen");
  EXPECT_EQ(history.Counter("/data/\xC3\x9C" "berweisungen"), 2);
  EXPECT_EQ(Rows(history).size(), 3u);  // the service folder, the two folders
}

TEST_F(FolderHistoryTest, RecordedFolderIsLowerCaseShortAndWithoutFinalSlash) {
  EXPECT_EQ(TFolderHistory::RecordedFolder("/Home/A/"), "/home/a");
  EXPECT_EQ(TFolderHistory::RecordedFolder("/"), "/");
  // The root keeps its slash, and 81 characters are cut to the 64 of the DIRECTORY field.
  EXPECT_EQ(TFolderHistory::RecordedFolder("/" + std::string(80, 'X')).size(), 64u);
}

TEST_F(FolderHistoryTest, TableWithoutIndexOrMemoIsMadeAnew) {
  for (const char* missing : {".cdx", ".fpt"}) {
    SCOPED_TRACE(missing);
    {
      TFolderHistory history(Service(), FTexts);
      history.Update("/some/folder");
    }
    // With the index or memo file gone, the next start builds all three files anew without a
    // message; the earlier row is lost and only the service row remains.
    fs::remove(File(missing));
    TFolderHistory history(Service(), FTexts);
    ASSERT_TRUE(history.Active()) << history.StartupMessage();
    EXPECT_TRUE(history.StartupMessage().empty());
    EXPECT_TRUE(fs::exists(File(".cdx")));
    EXPECT_TRUE(fs::exists(File(".fpt")));
    EXPECT_EQ(history.Counter("/some/folder"), 0);
    EXPECT_EQ(Rows(history).size(), 1u);
  }
}

TEST_F(FolderHistoryTest, AscendingCounterTagIsMadeDescending) {
  {
    TFolderHistory history(Service(), FTexts);
    TxbTableCursor& cursor = *history.Table().Cursor();
    ASSERT_EQ(cursor.DeleteTag("COUNTER"), 0);
    int collation = 1;
    // An ascending COUNTER tag replaces the descending one; the next start must make it descending
    // again and keep DIRECTORY.
    cursor.CreateIndex(File(".cdx"), "COUNTER", collation, kIndexAscending, 1, "", "COUNTER");
  }
  TFolderHistory history(Service(), FTexts);
  ASSERT_TRUE(history.Active()) << history.StartupMessage();
  ASSERT_NE(Tag(history, "COUNTER"), nullptr);
  EXPECT_FALSE(Tag(history, "COUNTER")->Ascending());
  EXPECT_NE(Tag(history, "DIRECTORY"), nullptr);
}

TEST_F(FolderHistoryTest, EmptyHistoryTakesOverAnEarlierOne) {
  const std::string earlier = FDir.Path() + "/earlier";
  fs::create_directories(earlier);
  {
    TFolderHistory old(earlier, FTexts);
    old.Update("/projects/a");
    old.Update("/projects/b");
    old.Update("/projects/a");
  }
  // The missing folder is passed over, and since this history is empty it takes over the earlier
  // rows: the earlier service row, a with 2, b with 1, then this service folder.
  TFolderHistory history(Service(), FTexts, {FDir.Path() + "/missing", earlier});
  ASSERT_TRUE(history.Active());
  EXPECT_EQ(history.Counter("/projects/a"), 2);
  EXPECT_EQ(history.Counter("/projects/b"), 1);
  EXPECT_EQ(Rows(history).size(), 4u);  // earlier service folder, a, b, this service folder
}

TEST_F(FolderHistoryTest, PackDropsDeletedRows) {
  TFolderHistory history(Service(), FTexts);
  history.Update("/x");
  history.Update("/y");
  TxbTable& table = history.Table();
  // SeekTag gives the record number for the key, above 0 when the key is found.
  ASSERT_GT(table.Cursor()->SeekTag("DIRECTORY", "/x"), 0);
  table.SetRecNo(table.Cursor()->SeekTag("DIRECTORY", "/x"));
  table.Delete();
  history.Pack();
  ASSERT_TRUE(history.Active());
  // Pack removes the deleted /x row, leaving the service folder and /y.
  EXPECT_EQ(history.Table().RecordCount(), 2);
  EXPECT_EQ(history.Counter("/x"), 0);
  EXPECT_EQ(history.Counter("/y"), 1);
}

TEST_F(FolderHistoryTest, FailuresSwitchTheHistoryOffWithAMessage) {
  test::WriteFileText(FDir.File("not-a-folder"), "x");
  // A plain file where the service folder should be makes the start fail; rfind at position 0
  // checks that the message begins with the given text.
  TFolderHistory history(FDir.File("not-a-folder"), FTexts);
  EXPECT_FALSE(history.Active());
  EXPECT_EQ(history.StartupMessage().rfind("Unable to create History File:\r", 0), 0u)
      << history.StartupMessage();
  history.Update("/x");  // nothing happens
  EXPECT_EQ(history.Counter("/x"), 0);
}

}  // namespace
}  // namespace orvane
