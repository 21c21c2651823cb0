// Walks in index order over damaged files of every index format: an entry whose record number
// is no record of the table, a record met twice or a tag with fewer entries than the table has
// records ends the walk with the damage error naming the file and the tag, instead of a short
// or repeated listing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/index/index_factory.h"
#include "index_test_util.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::Bytes;
using test::Record;
using test::TDbfLayout;
using test::TempDir;

constexpr int kRecords = 300;

const char* Extension(TxbIndexKind kind) {
  switch (kind) {
    case TxbIndexKind::CDX:
      return ".CDX";
    case TxbIndexKind::IDX:
      return ".IDX";
    case TxbIndexKind::NTX:
      return ".NTX";
    case TxbIndexKind::NDX:
      return ".NDX";
    default:
      return ".MDX";
  }
}

TDbfLayout Names(int count) {
  TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 12, 0}};
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%05d", (i * 37) % 1000);
    layout.Records.push_back(Record(layout, {name}));
  }
  return layout;
}

// D.DBF (300 records, NAME C(12)) with a two-level index on NAME in the format of kind, and the
// places in it that the cases change: the first leaf page and its first two entries' record
// numbers (formats with fixed-size items).
class TWalkFixture {
 public:
  explicit TWalkFixture(TxbIndexKind kind) : Kind(kind) {
    test::WriteDbf(Dir.File("D.DBF"), Names(kRecords));
    Path = Dir.File(std::string("D") + Extension(kind));
    {
      TxbFoxFile table(Dir.File("D.DBF"), false, true);
      auto file = OpenIndexFileByExtension(&table, Path, true, false, true);
      file->CreateTag("NAME", "NAME", static_cast<int>(kind), 0, false, true, "");
      Order = test::RecordOrder(*file->TagByIndex(0));
    }
    Good = test::ReadFileBytes(Path);
    // A single-order file names its tag after the file.
    Tag = kind == TxbIndexKind::CDX || kind == TxbIndexKind::MDX ? "NAME" : "D";
    Locate();
  }

  void Locate() {
    switch (Kind) {
      case TxbIndexKind::NTX: {
        const uint32_t root = GetLE32(&Good[4]);
        Leaf = GetLE32(&Good[root + GetLE16(&Good[root + 2])]);
        PageBytes = 1024;
        Entry0 = Leaf + GetLE16(&Good[Leaf + 2]) + 4;
        Entry1 = Leaf + GetLE16(&Good[Leaf + 4]) + 4;
        break;
      }
      case TxbIndexKind::NDX: {
        const uint32_t root = GetLE32(&Good[0]) * 512;
        const uint32_t item = GetLE16(&Good[18]);
        Leaf = GetLE32(&Good[root + 4]) * 512;
        PageBytes = 512;
        Entry0 = Leaf + 4 + 4;
        Entry1 = Entry0 + item;
        break;
      }
      case TxbIndexKind::MDX: {
        const uint32_t header = GetLE32(&Good[512 + 32]) * 512;
        const uint32_t root = GetLE32(&Good[header]) * 512;
        Leaf = GetLE32(&Good[root + 8]) * 512;
        PageBytes = 1024;
        Entry0 = Leaf + 8;
        Entry1 = Entry0 + 16;
        break;
      }
      default: {
        // CDX: the first tag's header follows the directory; IDX: the header opens the file.
        const uint32_t header = Kind == TxbIndexKind::CDX ? 1536 : 0;
        const uint32_t root = GetLE32(&Good[header]);
        Leaf = GetBE32(&Good[root + 12 + 12 + 4]);
        RootChild = root + 12 + 12 + 4;
        PageBytes = 512;
        break;
      }
    }
  }

  void Damage(uint32_t offset, const Bytes& bytes) {
    Bytes damaged = Good;
    std::copy(bytes.begin(), bytes.end(), damaged.begin() + offset);
    test::WriteFileBytes(Path, damaged);
  }

  // The error of a walk from the first entry to the last (or back), or "" when it ends well.
  std::string WalkError(bool backwards = false) {
    TxbFoxFile table(Dir.File("D.DBF"), false, false);
    auto file = OpenIndexFileByExtension(&table, Path, false, false, false);
    if (!IndexFileOpened(*file)) return "refused: " + IndexFileErrorText(*file);
    TxbIndexTag& tag = *file->TagByIndex(0);
    try {
      if (backwards) {
        for (int32_t r = tag.Position(kPosLast); !tag.AtBof(); r = tag.Position(kPosPrior)) (void)r;
      } else {
        for (int32_t r = tag.Position(kPosFirst); !tag.AtEof(); r = tag.Position(kPosNext)) (void)r;
      }
    } catch (const ExbTableError& e) {
      EXPECT_EQ(e.Code(), kErrIndexOpen);
      return e.what();
    }
    return "";
  }

  std::string Name() const { return Path.substr(Path.find_last_of('/') + 1); }

  TxbIndexKind Kind;
  TempDir Dir;
  std::string Path;
  std::string Tag;
  std::vector<int32_t> Order;  // the records in key order
  Bytes Good;
  uint32_t Leaf = 0;
  uint32_t PageBytes = 0;
  uint32_t Entry0 = 0;  // record number of the leaf's first entry (fixed-size items)
  uint32_t Entry1 = 0;
  uint32_t RootChild = 0;  // the root's first child pointer (CDX, IDX)
};

Bytes BE32Bytes(uint32_t v) {
  Bytes b(4);
  PutBE32(b.data(), v);
  return b;
}

constexpr TxbIndexKind kKinds[] = {TxbIndexKind::CDX, TxbIndexKind::IDX, TxbIndexKind::NTX,
                                   TxbIndexKind::NDX, TxbIndexKind::MDX};

TEST(TxbOrderWalkTest, GoodTagsWalkBothWaysWithoutComplaint) {
  for (TxbIndexKind kind : kKinds) {
    TWalkFixture f(kind);
    SCOPED_TRACE(f.Name());
    EXPECT_EQ(static_cast<int>(f.Order.size()), kRecords);
    EXPECT_EQ(f.WalkError(), "");
    EXPECT_EQ(f.WalkError(true), "");
  }
}

TEST(TxbOrderWalkTest, DamagedEntriesAndPagesEndTheWalkWithTheDamageError) {
  struct TCase {
    TxbIndexKind Kind;
    const char* What;
    const char* Error;  // after "Index file <name> is damaged: "
  } cases[] = {
      {TxbIndexKind::CDX, "zeroed leaf page", "page 2560: an interior page without keys"},
      {TxbIndexKind::CDX, "child pointer to the tag directory",
       "tag NAME lists record 1536, which is not a record of the table (300 records)"},
      {TxbIndexKind::IDX, "zeroed leaf page", "page 1024: an interior page without keys"},
      {TxbIndexKind::NTX, "zeroed leaf page",
       "tag D ends after 0 entries, but the table has 300 records"},
      {TxbIndexKind::NTX, "zeroed entry", "tag D lists record 0, which is no record number"},
      {TxbIndexKind::NTX, "record twice", "tag D lists record 1 twice"},
      {TxbIndexKind::NDX, "zeroed leaf page",
       "tag D ends after 0 entries, but the table has 300 records"},
      {TxbIndexKind::NDX, "zeroed entry", "tag D lists record 0, which is no record number"},
      {TxbIndexKind::NDX, "record twice", "tag D lists record 1 twice"},
      {TxbIndexKind::MDX, "zeroed leaf page",
       "tag NAME ends after 0 entries, but the table has 300 records"},
      {TxbIndexKind::MDX, "zeroed entry", "tag NAME lists record 0, which is no record number"},
      {TxbIndexKind::MDX, "record twice", "tag NAME lists record 1 twice"},
  };
  for (const TCase& row : cases) {
    TWalkFixture f(row.Kind);
    SCOPED_TRACE(f.Name() + ": " + row.What);
    const std::string what = row.What;
    if (what == "zeroed leaf page") {
      f.Damage(f.Leaf, Bytes(f.PageBytes, 0));
    } else if (what == "zeroed entry") {
      f.Damage(f.Entry0, Bytes(4, 0));
    } else if (what == "record twice") {
      f.Damage(f.Entry1, Bytes(f.Good.begin() + f.Entry0, f.Good.begin() + f.Entry0 + 4));
    } else {
      f.Damage(f.RootChild, BE32Bytes(GetLE32(&f.Good[0])));
    }
    EXPECT_EQ(f.WalkError(), "Index file " + f.Name() + " is damaged: " + row.Error);
    // Backwards the walk meets the damage from the other side, yet meets it.
    EXPECT_NE(f.WalkError(true), "");
  }
}

// The table and its index disagree: records added without the index, or the table cut short.
TEST(TxbOrderWalkTest, EntriesAreCheckedAgainstTheTable) {
  for (TxbIndexKind kind : kKinds) {
    TWalkFixture f(kind);
    SCOPED_TRACE(f.Name());
    const std::string prefix = "Index file " + f.Name() + " is damaged: tag " + f.Tag + " ";
    test::WriteDbf(f.Dir.File("D.DBF"), Names(kRecords + 10));
    EXPECT_EQ(f.WalkError(), prefix + "ends after 300 entries, but the table has 310 records");
    EXPECT_EQ(f.WalkError(true), prefix + "ends after 300 entries, but the table has 310 records");
    test::WriteDbf(f.Dir.File("D.DBF"), Names(kRecords - 10));
    const int32_t beyond =
        *std::find_if(f.Order.begin(), f.Order.end(), [](int32_t r) { return r > kRecords - 10; });
    EXPECT_EQ(f.WalkError(), prefix + "lists record " + std::to_string(beyond) +
                                 ", which is not a record of the table (290 records)");
  }
}

}  // namespace
}  // namespace orvane
