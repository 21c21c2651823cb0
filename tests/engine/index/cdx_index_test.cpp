// Building compact index tags from tables and reading them back: file layout, key kinds,
// unique, descending and FOR tags, collations, replacement and deletion of tags, reindexing,
// and agreement with Perl XBase.

#include "engine/index/cdx_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/index/tag_checker.h"
#include "index_test_util.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::PerlTagOrder;
using test::ReadTag;
using test::Record;
using test::RecordOrder;
using test::TDbfLayout;
using test::TempDir;

// One table record as the tag cases model it; its record number is its position + 1.
struct TRow {
  std::string Name;
  double Amount;
  // Written to the table as date text through DBFDate's ToDbfText.
  int Day;  // day number
  bool Flag;
};

TDbfLayout PeopleLayout() {
  TDbfLayout layout;
  layout.Version = 0x03;
  layout.Fields = {
      {"NAME", 'C', 12, 0}, {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0}, {"FLAG", 'L', 1, 0}};
  return layout;
}

// A small linear congruential generator makes the rows, so the same count and seed always give the
// same table. Amounts run from -1000.00 (0 - 100000 cents) to 999.99 (199999 - 100000). Days are
// drawn from 20000 numbers starting at 2440000.
std::vector<TRow> MakeRows(int count, unsigned seed) {
  std::vector<TRow> rows;
  uint32_t x = seed;
  auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return (x >> 8) & 0xFFFFFF;
  };
  // Holds a case pair (Smith, smith) and two names with a byte above 127, so byte order, UPPER and
  // collations each meet distinct cases.
  static const char* kNames[] = {"Smith",
                                 "smith",
                                 "Jones",
                                 "Brown",
                                 "Taylor",
                                 "Wilson",
                                 "Davies",
                                 "Evans",
                                 "Thomas",
                                 "Roberts",
                                 "\xC1lvarez",
                                 "Stra\xDF"
                                 "e"};
  for (int i = 0; i < count; ++i) {
    TRow row;
    // When next() % 3 is 0 the bare name is kept; otherwise a number below 1000 is appended. Bare
    // names give the unique tag duplicates to drop.
    row.Name =
        std::string(kNames[next() % 12]) + (next() % 3 == 0 ? "" : std::to_string(next() % 1000));
    row.Amount = static_cast<double>(static_cast<int>(next() % 200000) - 100000) / 100.0;
    row.Day = 2440000 + static_cast<int>(next() % 20000);
    row.Flag = next() % 2 == 0;
    rows.push_back(row);
  }
  return rows;
}

// Amounts are written with two decimals ("%.2f" turns -12.5 into "-12.50") and flags as T or F.
// The path is returned so callers can pass it on.
std::string WriteTable(const std::string& path, const std::vector<TRow>& rows) {
  TDbfLayout layout = PeopleLayout();
  char amount[32];
  for (const TRow& row : rows) {
    std::snprintf(amount, sizeof amount, "%.2f", row.Amount);
    layout.Records.push_back(
        Record(layout, {row.Name, amount, DBFDate().ToDbfText(row.Day), row.Flag ? "T" : "F"}));
  }
  test::WriteDbf(path, layout);
  return path;
}

// Key and For go to CreateTag. Keep selects the records a FOR tag holds, and Less orders them.
// PerlType is the key type handed to the Perl reader: 'N' for the date tag as well as the numbers.
struct TTagCase {
  const char* Name;
  const char* Key;
  const char* For;
  bool Unique;
  bool Descending;
  TxbCollation Collation;
  char PerlType;
  // The expected order of two rows (strict weak order of the key only).
  std::function<bool(const TRow&, const TRow&)> Less;
  std::function<bool(const TRow&)> Keep;
};

// Names are space-padded to 12 in the table. std::string compares bytes as unsigned char and every
// name byte is above the space, so trimmed names order like padded keys: "Smith" before "Smith1"
// just as "Smith       " before "Smith1      ".
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<TTagCase> TagCases() {
  auto byName = [](const TRow& a, const TRow& b) { return TrimRight(a.Name) < TrimRight(b.Name); };
  // Models UPPER(NAME) for ASCII letters only; digits and bytes above 127 keep their value.
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return TrimRight(s);
  };
  auto all = [](const TRow&) { return true; };
  // All cases use Machine collation. DESCAMT shares AMOUNT's Less and is reversed by
  // ExpectedOrder.
  return {
      {"NAME", "NAME", "", false, false, TxbCollation::Machine, 'C', byName, all},
      {"UNAME", "UPPER(NAME)", "", false, false, TxbCollation::Machine, 'C',
       [upper](const TRow& a, const TRow& b) { return upper(a.Name) < upper(b.Name); }, all},
      {"AMOUNT", "AMOUNT", "", false, false, TxbCollation::Machine, 'N',
       [](const TRow& a, const TRow& b) { return a.Amount < b.Amount; }, all},
      {"BORN", "BORN", "", false, false, TxbCollation::Machine, 'N',
       [](const TRow& a, const TRow& b) { return a.Day < b.Day; }, all},
      {"UNIQNAME", "NAME", "", true, false, TxbCollation::Machine, 'C', byName, all},
      {"DESCAMT", "AMOUNT", "", false, true, TxbCollation::Machine, 'N',
       [](const TRow& a, const TRow& b) { return a.Amount < b.Amount; }, all},
      {"FLAGGED", "NAME", "FLAG", false, false, TxbCollation::Machine, 'C', byName,
       [](const TRow& r) { return r.Flag; }},
      {"POSITIVE", "AMOUNT", "AMOUNT > 0", false, false, TxbCollation::Machine, 'N',
       [](const TRow& a, const TRow& b) { return a.Amount < b.Amount; },
       [](const TRow& r) { return r.Amount > 0; }},
  };
}

// The records in the order the tag must hold them.
std::vector<int32_t> ExpectedOrder(const std::vector<TRow>& rows, const TTagCase& c) {
  // Filters with Keep and sorts stably, so equal keys stay in record order. Unique tags keep the
  // first record of each run of equal keys, the lowest number. Descending tags reverse the whole
  // list: records 2 and 5 with equal amounts come as 2, 5 ascending and as 5, 2 descending.
  std::vector<int32_t> order;
  for (size_t i = 0; i < rows.size(); ++i)
    if (c.Keep(rows[i])) order.push_back(static_cast<int32_t>(i + 1));
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return c.Less(rows[static_cast<size_t>(a - 1)], rows[static_cast<size_t>(b - 1)]);
  });
  if (c.Unique) {
    std::vector<int32_t> firsts;
    for (int32_t r : order)
      if (firsts.empty() ||
          c.Less(rows[static_cast<size_t>(firsts.back() - 1)], rows[static_cast<size_t>(r - 1)]))
        firsts.push_back(r);
    order.swap(firsts);
  }
  if (c.Descending) std::reverse(order.begin(), order.end());
  return order;
}

// An empty table with one tag gives 3072 bytes. The file header takes 0-1023, the directory's root
// leaf sits at 1024, the tag header spans 1536-2559, and the tag's empty root leaf sits at 2560.
TEST(TxbCDXFileTest, NewFileHoldsTheDirectoryAndOneTagInThreeKilobytes) {
  TempDir dir;
  WriteTable(dir.File("T.DBF"), {});
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  {
    TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, true, false, true,
                   dir.File("T.CDX"));
    ASSERT_TRUE(cdx.Opened());
    EXPECT_EQ(cdx.CreateTag("name", "NAME", 1, 0, false, true, ""), 1);
  }
  const test::Bytes bytes = test::ReadFileBytes(dir.File("T.CDX"));
  ASSERT_EQ(bytes.size(), 3072u);
  EXPECT_EQ(GetLE32(&bytes[0]), 1024u);     // directory root
  EXPECT_EQ(bytes[14], 0xE0);               // compact, compound, directory
  // Attribute 3 marks a page that is both root and leaf; the tag's empty leaf below carries it
  // too.
  EXPECT_EQ(GetLE16(&bytes[1024]), 3u);     // root leaf
  EXPECT_EQ(GetLE16(&bytes[1026]), 1u);     // one tag
  EXPECT_EQ(GetLE32(&bytes[1536]), 2560u);  // the tag's root
  // The key length equals the 12-character field width.
  EXPECT_EQ(GetLE16(&bytes[1536 + 12]), 12u);
  EXPECT_EQ(bytes[1536 + 14], 0x60);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[1536 + 512]), 5),
            std::string("NAME\0", 5));
  EXPECT_EQ(GetLE16(&bytes[2560]), 3u);
  EXPECT_EQ(GetLE16(&bytes[2562]), 0u);
  // The empty leaf's 488 free bytes are its 512 less the 24 bytes of the leaf header.
  EXPECT_EQ(GetLE16(&bytes[2560 + 12]), 488u);
  // The index carries the table's own base name, and the flag is set after it is created.
  EXPECT_TRUE(table.ProductionFlag());  // the structural index of T.DBF
}

// The parameter is the number of rows: 0, 1, 100 or 100000.
class TxbCDXBuildTest : public ::testing::TestWithParam<int> {};

TEST_P(TxbCDXBuildTest, TagsReadBackInKeyOrderAndPassTheChecker) {
  const int count = GetParam();
  TempDir dir;
  // The seed depends on the count, so each size gets its own rows.
  const std::vector<TRow> rows = MakeRows(count, 1234u + static_cast<unsigned>(count));
  WriteTable(dir.File("PEOPLE.DBF"), rows);
  // The large table gets a text and a descending numeric tag; the others every kind of tag.
  std::vector<TTagCase> cases = TagCases();
  // Only the 100000-row case exceeds 1000; it builds just NAME and DESCAMT.
  if (count > 1000)
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [](const TTagCase& c) {
                                 return std::string(c.Name) != "NAME" &&
                                        std::string(c.Name) != "DESCAMT";
                               }),
                cases.end());
  {
    // Tags are built in this scope and the files closed. They are then reopened read-only below,
    // so every check reads what reached the disk.
    TxbFoxFile table(dir.File("PEOPLE.DBF"), false, true);
    TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, true, false, true,
                   dir.File("PEOPLE.CDX"));
    for (const TTagCase& c : cases)
      cdx.CreateTag(c.Name, c.Key, 1, static_cast<int>(c.Collation), c.Unique, !c.Descending,
                    c.For);
    ASSERT_EQ(cdx.TagCount(), static_cast<int>(cases.size()));
  }
  TxbFoxFile table(dir.File("PEOPLE.DBF"), false, false);
  TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, false, false,
                 dir.File("PEOPLE.CDX"));
  ASSERT_TRUE(cdx.Opened()) << cdx.HeaderErrorText();
  for (const TTagCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TxbIndexTag* tag = cdx.TagByName(c.Name);
    ASSERT_NE(tag, nullptr);
    const TxbTagCheckReport report = CheckTag(*tag);
    EXPECT_TRUE(report.Ok()) << (report.Problems.empty() ? "" : report.Problems[0]);
    // With the table open, the checker must also have compared the records' keys.
    EXPECT_TRUE(report.RecordsChecked);
    const std::vector<int32_t> expected = ExpectedOrder(rows, c);
    const std::vector<int32_t> order = RecordOrder(*tag);
    // (In a unique tag the lowest record number of equal keys survives.)
    EXPECT_TRUE(order == expected) << "read " << order.size() << " entries";
    // The empty table skips Perl, and so does any case where Perl XBase is unavailable.
    if (count > 0) {
      bool available = false;
      std::string error;
      const std::vector<int32_t> perl =
          PerlTagOrder(dir.File("PEOPLE.CDX"), c.Name, c.PerlType, &available, &error);
      if (!available) continue;
      EXPECT_EQ(error, "");
      // Perl XBase walks the stored order, which for a descending tag is ascending.
      std::vector<int32_t> stored = order;
      if (c.Descending) std::reverse(stored.begin(), stored.end());
      EXPECT_TRUE(perl == stored) << "Perl XBase read " << perl.size() << " entries";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TxbCDXBuildTest, ::testing::Values(0, 1, 100, 100000));

// Records: 1 b, 2 A, 3 A acute, 4 a, 5 B, 6 STRASSE, 7 the Strasse with sharp s, 8 AE, 9 the AE
// ligature.
TEST(TxbCDXFileTest, GeneralCollationOrdersWithoutCase) {
  TempDir dir;
  std::vector<TRow> rows;
  for (const char* name : {"b", "A", "\xC1", "a", "B", "STRASSE",
                           "Stra\xDF"
                           "e",
                           "AE", "\xC6"})
    rows.push_back({name, 0, 2450000, true});
  WriteTable(dir.File("G.DBF"), rows);
  TxbFoxFile table(dir.File("G.DBF"), false, true);
  TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::General, true, false, true,
                 dir.File("G.CDX"));
  cdx.CreateTag("NAME", "NAME", 1, 0, false, true, "");
  TxbCDXTag* tag = static_cast<TxbCDXTag*>(cdx.TagByName("NAME"));
  EXPECT_EQ(tag->Collation(), TxbCollation::General);
  // Under General the key of the 12-character field takes 24 bytes, twice its Machine length.
  EXPECT_EQ(tag->KeyLength(), 24);
  const TxbTagCheckReport report = CheckTag(*tag);
  EXPECT_TRUE(report.Ok()) << (report.Problems.empty() ? "" : report.Problems[0]);
  // A, a (record order), AE and the AE ligature, then A acute (accents weigh only after all
  // letters), B, b, then the two Strasse.
  EXPECT_EQ(RecordOrder(*tag), (std::vector<int32_t>{2, 4, 8, 9, 3, 1, 5, 6, 7}));
  // A seek in any case finds the first of A and a.
  TxbIndexKeyData key;
  key.SetText("a");
  key.RecNo = kSearchAnyRecord;
  // With exact seek on, "a" returns record 2 (A), ahead of 4 (a). "strasse" returns 6 (STRASSE),
  // ahead of 7.
  table.SetExactSeek(true);
  EXPECT_EQ(tag->Seek(key), 2);
  key.SetText("strasse");
  EXPECT_EQ(tag->Seek(key), 6);
  bool available = false;
  const std::vector<int32_t> perl =
      PerlTagOrder(dir.File("G.CDX"), "NAME", 'C', &available, nullptr);
  if (available) {
    EXPECT_EQ(perl, (std::vector<int32_t>{2, 4, 8, 9, 3, 1, 5, 6, 7}));
  }
}

TEST(TxbCDXFileTest, ReplacingAndDeletingTagsKeepsTheDirectoryInOrder) {
  TempDir dir;
  WriteTable(dir.File("R.DBF"), MakeRows(300, 9));
  TxbFoxFile table(dir.File("R.DBF"), false, true);
  TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, true, true, true,
                 dir.File("R.CDX"));
  // The directory lists tags by name, not by creation order: ALPHA, MID, ZETA.
  cdx.CreateTag("ZETA", "NAME", 1, 0, false, true, "");
  cdx.CreateTag("ALPHA", "AMOUNT", 1, 0, false, true, "");
  cdx.CreateTag("MID", "BORN", 1, 0, false, true, "");
  const int64_t before = test::ReadFileBytes(dir.File("R.CDX")).size();
  // The same name in another case replaces ZETA. The new tag keys on UPPER(NAME), is descending
  // (ascending flag false) and has FOR FLAG. The count stays 3 while the file grows.
  cdx.CreateTag("zeta", "UPPER(NAME)", 1, 0, false, false, "FLAG");  // replaces ZETA
  EXPECT_GT(static_cast<int64_t>(test::ReadFileBytes(dir.File("R.CDX")).size()), before);
  ASSERT_EQ(cdx.TagCount(), 3);
  EXPECT_EQ(cdx.TagByIndex(0)->TagName(), "ALPHA");
  EXPECT_EQ(cdx.TagByIndex(2)->TagName(), "ZETA");
  EXPECT_EQ(cdx.TagByName("zeta")->KeyExpr(), "UPPER(NAME)");
  // The name matches regardless of case; once the tag is gone a second delete returns false.
  EXPECT_TRUE(cdx.DeleteTag("mid"));
  EXPECT_FALSE(cdx.DeleteTag("mid"));
  {
    // A second object reads the file as it now stands on disk and must see both changes.
    TxbCDXFile again(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, true, false,
                     dir.File("R.CDX"));
    ASSERT_TRUE(again.Opened());
    ASSERT_EQ(again.TagCount(), 2);
    EXPECT_EQ(again.TagByIndex(0)->TagName(), "ALPHA");
    EXPECT_EQ(again.TagByIndex(1)->TagName(), "ZETA");
    EXPECT_TRUE(again.TagByIndex(1)->Reversed());
    EXPECT_TRUE(again.TagByIndex(1)->HasFor());
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(CheckTag(*again.TagByIndex(i)).Ok());
  }
  // Rebuilding the two remaining tags gives a file smaller than the three-tag file measured in
  // before.
  cdx.Reindex();
  EXPECT_EQ(cdx.TagCount(), 2);
  const size_t compact = test::ReadFileBytes(dir.File("R.CDX")).size();
  EXPECT_LT(compact, static_cast<size_t>(before));
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(CheckTag(*cdx.TagByIndex(i)).Ok());
  EXPECT_TRUE(cdx.DeleteTag("ALPHA"));
  EXPECT_TRUE(cdx.DeleteTag("ZETA"));
  EXPECT_EQ(cdx.TagCount(), 0);
  // With no tags left, only the 1024-byte header and the 512-byte directory page remain.
  EXPECT_EQ(test::ReadFileBytes(dir.File("R.CDX")).size(), 1536u);
}

// A rebuild on a shared table would lose the keys other programs write meanwhile; it is
// refused and leaves the file and its tags as they were. On an exclusive table the new file
// replaces the old one whole, leaving no work file behind.
TEST(TxbCDXFileTest, ReindexIsRefusedOnASharedTableAndReplacesTheFileOtherwise) {
  TempDir dir;
  WriteTable(dir.File("R.DBF"), MakeRows(50, 9));
  {
    // The first argument true opens the table shared, which Reindex must refuse.
    TxbFoxFile table(dir.File("R.DBF"), true, true);
    TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, true, true, true,
                   dir.File("R.CDX"));
    cdx.CreateTag("NAME", "NAME", 1, 0, false, true, "");
    cdx.CreateTag("AMOUNT", "AMOUNT", 1, 0, false, true, "");
    const test::Bytes before = test::ReadFileBytes(dir.File("R.CDX"));
    try {
      // The refusal changes neither the tag count nor any byte of the index.
      cdx.Reindex();
      ADD_FAILURE() << "rebuilt an index of a shared table";
    } catch (const ExbTableError& e) {
      EXPECT_EQ(std::string(e.what()), "File access denied - R.CDX");
    }
    EXPECT_EQ(cdx.TagCount(), 2);
    EXPECT_EQ(test::ReadFileBytes(dir.File("R.CDX")), before);
  }
  // Opened exclusively, the same rebuild succeeds.
  TxbFoxFile table(dir.File("R.DBF"), false, true);
  TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, true, true,
                 dir.File("R.CDX"));
  ASSERT_EQ(cdx.TagCount(), 2);
  cdx.Reindex();
  ASSERT_EQ(cdx.TagCount(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(CheckTag(*cdx.TagByIndex(i)).Ok());
  // The work file must be gone once it has replaced R.CDX.
  EXPECT_FALSE(std::filesystem::exists(dir.File("R.CDX.orvane-new")));
  TxbCDXFile again(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, true, false,
                   dir.File("R.CDX"));
  EXPECT_EQ(again.TagCount(), 2);
}

// A single-tag compact IDX. The given name gets .IDX appended, the tag kind is 2, and the table's
// production flag stays unset.
TEST(TxbCDXFileTest, CompactIdxHoldsOneTag) {
  TempDir dir;
  const std::vector<TRow> rows = MakeRows(2000, 5);
  WriteTable(dir.File("I.DBF"), rows);
  TxbFoxFile table(dir.File("I.DBF"), false, true);
  {
    TxbCDXFile idx(&table, TxbIndexKind::IDX, TxbCollation::Machine, true, false, true,
                   dir.File("BYNAME"));
    EXPECT_EQ(idx.FileName(), "BYNAME.IDX");
    idx.CreateTag("BYNAME", "NAME", 2, 0, false, true, "");
  }
  EXPECT_FALSE(table.ProductionFlag());
  TxbCDXFile idx(&table, TxbIndexKind::IDX, TxbCollation::Machine, false, false, true,
                 dir.File("BYNAME.IDX"));
  ASSERT_TRUE(idx.Opened());
  ASSERT_EQ(idx.TagCount(), 1);
  TxbIndexTag& tag = *idx.TagByIndex(0);
  EXPECT_EQ(tag.TagKind(), 2);
  EXPECT_TRUE(CheckTag(tag).Ok());
  // Its order must match the NAME case of TagCases on the same rows.
  EXPECT_EQ(RecordOrder(tag), ExpectedOrder(rows, TagCases()[0]));
  idx.Reindex();
  EXPECT_TRUE(CheckTag(*idx.TagByIndex(0)).Ok());
  // A non-compact IDX (options below 32) is refused.
  test::Bytes bytes = test::ReadFileBytes(dir.File("BYNAME.IDX"));
  // Clearing the options byte at 14, the same offset as in a CDX header, makes the copy
  // non-compact.
  bytes[14] = 0;
  test::WriteFileBytes(dir.File("OLD.IDX"), bytes);
  try {
    TxbCDXFile old(&table, TxbIndexKind::IDX, TxbCollation::Machine, false, false, false,
                   dir.File("OLD.IDX"));
    ADD_FAILURE() << "opened";
  } catch (const ExbTableError& e) {
    EXPECT_STREQ(e.what(), "Only compact IDX-file supported");
  }
}

// With a password the blocks are scrambled on disk: byte 14 differs from the 0xE0 an unencrypted
// file holds.
TEST(TxbCDXFileTest, EncryptedIndexBlocksAreScrambled) {
  TempDir dir;
  const std::vector<TRow> rows = MakeRows(500, 3);
  WriteTable(dir.File("E.DBF"), rows);
  TxbFoxFile table(dir.File("E.DBF"), false, true);
  {
    TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, true, false, true,
                   dir.File("X.CDX"), "secret");
    cdx.CreateTag("NAME", "NAME", 1, 0, false, true, "");
  }
  // The plain header bytes are not on disk; without the key the file is refused.
  EXPECT_NE(test::ReadFileBytes(dir.File("X.CDX"))[14], 0xE0);
  // A thrown engine error counts the same as a refused open, so a wrong key fails either way.
  auto opensWith = [&](const std::string& password) {
    try {
      TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, false, false,
                     dir.File("X.CDX"), password);
      return cdx.Opened() && cdx.TagCount() == 1 && CheckTag(*cdx.TagByIndex(0)).Ok();
    } catch (const ExbEngineError&) {
      return false;
    }
  };
  EXPECT_TRUE(opensWith("secret"));
  // An empty password must not open a file created with one.
  EXPECT_FALSE(opensWith(""));
  {
    TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, false, true,
                   dir.File("X.CDX"), "secret");
    // Recrypt rewrites the file under the new key; afterwards only "other" opens it.
    cdx.Recrypt("secret", "other");
  }
  EXPECT_TRUE(opensWith("other"));
  EXPECT_FALSE(opensWith("secret"));
}

}  // namespace
}  // namespace orvane
