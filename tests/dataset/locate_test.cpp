// Locate and Lookup, and the errors the framework raises, on the in-memory dataset.

#include <gtest/gtest.h>

#include <functional>

#include "dataset/dataset_fixture.h"
#include "dataset/field_types.h"
#include "engine/core/dbf_date.h"
#include "support/engine_settings_guard.h"

namespace orvane {
namespace {

using test::ErrorOf;
using enum TLocateOption;

// Record 2 has a null BORN and NOTE. The cursor is left on record 2 so tests can tell a failed
// search, which stays there, from a found one.
std::unique_ptr<TMemDataSet> MakePeople() {
  auto people = std::make_unique<TMemDataSet>();
  TFieldDefs& defs = people->FieldDefs();
  defs.Add("ID", TFieldType::ftInteger);
  defs.Add("NAME", TFieldType::ftString, 20);
  defs.Add("BORN", TFieldType::ftDate);
  defs.Add("ACTIVE", TFieldType::ftBoolean);
  defs.Add("NOTE", TFieldType::ftMemo);
  people->Open();
  // 1 February 1990. Record 3 is born one day later, on 2 February.
  const double born = DateSerialFromDayNumber(EncodeDayNumber(1990, 2, 1));
  test::AddRow(*people,
               {TValue(1), TValue("Smith"), TValue::DateTime(born), TValue(true), TValue("first")});
  test::AddRow(*people, {TValue(2), TValue("smithers"), TValue(), TValue(false), TValue()});
  test::AddRow(*people, {TValue(3), TValue("Jones"), TValue::DateTime(born + 1), TValue(true),
                         TValue("third")});
  test::AddRow(*people, {TValue(4), TValue("Émile"), TValue(), TValue(false), TValue("fourth")});
  people->SetRecNo(2);
  return people;
}

TEST(TDataSetLocateTest, LocateMatchesTextsNumbersDatesAndNulls) {
  test::EngineSettingsGuard guard;
  auto people = MakePeople();
  struct Row {
    const char* fields;
    std::vector<TValue> values;
    TLocateOptions options;
    int64_t id;  // 0: not found
  };
  // Examples: "smith", partial and case-insensitive, finds Smith (1) before smithers. "smithe"
  // matches only smithers. "Smi" fails without loPartialKey. Field names match without case
  // ("name"). "3" and 4.0 convert to integers. A null value finds the null BORN or NOTE of record
  // 2. A space after ';' in the field list is accepted.
  const Row rows[] = {
      {"NAME", {TValue("Jones")}, {}, 3},
      {"NAME", {TValue("jones")}, {}, 0},
      {"NAME", {TValue("jones")}, {loCaseInsensitive}, 3},
      {"NAME", {TValue("smith")}, {loCaseInsensitive, loPartialKey}, 1},
      {"NAME", {TValue("smithe")}, {loCaseInsensitive, loPartialKey}, 2},
      {"NAME", {TValue("Smi")}, {}, 0},
      {"NAME", {TValue("smithers")}, {}, 2},
      {"name", {TValue("émile")}, {loCaseInsensitive}, 4},
      {"ID", {TValue("3")}, {}, 3},
      {"ID", {TValue(4.0)}, {}, 4},
      {"BORN", {TValue("02.02.1990")}, {}, 3},
      {"BORN", {TValue()}, {}, 2},
      {"NAME;ACTIVE", {TValue("Émile"), TValue(false)}, {}, 4},
      {"NAME; ACTIVE", {TValue("Émile"), TValue(true)}, {}, 0},
      {"NOTE", {TValue("third")}, {}, 3},
      {"NOTE", {TValue()}, {}, 2},
  };
  std::vector<std::string> log;
  test::RecordEvents(*people, log);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.fields) + " = " + row.values[0].AsText());
    // Each row starts from record 2, so the "not found" expectations can rely on the cursor still
    // being there.
    people->SetRecNo(2);
    log.clear();
    const bool found = people->Locate(row.fields, row.values, row.options);
    EXPECT_EQ(found, row.id != 0);
    EXPECT_EQ(people->FieldByName("ID").AsInteger(), found ? row.id : 2);
    // BeforeScroll fires for every search. AfterScroll fires only when the cursor actually lands
    // on a match.
    EXPECT_EQ(test::Joined(log), found ? "BeforeScroll AfterScroll" : "BeforeScroll");
    people->Next();  // moves on from wherever the search left the cursor
    // Next moves one on from where Locate left the cursor. From record 4, the last, it stays put.
    // For example, found 3 gives 4, and not found gives 2 then 3.
    EXPECT_EQ(people->FieldByName("ID").AsInteger(), (found ? row.id : 2) + (row.id == 4 ? 0 : 1));
  }
}

TEST(TDataSetLocateTest, LookupAnswersValuesWithoutMoving) {
  auto people = MakePeople();
  std::vector<std::string> log;
  test::RecordEvents(*people, log);
  // Lookup returns the result fields in list order. It returns an empty vector when nothing
  // matches ("jones" is case-sensitive here) and a null value for a matched record's null field.
  EXPECT_EQ(people->Lookup("ID", {TValue(3)}, "NAME;ACTIVE"),
            (std::vector<TValue>{TValue("Jones"), TValue(true)}));
  EXPECT_EQ(people->Lookup("NAME", {TValue("jones")}, "ID"), std::vector<TValue>());
  EXPECT_EQ(people->Lookup("NAME", {TValue("smithers")}, "BORN"), std::vector<TValue>{TValue()});
  EXPECT_EQ(people->FieldByName("ID").AsInteger(), 2);
  // Lookup leaves the cursor on record 2 and fires no scroll events. The following Next proves the
  // position is untouched.
  EXPECT_EQ(test::Joined(log), "");
  people->Next();
  EXPECT_EQ(people->FieldByName("ID").AsInteger(), 3);
}

TEST(TDataSetErrorTest, RefusalsRaiseDatabaseErrorsWithTheirTexts) {
  auto people = MakePeople();
  TDataSet& ds = *people;
  struct Row {
    const char* what;
    std::function<void()> op;
    const char* message;
  };
  const std::vector<Row> rows = {
      {"unknown field", [&] { ds.FieldByName("NOPE"); }, "Field 'NOPE' not found"},
      {"unknown field in a list", [&] { ds.GetFieldList("ID;NOPE"); }, "Field 'NOPE' not found"},
      {"post in browse state", [&] { ds.Post(); }, "Dataset not in edit or insert mode"},
      {"write in browse state", [&] { ds.FieldByName("NAME").SetAsString("x"); },
       "Dataset not in edit or insert mode"},
      {"add a field while open", [&] { ds.AddField(std::make_unique<TIntegerField>("X")); },
       "Cannot perform this operation on an open dataset"},
      {"add a definition while open", [&] { ds.FieldDefs().Add("X", TFieldType::ftInteger); },
       "Cannot perform this operation on an open dataset"},
      {"locate with too few values", [&] { ds.Locate("ID;NAME", {TValue(1)}, {}); },
       "Number of key values does not match key fields"},
      {"locate a number by a word", [&] { ds.Locate("ID", {TValue("one")}, {}); },
       "'one' is not a valid integer value"},
      {"read-only field",
       [&] {
         // The rows share one dataset and run in order. This row leaves the dataset in edit state
         // with NAME read-only, and the next row undoes both first.
         ds.FieldByName("NAME").SetReadOnly(true);
         ds.Edit();
         ds.FieldByName("NAME").SetAsString("x");
       },
       "Field 'NAME' cannot be modified"},
      {"required field",
       [&] {
         ds.Cancel();
         ds.FieldByName("NAME").SetReadOnly(false);
         ds.FieldByName("NAME").SetRequired(true);
         // The required-field message uses the display label "Name", not the field name.
         ds.FieldByName("NAME").SetDisplayLabel("Name");
         // The appended record has an empty NAME, so Post refuses it as required.
         ds.Append();
         ds.Post();
       },
       "Field 'Name' must have a value"},
      {"read-only dataset",
       [&] {
         ds.Cancel();
         // A read-only dataset refuses Edit, and the next two rows show it also refuses Append and
         // Delete.
         people->SetReadOnly(true);
         ds.Edit();
       },
       "Cannot modify a read-only dataset"},
      {"append to a read-only dataset", [&] { ds.Append(); }, "Cannot modify a read-only dataset"},
      {"delete from a read-only dataset", [&] { ds.Delete(); },
       "Cannot modify a read-only dataset"},
      {"count of a closed dataset",
       [&] {
         // After Close, both RecordCount and Next raise the closed-dataset error. The later
         // definition rows run on this closed dataset, where "id" fails as a duplicate of "ID", so
         // names compare without case.
         ds.Close();
         ds.RecordCount();
       },
       "Cannot perform this operation on a closed dataset"},
      {"move a closed dataset", [&] { ds.Next(); },
       "Cannot perform this operation on a closed dataset"},
      {"duplicate definition", [&] { ds.FieldDefs().Add("id", TFieldType::ftString); },
       "Duplicate field name 'id'"},
      {"nameless definition", [&] { ds.FieldDefs().Add("", TFieldType::ftString); },
       "Field name missing"},
      {"field without a dataset", [] { TIntegerField("LOOSE").AsString(); },
       "Field 'LOOSE' has no dataset"},
      {"field of no type", [] { CreateFieldObject(TFieldType::ftUnknown, "U", 0); },
       "Field 'U' is of an unknown type"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ErrorOf(row.op), row.message);
  }
}

// Each row adds a field that cannot be bound to the definitions. Open must raise the error and
// leave the dataset inactive.
TEST(TDataSetErrorTest, OpeningWithFieldsThatDoNotFitFailsAndStaysClosed) {
  struct Row {
    const char* what;
    std::function<void(TMemDataSet&)> addField;
    const char* message;
  };
  const std::vector<Row> rows = {
      {"no such definition",
       [](TMemDataSet& ds) { ds.AddField(std::make_unique<TStringField>("GHOST", 5)); },
       "Field 'GHOST' not found"},
      {"another type",
       [](TMemDataSet& ds) { ds.AddField(std::make_unique<TStringField>("ID", 5)); },
       "Type mismatch for field 'ID', expecting: String actual: Integer"},
      {"lookup without its dataset",
       [](TMemDataSet& ds) {
         // A lookup field with no key fields, lookup dataset or result field set counts as
         // incomplete when the dataset opens.
         auto field = std::make_unique<TStringField>("L", 5);
         field->SetFieldKind(TFieldKind::fkLookup);
         ds.AddField(std::move(field));
       },
       "Lookup information for field 'L' is incomplete"},
      {"the same name twice",
       [](TMemDataSet& ds) {
         ds.AddField(std::make_unique<TIntegerField>("ID"));
         ds.AddField(std::make_unique<TIntegerField>("id"));
       },
       "Duplicate field name 'id'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row gets a fresh dataset with one Integer definition "ID", so failures do not carry
    // over from row to row.
    TMemDataSet ds;
    ds.FieldDefs().Add("ID", TFieldType::ftInteger);
    EXPECT_EQ(ErrorOf([&] {
                row.addField(ds);
                ds.Open();
              }),
              row.message);
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ErrorOf([&] { ds.RecordCount(); }),
              "Cannot perform this operation on a closed dataset");
  }
}

}  // namespace
}  // namespace orvane
