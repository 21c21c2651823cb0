// TxbDbf, the record wrapper: its states and their errors, editing, appending, finding, the
// filter, and a record locked by another process.

#include "engine/cursor/dbf_wrapper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cursor_test_util.h"
#include "engine/core/errors.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

// Each test gets its own copy of the people fixture with PEOPLE.CDX, built fresh in a new
// temporary folder by SetUp.
class DbfWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override { FPath = test::MakePeople(FDir.Path()); }

  std::vector<std::string> Names(TxbDbf& table) {
    std::vector<std::string> out;
    // GetRaw returns field 1 padded to its width of 10, so trailing spaces are cut before
    // comparing.
    for (table.First(); !table.Eof(); table.Next()) out.push_back(TrimRight(table.GetRaw(1)));
    return out;
  }
  static std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
  std::string FPath;
};

// The message of the ExbTableError that body raises, "" when it raises none.
template <typename F>
std::string ErrorOf(F body) {
  // Only ExbTableError is turned into its message; any other exception leaves ErrorOf and fails
  // the test.
  try {
    body();
  } catch (const ExbTableError& e) {
    return e.what();
  }
  return "";
}

TEST_F(DbfWrapperTest, HidesDeletedRecordsAndWalksInOrder) {
  TxbDbf table;
  table.Create(FPath, false, true);
  EXPECT_EQ(table.State(), TxbDbfState::Browse);
  // Records 1 and 2 are deleted and hidden, so the cursor opens on record 3.
  EXPECT_EQ(table.RecNo(), 3);
  EXPECT_EQ(Names(table),
            (std::vector<std::string>{"SMITH", "JONES", "SMITHERS", "BROWN", "DAVIS"}));
  EXPECT_EQ(table.OpenIndexes("PEOPLE.CDX", "NAME"), 0);
  EXPECT_EQ(Names(table),
            (std::vector<std::string>{"BROWN", "DAVIS", "JONES", "SMITH", "SMITHERS"}));
  EXPECT_TRUE(table.Find("JON", false, false));
  EXPECT_EQ(table.RecNo(), 4);
  // With the second argument true the partial key JON no longer matches JONES, and the miss leaves
  // the cursor at Eof.
  EXPECT_FALSE(table.Find("JON", true, false));
  EXPECT_TRUE(table.Eof());
  // Only with the third argument also true does a miss leave the cursor on a record instead of at
  // Eof.
  EXPECT_FALSE(table.Find("KAY", true, true));
  EXPECT_EQ(table.RecNo(), 3);  // SMITH, the next greater key
  table.SetUseDeleted(true);
  // Showing deleted records brings back ADAMS, BAKER and CLARK, eight in all.
  EXPECT_EQ(Names(table).size(), 8u);
}

TEST_F(DbfWrapperTest, EditAppendAndPost) {
  TxbDbf table;
  table.Create(FPath, false, true);
  ASSERT_EQ(table.OpenIndexes("PEOPLE.CDX", "NAME"), 0);
  table.GoTo(4);
  table.Edit();
  EXPECT_EQ(table.State(), TxbDbfState::Edit);
  table.SetRaw(1, "ADAMSON");
  table.Next();  // posts first
  EXPECT_EQ(table.State(), TxbDbfState::Browse);
  table.Append();
  EXPECT_EQ(table.State(), TxbDbfState::Insert);
  table.SetRaw(1, "EVANS");
  const std::string memo = "appended";
  table.WriteMemo(4, memo.data(), static_cast<int64_t>(memo.size()));
  table.Post();
  // The count includes the three deleted records: eight plus the appended one.
  EXPECT_EQ(table.RecordCount(), 9);
  // JONES has left the NAME order because its key became ADAMSON.
  EXPECT_EQ(Names(table),
            (std::vector<std::string>{"ADAMSON", "BROWN", "DAVIS", "EVANS", "SMITH", "SMITHERS"}));
  table.GoTo(9);
  std::string read(64, '\0');
  // size goes in as the buffer's capacity and comes back as the memo's length, here 8.
  int64_t size = static_cast<int64_t>(read.size());
  table.ReadMemo(4, read.data(), size);
  EXPECT_EQ(read.substr(0, static_cast<size_t>(size)), "appended");
  // The checker confirms all four tags followed both the edit and the append.
  EXPECT_EQ(test::CheckAllTags(*table.Handler()), "");
}

TEST_F(DbfWrapperTest, StatesGuardTheirOperations) {
  TxbDbf table;
  EXPECT_EQ(ErrorOf([&] { table.First(); }), "A table is not assigned to this object");
  EXPECT_EQ(ErrorOf([&] { (void)table.RecNo(); }), "A table is not assigned to this object");
  table.Create(FPath, false, true);
  // After Create the dataset is in Browse, where field writes are refused until Edit or Append.
  EXPECT_EQ(ErrorOf([&] { table.SetRaw(1, "X"); }), "Dataset not in edit or insert mode");
  EXPECT_EQ(ErrorOf([&] { table.BlankRecord(); }), "Dataset not in edit or insert mode");
  table.Edit();
  EXPECT_EQ(ErrorOf([&] { table.SetFilterText("AGE > 1"); }), "");  // stored only: not filtered
  EXPECT_EQ(ErrorOf([&] { table.SetFiltered(true); }), "Dataset is not in browse mode");
  table.Close();
  EXPECT_FALSE(table.Active());
  TxbDbf readOnly;
  // The third argument false makes the dataset read-only; the second true alone does not, as the
  // locked-record test edits after Create(FPath, true, true).
  readOnly.Create(FPath, true, false);
  EXPECT_EQ(ErrorOf([&] { readOnly.Append(); }), "Cannot modify a read-only dataset");
  EXPECT_EQ(ErrorOf([&] { readOnly.Edit(); }), "Cannot modify a read-only dataset");
}

TEST_F(DbfWrapperTest, FilterThroughTheWrapper) {
  TxbDbf table;
  table.Create(FPath, false, true);
  table.SetFilterText("city = 'bos*'");
  table.SetFilterOptions(kFilterCaseInsensitive);
  EXPECT_EQ(Names(table).size(), 5u);
  table.SetFiltered(true);
  // Records 3 and 7 are in BOSTON; record 1 is too but stays hidden as deleted.
  EXPECT_EQ(Names(table), (std::vector<std::string>{"SMITH", "BROWN"}));
  // Without partial comparison the pattern is plain text.
  table.SetFilterOptions(kFilterCaseInsensitive | kFilterNoPartialCompare);
  // The new options apply while the filter stays on, with no second SetFiltered call.
  EXPECT_EQ(Names(table), (std::vector<std::string>{}));
  table.SetFiltered(false);
  EXPECT_EQ(Names(table).size(), 5u);
}

TEST_F(DbfWrapperTest, EditOfARecordLockedElsewhereFails) {
  // ready carries the child's result once it holds the lock; done tells the child to release it
  // and exit.
  int ready[2];
  int done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    int rc = 0;
    std::unique_ptr<TxbHandler> other;
    try {
      // The child opens its own handler, so the lock on record 4 is held by a different process
      // than the parent's.
      other = std::make_unique<TxbHandler>(FPath, true, true);
      other->GoTo(4);
      rc = other->LockRecord() ? 0 : 3;
    } catch (...) {
      rc = 4;
    }
    char byte = static_cast<char>(rc);
    if (write(ready[1], &byte, 1) != 1) _exit(5);
    if (read(done[0], &byte, 1) != 1) _exit(6);  // holds the lock until the parent is done
    _exit(rc);
  }
  char byte = 1;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  // 0 means the child holds the lock on record 4; 3 and 4 mean locking or opening failed.
  ASSERT_EQ(byte, 0);
  {
    TxbDbf table;
    table.Create(FPath, true, true);
    table.GoTo(4);
    EXPECT_EQ(ErrorOf([&] { table.Edit(); }), "Record is locked by another user");
    EXPECT_EQ(table.State(), TxbDbfState::Browse);
    table.GoTo(3);
    table.Edit();  // another record is free
    EXPECT_EQ(table.State(), TxbDbfState::Edit);
    table.Post();
  }
  EXPECT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  // The child exits with its lock result, so a zero exit also confirms it had locked the record.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace orvane
