// Damaged index files: each case starts from a valid file, changes one field, and expects the
// exact error (or the file refused with its reason, or the checker's report), with no crash,
// no endless walk and no write to the table.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/index/cdx_index.h"
#include "engine/index/tag_checker.h"
#include "index_test_util.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::Bytes;
using test::Record;
using test::TDbfLayout;
using test::TempDir;

// Offset of the tag header that the cases patch. Its first four bytes, little-endian, hold the
// tag's root page, offset 12 holds the key length and offset 512 the key expression. The 1024-byte
// file header and the 512-byte directory page come before it.
constexpr uint32_t kTagHeader = 1536;  // the first tag's header in a new file

// Builds one known-good table and index per test in its own temporary folder, and finds the page
// offsets the cases damage. Every case starts again from Good, so changes never add up across
// cases.
class TDamageFixture {
 public:
  TDamageFixture() {
    TDbfLayout layout;
    layout.Fields = {{"NAME", 'C', 12, 0}};
    // Names are N plus (i * 37) % 1000 in five digits. Since 37 and 1000 share no factor, the 300
    // names all differ and are out of record order: records 1, 2, 28 and 29 get N00000, N00037,
    // N00999 and N00036.
    for (int i = 0; i < 300; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "N%05d", (i * 37) % 1000);
      layout.Records.push_back(Record(layout, {name}));
    }
    test::WriteDbf(Dir.File("D.DBF"), layout);
    {
      // The table and index exist only in this block, so both files are closed before their bytes
      // are read back as the good copies.
      TxbFoxFile table(Dir.File("D.DBF"), false, true);
      TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, true, false, true,
                     Dir.File("D.CDX"));
      // One ascending tag on the field, not unique and with no FOR condition. The reads below take
      // its root to be an interior page with at least two children.
      cdx.CreateTag("NAME", "NAME", 1, 0, false, true, "");
    }
    Good = test::ReadFileBytes(Dir.File("D.CDX"));
    Table = test::ReadFileBytes(Dir.File("D.DBF"));
    // The tag's root page, read from the first field of the tag header.
    Root = GetLE32(&Good[kTagHeader]);
    // An interior entry is the 12-byte key followed by two big-endian four-byte fields, the second
    // being the child page. The first child sits at Root + 12 (page header) + 12 + 4. The second
    // entry ends at Root + 12 + 2 × 20, hence the - 4 on the next line.
    FirstLeaf = GetBE32(&Good[Root + 12 + 12 + 4]);
    SecondLeaf = GetBE32(&Good[Root + 12 + 2 * (12 + 8) - 4]);
  }

  // Writes the file with the change and opens it with its (writable) table.
  Bytes Damaged(uint32_t offset, const std::vector<uint8_t>& bytes) {
    // Overwrites bytes.size() bytes of a copy of Good at offset and replaces D.CDX on disk. The
    // table file is left alone, and callers open both files themselves afterwards.
    Bytes damaged = Good;
    for (size_t i = 0; i < bytes.size(); ++i) damaged[offset + i] = bytes[i];
    test::WriteFileBytes(Dir.File("D.CDX"), damaged);
    return damaged;
  }

  // Temporary folder holding D.DBF and D.CDX for this fixture only.
  TempDir Dir;
  Bytes Good;
  // The table as written, for cases to restore from or compare against.
  Bytes Table;
  // Page offsets found by the constructor; they stay 0 only if it found none.
  uint32_t Root = 0;
  uint32_t FirstLeaf = 0;
  uint32_t SecondLeaf = 0;
};

// Encoders for patching: little-endian for header fields such as root offsets and key counts,
// big-endian for the child pointers of interior entries.
std::vector<uint8_t> LE32(uint32_t v) {
  std::vector<uint8_t> b(4);
  PutLE32(b.data(), v);
  return b;
}
std::vector<uint8_t> BE32(uint32_t v) {
  std::vector<uint8_t> b(4);
  PutBE32(b.data(), v);
  return b;
}
std::vector<uint8_t> LE16(uint16_t v) {
  std::vector<uint8_t> b(2);
  PutLE16(b.data(), v);
  return b;
}

// Damage to the file header, a tag header or the directory must make the open fail with an exact
// reason text rather than throw, and must leave the table bytes as given.
TEST(TxbCDXDamageTest, BadHeadersRefuseTheFileWithoutWritingTheTable) {
  TDamageFixture f;
  ASSERT_GT(f.Root, 0u);
  ASSERT_GT(f.FirstLeaf, 0u);
  struct TCase {
    const char* What;
    uint32_t Offset;
    std::vector<uint8_t> Bytes;
    const char* Reason;
  } cases[] = {
      {"root beyond the file", kTagHeader, LE32(1 << 20),
       "Index file D.CDX: the root page 1048576 of the tag NAME is not a page of the file"},
      {"root not on a page", kTagHeader, LE32(1000),
       "Index file D.CDX: the root page 1000 of the tag NAME is not a page of the file"},
      {"key length", kTagHeader + 12, LE16(300),
       "Index file D.CDX: the tag NAME has the key length 300"},
      {"directory root", 0, LE32(0),
       "Index file D.CDX: the root page 0 of the tag directory is not a page of the file"},
      {"tag header outside",
       1024 + 24,
       {0x00, 0x50},
       "Index file D.CDX: the header of tag NAME at 20480 is not inside the file"},
  };
  // Each row starts from Good through Damaged, so only that row's change is present.
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.What);
    f.Damaged(row.Offset, row.Bytes);
    // The table is writable and lacks its production flag: a good file would set it.
    Bytes table = f.Table;
    // Clears byte 28, the production flag a successful open would set on this writable table.
    // Comparing the table afterwards then shows that a refused open wrote nothing to it.
    table[28] = 0;
    test::WriteFileBytes(f.Dir.File("D.DBF"), table);
    {
      // The scope closes both files before the table is read back below.
      TxbFoxFile t(f.Dir.File("D.DBF"), false, true);
      TxbCDXFile cdx(&t, TxbIndexKind::CDX, TxbCollation::Machine, false, false, true,
                     f.Dir.File("D.CDX"));
      EXPECT_FALSE(cdx.Opened());
      EXPECT_EQ(cdx.HeaderErrorText(), row.Reason);
    }
    EXPECT_EQ(test::ReadFileBytes(f.Dir.File("D.DBF")), table);
  }
}

// Damage inside pages passes the open, because the headers are intact, and appears only when the
// tag is walked. The walk must throw ExbTableError with kErrIndexOpen and the exact text, and the
// checker must also fail the tag.
TEST(TxbCDXDamageTest, BadPagesRaiseTheDamageErrorAndTheCheckerNamesThem) {
  TDamageFixture f;
  struct TCase {
    const char* What;
    uint32_t Offset;
    std::vector<uint8_t> Bytes;
    // Texts are built from the fixture's offsets, so each names the page that was damaged. Leaf
    // fields patched: +0 attributes, +2 key count, +20 record bits, +23 descriptor bytes. The loop
    // case points the root's first child back at the root, so descent only stops at the 64-level
    // limit.
    std::string Error;
  } cases[] = {
      {"key count", f.FirstLeaf + 2, LE16(400),
       "Index file D.CDX is damaged: page " + std::to_string(f.FirstLeaf) +
           ": impossible key count 400"},
      {"descriptor bytes",
       f.FirstLeaf + 23,
       {9},
       "Index file D.CDX is damaged: page " + std::to_string(f.FirstLeaf) +
           ": impossible descriptor sizing"},
      {"record bits",
       f.FirstLeaf + 20,
       {30},
       "Index file D.CDX is damaged: page " + std::to_string(f.FirstLeaf) +
           ": impossible descriptor sizing"},
      {"interior count", f.Root + 2, LE16(60),
       "Index file D.CDX is damaged: page " + std::to_string(f.Root) + ": impossible key count 60"},
      {"child outside", f.Root + 12 + 12 + 4, BE32(1 << 24),
       "Index file D.CDX is damaged: page " + std::to_string(f.Root) +
           ": child page 16777216 is not a page of the file"},
      {"child loop", f.Root + 12 + 12 + 4, BE32(f.Root),
       "Index file D.CDX is damaged: page " + std::to_string(f.Root) +
           ": tag NAME is deeper than 64 levels (a loop of child pages)"},
      {"attributes", f.FirstLeaf, LE16(9),
       "Index file D.CDX is damaged: page " + std::to_string(f.FirstLeaf) +
           ": unknown page attributes 9"},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.What);
    f.Damaged(row.Offset, row.Bytes);
    TxbFoxFile table(f.Dir.File("D.DBF"), false, false);
    TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, false, false,
                   f.Dir.File("D.CDX"));
    // The headers are untouched, so the open must succeed before the walk is tried.
    ASSERT_TRUE(cdx.Opened());
    TxbIndexTag& tag = *cdx.TagByName("NAME");
    try {
      test::RecordOrder(tag);
      ADD_FAILURE() << "read without an error";
    } catch (const ExbTableError& e) {
      EXPECT_EQ(std::string(e.what()), row.Error);
      EXPECT_EQ(e.Code(), kErrIndexOpen);
    }
    // The checker runs on the same tag after the walk threw.
    const TxbTagCheckReport report = CheckTag(tag);
    EXPECT_FALSE(report.Ok());
  }
}

TEST(TxbCDXDamageTest, SiblingLoopsAreReportedAndNeverFollowed) {
  TDamageFixture f;
  // Offset 8 of the leaf header is its right link. The walk still returns all 300 records, and the
  // checker reports exactly this one mismatch at level 2, the leaves under the root.
  f.Damaged(f.FirstLeaf + 8, LE32(f.FirstLeaf));  // right link to itself
  TxbFoxFile table(f.Dir.File("D.DBF"), false, false);
  TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, false, false,
                 f.Dir.File("D.CDX"));
  TxbIndexTag& tag = *cdx.TagByName("NAME");
  EXPECT_EQ(test::RecordOrder(tag).size(), 300u);
  const TxbTagCheckReport report = CheckTag(tag);
  ASSERT_EQ(report.Problems.size(), 1u);
  EXPECT_EQ(report.Problems[0], "level 2: page " + std::to_string(f.FirstLeaf) +
                                    " links right to " + std::to_string(f.FirstLeaf) +
                                    ", its right neighbour is " + std::to_string(f.SecondLeaf));
}

TEST(TxbCDXDamageTest, WrongSeparatorsAreReported) {
  TDamageFixture f;
  // The root's first entry claims its child ends with the key A.
  f.Damaged(f.Root + 12, {'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
  TxbFoxFile table(f.Dir.File("D.DBF"), false, false);
  TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, false, false,
                 f.Dir.File("D.CDX"));
  const TxbTagCheckReport report = CheckTag(*cdx.TagByName("NAME"));
  ASSERT_FALSE(report.Ok());
  const std::string& first = report.Problems[0];
  // The first problem must start with the root page and its first entry, and name the first leaf
  // as the child whose highest key differs.
  EXPECT_EQ(first.rfind("page " + std::to_string(f.Root) + ": entry 1 'A'/", 0), 0u) << first;
  EXPECT_NE(first.find("is not the highest key of child page " + std::to_string(f.FirstLeaf)),
            std::string::npos)
      << first;
  // A walk still meets every entry; a seek follows the separators and misses the first leaf.
  EXPECT_EQ(test::RecordOrder(*cdx.TagByName("NAME")).size(), 300u);
  // N00000 is the smallest key and lies in the first leaf. The seek compares it with the false
  // separator 'A', passes over that child and finds nothing, returning 0.
  TxbIndexKeyData key;
  key.SetText("N00000");
  key.RecNo = kSearchAnyRecord;
  EXPECT_EQ(cdx.TagByName("NAME")->SeekExact(key), 0);
}

TEST(TxbCDXDamageTest, KeyThatNoLongerCompilesLeavesTheTagReadable) {
  TDamageFixture f;
  // The key expression names a field the table does not have.
  f.Damaged(kTagHeader + 512, {'N', 'O', 'P', 'E', 0});
  {
    TxbFoxFile table(f.Dir.File("D.DBF"), false, true);
    TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, false, true,
                   f.Dir.File("D.CDX"));
    ASSERT_TRUE(cdx.Opened());
    TxbIndexTag& tag = *cdx.TagByName("NAME");
    // The tag is marked as one whose expression did not compile, yet it still reads from the
    // stored keys.
    EXPECT_TRUE(tag.KeyFallback());
    EXPECT_EQ(test::RecordOrder(tag).size(), 300u);
    // Writing a record leaves the tag as it was instead of filling it with constant keys.
    EXPECT_FALSE(tag.UpdateKey(1, false));
    // The check reports the tag as one that cannot be kept current.
    const TxbTagCheckReport report = CheckTag(tag);
    EXPECT_EQ(report.Problems, std::vector<std::string>{
                                   "the key expression NOPE does not compile against the table; "
                                   "the tag cannot be kept current"});
    // No record key can be made, so no records are compared.
    EXPECT_FALSE(report.RecordsChecked);
  }
  // A dBase table reports the key instead (code 10001).
  Bytes table = f.Table;
  // Version byte 0x05 makes the table a dBase one. There the same uncompilable key makes the
  // constructor throw instead of falling back; the table is opened read-only here.
  table[0] = 0x05;
  test::WriteFileBytes(f.Dir.File("D.DBF"), table);
  TxbFoxFile dbase(f.Dir.File("D.DBF"), false, false);
  try {
    TxbCDXFile cdx(&dbase, TxbIndexKind::CDX, TxbCollation::Machine, false, false, false,
                   f.Dir.File("D.CDX"));
    ADD_FAILURE() << "opened";
  } catch (const ExbTableError& e) {
    EXPECT_EQ(e.Code(), kErrUnknownIndex);
    EXPECT_STREQ(e.what(), "Unknown index type - ");
  }
}

// Random byte changes anywhere in the file: every outcome is an engine error or a report, within
// bounded time.
TEST(TxbCDXDamageTest, RandomByteChangesNeverCrashOrHang) {
  TDamageFixture f;
  // The seed is fixed and printed, so a failing round can be replayed with the same changes.
  const unsigned seed = 20240617;
  std::printf("damage seed %u\n", seed);
  std::mt19937 random(seed);
  int refused = 0;
  int raised = 0;
  int reported = 0;
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = f.Good;
    // Each round changes 1 to 4 bytes at random positions, which may repeat, to random values.
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < changes; ++c)
      damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
    test::WriteFileBytes(f.Dir.File("D.CDX"), damaged);
    // Both files are opened inside the try. An engine error from either constructor, the checker
    // or the walk counts as raised and ends the round.
    try {
      TxbFoxFile table(f.Dir.File("D.DBF"), false, false);
      TxbCDXFile cdx(&table, TxbIndexKind::CDX, TxbCollation::Machine, false, false, false,
                     f.Dir.File("D.CDX"));
      if (!cdx.Opened()) {
        ++refused;
        continue;
      }
      for (int i = 0; i < cdx.TagCount(); ++i) {
        // The checker runs before the walk, so a tag is counted as reported even when RecordOrder
        // then throws.
        if (!CheckTag(*cdx.TagByIndex(i)).Ok()) ++reported;
        test::RecordOrder(*cdx.TagByIndex(i));
      }
    } catch (const ExbEngineError&) {
      ++raised;
    }
  }
  std::printf("damage: %d refused, %d raised, %d reported by the checker\n", refused, raised,
              reported);
  // Every round opened the table read-only; its bytes must still equal the original.
  EXPECT_EQ(test::ReadFileBytes(f.Dir.File("D.DBF")), f.Table);
}

}  // namespace
}  // namespace orvane
