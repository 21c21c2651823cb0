// Damaged Clipper (.NTX), dBase III (.NDX) and dBase IV (.MDX) files: each case starts from a
// valid file, changes one field and expects the exact error, a header refused with its reason
// or a page that raises the damage error, with no crash, no endless walk and no write to the
// table; then random byte changes in each format.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/index/index_factory.h"
#include "engine/index/tag_checker.h"
#include "index_test_util.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::Bytes;
using test::Record;
using test::TDbfLayout;
using test::TempDir;

// Builds a small valid index of each format, keeps its bytes, then writes altered copies over the
// index file and checks what the engine makes of them. A damaged header must keep the file from
// opening and give an exact reason. A damaged page must still let the file open, then raise the
// damage error during a walk in order and fail the checker. Random byte changes may only end in a
// refusal, an engine error or a checker report. Every case builds a fresh fixture, and the table's
// bytes are compared with the saved copy after each one. LE32 and LE16 give the little-endian
// bytes the cases write in place.
std::vector<uint8_t> LE32(uint32_t v) {
  std::vector<uint8_t> b(4);
  PutLE32(b.data(), v);
  return b;
}
std::vector<uint8_t> LE16(uint16_t v) {
  std::vector<uint8_t> b(2);
  PutLE16(b.data(), v);
  return b;
}

// D.DBF (300 records, NAME C(12), no production flag) with a two-level index on NAME: D.NTX,
// D.NDX, or the tag NAME of D.MDX.
class TDamageFixture {
 public:
  explicit TDamageFixture(TxbIndexKind kind) : Kind(kind) {
    TDbfLayout layout;
    layout.Fields = {{"NAME", 'C', 12, 0}};
    for (int i = 0; i < 300; ++i) {
      char name[16];
      // 37 and 1000 share no factor, so the 300 names are distinct and out of key order: i=0 gives
      // N00000, i=27 gives N00999, i=28 gives N00036.
      std::snprintf(name, sizeof name, "N%05d", (i * 37) % 1000);
      layout.Records.push_back(Record(layout, {name}));
    }
    test::WriteDbf(Dir.File("D.DBF"), layout);
    Path = Dir.File(std::string("D") + (kind == TxbIndexKind::NTX   ? ".NTX"
                                        : kind == TxbIndexKind::NDX ? ".NDX"
                                                                    : ".MDX"));
    {
      // The inner scope destroys the index and the table before ReadFileBytes, so Good and Table
      // are read only after both objects are gone.
      TxbFoxFile table(Dir.File("D.DBF"), false, true);
      auto file = OpenIndexFileByExtension(&table, Path, true, false, true);
      file->CreateTag("NAME", "NAME", static_cast<int>(kind), 0, false, true, "");
    }
    Good = test::ReadFileBytes(Path);
    Table = test::ReadFileBytes(Dir.File("D.DBF"));
    switch (kind) {
      case TxbIndexKind::NTX:
        // The NTX header holds the root as a byte offset at byte 4. Byte 2 of the root page holds
        // where item 0 lies in the page, and the child pointer is read at that item's start.
        Root = GetLE32(&Good[4]);
        FirstChild = Root + GetLE16(&Good[Root + 2]);  // where item 0 of the root lies
        break;
      case TxbIndexKind::NDX:
        // The NDX header holds the root as a block number; times 512 it gives the byte offset. The
        // first child pointer follows the root's 4-byte key count, so root block 3 gives Root 1536
        // and FirstChild 1540.
        Root = GetLE32(&Good[0]) * 512;
        FirstChild = Root + 4;
        break;
      default:
        // Byte 544 holds the block of tag NAME's header, and that header's first 4 bytes hold the
        // root's block. The first child pointer lies 8 bytes into the root page.
        TagHeader = GetLE32(&Good[512 + 32]) * 512;
        Root = GetLE32(&Good[TagHeader]) * 512;
        FirstChild = Root + 8;
        break;
    }
  }

  // Each call starts again from Good, so only this one change is present. The offset plus the
  // number of bytes must stay within the file, because indexing is unchecked.
  void Damage(uint32_t offset, const std::vector<uint8_t>& bytes) {
    Bytes damaged = Good;
    for (size_t i = 0; i < bytes.size(); ++i) damaged[offset + i] = bytes[i];
    test::WriteFileBytes(Path, damaged);
  }

  // For example, "D.NTX". Each expected error text names the file this way.
  std::string Name() const { return Path.substr(Path.find_last_of('/') + 1); }

  TxbIndexKind Kind;
  TempDir Dir;
  std::string Path;
  Bytes Good;
  Bytes Table;
  // Set only for MDX; it stays 0 for NTX and NDX.
  uint32_t TagHeader = 0;
  uint32_t Root = 0;
  uint32_t FirstChild = 0;  // the root's first child pointer
};

struct THeaderCase {
  TxbIndexKind Kind;
  const char* What;
  int Field;  // offset in the header (MDX: -1000 - n for offset n of the tag header)
  std::vector<uint8_t> Bytes;
  const char* Reason;
};

TEST(TxbIndexFormatsDamageTest, BadHeadersRefuseTheFileWithoutWritingTheTable) {
  // The reasons carry the fixture's numbers: key length 12, and item size 20 for NTX and NDX but
  // 16 for MDX. 0x1234 is read back as 4660, and 'X' as key type 88.
  const THeaderCase cases[] = {
      {TxbIndexKind::NTX, "signature", 0, LE16(0x1234),
       "the signature 4660 is not that of a Clipper index"},
      {TxbIndexKind::NTX, "key length", 14, LE16(0),
       "the key length 0, item size 20 and decimals 0 do not fit together"},
      {TxbIndexKind::NTX, "capacity", 18, LE16(200),
       "the page capacity 200 does not fit a page of items of 20 bytes"},
      {TxbIndexKind::NTX, "root beyond the file", 4, LE32(1 << 20),
       "the root page 1048576 is not a page of the file"},
      {TxbIndexKind::NTX, "root not on a page", 4, LE32(1000),
       "the root page 1000 is not a page of the file"},
      {TxbIndexKind::NDX, "key type", 16, LE16(2),
       "the key type 2, key length 12 and item size 20 do not fit together"},
      {TxbIndexKind::NDX, "item size", 18, LE16(10),
       "the key type 0, key length 12 and item size 10 do not fit together"},
      {TxbIndexKind::NDX, "capacity", 14, LE16(40),
       "the page capacity 40 does not fit a block of items of 20 bytes"},
      {TxbIndexKind::NDX, "root block 0", 0, LE32(0),
       "the root block 0 is not a block of the file"},
      {TxbIndexKind::NDX, "root beyond the file", 0, LE32(5000),
       "the root block 5000 is not a block of the file"},
      {TxbIndexKind::MDX, "page size", 22, LE16(1000),
       "the page size 1000 and blocks per page 2 do not fit together"},
      {TxbIndexKind::MDX, "tag count", 28, LE16(60),
       "the tag table of 60 tags does not fit the header"},
      {TxbIndexKind::MDX, "tag header beyond the file", 512 + 32, LE32(5000),
       "the header of tag NAME at block 5000 is not a page of the file"},
      {TxbIndexKind::MDX,
       "key type",
       -1000 - 9,
       {'X'},
       "the key type 88, key length 12 and item size 16 of tag NAME do not fit together"},
      {TxbIndexKind::MDX, "capacity", -1000 - 14, LE16(100),
       "the page capacity 100 of tag NAME does not fit a page"},
      {TxbIndexKind::MDX, "root beyond the file", -1000 - 0, LE32(5000),
       "the root block 5000 of tag NAME is not a page of the file"},
  };
  for (const THeaderCase& row : cases) {
    TDamageFixture f(row.Kind);
    SCOPED_TRACE(f.Name() + ": " + row.What);
    // A Field of -1009 becomes TagHeader + 9, byte 9 of tag NAME's header. Fields above -1000 are
    // plain file offsets.
    const uint32_t offset = row.Field <= -1000
                                ? f.TagHeader + static_cast<uint32_t>(-1000 - row.Field)
                                : static_cast<uint32_t>(row.Field);
    f.Damage(offset, row.Bytes);
    {
      TxbFoxFile table(f.Dir.File("D.DBF"), false, true);
      auto file = OpenIndexFileByExtension(&table, f.Path, false, false, true);
      EXPECT_FALSE(IndexFileOpened(*file));
      EXPECT_EQ(IndexFileErrorText(*file), "Index file " + f.Name() + ": " + row.Reason);
    }
    // A good D.MDX would have set the table's production flag.
    EXPECT_EQ(test::ReadFileBytes(f.Dir.File("D.DBF")), f.Table);
  }
}

TEST(TxbIndexFormatsDamageTest, FileTooShortForItsHeaderIsRefused) {
  for (TxbIndexKind kind : {TxbIndexKind::NTX, TxbIndexKind::NDX, TxbIndexKind::MDX}) {
    TDamageFixture f(kind);
    SCOPED_TRACE(f.Name());
    // Keeps only the first 300 bytes, so each file ends inside its first 512. The test asks only
    // for some error text, not its wording.
    test::WriteFileBytes(f.Path, Bytes(f.Good.begin(), f.Good.begin() + 300));
    TxbFoxFile table(f.Dir.File("D.DBF"), false, false);
    auto file = OpenIndexFileByExtension(&table, f.Path, false, false, false);
    EXPECT_FALSE(IndexFileOpened(*file));
    EXPECT_NE(IndexFileErrorText(*file), "");
  }
}

struct TPageCase {
  TxbIndexKind Kind;
  const char* What;
  bool AtChild;  // the change goes to the root's first child pointer, else the root's start
  std::vector<uint8_t> Bytes;
  const char* Error;  // after "page <root>: "
};

TEST(TxbIndexFormatsDamageTest, BadPagesRaiseTheDamageErrorAndTheCheckerNamesThem) {
  const TPageCase cases[] = {
      {TxbIndexKind::NTX, "key count", false, LE16(100), "key count 100 above the capacity 44"},
      {TxbIndexKind::NTX, "child outside", true, LE32(1 << 20),
       "item 0 refers to page 1048576, which is not a page of the file"},
      {TxbIndexKind::NTX,
       "child loop",
       true,
       {},
       "tag D is deeper than 64 levels (a loop of child pages)"},
      {TxbIndexKind::NDX, "key count", false, LE32(100), "key count 100 does not fit the page"},
      {TxbIndexKind::NDX, "child outside", true, LE32(5000),
       "child block 5000 is not a block of the file"},
      {TxbIndexKind::NDX,
       "child loop",
       true,
       {},
       "tag D is deeper than 64 levels (a loop of child pages)"},
      {TxbIndexKind::MDX, "key count", false, LE32(100), "key count 100 does not fit the page"},
      {TxbIndexKind::MDX, "child outside", true, LE32(5000),
       "child block 5000 is not a page of the file"},
      {TxbIndexKind::MDX,
       "child loop",
       true,
       {},
       "tag NAME is deeper than 64 levels (a loop of child pages)"},
  };
  for (const TPageCase& row : cases) {
    TDamageFixture f(row.Kind);
    SCOPED_TRACE(f.Name() + ": " + row.What);
    std::vector<uint8_t> bytes = row.Bytes;
    // A loop: the root's first child is the root itself.
    if (bytes.empty()) bytes = LE32(row.Kind == TxbIndexKind::NTX ? f.Root : f.Root / 512);
    f.Damage(row.AtChild ? f.FirstChild : f.Root, bytes);
    TxbFoxFile table(f.Dir.File("D.DBF"), false, false);
    auto file = OpenIndexFileByExtension(&table, f.Path, false, false, false);
    // The header is untouched, so opening must succeed; the damage shows only when pages are read.
    ASSERT_TRUE(IndexFileOpened(*file)) << IndexFileErrorText(*file);
    TxbIndexTag& tag = *file->TagByIndex(0);
    try {
      // The walk must throw ExbTableError. Its text names the root by its byte offset f.Root for
      // every format, even where the file stores block numbers. Any other exception type escapes
      // and fails the test.
      test::RecordOrder(tag);
      ADD_FAILURE() << "read without an error";
    } catch (const ExbTableError& e) {
      EXPECT_EQ(std::string(e.what()), "Index file " + f.Name() + " is damaged: page " +
                                           std::to_string(f.Root) + ": " + row.Error);
      EXPECT_EQ(e.Code(), kErrIndexOpen);
    }
    // The checker must report the same damage on its own, without the walk.
    EXPECT_FALSE(CheckTag(tag).Ok());
  }
}

// Random byte changes anywhere in the file: every outcome is an engine error or a report, within
// bounded time, and the table is never written.
TEST(TxbIndexFormatsDamageTest, RandomByteChangesNeverCrashOrHang) {
  for (TxbIndexKind kind : {TxbIndexKind::NTX, TxbIndexKind::NDX, TxbIndexKind::MDX}) {
    TDamageFixture f(kind);
    // Each format gets its own fixed seed, printed so that a failing run can be repeated.
    const unsigned seed = 20240617 + static_cast<unsigned>(kind);
    std::printf("damage seed %u for %s\n", seed, f.Name().c_str());
    std::mt19937 random(seed);
    int refused = 0;
    int raised = 0;
    int reported = 0;
    for (int round = 0; round < 200; ++round) {
      Bytes damaged = f.Good;
      // One to four byte changes per round, each at a random offset with a random value.
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int c = 0; c < changes; ++c) {
        // Half of the changes hit the headers and the root, where one byte matters most.
        const size_t span =
            random() % 2 == 0 ? std::min<size_t>(damaged.size(), 4096) : damaged.size();
        damaged[random() % span] = static_cast<uint8_t>(random());
      }
      test::WriteFileBytes(f.Path, damaged);
      try {
        TxbFoxFile table(f.Dir.File("D.DBF"), false, false);
        auto file = OpenIndexFileByExtension(&table, f.Path, false, false, false);
        // A refusal counts, and the round moves on without walking.
        if (!IndexFileOpened(*file)) {
          ++refused;
          continue;
        }
        for (int i = 0; i < file->TagCount(); ++i) {
          // The checker runs before the walk, so a tag it reports is counted even when the walk
          // then raises. A round can therefore add to both counts.
          if (!CheckTag(*file->TagByIndex(i)).Ok()) ++reported;
          test::RecordOrder(*file->TagByIndex(i));
        }
      } catch (const ExbEngineError&) {
        // The catch covers errors raised while opening, checking or walking. The three counts are
        // only printed, never checked.
        ++raised;
      }
    }
    std::printf("damage of %s: %d refused, %d raised, %d reported by the checker\n",
                f.Name().c_str(), refused, raised, reported);
    // Checked once, after all 200 rounds of this format.
    EXPECT_EQ(test::ReadFileBytes(f.Dir.File("D.DBF")), f.Table);
  }
}

}  // namespace
}  // namespace orvane
