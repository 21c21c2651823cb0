/*
 * Checks how TxbTable reads DBF files into dataset fields and how it moves over them: field types
 * by letter and width, nullness of dates, numbers, memos and Visual FoxPro null flags, bookmarks
 * as record numbers, counting and skipping deleted records, code page decoding, table facts read
 * from the header, and Pack, Zap, Rename and folder lookup. Each test writes a layout with
 * test::WriteDbf, gets an unopened dataset from Table or Numbered, sets options and then calls
 * Open. TxbTableIndexTest adds a production CDX and checks index order, physical record numbers,
 * index errors and bookmark lists.
 */
#include "dataset/xb_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/bookmark_list.h"
#include "dataset/data_source.h"
#include "dataset/field_types.h"
#include "dataset_fixture.h"
#include "engine/cursor/fox_handler.h"
#include "support/dbf_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TDbfLayout;
using test::TempDir;

// Cuts text to width, then fills it out with spaces on the right, so "ab" at width 4 becomes "ab
// ".
std::string Pad(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// Right-aligns text in width; longer text is kept whole, because the space count falls to zero.
std::string PadLeft(const std::string& text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

class TxbTableTest : public ::testing::Test {
 protected:
  // Writes layout as name in the temporary folder and answers an unopened dataset on it.
  std::unique_ptr<TxbTable> Table(const TDbfLayout& layout, const std::string& name = "T.DBF") {
    test::WriteDbf(FDir.File(name), layout);
    auto table = std::make_unique<TxbTable>();
    table->SetDatabaseName(FDir.Path());
    table->SetTableName(name);
    return table;
  }

  // A dBase III table of count records with one N(5) field ID holding the record number;
  // the records listed in deleted are marked deleted.
  std::unique_ptr<TxbTable> Numbered(int count, const std::vector<int>& deleted = {}) {
    TDbfLayout layout;
    layout.Fields = {{"ID", 'N', 5, 0}};
    for (int i = 1; i <= count; ++i) {
      bool gone = false;
      for (int d : deleted) gone = gone || d == i;
      // Each record starts with its deletion byte, '*' for deleted, then the number right-aligned
      // in five places; record 7 becomes " " + "    7".
      layout.Records.push_back((gone ? "*" : " ") + PadLeft(std::to_string(i), 5));
    }
    return Table(layout);
  }

  // Walks from First to Eof in the current order and collects field 0.
  static std::vector<int64_t> Ids(TxbTable& table) {
    std::vector<int64_t> ids;
    for (table.First(); !table.Eof(); table.Next()) ids.push_back(table.Fields(0).AsInteger());
    return ids;
  }

  test::EngineSettingsGuard FSettings{1252, 437};
  TempDir FDir;
};

TEST_F(TxbTableTest, MapsFieldTypesByLetterAndWidth) {
  struct TRow {
    test::TDbfFieldLayout Field;
    bool SQLResult;
    TFieldType Expected;
    int Size;
  };
  // The rows show N below width 5 as smallint, widths 5 to 9 as integer, width 10 or any decimals
  // as float, and every N as float in an SQL result; only strings report a size.
  const TRow rows[] = {
      {{"N4", 'N', 4, 0}, false, TFieldType::ftSmallint, 0},
      {{"N5", 'N', 5, 0}, false, TFieldType::ftInteger, 0},
      {{"N9", 'N', 9, 0}, false, TFieldType::ftInteger, 0},
      {{"N10", 'N', 10, 0}, false, TFieldType::ftFloat, 0},
      {{"N52", 'N', 5, 2}, false, TFieldType::ftFloat, 0},
      {{"F4", 'F', 4, 0}, false, TFieldType::ftSmallint, 0},
      {{"N4", 'N', 4, 0}, true, TFieldType::ftFloat, 0},
      {{"N5", 'N', 5, 0}, true, TFieldType::ftFloat, 0},
      {{"C10", 'C', 10, 0}, false, TFieldType::ftString, 10},
      {{"C300", 'C', 300, 0}, false, TFieldType::ftString, 300},
      {{"D", 'D', 8, 0}, false, TFieldType::ftDate, 0},
      {{"L", 'L', 1, 0}, false, TFieldType::ftBoolean, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Field.Name + (row.SQLResult ? " sql" : ""));
    TDbfLayout layout;
    layout.Fields = {row.Field};
    auto table = Table(layout);
    table->SetSQLResult(row.SQLResult);
    table->Open();
    ASSERT_EQ(table->FieldCount(), 1);
    EXPECT_EQ(table->Fields(0).DataType(), row.Expected);
    EXPECT_EQ(table->Fields(0).Size(), row.Size);
    EXPECT_EQ(table->Fields(0).FieldName(), row.Field.Name);
  }
}

TEST_F(TxbTableTest, MapsVisualFoxProTypesAndSkipsSystemColumns) {
  TDbfLayout layout;
  layout.Version = 0x30;
  layout.Fields = {
      {"I", 'I', 4, 0}, {"Y", 'Y', 8, 4}, {"T", 'T', 8, 0}, {"B", 'B', 8, 2},
      {"G", 'G', 4, 0}, {"M", 'M', 4, 0}, {"L", 'L', 1, 0}, {"_NULLFLAGS", '0', 1, 0, 0x05}};
  auto table = Table(layout);
  // The memo and general fields need a memo file; silent index errors let Open go on without one.
  table->SilentIndexErrors = true;  // no memo file
  table->Open();
  const TFieldType expected[] = {
      TFieldType::ftInteger, TFieldType::ftCurrency, TFieldType::ftDateTime, TFieldType::ftFloat,
      TFieldType::ftBlob,    TFieldType::ftMemo,     TFieldType::ftBoolean};
  // Eight columns are written, but the _NULLFLAGS system column is hidden, leaving seven.
  ASSERT_EQ(table->FieldCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(table->Fields(i).DataType(), expected[i]) << i;
}

TEST_F(TxbTableTest, LongCharacterFieldTakesTheDecimalsByteAsHighLengthByte) {
  TDbfLayout layout;
  // 300 does not fit in one byte: 300 = 44 + 1 * 256, so the decimals byte carries the high part.
  layout.Fields = {{"TEXT", 'C', 300, 0}};  // length byte 44, decimals byte 1
  layout.Records = {" " + Pad("long", 300)};
  auto table = Table(layout);
  table->Open();
  EXPECT_EQ(table->Fields(0).Size(), 300);
  // FieldLengthByName and FieldDecimalsByName report the raw header bytes, while the field size is
  // the joined length.
  EXPECT_EQ(table->FieldLengthByName("TEXT"), 44);
  EXPECT_EQ(table->FieldDecimalsByName("TEXT"), 1);
  EXPECT_EQ(table->Fields(0).AsString(), "long");
}

TEST_F(TxbTableTest, RefusesUnknownFieldTypeNamingIt) {
  TDbfLayout layout;
  layout.Version = 0x30;
  layout.Fields = {{"ID", 'I', 4, 0}, {"NOTE", 'X', 10, 0}};
  auto table = Table(layout);
  // The error names the field, not its type letter, and the dataset stays closed.
  EXPECT_EQ(test::ErrorOf([&] { table->Open(); }), "Field type NOTE is not supported");
  EXPECT_FALSE(table->Active());
}

// Visual FoxPro varchar reads as text of its real length, varbinary and blobs as bytes, and a
// set null bit as no value.
TEST_F(TxbTableTest, VisualFoxProVarFieldsAndNulls) {
  TDbfLayout layout;
  layout.Version = 0x30;
  layout.Fields = {{"NOTE", 'V', 10, 0, 0x02},
                   {"RAW", 'Q', 4, 0, 0x04},
                   {"QTY", 'I', 4, 0, 0x02},
                   {"_NullFlags", '0', 1, 0, 0x05}};
  // Bits: NOTE length 0, NOTE null 1, RAW length 2, QTY null 3.
  layout.Records = {std::string(" abc      \x03\x01\x02\x00\x02", 15) + test::LE32Bytes(7) + "\x05",
                    " full text!\x01\x02\x03\x04" + test::LE32Bytes(0) + "\x0A"};
  auto table = Table(layout);
  table->Open();
  EXPECT_EQ(table->FieldByName("NOTE").DataType(), TFieldType::ftString);
  EXPECT_EQ(table->FieldByName("RAW").DataType(), TFieldType::ftBlob);
  // NOTE is cut to its real length rather than its padded ten bytes, and RAW gives back only two
  // of its four bytes.
  EXPECT_EQ(table->FieldByName("NOTE").AsString(), "abc");
  EXPECT_EQ(table->FieldByName("RAW").Value(), TValue(std::string("\x01\x02", 2)));
  EXPECT_EQ(table->FieldByName("QTY").AsInteger(), 7);
  table->Next();
  // The second record's null flags mark NOTE and QTY as null, while RAW still reads all four of
  // its bytes.
  EXPECT_TRUE(table->FieldByName("NOTE").IsNull());
  EXPECT_EQ(table->FieldByName("RAW").Value(), TValue(std::string("\x01\x02\x03\x04", 4)));
  EXPECT_TRUE(table->FieldByName("QTY").IsNull());
}

// Zero is a value: only a number text without any digit (blanks, a lone point) is null, and a
// binary number is never null; an empty date is null.
TEST_F(TxbTableTest, DateAndNumberNullness) {
  TDbfLayout layout;
  layout.Fields = {{"D", 'D', 8, 0}, {"AMOUNT", 'N', 6, 2}, {"QTY", 'N', 3, 0}};
  layout.Records = {" 20240115  1.50  7", " 00000000  0.00  0", "             .   ",
                    " 20230230 -0.00  0"};
  auto table = Table(layout);
  table->Open();
  TField& date = table->FieldByName("D");
  TField& amount = table->FieldByName("AMOUNT");
  TField& qty = table->FieldByName("QTY");
  EXPECT_FALSE(date.IsNull());
  EXPECT_EQ(date.AsDateTime(), 45306.0);  // 2024-01-15
  EXPECT_FALSE(amount.IsNull());
  EXPECT_DOUBLE_EQ(amount.AsFloat(), 1.5);
  EXPECT_EQ(qty.AsInteger(), 7);
  table->Next();  // "00000000" is no date; "0.00" and "0" are zeros
  EXPECT_TRUE(date.IsNull());
  EXPECT_FALSE(amount.IsNull());
  EXPECT_EQ(amount.Value(), TValue(0.0));
  EXPECT_FALSE(qty.IsNull());
  EXPECT_EQ(qty.Value(), TValue(int64_t{0}));
  table->Next();  // blanks and a lone point: no values, also in the integer field
  EXPECT_TRUE(date.IsNull());
  EXPECT_TRUE(amount.IsNull());
  EXPECT_TRUE(amount.Value().IsNull());
  EXPECT_TRUE(qty.IsNull());
  EXPECT_TRUE(qty.Value().IsNull());
  table->Next();  // 30 February is no date
  EXPECT_TRUE(date.IsNull());
  EXPECT_TRUE(date.Value().IsNull());
  // A negative zero is still a number, so it is not null.
  EXPECT_FALSE(amount.IsNull());
}

TEST_F(TxbTableTest, BinaryNumbersAreNeverNull) {
  TDbfLayout layout;
  layout.Version = 0x30;
  layout.Fields = {{"I", 'I', 4, 0}, {"B", 'B', 8, 2}, {"Y", 'Y', 8, 4}};
  // Every binary number is zero, and each must still read as a value.
  layout.Records = {" " + test::LE32Bytes(0) + test::DoubleBytes(0.0) + test::LE64Bytes(0)};
  auto table = Table(layout);
  table->Open();
  for (const char* name : {"I", "B", "Y"}) {
    EXPECT_FALSE(table->FieldByName(name).IsNull()) << name;
    EXPECT_EQ(table->FieldByName(name).AsFloat(), 0.0) << name;
  }
}

TEST_F(TxbTableTest, MemoAndDateTimeNullness) {
  TDbfLayout layout;
  layout.Version = 0x30;
  layout.Fields = {{"M", 'M', 4, 0}, {"T", 'T', 8, 0}};
  // block 0 and an empty date-time; block 3 and 2024-01-15 12:00
  layout.Records = {
      " " + test::LE32Bytes(0) + std::string(8, ' '),
      " " + test::LE32Bytes(3) + test::LE32Bytes(2460325) + test::LE32Bytes(12 * 3600 * 1000)};
  auto table = Table(layout);
  table->SilentIndexErrors = true;
  table->Open();
  EXPECT_TRUE(table->FieldByName("M").IsNull());
  EXPECT_TRUE(table->FieldByName("T").IsNull());
  EXPECT_TRUE(table->FieldByName("T").Value().IsNull());
  table->Next();
  EXPECT_FALSE(table->FieldByName("M").IsNull());
  EXPECT_DOUBLE_EQ(table->FieldByName("T").AsDateTime(), 45306.5);
}

TEST_F(TxbTableTest, MissingMemoFailsUnlessSilent) {
  TDbfLayout layout;
  // A dBase III table with a memo, so MEMO.DBT is looked for next to MEMO.DBF.
  layout.Version = 0x83;
  layout.Fields = {{"NOTE", 'M', 10, 0}};
  auto table = Table(layout, "MEMO.DBF");
  const std::string error = test::ErrorOf([&] { table->Open(); });
  // The error starts with "Memo " and names the memo file it could not find.
  EXPECT_EQ(error.rfind("Memo ", 0), 0u) << error;
  EXPECT_NE(error.find("MEMO.DBT not found"), std::string::npos) << error;
  table->SilentIndexErrors = true;
  table->Open();
  // With silent errors the table opens and records that its memo file is missing.
  EXPECT_TRUE(table->MemoMissing());
}

TEST_F(TxbTableTest, BookmarkIsRightAlignedRecordNumber) {
  auto table = Numbered(42);
  table->Open();
  table->Last();
  EXPECT_EQ(table->RecNo(), 42);
  // A bookmark is the record number right-aligned in ten places followed by a NUL, eleven bytes in
  // all.
  EXPECT_EQ(table->GetBookmark(), std::string("        42\0", 11));
  table->SetRecNo(9);
  const TBookmark nine = table->GetBookmark();
  table->Next();
  const TBookmark ten = table->GetBookmark();
  EXPECT_EQ(table->CompareBookmarks(nine, ten), -1);
  EXPECT_EQ(table->CompareBookmarks(ten, nine), 1);
  EXPECT_EQ(table->CompareBookmarks(ten, ten), 0);
  // An empty bookmark sorts before any record's bookmark.
  EXPECT_EQ(table->CompareBookmarks(TBookmark(), nine), -1);
  EXPECT_TRUE(table->BookmarkValid(ten));
  // Record 43 lies past the 42 records, and "garbage" is not a record number, so neither is valid.
  EXPECT_FALSE(table->BookmarkValid(RecNoBookmark(43)));
  EXPECT_FALSE(table->BookmarkValid("garbage"));
  table->GotoBookmark(nine);
  EXPECT_EQ(table->Fields(0).AsInteger(), 9);
}

TEST_F(TxbTableTest, InvalidBookmarkNamesTheTable) {
  auto table = Numbered(3);
  table->Open();
  EXPECT_EQ(test::ErrorOf([&] { table->GotoBookmark(RecNoBookmark(7)); }),
            "Bookmark is invalid for table T.DBF");
}

TEST_F(TxbTableTest, ExactCountWalksVisibleRecords) {
  std::vector<int> deleted;
  // Records 5, 15 and so on up to 95, ten in all, are deleted.
  for (int i = 5; i <= 95; i += 10) deleted.push_back(i);
  auto table = Numbered(100, deleted);
  table->Open();
  // Without an exact count the physical count of 100 is reported, deleted records included.
  EXPECT_EQ(table->RecordCount(), 100);
  table->SetRecNo(50);
  table->SetExactCount(true);
  EXPECT_EQ(table->RecordCount(), 90);
  // Counting the visible records keeps the current record where it was.
  EXPECT_EQ(table->RecNo(), 50);
  table->Next();
  EXPECT_EQ(table->RecNo(), 51);
  table->SetUseDeleted(true);
  EXPECT_EQ(table->RecordCount(), 100);
}

TEST_F(TxbTableTest, NavigationSkipsDeletedRecords) {
  auto table = Numbered(6, {1, 4, 6});
  table->Open();
  EXPECT_EQ(Ids(*table), (std::vector<int64_t>{2, 3, 5}));
  table->Last();
  EXPECT_EQ(table->RecNo(), 5);
  table->Prior();
  table->Prior();
  EXPECT_EQ(table->RecNo(), 2);
  table->Prior();
  EXPECT_TRUE(table->Bof());
  // From record 2 only records 3 and 5 lie ahead, so a move of 5 stops after 2 steps, at Eof.
  EXPECT_EQ(table->MoveBy(5), 2);
  EXPECT_TRUE(table->Eof());
  table->Close();
  // Changing UseDeleted takes effect on the next Open.
  table->SetUseDeleted(true);
  table->Open();
  EXPECT_EQ(Ids(*table).size(), 6u);
}

TEST_F(TxbTableTest, EmptyTableIsEmpty) {
  auto table = Numbered(0);
  table->Open();
  EXPECT_TRUE(table->IsEmpty());
  EXPECT_TRUE(table->Bof());
  EXPECT_TRUE(table->Eof());
  // An empty table reports record number 0, and its fields are null.
  EXPECT_EQ(table->RecNo(), 0);
  EXPECT_TRUE(table->Fields(0).IsNull());
}

TEST_F(TxbTableTest, ClosedDatasetRefusesRecNoAndCount) {
  auto table = Numbered(2);
  // Both calls raise the closed-dataset message instead of answering.
  EXPECT_EQ(test::ErrorOf([&] { table->RecNo(); }), kMsgDataSetClosed);
  EXPECT_EQ(test::ErrorOf([&] { table->RecordCount(); }), kMsgDataSetClosed);
}

TEST_F(TxbTableTest, ReadOnlyFileOpensReadOnly) {
  auto table = Numbered(2);
  // With write permission removed, Open falls back to read-only access instead of failing.
  ASSERT_EQ(chmod(FDir.File("T.DBF").c_str(), 0444), 0);
  table->Open();
  EXPECT_TRUE(table->ReadOnly());
  EXPECT_FALSE(table->CanModify());
  EXPECT_EQ(table->Fields(0).AsInteger(), 1);
}

TEST_F(TxbTableTest, TableNameWithoutExtensionOpensTheDbfFile) {
  auto table = Numbered(2);
  table->SetTableName("T");
  table->Open();
  EXPECT_EQ(table->RecordCount(), 2);
  table->Close();
  table->SetTableName("NONE");
  // ".DBF" is added to a name without an extension, and the error gives the full path it tried.
  EXPECT_EQ(test::ErrorOf([&] { table->Open(); }), "Cannot find file " + FDir.Path() + "/NONE.DBF");
  table->SetTableName("");
  EXPECT_EQ(test::ErrorOf([&] { table->Open(); }), "Table name missing");
}

TEST_F(TxbTableTest, TableTypeNameByVersionByte) {
  struct TRow {
    uint8_t Version;
    uint8_t Flags;
    const char* Expected;
  };
  const TRow rows[] = {
      {0x02, 0, "dBase2"},       {0x03, 0, "dBase3+"},      {0x83, 0, "dBase3+"},
      {0x04, 0, "Visual dBase"}, {0x8C, 0, "Visual dBase"}, {0x05, 0, "dBase5"},
      {0x43, 0, "dBase4"},       {0x63, 0, "dBase4"},       {0x8B, 0, "dBase4"},
      {0x8E, 0, "dBase4"},       {0xCB, 0, "dBase4"},       {0x30, 0, "VFP"},
      {0x31, 0, "VFP8"},         {0x32, 0, "VFP9"},         {0x32, 4, "VFP9 (DBC)"},
      {0xF5, 0, "FoxPro2"},      {0xFB, 0, "FoxBase2"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Expected);
    TDbfLayout layout;
    layout.Version = row.Version;
    layout.TableFlags = row.Flags;
    // The database-container flag goes together with a backlink path, which adds "(DBC)" to the
    // name.
    if (row.Flags != 0) layout.Backlink = "..\\DATA.DBC";
    layout.Fields = {{"NAME", 'C', 10, 0}};
    auto table = Table(layout);
    // Some versions imply a memo or index file that is not written, so errors about them are kept
    // silent.
    table->SilentIndexErrors = true;
    table->Open();
    EXPECT_EQ(table->TableTypeName(), row.Expected);
    EXPECT_EQ(table->TableVersion(), row.Version);
  }
}

TEST_F(TxbTableTest, ClosedTableAnswersFromTheFile) {
  TDbfLayout layout;
  layout.Version = 0x30;
  layout.Fields = {{"NAME", 'C', 10, 0}};
  auto table = Table(layout);
  // These facts come from the file header, so they work before Open; a file that is not there
  // gives "Unknown".
  EXPECT_EQ(table->TableVersion(), 0x30);
  EXPECT_EQ(table->TableTypeName(), "VFP");
  EXPECT_TRUE(table->IsVisualFoxPro());
  EXPECT_TRUE(table->OemText());
  EXPECT_TRUE(table->HasNonBasicFields());
  table->SetTableName("NONE.DBF");
  EXPECT_EQ(table->TableTypeName(), "Unknown");
}

TEST_F(TxbTableTest, DecodesTableTextToUtf8) {
  struct TRow {
    uint8_t Driver;
    std::string Bytes;
    std::string Utf8;
    int CodePage;
  };
  const TRow rows[] = {
      {0x65, "\x8F\xE0\xA8\xA2\xA5\xE2", "Привет", 866},
      {0xC9, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет", 1251},
      {0x03, "M\xFCller", "Müller", 1252},
      {0x01, "M\x81ller", "Müller", 437},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.CodePage);
    TDbfLayout layout;
    // The language driver byte chooses the code page; text is shown as UTF-8, and the raw bytes
    // come back as stored, padded.
    layout.LanguageDriver = row.Driver;
    layout.Fields = {{"NAME", 'C', 10, 0}};
    layout.Records = {" " + Pad(row.Bytes, 10)};
    auto table = Table(layout);
    table->Open();
    EXPECT_EQ(table->CodePageInUse(), row.CodePage);
    EXPECT_EQ(table->Fields(0).AsString(), row.Utf8);
    EXPECT_EQ(table->GetFieldDisplay("NAME"), row.Utf8);
    EXPECT_EQ(table->GetFieldRaw("NAME"), Pad(row.Bytes, 10));
  }
}

TEST_F(TxbTableTest, DisplayFormatsFollowWidthAndDecimals) {
  TDbfLayout layout;
  layout.Fields = {{"AMOUNT", 'N', 8, 2}, {"QTY", 'N', 5, 0}, {"D", 'D', 8, 0}};
  layout.Records = {"    12.5   42 20240115"};
  auto table = Table(layout);
  table->Open();
  auto& amount = dynamic_cast<TNumericField&>(table->Fields(0));
  // The decimals give two places after "0", and the display width is the field width.
  EXPECT_EQ(amount.DisplayFormat(), "####0.00");
  EXPECT_EQ(amount.DisplayWidth(), 8);
  EXPECT_EQ(amount.DisplayText(), "12.50");
  EXPECT_EQ(dynamic_cast<TNumericField&>(table->Fields(1)).DisplayFormat(), "####0");
  EXPECT_EQ(table->Fields(2).DisplayWidth(), 9);
  EXPECT_EQ(table->Fields(2).DisplayText(), "15.01.2024");
}

TEST_F(TxbTableTest, TableInformation) {
  TDbfLayout layout;
  layout.Version = 0x30;
  layout.Fields = {{"NAME", 'C', 10, 0}, {"OPT", 'C', 5, 0, 0x02}};
  auto table = Table(layout);
  table->Open();
  EXPECT_EQ(table->FieldTypeByName("NAME"), 'C');
  // Field names are matched with case, and an unknown name gives a blank type.
  EXPECT_EQ(table->FieldTypeByName("name"), ' ');
  EXPECT_EQ(table->FieldLengthByName("OPT"), 5);
  // The 0x02 flag on OPT makes it nullable, which is an extended field, hence VFP3.
  EXPECT_TRUE(table->IsNullableField("OPT"));
  EXPECT_FALSE(table->IsNullableField("NAME"));
  EXPECT_FALSE(table->HasNonBasicFields());
  EXPECT_TRUE(table->HasExtendedFields());
  EXPECT_EQ(table->MatchingDbfType(), TCreateDbfType::VFP3);
  EXPECT_FALSE(table->OemText());
}

TEST_F(TxbTableTest, TranslateConvertsOnlyOemTables) {
  TDbfLayout layout;
  layout.LanguageDriver = 0x01;  // 437
  layout.Fields = {{"NAME", 'C', 10, 0}};
  auto table = Table(layout);
  table->Open();
  std::string dest;
  // Text in the OEM 437 table is turned into 1252 bytes, and the call returns the length, 6.
  EXPECT_EQ(table->Translate("M\x81ller", dest, false), 6);
  EXPECT_EQ(dest, "M\xFCller");
  // A null source gives 0 and empties dest.
  EXPECT_EQ(table->Translate(nullptr, dest, false), 0);
  EXPECT_EQ(dest, "");
}

TEST_F(TxbTableTest, ZapAndPackNeedExclusiveUse) {
  auto table = Numbered(5, {2, 3});
  table->SetExclusive(true);
  table->Open();
  // Pack drops records 2 and 3 for good, so the count and IDs show only 1, 4 and 5.
  table->Pack();
  EXPECT_EQ(table->RecordCount(), 3);
  EXPECT_EQ(Ids(*table), (std::vector<int64_t>{1, 4, 5}));
  table->Zap();
  EXPECT_TRUE(table->IsEmpty());
  EXPECT_EQ(table->RecordCount(), 0);
}

TEST_F(TxbTableTest, RenameTableTakesTheNewName) {
  auto table = Numbered(2);
  table->SetExclusive(true);
  table->Open();
  // Renaming closes the dataset and splits the new path into folder and file name.
  table->RenameTable(FDir.File("NEW.DBF"));
  EXPECT_FALSE(table->Active());
  EXPECT_EQ(table->TableName(), "NEW.DBF");
  EXPECT_EQ(table->DatabaseName(), FDir.Path() + "/");
  table->Open();
  EXPECT_EQ(table->RecordCount(), 2);
}

TEST_F(TxbTableTest, AskForFolderUsesTheQuestionCallback) {
  auto table = Numbered(1);
  table->SetDatabaseName("/nonexistent/folder");
  TxbFolderQuestion asked;
  // The callback gets the question and names the file; its folder, with a trailing slash, becomes
  // DatabaseName.
  table->OnFolderQuestion = [&](const TxbFolderQuestion& question, std::string& file) {
    asked = question;
    file = FDir.File("T.DBF");
    return true;
  };
  EXPECT_TRUE(table->AskForFolder());
  EXPECT_EQ(asked.Title, "Where is T.DBF?");
  EXPECT_EQ(asked.ProposedFile, "T.DBF");
  EXPECT_EQ(table->DatabaseName(), FDir.Path() + "/");
  table->OnFolderQuestion = nullptr;
  // Without a callback there is nobody to ask, so false is returned.
  EXPECT_FALSE(table->AskForFolder());
}

TEST_F(TxbTableTest, OnFilterRecordHidesRecords) {
  auto table = Numbered(6);
  table->OnFilterRecord = [](TDataSet& dataSet, bool& accept) {
    accept = dataSet.Fields(0).AsInteger() % 2 == 0;
  };
  table->SetFiltered(true);
  table->Open();
  EXPECT_EQ(Ids(*table), (std::vector<int64_t>{2, 4, 6}));
  // A filtered dataset does not report itself as sequenced.
  EXPECT_FALSE(table->IsSequenced());
}

TEST_F(TxbTableTest, IsDeletedReadsTheActiveRecord) {
  auto table = Numbered(2, {2});
  // Deleted records must be shown so that record 2 can be reached and read as deleted.
  table->SetUseDeleted(true);
  table->Open();
  EXPECT_FALSE(table->IsDeleted());
  table->Next();
  EXPECT_TRUE(table->IsDeleted());
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

class TxbTableIndexTest : public ::testing::Test {
 protected:
  // A Visual FoxPro table of names in reverse order with a production CDX tagged NAME.
  void MakeIndexedTable(bool withIndex) {
    TDbfLayout layout;
    layout.Version = 0x30;
    layout.Fields = {{"NAME", 'C', 8, 0}};
    // Names are written from delta to alpha, so index order is the reverse of record order.
    layout.Records = {" delta   ", " charlie ", " bravo   ", " alpha   "};
    test::WriteDbf(FDir.File("T.DBF"), layout);
    TxbFox handler(FDir.File("T.DBF"), false, true);
    if (withIndex) {
      int collation = 1;
      // The index file is named without a folder, next to the table.
      handler.CreateIndex("T.CDX", "NAME", collation, kIndexAscending, 1, "", "NAME");
    }
    // The production flag makes Open load T.CDX by itself; it is set even when no CDX was made, so
    // the missing-index case can be tested.
    handler.SetProductionFlag(true);
  }

  std::unique_ptr<TxbTable> Table() {
    auto table = std::make_unique<TxbTable>();
    table->SetDatabaseName(FDir.Path());
    table->SetTableName("T.DBF");
    return table;
  }

  test::EngineSettingsGuard FSettings{1252, 437};
  TempDir FDir;
};

TEST_F(TxbTableIndexTest, OpensProductionIndexAndReportsPhysicalRecNo) {
  MakeIndexedTable(true);
  auto table = Table();
  table->SetIndexName("NAME");
  table->Open();
  EXPECT_EQ(table->IndexFiles(), std::vector<std::string>{"T.CDX"});
  EXPECT_FALSE(table->IsSequenced());
  std::vector<std::string> names;
  std::vector<int> recNos;
  for (table->First(); !table->Eof(); table->Next()) {
    names.push_back(table->Fields(0).AsString());
    recNos.push_back(table->RecNo());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
  // RecNo gives the physical record number, not the position in index order.
  EXPECT_EQ(recNos, (std::vector<int>{4, 3, 2, 1}));
  // Bookmarks still order by record number, whatever the index order.
  table->First();
  const TBookmark alpha = table->GetBookmark();
  table->Last();
  // alpha is record 4 and delta record 1, so alpha's bookmark compares greater.
  EXPECT_EQ(table->CompareBookmarks(alpha, table->GetBookmark()), 1);
  table->GotoBookmark(alpha);
  EXPECT_EQ(table->Fields(0).AsString(), "alpha");
  table->Next();
  EXPECT_EQ(table->Fields(0).AsString(), "bravo");
}

TEST_F(TxbTableIndexTest, MissingProductionIndexFailsUnlessSilent) {
  MakeIndexedTable(false);
  auto table = Table();
  // The missing production index fails Open, naming the CDX.
  EXPECT_EQ(test::ErrorOf([&] { table->Open(); }), "Index T.CDX not found");
  EXPECT_FALSE(table->Active());
  table->SilentIndexErrors = true;
  table->Open();
  EXPECT_TRUE(table->ProductionIndexMissing());
  EXPECT_EQ(table->Fields(0).AsString(), "delta");
}

TEST_F(TxbTableIndexTest, UnknownTagIsRecordedWhenSilent) {
  MakeIndexedTable(true);
  auto table = Table();
  table->SetIndexName("NOSUCH");
  const std::string error = test::ErrorOf([&] { table->Open(); });
  EXPECT_EQ(error.rfind("Error opening index:\r", 0), 0u) << error;
  EXPECT_FALSE(table->Active());
  table->SilentIndexErrors = true;
  table->Open();
  EXPECT_TRUE(table->IndexError());
  // The silent open keeps the same text that the failing open raised.
  EXPECT_EQ(table->IndexErrorText(), error);
  EXPECT_EQ(table->Fields(0).AsString(), "delta");  // natural order
  table->Close();
  table->SetIndexName("NAME");
  table->Open();  // a later open starts without the old error
  EXPECT_FALSE(table->IndexError());
  EXPECT_EQ(table->Fields(0).AsString(), "alpha");
}

TEST_F(TxbTableIndexTest, BookmarkListKeepsSelectedRecordsInOrder) {
  MakeIndexedTable(true);
  auto table = Table();
  table->Open();
  TDataSource source;
  source.SetDataSet(table.get());
  TBookmarkList selection(source);
  // Without an index name the order is natural: Last is record 4 and First record 1.
  table->Last();
  selection.SetCurrentRowSelected(true);
  table->First();
  selection.SetCurrentRowSelected(true);
  ASSERT_EQ(selection.Count(), 2);
  // The selection is kept sorted by bookmark, not by the order in which rows were picked.
  EXPECT_EQ(selection[0], RecNoBookmark(1));
  EXPECT_EQ(selection[1], RecNoBookmark(4));
  EXPECT_TRUE(selection.CurrentRowSelected());
  table->Next();
  // After Next the current row is record 2, which was never picked.
  EXPECT_FALSE(selection.CurrentRowSelected());
}

TEST_F(TxbTableIndexTest, SQLResultTakesPersistentFieldTypes) {
  TDbfLayout layout;
  layout.Fields = {{"QTY", 'N', 4, 0}, {"NAME", 'C', 8, 0}};
  layout.Records = {"    7bravo   "};
  test::WriteDbf(FDir.File("T.DBF"), layout);
  auto table = Table();
  table->SetSQLResult(true);
  // In an SQL result N(4) would map to float; the fields added before Open set the types instead.
  table->AddField(std::make_unique<TIntegerField>("QTY"));
  table->AddField(std::make_unique<TStringField>("NAME", 8));
  table->Open();
  EXPECT_EQ(table->FieldDefs()[0].DataType, TFieldType::ftInteger);
  EXPECT_EQ(table->FieldByName("QTY").AsInteger(), 7);
  EXPECT_EQ(table->FieldByName("NAME").AsString(), "bravo");
}

}  // namespace
}  // namespace orvane
