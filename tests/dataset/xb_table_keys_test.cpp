// Unique tags, master/detail consistency, searches in a tag and the empty-view rule of TxbTable,
// over tables with CDX, MDX and NTX indexes. Every editing test ends with ExpectTableSound.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/data_source.h"
#include "dataset/xb_table.h"
#include "dataset_fixture.h"
#include "edit_check.h"
#include "engine/cursor/fox_handler.h"
#include "engine/table/table_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::Bytes;
using test::ErrorOf;
using test::ReadFileBytes;

struct TFieldLayout {
  const char* Name;
  char Type;
  int Length;
};

class TxbTableKeysTest : public ::testing::Test {
 protected:
  // An empty table with the fields, then one row per entry of rows (values of the C fields in
  // field order), written through the handler.
  void Build(TCreateDbfType type, const std::string& name, const std::vector<TFieldLayout>& fields,
             const std::vector<std::vector<std::string>>& rows = {}) {
    {
      // Every field is built with 0 decimals.
      std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(type, FDir.File(name));
      for (const TFieldLayout& f : fields) build->AddField(f.Name, f.Type, 0, f.Length);
      build->Build();
    }
    TxbFox table(FDir.File(name), false, true);
    for (const auto& row : rows) {
      table.BlankRecord();
      // Fields are numbered from 1. Fields not named in a short row stay as BlankRecord left them.
      for (size_t i = 0; i < row.size(); ++i) table.SetRaw(static_cast<int>(i) + 1, row[i]);
      table.AppendRecord();
    }
  }

  // Each call opens its own handler, so repeated calls naming the same CDX file add further tags
  // to that file. unique maps to 0 and non-unique to 1.
  void Index(const std::string& table, const std::string& file, const std::string& tag,
             const std::string& expr, bool unique, int direction = kIndexAscending) {
    TxbFox handler(FDir.File(table), false, true);
    int collation = 0;
    handler.CreateIndex(FDir.File(file), tag, collation, direction, unique ? 0 : 1, "", expr);
  }

  std::unique_ptr<TxbTable> Open(const std::string& name, const std::vector<std::string>& indexes,
                                 const std::string& order = std::string(), bool exclusive = false) {
    auto table = std::make_unique<TxbTable>();
    table->SetDatabaseName(FDir.Path());
    table->SetTableName(name);
    table->SetIndexFiles(indexes);
    table->SetIndexName(order);
    table->SetExclusive(exclusive);
    table->Open();
    return table;
  }

  // Joins the bytes of the files in the given order. An unchanged snapshot shows a refused Post or
  // Delete wrote nothing to the table, memo or index.
  Bytes Snapshot(const std::vector<std::string>& files) {
    Bytes all;
    for (const std::string& file : files) {
      const Bytes bytes = ReadFileBytes(FDir.File(file));
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    return all;
  }

  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
};

TEST_F(TxbTableKeysTest, UniqueTagRefusesADuplicateKeyAndKeepsFileAndBuffer) {
  struct TCase {
    TCreateDbfType Type;
    const char* Table;
    const char* Memo;
    const char* IndexFile;  // an NTX file holds one tag, named after the file
  };
  // The same checks run over NTX, MDX and CDX, each with its matching memo file.
  const TCase cases[] = {{TCreateDbfType::DbaseIII, "K3.DBF", "K3.DBT", "U.NTX"},
                         {TCreateDbfType::DbaseIV, "K4.DBF", "K4.DBT", "U4.MDX"},
                         {TCreateDbfType::FoxPro2, "KF.DBF", "KF.FPT", "UF.CDX"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.IndexFile);
    Build(c.Type, c.Table, {{"NAME", 'C', 10}, {"NOTE", 'M', 10}});
    Index(c.Table, c.IndexFile, "U", "UPPER(NAME)", true);
    auto table = Open(c.Table, {c.IndexFile});
    // Post checks the new key against this tag.
    table->UniqueIndex = "U";
    table->Append();
    table->FieldByName("NAME").SetAsString("Smith");
    table->FieldByName("NOTE").SetAsString("first");
    table->Post();
    const std::vector<std::string> files = {c.Table, c.Memo, c.IndexFile};
    const Bytes before = Snapshot(files);

    table->Append();
    // Under UPPER(NAME), "SMITH" has the same key as "Smith". The refusal leaves the dataset in
    // insert state with both typed values still in the buffer.
    table->FieldByName("NAME").SetAsString("SMITH");
    table->FieldByName("NOTE").SetAsString("second");
    EXPECT_EQ(ErrorOf([&] { table->Post(); }), "Key violation. Tag U is unique");
    EXPECT_EQ(table->State(), TDataSetState::dsInsert);
    EXPECT_EQ(table->FieldByName("NAME").AsString(), "SMITH");
    EXPECT_EQ(table->FieldByName("NOTE").AsString(), "second");
    EXPECT_EQ(Snapshot(files), before);
    // A blank key is refused as well, and again nothing is written.
    table->FieldByName("NAME").SetAsString("  ");
    EXPECT_EQ(ErrorOf([&] { table->Post(); }), kMsgKeyNotEmpty);
    EXPECT_EQ(Snapshot(files), before);
    table->FieldByName("NAME").SetAsString("Jones");
    table->Post();
    EXPECT_EQ(table->RecordCount(), 2);

    // Editing Jones into another spelling of Smith is refused; Smith may change its case.
    ASSERT_TRUE(table->GotoKey("U", "jones", true));
    table->Edit();
    table->FieldByName("NAME").SetAsString("smith");
    EXPECT_EQ(ErrorOf([&] { table->Post(); }), "Key violation. Tag U is unique");
    table->Cancel();
    EXPECT_EQ(table->FieldByName("NAME").AsString(), "Jones");
    // Changing only the case of Smith gives the same key on its own record, which is not a
    // violation.
    ASSERT_TRUE(table->GotoKey("U", "smith", true));
    table->Edit();
    table->FieldByName("NAME").SetAsString("smith");
    table->Post();
    table->Close();
    test::ExpectTableSound(FDir.File(c.Table), {c.IndexFile});
  }
}

// No index file is open, so the tag named in UniqueIndex cannot be found and Post reports it by
// name.
TEST_F(TxbTableKeysTest, AnUnknownUniqueTagIsReportedByName) {
  Build(TCreateDbfType::FoxPro2, "K.DBF", {{"NAME", 'C', 10}});
  auto table = Open("K.DBF", {});
  table->UniqueIndex = "NOPE";
  table->Append();
  table->Fields(0).SetAsString("x");
  EXPECT_EQ(ErrorOf([&] { table->Post(); }), "Cannot find index tag NOPE");
}

TEST_F(TxbTableKeysTest, KeyRecNoSearchesATagWithoutMovingTheDataset) {
  Build(TCreateDbfType::FoxPro2, "K.DBF", {{"NAME", 'C', 8}, {"CODE", 'C', 4}},
        {{"ann", "1"}, {"bob", "2"}, {"cid", "3"}, {"dan", "4"}});
  Index("K.DBF", "K.CDX", "NAME", "NAME", false);
  Index("K.DBF", "K.CDX", "CODE", "CODE", false);
  {
    auto table = Open("K.DBF", {"K.CDX"});
    // Record 4 (dan) is deleted through a first dataset that closes at the end of the block.
    table->SetRecNo(4);
    table->Delete();
  }
  for (bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    auto table = Open("K.DBF", {"K.CDX"}, "NAME", exclusive);
    table->SetRecNo(2);
    // The third argument true asks for an exact key, so "ci" gives 0 while a partial search finds
    // cid at record 3. A deleted record gives 0, and an unknown tag gives -1.
    EXPECT_EQ(table->KeyRecNo("NAME", "cid", true), 3);
    EXPECT_EQ(table->KeyRecNo("NAME", "ci", true), 0);
    EXPECT_EQ(table->KeyRecNo("NAME", "ci", false), 3);
    EXPECT_EQ(table->KeyRecNo("CODE", "1", true), 1);
    EXPECT_EQ(table->KeyRecNo("NAME", "dan", true), 0);  // deleted
    EXPECT_EQ(table->KeyRecNo("NOPE", "ann", true), -1);
    EXPECT_TRUE(table->KeyExists("NAME", "ann"));
    // None of the key searches above moved the dataset from record 2.
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(table->FieldByName("NAME").AsString(), "bob");
    table->Next();
    EXPECT_EQ(table->FieldByName("NAME").AsString(), "cid");
    // The partial key "an" moves to ann; a failed exact search leaves the dataset on ann.
    EXPECT_TRUE(table->GotoKey("NAME", "an", false));
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_FALSE(table->GotoKey("NAME", "zed", true));
    EXPECT_EQ(table->RecNo(), 1);
    table->Close();
    // Once deleted records are shown, dan's key is found at record 4. On a closed table the search
    // gives -1.
    table->SetUseDeleted(true);
    table->Open();
    EXPECT_EQ(table->KeyRecNo("NAME", "dan", true), 4);
    table->Close();
    EXPECT_EQ(table->KeyRecNo("NAME", "ann", true), -1);
  }
  test::ExpectTableSound(FDir.File("K.DBF"), {"K.CDX"});
}

TEST_F(TxbTableKeysTest, TagInformationNumbersTheOpenTags) {
  Build(TCreateDbfType::FoxPro2, "K.DBF", {{"NAME", 'C', 8}, {"CODE", 'C', 4}});
  Index("K.DBF", "K.CDX", "NAME", "UPPER(NAME)", true);
  Index("K.DBF", "K.CDX", "CODE", "CODE", false);
  // A descending CDX tag is stored reversed: it must not pass for an ascending one (the SQL
  // layer walks only ascending tags for ranges).
  Index("K.DBF", "K.CDX", "BACK", "NAME", false, kIndexDescending);
  // The order CODE makes its tag number the current one.
  auto table = Open("K.DBF", {"K.CDX"}, "CODE");
  ASSERT_EQ(table->IndexCount(), 3);
  const int name = table->IndexOfTag("name");
  const int code = table->IndexOfTag("CODE");
  const int back = table->IndexOfTag("BACK");
  // Tag numbers start at 1, so three distinct tags sum to 1+2+3=6. An unknown tag gives 0, and
  // IndexTagName(4) is empty because only three tags exist.
  EXPECT_EQ(name + code + back, 6);
  EXPECT_EQ(table->IndexExpression(name), "UPPER(NAME)");
  EXPECT_TRUE(table->IndexIsUnique(name));
  EXPECT_FALSE(table->IndexIsUnique(code));
  EXPECT_TRUE(table->IndexIsAscending(code));
  EXPECT_FALSE(table->IndexIsAscending(back));
  EXPECT_EQ(table->CurrentIndexNo(), code);
  EXPECT_EQ(table->IndexTagName(4), "");
  EXPECT_EQ(table->IndexOfTag("NOPE"), 0);
}

TEST_F(TxbTableKeysTest, MasterAndDetailStayConsistent) {
  Build(TCreateDbfType::FoxPro2, "CUST.DBF", {{"ID", 'C', 4}, {"NAME", 'C', 10}},
        {{"A1", "Alpha"}, {"B2", "Beta"}, {"C3", "Gamma"}, {"", "Nobody"}});
  Index("CUST.DBF", "CUST.CDX", "ID", "ID", false);
  // The detail's key fields carry the master's names: a new detail record takes the master's
  // values field by field.
  Build(TCreateDbfType::FoxPro2, "ORD.DBF", {{"ID", 'C', 4}, {"ITEM", 'C', 10}},
        {{"A1", "x"}, {"A1", "y"}, {"B2", "z"}, {"", "orphan"}});
  Index("ORD.DBF", "ORD.CDX", "CUSTID", "ID", false);
  auto cust = Open("CUST.DBF", {"CUST.CDX"}, "ID");
  // In the ID order the blank key comes first (Nobody), so Next moves to A1.
  cust->Next();  // A1, with two details
  TDataSource custSource(cust.get());
  auto ord = std::make_unique<TxbTable>();
  ord->SetDatabaseName(FDir.Path());
  ord->SetTableName("ORD.DBF");
  ord->SetIndexFiles({"ORD.CDX"});
  ord->SetIndexName("CUSTID");
  ord->SetMasterSource(&custSource);
  // ord shows only the records whose ID equals the ID of cust's current record.
  ord->SetMasterFields("ID");
  ord->Open();
  EXPECT_EQ(ord->FieldByName("ITEM").AsString(), "x");
  ord->Last();
  EXPECT_EQ(ord->FieldByName("ITEM").AsString(), "y");
  TDataSource ordSource(ord.get());
  // Making cust a detail of ord would close a loop and is refused.
  EXPECT_EQ(ErrorOf([&] { cust->SetMasterSource(&ordSource); }),
            "Circular datalinks are not allowed");
  // These settings let cust check for details in ORD through tag CUSTID before it changes a key or
  // deletes a record.
  cust->DetailSource = &ordSource;
  cust->DetailFields = "ID";
  cust->DetailIndex = "CUSTID";

  // The order ID puts the blank key first: its details are the records with a blank key, but
  // no detail record may get one.
  cust->First();
  EXPECT_EQ(cust->FieldByName("NAME").AsString(), "Nobody");
  EXPECT_EQ(ord->FieldByName("ITEM").AsString(), "orphan");
  ord->Next();
  EXPECT_TRUE(ord->Eof());
  // Append is refused while the master key is blank, and the detail stays in browse state.
  EXPECT_EQ(ErrorOf([&] { ord->Append(); }), kMsgMasterKeyEmpty);
  EXPECT_EQ(ord->State(), TDataSetState::dsBrowse);
  cust->Next();
  ASSERT_EQ(cust->FieldByName("ID").AsString(), "A1");
  // RecordCount counts the whole file, while walking the view finds only A1's two details.
  EXPECT_EQ(ord->RecordCount(), 4);  // the header count; the view shows two
  int shown = 0;
  for (ord->First(); !ord->Eof(); ord->Next()) ++shown;
  EXPECT_EQ(shown, 2);
  cust->Next();
  ord->First();
  EXPECT_EQ(ord->FieldByName("ITEM").AsString(), "z");

  // A new detail record takes the master's key; a detail may not move to another master.
  cust->Next();
  ASSERT_EQ(cust->FieldByName("ID").AsString(), "C3");
  EXPECT_TRUE(ord->IsEmpty());
  ord->Append();
  EXPECT_EQ(ord->FieldByName("ID").AsString(), "C3");
  ord->FieldByName("ITEM").SetAsString("w");
  ord->Post();
  EXPECT_FALSE(ord->IsEmpty());
  const std::vector<std::string> files = {"CUST.DBF", "CUST.CDX", "ORD.DBF", "ORD.CDX"};
  Bytes before = Snapshot(files);
  ord->Edit();
  ord->FieldByName("ID").SetAsString("A1");
  // The refused move keeps A1 in the buffer and leaves all four files byte for byte unchanged.
  EXPECT_EQ(ErrorOf([&] { ord->Post(); }), kMsgMasterRecordExist);
  EXPECT_EQ(ord->FieldByName("ID").AsString(), "A1");
  EXPECT_EQ(Snapshot(files), before);
  ord->Cancel();

  // A master with details keeps its key and stays.
  cust->Edit();
  cust->FieldByName("ID").SetAsString("Z9");
  EXPECT_EQ(ErrorOf([&] { cust->Post(); }), kMsgMasterHasDetails);
  EXPECT_EQ(cust->FieldByName("ID").AsString(), "Z9");
  EXPECT_EQ(Snapshot(files), before);
  cust->Cancel();
  EXPECT_EQ(ErrorOf([&] { cust->Delete(); }), kMsgMasterHasDetails);
  EXPECT_EQ(Snapshot(files), before);
  cust->Edit();
  cust->FieldByName("NAME").SetAsString("Gamma2");
  cust->Post();

  // A master without details may change its key and go.
  cust->Append();
  cust->FieldByName("ID").SetAsString("D4");
  cust->Post();
  EXPECT_TRUE(ord->IsEmpty());
  cust->Edit();
  cust->FieldByName("ID").SetAsString("D5");
  cust->Post();
  cust->Delete();
  // The deleted record still counts: four original records plus D4.
  EXPECT_EQ(cust->RecordCount(), 5);
  ord->Close();
  cust->Close();
  test::ExpectTableSound(FDir.File("CUST.DBF"), {"CUST.CDX"});
  test::ExpectTableSound(FDir.File("ORD.DBF"), {"ORD.CDX"});
}

TEST_F(TxbTableKeysTest, AnEmptyViewDropsTheRangeAndShowsTheRecordAgain) {
  Build(TCreateDbfType::FoxPro2, "K.DBF", {{"NAME", 'C', 8}}, {{"ann"}, {"bob"}, {"cid"}});
  Index("K.DBF", "K.CDX", "NAME", "UPPER(NAME)", false);
  auto table = Open("K.DBF", {"K.CDX"}, "NAME");
  // The range on UPPER(NAME) holds only bob.
  table->SetKeyRange("b", "bz");
  EXPECT_TRUE(table->HasRange());
  ASSERT_EQ(table->FieldByName("NAME").AsString(), "bob");
  table->Edit();
  table->FieldByName("NAME").SetAsString("zoe");
  // Renaming bob to zoe empties the range, so the range is dropped and the dataset stays on record
  // 2 with the new name.
  table->Post();
  EXPECT_FALSE(table->HasRange());
  EXPECT_EQ(table->RecNo(), 2);
  EXPECT_EQ(table->FieldByName("NAME").AsString(), "zoe");

  table->SetKeyRange("A", "az");
  ASSERT_EQ(table->FieldByName("NAME").AsString(), "ann");
  // Deleting the only record in range A..az drops the range, so the other records are shown again.
  table->Delete();
  EXPECT_FALSE(table->HasRange());
  EXPECT_FALSE(table->IsEmpty());
  table->Close();
  test::ExpectTableSound(FDir.File("K.DBF"), {"K.CDX"});
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Counts the records the dataset reads from its handler.
class TCountingTable : public TxbTable {
 public:
  // Counts one read per GetRecord call.
  int Reads = 0;

 protected:
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override {
    ++Reads;
    return TxbTable::GetRecord(buffer, mode, doCheck);
  }
};

TEST_F(TxbTableKeysTest, LocateAndLookupSeekATagInsteadOfReadingEveryRecord) {
  struct TFormat {
    TCreateDbfType Type;
    const char* Table;
    std::vector<std::pair<std::string, std::string>> Files;  // file, tag (key NAME / UPPER(NAME))
  };
  const TFormat formats[] = {
      {TCreateDbfType::FoxPro2, "F.DBF", {{"F.CDX", "NAME"}, {"F.CDX", "UNAME"}}},
      {TCreateDbfType::DbaseIV, "M.DBF", {{"M.MDX", "NAME"}, {"M.MDX", "UNAME"}}},
      {TCreateDbfType::DbaseIII, "N.DBF", {{"NAME.NTX", "NAME"}, {"UNAME.NTX", "UNAME"}}},
      {TCreateDbfType::DbaseIII, "D.DBF", {{"NAME.NDX", "NAME"}, {"UNAME.NDX", "UNAME"}}},
  };
  constexpr int kRecords = 2000;
  std::vector<std::vector<std::string>> rows;
  // Records are stored in reverse key order. For i=42, to_string(10042).substr(1) gives "0042", so
  // the row is NAME "Name0042", CODE "C0042", and record 1 holds Name1999.
  for (int i = kRecords - 1; i >= 0; --i) {  // stored in reverse key order
    const std::string n = std::to_string(10000 + i).substr(1);
    rows.push_back({"Name" + n, "C" + n});
  }
  for (const TFormat& format : formats) {
    SCOPED_TRACE(format.Table);
    Build(format.Type, format.Table, {{"NAME", 'C', 10}, {"CODE", 'C', 6}}, rows);
    // The first tag is keyed on NAME and the second on UPPER(NAME). NTX and NDX need one file per
    // tag.
    Index(format.Table, format.Files[0].first, format.Files[0].second, "NAME", false);
    Index(format.Table, format.Files[1].first, format.Files[1].second, "UPPER(NAME)", false);
    TCountingTable table;
    table.SetDatabaseName(FDir.Path());
    table.SetTableName(format.Table);
    std::vector<std::string> files;
    for (const auto& [file, tag] : format.Files)
      if (files.empty() || files.back() != file) files.push_back(file);
    table.SetIndexFiles(files);
    table.Open();
    ASSERT_EQ(table.IndexCount(), 2);
    // Seek true expects fewer than 40 reads. Otherwise more than half of the 2000 records must be
    // read, as when no tag matches the case asked for or CODE has no tag.
    struct TCase {
      const char* Field;
      const char* Key;
      TLocateOptions Options;
      const char* Found;  // the NAME found, "" for none
      bool Seek;
    } const cases[] = {
        {"NAME", "Name1500", {}, "Name1500", true},
        {"NAME", "nAME0042", {TLocateOption::loCaseInsensitive}, "Name0042", true},
        {"NAME", "Name17", {TLocateOption::loPartialKey}, "Name1700", true},
        {"NAME", "name", {}, "", false},  // no such key: the walk confirms it
        {"CODE", "C0007", {}, "Name0007", false},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Key);
      table.First();
      table.Reads = 0;
      const bool found = table.Locate(c.Field, {TValue(c.Key)}, c.Options);
      EXPECT_EQ(found, *c.Found != 0);
      if (found) {
        EXPECT_EQ(table.FieldByName("NAME").AsString(), c.Found);
      }
      if (c.Seek) {
        EXPECT_LT(table.Reads, 40);
      } else {
        EXPECT_GT(table.Reads, kRecords / 2);
      }
    }
    table.First();
    table.Reads = 0;
    // Lookup returns CODE of the matching record in a few reads and leaves the dataset on record
    // 1, Name1999.
    const std::vector<TValue> code = table.Lookup("NAME", {TValue("Name0999")}, "CODE");
    ASSERT_EQ(code.size(), 1u);
    EXPECT_EQ(code[0].AsText(), "C0999");
    EXPECT_LT(table.Reads, 40);
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "Name1999");  // did not move
    // With a filter the tag does not know which records are shown: the records are walked.
    table.OnFilterRecord = [](TDataSet& data, bool& accept) {
      accept = data.FieldByName("CODE").AsString() > "C1000";
    };
    table.SetFiltered(true);
    EXPECT_FALSE(table.Locate("NAME", {TValue("Name0500")}, {}));
    EXPECT_TRUE(table.Locate("NAME", {TValue("Name1500")}, {}));
  }
}

TEST_F(TxbTableKeysTest, DetailFollowsACompositeMasterKey) {
  Build(TCreateDbfType::FoxPro2, "LINE.DBF", {{"ID", 'C', 4}, {"ITEM", 'C', 6}},
        {{"A1", "bolt"}, {"A1", "nut"}, {"B2", "bolt"}});
  Build(TCreateDbfType::FoxPro2, "PART.DBF", {{"ID", 'C', 4}, {"ITEM", 'C', 6}, {"QTY", 'C', 3}},
        {{"A1", "nut", "1"},
         {"B2", "bolt", "2"},
         {"A1", "bolt", "3"},
         {"A1", "nut", "4"},
         {"A1", "washer", "5"}});
  // The key joins the padded fields, so A1 nut keys as "A1  nut   ".
  Index("PART.DBF", "PART.CDX", "IDITEM", "ID+ITEM", false);
  auto line = Open("LINE.DBF", {});
  TDataSource lineSource(line.get());
  auto part = std::make_unique<TxbTable>();
  part->SetDatabaseName(FDir.Path());
  part->SetTableName("PART.DBF");
  part->SetIndexFiles({"PART.CDX"});
  part->SetIndexName("IDITEM");
  part->SetMasterSource(&lineSource);
  // Both master fields together form the detail's key.
  part->SetMasterFields("ID;ITEM");
  part->Open();
  const auto quantities = [&] {
    std::string all;
    for (part->First(); !part->Eof(); part->Next()) all += part->FieldByName("QTY").AsString();
    return all;
  };
  EXPECT_EQ(quantities(), "3");  // A1 bolt
  line->Next();
  // Records 1 and 4 both hold A1 nut; in the tag they follow in record order, giving "14".
  EXPECT_EQ(quantities(), "14");  // A1 nut
  line->Next();
  EXPECT_EQ(quantities(), "2");  // B2 bolt
  // Moving the master back to A1 nut brings the same details back.
  line->Prior();
  EXPECT_EQ(quantities(), "14");
}

}  // namespace
}  // namespace orvane
