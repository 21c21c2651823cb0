/*
 * Checks the rules a TxbTable enforces when a record is posted or appended over a dBase or Visual
 * FoxPro file: field constraints written as expressions, zero padding of a code field, automatic
 * keys by field length, and Visual FoxPro auto-increment values. Each test writes R.DBF from a
 * layout, opens it through Open, then drives Append and Post and reads back either the error text
 * or the file bytes. Where a rule fails, the tests expect the record to stay in its edit state and
 * the file to stay byte for byte as it was.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dataset/xb_table.h"
#include "dataset_fixture.h"
#include "edit_check.h"
#include "engine/core/bytes.h"
#include "support/dbf_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TDbfLayout;
using test::TempDir;

class TxbTableRulesTest : public ::testing::Test {
 protected:
  std::unique_ptr<TxbTable> Open(const TDbfLayout& layout) {
    test::WriteDbf(FDir.File("R.DBF"), layout);
    auto table = std::make_unique<TxbTable>();
    table->SetDatabaseName(FDir.Path());
    table->SetTableName("R.DBF");
    table->Open();
    return table;
  }

  test::EngineSettingsGuard FSettings{1252, 437};
  TempDir FDir;
};

TEST_F(TxbTableRulesTest, FailedConstraintsAreCollectedAndNothingIsWritten) {
  TDbfLayout layout;
  // QTY breaks "Value > 0" and NAME stays blank, so two rules fail; CODE passes because the
  // doubled quote in 'it''s' stands for one quote.
  layout.Fields = {{"QTY", 'N', 5, 0}, {"NAME", 'C', 10, 0}, {"CODE", 'C', 4, 0}};
  auto table = Open(layout);
  table->FieldByName("QTY").SetCustomConstraint("Value > 0");
  table->FieldByName("NAME").SetCustomConstraint("Value <> ''");
  table->FieldByName("NAME").SetConstraintErrorMessage("A name is needed");
  table->FieldByName("CODE").SetCustomConstraint("Value = 'it''s'");
  const test::Bytes before = test::ReadFileBytes(FDir.File("R.DBF"));
  table->Append();
  table->FieldByName("QTY").SetAsInteger(-1);
  table->FieldByName("CODE").SetAsString("it's");
  // Failures are joined, each ending in "\r", and a field's own error message replaces the default
  // "Incorrect value" text.
  EXPECT_EQ(test::ErrorOf([&] { table->Post(); }),
            "Incorrect value for Field: [QTY].\rA name is needed\r");
  // A failed Post leaves the insert open with the typed values, so the user can correct them and
  // post again.
  EXPECT_EQ(table->State(), TDataSetState::dsInsert);
  EXPECT_EQ(table->FieldByName("QTY").AsInteger(), -1);
  EXPECT_EQ(test::ReadFileBytes(FDir.File("R.DBF")), before);
  table->FieldByName("QTY").SetAsInteger(3);
  table->FieldByName("NAME").SetAsString("x' or 'a'='a");  // quoted, so no injection
  table->Post();
  EXPECT_EQ(table->RecordCount(), 1);
  table->Close();
  test::ExpectTableSound(FDir.File("R.DBF"));
}

TEST_F(TxbTableRulesTest, DateConstraintComparesQuotedDbfDates) {
  TDbfLayout layout;
  layout.Fields = {{"DUE", 'D', 8, 0}};
  auto table = Open(layout);
  // "Date" is today's date, so yesterday fails the rule and tomorrow passes.
  table->Fields(0).SetCustomConstraint("Value >= Date");
  table->Append();
  table->Fields(0).SetAsDateTime(DateSerialFromDayNumber(DBFDate().Today()) - 1);
  EXPECT_EQ(test::ErrorOf([&] { table->Post(); }), "Incorrect value for Field: [DUE].\r");
  table->Fields(0).SetAsDateTime(DateSerialFromDayNumber(DBFDate().Today()) + 1);
  table->Post();
  EXPECT_EQ(table->RecordCount(), 1);
  table->Close();
  test::ExpectTableSound(FDir.File("R.DBF"));
}

TEST_F(TxbTableRulesTest, ConstraintThatDoesNotParseRaisesTheInterpreterText) {
  TDbfLayout layout;
  layout.Fields = {{"QTY", 'N', 5, 0}};
  auto table = Open(layout);
  table->Fields(0).SetCustomConstraint("Value >");
  table->Append();
  const std::string error = test::ErrorOf([&] { table->Post(); });
  EXPECT_FALSE(error.empty());
  // A rule that does not parse reports the interpreter's own error instead of the "Incorrect
  // value" text.
  EXPECT_EQ(error.find("Incorrect value"), std::string::npos) << error;
}

TEST_F(TxbTableRulesTest, ZeroPadFieldPadsDigitsAndRefusesOthers) {
  TDbfLayout layout;
  layout.Fields = {{"CODE", 'C', 6, 0}, {"QTY", 'N', 3, 0}};
  auto table = Open(layout);
  table->ZeroPadField = "CODE";
  table->Append();
  table->Fields(0).SetAsString("12");
  table->Post();
  // The six-wide CODE field gets "12" with four zeros in front.
  EXPECT_EQ(table->Fields(0).AsString(), "000012");
  table->Append();
  table->Fields(0).SetAsString("12a");
  EXPECT_EQ(test::ErrorOf([&] { table->Post(); }), "Value of Code Field CODE must be is integer.");
  // Cancel ends the failed insert so the next Append starts a fresh record.
  table->Cancel();
  table->ZeroPadField = "QTY";
  table->Append();
  // A non-character zero-pad field is refused only at Post, not when the record is appended.
  EXPECT_EQ(test::ErrorOf([&] { table->Post(); }), "Type ZeroPadField QTY must be is Character.");
  table->Cancel();
  table->Close();
  test::ExpectTableSound(FDir.File("R.DBF"));
}

TEST_F(TxbTableRulesTest, AutoKeysByFieldLength) {
  TDbfLayout layout;
  layout.Fields = {{"K10", 'C', 10, 0}, {"K12", 'C', 12, 0}, {"K32", 'C', 32, 0}, {"N", 'N', 5, 0}};
  auto table = Open(layout);
  std::set<std::string> keys12;
  for (const char* name : {"K10", "K12", "K32"}) {
    SCOPED_TRACE(name);
    table->AutoKeyField = name;
    for (int i = 0; i < 2; ++i) {
      table->Append();
      // The key is already filled in by Append, before Post.
      const std::string key = table->FieldByName(name).AsString();
      table->Post();
      const size_t length = table->FieldByName(name).Size();
      ASSERT_EQ(key.size(), length);
      // A 32-wide key is made of hex digits; the shorter keys are made of decimal digits only.
      const std::string digits = length == 32 ? "0123456789ABCDEF" : "0123456789";
      EXPECT_EQ(key.find_first_not_of(digits), std::string::npos) << key;
      if (length == 12) keys12.insert(key);
    }
  }
  EXPECT_EQ(keys12.size(), 2u);  // made one after the other, yet different
  table->AutoKeyField = "N";
  // A non-character auto-key field is refused as soon as Append is called.
  EXPECT_EQ(test::ErrorOf([&] { table->Append(); }), "Type AutoKeyField N must be is Character.");
  table->Close();
  test::ExpectTableSound(FDir.File("R.DBF"));
}

// The automatic key is made under a lock of the whole table, the auto-increment value under a
// lock of its descriptor bytes; another program holding those locks stops the new record.
TEST_F(TxbTableRulesTest, KeyLocksHeldElsewhereStopTheNewRecord) {
  TDbfLayout layout;
  // The 0x0C flag byte on ID makes it the auto-increment field that the second lock guards.
  layout.Version = 0x30;
  layout.Fields = {{"K10", 'C', 10, 0}, {"ID", 'I', 4, 0, 0x0C}};
  auto table = Open(layout);
  const std::string path = FDir.File("R.DBF");
  const test::Bytes before = test::ReadFileBytes(path);
  {
    // THeldLock holds the lock through its own handle on the file, standing for another program.
    test::THeldLock held(path, [](TxbFox& other) { return other.LockAll(); });
    ASSERT_TRUE(held.Locked());
    table->AutoKeyField = "K10";
    EXPECT_EQ(test::ErrorOf([&] { table->Append(); }), "File R.DBF for autocoding lock violated");
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
  }
  {
    // Skips the 32-byte header and the first field's 32-byte descriptor, then moves 19 bytes into
    // ID's descriptor, where the next value (4 bytes) and its step (1 byte) are kept; five bytes
    // are locked.
    const int64_t descriptor = 32 + 32 * 1 + 19;
    test::THeldLock held(path,
                         [descriptor](TxbFox& other) { return other.LockRegion(descriptor, 5); });
    ASSERT_TRUE(held.Locked());
    table->AutoKeyField.clear();
    EXPECT_EQ(test::ErrorOf([&] { table->Append(); }),
              "File R.DBF for autoincrement lock violated");
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
  }
  // Neither refused Append changed a byte of the file.
  EXPECT_EQ(test::ReadFileBytes(path), before);
  table->AutoKeyField = "K10";
  table->Append();
  table->Post();
  EXPECT_EQ(table->FieldByName("K10").AsString().size(), 10u);
  table->Close();
  test::ExpectTableSound(path);
}

TEST_F(TxbTableRulesTest, VisualFoxProAutoIncrementTakesNextValueAndStep) {
  TDbfLayout layout;
  layout.Version = 0x30;
  layout.Fields = {{"NAME", 'C', 5, 0}, {"ID", 'I', 4, 0, 0x0C}};
  test::WriteDbf(FDir.File("R.DBF"), layout);
  test::Bytes bytes = test::ReadFileBytes(FDir.File("R.DBF"));
  // Same offset as in the lock test: the next value is written as 7 and the step as 2.
  const size_t at = 32 + 32 * 1 + 19;
  PutLE32(&bytes[at], 7);
  bytes[at + 4] = 2;
  test::WriteFileBytes(FDir.File("R.DBF"), bytes);
  auto table = std::make_unique<TxbTable>();
  table->SetDatabaseName(FDir.Path());
  table->SetTableName("R.DBF");
  table->Open();
  table->Append();
  EXPECT_EQ(table->FieldByName("ID").AsInteger(), 7);
  table->Post();
  table->Append();
  EXPECT_EQ(table->FieldByName("ID").AsInteger(), 9);
  table->Post();
  table->Close();
  bytes = test::ReadFileBytes(FDir.File("R.DBF"));
  // After two posts the values 7 and 9 were used, so 11 is stored as the next value, and the step
  // stays 2.
  EXPECT_EQ(GetLE32(&bytes[at]), 11u);
  EXPECT_EQ(bytes[at + 4], 2);
  test::ExpectTableSound(FDir.File("R.DBF"));
}

}  // namespace
}  // namespace orvane
