/*
 * Tests TxbFoxFile field access against tables that the dbf builder writes into a temporary
 * directory. Each test lays out fields and raw record bytes and opens the table through the
 * fixture. The fixture pins the decimal separator, the dd.MM.yyyy date format and four-digit
 * years, then restores them afterwards. The tests check the bytes each getter and setter reads or
 * leaves in the record buffer, the change flags it raises, and the engine errors it throws. Change
 * flag 0 follows the deletion byte and flag n follows field n. The later tests write through
 * WriteRecord, AppendRecord, DeleteRecord and RecallRecord, then reopen the file to see what
 * reached the disk.
 */
#include "engine/table/fox_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/locale.h"
#include "support/dbf_builder.h"
#include "support/expect_error.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::DoubleBytes;
using test::LE32Bytes;
using test::LE64Bytes;
using test::TDbfFieldLayout;
using test::TDbfLayout;

// Version bytes for the layout. The same type letter is stored differently per version: M is ten
// characters of digit text in kDBase3Memo tables and four little-endian bytes in kVfp tables.
constexpr uint8_t kDBase3 = 0x03;
constexpr uint8_t kDBase3Memo = 0x83;
constexpr uint8_t kDBase4Memo = 0x8B;
constexpr uint8_t kFoxPro2Memo = 0xF5;
constexpr uint8_t kVfp = 0x30;

std::string Spaces(size_t n) {
  return std::string(n, ' ');
}

// Every type mismatch carries this message. The field part is the name as the caller wrote it,
// with trailing spaces removed but case kept.
std::string TypeError(const std::string& field) {
  return "xBase field is of incorrect type - " + field;
}

class TxbFoxFileTest : public ::testing::Test {
 protected:
  // Saves the engine-wide locale and year setting before changing them. Display and text parsing
  // read these globals, so the expected strings below depend on them.
  void SetUp() override {
    FSavedLocale = EngineLocale();
    FSavedFourDigitYear = DBFDate().FourDigitYear();
    EngineLocale().DecimalSeparator = '.';
    EngineLocale().ShortDateFormat = "dd.MM.yyyy";
    EngineLocale().DateSeparator = '.';
    DBFDate().SetFourDigitYear(true);
  }
  // Restores the saved globals, so a test that switches the separator to a comma cannot leak into
  // the next test.
  void TearDown() override {
    EngineLocale() = FSavedLocale;
    DBFDate().SetFourDigitYear(FSavedFourDigitYear);
  }

  // Writes the table (language driver 0x03 unless the layout names one, so that no code-page
  // detection runs), opens it read-write and exclusive, and reads record 1 when there is one.
  std::unique_ptr<TxbFoxFile> Open(TDbfLayout layout, const std::string& name = "t.dbf") {
    if (layout.LanguageDriver == 0) layout.LanguageDriver = 0x03;
    test::WriteDbf(FDir.File(name), layout);
    return Reopen(name);
  }

  std::unique_ptr<TxbFoxFile> Reopen(const std::string& name = "t.dbf") {
    auto table = std::make_unique<TxbFoxFile>(FDir.File(name), false, true);
    // GoTo is skipped on an empty table, so a layout with no records still opens without an error.
    if (table->RecordCount() > 0) table->GoTo(1);
    return table;
  }

  // A table of one field named FLD with one record holding `bytes` in that field.
  std::unique_ptr<TxbFoxFile> OpenField(uint8_t version, char type, int length, int decimals,
                                        const std::string& bytes) {
    TDbfLayout layout;
    layout.Version = version;
    layout.Fields = {{"FLD", type, length, decimals}};
    // The leading space is the deletion flag byte, left clear. With an empty `bytes` the record
    // holds no field data, and the setters below still fill the field.
    layout.Records = {" " + bytes};
    return Open(layout);
  }

  test::TempDir FDir;

 private:
  TxbLocale FSavedLocale;
  bool FSavedFourDigitYear = true;
};

TEST_F(TxbFoxFileTest, RawTextStopsAtTheFirstNulByte) {
  // The NUL cuts the text views to "AB", while GetBytes still returns all five stored bytes.
  auto t = OpenField(kDBase3, 'C', 5, 0, std::string("AB\0CD", 5));
  EXPECT_EQ(t->GetRaw(1), "AB");
  EXPECT_EQ(t->GetRawByName("fld"), "AB");
  EXPECT_EQ(t->GetDisplay(1), "AB");
  EXPECT_EQ(t->GetBytes(1), std::string("AB\0CD", 5));
}

TEST_F(TxbFoxFileTest, SetRawAlignsByTypeAndCutsToTheFieldLength) {
  struct Case {
    char type;
    int length;
    std::string text;
    std::string stored;
  } cases[] = {
      {'C', 5, "ab", "ab   "},  {'C', 3, "abcdef", "abc"},
      {'C', 4, "", "    "},     {'N', 5, "12", "   12"},
      {'N', 3, "12345", "123"}, {'F', 6, "1.5", "   1.5"},
      {'L', 1, "T", "T"},       {'D', 8, "2024", "2024    "},
      {'P', 4, "ab", "ab  "},  // an unknown type letter is text like C
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " <- '" + c.text + "'");
    TDbfLayout layout;
    layout.Fields = {{"BEFORE", 'C', 2}, {"FLD", c.type, c.length}, {"AFTER", 'C', 2}};
    // The '#' fill shows that a set overwrites the whole field. The neighbouring "zz" and "yy"
    // fields show that it writes nothing outside the field.
    layout.Records = {" zz" + std::string(static_cast<size_t>(c.length), '#') + "yy"};
    auto t = Open(layout);
    // C, D and unknown letters pad on the right and N and F pad on the left. Overlong text keeps
    // its leftmost bytes, so N(3) given "12345" stores "123".
    EXPECT_TRUE(t->SetRaw(2, c.text));
    EXPECT_EQ(t->GetBytes(2), c.stored);
    EXPECT_EQ(t->GetBytes(1), "zz");
    EXPECT_EQ(t->GetBytes(3), "yy");
    // Only the written field's flag rises. Index 1 is the BEFORE field, and index 0 belongs to the
    // deletion byte.
    EXPECT_TRUE(t->ChangeFlags()[2]);
    EXPECT_FALSE(t->ChangeFlags()[1]);
    EXPECT_TRUE(t->RecordChanged());
    t->ClearChangeFlags();
    EXPECT_FALSE(t->ChangeFlags()[2]);
  }
}

TEST_F(TxbFoxFileTest, SetNumberFormatsTextFieldsWithAPointWhateverTheLocale) {
  // A comma separator here must not reach the stored text. Worked cases: N(6,2) 123456.789 formats
  // as "123456.79" and is cut to "123456". N(12,2) 1e10 is cut from "10000000000.00" to
  // "10000000000.". 9.999 carries to " 10.00". -0.001 stores " 0.00" with no minus sign. N(4,0)
  // -123456 keeps "-123".
  EngineLocale().DecimalSeparator = ',';
  struct Case {
    uint8_t version;
    char type;
    int length;
    int decimals;
    double value;
    std::string stored;
  } cases[] = {
      {kDBase3, 'N', 6, 2, 123456.789, "123456"},  // "123456.79" cut to the field
      {kDBase3, 'N', 10, 2, 3.14159, "      3.14"}, {kDBase3, 'N', 5, 0, 2.5, "    3"},
      {kDBase3, 'N', 6, 2, 2.675, "  2.68"},        {kDBase3, 'N', 8, 3, -1.5, "  -1.500"},
      {kDBase3, 'N', 5, 2, -0.001, " 0.00"},        {kDBase3, 'N', 4, 0, -123456, "-123"},
      {kDBase3, 'N', 12, 2, 1e10, "10000000000."},  {kDBase3, 'F', 6, 2, 0.005, "  0.01"},
      {kDBase3, 'N', 6, 2, 9.999, " 10.00"},        {kDBase3, 'D', 8, 0, 20240229, "20240229"},
      {kDBase3Memo, 'M', 10, 0, 17, "        17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + "(" + std::to_string(c.length) + "," +
                 std::to_string(c.decimals) + ") <- " + c.stored);
    // A memo field in a kDBase3Memo table takes its number as right-aligned digit text, just like
    // N.
    auto t = OpenField(c.version, c.type, c.length, c.decimals, "");
    EXPECT_TRUE(t->SetNumber(1, c.value));
    EXPECT_EQ(t->GetBytes(1), c.stored);
    EXPECT_TRUE(t->ChangeFlags()[1]);
  }
}

TEST_F(TxbFoxFileTest, SetNumberStoresBinaryTypesAsTheirBytes) {
  struct Case {
    char type;
    int length;
    double value;
    std::string stored;
  } cases[] = {
      {'I', 4, 123.9, LE32Bytes(123)},
      {'I', 4, -7.9, LE32Bytes(-7)},
      {'I', 4, 2147483647.9, LE32Bytes(std::numeric_limits<int32_t>::max())},
      {'I', 4, -2147483648.0, LE32Bytes(std::numeric_limits<int32_t>::min())},
      {'G', 4, 5, LE32Bytes(5)},
      {'M', 4, 9, LE32Bytes(9)},
      {'B', 8, 2.5, DoubleBytes(2.5)},
      {'Y', 8, 1.23456, LE64Bytes(12346)},
      {'Y', 8, -2.5, LE64Bytes(-25000)},
      {'T', 8, 63082411200000.0, LE32Bytes(2451545) + LE32Bytes(43200000)},
      {'T', 8, 0, std::string(8, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " <- " + std::to_string(c.value));
    auto t = OpenField(kVfp, c.type, c.length, 0, Spaces(static_cast<size_t>(c.length)));
    EXPECT_TRUE(t->SetNumber(1, c.value));
    EXPECT_EQ(t->GetBytes(1), c.stored);
    EXPECT_TRUE(t->ChangeFlags()[1]);
    EXPECT_TRUE(t->RecordChanged());
  }
}

// Stored clamped, a value beyond the range of I or Y would read back as another number.
TEST_F(TxbFoxFileTest, SetNumberRefusesValuesBeyondTheRangeOfIAndY) {
  struct Case {
    char type;
    double value;
  } cases[] = {{'I', 2147483648.0}, {'I', -2147483649.0}, {'I', 1e12},
               {'Y', 1e20},         {'Y', -1e15},         {'Y', 922337203685478.0}};
  // The last Y value times 10000 is just above the largest int64, 9223372036854775807. So a
  // refused value may be only barely too large.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " <- " + std::to_string(c.value));
    auto t = OpenField(kVfp, c.type, c.type == 'I' ? 4 : 8, 0, std::string(8, '\x01'));
    const std::string before = t->GetBytes(1);
    test::ExpectEngineError([&] { t->SetNumber(1, c.value); }, 1011, 1263,
                            "Number too large to fit in field - FLD");
    // A refused number leaves the 0x01 fill in place. The check happens before anything is
    // written.
    EXPECT_EQ(t->GetBytes(1), before);
  }
}

TEST_F(TxbFoxFileTest, SetNumberRefusesTextAndLogicalFields) {
  // SetNumber refuses only these letters here. D, M, N, F and the binary types all took a number
  // in the tests above.
  for (char type : {'C', 'L'}) {
    SCOPED_TRACE(std::string(1, type));
    auto t = OpenField(kDBase3, type, 1, 0, "x");
    test::ExpectEngineError([&] { t->SetNumber(1, 1); }, 1004, 1299, TypeError("FLD"));
    EXPECT_EQ(t->GetBytes(1), "x");
  }
}

TEST_F(TxbFoxFileTest, GetNumberReadsEachStorageType) {
  struct Case {
    uint8_t version;
    char type;
    int length;
    std::string bytes;
    double expected;
  } cases[] = {
      {kDBase3, 'N', 7, "  12.50", 12.5},
      {kDBase3, 'N', 5, "     ", 0},
      {kDBase3, 'N', 5, "*****", 1.7E308},
      {kDBase3, 'N', 5, "  1,5", 1.7E308},
      {kDBase3, 'N', 7, " -1.5E2", -150},
      {kDBase3, 'F', 5, "  .25", 0.25},
      {kDBase3, 'C', 6, " 42   ", 42},
      {kDBase3, 'D', 8, "20240229", 20240229},
      {kDBase3Memo, 'M', 10, "        17", 17},
      {kDBase4Memo, 'B', 10, "         6", 6},
      {kVfp, 'I', 4, "    ", 0},
      {kVfp, 'I', 4, LE32Bytes(-2), -2},
      {kVfp, 'G', 4, "    ", 0},
      {kVfp, 'M', 4, LE32Bytes(5), 5},
      {kVfp, 'B', 8, DoubleBytes(2.5), 2.5},
      {kVfp, 'Y', 8, LE64Bytes(12345), 1.2345},
      {kVfp, 'T', 8, LE32Bytes(2451545) + LE32Bytes(43200000), 63082411200000.0},
      // A stored day 0 counts as 30 December 1899 (day 2415019).
      {kVfp, 'T', 8, std::string(8, '\0'), (2415019.0 - 1721425.0) * 86400000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " version " + std::to_string(c.version));
    auto t = OpenField(c.version, c.type, c.length, 0, c.bytes);
    EXPECT_DOUBLE_EQ(t->GetNumber(1), c.expected);
  }
}

TEST_F(TxbFoxFileTest, GetDisplayShowsEachType) {
  struct Case {
    uint8_t version;
    char type;
    int length;
    int decimals;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {kDBase3, 'C', 6, 0, "  ab  ", "  ab"},
      {kDBase3, 'N', 7, 2, "  12.50", "12.50"},
      {kDBase3, 'N', 10, 2, Spaces(10), "0.00"},
      {kDBase3, 'F', 5, 0, Spaces(5), "0"},
      {kDBase3, 'D', 8, 0, "20240229", "29.02.2024"},
      {kDBase3, 'D', 8, 0, Spaces(8), Spaces(10)},
      {kDBase3, 'L', 1, 0, "t", "T"},
      {kDBase3, 'L', 1, 0, "\xE4", "T"},
      {kDBase3, 'L', 1, 0, "N", "F"},
      {kDBase3, 'L', 1, 0, "?", "F"},
      {kDBase3Memo, 'M', 10, 0, "        12", "---MEMO---"},
      {kDBase3Memo, 'M', 10, 0, Spaces(10), "---memo---"},
      {kVfp, 'M', 4, 0, LE32Bytes(3), "---MEMO---"},
      {kVfp, 'M', 4, 0, LE32Bytes(0), "---memo---"},
      {kDBase4Memo, 'B', 10, 0, "         5", "--BINARY--"},
      {kDBase4Memo, 'B', 10, 0, Spaces(10), "--binary--"},
      {kFoxPro2Memo, 'G', 10, 0, "         7", "-GENERAL--"},
      {kFoxPro2Memo, 'G', 10, 0, "         0", "-general--"},
  };
  // C keeps its leading spaces and drops trailing ones. Blank N and F fields show zero with their
  // decimals. A blank date shows ten spaces, the width of dd.MM.yyyy. Memo-like fields show
  // uppercase when they hold a block number and lowercase when blank or zero.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " '" + c.bytes + "'");
    auto t = OpenField(c.version, c.type, c.length, c.decimals, c.bytes);
    EXPECT_EQ(t->GetDisplay(1), c.shown);
    EXPECT_EQ(t->GetDisplayByName("FLD"), c.shown);
  }
}

TEST_F(TxbFoxFileTest, SetTextParsesWhatAUserTypedByFieldType) {
  // The comma separator lets "1,25" parse. The stored text still uses a point.
  EngineLocale().DecimalSeparator = ',';
  struct Case {
    char type;
    int length;
    int decimals;
    std::string text;
    std::string stored;  // empty: the text is refused
    int errorLocation;
  } cases[] = {
      {'L', 1, 0, "x", "", 1262},
      {'L', 1, 0, "0", "F", 0},
      {'L', 1, 0, "5", "T", 0},
      {'L', 1, 0, "", "F", 0},
      {'L', 1, 0, "yes", "T", 0},
      {'L', 1, 0, "n", "F", 0},
      {'L', 1, 0, "\xCD", "F", 0},
      {'N', 6, 2, " 12.5  ", " 12.50", 0},
      {'N', 6, 2, "1,25", "  1.25", 0},
      {'N', 6, 2, "", "  0.00", 0},
      {'N', 6, 2, "abc", "", 1261},
      {'N', 6, 2, "1.2.3", "", 1261},
      {'D', 8, 0, "29.02.2024", "20240229", 0},
      {'D', 8, 0, "20240229", "20240229", 0},
      {'D', 8, 0, "", Spaces(8), 0},
      {'C', 4, 0, "abcdef", "abcd", 0},
      {'F', 6, 2, "1.5", "   1.5", 0},  // F takes the text as typed
  };
  // L accepts words and digits: "0" and "" give F, and "5" and "yes" give T. Only "x" is refused.
  // N trims spaces before parsing, so " 12.5  " stores " 12.50". D accepts both the locale form
  // and raw DBF text.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " <- '" + c.text + "'");
    auto t = OpenField(kDBase3, c.type, c.length, c.decimals,
                       std::string(static_cast<size_t>(c.length), '#'));
    if (c.errorLocation != 0) {
      test::ExpectEngineError([&] { t->SetText(1, c.text); }, 1004, c.errorLocation,
                              TypeError("FLD"));
      // A refused text leaves the '#' fill untouched, so the field is never half written.
      EXPECT_EQ(t->GetBytes(1), std::string(static_cast<size_t>(c.length), '#'));
    } else {
      EXPECT_TRUE(t->SetTextByName("fld", c.text));
      EXPECT_EQ(t->GetBytes(1), c.stored);
    }
  }
}

TEST_F(TxbFoxFileTest, GetDateParsesTheFieldTextAndReadsDamageAsNoDate) {
  struct Case {
    std::string bytes;
    int day;
  } cases[] = {
      {"20240229", 2460370}, {"00000000", 0},       {Spaces(8), 0},
      {"2024XX01", 0},       {"20230229", 2415019},  // an impossible date reads as 1899-12-30
  };
  // Damaged or empty text reads as day 0 rather than raising. An impossible date, by contrast,
  // reads as day 2415019.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto t = OpenField(kDBase3, 'D', 8, 0, c.bytes);
    EXPECT_EQ(t->GetDate(1), c.day);
    EXPECT_EQ(t->GetDateByName("FLD"), c.day);
  }
}

TEST_F(TxbFoxFileTest, SetDateWritesDbfTextAndRefusesMinusOne) {
  TDbfLayout layout;
  layout.Fields = {{"DAY", 'D', 8}, {"NAME", 'C', 8}};
  layout.Records = {" 19991231abcdefgh"};
  auto t = Open(layout);
  // Day 2460370 is written as the text "20240229". Day 0 blanks the field to spaces, and -1
  // raises.
  EXPECT_TRUE(t->SetDate(1, 2460370));
  EXPECT_EQ(t->GetBytes(1), "20240229");
  EXPECT_TRUE(t->SetDateByName("day", 0));
  EXPECT_EQ(t->GetBytes(1), Spaces(8));
  test::ExpectEngineError([&] { t->SetDate(1, -1); }, 1004, 1251, TypeError("DAY"));
  // A date on a C field returns false without raising. It leaves the bytes and the change flag as
  // they were, unlike SetLogical on a C field below.
  EXPECT_FALSE(t->SetDate(2, 2460370));
  EXPECT_EQ(t->GetBytes(2), "abcdefgh");
  EXPECT_FALSE(t->ChangeFlags()[2]);
}

TEST_F(TxbFoxFileTest, SetLogicalWritesOnlyLogicalFields) {
  TDbfLayout layout;
  layout.Fields = {{"OK", 'L', 1}, {"NAME", 'C', 1}};
  layout.Records = {" yq"};
  auto t = Open(layout);
  // The stored 'y' reads as true.
  EXPECT_TRUE(t->GetLogical(1));
  EXPECT_TRUE(t->SetLogical(1, false));
  EXPECT_EQ(t->GetBytes(1), "F");
  EXPECT_FALSE(t->GetLogicalByName("ok"));
  EXPECT_TRUE(t->SetLogicalByName("OK", true));
  EXPECT_EQ(t->GetBytes(1), "T");
  // A logical value on a C field raises and leaves "q" in place.
  test::ExpectEngineError([&] { t->SetLogical(2, true); }, 1004, 1299, TypeError("NAME"));
  EXPECT_EQ(t->GetBytes(2), "q");
}

TEST_F(TxbFoxFileTest, BlankRecordLeavesFormattedZerosInNumericFields) {
  TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 5}, {"AMOUNT", 'N', 5, 1}, {"DAY", 'D', 8}};
  layout.Records = {"*abcde 12.520240229"};
  auto t = Open(layout);
  // Blanking clears the '*' deletion byte to a space. C and D fields become spaces, and N becomes
  // zero formatted to its decimals, "  0.0" for N(5,1). It raises every change flag, index 0
  // included.
  t->BlankRecord();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t->Record()), 19),
            " " + Spaces(5) + "  0.0" + Spaces(8));
  for (size_t i = 0; i < t->ChangeFlags().size(); ++i) EXPECT_TRUE(t->ChangeFlags()[i]) << i;
  EXPECT_TRUE(t->RecordChanged());

  TDbfLayout vfp;
  vfp.Version = kVfp;
  vfp.Fields = {{"TOTAL", 'N', 10, 2}, {"COUNT", 'I', 4}, {"RATE", 'B', 8},
                {"STAMP", 'T', 8},     {"PRICE", 'Y', 8}, {"OK", 'L', 1}};
  vfp.Records = {" " + std::string(39, 'x')};
  auto v = Open(vfp, "v.dbf");
  // In a kVfp table the binary types blank to zero bytes, N still blanks to formatted text, and L
  // blanks to a space.
  v->BlankRecord();
  const std::string expected[] = {"      0.00",         std::string(4, '\0'), std::string(8, '\0'),
                                  std::string(8, '\0'), std::string(8, '\0'), " "};
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(v->FieldName(n));
    EXPECT_EQ(v->GetBytes(n), expected[n - 1]);
  }
}

TEST_F(TxbFoxFileTest, FieldNamesMatchWithoutCaseAndTrailingSpacesFirstMatchWins) {
  TDbfLayout layout;
  layout.Fields = {{"Amount", 'C', 3}, {"AMOUNT", 'N', 3}, {"NAME", 'C', 3}};
  layout.Records = {" abc 12xyz"};
  auto t = Open(layout);
  struct Case {
    std::string name;
    int number;
  } cases[] = {{"amount", 1}, {"AMOUNT  ", 1}, {"Name", 3}, {"NAM", 0}, {"NAMES", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.name + "'");
    // Matching ignores case and trailing spaces, and the first match wins. So "amount" finds field
    // 1 even though field 2 is AMOUNT. A prefix, a longer name and the empty name all give 0, and
    // the descriptor lookup then gives null.
    EXPECT_EQ(t->FieldNoByName(c.name), c.number);
    const TxbFieldDesc* d = t->FieldDescByName(c.name);
    EXPECT_EQ(d == nullptr ? 0 : d->Number, c.number);
  }
}

TEST_F(TxbFoxFileTest, UnknownFieldNamesRaiseWithTableAndName) {
  TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 3}};
  layout.Records = {" abc"};
  auto t = Open(layout);
  // The message names the table file and the requested name with its trailing spaces dropped
  // ("Nope  " becomes "Nope").
  const std::string message = "xBase field name is invalid - " + t->FileName() + "->Nope";
  const std::string name = "Nope  ";
  const std::vector<std::function<void()>> calls = {
      [&] { t->GetRawByName(name); },     [&] { t->SetRawByName(name, "x"); },
      [&] { t->GetNumberByName(name); },  [&] { t->SetNumberByName(name, 1); },
      [&] { t->GetDateByName(name); },    [&] { t->SetDateByName(name, 2460370); },
      [&] { t->GetLogicalByName(name); }, [&] { t->SetLogicalByName(name, true); },
      [&] { t->GetDisplayByName(name); }, [&] { t->SetTextByName(name, "x"); },
      [&] { t->GetOldRawByName(name); },  [&] { t->FieldByNameTyped(name, 'C'); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    // Every by-name accessor raises the same code and message, including FieldByNameTyped.
    test::ExpectEngineError(calls[i], 1003, 1298, message);
  }
  // None of the failed calls touched the buffer or raised a change flag.
  EXPECT_EQ(t->GetBytes(1), "abc");
  EXPECT_FALSE(t->RecordChanged());
}

TEST_F(TxbFoxFileTest, TypedLookupAcceptsTheNumericSubstitutes) {
  TDbfLayout layout;
  layout.Version = kVfp;
  layout.Fields = {{"N", 'N', 5}, {"F", 'F', 5}, {"B", 'B', 8}, {"G", 'G', 4},
                   {"I", 'I', 4}, {"M", 'M', 4}, {"C", 'C', 5}, {"D", 'D', 8},
                   {"Y", 'Y', 8}, {"T", 'T', 8}, {"L", 'L', 1}};
  auto t = Open(layout);
  struct Case {
    char requested;
    std::string accepted;
    std::string refused;
  } cases[] = {
      {'N', "NFBGIM", "CDYTL"},
      {'G', "GBM", "NFICDYTL"},
      {'D', "D", "CNT"},
      {'L', "L", "CN"},
  };
  for (const Case& c : cases) {
    for (char field : c.accepted) {
      SCOPED_TRACE(std::string(1, c.requested) + " on " + field);
      EXPECT_EQ(t->FieldByNameTyped(std::string(1, field), c.requested).Type, field);
    }
    for (char field : c.refused) {
      SCOPED_TRACE(std::string(1, c.requested) + " on " + field);
      const std::string name(1, field);
      test::ExpectEngineError([&] { t->FieldByNameTyped(name, c.requested); }, 1004, 1299,
                              TypeError(name));
    }
  }
  // The detail is the name as requested.
  test::ExpectEngineError([&] { t->GetNumberByName("c "); }, 1004, 1299, TypeError("c"));
}

TEST_F(TxbFoxFileTest, FieldNumbersOutOfRangeReadNothingAndChangeNothing) {
  TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 3}, {"AMOUNT", 'N', 4, 1}, {"DAY", 'D', 8}};
  layout.Records = {" abc 1.520240229"};
  auto t = Open(layout);
  const std::string before(reinterpret_cast<const char*>(t->Record()), 16);
  // Field 0, negative numbers and numbers past the last field read empty, zero or false and refuse
  // every write with false.
  for (int n : {0, -1, 4, 1000}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(t->GetRaw(n), "");
    EXPECT_EQ(t->GetBytes(n), "");
    EXPECT_EQ(t->GetDisplay(n), "");
    EXPECT_EQ(t->GetNumber(n), 0);
    EXPECT_EQ(t->GetDate(n), 0);
    EXPECT_FALSE(t->GetLogical(n));
    EXPECT_EQ(t->FieldType(n), '\0');
    EXPECT_FALSE(t->SetRaw(n, "x"));
    EXPECT_FALSE(t->SetNumber(n, 1));
    // Even -1, which raises on a real D field, only returns false here. The range check comes
    // before the value check.
    EXPECT_FALSE(t->SetDate(n, -1));
    EXPECT_FALSE(t->SetLogical(n, true));
    EXPECT_FALSE(t->SetText(n, "x"));
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t->Record()), 16), before);
  EXPECT_FALSE(t->RecordChanged());
}

TEST_F(TxbFoxFileTest, WrittenRecordsReadBackAfterReopening) {
  TDbfLayout layout;
  layout.Version = kVfp;
  layout.Fields = {{"NAME", 'C', 6},  {"AMOUNT", 'N', 7, 2}, {"DAY", 'D', 8},  {"OK", 'L', 1},
                   {"COUNT", 'I', 4}, {"STAMP", 'T', 8},     {"PRICE", 'Y', 8}};
  layout.Records = {" " + std::string("old   ") + "   1.00" + Spaces(8) + "F" + LE32Bytes(1) +
                    std::string(16, '\0')};
  {
    auto t = Open(layout);
    t->SetRawByName("NAME", "new");
    t->SetNumberByName("amount", -12.345);
    t->SetDateByName("DAY", 2460370);
    t->SetLogicalByName("OK", true);
    t->SetNumber(5, 42);
    t->SetNumber(6, 63082411200000.0);
    t->SetNumber(7, 19.99);
    // The old raw value stays at what was last read from or written to disk until WriteRecord
    // stores the buffer.
    EXPECT_EQ(t->GetOldRawByName("NAME"), "old   ");
    t->WriteRecord(1);
    EXPECT_EQ(t->GetOldRawByName("NAME"), "new   ");
    // BlankRecord and AppendRecord after WriteRecord add a second record with only NAME set. The
    // other fields keep their blank values.
    t->BlankRecord();
    t->SetTextByName("NAME", "second");
    t->AppendRecord();
  }
  auto t = Reopen();
  ASSERT_EQ(t->RecordCount(), 2);
  EXPECT_EQ(t->GetRaw(1), "new   ");
  // -12.345 is rounded and right-aligned in N(7,2) as " -12.35".
  EXPECT_EQ(t->GetRaw(2), " -12.35");
  EXPECT_EQ(t->GetDate(3), 2460370);
  EXPECT_TRUE(t->GetLogical(4));
  EXPECT_EQ(t->GetNumber(5), 42);
  EXPECT_EQ(t->GetNumber(6), 63082411200000.0);
  EXPECT_DOUBLE_EQ(t->GetNumber(7), 19.99);
  t->GoTo(2);
  EXPECT_EQ(t->GetDisplay(1), "second");
  EXPECT_EQ(t->GetDisplay(2), "0.00");
  EXPECT_EQ(t->GetNumber(5), 0);
  EXPECT_FALSE(t->IsDeleted());
}

TEST_F(TxbFoxFileTest, DeleteAndRecallWriteTheDeletionFlag) {
  TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 3}};
  layout.Records = {" abc", " def"};
  {
    auto t = Open(layout);
    t->GoTo(2);
    // The deletion sets change flag 0, the flag of the deletion byte.
    t->DeleteRecord();
    EXPECT_TRUE(t->ChangeFlags()[0]);
  }
  {
    auto t = Reopen();
    t->GoTo(2);
    EXPECT_TRUE(t->IsDeleted());
    // Already deleted: nothing is written, so this buffer change stays off the disk.
    t->SetRaw(1, "xyz");
    t->DeleteRecord();
  }
  {
    auto t = Reopen();
    t->GoTo(2);
    EXPECT_EQ(t->GetRaw(1), "def");
    // Recalling is written through to disk, so the next reopen sees record 2 as not deleted.
    // Record 1 was never touched.
    t->RecallRecord();
  }
  auto t = Reopen();
  t->GoTo(2);
  EXPECT_FALSE(t->IsDeleted());
  t->GoTo(1);
  EXPECT_FALSE(t->IsDeleted());
}

TEST_F(TxbFoxFileTest, BinaryFieldsShorterThanTheirTypeStayInsideTheirBytes) {
  TDbfLayout layout;
  layout.Version = kVfp;
  layout.Fields = {{"SHORT", 'I', 2}, {"TAIL", 'C', 2}};
  layout.Records = {" \x01\x02yy"};
  auto t = Open(layout);
  EXPECT_EQ(t->GetNumber(1), 0x0201);
  // 0x11170 does not fit in two bytes. Only its low bytes 0x70 0x11 are stored, and TAIL keeps
  // "yy".
  EXPECT_TRUE(t->SetNumber(1, 0x11170));
  EXPECT_EQ(t->GetBytes(1), "\x70\x11");
  EXPECT_EQ(t->GetBytes(2), "yy");
}

TEST_F(TxbFoxFileTest, FieldsReachingPastTheRecordLengthUseTheBuffer) {
  TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 3}, {"AMOUNT", 'N', 4}};
  layout.RecordLength = 5;  // the header claims one byte of AMOUNT only
  layout.Records = {" abc7", " def8"};
  auto t = Open(layout);
  // Only "7" lies within the record length. The remaining three bytes of AMOUNT read as spaces
  // from the record buffer, so the number is 7.
  EXPECT_EQ(t->GetRaw(2), "7   ");
  EXPECT_EQ(t->GetNumber(2), 7);
  EXPECT_TRUE(t->SetNumber(2, 42));
  EXPECT_EQ(t->GetBytes(2), "  42");
  t->BlankRecord();
  // Blanking fills all four bytes of AMOUNT, including those past the claimed record length.
  EXPECT_EQ(t->GetBytes(2), "   0");
}

}  // namespace
}  // namespace orvane
