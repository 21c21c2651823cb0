// The well-formedness rules that tell a near-miss password from the right one: cases of
// descriptors and records, and every table of the compatibility corpus, which must pass them so
// that encrypting a real table never locks its owner out.

#include "engine/table/well_formed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/core/errors.h"
#include "engine/table/fox_file.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

TxbFieldDesc Desc(const char* name, char type, int length, int decimals) {
  TxbFieldDesc f;
  std::memcpy(f.Raw.data(), name, std::strlen(name));
  f.Raw[11] = static_cast<uint8_t>(type);
  f.Raw[16] = static_cast<uint8_t>(length & 0xFF);
  f.Raw[17] = static_cast<uint8_t>(decimals);
  f.Name = name;
  f.Type = type;
  f.Length = length;
  f.Decimals = decimals;
  return f;
}

// One 32-byte descriptor.
test::Bytes Desc32(const char* name, char type, int length, int decimals) {
  test::Bytes d(32, 0);
  std::memcpy(d.data(), name, std::strlen(name));
  d[11] = static_cast<uint8_t>(type);
  d[16] = static_cast<uint8_t>(length & 0xFF);
  d[17] = static_cast<uint8_t>(decimals);
  return d;
}

TEST(WellFormedTest, Descriptors) {
  struct Row {
    const char* What;
    test::Bytes Desc;
    uint8_t Version;
    int Byte;  // a byte of the descriptor to set, -1 none
    uint8_t Value;
    bool Expected;
  };
  const Row rows[] = {
      {"plain C", Desc32("NAME", 'C', 20, 0), 0x03, -1, 0, true},
      {"long C", Desc32("NAME", 'C', 44, 2), 0x03, -1, 0, true},
      {"mixed-case name", Desc32("GPS_Date", 'D', 8, 0), 0x03, -1, 0, true},
      {"lower-case type", Desc32("NAME", 'c', 20, 0), 0x03, -1, 0, false},
      {"control byte in name", Desc32("N\x01ME", 'C', 20, 0), 0x03, -1, 0, false},
      {"blank first byte", Desc32(" NAME", 'C', 20, 0), 0x03, -1, 0, false},
      {"DEL in name", Desc32("NA\x7F", 'C', 20, 0), 0x03, -1, 0, false},
      {"byte after the name", Desc32("NAME", 'C', 20, 0), 0x03, 7, 'X', false},
      {"D of 9", Desc32("BORN", 'D', 9, 0), 0x03, -1, 0, false},
      {"L of 2", Desc32("OK", 'L', 2, 0), 0x03, -1, 0, false},
      {"N decimals beyond length", Desc32("AGE", 'N', 3, 4), 0x03, -1, 0, false},
      {"N of 65", Desc32("AGE", 'N', 65, 0), 0x03, -1, 0, false},
      {"offset in the record", Desc32("NAME", 'C', 20, 0), 0xF5, 12, 1, true},
      {"wrong offset", Desc32("NAME", 'C', 20, 0), 0xF5, 12, 2, false},
      {"reserved byte", Desc32("NAME", 'C', 20, 0), 0x03, 25, 0x20, false},
      {"work area", Desc32("NAME", 'C', 20, 0), 0x8B, 20, 1, true},
      {"production index flag", Desc32("NAME", 'C', 20, 0), 0x8B, 31, 1, true},
      {"production index flag 2", Desc32("NAME", 'C', 20, 0), 0x8B, 31, 2, false},
      {"VFP flags", Desc32("NAME", 'C', 20, 0), 0x30, 18, 0x02, true},
      {"VFP flags beyond the known", Desc32("NAME", 'C', 20, 0), 0x30, 18, 0x22, false},
      {"VFP auto-increment", Desc32("ID", 'I', 4, 0), 0x31, 19, 7, true},
      {"VFP reserved byte", Desc32("NAME", 'C', 20, 0), 0x30, 28, 0x20, false},
      {"VFP production index byte", Desc32("NAME", 'C', 20, 0), 0x30, 31, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    test::Bytes d = row.Desc;
    if (row.Byte >= 0) d[static_cast<size_t>(row.Byte)] = row.Value;
    EXPECT_EQ(DescriptorsWellFormed(d.data(), 1, row.Version), row.Expected);
    // Normalizing keeps what the descriptor defines and leaves it well-formed, unless what it
    // defines is itself wrong.
    NormalizeDescriptors(d.data(), 1, row.Version);
    for (size_t i : {0, 1, 2, 3, 11, 16, 17}) EXPECT_EQ(d[i], row.Desc[i]) << i;
    if (row.Expected) {
      EXPECT_TRUE(DescriptorsWellFormed(d.data(), 1, row.Version));
    }
  }
}

TEST(WellFormedTest, Records) {
  // NAME C5 at 1, BORN D8 at 6, OK L1 at 14, AGE N4 at 15: 19 bytes with the flag.
  std::vector<TxbFieldDesc> fields = {Desc("NAME", 'C', 5, 0), Desc("BORN", 'D', 8, 0),
                                      Desc("OK", 'L', 1, 0), Desc("AGE", 'N', 4, 1)};
  int offset = 1;
  for (TxbFieldDesc& f : fields) {
    f.Offset = offset;
    offset += f.Length;
  }
  struct Row {
    const char* Record;
    bool Expected;
  };
  const Row rows[] = {
      {" SMITH19991231T 4.5", true},
      {"*AB   20000101F  12", true},
      {" A\0\0\0\0        ?    ", true},
      {" A\0B  19991231T 4.5", false},  // a blank turned into NUL
      {"\0SMITH19991231T 4.5", false},  // deletion flag
      {"#SMITH19991231T 4.5", false},   // deletion flag
      {" SMITH1999\x11"
       "231T 4.5",
       false},                         // date digit
      {" SMITH19991231t 4.5", true},   // lower-case logicals are fine
      {" SMITH19991231X 4.5", false},  // logical
      {" SMITH199912311 4.5", true},   // logicals as digits
      {" SMITH19991231T 4\x0E"
       "5",
       false},  // number
      {" SMITH19991231T1E+3", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Record);
    EXPECT_EQ(RecordWellFormed(reinterpret_cast<const uint8_t*>(row.Record), 19, fields, 0x03),
              row.Expected);
  }
}

TEST(WellFormedTest, SampleSpreadsOverTheTable) {
  EXPECT_EQ(SampleRecordNumbers(0, 256), std::vector<int>{});
  EXPECT_EQ(SampleRecordNumbers(3, 256), (std::vector<int>{1, 2, 3}));
  const std::vector<int> sample = SampleRecordNumbers(100000, 256);
  ASSERT_EQ(sample.size(), 256u);
  EXPECT_EQ(sample.front(), 1);
  EXPECT_EQ(sample.back(), 100000);
  EXPECT_TRUE(std::is_sorted(sample.begin(), sample.end()));
}

// Tables of the corpus that break the rules on purpose (invalid descriptors or values) or by
// damage: text with NULs inside, deletion flags of 0, a date "NotAYear".
const std::set<std::string> kIllFormedDescriptors = {
    "dbf-reader-lais/dbase3_invalid_fields.dbf",
    "dbf-reader-lais/dbase3_invalid_fields_type.dbf",
};
const std::set<std::string> kIllFormedRecords = {
    "dbfdatareader/dbase_03_nullchar.dbf",
    "dbfread/invalid_value.dbf",
    "infused-dbf/mazovia.dbf",
    "javadbf/bug-33-corrupted-file-sync-mode/myfileafter-corrupted.dbf",
};

// Every corpus table, encrypted, would open again with its password: its descriptors, once
// normalized as encrypting does, and its records pass the rules.
TEST(WellFormedTest, CorpusTablesPassTheRules) {
  const std::string corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "compatibility corpus not found (../shared/corpus)";
  int checked = 0;
  int asWritten = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".dbf" && ext != ".DBF")) continue;
    const std::string relative = std::filesystem::relative(entry.path(), corpus).string();
    SCOPED_TRACE(relative);
    std::unique_ptr<TxbFoxFile> table;
    try {
      table = std::make_unique<TxbFoxFile>(entry.path().string(), true, false);
    } catch (const ExbEngineError&) {
      continue;  // tables we cannot open are tested elsewhere
    }
    const size_t first = table->IsDBase7() ? 68 : 32;
    const size_t count = static_cast<size_t>(table->FieldCount());
    const size_t size = table->IsDBase7() ? 48 : 32;
    test::Bytes area(first + count * size);
    ASSERT_EQ(table->ReadAt(0, area.data(), static_cast<int64_t>(area.size())),
              static_cast<int64_t>(area.size()));
    if (DescriptorsWellFormed(&area[first], count, table->Version())) ++asWritten;
    NormalizeDescriptors(&area[first], count, table->Version());
    EXPECT_EQ(DescriptorsWellFormed(&area[first], count, table->Version()),
              kIllFormedDescriptors.count(relative) == 0);
    bool recordsWellFormed = true;
    for (int n : SampleRecordNumbers(table->RecordCount(), 256)) {
      table->GoTo(n);
      recordsWellFormed =
          recordsWellFormed &&
          RecordWellFormed(table->Record(), static_cast<size_t>(table->RecordLength()),
                           table->FieldDescs(), table->Version());
    }
    EXPECT_EQ(recordsWellFormed, kIllFormedRecords.count(relative) == 0);
    ++checked;
  }
  std::printf("%d corpus tables checked, %d with descriptors well-formed as written\n", checked,
              asWritten);
  EXPECT_GT(checked, 200);
}

}  // namespace
}  // namespace orvane
