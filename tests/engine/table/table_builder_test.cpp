// The four table builders: header, descriptors and memo files as written, build-once and
// build-on-destroy, tables filled through the field operations after building, and renaming
// fields of existing tables.

#include "engine/table/table_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/table/fox_file.h"
#include "engine/table/memo_file.h"
#include "engine/table/table_cipher.h"
#include "support/dbf_builder.h"
#include "support/expect_error.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::Bytes;

// Each test writes its tables into a fresh temporary folder owned by FDir, so file names can
// repeat across tests and sizes can be checked byte for byte.
class TxbDbfBuildTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return FDir.File(name); }
  Bytes FileBytes(const std::string& name) const { return test::ReadFileBytes(Path(name)); }
  test::TempDir FDir;
};

TEST_F(TxbDbfBuildTest, DBase3TableHasTheHeaderItsFieldsNeed) {
  TxbDbfBuild b(Path("people"));
  b.AddField("name", 'c', 0, 30);
  b.AddField("age", 'N', 0, 3);
  // A later size of 98 bytes shows it was skipped: 32 header bytes, two 32-byte descriptors and
  // one 0x0D make 97, plus the 0x1A end marker.
  b.AddField("", 'N', 0, 3);  // an empty name adds nothing
  b.Build();
  EXPECT_EQ(b.FileName(), Path("people.dbf"));
  Bytes f = FileBytes("people.dbf");
  ASSERT_EQ(f.size(), 98u);
  EXPECT_EQ(f[0], 0x03);
  EXPECT_EQ(GetLE32(&f[4]), 0u);
  EXPECT_EQ(GetLE16(&f[8]), 97);
  // Record length 34 is the deletion flag byte plus 30 for NAME and 3 for AGE.
  EXPECT_EQ(GetLE16(&f[10]), 34);
  for (size_t i = 12; i < 32; ++i) EXPECT_EQ(f[i], 0) << i;
  // Descriptors start at 32; the lower-case name and the 'c' type passed to AddField come out
  // upper-cased.
  EXPECT_EQ(std::string(f.begin() + 32, f.begin() + 43), std::string("NAME\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(f[43], 'C');
  EXPECT_EQ(f[48], 30);
  EXPECT_EQ(f[64 + 11], 'N');
  EXPECT_EQ(f[64 + 16], 3);
  EXPECT_EQ(f[96], 0x0D);
  EXPECT_EQ(f[97], 0x1A);
  // No M field was added, so no memo file may appear beside the table.
  EXPECT_FALSE(FileExists(Path("people.dbt")));
}

TEST_F(TxbDbfBuildTest, FieldLengthsFollowTheType) {
  struct Case {
    char type;
    int decimals, length;
    int lengthByte, decimalsByte;
  } cases[] = {{'B', 5, 20, 8, 2},  {'C', 3, 300, 44, 1}, {'D', 2, 3, 8, 0},  {'T', 1, 1, 8, 0},
               {'I', 2, 9, 4, 0},   {'L', 1, 5, 1, 0},    {'Y', 0, 3, 8, 4},  {'N', 2, 12, 12, 2},
               {'F', 3, 20, 20, 3}, {'M', 1, 1, 10, 0},   {'G', 0, 0, 10, 0}, {'Q', 7, 9, 9, 7}};
  TxbDbfBuild b(Path("t.dbf"));
  int recordLength = 1;
  // A C field longer than 255 keeps its low byte in the length byte and its high byte in the
  // decimals byte: 300 = 1 * 256 + 44, hence 44 and 1; every other type adds its length byte to
  // the record.
  for (const Case& c : cases) {
    b.AddField(std::string("F") + c.type, c.type, c.decimals, c.length);
    recordLength += c.type == 'C' ? 300 : c.lengthByte;
  }
  for (int i = 0; i < b.FieldCount(); ++i) {
    SCOPED_TRACE(cases[i].type);
    EXPECT_EQ(b.Field(i)[16], cases[i].lengthByte);
    EXPECT_EQ(b.Field(i)[17], cases[i].decimalsByte);
  }
  EXPECT_EQ(b.RecordLength(), recordLength);
  b.Build();
  TxbFoxFile t(Path("t.dbf"), false, false);
  // Reading the table back proves 300 is rebuilt from both bytes and the next field starts 300
  // bytes later.
  EXPECT_EQ(t.FieldLength(2), 300);
  EXPECT_EQ(t.FieldOffset(3), t.FieldOffset(2) + 300);
}

TEST_F(TxbDbfBuildTest, NamesAreCutToTenCharactersAndUpperCased) {
  TxbDbfBuild b(Path("t.dbf"));
  b.AddField("averylongname", 'C', 0, 5);
  EXPECT_EQ(std::string(b.Field(0).begin(), b.Field(0).begin() + 11),
            std::string("AVERYLONGN\0", 11));
}

TEST_F(TxbDbfBuildTest, EachBuilderWritesItsVersionAndMemoFile) {
  struct Case {
    TCreateDbfType type;
    uint8_t plain, memo;
    const char* memoFile;
    size_t memoSize;
  } cases[] = {{TCreateDbfType::DbaseIII, 0x03, 0x83, "t.dbt", 513},
               {TCreateDbfType::DbaseIV, 0x03, 0x8B, "t.dbt", 24},
               {TCreateDbfType::FoxPro2, 0x03, 0xF5, "t.fpt", 512},
               {TCreateDbfType::VFP3, 0x30, 0x30, "t.fpt", 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    auto plain = NewDbfBuild(c.type, Path("p"));
    plain->AddField("A", 'C', 0, 1);
    plain->Build();
    EXPECT_EQ(FileBytes("p.dbf")[0], c.plain);

    auto b = NewDbfBuild(c.type, Path("t"));
    b->AddField("A", 'C', 0, 1);
    b->AddField("NOTES", 'M', 0, 0);
    b->Build();
    const Bytes table = FileBytes("t.dbf");
    EXPECT_EQ(table[0], c.memo);
    const Bytes memo = FileBytes(c.memoFile);
    ASSERT_EQ(memo.size(), c.memoSize);
    // dBase III: next free block 1, a header block of 512 bytes and a trailing 0x1A make 513
    // bytes.
    if (c.type == TCreateDbfType::DbaseIII) {
      EXPECT_EQ(GetLE32(memo.data()), 1u);
      EXPECT_EQ(std::string(memo.begin() + 8, memo.begin() + 10), std::string("T\0", 2));
      EXPECT_EQ(memo[512], 0x1A);
    } else if (c.type == TCreateDbfType::DbaseIV) {
      EXPECT_EQ(GetLE32(memo.data()), 1u);
      EXPECT_EQ(memo[8], 'T');
      EXPECT_EQ(memo[18], 0x02);
      EXPECT_EQ(memo[19], 0x01);
      EXPECT_EQ(GetLE16(&memo[20]), 512);
    } else {
      EXPECT_EQ(GetBE32(memo.data()), 8u);
      EXPECT_EQ(GetBE16(&memo[6]), 64);
    }
  }
}

TEST_F(TxbDbfBuildTest, VisualFoxProTableEndsWithItsBacklink) {
  TxbDBVFPBuild b(Path("v.dbf"));
  b.AddField("ID", 'I', 0, 0);
  b.AddField("NOTES", 'M', 0, 0);
  b.Build();
  const Bytes f = FileBytes("v.dbf");
  EXPECT_EQ(f[0], 0x30);
  EXPECT_EQ(f[28], 0x02);
  // The header holds 32 bytes, two descriptors and 0x0D (97 bytes), then the 263-byte backlink: 97
  // + 263 = 360 = 32 * 2 + 296.
  EXPECT_EQ(GetLE16(&f[8]), 32 * 2 + 296);
  EXPECT_EQ(f.size(), 32u * 2 + 296);
  // In Visual FoxPro a memo field takes 4 bytes, whatever length was asked for.
  EXPECT_EQ(f[32 + 32 + 16], 4) << "M is 4 bytes";
  EXPECT_EQ(f[32 * 3], 0x0D);
  EXPECT_EQ(f.back(), 0) << "no 0x1A after the backlink";
  TxbFoxFile t(Path("v.dbf"), false, false);
  EXPECT_EQ(t.Backlink().size(), 263u);
  EXPECT_TRUE(t.HasMemo());
}

TEST_F(TxbDbfBuildTest, BuildsOnceAndOnDestructionButNotWhileUnwinding) {
  {
    // The builder is only destroyed, never built: the destructor must write the table.
    TxbDbfBuild b(Path("a.dbf"));
    b.AddField("X", 'C', 0, 2);
  }
  EXPECT_TRUE(FileExists(Path("a.dbf")));
  try {
    TxbDbfBuild b(Path("b.dbf"));
    b.AddField("X", 'C', 0, 2);
    // The exception unwinds through the destructor, which must then leave no file behind.
    throw std::runtime_error("the caller refused a field");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(FileExists(Path("b.dbf")));
  TxbDbfBuild c(Path("c.dbf"));
  c.AddField("X", 'C', 0, 2);
  c.Build();
  c.AddField("Y", 'C', 0, 2);
  // Fields added after Build are ignored and the second Build writes nothing: 66 bytes are header,
  // one descriptor, 0x0D and 0x1A, so only X exists.
  c.Build();
  EXPECT_EQ(FileBytes("c.dbf").size(), 32u + 32 + 2);
}

// A table written over an old one takes the place of its memo file and production index: the
// old ones, whatever their case, must not pair with the new table.
TEST_F(TxbDbfBuildTest, WritingOverATableRemovesItsOldMemoAndProductionIndex) {
  struct Case {
    bool newMemo;
    std::vector<std::string> left;  // the files of the folder afterwards
  };
  // keep.ntx and zz.cdx must survive because their base names differ from z; the z.CDX and Z.mdx
  // files go in both cases, and the old z.FPT goes unless a new memo file is made.
  for (const Case& c : {Case{false, {"keep.ntx", "z.dbf", "zz.cdx"}},
                        Case{true, {"keep.ntx", "z.FPT", "z.dbf", "zz.cdx"}}}) {
    SCOPED_TRACE(c.newMemo);
    {
      TxbDBVFPBuild old(Path("z.dbf"));
      old.AddField("NOTE", 'M', 0, 4);
      old.Build();
    }
    // The old memo file is given an upper-case extension so that its removal must ignore case.
    std::filesystem::rename(Path("z.fpt"), Path("z.FPT"));
    for (const char* other : {"z.CDX", "Z.mdx", "keep.ntx", "zz.cdx"})
      test::WriteFileText(Path(other), "stale");
    {
      TxbDBVFPBuild again(Path("z.dbf"));
      again.AddField("NAME", 'C', 0, 5);
      if (c.newMemo) again.AddField("NOTE", 'M', 0, 4);
      again.Build();
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(FDir.Path()))
      files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.left);
    if (c.newMemo) {
      // The folder listing expects the new memo under the name z.FPT, and its 512 bytes are an
      // empty FoxPro memo header.
      EXPECT_EQ(FileBytes("z.FPT").size(), 512u);  // the new, empty memo file
    }
    // Everything is removed so the second case starts in an empty folder.
    for (const std::string& name : files) std::filesystem::remove(Path(name));
  }
}

TEST_F(TxbDbfBuildTest, TablesTheHeaderCannotDescribeAreRefused) {
  TxbDbfBuild b(Path("wide.dbf"));
  // Two 40000-byte fields make a record of 80001 bytes, which the 16-bit record length in the
  // header cannot hold.
  for (int i = 0; i < 2; ++i) b.AddField("C" + std::to_string(i), 'C', 0, 40000);
  try {
    b.Build();
    ADD_FAILURE() << "no error";
  } catch (const ExbTableError& e) {
    EXPECT_EQ(std::string(e.what()), "Field list is invalid");
  }
  // A refused build must leave no partial table.
  EXPECT_FALSE(FileExists(Path("wide.dbf")));
}

// Tables made by each builder and filled through the field operations read back the same.
TEST_F(TxbDbfBuildTest, BuiltTablesTakeRecordsAndMemos) {
  // 511 bytes is one short of a 512-byte block, a length that lands next to block boundaries in
  // the block-based memo formats.
  const std::string memo511(511, 'm');
  for (TCreateDbfType type : {TCreateDbfType::DbaseIII, TCreateDbfType::DbaseIV,
                              TCreateDbfType::FoxPro2, TCreateDbfType::VFP3}) {
    SCOPED_TRACE(static_cast<int>(type));
    {
      auto b = NewDbfBuild(type, Path("f"));
      b->AddField("NAME", 'C', 0, 12);
      b->AddField("AMOUNT", 'N', 2, 9);
      b->AddField("NOTES", 'M', 0, 0);
      b->Build();
    }
    {
      TxbFoxFile t(Path("f.dbf"), false, true);
      for (int r = 0; r < 3; ++r) {
        t.BlankRecord();
        t.SetText(1, "row " + std::to_string(r));
        t.SetNumber(2, r * 1.5);
        const std::string memo = r == 1 ? memo511 : "memo " + std::to_string(r);
        t.WriteMemo(3, memo.data(), static_cast<int64_t>(memo.size()));
        t.AppendRecord();
      }
    }
    TxbFoxFile t(Path("f.dbf"), false, false);
    ASSERT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.HeaderRecordCount(), 3);
    for (int r = 1; r <= 3; ++r) {
      t.GoTo(r);
      // GetRaw returns the whole 12-byte field, so "row 0" comes back padded with seven spaces.
      EXPECT_EQ(t.GetRaw(1), "row " + std::to_string(r - 1) + "       ");
      // Exact equality holds because multiples of 1.5 are written exactly with two decimals.
      EXPECT_EQ(t.GetNumber(2), (r - 1) * 1.5);
      EXPECT_EQ(t.ReadMemoBytes(3), r == 2 ? memo511 : "memo " + std::to_string(r - 1));
    }
  }
}

// --- renaming fields -----------------------------------------------------------------------------

TEST_F(TxbDbfBuildTest, RenamedFieldsAreWrittenBackLeavingOtherBytes) {
  test::TDbfLayout layout;
  layout.Version = 0x32;
  layout.LanguageDriver = 0x03;
  layout.Fields = {{"OLDNAME", 'V', 10, 0}, {"KEEP", 'C', 4, 0}};
  layout.Records = {" abc       keep"};
  test::WriteDbf(Path("r.dbf"), layout);
  const Bytes before = FileBytes("r.dbf");
  {
    TxbFoxFile t(Path("r.dbf"), false, true);
    // The name is cut to 10 characters and kept in the case given, while FieldNoByName finds it
    // without regard to case.
    RenameField(t, 1, "newer_name_too_long");
    EXPECT_EQ(t.FieldName(1), "newer_name");
    EXPECT_EQ(t.FieldNoByName("NEWER_NAME"), 1);
    WriteFieldDefinitions(t);
    // Field 3 is past the table's two fields and an empty name is refused; both raise the same
    // engine error.
    test::ExpectEngineError([&] { RenameField(t, 3, "x"); }, 10000, 1299,
                            " RenameField() : incorrect parameter.");
    test::ExpectEngineError([&] { RenameField(t, 1, ""); }, 10000, 1299,
                            " RenameField() : incorrect parameter.");
  }
  Bytes after = FileBytes("r.dbf");
  EXPECT_EQ(std::string(after.begin() + 32, after.begin() + 43), std::string("newer_name\0", 11));
  // The old name bytes are copied back so that the whole-file comparison checks no other byte
  // moved, including the 'V' type and the language driver.
  std::copy(before.begin() + 32, before.begin() + 43, after.begin() + 32);
  EXPECT_TRUE(after == before) << "only the name bytes change (the V type stays)";
}

TEST_F(TxbDbfBuildTest, FieldDefinitionsOfEncryptedTablesStayEncrypted) {
  test::TDbfLayout layout;
  layout.LanguageDriver = 0x03;
  layout.Fields = {{"A", 'C', 3, 0}, {"B", 'N', 4, 1}};
  layout.Records = {" abc 1.5"};
  Bytes b = test::BuildDbf(layout);
  // Byte 15 marks the table as encrypted; then the descriptors (header length minus 33 bytes, that
  // is 32 per field, leaving out the header and the 0x0D) and the single record are encrypted in
  // place.
  b[15] = 1;
  Crypt("pw", &b[32], &b[32], GetLE16(&b[8]) - 33, true);
  Crypt("pw", &b[GetLE16(&b[8])], &b[GetLE16(&b[8])], GetLE16(&b[10]), true);
  test::WriteFileBytes(Path("e.dbf"), b);
  {
    TxbFoxFile t(Path("e.dbf"), false, true, "pw");
    RenameField(t, 2, "PRICE");
    WriteFieldDefinitions(t);
  }
  // Reopening with the password and reading PRICE and 1.5 shows the rewritten descriptors were
  // encrypted again and the record left intact.
  TxbFoxFile t(Path("e.dbf"), false, false, "pw");
  EXPECT_EQ(t.FieldName(2), "PRICE");
  t.GoTo(1);
  EXPECT_EQ(t.GetNumber(2), 1.5);
}

TEST_F(TxbDbfBuildTest, FieldDefinitionsOfLevel7TablesAreRefused) {
  test::TDbfLayout layout;
  // Version byte 0x04 marks the level 7 table that WriteFieldDefinitions refuses to rewrite.
  layout.Version = 0x04;
  layout.Fields = {{"A", 'C', 3, 0}};
  test::WriteDbf(Path("seven.dbf"), layout);
  TxbFoxFile t(Path("seven.dbf"), false, true);
  test::ExpectEngineError([&] { WriteFieldDefinitions(t); }, 10000, 1299,
                          " WriteFieldDefinitions() : Visual dBase not supported.");
}

}  // namespace
}  // namespace orvane
