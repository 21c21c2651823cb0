// Memo fields through the table: reading and writing memos of the current record for each memo
// format, damaged memos naming table and field, missing memo files, encrypted tables, the
// memo's share of Flush, Rename and lock schemes, and records built by SetFieldsFromValues.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
using test::TDbfLayout;

// A version byte, the memo file name that goes with it, and the bytes of an empty memo file that
// Make writes beside the table.
struct TFlavour {
  uint8_t version;
  const char* memoName;
  Bytes emptyMemo;
};

// 513 bytes with byte 0 set to 1 and a 0x1A after the first 512. The damaged-memo test compares
// only up to 512 for this format.
Bytes EmptyDbt3() {
  Bytes b(513, 0);
  b[0] = 1;
  b[512] = 0x1A;
  return b;
}

// 512 bytes with byte 0 set to 1 and the little-endian 512 at byte 20.
Bytes EmptyDbt4() {
  Bytes b(512, 0);
  b[0] = 1;
  PutLE16(&b[20], 512);
  return b;
}

// 512 bytes with big-endian 8 at byte 0 and 64 at byte 6.
Bytes EmptyFpt() {
  Bytes b(512, 0);
  PutBE32(&b[0], 8);
  PutBE16(&b[6], 64);
  return b;
}

// Indexed by the tests: 0 dBase III .dbt, 1 dBase IV .dbt, 2 FoxPro .fpt, 3 Visual FoxPro .fpt.
std::vector<TFlavour> Flavours() {
  return {{0x83, "t.dbt", EmptyDbt3()},
          {0x8B, "t.dbt", EmptyDbt4()},
          {0xF5, "t.fpt", EmptyFpt()},
          {0x30, "t.fpt", EmptyFpt()}};
}

class TxbFoxFileMemoTest : public ::testing::Test {
 protected:
  // A table NAME C(8), NOTES M with the given records (raw bytes after the deletion flag) and
  // an empty memo file of the flavour's format.
  TDbfLayout Layout(const TFlavour& flavour, std::vector<std::string> notes = {}) const {
    TDbfLayout layout;
    layout.Version = flavour.version;
    layout.LanguageDriver = 0x03;
    // Only 0x30 gets table flags 0x02 and a 4-byte memo field; the others use 10 bytes.
    const bool vfp = flavour.version == 0x30;
    layout.TableFlags = vfp ? 0x02 : 0x00;
    layout.Fields = {{"NAME", 'C', 8, 0}, {"NOTES", 'M', vfp ? 4 : 10, 0}};
    // One space for the deletion byte plus "name" padded to 8, then the memo field's raw bytes.
    for (const std::string& n : notes) layout.Records.push_back(" name    " + n);
    return layout;
  }

  // Writes the table and its empty memo file, then opens them through Open.
  std::unique_ptr<TxbFoxFile> Make(const TFlavour& flavour, std::vector<std::string> notes = {},
                                   bool shared = false) {
    test::WriteDbf(FDir.File("t.dbf"), Layout(flavour, notes));
    test::WriteFileBytes(FDir.File(flavour.memoName), flavour.emptyMemo);
    return Open(shared);
  }

  // Positions on record 1 when there is one, so field calls work at once.
  std::unique_ptr<TxbFoxFile> Open(bool shared = false, const std::string& password = "") {
    auto t = std::make_unique<TxbFoxFile>(FDir.File("t.dbf"), shared, true, password);
    if (t->RecordCount() > 0) t->GoTo(1);
    return t;
  }

  static void AppendWithMemo(TxbFoxFile& t, const std::string& memo) {
    t.BlankRecord();
    t.SetText(1, "row");
    // The memo is written into the blank buffer before AppendRecord, so the appended record
    // carries it.
    t.WriteMemo(2, memo.data(), static_cast<int64_t>(memo.size()));
    t.AppendRecord();
  }

  test::TempDir FDir;
};

TEST_F(TxbFoxFileMemoTest, MemosWrittenThroughFieldsReadBackAfterReopening) {
  const std::vector<std::string> memos = {"first memo", std::string(510, 'b'),
                                          std::string(511, 'c'), "", std::string(3000, 'e')};
  for (const TFlavour& flavour : Flavours()) {
    SCOPED_TRACE(static_cast<int>(flavour.version));
    {
      auto t = Make(flavour);
      for (const std::string& m : memos) AppendWithMemo(*t, m);
      // Rewriting the first memo in the record buffer and writing the record.
      t->GoTo(1);
      t->WriteMemo(2, "changed", 7);
      t->WriteRecord(1);
    }
    auto t = Open();
    ASSERT_EQ(t->RecordCount(), static_cast<int>(memos.size()));
    for (int r = 1; r <= t->RecordCount(); ++r) {
      t->GoTo(r);
      // Record 1 was rewritten with "changed"; the others keep their appended memos.
      const std::string expected = r == 1 ? "changed" : memos[static_cast<size_t>(r - 1)];
      EXPECT_EQ(t->MemoLength(2), static_cast<int64_t>(expected.size())) << r;
      EXPECT_TRUE(t->ReadMemoBytes(2) == expected) << r;
      // The display is lower-case "---memo---" for an empty memo and upper case otherwise.
      EXPECT_EQ(t->GetDisplay(2), expected.empty() ? "---memo---" : "---MEMO---") << r;
    }
    // An empty memo is a blank field, as the xBase programs write it: "0" in a 10-character
    // field sends other readers to block 0, the memo file's header. Also when a memo is
    // emptied. (Visual FoxPro's 4-byte block number is 0.)
    const std::string blank = flavour.version == 0x30 ? std::string() : std::string(10, ' ');
    t->GoTo(4);
    EXPECT_EQ(t->GetRaw(2), blank);
    t->GoTo(2);
    // Emptying a memo that had content must also leave the field blank.
    t->WriteMemo(2, "", 0);
    EXPECT_EQ(t->GetRaw(2), blank);
    EXPECT_EQ(t->MemoLength(2), 0);
  }
}

TEST_F(TxbFoxFileMemoTest, ReadMemoCutsToTheRequestedSize) {
  // FoxPro flavour.
  auto t = Make(Flavours()[2]);
  AppendWithMemo(*t, "0123456789");
  char buffer[4];
  int64_t size = 4;
  // `size` is both the request and the result: asking for 4 of the 10 bytes returns the first 4.
  t->ReadMemo(2, buffer, size);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  size = 0;
  // A request of 0 returns nothing and leaves size at 0.
  t->ReadMemo(2, buffer, size);
  EXPECT_EQ(size, 0);
}

TEST_F(TxbFoxFileMemoTest, DamagedMemosNameTableAndFieldAndLeaveTheRecordReadable) {
  struct Case {
    size_t flavour;
    std::string field;  // the stored block number
    const char* what;
  };
  const std::vector<Case> cases = {
      {0, "       abc", "dBase III block number that is no number"},
      {0, "        -4", "dBase III negative block number"},
      {0, "        90", "dBase III block past the end"},
      {1, "         1", "dBase IV block without its FF FF header"},
      {2, "      5000", "FoxPro block past the end"},
      {3, test::LE32Bytes(-7), "Visual FoxPro negative block number"},
      {3, test::LE32Bytes(8), "Visual FoxPro length past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFlavour flavour = Flavours()[c.flavour];
    // The dBase IV memo file is grown to 1024 bytes with 'x', so block 1 exists but has no FF FF
    // header.
    if (c.flavour == 1) flavour.emptyMemo.resize(1024, 'x');
    if (c.flavour == 3) {
      // Makes the file 576 bytes, with the 64 bytes after 512 starting with big-endian 1 and 1000,
      // so a memo read from there claims more bytes than the file holds.
      flavour.emptyMemo.resize(576, 0);
      PutBE32(&flavour.emptyMemo[512], 1);
      PutBE32(&flavour.emptyMemo[516], 1000);
    }
    auto t = Make(flavour, {c.field});
    const Bytes before = test::ReadFileBytes(FDir.File(flavour.memoName));
    // The damage stays in the memo; the NAME field of the same record reads normally.
    EXPECT_EQ(t->GetRaw(1), "name    ");
    const std::string message = "Memo record is bad in " + FDir.File("t.dbf") + "->NOTES";
    test::ExpectEngineError([&] { t->MemoLength(2); }, 1005, 6199, message);
    test::ExpectEngineError([&] { t->ReadMemoBytes(2); }, 1005, 6199, message);
    // The failed reads wrote nothing to the memo file.
    EXPECT_EQ(test::ReadFileBytes(FDir.File(flavour.memoName)), before);
    // A new memo replaces the damaged one without touching its blocks (the lone end-of-file
    // byte after an empty dBase III memo file is no block).
    t->WriteMemo(2, "fresh", 5);
    EXPECT_EQ(t->ReadMemoBytes(2), "fresh");
    const Bytes after = test::ReadFileBytes(FDir.File(flavour.memoName));
    // Bytes 0 to 7 are left out of the comparison, and the dBase III file is compared only up to
    // 512, before its final byte.
    const long kept = c.flavour == 0 ? 512 : static_cast<long>(before.size());
    EXPECT_TRUE(Bytes(after.begin() + 8, after.begin() + kept) ==
                Bytes(before.begin() + 8, before.begin() + kept));
  }
}

TEST_F(TxbFoxFileMemoTest, MissingMemoFileFailsOnlyTheMemoAccess) {
  TFlavour flavour = Flavours()[0];
  // A dBase III table with a memo field pointing at block 1, but no .dbt written.
  test::WriteDbf(FDir.File("t.dbf"), Layout(flavour, {"         1"}));
  auto t = Open();
  // Opening succeeds; only memo access reports the missing file.
  EXPECT_TRUE(t->MemoMissing());
  EXPECT_EQ(t->GetRaw(1), "name    ");
  // The display comes from the field alone, so it shows a memo without reading the file.
  EXPECT_EQ(t->GetDisplay(2), "---MEMO---");
  test::ExpectEngineError([&] { t->MemoLength(2); }, 2, 6101,
                          "File not found - " + FDir.File("t.dbt"));
}

// The memo file belongs to a table by its memo fields: a Visual FoxPro table written without
// the memo flag reads its .FPT, and a memo version byte without memo fields needs no memo file.
TEST_F(TxbFoxFileMemoTest, MemoFileGoesWithMemoFieldsWhateverTheFlags) {
  {
    SCOPED_TRACE("VFP table without the memo flag");
    const TFlavour vfp = Flavours()[3];
    {
      auto t = Make(vfp);
      AppendWithMemo(*t, "kept beside");
    }
    Bytes table = test::ReadFileBytes(FDir.File("t.dbf"));
    // Clearing byte 28 drops the flag the layout set to 0x02.
    table[28] = 0;
    test::WriteFileBytes(FDir.File("t.dbf"), table);
    auto t = Open();
    EXPECT_TRUE(t->HasMemo());
    EXPECT_EQ(t->ReadMemoBytes(2), "kept beside");
    // The table is closed before its .fpt is removed.
    t.reset();
    std::remove(FDir.File("t.fpt").c_str());
    t = Open();
    EXPECT_TRUE(t->MemoMissing());
    test::ExpectEngineError([&] { t->MemoLength(2); }, 2, 6101,
                            "File not found - " + FDir.File("t.fpt"));
  }
  // Memo versions with only a C field open without any memo file.
  for (uint8_t version : {0x83, 0x8B, 0xF5}) {
    SCOPED_TRACE(static_cast<int>(version));
    TDbfLayout layout;
    layout.Version = version;
    layout.Fields = {{"NAME", 'C', 8, 0}};
    layout.Records = {" dropped "};
    test::WriteDbf(FDir.File("d.dbf"), layout);
    TxbFoxFile t(FDir.File("d.dbf"), false, true);
    EXPECT_FALSE(t.HasMemo());
    EXPECT_FALSE(t.MemoMissing());
    t.GoTo(1);
    EXPECT_EQ(t.GetRaw(1), "dropped ");
  }
}

TEST_F(TxbFoxFileMemoTest, WriteMemoRefusesOtherFieldsAndTablesWithoutMemoFile) {
  auto t = Make(Flavours()[0], {"          "});
  test::ExpectEngineError([&] { t->WriteMemo(1, "x", 1); }, 1004, 1299,
                          "xBase field is of incorrect type - NAME");
  // A non-memo field has no memo object, and its memo length is 0.
  EXPECT_EQ(t->MemoOf(1), nullptr);
  EXPECT_EQ(t->MemoLength(1), 0);
  t.reset();

  TDbfLayout layout = Layout(Flavours()[0], {"          "});
  layout.Version = 0x03;  // dBase III without memo file, yet an M field
  test::WriteDbf(FDir.File("t.dbf"), layout);
  t = Open();
  // Reading yields 0 without a memo file, while writing raises the table error naming table and
  // field.
  EXPECT_EQ(t->MemoLength(2), 0);
  try {
    t->WriteMemo(2, "x", 1);
    ADD_FAILURE() << "no error";
  } catch (const ExbTableError& e) {
    EXPECT_EQ(std::string(e.what()), "Memo " + FDir.File("t.dbf") + "->NOTES not found");
  }
}

TEST_F(TxbFoxFileMemoTest, EncryptedTableScramblesItsMemos) {
  const std::string key = "pw";
  for (const TFlavour& flavour : Flavours()) {
    SCOPED_TRACE(static_cast<int>(flavour.version));
    // An encrypted table with one record whose memo is empty.
    Bytes b = test::BuildDbf(Layout(flavour, {std::string(flavour.version == 0x30 ? 4 : 10,
                                                          flavour.version == 0x30 ? '\0' : ' ')}));
    const size_t headerLength = GetLE16(&b[8]);
    const size_t recordLength = GetLE16(&b[10]);
    // The descriptors end 33 bytes before the header length, or 296 bytes before it for 0x30; only
    // the descriptors are scrambled.
    const size_t descriptors = headerLength - (flavour.version == 0x30 ? 296 : 33);
    b[15] = 1;
    Crypt(key, &b[32], &b[32], descriptors, true);
    Crypt(key, &b[headerLength], &b[headerLength], recordLength, true);
    test::WriteFileBytes(FDir.File("t.dbf"), b);
    test::WriteFileBytes(FDir.File(flavour.memoName), flavour.emptyMemo);
    const std::string memo = "secret memo text";
    {
      auto t = Open(false, key);
      ASSERT_NE(t->MemoOf(2), nullptr);
      // The memo file takes on the table's encryption.
      EXPECT_TRUE(t->MemoOf(2)->Encrypted());
      t->WriteMemo(2, memo.data(), static_cast<int64_t>(memo.size()));
      t->WriteRecord(1);
    }
    auto t = Open(false, key);
    EXPECT_EQ(t->ReadMemoBytes(2), memo);
    const std::string file = test::ReadFileText(FDir.File(flavour.memoName));
    // Read back through the key, the memo matches, but the file holds no plain copy of it.
    EXPECT_EQ(file.find(memo), std::string::npos) << "memo bytes are stored scrambled";
  }
}

TEST_F(TxbFoxFileMemoTest, FlushRenameAndLockSchemeReachTheMemo) {
  // Dbase IV flavour, opened shared.
  auto t = Make(Flavours()[1], {}, true);
  AppendWithMemo(*t, "kept across the rename");
  TxbMemo* memo = t->MemoOf(2);
  ASSERT_NE(memo, nullptr);
  // The memo is shared like its table and is dirty after the append until the table's Flush.
  EXPECT_TRUE(memo->Shared());
  EXPECT_TRUE(memo->Dirty());
  t->Flush();
  EXPECT_FALSE(memo->Dirty());
  // The table's lock scheme is passed on to the memo: 1 gives a 2-byte lock at 0xEFFFFFFE, and 2
  // gives 1000000000.
  t->SetLockScheme(1);
  EXPECT_EQ(memo->WriteLockOffset(), 0xEFFFFFFE);
  EXPECT_EQ(memo->WriteLockLength(), 2);
  t->SetLockScheme(2);
  EXPECT_EQ(memo->WriteLockOffset(), 1000000000);

  EXPECT_TRUE(t->Rename(FDir.File("renamed.dbf")));
  // Rename moves the .dbt along with the table.
  EXPECT_FALSE(FileExists(FDir.File("t.dbt")));
  const Bytes header = test::ReadFileBytes(FDir.File("renamed.dbt"));
  // Bytes 8 to 15 of the memo header take the new base name in upper case, padded with NUL to 8.
  EXPECT_EQ(std::string(header.begin() + 8, header.begin() + 16), std::string("RENAMED\0", 8));
  EXPECT_EQ(t->MemoFileName(), FDir.File("renamed.dbt"));
  t->GoTo(1);
  EXPECT_EQ(t->ReadMemoBytes(2), "kept across the rename");
}

TEST_F(TxbFoxFileMemoTest, SetFieldsFromValuesBuildsARecordAside) {
  TDbfLayout layout;
  layout.Version = 0x03;
  layout.LanguageDriver = 0x03;
  layout.Fields = {{"NAME", 'C', 6, 0}, {"AGE", 'N', 4, 1}, {"OK", 'L', 1, 0}};
  layout.Records = {" ann     2.5T"};
  test::WriteDbf(FDir.File("t.dbf"), layout);
  auto t = Open();
  // A copy of the table's own record buffer, compared after each call.
  const std::vector<uint8_t> own(t->Record(), t->Record() + t->RecordLength());

  std::vector<uint8_t> scratch;
  TxbVariant age;
  age.SetFloat(42);
  TxbVariant name;
  name.SetText("bob");
  // Names are trimmed and matched regardless of case. OK, the fourth entry, has no value left and
  // is written 'F', while the record's stored 'T' is not carried over. 42 is formatted as "42.0"
  // in N(4,1).
  t->SetFieldsFromValues(scratch, " name ; age;;ok", {name, age});
  EXPECT_EQ(std::string(scratch.begin(), scratch.begin() + t->RecordLength()), " bob   42.0F");
  // The values go into `scratch` only; the table's buffer and change flags are untouched.
  EXPECT_EQ(std::vector<uint8_t>(t->Record(), t->Record() + t->RecordLength()), own);
  EXPECT_FALSE(t->RecordChanged());
  for (bool flag : t->ChangeFlags()) EXPECT_FALSE(flag);

  TxbVariant one;
  one.SetText("7");
  t->SetFieldsFromValues(scratch, "AGE", one);
  // A second call rebuilds `scratch`: NAME and OK are blank again, and the text "7" becomes "
  // 7.0".
  EXPECT_EQ(std::string(scratch.begin(), scratch.begin() + t->RecordLength()), "        7.0 ");

  TxbVariant bad;
  bad.SetText("x");
  // "x" fails for the L field.
  EXPECT_THROW(t->SetFieldsFromValues(scratch, "OK", bad), ExbTableError);
  EXPECT_EQ(std::vector<uint8_t>(t->Record(), t->Record() + t->RecordLength()), own)
      << "the table's record is restored when a value fails";
  // A name that matches no field also throws.
  EXPECT_THROW(t->SetFieldsFromValues(scratch, "NOPE", one), ExbTableError);
}

}  // namespace
}  // namespace orvane
