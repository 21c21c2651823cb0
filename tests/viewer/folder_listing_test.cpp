/*
 * Checks how the viewer lists a folder for its tree: subfolders first, then files of the known
 * table kinds, then files matching the second table extension setting, which SecondDbfExtension
 * parses into a mode and an extension. Further tests cover which names count as known or xBase
 * files under each setting, loading the extension exclusion list, naming tree roots for drive
 * folders, and finding an existing folder whatever the case of the name asked for.
 */
#include "viewer/folder_listing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TempDir;
using test::WriteFileText;

// Renders each entry as its kind number, a colon and its name, so one string shows both order and
// kind; the tests read 0 for folders, 7 for known files and 8 for second-extension files.
std::string Listing(const std::string& folder, const std::string& ext2,
                    std::vector<std::string> exclusions = {}) {
  TListingOptions options;
  options.Ext2 = SecondDbfExtension(ext2);
  options.Exclusions = std::move(exclusions);
  std::string text;
  for (const TListedEntry& e : ListFolder(folder, options))
    text += std::to_string(static_cast<int>(e.Kind)) + ":" + e.Name + " ";
  return text;
}

// Each test gets a fresh temporary folder; Touch writes a one-byte file into it.
class FolderListingTest : public ::testing::Test {
 protected:
  void Touch(const std::string& name) { WriteFileText(FDir.File(name), "x"); }
  TempDir FDir;
};

TEST_F(FolderListingTest, ListsFoldersThenKnownGroupsThenSecondExtension) {
  std::filesystem::create_directories(FDir.File("zeta"));
  std::filesystem::create_directories(FDir.File("Alpha"));
  std::filesystem::create_directories(FDir.File(".hidden"));
  for (const char* name : {"b.dbf", "A.DBF", "x.xml", "c.csv", "B.HTML", "A.HTM", "t.tab", "d.cds",
                           "notes.txt", "q.dbt", "noext"})
    Touch(name);
  // With "~~~" no second extension applies: the hidden folder, notes.txt, q.dbt and noext are left
  // out, and known files sort by extension and then by name without regard to case, so A.DBF
  // precedes b.dbf. A trailing slash on the folder gives the same list.
  EXPECT_EQ(Listing(FDir.Path(), "~~~"),
            "0:Alpha 0:zeta 7:d.cds 7:c.csv 7:A.DBF 7:b.dbf 7:A.HTM 7:B.HTML 7:t.tab 7:x.xml ");
  EXPECT_EQ(Listing(FDir.Path() + "/", ".txt"),
            "0:Alpha 0:zeta 7:d.cds 7:c.csv 7:A.DBF 7:b.dbf 7:A.HTM 7:B.HTML 7:t.tab 7:x.xml "
            "8:notes.txt ");
}

TEST_F(FolderListingTest, AllFilesModeSortsByExtensionAndSkipsEngineIndexesAndExclusions) {
  for (const char* name :
       {"a.dbf", "b.txt", "c.xg0", "d.yg1", "e.toolong", "f", "g.ntx", "h.cdx", "i.ab"})
    Touch(name);
  // In "*.*" mode a.dbf is listed twice, once as a known file and once among all files, which sort
  // by extension: ab, cdx, dbf, ntx, txt. c.xg0, d.yg1, e.toolong and f are not listed. Exclusions
  // match without case and drop only the all-files entries, leaving 7:a.dbf.
  EXPECT_EQ(Listing(FDir.Path(), "*.*"), "7:a.dbf 8:i.ab 8:h.cdx 8:a.dbf 8:g.ntx 8:b.txt ");
  EXPECT_EQ(Listing(FDir.Path(), "*.*", {".CDX", ".DBF"}), "7:a.dbf 8:i.ab 8:g.ntx 8:b.txt ");
}

TEST_F(FolderListingTest, UnreadableFolderListsNothing) {
  EXPECT_EQ(Listing(FDir.File("missing"), "*.*"), "");
}

TEST(SecondDbfExtensionTest, Rule) {
  struct TCase {
    const char* Setting;
    TExt2Mode Mode;
    const char* Ext;
    bool Rewrite;
    const char* Rewritten;
  };
  // Points are removed from the setting and the rest upper-cased; Rewrite is set only when the
  // setting held points, with Rewritten giving the text without them, so "dbx" needs none while
  // ".dbx" and "d.b.x" give "DBX".
  const TCase cases[] = {
      {"~~~", TExt2Mode::None, "", false, ""},
      {"", TExt2Mode::None, "", false, ""},
      {"*.*", TExt2Mode::AllFiles, "", false, ""},
      {"dbx", TExt2Mode::Single, ".DBX", false, ""},
      {".dbx", TExt2Mode::Single, ".DBX", true, "DBX"},
      {"d.b.x", TExt2Mode::Single, ".DBX", true, "DBX"},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Setting);
    TSecondExt ext = SecondDbfExtension(row.Setting);
    EXPECT_EQ(ext.Mode, row.Mode);
    EXPECT_EQ(ext.Ext, row.Ext);
    EXPECT_EQ(ext.Rewrite, row.Rewrite);
    EXPECT_EQ(ext.Rewritten, row.Rewritten);
  }
}

TEST(KnownFileTest, DroppedFilesAndEngineTables) {
  TSecondExt none = SecondDbfExtension("~~~");
  TSecondExt dbx = SecondDbfExtension("DBX");
  TSecondExt all = SecondDbfExtension("*.*");
  struct TCase {
    const char* Name;
    bool KnownNone, KnownDbx, XBaseNone, XBaseDbx, XBaseAll;
  };
  // A file's extension comes from its own name, not from a point in a folder name ("/d.x/noext").
  // .DB and .html are known but not xBase; .dbx counts only as the second extension or under
  // "*.*"; under "*.*" every row is xBase except .xls.
  const TCase cases[] = {
      {"/d/a.dbf", true, true, true, true, true},
      {"/d/a.DB", true, true, false, false, false},
      {"/d/a.html", true, true, false, false, false},
      {"/d/a.dbx", false, true, false, true, true},
      {"/d/a.txt", false, false, false, false, true},
      {"/d/a.xls", false, false, false, false, false},
      {"/d.x/noext", false, false, false, false, true},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(IsKnownFile(row.Name, none), row.KnownNone);
    EXPECT_EQ(IsKnownFile(row.Name, dbx), row.KnownDbx);
    EXPECT_TRUE(IsKnownFile(row.Name, all));
    EXPECT_EQ(IsXBaseFile(row.Name, none), row.XBaseNone);
    EXPECT_EQ(IsXBaseFile(row.Name, dbx), row.XBaseDbx);
    EXPECT_EQ(IsXBaseFile(row.Name, all), row.XBaseAll);
  }
}

TEST(ExtensionListTest, KeepsPointLinesUpperCasedAndSorted) {
  TempDir dir;
  // Lines without a leading point are dropped, CR and trailing spaces cut, and the rest
  // upper-cased and sorted.
  WriteFileText(dir.File("OrvaneDBF.ext"), ".txt\r\nnot an extension\n\n.Bak\n.DBF \n");
  EXPECT_EQ(LoadExtensionList(dir.File("OrvaneDBF.ext")),
            (std::vector<std::string>{".BAK", ".DBF", ".TXT"}));
  EXPECT_TRUE(LoadExtensionList(dir.File("missing.ext")).empty());
}

TEST(RootNodeTest, DriveRootsAreNamedByTheirWholePath) {
  const std::vector<std::string> drives = {"/", "/home/ann", "/media/usb"};
  struct TCase {
    const char* Folder;
    const char* Path;
    const char* Name;
  };
  // A folder equal to a drive root, with or without its trailing slash, gets an empty Path and the
  // whole root as Name; any other folder splits into its parent with a trailing slash and its last
  // component.
  const TCase cases[] = {
      {"/", "", "/"},
      {"/home/ann/", "", "/home/ann"},
      {"/home/ann/data", "/home/ann/", "data"},
      {"/media/usb", "", "/media/usb"},
      {"/srv", "/", "srv"},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Folder);
    TRootNode root = RootNodeFor(row.Folder, drives);
    EXPECT_EQ(root.Path, row.Path);
    EXPECT_EQ(root.Name, row.Name);
  }
  // The real drive list starts with the file system root.
  std::vector<std::string> actual = DriveRoots();
  ASSERT_FALSE(actual.empty());
  EXPECT_EQ(actual[0], "/");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// The folder history keeps folders in lower case; they are found again whatever their case.
TEST(ExistingFolderAnyCaseTest, MatchesEachComponentWithoutCase) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() + "/Data/Sales 2024");
  std::filesystem::create_directories(dir.Path() + "/data2");
  // A path whose last component does not exist, or an empty path, gives an empty result.
  struct {
    std::string Asked;
    std::string Found;
  } rows[] = {
      {dir.Path() + "/Data/Sales 2024", dir.Path() + "/Data/Sales 2024"},
      {dir.Path() + "/data/sales 2024", dir.Path() + "/Data/Sales 2024"},
      {dir.Path() + "/DATA2", dir.Path() + "/data2"},
      {dir.Path() + "/data/sales 2025", ""},
      {"", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Asked);
    EXPECT_EQ(ExistingFolderAnyCase(row.Asked), row.Found);
  }
}

}  // namespace
}  // namespace orvane
