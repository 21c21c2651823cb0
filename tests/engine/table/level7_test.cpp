// dBase level 7 tables: 48-byte descriptors with long names, and the binary types I, +
// (autoincrement), O and @ stored big-endian in dBase's sortable forms. Values are checked
// against what the corpus says the tables hold (the SQL script the BDE tables were written
// from, and the plain round values of the single-type tables) and against tables built here.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/dbf_date.h"
#include "engine/table/fox_file.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr int kDayBeforeYearOne = 1721425;

// The value of a T-like number (milliseconds from 1 January of year 1 as day 1) as a date.
std::string StampDate(double ms) {
  int y = 0, m = 0, d = 0;
  DBFDate().DecodeDay(static_cast<int>(std::floor(ms / kMsPerDay)) + kDayBeforeYearOne, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

class Level7CorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FCorpus = test::CorpusDir();
    if (FCorpus.empty()) GTEST_SKIP() << "compatibility corpus not found (../shared/corpus)";
  }
  std::vector<double> Numbers(const std::string& file, const std::string& field) {
    TxbFoxFile t(FCorpus + "/" + file, true, false);
    const int n = t.FieldNoByName(field);
    std::vector<double> out;
    for (int r = 1; r <= t.RecordCount(); ++r) {
      t.GoTo(r);
      out.push_back(t.GetNumber(n));
    }
    return out;
  }
  std::string FCorpus;
};

TEST_F(Level7CorpusTest, BinaryNumbersReadAsDBaseWroteThem) {
  struct Case {
    std::string file, field;
    std::vector<double> values;
  };
  const std::vector<Case> cases = {
      {"php-xbase/dBase/dBaseVII_int.dbf",
       "INT",
       {1, -1, 5000000, -5000000, 2147483647, -2147483647}},
      {"php-xbase/dBase/dBaseVII_double.dbf", "double", {-199.99, -74.62, 43.65, 150.48, 0}},
      // BDE_TestData.sql: I = 111, 222, 333, 444.
      {"ndbfreaderex/BDE_TEST_7_64.dbf", "I", {111, 222, 333, 444}},
      {"ndbfreaderex/BDE_TEST_7_1024.dbf", "N10", {11111.11, 22222.22, 33333.33, 44444.44}},
      {"php-xbase/dBase/dBaseVII.dbf", "AUTO_INC", {0, 1, 2}},
      {"php-xbase/dBase/dBaseVII.dbf", "INTEGER", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.field);
    EXPECT_EQ(Numbers(c.file, c.field), c.values);
  }
}

TEST_F(Level7CorpusTest, TypesKeepTheirLettersAndTakeTheValueTypes) {
  TxbFoxFile t(FCorpus + "/php-xbase/dBase/dBaseVII.dbf", true, false);
  std::string fileTypes, valueTypes;
  for (const TxbFieldDesc& f : t.FieldDescs()) {
    fileTypes += f.FileType;
    valueTypes += f.Type;
  }
  EXPECT_EQ(fileTypes, "CDLMNM+IN@BG");
  EXPECT_EQ(valueTypes, "CDLMNMIINTBG");
  // B and G of level 7 are memo block numbers in the .DBT.
  EXPECT_NE(t.MemoOf(t.FieldNoByName("BLOB")), nullptr);
  EXPECT_NE(t.MemoOf(t.FieldNoByName("DBASE_OLE")), nullptr);
}

TEST_F(Level7CorpusTest, TimestampsReadAsTheDaysTheyHold) {
  const std::vector<double> stamps = Numbers("php-xbase/dBase/dBaseVII_ts.dbf", "TS");
  std::vector<std::string> dates;
  for (double ms : stamps) dates.push_back(StampDate(ms));
  EXPECT_EQ(dates, (std::vector<std::string>{"1601-01-01", "1601-01-02", "1601-01-03", "1970-01-01",
                                             "1970-01-02", "1970-01-03", "1900-01-01", "1900-01-02",
                                             "1900-01-03", "2000-01-01", "2000-01-02", "2000-01-03",
                                             "2000-01-04", "2000-01-05", "2000-01-10"}));
}

TEST_F(Level7CorpusTest, NamesKeepAllTheirCharacters) {
  TxbFoxFile t(FCorpus + "/javadbf/inventory.dbf", true, false);
  std::vector<std::string> names;
  for (const TxbFieldDesc& f : t.FieldDescs()) names.push_back(f.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Item ID", "Supplier ID", "Description", "Qty",
                                             "Picture", "CacheID"}));
  EXPECT_EQ(t.FieldNoByName("supplier id"), 2);
}

// A level 7 table built here: + I O @ and a C field with a name longer than 10 characters.
class Level7WriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TDbfLayout layout;
    layout.Version = 0x04;
    layout.Fields = {{"COUNTER", '+', 4},
                     {"QUANTITY", 'I', 4},
                     {"AMOUNT", 'O', 8},
                     {"STAMP", '@', 8},
                     {"A_LONGER_NAME", 'C', 5}};
    test::Bytes bytes = test::BuildDbf(layout);
    bytes[68 + 42] = 7;  // the autoincrement's next value
    test::WriteFileBytes(FDir.File("t.dbf"), bytes);
  }
  test::TempDir FDir;
};

TEST_F(Level7WriteTest, ValuesAreStoredInDBaseFormsAndReadBack) {
  struct Row {
    double quantity, amount, stamp;
    std::string quantityBytes, amountBytes;
  };
  const std::vector<Row> rows = {
      {1, -199.99, 63082411200000.0, std::string("\x80\0\0\x01", 4),
       std::string("\x3F\x97\x00\x51\xEB\x85\x1E\xB7", 8)},
      {-1, 43.65, 59926694400000.0, "\x7F\xFF\xFF\xFF", "\xC0\x45\xD3\x33\x33\x33\x33\x33"},
      {0, 0, 1, std::string("\x80\0\0\0", 4), std::string("\x80\0\0\0\0\0\0\0", 8)},
  };
  {
    TxbFoxFile t(FDir.File("t.dbf"), false, true);
    for (const Row& row : rows) {
      t.BlankRecord();
      t.SetNumberByName("QUANTITY", row.quantity);
      t.SetNumberByName("AMOUNT", row.amount);
      t.SetNumber(t.FieldNoByName("STAMP"), row.stamp);
      t.AppendRecord();
    }
  }
  TxbFoxFile t(FDir.File("t.dbf"), false, false);
  ASSERT_EQ(t.RecordCount(), 3);
  EXPECT_EQ(t.FieldDescByName("A_LONGER_NAME")->Name, "A_LONGER_NAME");
  for (int r = 1; r <= 3; ++r) {
    SCOPED_TRACE(r);
    const Row& row = rows[static_cast<size_t>(r - 1)];
    t.GoTo(r);
    EXPECT_EQ(t.GetNumberByName("COUNTER"), 6 + r);  // from the descriptor's next value
    EXPECT_EQ(t.GetNumberByName("QUANTITY"), row.quantity);
    EXPECT_EQ(t.GetNumberByName("AMOUNT"), row.amount);
    EXPECT_EQ(t.GetNumber(t.FieldNoByName("STAMP")), row.stamp);
    EXPECT_EQ(t.GetBytes(t.FieldNoByName("QUANTITY")), row.quantityBytes);
    EXPECT_EQ(t.GetBytes(t.FieldNoByName("AMOUNT")), row.amountBytes);
  }
  // The descriptor holds the next value to hand out.
  const test::Bytes bytes = test::ReadFileBytes(FDir.File("t.dbf"));
  EXPECT_EQ(bytes[68 + 42], 10);
}

TEST_F(Level7WriteTest, ABlankRecordHoldsNoValues) {
  TxbFoxFile t(FDir.File("t.dbf"), false, true);
  t.BlankRecord();
  for (const char* name : {"QUANTITY", "AMOUNT", "STAMP"})
    EXPECT_EQ(t.GetBytes(t.FieldNoByName(name)).find_first_not_of('\0'), std::string::npos) << name;
  t.ClearNumber(t.FieldNoByName("QUANTITY"));
  EXPECT_EQ(t.GetNumberByName("QUANTITY"), 0);
}

}  // namespace
}  // namespace orvane
