// The index file object: the index lock of each lock scheme with its retries, changes seen
// from another open object, renaming, and the blocks an exclusive file writes back later.

#include "engine/index/index_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/index/cdx_index.h"
#include "index_test_util.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::Record;
using test::TDbfLayout;
using test::TempDir;

std::string MakeTable(const TempDir& dir) {
  TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 8, 0}};
  for (const char* name : {"B", "A", "C"}) layout.Records.push_back(Record(layout, {name}));
  test::WriteDbf(dir.File("L.DBF"), layout);
  TxbFoxFile table(dir.File("L.DBF"), false, true);
  TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, true, false, true,
                 dir.File("L.CDX"));
  cdx.CreateTag("NAME", "NAME", 1, 0, false, true, "");
  return dir.File("L.DBF");
}

TEST(TxbIndexFileTest, LockSchemesTakeTheirRegionAndRetryBeforeFailing) {
  TempDir dir;
  TxbFoxFile table(MakeTable(dir), true, true);
  struct TCase {
    uint8_t Scheme;
    int64_t Offset;
    int64_t Length;
  } cases[] = {{0, 0x7FFFFFFD, 1}, {1, 0xEFFFFFFE, 2}, {2, 1000000000, 1}, {3, 0x7FFFFFFD, 1}};
  for (const TCase& row : cases) {
    SCOPED_TRACE(static_cast<int>(row.Scheme));
    TxbCDXFile first(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, true, true,
                     dir.File("L.CDX"));
    TxbCDXFile second(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, true, true,
                      dir.File("L.CDX"));
    first.SetLockScheme(row.Scheme);
    second.SetLockScheme(row.Scheme);
    second.SetLockRetry(3, 1);
    EXPECT_EQ(first.LockOffset(), row.Offset);
    EXPECT_EQ(first.LockLength(), row.Length);
    ASSERT_TRUE(first.Lock());
    EXPECT_EQ(first.File()->LockOffset(), row.Offset);
    try {
      second.Lock();
      ADD_FAILURE() << "locked twice";
    } catch (const ExbTableError& e) {
      EXPECT_STREQ(e.what(), "Error 33 in Lock of L.CDX");
    }
    ASSERT_TRUE(first.Unlock());
    EXPECT_TRUE(second.Lock());
    ASSERT_TRUE(second.Unlock());
  }
  // An exclusively opened file needs no lock.
  TempDir other;
  TxbFoxFile own(MakeTable(other), false, true);
  TxbCDXFile exclusive(&own, TxbIndexKind::CDX, TxbCollation::Machine, false, false, true,
                       other.File("L.CDX"));
  EXPECT_TRUE(exclusive.Lock());
  EXPECT_EQ(exclusive.File()->LockCount(), 0);
}

TEST(TxbIndexFileTest, ChangesThroughAnotherObjectAreSeen) {
  TempDir dir;
  test::TIndexedTable table(MakeTable(dir), true, true);
  TxbCDXFile writer(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, true, true,
                    dir.File("L.CDX"));
  TxbCDXFile reader(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, true, false,
                    dir.File("L.CDX"));
  EXPECT_FALSE(reader.ChangedByOthers());
  table.Attach(&writer);
  table.GoTo(2);
  table.SetRaw(1, "Z");
  table.WriteRecord(2);
  EXPECT_TRUE(reader.ChangedByOthers());
  EXPECT_FALSE(writer.ChangedByOthers());
  // The reader reads the pages anew: the shared file is not cached.
  EXPECT_EQ(test::RecordOrder(*reader.TagByName("NAME")), (std::vector<int32_t>{1, 3, 2}));
}

TEST(TxbIndexFileTest, RenameKeepsTheExtension) {
  TempDir dir;
  TxbFoxFile table(MakeTable(dir), false, true);
  TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, false, true,
                 dir.File("L.CDX"));
  EXPECT_TRUE(cdx.Rename("M.DBF"));
  EXPECT_EQ(cdx.FileName(), "M.CDX");
  EXPECT_TRUE(cdx.FileNameIs(dir.File("m.cdx")));
  EXPECT_TRUE(test::RunCommand("test -e '" + dir.File("M.CDX") + "'") == 0);
  EXPECT_EQ(test::RecordOrder(*cdx.TagByName("NAME")), (std::vector<int32_t>{2, 1, 3}));
}

std::string DiskBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Block(char fill) {
  return std::vector<uint8_t>(512, static_cast<uint8_t>(fill));
}

// An exclusive file keeps written blocks until a flush, a read or write of another size over
// them, or closing; what the file finally holds is what was written last, in every order.
TEST(TxbIndexFileTest, ExclusiveWritesReachTheFileInTheirOrder) {
  TempDir dir;
  const std::string path = dir.File("W.IDX");
  {
    TxbIndexFile file(nullptr);
    file.OpenIndexFileObject(path, true, false, true, ".IDX");
    file.WriteBlock(512, Block('a').data(), 512);
    EXPECT_TRUE(file.HasUnwrittenBlocks());
    EXPECT_EQ(DiskBytes(path), "");
    // A read of another size sees the block (it is written back first).
    std::vector<uint8_t> part(50);
    ASSERT_TRUE(file.ReadBlock(600, part.data(), 50));
    EXPECT_EQ(part, std::vector<uint8_t>(50, 'a'));
    EXPECT_EQ(DiskBytes(path), std::string(512, '\0') + std::string(512, 'a'));
    // A partial write over a held block lands on top of it.
    file.WriteBlock(512, Block('b').data(), 512);
    file.WriteBlock(512 + 10, Block('c').data(), 100);
    EXPECT_EQ(DiskBytes(path).substr(512),
              std::string(10, 'b') + std::string(100, 'c') + std::string(402, 'b'));
    // The cache grows past its first 256 blocks without losing held ones.
    file.WriteBlock(0, Block('d').data(), 512);
    file.WriteBlock(512 * 300, Block('e').data(), 512);
    std::vector<uint8_t> one(512);
    ASSERT_TRUE(file.ReadBlock(0, one.data(), 512));
    EXPECT_EQ(one, Block('d'));
    file.WriteBackBlocks();
    EXPECT_FALSE(file.HasUnwrittenBlocks());
    const std::string disk = DiskBytes(path);
    ASSERT_EQ(disk.size(), 512u * 301);
    EXPECT_EQ(disk.substr(0, 512), std::string(512, 'd'));
    EXPECT_EQ(disk.substr(512 * 300), std::string(512, 'e'));
    // Closing writes back the rest.
    file.WriteBlock(512 * 2, Block('f').data(), 512);
  }
  EXPECT_EQ(DiskBytes(path).substr(1024, 512), std::string(512, 'f'));
  // A shared file is written at once.
  TxbIndexFile shared(nullptr);
  shared.OpenIndexFileObject(path, false, true, true, ".IDX");
  shared.WriteBlock(512 * 3, Block('g').data(), 512);
  EXPECT_FALSE(shared.HasUnwrittenBlocks());
  EXPECT_EQ(DiskBytes(path).substr(1536, 512), std::string(512, 'g'));
}

}  // namespace
}  // namespace orvane
