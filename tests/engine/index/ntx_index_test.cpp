// Clipper index files: key forms, sizes, the header, zap, the change counter and the view of a
// two-level tree whose interior keys are index entries themselves.

#include "engine/index/ntx_index.h"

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

// A table of `count` records: NAME C(10) "N<i>", AMOUNT N(6,2), BORN D.
void WriteTable(const std::string& path, int count) {
  TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 6, 2}, {"BORN", 'D', 8, 0}};
  for (int i = 1; i <= count; ++i) {
    char name[16];
    char amount[16];
    // Because 37 and 1000 share no factor, (i * 37) % 1000 gives a different name for each record
    // up to 1000, so NAME keys never repeat in these tables.
    std::snprintf(name, sizeof name, "N%04d", (i * 37) % 1000);
    // Amounts cycle through seven values from -3.75 (i % 7 == 0) to 3.75 in steps of 1.25, so
    // several records share each key.
    std::snprintf(amount, sizeof amount, "%.2f", (i % 7 - 3) * 1.25);
    layout.Records.push_back(
        Record(layout,
               {name, amount, i % 5 == 0 ? "" : DBFDate().ToDbfText(EncodeDayNumber(1990, 1, i))}));
  }
  test::WriteDbf(path, layout);
}

TEST(TxbNTXFileTest, NumberKeysCompleteTheDigitsOfNegativeValues) {
  struct TRow {
    double Value;
    const char* Key;
  };
  const TRow rows[] = {
      {-99.99, ",##.##"}, {-1.2, ",,+.*,"},   {-0.5, ",,,.',"}, {0, "000.00"},
      {2.25, "002.25"},   {999.99, "999.99"}, {1000, "******"},
  };
  // Every value is keyed at width 6 with 2 decimals; the ordering loop below stops at i + 1 < 7,
  // so it compares neighbours only up to 999.99 and leaves out the "******" key of 1000.
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Value);
    EXPECT_EQ(NtxNumberKey(row.Value, 6, 2), row.Key);
  }
  // The keys sort as the numbers.
  for (size_t i = 1; i + 1 < std::size(rows); ++i)
    EXPECT_LT(NtxNumberKey(rows[i - 1].Value, 6, 2), NtxNumberKey(rows[i].Value, 6, 2));
  // A day number of 0 is the empty date and keys as eight zeros, so undated records sort before
  // every real date.
  EXPECT_EQ(NtxDateKey(0), "00000000");
  EXPECT_EQ(NtxDateKey(EncodeDayNumber(1997, 12, 12)), "19971212");
  // A longer key leaves room for fewer keys in a page: 10 bytes give 50, 78 bytes give 10.
  EXPECT_EQ(NtxCapacity(10), 50);
  EXPECT_EQ(NtxCapacity(78), 10);
}

TEST(TxbNTXFileTest, HeaderNamesKeySizesFlagsAndExpressions) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 20);
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  {
    TxbNTXFile ntx(&table, true, false, true, dir.File("amounts.ntx"));
    // The name argument is passed over: the tag takes the file's name without its extension,
    // upper-cased, and the fifth and sixth arguments show up as the unique and descending bytes
    // checked below.
    ASSERT_EQ(ntx.CreateTag("ignored", "AMOUNT", 5, 0, true, false, "AMOUNT > 0"), 1);
    EXPECT_EQ(ntx.Tag()->TagName(), "AMOUNTS");
  }
  const test::Bytes h = test::ReadFileBytes(dir.File("amounts.ntx"));
  EXPECT_EQ(GetLE16(&h[0]), 7u);    // with a FOR condition
  EXPECT_EQ(GetLE16(&h[2]), 1u);    // counter
  EXPECT_EQ(GetLE16(&h[12]), 14u);  // item size
  EXPECT_EQ(GetLE16(&h[14]), 6u);   // the field's width
  EXPECT_EQ(GetLE16(&h[16]), 2u);   // and decimals
  EXPECT_EQ(GetLE16(&h[18]), 62u);
  EXPECT_EQ(GetLE16(&h[20]), 31u);
  // The expression is stored NUL-terminated, so building a std::string from its start reads
  // exactly the expression text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[22])), "AMOUNT");
  EXPECT_EQ(h[278], 1);  // unique
  EXPECT_EQ(h[279], 1);  // descending
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[282])), "AMOUNT > 0");
  // An expression of numbers that is no field name takes 18 digits with 4 decimals.
  TxbNTXFile twice(&table, true, false, true, dir.File("TWICE.NTX"));
  twice.CreateTag("TWICE", "AMOUNT * 2", 5, 0, false, true, "");
  EXPECT_EQ(twice.Tag()->KeyLength(), 18);
  EXPECT_EQ(twice.Tag()->KeyDecimals(), 4);
  TxbIndexKeyData key;
  key.SetFloat(-2.5);
  // NormalizeKey turns the float into key text at the tag's width 18 and 4 decimals, which must
  // match what NtxNumberKey gives for the same value.
  twice.Tag()->NormalizeKey(key, true);
  EXPECT_EQ(test::KeyString(key), test::KeyString([] {
              TxbVariant v;
              v.SetRaw(NtxNumberKey(-2.5, 18, 4));
              return v;
            }()));
}

TEST(TxbNTXFileTest, TwoLevelTreeListsEveryKeyOnceIncludingThoseOfTheRoot) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 100);
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  TxbNTXFile ntx(&table, true, false, true, dir.File("NAME.NTX"));
  ntx.CreateTag("NAME", "NAME", 5, 0, false, true, "");
  const test::Bytes bytes = test::ReadFileBytes(dir.File("NAME.NTX"));
  // Bytes 4 to 7 of the header hold the offset of the root page.
  const uint32_t root = GetLE32(&bytes[4]);
  // 100 keys at 50 a page: 34 to a leaf, and the keys between the leaves in the root.
  EXPECT_EQ(GetLE16(&bytes[root]), 2u);
  const std::vector<test::TTagEntry> entries = test::ReadTag(*ntx.Tag());
  ASSERT_EQ(entries.size(), 100u);
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_LE(entries[i - 1].Key, entries[i].Key);
  const TxbTagCheckReport report = CheckTag(*ntx.Tag());
  EXPECT_TRUE(report.Ok()) << report.Problems[0];
  // 100 keys split as 34 + 34 + 30 in three leaves, with 2 separating keys in the root, so the
  // tree has 4 pages and a depth of 2.
  EXPECT_EQ(report.Depth, 2);
  EXPECT_EQ(report.Pages, 4);
  // A key of the root is found and its neighbours in the leaves on either side.
  TxbIndexKeyData search;
  // Entries 0 to 33 fill the first leaf, so entries[34] is the first key of the root; Prior must
  // step down into the left leaf and Next back up and then into the right leaf.
  search.SetText(entries[34].Key);
  search.RecNo = kSearchAnyRecord;
  EXPECT_EQ(ntx.Tag()->Seek(search), entries[34].RecNo);
  EXPECT_EQ(ntx.Tag()->Position(kPosPrior), entries[33].RecNo);
  EXPECT_EQ(ntx.Tag()->Position(kPosNext), entries[34].RecNo);
  EXPECT_EQ(ntx.Tag()->Position(kPosNext), entries[35].RecNo);
}

TEST(TxbNTXFileTest, NumberAndDateTagsSeekTypedText) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 20);
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  TxbNTXFile amounts(&table, true, false, true, dir.File("AMOUNT.NTX"));
  amounts.CreateTag("", "AMOUNT", 5, 0, false, true, "");
  EXPECT_EQ(amounts.Tag()->KeyType(), 'N');
  TxbIndexKeyData search;
  search.SetText("-3.75");  // record 7 is the first of -3.75: (7 % 7 - 3) * 1.25
  search.RecNo = kSearchAnyRecord;
  EXPECT_EQ(amounts.Tag()->Seek(search), 7);
  // -3.75 is the smallest amount, and record 7 comes before 14 among the records that have it, so
  // the tag starts with 7.
  EXPECT_EQ(test::RecordOrder(*amounts.Tag()).front(), 7);
  TxbNTXFile days(&table, true, false, true, dir.File("BORN.NTX"));
  days.CreateTag("", "BORN", 5, 0, false, true, "");
  EXPECT_EQ(days.Tag()->KeyType(), 'D');
  EXPECT_EQ(days.Tag()->KeyLength(), 8);
  // Date tags take the DBF text form; record 3 was given 3 January 1990.
  search.SetText("19900103");
  EXPECT_EQ(days.Tag()->Seek(search), 3);
  // No date ("00000000") comes first: records 5, 10, 15, 20.
  EXPECT_EQ(test::RecordOrder(*days.Tag()).front(), 5);
}

TEST(TxbNTXFileTest, ZappedFileHoldsTheHeaderAndOneEmptyRoot) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 100);
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  TxbNTXFile ntx(&table, true, false, true, dir.File("NAME.NTX"));
  ntx.CreateTag("NAME", "NAME", 5, 0, false, true, "");
  // The counter is set away from its start so the check below shows that Zap resets it to 1.
  ntx.SetChangeCounter(77);
  ntx.Zap();
  const test::Bytes bytes = test::ReadFileBytes(dir.File("NAME.NTX"));
  // 2048 bytes is the 1024-byte header plus one 1024-byte root page, which the header points to
  // and which holds 0 keys.
  ASSERT_EQ(bytes.size(), 2048u);
  EXPECT_EQ(GetLE32(&bytes[4]), 1024u);
  EXPECT_EQ(GetLE16(&bytes[2]), 1u);
  EXPECT_EQ(GetLE16(&bytes[1024]), 0u);
  // The table keeps its 100 records: a walk of the emptied tag finds it out of step.
  EXPECT_EQ(CheckTag(*ntx.Tag(), false).Entries, 0);
  // A positioning call on the emptied tag throws while the table still has records, and it leaves
  // the tag both at BOF and at EOF.
  EXPECT_THROW(ntx.Tag()->Position(kPosFirst), ExbTableError);
  EXPECT_TRUE(ntx.Tag()->AtBof());
  EXPECT_TRUE(ntx.Tag()->AtEof());
  EXPECT_TRUE(CheckTag(*ntx.Tag(), false).Ok());
  // A reindex builds it again.
  ntx.Reindex();
  EXPECT_EQ(test::RecordOrder(*ntx.Tag()).size(), 100u);
}

TEST(TxbNTXFileTest, ChangeCounterWrapsAndTellsOtherWriters) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 10);
  {
    TxbFoxFile table(dir.File("T.DBF"), false, true);
    TxbNTXFile ntx(&table, true, false, true, dir.File("NAME.NTX"));
    ntx.CreateTag("NAME", "NAME", 5, 0, false, true, "");
  }
  // Writes through this table update the attached index, while theirs opens the same file without
  // being attached.
  test::TIndexedTable table(dir.File("T.DBF"), false, true);
  TxbNTXFile ours(&table, false, true, true, dir.File("NAME.NTX"));
  TxbNTXFile theirs(&table, false, true, true, dir.File("NAME.NTX"));
  ASSERT_TRUE(ours.Opened()) << ours.HeaderErrorText();
  table.Attach(&ours);
  // Starting at 0x7FFE, the counter steps to 0x7FFF and then wraps to 1, never 0.
  ours.SetChangeCounter(0x7FFE);
  const uint16_t expected[] = {0x7FFF, 1, 2};
  for (uint16_t counter : expected) {
    table.GoTo(3);
    // Each pass writes a different NAME, so every write changes a key and moves the counter once.
    table.SetRaw(1, "Z" + std::to_string(counter));
    table.WriteRecord(3);
    EXPECT_EQ(ours.ChangeCounter(), counter);
    // The new counter value is already in the file after each write.
    EXPECT_EQ(GetLE16(&test::ReadFileBytes(dir.File("NAME.NTX"))[2]), counter);
  }
  EXPECT_FALSE(ours.ChangedByOthers());
  // Only theirs sees the counter moved by a writer other than itself.
  EXPECT_TRUE(theirs.ChangedByOthers());
  EXPECT_TRUE(CheckTag(*ours.Tag()).Ok());
}

}  // namespace
}  // namespace orvane
