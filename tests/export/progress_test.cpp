// The progress reporter and the record walk: texts, Esc and its question, selections, and
// what the walk leaves behind in the dataset.

#include <gtest/gtest.h>

#include "dataset/bookmark_list.h"
#include "dataset/data_source.h"
#include "dataset/record_walk.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/table/fox_file.h"
#include "engine/table/table_builder.h"
#include "export_fixture.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

// Tests TShowProgress, which tells a sink how many rows remain, polls it for Esc on each tick and
// asks whether to cancel, and TRecordWalk, which moves a dataset over its records or a selection
// and calls a callback on each. This helper collects the NAME of every record visited and reports
// whether the walk was cancelled. Besides texts and Esc handling, the walk tests check what the
// dataset is left with: the current record, the AfterScroll handler, enabled controls and the
// engine cursor's read cache.
std::vector<std::string> Walk(TMemDataSet& data, TRecordingSink* sink,
                              const TBookmarkList* selection = nullptr, bool* cancelled = nullptr) {
  std::vector<std::string> names;
  TRecordWalk walk(data, selection, sink);
  walk.Run([&] {
    names.push_back(data.FieldByName("NAME").AsString());
    return true;
  });
  if (cancelled != nullptr) *cancelled = walk.Cancelled();
  return names;
}

// For 250 rows the texts show 200 and 100, then 99 copies of "Rows remained : 0": 101 texts for
// 250 polls, and the two forms space the colon differently.
TEST(TShowProgressTest, TextsCountDownInStepsOfHundred) {
  TRecordingSink sink;
  TShowProgress progress(250, &sink);
  for (int i = 0; i < 250; ++i) ASSERT_TRUE(progress.Tick());
  std::vector<std::string> expected = {"Rows remained: 200 (Esc to abort)",
                                       "Rows remained: 100 (Esc to abort)"};
  expected.insert(expected.end(), 99, "Rows remained : 0");
  EXPECT_EQ(sink.Texts, expected);
  EXPECT_EQ(sink.Polls, 250);
}

// An expected count of zero or less is unknown, and the text then comes on every tick.
TEST(TShowProgressTest, UnknownCountShowsUnknownBeforeEveryRecord) {
  for (int expected : {0, -1}) {
    SCOPED_TRACE(expected);
    TRecordingSink sink;
    TShowProgress progress(expected, &sink);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(progress.Tick());
    EXPECT_EQ(sink.Texts, std::vector<std::string>(3, "Rows remained : unknown (Esc to abort)"));
  }
}

TEST(TShowProgressTest, EscAnsweredNoGoesOnAndYesStopsForGood) {
  TRecordingSink sink;
  // Esc is seen at the second and fourth polls; the answers are used in order, No then Yes.
  sink.EscAtPoll = {2, 4};
  sink.Answers = {false, true};
  TShowProgress progress(0, &sink);
  EXPECT_TRUE(progress.Tick());
  EXPECT_TRUE(progress.Tick());  // Esc, answered No
  EXPECT_TRUE(progress.Tick());
  EXPECT_FALSE(progress.Tick());  // Esc, answered Yes
  EXPECT_TRUE(progress.Cancelled());
  EXPECT_FALSE(progress.Tick());
  EXPECT_EQ(sink.Polls, 4);  // a cancelled reporter asks nobody
  EXPECT_EQ(sink.Questions, std::vector<std::string>(2, "ESC key was pressed. Cancel work?"));
}

TEST(TShowProgressTest, WithoutSinkNothingStops) {
  TShowProgress progress(2, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(progress.Tick());
  EXPECT_FALSE(progress.Cancelled());
}

TEST(TRecordWalkTest, VisitsEveryRecordAndReturnsToTheCurrentOne) {
  auto data = MakeNumberedDataSet(5);
  // From the first record MoveBy(2) lands on r3, which the walk must come back to.
  data->MoveBy(2);
  int scrolls = 0;
  data->AfterScroll = [&](TDataSet&) { ++scrolls; };
  TRecordingSink sink;
  EXPECT_EQ(Walk(*data, &sink), (std::vector<std::string>{"r1", "r2", "r3", "r4", "r5"}));
  EXPECT_EQ(scrolls, 0);  // no handler ran during the walk
  EXPECT_EQ(data->FieldByName("NAME").AsString(), "r3");
  ASSERT_TRUE(data->AfterScroll);  // and the handler is back
  EXPECT_FALSE(data->ControlsDisabled());
}

TEST(TRecordWalkTest, SelectionVisitsOnlySelectedRowsInListOrder) {
  auto data = MakeNumberedDataSet(6);
  TDataSource source(data.get());
  TBookmarkList selection(source);
  for (int recNo : {5, 2, 4}) {
    data->SetRecNo(recNo);
    selection.SetCurrentRowSelected(true);
  }
  data->SetRecNo(6);
  TRecordingSink sink;
  // Marked as 5, 2, 4 but visited as r2, r4, r5: the list's order, not the order of marking.
  EXPECT_EQ(Walk(*data, &sink, &selection), (std::vector<std::string>{"r2", "r4", "r5"}));
  EXPECT_EQ(data->FieldByName("NAME").AsString(), "r6");
  // The selection gives the expected count: 3 < 100.
  EXPECT_EQ(sink.Texts, std::vector<std::string>(3, "Rows remained : 0"));
}

TEST(TRecordWalkTest, EmptySelectionMeansEveryRecord) {
  auto data = MakeNumberedDataSet(3);
  TDataSource source(data.get());
  TBookmarkList selection(source);
  EXPECT_EQ(Walk(*data, nullptr, &selection).size(), 3u);
}

TEST(TRecordWalkTest, EscAnsweredYesStopsBeforeTheNextRecord) {
  auto data = MakeNumberedDataSet(5);
  TRecordingSink sink;
  // The third poll comes before r3, so only r1 and r2 are visited, and the dataset goes back to r1
  // where it started.
  sink.EscAtPoll = {3};
  sink.Answers = {true};
  bool cancelled = false;
  EXPECT_EQ(Walk(*data, &sink, nullptr, &cancelled), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(data->FieldByName("NAME").AsString(), "r1");
}

TEST(TRecordWalkTest, DeletedCurrentRecordLeavesTheDataSetOnItsFirstRecord) {
  auto data = MakeNumberedDataSet(4);
  data->SetRecNo(3);
  {
    TRecordWalk walk(*data, nullptr, nullptr);
    walk.Run([&] {
      if (data->FieldByName("NAME").AsString() != "r3") return true;
      data->Delete();
      // Returning false ends the walk; the record it would go back to, r3, is gone, so the dataset
      // ends on its first record.
      return false;
    });
  }
  EXPECT_EQ(data->FieldByName("NAME").AsString(), "r1");
  EXPECT_EQ(data->RecordCount(), 3);
}

TEST(TRecordWalkTest, EmptyDataSetVisitsNothing) {
  auto data = MakeNumberedDataSet(0);
  TRecordingSink sink;
  EXPECT_TRUE(Walk(*data, &sink).empty());
  // With no record there is no poll either.
  EXPECT_EQ(sink.Polls, 0);
}

TEST(TRecordWalkTest, EngineTableReadsAheadDuringTheWalkOnly) {
  TempDir dir;
  {
    // The three records are written through the low-level table inside this scope, so that object
    // is gone before TxbTable opens the file.
    auto builder = NewDbfBuild(TCreateDbfType::FoxPro2, dir.File("T.DBF"));
    builder->AddField("NAME", 'C', 0, 5);
    builder->Build();
    TxbFoxFile table(dir.File("T.DBF"), false, true);
    for (const char* name : {"a", "b", "c"}) {
      table.BlankRecord();
      table.SetText(1, name);
      table.AppendRecord();
    }
  }
  TxbTable table;
  table.SetDatabaseName(dir.Path());
  table.SetTableName("T");
  table.Open();
  // Next puts the table on record 2, which is checked after the walk.
  table.Next();
  ASSERT_FALSE(table.Cursor()->ReadCacheOn());
  std::string names;
  bool cached = true;
  {
    TRecordWalk walk(table, nullptr, nullptr);
    walk.Run([&] {
      names += table.FieldByName("NAME").AsString();
      cached = cached && table.Cursor()->ReadCacheOn();
      return true;
    });
  }
  EXPECT_EQ(names, "abc");
  EXPECT_TRUE(cached);
  EXPECT_FALSE(table.Cursor()->ReadCacheOn());
  EXPECT_EQ(table.RecNo(), 2);
}

}  // namespace
}  // namespace orvane::test
