/*
 * Tests writing TxbTable records: values of every field type in four table flavours, Cancel, Edit,
 * Delete and Recall, Append with constraints and defaults, read-only tables, and record and append
 * locks held by another handle or process. The fixture builds a table with NewDbfBuild, closes the
 * builder, and reopens it through Reopen. Where an index is needed, the table is first closed; a
 * TxbFox handler then creates the tags before Reopen names the index file, so later posts keep the
 * tags up to date. Most tests close the table at the end and check the files with
 * ExpectTableSound.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/field_types.h"
#include "dataset/xb_table.h"
#include "dataset_fixture.h"
#include "edit_check.h"
#include "engine/core/dbf_date.h"
#include "engine/cursor/fox_handler.h"
#include "engine/table/table_builder.h"
#include "support/child_process.h"
#include "support/dbf_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TempDir;

// One field of a table to build. Build passes Decimals before Length to AddField.
struct TFieldLayout {
  const char* Name;
  char Type;
  int Length;
  int Decimals;
};

class TxbTableEditingTest : public ::testing::Test {
 protected:
  // Builds an empty table of the flavour with the fields (memo file included) and opens it.
  std::unique_ptr<TxbTable> Build(TCreateDbfType type, const std::vector<TFieldLayout>& fields,
                                  const std::string& name = "E.DBF") {
    {
      // The builder is destroyed at the end of this scope, before Reopen opens the table it wrote.
      std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(type, FDir.File(name));
      for (const TFieldLayout& f : fields) build->AddField(f.Name, f.Type, f.Decimals, f.Length);
      build->Build();
    }
    return Reopen(name);
  }

  // Opens the table from the fixture's folder. With a non-empty indexFile, that file is attached
  // before Open, so its tags are kept up to date while editing.
  std::unique_ptr<TxbTable> Reopen(const std::string& name = "E.DBF",
                                   const std::string& indexFile = std::string()) {
    auto table = std::make_unique<TxbTable>();
    table->SetDatabaseName(FDir.Path());
    table->SetTableName(name);
    if (!indexFile.empty()) table->SetIndexFiles({indexFile});
    table->Open();
    return table;
  }

  // Creates the tags (name, key expression) in indexFile; an NTX or NDX file holds one tag,
  // named after the file.
  void Index(const std::string& name, const std::string& indexFile,
             const std::vector<std::pair<std::string, std::string>>& tags) {
    // Creates each tag in indexFile through a handler on the table's file, with an ascending
    // order. For NTX and NDX files only one tag is passed.
    TxbFox handler(FDir.File(name), false, true);
    for (const auto& [tag, expr] : tags) {
      int collation = 0;
      handler.CreateIndex(FDir.File(indexFile), tag, collation, kIndexAscending, 1, "", expr);
    }
  }

  // Fixes the engine's code page settings for the fixture's lifetime, so the Cyrillic texts below
  // are stored and read back the same way.
  test::EngineSettingsGuard FSettings{1251, 866};
  TempDir FDir;
};

TEST_F(TxbTableEditingTest, EveryTypeIsWrittenAndReadBack) {
  struct TFlavour {
    TCreateDbfType Type;
    const char* Name;
    const char* IndexFile;
    std::vector<std::pair<std::string, std::string>> Tags;
    std::vector<TFieldLayout> Fields;
  };
  // Each flavour has its own index kind and tag expressions. The VFP3 flavour also uses the I, Y,
  // T and B types, and two fields that only it has.
  const TFlavour flavours[] = {
      {TCreateDbfType::DbaseIII,
       "E3.DBF",
       "E3.NTX",
       {{"E3", "UPPER(NAME)"}},
       {{"NAME", 'C', 12, 0},
        {"QTY", 'N', 4, 0},
        {"COUNT", 'N', 7, 0},
        {"PRICE", 'N', 10, 2},
        {"BORN", 'D', 8, 0},
        {"OK", 'L', 1, 0},
        {"NOTE", 'M', 10, 0}}},
      {TCreateDbfType::DbaseIV,
       "E4.DBF",
       "E4.MDX",
       {{"NAME", "NAME"}, {"BORNQTY", "DTOS(BORN)+STR(QTY,4)"}},
       {{"NAME", 'C', 12, 0},
        {"QTY", 'N', 4, 0},
        {"COUNT", 'N', 7, 0},
        {"PRICE", 'F', 10, 2},
        {"BORN", 'D', 8, 0},
        {"OK", 'L', 1, 0},
        {"NOTE", 'M', 10, 0}}},
      {TCreateDbfType::FoxPro2,
       "EF.DBF",
       "EF.CDX",
       {{"NAME", "UPPER(NAME)"}, {"PRICE", "PRICE"}, {"BORN", "BORN"}},
       {{"NAME", 'C', 12, 0},
        {"QTY", 'N', 4, 0},
        {"COUNT", 'N', 7, 0},
        {"PRICE", 'F', 10, 2},
        {"BORN", 'D', 8, 0},
        {"OK", 'L', 1, 0},
        {"NOTE", 'M', 10, 0}}},
      {TCreateDbfType::VFP3,
       "EV.DBF",
       "EV.CDX",
       {{"NAME", "NAME"}, {"COUNT", "COUNT"}, {"STAMP", "STAMP"}},
       {{"NAME", 'C', 12, 0},
        {"QTY", 'N', 4, 0},
        {"COUNT", 'I', 4, 0},
        {"PRICE", 'Y', 8, 4},
        {"BORN", 'D', 8, 0},
        {"OK", 'L', 1, 0},
        {"NOTE", 'M', 4, 0},
        {"STAMP", 'T', 8, 0},
        {"RATE", 'B', 8, 2}}},
  };
  for (const TFlavour& flavour : flavours) {
    SCOPED_TRACE(flavour.Name);
    // The table is built, closed, indexed and then reopened with the index file, so every Post
    // below must update the tags.
    Build(flavour.Type, flavour.Fields, flavour.Name)->Close();
    Index(flavour.Name, flavour.IndexFile, flavour.Tags);
    auto table = Reopen(flavour.Name, flavour.IndexFile);
    table->Append();
    table->FieldByName("NAME").SetAsString("Жук and Co");
    table->FieldByName("QTY").SetAsInteger(-12);
    table->FieldByName("COUNT").SetAsInteger(123456);
    table->FieldByName("PRICE").SetAsFloat(1234.5);
    // The D field gets a whole serial. Only the VFP3 T field STAMP gets a serial with a fraction,
    // and EXPECT_DOUBLE_EQ checks it after the reopen.
    table->FieldByName("BORN").SetAsDateTime(45306.0);
    table->FieldByName("OK").SetAsBoolean(true);
    table->FieldByName("NOTE").SetAsString("Длинный текст\r\nline two");
    if (flavour.Type == TCreateDbfType::VFP3) {
      table->FieldByName("STAMP").SetAsDateTime(45306.75);
      table->FieldByName("RATE").SetAsFloat(0.125);
    }
    table->Post();
    // The record count goes from 0 to 1, so the posted record is record 1 of the file.
    EXPECT_EQ(table->RecNo(), 1);
    table->Close();
    table->Open();
    ASSERT_FALSE(table->IsEmpty());
    EXPECT_EQ(table->FieldByName("NAME").AsString(), "Жук and Co");
    EXPECT_EQ(table->FieldByName("QTY").AsInteger(), -12);
    EXPECT_EQ(table->FieldByName("COUNT").AsInteger(), 123456);
    EXPECT_DOUBLE_EQ(table->FieldByName("PRICE").AsFloat(), 1234.5);
    EXPECT_EQ(table->FieldByName("BORN").AsDateTime(), 45306.0);
    EXPECT_TRUE(table->FieldByName("OK").AsBoolean());
    EXPECT_EQ(table->FieldByName("NOTE").AsString(), "Длинный текст\r\nline two");
    if (flavour.Type == TCreateDbfType::VFP3) {
      EXPECT_DOUBLE_EQ(table->FieldByName("STAMP").AsDateTime(), 45306.75);
      EXPECT_DOUBLE_EQ(table->FieldByName("RATE").AsFloat(), 0.125);
    }
    // Clearing writes the empty forms, which read as null again.
    table->Edit();
    table->FieldByName("NAME").Clear();
    table->FieldByName("BORN").Clear();
    table->FieldByName("NOTE").Clear();
    table->Post();
    EXPECT_TRUE(table->FieldByName("NAME").IsNull());
    EXPECT_TRUE(table->FieldByName("BORN").IsNull());
    EXPECT_TRUE(table->FieldByName("NOTE").IsNull());
    // The second record leaves BORN, OK and the VFP3-only fields unset. It adds a second memo
    // after the first was cleared.
    table->Append();
    table->FieldByName("NAME").SetAsString("second");
    table->FieldByName("QTY").SetAsInteger(7);
    table->FieldByName("NOTE").SetAsString("memo of the second record");
    table->Post();
    table->Close();
    // The index file is passed too, so the tags are checked against the two records.
    test::ExpectTableSound(FDir.File(flavour.Name), {flavour.IndexFile});
  }
}

TEST_F(TxbTableEditingTest, CancelRestoresTheRecordAndKeepsTheFile) {
  auto table = Build(TCreateDbfType::DbaseIII, {{"NAME", 'C', 10, 0}});
  table->Append();
  table->Fields(0).SetAsString("first");
  table->Post();
  const test::Bytes before = test::ReadFileBytes(FDir.File("E.DBF"));
  table->Edit();
  table->Fields(0).SetAsString("changed");
  // While editing, OldValue still gives the posted value, which is what Cancel puts back.
  EXPECT_EQ(table->Fields(0).OldValue(), TValue("first"));
  table->Cancel();
  EXPECT_EQ(table->Fields(0).AsString(), "first");
  // Edit writes nothing before Post, so after Cancel the file is byte for byte the same as after
  // the first Post.
  EXPECT_EQ(test::ReadFileBytes(FDir.File("E.DBF")), before);
  table->Close();
  test::ExpectTableSound(FDir.File("E.DBF"));
}

TEST_F(TxbTableEditingTest, EditWritesInPlace) {
  auto table = Build(TCreateDbfType::DbaseIII, {{"ID", 'N', 5, 0}});
  for (int i = 1; i <= 3; ++i) {
    table->Append();
    table->Fields(0).SetAsInteger(i);
    table->Post();
  }
  table->First();
  table->Next();
  // Editing record 2 keeps its record number and the record count. Only its value changes: ids 1,
  // 20, 3.
  table->Edit();
  table->Fields(0).SetAsInteger(20);
  table->Post();
  EXPECT_EQ(table->RecNo(), 2);
  EXPECT_EQ(table->RecordCount(), 3);
  EXPECT_EQ(test::AllIds(*table), (std::vector<int64_t>{1, 20, 3}));
  table->Close();
  test::ExpectTableSound(FDir.File("E.DBF"));
}

TEST_F(TxbTableEditingTest, DeleteHidesAndRecallShowsRecords) {
  Build(TCreateDbfType::DbaseIII, {{"ID", 'N', 5, 0}})->Close();
  Index("E.DBF", "ID.NTX", {{"ID", "ID"}});
  auto table = Reopen("E.DBF", "ID.NTX");
  for (int i = 1; i <= 3; ++i) {
    table->Append();
    table->Fields(0).SetAsInteger(i);
    table->Post();
  }
  table->First();
  table->Next();
  // After Delete the cursor shows the next visible record, id 3, and the deleted one is no longer
  // shown.
  table->Delete();
  EXPECT_EQ(table->Fields(0).AsInteger(), 3);
  EXPECT_EQ(test::AllIds(*table), (std::vector<int64_t>{1, 3}));
  table->Close();
  // UseDeleted only takes effect through a reopen; it then shows record 2 again, still marked
  // deleted.
  table->SetUseDeleted(true);
  table->Open();
  EXPECT_EQ(test::AllIds(*table), (std::vector<int64_t>{1, 2, 3}));
  table->First();
  table->Next();
  EXPECT_TRUE(table->IsDeleted());
  // Recall clears the deletion mark in the file. So after the reopen without UseDeleted, all three
  // ids show.
  table->Recall();
  EXPECT_FALSE(table->IsDeleted());
  table->Close();
  table->SetUseDeleted(false);
  table->Open();
  EXPECT_EQ(test::AllIds(*table), (std::vector<int64_t>{1, 2, 3}));
  table->Close();
  test::ExpectTableSound(FDir.File("E.DBF"), {"ID.NTX"});
}

// In a descending order, so that the record shown before the deleted one is not the one before
// it in the file.
TEST_F(TxbTableEditingTest, DeletingTheLastVisibleRecordShowsThePreviousOneAtTheEnd) {
  Build(TCreateDbfType::FoxPro2, {{"ID", 'N', 5, 0}})->Close();
  {
    TxbFox handler(FDir.File("E.DBF"), false, true);
    int collation = 0;
    // The descending tag is created here directly, since the fixture's Index only creates
    // ascending tags.
    handler.CreateIndex(FDir.File("E.CDX"), "ID", collation, kIndexDescending, 1, "", "ID");
  }
  auto table = Reopen("E.DBF", "E.CDX");
  table->SetIndexName("ID");
  // Appending 3, 2, 1 puts ids 3, 2, 1 in records 1 to 3. The descending order shows them in that
  // same order.
  for (int i = 3; i >= 1; --i) table->AppendRecord({TValue(i)});
  // Records 1..3 hold the ids 3, 2, 1; the order shows 3, 2, 1 as well.
  table->Last();
  ASSERT_EQ(table->FieldByName("ID").AsInteger(), 1);
  // Deleting the last shown record (id 1) moves the cursor back to id 2 with Eof set. Next then
  // stays on id 2, and Prior reaches id 3.
  table->Delete();
  EXPECT_EQ(table->FieldByName("ID").AsInteger(), 2);
  EXPECT_TRUE(table->Eof());
  EXPECT_FALSE(table->Bof());
  table->Next();
  EXPECT_EQ(table->FieldByName("ID").AsInteger(), 2);
  table->Prior();
  EXPECT_EQ(table->FieldByName("ID").AsInteger(), 3);
  table->First();
  // Deleting the first shown record (id 3) moves forward to id 2. Deleting that one as well leaves
  // no visible record.
  table->Delete();
  EXPECT_EQ(table->FieldByName("ID").AsInteger(), 2);
  EXPECT_FALSE(table->Eof());
  table->Delete();
  EXPECT_TRUE(table->IsEmpty());
  table->Close();
  test::ExpectTableSound(FDir.File("E.DBF"), {"E.CDX"});
}

TEST_F(TxbTableEditingTest, AppendRecordWritesValuesUnderTheConstraints) {
  auto table = Build(TCreateDbfType::DbaseIII, {{"NAME", 'C', 8, 0}, {"QTY", 'N', 5, 0}});
  table->FieldByName("QTY").SetCustomConstraint("Value > 0");
  table->AppendRecord({TValue("one"), TValue(1)});
  // InsertRecord still adds the record at the end of the file, as record 2, and leaves the cursor
  // on it.
  table->InsertRecord({TValue("two"), TValue(2)});
  EXPECT_EQ(table->RecNo(), 2);
  EXPECT_EQ(table->FieldByName("NAME").AsString(), "two");
  const test::Bytes before = test::ReadFileBytes(FDir.File("E.DBF"));
  // A value failing the constraint makes AppendRecord raise after filling the fields. The table
  // stays in dsInsert with "bad" in NAME, and the file is unchanged until Cancel.
  EXPECT_EQ(test::ErrorOf([&] {
              table->AppendRecord({TValue("bad"), TValue(-3)});
            }),
            "Incorrect value for Field: [QTY].\r");
  EXPECT_EQ(table->State(), TDataSetState::dsInsert);
  EXPECT_EQ(table->FieldByName("NAME").AsString(), "bad");
  EXPECT_EQ(test::ReadFileBytes(FDir.File("E.DBF")), before);
  table->Cancel();
  EXPECT_EQ(table->RecordCount(), 2);
  // Exclusive use takes the same write path.
  table->Close();
  table->SetExclusive(true);
  table->Open();
  table->AppendRecord({TValue("three"), TValue(3)});
  table->Edit();
  table->FieldByName("QTY").SetAsInteger(30);
  table->Post();
  EXPECT_EQ(table->RecordCount(), 3);
  table->Close();
  test::ExpectTableSound(FDir.File("E.DBF"));
}

TEST_F(TxbTableEditingTest, NewRecordsOfPersistentFieldsTakeTheirDefaults) {
  Build(TCreateDbfType::DbaseIII,
        {{"NAME", 'C', 8, 0}, {"QTY", 'N', 5, 0}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}})
      ->Close();
  TxbTable table;
  table.SetDatabaseName(FDir.Path());
  table.SetTableName("E.DBF");
  // Persistent fields are added before Open. Append then evaluates each default expression: 'abc',
  // 42, today's date for Date, and true for T.
  table.AddField(std::make_unique<TStringField>("NAME", 8)).SetDefaultExpression("'abc'");
  table.AddField(std::make_unique<TIntegerField>("QTY")).SetDefaultExpression("42");
  table.AddField(std::make_unique<TDateField>("DAY")).SetDefaultExpression("Date");
  table.AddField(std::make_unique<TBooleanField>("OK")).SetDefaultExpression("T");
  table.Open();
  table.Append();
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "abc");
  EXPECT_EQ(table.FieldByName("QTY").AsInteger(), 42);
  EXPECT_EQ(table.FieldByName("DAY").AsDateTime(), DateSerialFromDayNumber(DBFDate().Today()));
  EXPECT_TRUE(table.FieldByName("OK").AsBoolean());
  table.Post();
  table.Close();
  test::ExpectTableSound(FDir.File("E.DBF"));
}

TEST_F(TxbTableEditingTest, ReadOnlyTableRefusesEdits) {
  auto table = Build(TCreateDbfType::DbaseIII, {{"ID", 'N', 5, 0}});
  table->Close();
  table->SetReadOnly(true);
  table->Open();
  // No file is written, so this test ends without the soundness check.
  EXPECT_EQ(test::ErrorOf([&] { table->Append(); }), kMsgDataSetReadOnly);
}

// Another program sees the record lock of an edit, and a post that cannot have the append lock
// another program holds leaves table and memo file as they were and the user's values in place.
TEST_F(TxbTableEditingTest, LocksAreSeenByAnotherProcess) {
  auto table = Build(TCreateDbfType::FoxPro2, {{"ID", 'N', 5, 0}, {"NOTE", 'M', 10, 0}});
  table->AppendRecord({TValue(1)});
  const std::string path = FDir.File("E.DBF");
  // Runs in a child process. It opens its own handle on the table and tries to lock record 1, and
  // returns 1 when it gets the lock and 0 when it does not.
  auto childLocks = [&path] {
    return test::RunInChild([&path] {
      TxbFox other(path, true, true);
      other.GoTo(1);
      return other.LockRecord() ? 1 : 0;
    });
  };
  table->Edit();
  // Edit holds the record lock, so the child cannot take it. After Cancel has released it, the
  // child can.
  EXPECT_EQ(childLocks(), 0);
  table->Cancel();
  EXPECT_EQ(childLocks(), 1);

  const test::Bytes dbf = test::ReadFileBytes(path);
  const test::Bytes memo = test::ReadFileBytes(FDir.File("E.FPT"));
  {
    // Another handle holds the append lock for this scope. Post fails with the lock violation but
    // stays in dsInsert with the entered values, and neither file changes. After the scope ends,
    // the same Post succeeds.
    test::THeldLock held(path, [](TxbFox& other) { return other.LockAppend(); });
    ASSERT_TRUE(held.Locked());
    table->Append();
    table->FieldByName("ID").SetAsInteger(2);
    table->FieldByName("NOTE").SetAsString("waiting");
    EXPECT_EQ(test::ErrorOf([&] { table->Post(); }), "File E.DBF lock violated");
    EXPECT_EQ(table->State(), TDataSetState::dsInsert);
    EXPECT_EQ(table->FieldByName("NOTE").AsString(), "waiting");
    EXPECT_EQ(test::ReadFileBytes(path), dbf);
    EXPECT_EQ(test::ReadFileBytes(FDir.File("E.FPT")), memo);
  }
  table->Post();
  EXPECT_EQ(table->RecordCount(), 2);
  table->Close();
  test::ExpectTableSound(path);
}

TEST_F(TxbTableEditingTest, RecordLockedElsewhereRefusesEdit) {
  auto table = Build(TCreateDbfType::DbaseIII, {{"ID", 'N', 5, 0}});
  table->Append();
  table->Fields(0).SetAsInteger(1);
  table->Post();
  // A second handler in this process stands for another program: the locks belong to the
  // open file description, so they conflict within one process too.
  TxbFox other(FDir.File("E.DBF"), true, true);
  other.GoTo(1);
  ASSERT_TRUE(other.LockRecord());
  // A refused Edit raises kMsgRecordLocked and leaves the table in dsBrowse.
  EXPECT_EQ(test::ErrorOf([&] { table->Edit(); }), kMsgRecordLocked);
  EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
  ASSERT_TRUE(other.Unlock());
  table->Edit();
  // Once Edit succeeds it holds the record lock, so the other handle is refused until Cancel
  // releases the lock.
  EXPECT_FALSE(other.LockRecord());
  table->Cancel();
  EXPECT_TRUE(other.LockRecord());
  ASSERT_TRUE(other.Unlock());
}

}  // namespace
}  // namespace orvane
