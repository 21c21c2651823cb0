// The state machine of TDataSet, the order of its events and what data sources and links are
// told, on the in-memory dataset.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "dataset/bookmark_list.h"
#include "dataset/dataset_fixture.h"

namespace orvane {
namespace {

using test::Joined;
using test::MakeNumbered;
using test::TRecordingLink;
using enum TDataSetState;

// One scripted operation with the dataset events it must fire, the state it must leave and the ID
// it must show.
struct Step {
  const char* what;
  std::function<void(TDataSet&)> op;
  const char* events;  // dataset events, in order
  TDataSetState state;
  int64_t id;  // ID of the active record afterwards; -1: no active record; -2: closed
};

void RunSteps(TDataSet& dataSet, const std::vector<Step>& steps, std::vector<std::string>& log) {
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    log.clear();
    step.op(dataSet);
    EXPECT_EQ(Joined(log), step.events);
    EXPECT_EQ(dataSet.State(), step.state);
    // A closed dataset's fields are not read at all.
    if (step.id == -2) continue;
    if (step.id >= 0) {
      EXPECT_EQ(dataSet.FieldByName("ID").AsInteger(), step.id);
    } else {
      EXPECT_TRUE(dataSet.FieldByName("ID").IsNull());
    }
  }
}

// Closing the numbered dataset drops its rows, so the reopened dataset starts empty with a null
// ID. Every record after that comes from OnNewRecord.
TEST(TDataSetStateTest, EventsFireInOrderForEveryOperation) {
  auto dataSet = MakeNumbered({1, 2, 3});
  dataSet->Close();
  std::vector<std::string> log;
  test::RecordEvents(*dataSet, log);
  // This replaces the OnNewRecord handler RecordEvents installed. It logs the same name and also
  // gives each new record ID 99, so the steps can tell the new record apart.
  dataSet->OnNewRecord = [&log](TDataSet& ds) {
    log.push_back("OnNewRecord");
    ds.FieldByName("ID").SetAsInteger(99);
  };
  auto name = [](TDataSet& ds) -> TField& { return ds.FieldByName("NAME"); };
  // Steps run in order and each depends on the state the last one left. For example, "edit
  // unchanged" follows a posted edit, so First must cancel rather than post.
  const std::vector<Step> steps = {
      {"open", [](TDataSet& ds) { ds.Open(); }, "BeforeOpen AfterOpen", dsBrowse, -1},
      {"append", [](TDataSet& ds) { ds.Append(); },
       "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll", dsInsert, 99},
      {"post", [](TDataSet& ds) { ds.Post(); }, "BeforePost AfterPost", dsBrowse, 99},
      {"edit", [](TDataSet& ds) { ds.Edit(); }, "BeforeEdit AfterEdit", dsEdit, 99},
      {"set a field", [&](TDataSet& ds) { name(ds).SetAsString("x"); }, "", dsEdit, 99},
      {"prior posts first", [](TDataSet& ds) { ds.Prior(); },
       "BeforePost AfterPost BeforeScroll AfterScroll", dsBrowse, 99},
      {"edit unchanged", [](TDataSet& ds) { ds.Edit(); }, "BeforeEdit AfterEdit", dsEdit, 99},
      {"first cancels an unmodified record", [](TDataSet& ds) { ds.First(); },
       "BeforeCancel AfterCancel BeforeScroll AfterScroll", dsBrowse, 99},
      {"next at the end", [](TDataSet& ds) { ds.Next(); }, "BeforeScroll AfterScroll", dsBrowse,
       99},
      {"insert", [](TDataSet& ds) { ds.Insert(); },
       "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll", dsInsert, 99},
      {"cancel returns to the record", [](TDataSet& ds) { ds.Cancel(); },
       "BeforeCancel AfterCancel", dsBrowse, 99},
      {"delete", [](TDataSet& ds) { ds.Delete(); },
       "BeforeDelete BeforeScroll AfterDelete AfterScroll", dsBrowse, -1},
      {"edit of an empty dataset inserts", [](TDataSet& ds) { ds.Edit(); },
       "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll", dsInsert, 99},
      {"close cancels the new record", [](TDataSet& ds) { ds.Close(); },
       "BeforeCancel AfterCancel BeforeClose AfterClose", dsInactive, -2},
  };
  RunSteps(*dataSet, steps, log);
}

// A reader: loads its rows whenever it opens.
class TLoadingDataSet : public TMemDataSet {
 public:
  // The number of rows InternalOpen appends, with IDs 1 to Rows.
  int Rows = 0;

 protected:
  // Rows are appended after the base open, on every open, so each reopen reloads them from Rows.
  void InternalOpen() override {
    TMemDataSet::InternalOpen();
    for (int i = 1; i <= Rows; ++i) AppendRow({TValue(i)});
  }
};

TEST(TDataSetStateTest, OpenReadsTheFirstRecordAndFiresAfterScrollOnlyWhenNotEmpty) {
  TLoadingDataSet dataSet;
  dataSet.FieldDefs().Add("ID", TFieldType::ftInteger);
  std::vector<std::string> log;
  test::RecordEvents(dataSet, log);
  for (int rows : {0, 2}) {
    SCOPED_TRACE(rows);
    dataSet.Rows = rows;
    log.clear();
    dataSet.Open();
    // AfterScroll follows AfterOpen only when open found a first record. With 0 rows, Bof and Eof
    // are both true.
    EXPECT_EQ(Joined(log), rows == 0 ? "BeforeOpen AfterOpen" : "BeforeOpen AfterOpen AfterScroll");
    EXPECT_EQ(dataSet.IsEmpty(), rows == 0);
    EXPECT_TRUE(dataSet.Bof());
    EXPECT_EQ(dataSet.Eof(), rows == 0);
    EXPECT_EQ(dataSet.RecordCount(), rows);
    dataSet.Close();
    EXPECT_EQ(dataSet.FieldCount(), 0);  // default fields go with the cursor
  }
  dataSet.FieldDefs().Clear();  // closed: the definitions may change
  dataSet.FieldDefs().Add("ID", TFieldType::ftInteger);
  dataSet.FieldDefs().Add("NAME", TFieldType::ftString, 5);
  dataSet.Open();
  EXPECT_EQ(dataSet.FieldCount(), 2);
  // "name" finds the NAME field, so the lookup ignores case. NAME is null because InternalOpen
  // fills only the first field.
  EXPECT_TRUE(dataSet.FieldByName("name").IsNull());
}

// Modified stays false after Edit until a field is set. OldValue keeps the posted value, and
// Cancel restores it.
TEST(TDataSetStateTest, ModifiedTracksDataFieldChangesOfTheEditedRecord) {
  auto dataSet = MakeNumbered({1});
  dataSet->Edit();
  EXPECT_FALSE(dataSet->Modified());
  dataSet->FieldByName("NAME").SetAsString("changed");
  EXPECT_TRUE(dataSet->Modified());
  EXPECT_EQ(dataSet->FieldByName("NAME").OldValue(), TValue("name1"));
  EXPECT_EQ(dataSet->FieldByName("NAME").Value(), TValue("changed"));
  dataSet->Cancel();
  EXPECT_FALSE(dataSet->Modified());
  EXPECT_EQ(dataSet->FieldByName("NAME").AsString(), "name1");
}

// The handler sets an ID and then throws. For both Insert and Append, the dataset must drop the
// half-made record, return to browse on record 2 and still hold two records.
TEST(TDataSetStateTest, FailingOnNewRecordReturnsToBrowseOnThePreviousRecord) {
  auto dataSet = MakeNumbered({1, 2});
  dataSet->Next();
  dataSet->OnNewRecord = [](TDataSet& ds) {
    ds.FieldByName("ID").SetAsInteger(50);
    throw EDatabaseError("no new records today");
  };
  // Member-function pointers let the same checks run for Insert and for Append.
  for (auto insert : {&TDataSet::Insert, &TDataSet::Append}) {
    EXPECT_EQ(test::ErrorOf([&] { (dataSet.get()->*insert)(); }), "no new records today");
    EXPECT_EQ(dataSet->State(), dsBrowse);
    EXPECT_EQ(dataSet->FieldByName("ID").AsInteger(), 2);
    EXPECT_FALSE(dataSet->Eof());
    dataSet->Prior();  // the cursor finds its way back from wherever the attempt left it
    EXPECT_EQ(dataSet->FieldByName("ID").AsInteger(), 1);
    dataSet->Next();
  }
  EXPECT_EQ(dataSet->RecordCount(), 2);
}

// A dataset with a key buffer, as datasets that seek by key have: set-key state writes there.
class TKeyedDataSet : public TMemDataSet {
 public:
  // Links see CheckBrowse first. The key buffer is cleared before the state changes, so from the
  // moment dsSetKey holds, fields read an empty key.
  void SetKey() {
    CheckBrowseMode();
    InternalInitRecord(*FKey);
    SetState(dsSetKey);
  }

 protected:
  void InternalOpen() override {
    TMemDataSet::InternalOpen();
    // The key buffer is allocated after the base open, again on each open.
    FKey = AllocRecordBuffer();
  }
  // In dsSetKey every field read and write goes to FKey instead of the current record.
  TRecordBuffer* GetActiveRecBuf() override {
    return State() == dsSetKey ? FKey.get() : TMemDataSet::GetActiveRecBuf();
  }

 private:
  std::unique_ptr<TRecordBuffer> FKey;
};

// In set-key state the key buffer takes values even for a read-only field, without marking the
// dataset modified. Post and Cancel both return to browse.
TEST(TDataSetStateTest, SetKeyStateWritesItsOwnBufferEvenToReadOnlyFields) {
  TKeyedDataSet dataSet;
  dataSet.FieldDefs().Add("ID", TFieldType::ftInteger);
  dataSet.Open();
  test::AddRow(dataSet, {TValue(1)});
  TField& id = dataSet.FieldByName("ID");
  id.SetReadOnly(true);
  TDataSource source(&dataSet);
  TRecordingLink link;
  link.SetDataSource(&source);
  // Take discards the notifications produced by linking, so the later check sees only set-key
  // traffic.
  link.Take();

  dataSet.SetKey();
  EXPECT_TRUE(link.Editing());
  EXPECT_TRUE(id.IsNull());  // the key buffer, not the record
  id.SetAsInteger(7);
  EXPECT_EQ(id.AsInteger(), 7);
  EXPECT_FALSE(dataSet.Modified());
  dataSet.Post();
  EXPECT_EQ(dataSet.State(), dsBrowse);
  // No Record entry appears: writing the key is not reported as a change of the record.
  EXPECT_EQ(link.Take(), "CheckBrowse Editing+ UpdateData Editing-");  // no field change
  // Back in browse, fields read the record buffer again, which still holds 1.
  EXPECT_EQ(id.AsInteger(), 1);

  dataSet.SetKey();
  dataSet.Cancel();
  EXPECT_EQ(dataSet.State(), dsBrowse);
  dataSet.Edit();
  // In dsEdit the read-only flag is enforced, unlike in set-key state.
  EXPECT_EQ(test::ErrorOf([&] { id.SetAsInteger(7); }), "Field 'ID' cannot be modified");
}

// The link is attached before the dataset exists, so its log reflects only what the steps cause.
// The source's own events go to sourceLog and are checked at the end.
TEST(TDataLinkTest, ViewsLearnOpenCloseScrollRecordAndStateChanges) {
  auto dataSet = MakeNumbered({1, 2, 3});
  dataSet->Close();
  TDataSource source;
  std::vector<std::string> sourceLog;
  source.OnStateChange = [&](TDataSource& s) {
    sourceLog.push_back("State" + std::to_string(static_cast<int>(s.State())));
  };
  source.OnDataChange = [&](TDataSource&, const TField* field) {
    sourceLog.push_back(field == nullptr ? "Data" : "Data(" + field->FieldName() + ")");
  };
  TRecordingLink link;
  link.SetDataSource(&source);
  source.SetDataSet(dataSet.get());
  // Nothing is logged while the dataset is closed.
  EXPECT_EQ(link.Take(), "");

  struct LinkStep {
    const char* what;
    std::function<void()> op;
    const char* link;
  };
  TDataSet& ds = *dataSet;
  // Each step's expected text is the link log that Take returns after op. Appending and editing
  // wrap field changes in Editing+ and Editing-, one Next reports Scrolled(1), and a Next at the
  // end reports Scrolled(0).
  const std::vector<LinkStep> steps = {
      {"open", [&] { ds.Open(); }, "Active+"},
      {"append", [&] { test::AddRow(ds, {TValue(1)}); },
       "CheckBrowse Editing+ Changed Record(ID) UpdateData CheckBrowse Editing- Changed"},
      {"append", [&] { test::AddRow(ds, {TValue(2)}); },
       "CheckBrowse Editing+ Changed Record(ID) UpdateData CheckBrowse Editing- Changed"},
      {"first", [&] { ds.First(); }, "CheckBrowse Changed"},
      {"next", [&] { ds.Next(); }, "CheckBrowse Scrolled(1)"},
      {"next at the end", [&] { ds.Next(); }, "CheckBrowse Scrolled(0)"},
      {"edit", [&] { ds.Edit(); }, "CheckBrowse Editing+ Record"},
      {"field change", [&] { ds.FieldByName("NAME").SetAsString("b"); }, "Record(NAME)"},
      {"post", [&] { ds.Post(); }, "UpdateData CheckBrowse Editing- Changed"},
      {"label", [&] { ds.FieldByName("NAME").SetDisplayLabel("Name"); }, "Layout"},
      {"disabled batch",
       [&] {
         // While the disabler lives, the link hears nothing of the scrolls, edit and post. The
         // whole batch yields a single "Layout".
         TControlsDisabler disabled(ds);
         ds.First();
         ds.Next();
         ds.Edit();
         ds.FieldByName("NAME").SetAsString("c");
         ds.Post();
         ds.FieldByName("NAME").SetVisible(false);
       },
       "Layout"},
      {"source disabled",
       [&] {
         // Disabling the source makes its links inactive, and the Next that follows is not relayed
         // to them.
         source.SetEnabled(false);
         ds.Next();
       },
       "Active-"},
      {"source enabled", [&] { source.SetEnabled(true); }, "Active+"},
      {"close while disabled",
       [&] {
         // The link is still told Active- when the dataset closes while controls are disabled.
         TControlsDisabler disabled(ds);
         ds.Close();
       },
       "Active-"},
  };
  for (const LinkStep& step : steps) {
    SCOPED_TRACE(step.what);
    step.op();
    EXPECT_EQ(link.Take(), step.link);
  }
  // States: 0 inactive, 1 browse, 3 insert.
  ASSERT_GE(sourceLog.size(), 6u);
  // The first six source events are: open into browse, then the first append's insert state, its
  // data, its ID change and the return to browse. The last event is the close.
  EXPECT_EQ(Joined({sourceLog.begin(), sourceLog.begin() + 6}),
            "State1 Data State3 Data Data(ID) State1");
  EXPECT_EQ(sourceLog.back(), "State0");
}

// The dataset is destroyed first, then the source, while the link lives on.
TEST(TDataLinkTest, LinksAndSourcesSurviveEitherSideBeingDestroyedFirst) {
  TRecordingLink link;
  {
    auto dataSet = MakeNumbered({1});
    TDataSource source(dataSet.get());
    link.SetDataSource(&source);
    EXPECT_TRUE(link.Active());
    // Destroying the dataset clears the source's dataset and makes the link inactive.
    dataSet.reset();
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(source.DataSet(), nullptr);
  }
  // Destroying the source clears the link's pointer to it.
  EXPECT_EQ(link.DataSource(), nullptr);
  EXPECT_EQ(link.Take(), "Active+ Active-");
}

// A dataset that follows a master source, as detail tables do.
class TDetailDataSet : public TMemDataSet {
 public:
  TDataSource* Master = nullptr;
  // Returning Master makes this dataset a detail of that source for the link checks below.
  TDataSource* GetDataSource() const override { return Master; }
};

TEST(TDataLinkTest, CircularDataLinksAreRefused) {
  TDetailDataSet detail;
  TDataSource masterSource;
  detail.Master = &masterSource;
  // A source may not show a dataset that itself follows that source. The refused assignment leaves
  // DataSet null.
  EXPECT_EQ(test::ErrorOf([&] { masterSource.SetDataSet(&detail); }),
            "Circular datalinks are not allowed");
  EXPECT_EQ(masterSource.DataSet(), nullptr);

  TDetailDataSet middle;
  TDataSource middleSource(&middle);
  middle.Master = &masterSource;
  detail.Master = &middleSource;  // detail follows middle, which follows the master source
  TDataSource detailSource(&detail);
  // IsLinkedTo is true for the source of a dataset that follows middle, and false for
  // masterSource, which detail reaches only through middle.
  EXPECT_TRUE(middle.IsLinkedTo(&detailSource));
  EXPECT_FALSE(detail.IsLinkedTo(&masterSource));
  // The cycle is still caught two links away. masterSource showing detail would close the loop
  // detail, middleSource, middle, masterSource.
  EXPECT_EQ(test::ErrorOf([&] { masterSource.SetDataSet(&detail); }),
            "Circular datalinks are not allowed");
}

}  // namespace
}  // namespace orvane
