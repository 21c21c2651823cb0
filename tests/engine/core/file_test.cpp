/*
 * Exercises TxbFile against real files in a temporary folder. It covers reads and writes at
 * offsets, error codes and locations, name resolution, region and whole-file locks, share modes,
 * truncation, renaming, creation and the TxbFileColl registry of open files. Objects are built as
 * (path, shared, read-write). Errors carry Windows-style codes plus a location naming the failing
 * operation: Open 1107, CreateNew 1108, WriteAt 1102, Rename 1106, Truncate 1109. Behaviour across
 * processes is checked with RunInChild, whose lambda returns 0 for success or the code it saw.
 */
#include "engine/core/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/errors.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::RunInChild;
using test::TempDir;

// Runs `op` and returns the code and location of the ExbTableError it raises.
template <typename Op>
std::pair<int, int> ErrorOf(Op op, std::string* message = nullptr) {
  // Returns {0, 0} when op raises nothing, so a comparison with any expected code fails instead of
  // passing. Other exception types propagate.
  try {
    op();
  } catch (const ExbTableError& e) {
    if (message) *message = e.what();
    return {e.Code(), e.Location()};
  }
  return {0, 0};
}

class TxbFileTest : public ::testing::Test {
 protected:
  std::string MakeFile(const std::string& name, const std::string& text) {
    // FDir.File builds the path inside the fixture's temporary folder.
    std::string path = FDir.File(name);
    test::WriteFileText(path, text);
    return path;
  }
  TempDir FDir;
};

TEST_F(TxbFileTest, ShortReadReturnsWhatIsThereAndLeavesCode221) {
  TxbFile f(MakeFile("ten.bin", "0123456789"), true, false);
  f.Open();
  char buf[32] = {};
  // A read past the end is no error: it returns the 10 bytes present and records 221 in LastError.
  EXPECT_EQ(f.ReadAt(0, buf, 32), 10);
  EXPECT_EQ(f.LastError(), 221);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  // A complete read resets LastError to 0, and Position becomes offset plus bytes read, 2 + 3 = 5.
  EXPECT_EQ(f.ReadAt(2, buf, 3), 3);
  EXPECT_EQ(f.LastError(), 0);
  EXPECT_EQ(f.Position(), 5);
}

// A FIFO would block the open (or the first read) forever; a device or a folder would be read
// as data. Only regular files are opened or created over.
TEST_F(TxbFileTest, AnythingButARegularFileIsRefused) {
  const std::string fifo = FDir.File("pipe.dbf");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const std::string folder = FDir.File("folder.dbf");
  std::filesystem::create_directory(folder);
  // Each non-regular path is tried read-only and read-write. Each try must give 5 at 1107 and
  // leave the object closed, and CreateNew over the path must also give 5.
  for (const std::string& path : {fifo, folder, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    for (bool readWrite : {false, true}) {
      TxbFile f(path, true, readWrite);
      std::string message;
      EXPECT_EQ(ErrorOf([&] { f.Open(); }, &message), std::make_pair(5, 1107));
      EXPECT_EQ(message, "File access denied - " + path);
      EXPECT_TRUE(f.Closed());
    }
    TxbFile created(path, false, true);
    EXPECT_EQ(ErrorOf([&] { created.CreateNew(); }).first, 5);
  }
}

TEST_F(TxbFileTest, ReadOnlyModeRefusesReadWriteOpenEvenForRoot) {
  std::string path = MakeFile("ro.dbf", "x");
  chmod(path.c_str(), 0444);
  TxbFile f(path, true, true);
  std::string message;
  // The 0444 file refuses a read-write open with 5 at 1107, while a read-only open works. A write
  // through that read-only object then fails at 1102.
  EXPECT_EQ(ErrorOf([&] { f.Open(); }, &message), std::make_pair(5, 1107));
  EXPECT_EQ(message, "File access denied - " + path);
  EXPECT_TRUE(f.Closed());
  TxbFile reader(path, true, false);
  reader.Open();
  EXPECT_FALSE(reader.Closed());
  EXPECT_EQ(ErrorOf([&] { reader.WriteAt(0, "y", 1); }), std::make_pair(5, 1102));
}

TEST_F(TxbFileTest, BadPathsGiveTheWindowsCodes) {
  std::string message;
  TxbFile missing(FDir.File("none.dbf"), true, false);
  // A missing file gives 2 and a missing folder on the way gives 3. The folder itself gives 5, and
  // a path running through a plain file counts as a missing folder, 3.
  EXPECT_EQ(ErrorOf([&] { missing.Open(); }, &message), std::make_pair(2, 1107));
  EXPECT_EQ(message, "File not found - " + FDir.File("none.dbf"));
  TxbFile noFolder(FDir.File("nodir/none.dbf"), true, false);
  EXPECT_EQ(ErrorOf([&] { noFolder.Open(); }), std::make_pair(3, 1107));
  TxbFile folder(FDir.Path(), true, false);
  EXPECT_EQ(ErrorOf([&] { folder.Open(); }), std::make_pair(5, 1107));
  TxbFile throughFile(MakeFile("plain", "x") + "/inner.dbf", true, false);
  EXPECT_EQ(ErrorOf([&] { throughFile.Open(); }), std::make_pair(3, 1107));
  TxbFile createInMissing(FDir.File("nodir/new.dbf"), false, true);
  EXPECT_EQ(ErrorOf([&] { createInMissing.CreateNew(); }), std::make_pair(3, 1108));
}

TEST_F(TxbFileTest, NamesAreExpandedKeepTheirCaseAndAreFoundWithoutCase) {
  std::string path = MakeFile("Table.Dbf", "abc");
  std::string cwd = std::filesystem::current_path();
  // The relative name is resolved at construction: the working directory is restored before Open,
  // yet the file is still found. TABLE.DBF matches Table.Dbf without case, and FileName and Path
  // report the spelling on disk.
  ASSERT_EQ(chdir(FDir.Path().c_str()), 0);
  TxbFile f("TABLE.DBF", true, false);
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_EQ(f.FileName(), path);
  EXPECT_EQ(f.Path(), path);
  EXPECT_TRUE(f.Existed());
  f.Open();
  EXPECT_EQ(f.GetFileSize(), 3);
  // Dot and dot-dot segments are collapsed even though sub does not exist.
  TxbFile dotted(FDir.Path() + "/./sub/../table.dbf", true, false);
  EXPECT_EQ(dotted.Path(), path);
}

TEST_F(TxbFileTest, CompanionNamesFollowTheTableCase) {
  std::string lower = MakeFile("people.dbf", "");
  std::string upper = MakeFile("PEOPLE2.DBF", "");
  MakeFile("Mixed.Fpt", "");
  // A missing companion takes the case of the table's extension. An existing one, Mixed.Fpt, is
  // found with its own case even when asked for in upper case.
  EXPECT_EQ(CompanionFileName(lower, ".FPT"), FDir.File("people.fpt"));
  EXPECT_EQ(CompanionFileName(upper, ".cdx"), FDir.File("PEOPLE2.CDX"));
  EXPECT_EQ(CompanionFileName(FDir.File("MIXED.DBF"), ".FPT"), FDir.File("Mixed.Fpt"));
}

TEST_F(TxbFileTest, NestedRegionLockNeedsMatchingUnlocks) {
  std::string path = MakeFile("lock.dbf", "0123456789");
  TxbFile f(path, true, true);
  f.Open();
  ASSERT_TRUE(f.LockRegion(5, 1));
  ASSERT_TRUE(f.LockRegion(5, 1));
  // A different region on the same object fails with 33 while the first is held, and does not add
  // to the depth of 2.
  EXPECT_FALSE(f.LockRegion(6, 1));
  EXPECT_EQ(f.LastError(), 33);
  EXPECT_EQ(f.LockCount(), 2);
  auto otherLocks = [&] {
    return RunInChild([&] {
      TxbFile other(path, true, true);
      other.Open();
      bool ok = other.LockRegion(5, 1);
      return ok ? 0 : other.LastError();
    });
  };
  // The child opens its own handle, so 33 shows this process's OS lock. The lock stays until the
  // second Unlock brings the depth to 0.
  EXPECT_EQ(otherLocks(), 33);
  ASSERT_TRUE(f.Unlock());
  EXPECT_EQ(otherLocks(), 33) << "one unlock of two must keep the OS lock";
  ASSERT_TRUE(f.Unlock());
  EXPECT_EQ(otherLocks(), 0);
  EXPECT_TRUE(f.Unlock()) << "unlock at depth 0 is a no-op";
}

TEST_F(TxbFileTest, CloseReleasesANestedLockAtOnce) {
  std::string path = MakeFile("lock.dbf", "0123456789");
  TxbFile f(path, true, true);
  f.Open();
  // Three nested locks are taken, and the single Close below drops the depth to 0 and frees the
  // region for the child.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.LockRegion(0x7FFFFFFE, 1));
  f.Close();
  EXPECT_EQ(f.LockCount(), 0);
  int rc = RunInChild([&] {
    TxbFile other(path, true, true);
    other.Open();
    return other.LockRegion(0x7FFFFFFE, 1) ? 0 : other.LastError();
  });
  EXPECT_EQ(rc, 0);
}

TEST_F(TxbFileTest, LocksOfSecondObjectInSameProcessConflict) {
  std::string path = MakeFile("lock.dbf", "0123456789");
  TxbFile a(path, true, true), b(path, true, false);
  a.Open();
  b.Open();
  // Two objects in one process conflict on the same region as two processes would, while b can
  // still lock the next offset. Read-only b may take locks at all.
  ASSERT_TRUE(a.LockRegion(1000000001, 1));
  EXPECT_FALSE(b.LockRegion(1000000001, 1));
  EXPECT_EQ(b.LastError(), 33);
  EXPECT_TRUE(b.LockRegion(1000000002, 1));
}

TEST_F(TxbFileTest, ShareModesConflictAcrossProcesses) {
  std::string path = MakeFile("share.dbf", "x");
  auto openInChild = [&](bool shared) {
    return RunInChild([&] {
      TxbFile other(path, shared, true);
      try {
        other.Open();
      } catch (const ExbTableError& e) {
        return e.Code() == 32 && e.Location() == 1107 ? 32 : 1;
      }
      return 0;
    });
  };
  {
    TxbFile exclusive(path, false, true);
    exclusive.Open();
    // While this process holds the file exclusively, a shared open in another process fails with
    // 32 at 1107.
    EXPECT_EQ(openInChild(true), 32);
  }
  {
    TxbFile shared(path, true, true);
    shared.Open();
    EXPECT_EQ(openInChild(true), 0);
    // Shared handles allow other shared opens but refuse an exclusive one.
    EXPECT_EQ(openInChild(false), 32);
  }
  // Once both scopes have destroyed their objects, an exclusive open succeeds.
  EXPECT_EQ(openInChild(false), 0);
}

TEST_F(TxbFileTest, ExclusiveFileLocksWithoutOsAndTruncates) {
  std::string path = MakeFile("ex.dbf", "0123456789");
  TxbFile f(path, false, true);
  f.Open();
  // Under exclusive use LockRegion succeeds without any OS lock, even for a second region, and
  // truncation needs no lock.
  EXPECT_TRUE(f.LockRegion(3, 1));
  EXPECT_TRUE(f.LockRegion(4, 1)) << "exclusive use needs no region bookkeeping";
  EXPECT_TRUE(f.CanTruncate());
  f.Truncate(4);
  EXPECT_EQ(f.GetFileSize(), 4);
}

TEST_F(TxbFileTest, SharedFileTruncatesOnlyUnderWholeFileLock) {
  std::string path = MakeFile("sh.dbf", "0123456789");
  TxbFile f(path, true, true);
  f.Open();
  // A shared file refuses Truncate with 5 at 1109 until LockWholeFile is held. A region lock over
  // all ten bytes does not count.
  EXPECT_EQ(ErrorOf([&] { f.Truncate(5); }), std::make_pair(5, 1109));
  ASSERT_TRUE(f.LockRegion(0, 10));
  EXPECT_FALSE(f.CanTruncate());
  ASSERT_TRUE(f.Unlock());
  ASSERT_TRUE(f.LockWholeFile());
  f.Truncate(5);
  EXPECT_EQ(f.GetFileSize(), 5);
  ASSERT_TRUE(f.Unlock());
  TxbFile reader(path, true, false);
  reader.Open();
  ASSERT_TRUE(reader.LockWholeFile());
  // A read-only object still may not truncate, even holding the whole-file lock.
  EXPECT_EQ(ErrorOf([&] { reader.Truncate(1); }), std::make_pair(5, 1109));
}

TEST_F(TxbFileTest, RenameReopensUnderTheNewNameAndRefusesToReplace) {
  std::string path = MakeFile("old.dbf", "abc");
  MakeFile("taken.dbf", "zzz");
  TxbFile f(path, false, true);
  f.Open();
  // Rename moves the file on disk and keeps the object open under the new name.
  EXPECT_TRUE(f.Rename(FDir.File("new.dbf")));
  EXPECT_FALSE(f.Closed());
  EXPECT_EQ(f.FileName(), FDir.File("new.dbf"));
  EXPECT_FALSE(FileExists(path));
  // An existing target gives 183 at 1106 and is left untouched, and the object is reopened under
  // its current name so reads still work.
  EXPECT_EQ(ErrorOf([&] { f.Rename(FDir.File("taken.dbf")); }), std::make_pair(183, 1106));
  EXPECT_FALSE(f.Closed()) << "a failed rename reopens the file under its old name";
  char buf[3];
  EXPECT_EQ(f.ReadAt(0, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(test::ReadFileText(FDir.File("taken.dbf")), "zzz");
}

TEST_F(TxbFileTest, CreateNewEmptiesAndOpensWithOwnModes) {
  std::string path = MakeFile("c.dbf", "old contents");
  TxbFile f(path, true, true);
  f.CreateNew();
  EXPECT_FALSE(f.Closed());
  EXPECT_EQ(f.GetFileSize(), 0);
  // Writing at offset 4 of an empty file extends it to 6 bytes and marks the object dirty until
  // Flush.
  f.WriteAt(4, "xy", 2);
  EXPECT_TRUE(f.Dirty());
  EXPECT_EQ(f.GetFileSize(), 6);
  f.Flush();
  EXPECT_FALSE(f.Dirty());
  // Another process keeps the file open exclusively: CreateNew must not empty it.
  std::string held = MakeFile("held.dbf", "keep");
  TxbFile holder(held, false, true);
  holder.Open();
  int rc = RunInChild([&] {
    TxbFile other(held, true, true);
    try {
      other.CreateNew();
    } catch (const ExbTableError& e) {
      return e.Code() == 32 && e.Location() == 1108 ? 32 : 1;
    }
    return 0;
  });
  // The child's CreateNew gets 32 at 1108, and the four bytes survive.
  EXPECT_EQ(rc, 32);
  EXPECT_EQ(test::ReadFileText(held), "keep");
}

TEST_F(TxbFileTest, RegistryListsOpenFilesAndShutdownReleasesThem) {
  std::string path = MakeFile("r.dbf", "x");
  // Counts are compared with this starting value because Instance returns one registry shared by
  // the whole process.
  int before = TxbFileColl::Instance().Count();
  {
    TxbFile f(path, true, true);
    f.Open();
    EXPECT_EQ(TxbFileColl::Instance().Count(), before + 1);
  }
  // Destroying the open object takes it off the registry.
  EXPECT_EQ(TxbFileColl::Instance().Count(), before);
  int rc = RunInChild([&] {
    auto* leaked = new TxbFile(path, true, true);  // deliberately never freed
    leaked->Open();
    if (!leaked->LockRegion(7, 1)) return 2;
    // Shutdown closes every registered file, so even an object that is never deleted reports
    // Closed.
    TxbFileColl::Instance().Shutdown();
    return leaked->Closed() ? 0 : 3;
  });
  EXPECT_EQ(rc, 0);
  TxbFile f(path, true, true);
  f.Open();
  // The region the child locked is free again for this process.
  EXPECT_TRUE(f.LockRegion(7, 1));
}

}  // namespace
}  // namespace orvane
