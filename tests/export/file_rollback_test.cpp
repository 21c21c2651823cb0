// TFileRollback: guarded files go back as they were unless the command commits.

#include "export/file_rollback.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Checks that TFileRollback puts a guarded file back when its scope ends unless Commit was called,
// across four cases that cross whether the file existed with whether the command committed. Each
// case guards the path twice, deletes and rewrites it, then expects the old text, the new text or
// no file, and exactly that many directory entries, so no backup copy is left. A second test makes
// the folder unwritable and expects Guard to throw with the file untouched.
struct TRollbackCase {
  const char* Name;
  bool Commit;
  const char* OldText;   // nullptr: the file did not exist
  const char* Expected;  // nullptr: the file is gone
};

class FileRollbackTest : public ::testing::TestWithParam<TRollbackCase> {};

TEST_P(FileRollbackTest, PutsBackOrKeepsWhatWasWritten) {
  const TRollbackCase& c = GetParam();
  test::TempDir dir;
  const std::string file = dir.File("out.csv");
  if (c.OldText != nullptr) test::WriteFileText(file, c.OldText);
  {
    TFileRollback rollback;
    rollback.Guard(file);
    rollback.Guard(file);  // twice is once
    // Deleting before rewriting means a rollback has to recreate the old file from its copy, not
    // just overwrite it.
    fs::remove(file);
    test::WriteFileText(file, "new");
    if (c.Commit) rollback.Commit();
  }
  if (c.Expected == nullptr)
    EXPECT_FALSE(fs::exists(file));
  else
    EXPECT_EQ(test::ReadFileText(file), c.Expected);
  // No backup is left beside the file in any case.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()),
            c.Expected == nullptr ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileRollbackTest,
    ::testing::Values(TRollbackCase{"NewFileCommitted", true, nullptr, "new"},
                      TRollbackCase{"NewFileRolledBack", false, nullptr, nullptr},
                      TRollbackCase{"ReplacedCommitted", true, "old", "new"},
                      TRollbackCase{"ReplacedRolledBack", false, "old", "old"}),
    [](const ::testing::TestParamInfo<TRollbackCase>& p) { return p.param.Name; });

TEST(FileRollbackErrors, AGuardThatCannotCopyRaisesAndLeavesTheFile) {
  test::TempDir dir;
  const std::string folder = dir.File("locked");
  fs::create_directories(folder);
  const std::string file = folder + "/out.csv";
  test::WriteFileText(file, "old");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // A process can write here despite the permission bits, and then the copy cannot be made to
  // fail.
  if (::access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights over the folder";
  TFileRollback rollback;
  EXPECT_THROW(rollback.Guard(file), std::exception);
  // Write permission comes back so the folder and its file can be removed afterwards.
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(test::ReadFileText(file), "old");
}

}  // namespace
}  // namespace orvane
