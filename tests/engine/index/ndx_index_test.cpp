// dBase III index files: item sizes and capacities by key type, the header read back, no date
// after every date, zap and reindex, and the FOR expression that NDX files do not have.

#include "engine/index/ndx_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/index/tag_checker.h"
#include "index_test_util.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::Record;
using test::TDbfLayout;
using test::TempDir;

// NAME C(10), CODE C(9), AMOUNT N(8,2), BORN D; records 3, 6, 9 ... have no date.
void WriteTable(const std::string& path, int count) {
  TDbfLayout layout;
  layout.Fields = {
      {"NAME", 'C', 10, 0}, {"CODE", 'C', 9, 0}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8, 0}};
  for (int i = 1; i <= count; ++i) {
    char amount[16];
    std::snprintf(amount, sizeof amount, "%.2f", 100.0 - i * 3.5);
    layout.Records.push_back(
        Record(layout, {"N" + std::to_string(i % 13), "C" + std::to_string(i), amount,
                        i % 3 == 0 ? "" : DBFDate().ToDbfText(EncodeDayNumber(2001, 12, 31) - i)}));
  }
  test::WriteDbf(path, layout);
}

TEST(TxbNDXFileTest, ItemSizeAndCapacityFollowTheKey) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 40);
  struct TRow {
    const char* File;
    const char* Key;
    char Type;
    int KeyLength;  // as the header says
    int ItemSize;
    int Capacity;
  };
  const TRow rows[] = {
      {"NAME", "NAME", 'C', 10, 20, 25},
      {"CODE", "CODE", 'C', 9, 20, 25},
      {"AMOUNT", "AMOUNT", 'N', 8, 20, 25},
      {"BORN", "BORN", 'D', 8, 16, 31},
  };
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.File);
    const std::string path = dir.File(std::string(row.File) + ".NDX");
    {
      TxbNDXFile ndx(&table, true, false, true, path);
      ndx.CreateTag(row.File, row.Key, 4, 0, false, true, "");
    }
    const test::Bytes h = test::ReadFileBytes(path);
    EXPECT_EQ(GetLE16(&h[12]), row.KeyLength);
    EXPECT_EQ(GetLE16(&h[14]), row.Capacity);
    EXPECT_EQ(GetLE16(&h[16]), row.Type == 'C' ? 0 : 1);
    EXPECT_EQ(GetLE16(&h[18]), row.ItemSize);
    EXPECT_EQ(GetLE32(&h[4]) * 512, h.size());  // next free block
    // Read back from the header.
    TxbNDXFile ndx(&table, false, false, false, path);
    ASSERT_TRUE(ndx.Opened()) << ndx.HeaderErrorText();
    TxbNDXTag& tag = *ndx.Tag();
    EXPECT_EQ(tag.KeyType(), row.Type);
    EXPECT_EQ(tag.KeyLength(), row.KeyLength);
    EXPECT_EQ(tag.ItemSize(), row.ItemSize);
    EXPECT_EQ(tag.Capacity(), row.Capacity);
    const TxbTagCheckReport report = CheckTag(tag);
    EXPECT_TRUE(report.Ok()) << report.Problems[0];
    EXPECT_EQ(report.Depth, 2);  // 40 keys at 25 or 31 a page
  }
}

TEST(TxbNDXFileTest, NoDateSortsAfterEveryDate) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 12);
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  TxbNDXFile ndx(&table, true, false, true, dir.File("BORN.NDX"));
  ndx.CreateTag("BORN", "BORN", 4, 0, false, true, "");
  // Dates fall with the record number; records 3, 6, 9 and 12 have none.
  EXPECT_EQ(test::RecordOrder(*ndx.Tag()),
            (std::vector<int32_t>{11, 10, 8, 7, 5, 4, 2, 1, 3, 6, 9, 12}));
  TxbIndexKeyData search;
  search.SetText("");
  search.RecNo = kSearchAnyRecord;
  EXPECT_EQ(ndx.Tag()->Seek(search), 3);
}

TEST(TxbNDXFileTest, ZappedFileIsTheHeaderAndOneEmptyRoot) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 100);
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  TxbNDXFile ndx(&table, true, false, true, dir.File("NAME.NDX"));
  ndx.CreateTag("NAME", "NAME", 4, 0, false, true, "");
  ndx.Zap();
  const test::Bytes bytes = test::ReadFileBytes(dir.File("NAME.NDX"));
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(GetLE32(&bytes[0]), 1u);
  EXPECT_EQ(GetLE32(&bytes[4]), 2u);
  // The table keeps its 100 records: a walk of the emptied tag finds it out of step.
  EXPECT_EQ(CheckTag(*ndx.Tag(), false).Entries, 0);
  EXPECT_THROW(ndx.Tag()->Position(kPosFirst), ExbTableError);
  EXPECT_TRUE(ndx.Tag()->AtEof());
  ndx.Reindex();
  EXPECT_EQ(test::RecordOrder(*ndx.Tag()).size(), 100u);
  EXPECT_EQ(GetLE32(&test::ReadFileBytes(dir.File("NAME.NDX"))[0]) > 1, true);
  EXPECT_TRUE(CheckTag(*ndx.Tag()).Ok());
}

TEST(TxbNDXFileTest, ForExpressionAndDescendingHaveNoEffect) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 30);
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  TxbNDXFile ndx(&table, true, false, true, dir.File("AMOUNT.NDX"));
  ndx.CreateTag("AMOUNT", "AMOUNT", 4, 0, false, false, "AMOUNT > 50");
  EXPECT_FALSE(ndx.Tag()->HasFor());
  EXPECT_FALSE(ndx.Tag()->Descending());
  std::vector<int32_t> expected;
  for (int32_t r = 30; r >= 1; --r) expected.push_back(r);  // amounts fall with the record
  EXPECT_EQ(test::RecordOrder(*ndx.Tag()), expected);
}

// dBase III's own files store numeric keys in items of 16 bytes; a reindex keeps that.
TEST(TxbNDXFileTest, ReindexKeepsTheLayoutOfDbaseFiles) {
  const std::string corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  TempDir dir;
  test::WriteFileBytes(dir.File("NUM.DBF"), test::ReadFileBytes(corpus + "/dbd-xbase/ndx-num.dbf"));
  test::WriteFileBytes(dir.File("NUM.NDX"), test::ReadFileBytes(corpus + "/dbd-xbase/ndx-num.ndx"));
  TxbFoxFile table(dir.File("NUM.DBF"), false, true);
  TxbNDXFile ndx(&table, false, false, true, dir.File("NUM.NDX"));
  ASSERT_TRUE(ndx.Opened()) << ndx.HeaderErrorText();
  const std::vector<int32_t> before = test::RecordOrder(*ndx.Tag());
  ndx.Reindex();
  const test::Bytes h = test::ReadFileBytes(dir.File("NUM.NDX"));
  EXPECT_EQ(GetLE16(&h[14]), 31u);
  EXPECT_EQ(GetLE16(&h[18]), 16u);
  EXPECT_EQ(test::RecordOrder(*ndx.Tag()), before);
  EXPECT_TRUE(CheckTag(*ndx.Tag()).Ok());
}

}  // namespace
}  // namespace orvane
