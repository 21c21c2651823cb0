// Visual FoxPro 9 fields: V varchar and Q varbinary with their real lengths from the length bits
// of _NullFlags, W blobs in the .FPT, and null bits, on the corpus table written by VFP 9 and on
// tables built here.

#include <gtest/gtest.h>

#include "engine/table/fox_file.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

TEST(Vfp9FieldsCorpusTest, VarcharAndVarbinaryTakeTheirLengthFromTheNullFlags) {
  const std::string corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "compatibility corpus not found (../shared/corpus)";
  TxbFoxFile t(corpus + "/go-dbase/table/TEST.DBF", true, false);
  const int varNil = t.FieldNoByName("VAR_NIL");
  const int var = t.FieldNoByName("VAR");
  const int varbin = t.FieldNoByName("VARBIN_NIL");
  const int blob = t.FieldNoByName("BLOB");
  EXPECT_EQ(t.FieldDesc(varNil)->Type, 'C');
  EXPECT_EQ(t.FieldDesc(varNil)->FileType, 'V');
  // Bits in field order: VARBIN_NIL length 0 and null 1, VAR_NIL length 2 and null 3, VAR 4.
  EXPECT_EQ(t.FieldDesc(varbin)->VarLengthBit, 0);
  EXPECT_EQ(t.FieldDesc(varbin)->NullBit, 1);
  EXPECT_EQ(t.FieldDesc(var)->VarLengthBit, 4);
  struct Row {
    std::string varNil, var, varbin;
  };
  const std::vector<Row> rows = {
      {"Test value with variable length", "", "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA"},
      {std::string("Lorem ipsum dolor sit amet"), "", "\xAA\xBB\xCC"},
      {"", "Test", ""},
  };
  for (int r = 1; r <= 3; ++r) {
    SCOPED_TRACE(r);
    const Row& row = rows[static_cast<size_t>(r - 1)];
    t.GoTo(r);
    EXPECT_EQ(t.GetRaw(varNil).substr(0, row.varNil.size()), row.varNil);
    EXPECT_EQ(t.GetDisplay(var), row.var);
    EXPECT_EQ(t.GetBytes(varbin), row.varbin);
    EXPECT_FALSE(t.IsNull(varNil));
  }
  t.GoTo(1);
  EXPECT_EQ(t.GetRaw(varNil), rows[0].varNil);  // no padding
  EXPECT_EQ(t.MemoLength(blob), 0);
  EXPECT_EQ(t.GetDisplay(blob), "--binary--");
}

// A table with a nullable V field and a Q field, written through the field operations.
TEST(Vfp9FieldsTest, WritingValuesSetsLengthAndNullBits) {
  test::TempDir dir;
  test::TDbfLayout layout;
  layout.Version = 0x32;
  layout.Fields = {
      {"NOTE", 'V', 10, 0, 0x02}, {"RAW", 'Q', 6, 0, 0x04}, {"_NullFlags", '0', 1, 0, 0x05}};
  test::WriteDbf(dir.File("v.dbf"), layout);
  {
    TxbFoxFile t(dir.File("v.dbf"), false, true);
    t.BlankRecord();
    EXPECT_FALSE(t.IsNull(1));
    t.SetRaw(1, "short");
    t.SetRaw(2, std::string("\x01\x02", 2));
    t.AppendRecord();
    t.BlankRecord();
    t.SetRaw(1, "ten chars!");
    t.SetNull(1, true);
    t.AppendRecord();
  }
  TxbFoxFile t(dir.File("v.dbf"), false, false);
  t.GoTo(1);
  EXPECT_EQ(t.GetRaw(1), "short");
  EXPECT_EQ(t.GetBytes(2), std::string("\x01\x02", 2));
  EXPECT_FALSE(t.IsNull(1));
  EXPECT_EQ(t.GetBytes(3), std::string("\x05", 1));  // length bits of NOTE (0) and RAW (2)
  t.GoTo(2);
  EXPECT_TRUE(t.IsNull(1));
  EXPECT_EQ(t.GetRaw(1), "ten chars!");
  EXPECT_EQ(t.GetBytes(2), "");  // a blank varbinary
}

}  // namespace
}  // namespace orvane
