/*
 * Tests the DBF table classes against files built byte by byte. Each test builds a layout with the
 * dbf_builder helpers, or patches the built bytes, and writes it into the fixture's temporary
 * directory. It then opens the file through TxbDbfFile or TxbFoxFile and checks what the object
 * reports or what ends up on disk. ErrorOf turns a thrown engine error into a message, code and
 * location that a test can compare. The lock and refresh tests use RunInChild so that a second
 * process holds its own handle on the same file.
 */
#include "engine/table/dbf_file.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/table/fox_file.h"
#include "engine/table/table_cipher.h"
#include "support/child_process.h"
#include "support/dbf_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::Bytes;
using test::RunInChild;
using test::TDbfFieldLayout;
using test::TDbfLayout;

// The message of the engine error that `action` raises, with its code and location.
struct RaisedError {
  std::string message;
  int code = 0;
  int location = 0;
};

// Runs `action` and reports how it failed. A table error yields its own code and location, and any
// other engine error yields -1 for both.
RaisedError ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ExbTableError& e) {
    return {e.what(), e.Code(), e.Location()};
  } catch (const ExbEngineError& e) {
    return {e.what(), -1, -1};
  }
  // No exception was thrown, so code and location stay 0; the damaged-header test reads code 0 as
  // "the file opened".
  return {};
}

// NAME C(8) and QTY N(4) give a record length of 1 deletion byte + 8 + 4 = 13, which the append
// test counts on. The third record starts with '*' and reads back as deleted in the encryption
// test.
TDbfLayout NamesTable(uint8_t version = 0x03) {
  TDbfLayout layout;
  layout.Version = version;
  layout.LanguageDriver = 0x03;
  layout.Fields = {{"NAME", 'C', 8, 0, 0}, {"QTY", 'N', 4, 0, 0}};
  layout.Records = {" Alice     1", " Bob       2", "*Carol     3"};
  return layout;
}

// Every test gets a fresh temporary directory. Write and WriteBytes put one file in it under
// `name`, which defaults to t.dbf.
class TxbDbfFileTest : public ::testing::Test {
 protected:
  std::string Write(const TDbfLayout& layout, const std::string& name = "t.dbf") {
    std::string path = FDir.File(name);
    test::WriteDbf(path, layout);
    return path;
  }
  std::string WriteBytes(const Bytes& bytes, const std::string& name = "t.dbf") {
    std::string path = FDir.File(name);
    test::WriteFileBytes(path, bytes);
    return path;
  }
  test::TempDir FDir;
  // Built with 1252 and 437 for every test; the code page detection test nests its own guard with
  // 1251 and 866 on top.
  test::EngineSettingsGuard FSettings{1252, 437};
};

TEST_F(TxbDbfFileTest, RecordCountIsMeasuredFromTheFileSize) {
  struct Row {
    const char* name;
    uint32_t headerCount;
    int records;
    std::string tail;  // bytes after the full records
    int expected;
  } rows[] = {
      {"header says more, last record cut short", 100, 98, "  Zed", 98},
      {"header says fewer", 1, 3, "\x1A", 3},
      {"0x1A padding beyond the header count", 2, 2, std::string(40, '\x1A'), 2},
      {"empty table with a lone space", 0, 0, " ", 0},
  };
  // Each row writes `records` full 13-byte records, stores `headerCount` in the header and then
  // appends `tail` as loose bytes.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TDbfLayout layout = NamesTable();
    layout.Records.assign(static_cast<size_t>(row.records), " Name      1");
    layout.HeaderRecordCount = row.headerCount;
    // Without the builder's end marker, `tail` is the only thing after the records.
    layout.EofMarker = false;
    Bytes bytes = test::BuildDbf(layout);
    bytes.insert(bytes.end(), row.tail.begin(), row.tail.end());
    TxbDbfFile t(WriteBytes(bytes), true, false);
    // The count comes from whole 13-byte records after the header. For example, 98 records plus
    // the 5 bytes of "  Zed" give 98. Forty 0x1A bytes, enough for three more records, still give
    // 2, so a run of 0x1A is not counted as records.
    EXPECT_EQ(t.RecordCount(), row.expected);
    // The stored count is reported as written, e.g. 100 while RecordCount is 98.
    EXPECT_EQ(t.HeaderRecordCount(), static_cast<int>(row.headerCount));
  }
}

TEST_F(TxbDbfFileTest, DescriptorFormsOfEveryFlavour) {
  {
    SCOPED_TRACE("0x32 V field reads as C");
    TDbfLayout layout;
    layout.Version = 0x32;
    layout.LanguageDriver = 0x03;
    layout.Fields = {{"NOTE", 'V', 10, 0, 0}, {"N", 'I', 4, 0, 0}};
    TxbFoxFile t(Write(layout), true, false);
    EXPECT_EQ(t.FieldDesc(1)->Type, 'C');
    // 1 deletion byte + 10 bytes of NOTE puts the second field at offset 11.
    EXPECT_EQ(t.FieldDesc(2)->Offset, 11);
    EXPECT_EQ(TableTypeName(t), "VFP9");
  }
  {
    SCOPED_TRACE("level 7: O is a B value, names keep up to 31 characters");
    TDbfLayout layout;
    layout.Version = 0x04;
    // Version 0x04 with an 18-character name; the name is kept whole.
    layout.Fields = {{"AVERYLONGFIELDNAME", 'O', 8, 0, 0}, {"TEXT", 'C', 5, 0, 0}};
    // 2.5 big-endian with the sign bit set, as dBase stores doubles of 0 and above.
    layout.Records = {std::string(" ") + std::string("\xC0\x04\0\0\0\0\0\0", 8) + "hello"};
    TxbFoxFile t(Write(layout), true, false);
    ASSERT_EQ(t.FieldCount(), 2);
    EXPECT_EQ(t.FieldDesc(1)->Name, "AVERYLONGFIELDNAME");
    // The field is typed B for reading while FileType keeps the 'O' from the descriptor. GetNumber
    // decodes the stored double of the comment above to 2.5.
    EXPECT_EQ(t.FieldDesc(1)->Type, 'B');
    EXPECT_EQ(t.FieldDesc(1)->FileType, 'O');
    // 1 deletion byte + 8 bytes of the O field.
    EXPECT_EQ(t.FieldDesc(2)->Offset, 9);
    t.GoTo(1);
    EXPECT_EQ(t.GetNumber(1), 2.5);
    EXPECT_EQ(t.GetRaw(2), "hello");
    EXPECT_EQ(TableTypeName(t), "Visual dBase");
  }
  {
    SCOPED_TRACE("C of length 300 is stored as 44 and 1; the next field starts 300 later");
    TDbfLayout layout = NamesTable(0x30);
    layout.Fields = {{"LONG", 'C', 300, 0, 0}, {"AFTER", 'C', 2, 0, 0}};
    // 299 'x' and one 'y' fill LONG exactly, so "AB" must land in AFTER.
    layout.Records = {" " + std::string(299, 'x') + "yAB"};
    std::string path = Write(layout);
    Bytes bytes = test::ReadFileBytes(path);
    // The first descriptor starts at byte 32, and its bytes 16 and 17 hold the length as 44 + 1 *
    // 256 = 300.
    EXPECT_EQ(bytes[32 + 16], 44);
    EXPECT_EQ(bytes[32 + 17], 1);
    TxbFoxFile t(path, true, false);
    EXPECT_EQ(t.FieldDesc(1)->Length, 300);
    // 1 deletion byte + 300, read from both bytes rather than the low byte 44 alone.
    EXPECT_EQ(t.FieldDesc(2)->Offset, 301);
    t.GoTo(1);
    EXPECT_EQ(t.GetRaw(2), "AB");
  }
}

TEST_F(TxbDbfFileTest, FoxBaseTableIsWrittenBackAsDBase3) {
  for (uint8_t version : {uint8_t{0x02}, uint8_t{0xFB}}) {
    SCOPED_TRACE(static_cast<int>(version));
    std::string path = Write(NamesTable(version));
    {
      TxbFoxFile t(path, false, true);
      // While open, Version still reports the byte found on disk.
      EXPECT_EQ(t.Version(), version);
      t.GoTo(1);
      t.SetRaw(1, "Alicia");
      t.WriteRecord(1);
    }
    // The object is destroyed at the end of the block above, and by then the version byte on disk
    // has become 0x03.
    EXPECT_EQ(test::ReadFileBytes(path)[0], 0x03);
    TxbFoxFile again(path, true, false);
    again.GoTo(1);
    // "Alicia" comes back padded with spaces to the 8 characters of NAME.
    EXPECT_EQ(again.GetRaw(1), "Alicia  ");
  }
}

TEST_F(TxbDbfFileTest, GoToFollowsThePositionCodes) {
  TxbDbfFile t(Write(NamesTable()), true, false);
  struct Row {
    int from;  // 0: nothing read yet
    int position;
    int recNo;
    bool bof, eof;
  } rows[] = {
      {0, kPosFirst, 1, false, false},
      {0, kPosLast, 3, false, false},
      {1, kPosPrior, 1, true, false},
      {2, kPosPrior, 1, false, false},
      {3, kPosNext, 3, false, true},
      {1, kPosNext, 2, false, false},
      {2, kPosCurrent, 2, false, false},
      {1, 3, 3, false, false},
      {2, 4, 2, false, true},  // exactly one past the end
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.from << " -> " << row.position);
    // A `from` of 0 skips positioning, so that row starts wherever the previous row left the
    // table. Rows with `from` 1 first go to record 1.
    if (row.from > 0) t.GoTo(row.from);
    // A plain number such as 3 goes to that record. Position 4, one past the three records, keeps
    // RecNo at the record before it and sets Eof, as the last row expects.
    t.GoTo(row.position);
    EXPECT_EQ(t.RecNo(), row.recNo);
    EXPECT_EQ(t.Bof(), row.bof);
    EXPECT_EQ(t.Eof(), row.eof);
  }
  t.GoTo(1);
  // Record() exposes the raw buffer, deletion byte first.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.Record()), 12), " Alice     1");
  // 5 is two past the last record, and the negatives are not accepted either. Each raises the same
  // error with the file name appended.
  for (int bad : {5, -6, -100}) {
    RaisedError e = ErrorOf([&] { t.GoTo(bad); });
    EXPECT_EQ(e.code, 1002);
    EXPECT_EQ(e.location, 1207);
    EXPECT_EQ(e.message, "xBase record request beyond EOF - " + t.FileName());
  }
  TDbfLayout empty = NamesTable();
  empty.Records.clear();
  TxbDbfFile none(Write(empty, "empty.dbf"), true, false);
  // On a table with no records, moving to the first record sets both Bof and Eof.
  none.GoTo(kPosFirst);
  EXPECT_TRUE(none.Eof());
  EXPECT_TRUE(none.Bof());
}

TEST_F(TxbDbfFileTest, AppendWritesTheEndMarkerAndUpdatesTheHeader) {
  TDbfLayout layout = NamesTable();
  // The builder writes no end marker, so the 0x1A checked below can only come from AppendRecord.
  layout.EofMarker = false;
  std::string path = Write(layout);
  {
    TxbFoxFile t(path, false, true);
    t.BlankRecord();
    t.SetRaw(1, "Dave");
    t.SetNumber(2, 4);
    t.AppendRecord();
    EXPECT_EQ(t.RecNo(), 4);
    EXPECT_EQ(t.RecordCount(), 4);
  }
  Bytes bytes = test::ReadFileBytes(path);
  // 32 header bytes, two 32-byte descriptors and one terminator byte: 97.
  const size_t headerLength = 32 + 2 * 32 + 1;
  // 97 + 4 records of 13 + the end marker = 150 bytes.
  ASSERT_EQ(bytes.size(), headerLength + 4 * 13 + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  // The appended record is the 13 bytes before the marker, with QTY right-aligned as "   4".
  EXPECT_EQ(std::string(bytes.end() - 14, bytes.end() - 1), " Dave       4");
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // Bytes 1 to 3 of the header hold the local date of the update as year % 100, month and day.
  EXPECT_EQ(bytes[1], local.tm_year % 100);
  EXPECT_EQ(bytes[2], local.tm_mon + 1);
  EXPECT_EQ(bytes[3], local.tm_mday);
  // Bytes 4 to 7 hold the record count, little-endian.
  EXPECT_EQ(GetLE32(&bytes[4]), 4u);
  EXPECT_NE(GetLE32(&bytes[16]), 0u) << "change stamp";
}

TEST_F(TxbDbfFileTest, LanguageDriverByteGivesTheCodePage) {
  struct Row {
    uint8_t version, driver;
    int codePage;
    bool oem;
  } rows[] = {
      {0x03, 0x65, 866, true},  {0x03, 0xC9, 1251, false}, {0x8B, 0x26, 866, true},
      {0x30, 0x7A, 936, false}, {0x03, 0x01, 437, true},   {0x03, 0x57, 1252, false},
  };
  // The same 866 comes from driver 0x65 on a 0x03 table and from 0x26 on a 0x8B table, so the byte
  // read depends on the table's version family.
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.driver));
    TDbfLayout layout = NamesTable(row.version);
    layout.LanguageDriver = row.driver;
    TxbDbfFile t(Write(layout), true, false);
    EXPECT_EQ(t.CodePage(), row.codePage);
    EXPECT_EQ(t.CodePageInUse(), row.codePage);
    EXPECT_EQ(t.OemText(), row.oem);
  }
  // Writing a code page uses the byte list of the table's family.
  for (auto [version, expected] : {std::pair<uint8_t, uint8_t>{0x8B, 0x26}, {0x03, 0x65}}) {
    std::string path = Write(NamesTable(version), "cp.dbf");
    test::Bytes before = test::ReadFileBytes(path);
    {
      TxbDbfFile t(path, false, true);
      // Setting 866 stores the driver byte of that family: 0x26 for 0x8B and 0x65 for 0x03.
      // OemText follows at once.
      t.SetCodePage(866);
      EXPECT_TRUE(t.OemText());
    }
    test::Bytes after = test::ReadFileBytes(path);
    // Byte 29 of the header holds the driver byte.
    EXPECT_EQ(after[29], expected);
    // Restoring byte 29 makes the two copies comparable, so any other changed byte, such as the
    // update date, would fail the comparison.
    after[29] = before[29];
    EXPECT_EQ(after, before);  // the date of the last update and the rest stay as they were
  }
}

TEST_F(TxbDbfFileTest, CodePageIsDetectedFromTheTextWhenUnmarked) {
  // Nested over the fixture's guard; the ASCII rows expect 866 for dBase and 1251 for Visual
  // FoxPro from these two values.
  test::EngineSettingsGuard russian(1251, 866);
  struct Row {
    const char* name;
    uint8_t version;
    std::string text;
    int expected;
  } rows[] = {
      {"866 letters", 0x03, "\x8F\xE0\xA8\xA2\xA5\xE2", 866},    // "Привет" in 866
      {"1251 letters", 0x03, "\xCF\xF0\xE8\xE2\xE5\xF2", 1251},  // "Привет" in 1251
      {"plain ASCII, dBase: OEM default", 0x03, "Hello", 866},
      {"plain ASCII, Visual FoxPro: ANSI default", 0x30, "Hello", 1251},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TDbfLayout layout;
    layout.Version = row.version;
    layout.Fields = {{"NAME", 'C', 10, 0, 0}};
    layout.Records = {" " + row.text};
    TxbDbfFile t(Write(layout), true, false);
    // No driver byte is stored, so CodePage stays 0 while CodePageInUse is the one detected from
    // the record text.
    EXPECT_EQ(t.CodePage(), 0);
    EXPECT_EQ(t.CodePageInUse(), row.expected);
  }
}

TEST_F(TxbDbfFileTest, DamagedHeadersGiveTheHeaderErrorOrReadSafely) {
  const Bytes good = test::BuildDbf(NamesTable());
  // Copies the good table and overwrites bytes from `offset` on. The rows use 8 and 10 (header and
  // record length), 0 (version), 96 (the terminator after two descriptors), and 48 and 80 (the
  // length bytes of the two descriptors).
  auto patched = [&](size_t offset, std::initializer_list<uint8_t> values) {
    Bytes b = good;
    for (uint8_t v : values) b[offset++] = v;
    return b;
  };
  struct Row {
    const char* name;
    Bytes bytes;
    bool opens;
    int fields;  // when it opens
  } rows[] = {
      {"truncated header", Bytes(good.begin(), good.begin() + 20), false, 0},
      {"header length beyond the file", patched(8, {0xFF, 0x7F}), false, 0},
      {"header length too small", patched(8, {16, 0}), false, 0},
      {"record length 0", patched(10, {0, 0}), false, 0},
      {"unknown version byte", patched(0, {0x99}), false, 0},
      {"terminator missing: header length says one field", patched(8, {64, 0}), true, 1},
      {"terminator replaced by 0x0A", patched(96, {0x0A}), true, 2},
      // A record length the fields do not explain would show every record as garbage.
      {"record length 65535", patched(10, {0xFF, 0xFF}), false, 0},
      {"record length 1", patched(10, {1, 0}), false, 0},
      {"first field length damaged to 200", patched(48, {200}), false, 0},
      {"last field reaching past the record", patched(80, {5}), true, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string path = WriteBytes(row.bytes);
    // Every field of every record is displayed, so a layout that opens but reads out of bounds
    // also surfaces here.
    RaisedError e = ErrorOf([&] {
      TxbFoxFile t(path, true, false);
      EXPECT_EQ(t.FieldCount(), row.fields);
      for (int r = 1; r <= t.RecordCount(); ++r) {
        t.GoTo(r);
        for (int n = 1; n <= t.FieldCount(); ++n) (void)t.GetDisplay(n);
      }
    });
    // The rows that open are the ones the reader can still bound. With a header length of 64 only
    // one descriptor fits, and QTY widened to 5 reaches past the 13-byte record yet is still read.
    if (row.opens) {
      EXPECT_EQ(e.code, 0) << e.message;
    } else {
      EXPECT_EQ(e.code, 1001) << e.message;
      EXPECT_EQ(e.location, 1204);
      // The message starts with the fixed text and the path; anything after them is not checked.
      EXPECT_EQ(e.message.rfind("xBase DBF file header invalid - " + path, 0), 0u) << e.message;
    }
  }
}

TEST_F(TxbDbfFileTest, OddFieldListsOpen) {
  {
    SCOPED_TRACE("no fields");
    TDbfLayout layout;
    // With no fields, each record is the deletion byte alone, and both still count.
    layout.Records = {" ", " "};
    TxbFoxFile t(Write(layout), true, false);
    EXPECT_EQ(t.FieldCount(), 0);
    EXPECT_EQ(t.RecordCount(), 2);
  }
  {
    SCOPED_TRACE("2000 fields");
    TDbfLayout layout;
    for (int i = 0; i < 2000; ++i) layout.Fields.push_back({"F" + std::to_string(i), 'C', 1, 0, 0});
    layout.Records = {" " + std::string(2000, 'z')};
    TxbFoxFile t(Write(layout), true, false);
    ASSERT_EQ(t.FieldCount(), 2000);
    t.GoTo(1);
    EXPECT_EQ(t.GetRaw(2000), "z");
    // Field numbers are 1-based, so "F1999" is field 2000.
    EXPECT_EQ(t.FieldNoByName("F1999"), 2000);
  }
  {
    SCOPED_TRACE("garbage bytes in names and types");
    TDbfLayout layout;
    // A name of arbitrary bytes and the type byte 0xEE still open, and the record is split by the
    // lengths 3 and 2 alone.
    layout.Fields = {{"\xFF\x01\x80\x7F", '\xEE', 3, 0, 0}, {"OK", 'C', 2, 0, 0}};
    layout.Records = {" abcde"};
    TxbFoxFile t(Write(layout), true, false);
    ASSERT_EQ(t.FieldCount(), 2);
    t.GoTo(1);
    EXPECT_EQ(t.GetRaw(1), "abc");
    EXPECT_EQ(t.GetRaw(2), "de");
  }
  {
    SCOPED_TRACE("dBase II: short header and 16-byte descriptors");
    // A version 0x02 file sized as 521 bytes plus two 10-byte records and one byte. It holds a
    // count of 2 at byte 1, a record length of 10 at byte 6, and one 16-byte descriptor (name,
    // 'C', length 9) ending at 24; it is rejected with the header error.
    Bytes dbase2(521 + 2 * 10 + 1, 0);
    dbase2[0] = 0x02;
    PutLE16(&dbase2[1], 2);
    PutLE16(&dbase2[6], 10);
    std::memcpy(&dbase2[8], "NAME\0\0\0\0\0\0\0C\x09", 13);
    dbase2[24] = 0x0D;
    std::string path = WriteBytes(dbase2);
    RaisedError e = ErrorOf([&] { TxbFoxFile t(path, true, false); });
    EXPECT_EQ(e.code, 1001) << e.message;
  }
}

// The table bytes of NamesTable with descriptors and records scrambled by `key`.
Bytes EncryptedNamesTable(const std::string& key) {
  // Sets byte 15 to 1, then scrambles in place the descriptors from byte 32 up to, but not
  // including, the terminator (headerLength - 33 bytes). It then scrambles each of the three
  // records whole, deletion byte included.
  Bytes b = test::BuildDbf(NamesTable());
  const size_t headerLength = GetLE16(&b[8]);
  const size_t recordLength = GetLE16(&b[10]);
  b[15] = 1;
  Crypt(key, &b[32], &b[32], headerLength - 33, true);
  for (size_t r = 0; r < 3; ++r) {
    uint8_t* rec = &b[headerLength + r * recordLength];
    Crypt(key, rec, rec, recordLength, true);
  }
  return b;
}

TEST_F(TxbDbfFileTest, PasswordsAreCheckedOnOpen) {
  std::string secret = WriteBytes(EncryptedNamesTable("secret"), "secret.dbf");
  std::string plain = Write(NamesTable(), "plain.dbf");
  struct Row {
    std::string path, password, message;
  } rows[] = {
      {secret, "", "No Password for encrypted file " + secret},
      {secret, "wrong", "Invalid Password for encrypted file " + secret},
      {plain, "secret", "A Password is included for unencrypted file " + plain},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.password);
    try {
      // Every row must throw ExbTableEncryption; any other exception escapes and fails the test.
      TxbFoxFile t(row.path, true, false, row.password);
      ADD_FAILURE() << "opened";
    } catch (const ExbTableEncryption& e) {
      EXPECT_EQ(e.what(), row.message);
    }
  }
  {
    TxbFoxFile t(secret, false, true, "secret");
    EXPECT_TRUE(t.Encrypted());
    t.GoTo(3);
    EXPECT_TRUE(t.IsDeleted()) << "the deletion flag is scrambled too";
    t.GoTo(1);
    EXPECT_EQ(t.GetRaw(1), "Alice   ");
    t.SetRaw(1, "Alina");
    t.WriteRecord(1);
  }
  Bytes onDisk = test::ReadFileBytes(secret);
  // The write goes through the key, so the new name is not stored in plain text.
  EXPECT_EQ(std::string(onDisk.begin(), onDisk.end()).find("Alina"), std::string::npos);
  TxbFoxFile again(secret, true, false, "secret");
  again.GoTo(1);
  EXPECT_EQ(again.GetRaw(1), "Alina   ");
}

// A stored record that does not decrypt to a well-formed one (a key that is not the table's, or
// damaged bytes) is not overwritten: writing it under the key in use would scramble it for good.
TEST_F(TxbDbfFileTest, RecordThatDoesNotDecryptIsNotOverwritten) {
  const std::string secret = WriteBytes(EncryptedNamesTable("secret"), "secret.dbf");
  TxbFoxFile t(secret, false, true, "secret");
  // Record 2 is read into the buffer before its stored copy is damaged below.
  t.GoTo(2);
  Bytes damaged = test::ReadFileBytes(secret);
  // Record 1 starts at HeaderLength, so this is the first byte of record 2.
  damaged[static_cast<size_t>(t.HeaderLength() + t.RecordLength())] ^= 0x5A;  // its deletion flag
  test::WriteFileBytes(secret, damaged);
  t.SetRaw(1, "Bert");
  try {
    t.WriteRecord(2);
    ADD_FAILURE() << "overwrote a record that does not decrypt";
  } catch (const ExbTableEncryption& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid Password for encrypted file " + secret);
  }
  // The refused write leaves every byte as it was damaged.
  EXPECT_EQ(test::ReadFileBytes(secret), damaged);
}

TEST_F(TxbDbfFileTest, StrayEncryptionByteOverPlainDescriptorsIsIgnored) {
  Bytes b = test::BuildDbf(NamesTable(0x31));
  b[15] = 1;
  // A 0x31 table whose descriptors are plain opens as unencrypted despite byte 15, and its records
  // read as written.
  TxbFoxFile t(WriteBytes(b), true, false);
  EXPECT_FALSE(t.Encrypted());
  t.GoTo(1);
  EXPECT_EQ(t.GetRaw(1), "Alice   ");
}

TEST_F(TxbDbfFileTest, AppendByAnotherProcessIsSeenByRefreshHeader) {
  std::string path = Write(NamesTable());
  TxbFoxFile t(path, true, true);
  EXPECT_EQ(t.RecordCount(), 3);
  // The child opens its own handle and appends; its return value is 0 only if it counted 4 records
  // afterwards.
  int rc = RunInChild([&] {
    TxbFoxFile other(path, true, true);
    other.BlankRecord();
    other.SetRaw(1, "Eve");
    other.AppendRecord();
    return other.RecordCount() == 4 ? 0 : 1;
  });
  ASSERT_EQ(rc, 0);
  // Rereads the header, which shows the child's append both in ChangedByOthers and in RecordCount.
  t.RefreshHeader();
  EXPECT_TRUE(t.ChangedByOthers());
  EXPECT_EQ(t.RecordCount(), 4);
  t.GoTo(kPosLast);
  EXPECT_EQ(t.GetRaw(1), "Eve     ");
}

TEST_F(TxbDbfFileTest, RecordLockOffsetsFollowTheScheme) {
  TxbDbfFile t(Write(NamesTable()), true, true);
  // For record 2 the rows expect: schemes 0 and 3, 0x40000000 plus the record's file offset
  // (header + 1 record); scheme 1, 0xEFFFFFFE minus 2; scheme 2, 1000000000 plus 2.
  const int64_t headerLength = t.HeaderLength(), recordLength = t.RecordLength();
  struct Row {
    uint8_t scheme;
    int64_t offset;
  } rows[] = {
      {0, 0x40000000 + headerLength + 1 * recordLength},
      {1, 0xEFFFFFFELL - 2},
      {2, 1000000000 + 2},
      {3, 0x40000000 + headerLength + 1 * recordLength},
  };
  for (const Row& row : rows) {
    t.SetLockScheme(row.scheme);
    EXPECT_EQ(t.RecordLockOffset(2), row.offset) << static_cast<int>(row.scheme);
  }
  t.SetLockScheme(7);
  t.GoTo(1);
  // LockRecord reports failure under scheme 7 rather than raising an error.
  EXPECT_FALSE(t.LockRecord()) << "schemes above 3 have no record locks";
}

// What another process gets when it tries the same lock as this one holds.
TEST_F(TxbDbfFileTest, LocksOfOneProcessBlockTheOtherUnderEveryScheme) {
  std::string path = Write(NamesTable());
  enum Kind { kRecord2, kRecord3, kAppend, kTable };
  auto tryInChild = [&](uint8_t scheme, Kind kind) {
    return RunInChild([&] {
      TxbDbfFile other(path, true, true);
      other.SetLockScheme(scheme);
      bool ok = false;
      switch (kind) {
        case kRecord2:
          other.GoTo(2);
          ok = other.LockRecord();
          break;
        case kRecord3:
          other.GoTo(3);
          ok = other.LockRecord();
          break;
        case kAppend:
          ok = other.LockAppend();
          break;
        case kTable:
          ok = other.LockTable();
          break;
      }
      // A failed lock returns the child's LastError; the expectations below read 33 as the
      // refusal.
      return ok ? 0 : other.LastError();
    });
  };
  for (uint8_t scheme : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
    SCOPED_TRACE(static_cast<int>(scheme));
    TxbDbfFile t(path, true, true);
    t.SetLockScheme(scheme);
    t.GoTo(2);
    ASSERT_TRUE(t.LockRecord());
    // A held lock on record 2 refuses record 2 and the whole table, while record 3 stays free.
    EXPECT_EQ(tryInChild(scheme, kRecord2), 33);
    EXPECT_EQ(tryInChild(scheme, kRecord3), 0);
    EXPECT_EQ(tryInChild(scheme, kTable), 33);
    // UnlockTable here releases the record lock as well, as the last check of the loop shows.
    ASSERT_TRUE(t.UnlockTable());
    ASSERT_TRUE(t.LockAppend());
    EXPECT_EQ(tryInChild(scheme, kAppend), 33);
    ASSERT_TRUE(t.UnlockTable());
    ASSERT_TRUE(t.LockTable());
    // Under a table lock, even record 3 is refused.
    EXPECT_EQ(tryInChild(scheme, kRecord3), 33);
    ASSERT_TRUE(t.UnlockTable());
    EXPECT_EQ(tryInChild(scheme, kRecord2), 0);
  }
}

TEST_F(TxbDbfFileTest, TableLockDefersTheHeaderWriteToUnlock) {
  std::string path = Write(NamesTable());
  TxbFoxFile t(path, true, true);
  ASSERT_TRUE(t.LockTable());
  for (int i = 0; i < 2; ++i) {
    t.BlankRecord();
    t.SetRaw(1, "New");
    t.AppendRecord();
  }
  // Under the table lock the two appends leave the stored count at 3.
  EXPECT_EQ(GetLE32(&test::ReadFileBytes(path)[4]), 3u) << "header not written under the lock";
  ASSERT_TRUE(t.UnlockTable());
  EXPECT_FALSE(t.TableLocked());
  // Unlocking writes the deferred count of 3 + 2 = 5.
  EXPECT_EQ(GetLE32(&test::ReadFileBytes(path)[4]), 5u);
}

TEST_F(TxbDbfFileTest, ReadCacheServesScansAndKeepsOwnWritesCurrent) {
  TDbfLayout layout = NamesTable();
  for (int i = 0; i < 5000; ++i) layout.Records.push_back(" Row" + std::to_string(i));
  std::string path = Write(layout);
  TxbFoxFile t(path, false, true);
  // Turned on before any read, so the reads of records 1 and 2 below go through it.
  t.SetReadCache(true);
  ASSERT_TRUE(t.ReadCacheOn());
  t.GoTo(1);
  t.GoTo(2);
  t.SetRaw(1, "Bobby");
  t.WriteRecord(2);
  t.GoTo(1);
  t.GoTo(2);
  EXPECT_EQ(t.GetRaw(1), "Bobby   ") << "the cached copy follows our own write";
  int seen = 0;
  for (t.GoTo(kPosFirst); !t.Eof(); t.GoTo(kPosNext)) ++seen;
  // 3 records from NamesTable + 5000 added, and each one is visited once.
  EXPECT_EQ(seen, 5003);
  t.GoTo(5003);
  // Record 5003 is the last added row, "Row4999", padded to 8.
  EXPECT_EQ(t.GetRaw(1), "Row4999 ");
  t.AllowReadCache(false);
  EXPECT_FALSE(t.ReadCacheOn());
  t.SetReadCache(true);
  // After AllowReadCache(false), SetReadCache(true) has no effect.
  EXPECT_FALSE(t.ReadCacheOn()) << "not allowed";
}

}  // namespace
}  // namespace orvane
