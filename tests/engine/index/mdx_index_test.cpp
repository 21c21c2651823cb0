// dBase IV multiple index files: packed-decimal keys, sizes, the file header and its tag table
// (name order, replacing and deleting tags, the limit of 47 tags), the production flag, no
// date after every date, FOR and descending tags, rename.

#include "engine/index/mdx_index.h"

#include <gtest/gtest.h>

#include <cmath>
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

using test::Bytes;
using test::Record;
using test::TDbfLayout;
using test::TempDir;

// NAME C(10), AMOUNT N(9,2), BORN D; records 4, 8 ... have no date.
void WriteTable(const std::string& path, int count) {
  // Record i has NAME "M" + i % 11 and AMOUNT (i % 9 - 4) * 12.5 with two decimals. BORN is the
  // day of 1999-06-01 plus i, left blank when i % 4 is 0. For example, i = 4 gives "M4", 0.00 and
  // no date, and i = 9 gives "M9" and -50.00.
  TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 9, 2}, {"BORN", 'D', 8, 0}};
  for (int i = 1; i <= count; ++i) {
    char amount[16];
    std::snprintf(amount, sizeof amount, "%.2f", (i % 9 - 4) * 12.5);
    layout.Records.push_back(
        Record(layout, {"M" + std::to_string(i % 11), amount,
                        i % 4 == 0 ? "" : DBFDate().ToDbfText(EncodeDayNumber(1999, 6, 1) + i)}));
  }
  test::WriteDbf(path, layout);
}

// Reads the NUL-terminated name 4 bytes into slot `slot`, the slots being 32 bytes each from
// offset 512.
std::string SlotName(const Bytes& h, int slot) {
  return std::string(reinterpret_cast<const char*>(&h[static_cast<size_t>(512 + 32 * slot + 4)]));
}

TEST(TxbMDXFileTest, NumbersArePackedDecimalsOfFifteenDigits) {
  // Each row holds a value, the leading bytes of its key and the value read back. Values beyond
  // fifteen digits are cut: 1e20 reads back as fifteen nines and 1/3 as fifteen threes.
  struct TRow {
    double Value;
    std::vector<uint8_t> Key;  // the first bytes; the rest are zero
    double Back;
  };
  const TRow rows[] = {
      {0, {52, 1}, 0},
      {123.45, {55, 25, 0x12, 0x34, 0x50}, 123.45},
      {-1, {53, 137, 0x10}, -1},
      {0.001, {50, 9, 0x10}, 0.001},
      {1e20, {67, 65, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x90}, 999999999999999},
      {1.0 / 3, {52, 65, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x30}, 0.333333333333333},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Value);
    uint8_t key[kMdxNumberLength];
    MdxNumberKey(row.Value, key);
    std::vector<uint8_t> expected = row.Key;
    expected.resize(kMdxNumberLength, 0);
    EXPECT_EQ(std::vector<uint8_t>(key, key + kMdxNumberLength), expected);
    EXPECT_EQ(MdxNumberValue(key), row.Back);
  }
  // dBase counts digit positions by the field (byte 1 = 41 for 10 in an N(10) field); the
  // digits decide the value.
  const uint8_t dbase[kMdxNumberLength] = {0x36, 0x29, 0x10};
  EXPECT_EQ(MdxNumberValue(dbase), 10);
}

TEST(TxbMDXFileTest, NewFileIsTwoKilobytesAndTakesTagsInNameOrder) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 30);
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  {
    // The file is created here and closes at the end of the block, so the bytes read afterwards
    // hold both tags. Before any tag it is 2048 bytes, and the word at offset 32 times 512 equals
    // the file size, as asserted again below.
    TxbMDXFile mdx(&table, true, false, true, dir.File("T.MDX"));
    ASSERT_TRUE(mdx.Opened()) << mdx.HeaderErrorText();
    const Bytes empty = test::ReadFileBytes(dir.File("T.MDX"));
    ASSERT_EQ(empty.size(), 2048u);
    EXPECT_EQ(empty[0], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&empty[4])), "T");
    EXPECT_EQ(GetLE16(&empty[20]), 2u);
    EXPECT_EQ(GetLE16(&empty[22]), 1024u);
    EXPECT_EQ(empty[24], 1);  // the table's production index
    EXPECT_EQ(empty[25], 48);
    EXPECT_EQ(GetLE32(&empty[32]), 4u);
    EXPECT_TRUE(table.ProductionFlag());
    // The tags are made zeta first, then ALPHA. Their slots still come out in name order, ALPHA
    // then ZETA, with names in upper case; the word at offset 28 counts the two tags.
    mdx.CreateTag("zeta", "NAME", 3, 0, false, true, "");
    mdx.CreateTag("ALPHA", "AMOUNT", 3, 0, false, true, "");
  }
  const Bytes h = test::ReadFileBytes(dir.File("T.MDX"));
  EXPECT_EQ(GetLE16(&h[28]), 2u);
  EXPECT_EQ(h[512 + 17], 1);
  EXPECT_EQ(SlotName(h, 1), "ALPHA");
  EXPECT_EQ(SlotName(h, 2), "ZETA");
  EXPECT_EQ(h[512 + 32 + 17], 2);  // the next tag's slot
  EXPECT_EQ(h[512 + 64 + 17], 0);
  // Byte 20 of each slot holds the key type: N for ALPHA over AMOUNT, C for ZETA over NAME.
  EXPECT_EQ(h[512 + 32 + 20], 'N');
  EXPECT_EQ(h[512 + 64 + 20], 'C');
  // ZETA came first: its header is the first page after the file header.
  EXPECT_EQ(GetLE32(&h[512 + 64]), 4u);
  // ZETA's header sits at page 4, that is 2048 bytes in. It holds type C at 9, key length 10 (NAME
  // is C(10)) at 12 and the expression text at 24.
  const uint32_t zeta = 4 * 512;
  EXPECT_EQ(h[zeta + 9], 'C');
  EXPECT_EQ(GetLE16(&h[zeta + 12]), 10u);
  EXPECT_EQ(GetLE16(&h[zeta + 14]), 62u);
  EXPECT_EQ(GetLE16(&h[zeta + 18]), 16u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[zeta + 24])), "NAME");
  EXPECT_EQ(GetLE32(&h[32]) * 512, h.size());
  // Reopened without creating, the tags load in name order.
  TxbMDXFile mdx(&table, false, false, false, dir.File("T.MDX"));
  ASSERT_EQ(mdx.TagCount(), 2);
  EXPECT_EQ(mdx.MdxTag(0)->TagName(), "ALPHA");
  EXPECT_EQ(mdx.MdxTag(0)->KeyLength(), 12);
  EXPECT_EQ(mdx.MdxTag(0)->ItemSize(), 16);
  EXPECT_TRUE(CheckTag(*mdx.MdxTag(0)).Ok());
  EXPECT_TRUE(CheckTag(*mdx.MdxTag(1)).Ok());
}

TEST(TxbMDXFileTest, FileOfAnotherNameIsNoProductionIndex) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 3);
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  // OTHER.MDX does not share the table's base name, so the production flag stays clear, both in
  // the table and at byte 24.
  TxbMDXFile mdx(&table, true, false, true, dir.File("OTHER.MDX"));
  mdx.CreateTag("NAME", "NAME", 3, 0, false, true, "");
  EXPECT_FALSE(table.ProductionFlag());
  EXPECT_EQ(test::ReadFileBytes(dir.File("OTHER.MDX"))[24], 0);
}

TEST(TxbMDXFileTest, DatesForAndDescendingTags) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 12);
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  {
    TxbMDXFile mdx(&table, true, false, true, dir.File("T.MDX"));
    mdx.CreateTag("BORN", "BORN", 3, 0, false, true, "");
    // DOWN's sixth argument is false. Record 4 alone holds 0, while records 12 and 3 both hold
    // -12.5 and run 12 then 3. PLUS is unique with a FOR expression, and the reopened file keeps
    // all three settings.
    mdx.CreateTag("DOWN", "AMOUNT", 3, 0, false, false, "");
    mdx.CreateTag("PLUS", "NAME", 3, 0, true, true, "AMOUNT > 0");
    // No date (records 4, 8, 12) after every date.
    EXPECT_EQ(test::RecordOrder(*mdx.TagByName("BORN")),
              (std::vector<int32_t>{1, 2, 3, 5, 6, 7, 9, 10, 11, 4, 8, 12}));
    // Amounts (i % 9 - 4) * 12.5 from the highest down; equal ones by falling record number.
    EXPECT_EQ(test::RecordOrder(*mdx.TagByName("DOWN")),
              (std::vector<int32_t>{8, 7, 6, 5, 4, 12, 3, 11, 2, 10, 1, 9}));
    // Records 5 to 8 have positive amounts, names M5 .. M8.
    EXPECT_EQ(test::RecordOrder(*mdx.TagByName("PLUS")), (std::vector<int32_t>{5, 6, 7, 8}));
  }
  TxbMDXFile again(&table, false, false, false, dir.File("T.MDX"));
  ASSERT_TRUE(again.Opened());
  EXPECT_TRUE(again.TagByName("DOWN")->Descending());
  EXPECT_TRUE(again.TagByName("PLUS")->Unique());
  EXPECT_EQ(again.TagByName("PLUS")->ForExpr(), "AMOUNT > 0");
  for (int i = 0; i < again.TagCount(); ++i)
    EXPECT_TRUE(CheckTag(*again.TagByIndex(i)).Ok()) << again.TagByIndex(i)->TagName();
}

TEST(TxbMDXFileTest, TagsAreReplacedDeletedAndLimitedTo47) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 5);
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  TxbMDXFile mdx(&table, true, false, true, dir.File("T.MDX"));
  mdx.CreateTag("NAME", "NAME", 3, 0, false, true, "");
  // A second tag named NAME replaces the first, so the count stays 1 with the new expression.
  mdx.CreateTag("NAME", "AMOUNT", 3, 0, false, true, "");
  ASSERT_EQ(mdx.TagCount(), 1);
  EXPECT_EQ(mdx.TagByName("NAME")->KeyExpr(), "AMOUNT");
  for (int i = 2; i <= kMdxMaxTags; ++i)
    mdx.CreateTag("T" + std::to_string(i), "NAME", 3, 0, false, true, "");
  EXPECT_EQ(mdx.TagCount(), kMdxMaxTags);
  try {
    // T2..T47 fill the table to kMdxMaxTags, so a 48th tag throws.
    mdx.CreateTag("ONEMORE", "NAME", 3, 0, false, true, "");
    ADD_FAILURE() << "a 48th tag was added";
  } catch (const ExbTableError& e) {
    EXPECT_STREQ(e.what(),
                 "Index file T.MDX holds 47 tags, the most it can: tag ONEMORE cannot be "
                 "added");
  }
  // Names match whatever their case: "t2" deletes T2, after which "T2" finds nothing.
  EXPECT_TRUE(mdx.DeleteTag("t2"));
  EXPECT_FALSE(mdx.DeleteTag("T2"));
  EXPECT_EQ(mdx.TagCount(), kMdxMaxTags - 1);
  while (mdx.TagCount() > 0) EXPECT_TRUE(mdx.DeleteTag(mdx.TagByIndex(0)->TagName()));
  // Without tags the file is emptied down to its header.
  const Bytes h = test::ReadFileBytes(dir.File("T.MDX"));
  // With every tag deleted, the tag count at 28 is 0 and the file is its 4 header pages again.
  EXPECT_EQ(h.size(), 2048u);
  EXPECT_EQ(GetLE16(&h[28]), 0u);
  EXPECT_EQ(GetLE32(&h[32]), 4u);
}

TEST(TxbMDXFileTest, ReindexWritesTheFileAnew) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 200);
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  TxbMDXFile mdx(&table, true, false, true, dir.File("T.MDX"));
  mdx.CreateTag("NAME", "NAME", 3, 0, false, true, "");
  mdx.CreateTag("NAME", "NAME", 3, 0, false, true, "");  // the first one's pages are left over
  mdx.CreateTag("BORN", "BORN", 3, 0, false, false, "");
  const size_t before = test::ReadFileBytes(dir.File("T.MDX")).size();
  const std::vector<int32_t> names = test::RecordOrder(*mdx.TagByName("NAME"));
  // Reindex writes the file anew, which drops the replaced tag's pages. The file shrinks, the NAME
  // order holds, BORN stays descending and every tag passes the checker.
  mdx.Reindex();
  EXPECT_LT(test::ReadFileBytes(dir.File("T.MDX")).size(), before);
  EXPECT_EQ(test::RecordOrder(*mdx.TagByName("NAME")), names);
  EXPECT_TRUE(mdx.TagByName("BORN")->Descending());
  for (int i = 0; i < mdx.TagCount(); ++i) EXPECT_TRUE(CheckTag(*mdx.TagByIndex(i)).Ok());
}

TEST(TxbMDXFileTest, RenameWritesTheNewBaseName) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), 3);
  // The file is opened with no table. After the rename the base name in the header at offset 4 is
  // cut to eight characters.
  TxbMDXFile mdx(nullptr, true, false, true, dir.File("T.MDX"));
  ASSERT_TRUE(mdx.Rename(dir.File("LONGERNAME")));
  const Bytes h = test::ReadFileBytes(dir.File("LONGERNAME.MDX"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[4])), "LONGERNA");
}

}  // namespace
}  // namespace orvane
