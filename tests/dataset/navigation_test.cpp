// Moving through records, record numbers, inserting and deleting at positions, filtering,
// bookmarks and bookmark lists, on the in-memory dataset.

#include <gtest/gtest.h>

#include <functional>

#include "dataset/bookmark_list.h"
#include "dataset/dataset_fixture.h"

namespace orvane {
namespace {

using test::AllIds;
using test::ErrorOf;
using test::MakeNumbered;

int64_t Id(TDataSet& dataSet) {
  return dataSet.FieldByName("ID").AsInteger();
}

struct MoveRow {
  const char* what;
  // MoveBy rows return its distance. Other rows return 0.
  std::function<int(TDataSet&)> op;  // answers the distance moved where that applies
  int moved;
  int64_t id;
  bool bof;
  bool eof;
  int recNo;
};

// Rows run in order on the same dataset, each starting where the previous row left the cursor.
void CheckMoves(TDataSet& dataSet, const std::vector<MoveRow>& rows) {
  for (const MoveRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.op(dataSet), row.moved);
    EXPECT_EQ(Id(dataSet), row.id);
    EXPECT_EQ(dataSet.Bof(), row.bof);
    EXPECT_EQ(dataSet.Eof(), row.eof);
    EXPECT_EQ(dataSet.RecNo(), row.recNo);
  }
}

// Adapts a void navigation member such as Next or Last to a row op that returns a distance of 0.
int Do(TDataSet& dataSet, void (TDataSet::*op)()) {
  (dataSet.*op)();
  return 0;
}

TEST(TDataSetNavigationTest, MovesStopAtBothEndsAndSetBofAndEof) {
  auto dataSet = MakeNumbered({10, 20, 30, 40, 50});
  // Examples: MoveBy(5) from record 4 of 5 moves only 1 and sets Eof. MoveBy(1) at Eof moves 0.
  // Prior clears Eof. Last sets Eof while on 50. SetRecNo(9) beyond the count is ignored.
  // MoveBy(-5) from record 3 moves -2 and sets Bof.
  const std::vector<MoveRow> rows = {
      {"opened", [](TDataSet&) { return 0; }, 0, 10, true, false, 1},
      {"next", [](TDataSet& ds) { return Do(ds, &TDataSet::Next); }, 0, 20, false, false, 2},
      {"move by 2", [](TDataSet& ds) { return ds.MoveBy(2); }, 2, 40, false, false, 4},
      {"move by 5", [](TDataSet& ds) { return ds.MoveBy(5); }, 1, 50, false, true, 5},
      {"next at eof", [](TDataSet& ds) { return ds.MoveBy(1); }, 0, 50, false, true, 5},
      {"prior", [](TDataSet& ds) { return ds.MoveBy(-1); }, -1, 40, false, false, 4},
      {"last", [](TDataSet& ds) { return Do(ds, &TDataSet::Last); }, 0, 50, false, true, 5},
      {"first", [](TDataSet& ds) { return Do(ds, &TDataSet::First); }, 0, 10, true, false, 1},
      {"prior at bof", [](TDataSet& ds) { return ds.MoveBy(-3); }, 0, 10, true, false, 1},
      {"recno 3",
       [](TDataSet& ds) {
         ds.SetRecNo(3);
         return 0;
       },
       0, 30, false, false, 3},
      {"recno 9 is ignored",
       [](TDataSet& ds) {
         ds.SetRecNo(9);
         return 0;
       },
       0, 30, false, false, 3},
      {"move by -5", [](TDataSet& ds) { return ds.MoveBy(-5); }, -2, 10, true, false, 1},
  };
  CheckMoves(*dataSet, rows);
  EXPECT_EQ(dataSet->RecordCount(), 5);
  // IsSequenced is true while no filter is active.
  EXPECT_TRUE(dataSet->IsSequenced());
}

TEST(TDataSetNavigationTest, FilterRecordHidesRecordsFromMovesCountsAndNumbers) {
  auto dataSet = MakeNumbered({1, 2, 3, 4, 5, 6});
  // Only even IDs stay visible: 2, 4 and 6, numbered 1 to 3.
  dataSet->OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = Id(ds) % 2 == 0; };
  dataSet->Next();
  dataSet->SetFiltered(true);  // goes to the first visible record
  const std::vector<MoveRow> rows = {
      {"filtered", [](TDataSet&) { return 0; }, 0, 2, true, false, 1},
      {"next", [](TDataSet& ds) { return ds.MoveBy(1); }, 1, 4, false, false, 2},
      {"move by 5", [](TDataSet& ds) { return ds.MoveBy(5); }, 1, 6, false, true, 3},
      {"recno 2",
       [](TDataSet& ds) {
         ds.SetRecNo(2);
         return 0;
       },
       0, 4, false, false, 2},
      {"last, prior",
       [](TDataSet& ds) {
         ds.Last();
         return ds.MoveBy(-1);
       },
       -1, 4, false, false, 2},
  };
  CheckMoves(*dataSet, rows);
  EXPECT_EQ(dataSet->RecordCount(), 3);
  EXPECT_FALSE(dataSet->IsSequenced());

  // A posted record the filter rejects leaves the view; the dataset moves to a neighbour.
  dataSet->Edit();
  // 41 is odd, so once posted the record fails the filter.
  dataSet->FieldByName("ID").SetAsInteger(41);
  dataSet->Post();
  EXPECT_EQ(Id(*dataSet), 6);
  EXPECT_EQ(AllIds(*dataSet), (std::vector<int64_t>{2, 6}));
  dataSet->SetFiltered(false);
  // Unfiltered, the edited record is still in its original place, now holding 41.
  EXPECT_EQ(AllIds(*dataSet), (std::vector<int64_t>{1, 2, 3, 41, 5, 6}));
  EXPECT_TRUE(dataSet->IsSequenced());
}

TEST(TDataSetNavigationTest, InsertPostsBeforeTheActiveRecordAndAppendAtTheEnd) {
  auto dataSet = MakeNumbered({1, 2, 3});
  // Positions the cursor by record number, inserts or appends, sets ID and then posts or cancels.
  auto insertAt = [&](int recNo, int id, bool append, bool post) {
    dataSet->SetRecNo(recNo);
    if (append) {
      dataSet->Append();
    } else {
      dataSet->Insert();
    }
    dataSet->FieldByName("ID").SetAsInteger(id);
    if (post) {
      dataSet->Post();
    } else {
      dataSet->Cancel();
    }
  };
  struct Row {
    const char* what;
    std::function<void()> op;
    std::vector<int64_t> ids;
    int64_t active;
  };
  // Examples: inserting at record 2 puts 10 before 2 and leaves it active. A cancelled insert at
  // record 4 returns to that record (ID 3). Append ignores the position. Deleting record 3 (ID 10)
  // makes the following record, ID 2, active. Deleting the last makes the new last, ID 3, active.
  const std::vector<Row> rows = {
      {"insert before 2", [&] { insertAt(2, 10, false, true); }, {1, 10, 2, 3}, 10},
      {"cancelled insert", [&] { insertAt(4, 11, false, false); }, {1, 10, 2, 3}, 3},
      {"append", [&] { insertAt(1, 20, true, true); }, {1, 10, 2, 3, 20}, 20},
      {"cancelled append", [&] { insertAt(1, 21, true, false); }, {1, 10, 2, 3, 20}, 20},
      {"insert before the first", [&] { insertAt(1, 0, false, true); }, {0, 1, 10, 2, 3, 20}, 0},
      {"delete in the middle",
       [&] {
         dataSet->SetRecNo(3);
         dataSet->Delete();
       },
       {0, 1, 2, 3, 20},
       2},
      {"delete the last",
       [&] {
         dataSet->Last();
         dataSet->Delete();
       },
       {0, 1, 2, 3},
       3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.op();
    EXPECT_EQ(Id(*dataSet), row.active);
    EXPECT_EQ(dataSet->GetBookmark().empty(), false);
    // The active record is bookmarked before the IDs are listed and restored afterwards, so the
    // listing does not change where the next row starts.
    const TBookmark active = dataSet->GetBookmark();
    EXPECT_EQ(AllIds(*dataSet), row.ids);
    dataSet->GotoBookmark(active);
  }
}

TEST(TDataSetNavigationTest, EmptyDatasetInsertsItsFirstRecord) {
  // With no records, the dataset is at both Bof and Eof, MoveBy moves 0, RecNo is 0 and there is
  // no bookmark.
  auto dataSet = MakeNumbered({});
  EXPECT_TRUE(dataSet->IsEmpty());
  EXPECT_TRUE(dataSet->Bof() && dataSet->Eof());
  EXPECT_EQ(dataSet->MoveBy(1), 0);
  EXPECT_EQ(dataSet->RecNo(), 0);
  EXPECT_TRUE(dataSet->GetBookmark().empty());
  dataSet->Insert();
  // An inserted record counts as present before it is posted.
  EXPECT_FALSE(dataSet->IsEmpty());
  EXPECT_TRUE(dataSet->GetBookmark().empty());  // a new record has none yet
  dataSet->FieldByName("ID").SetAsInteger(7);
  dataSet->Post();
  EXPECT_EQ(AllIds(*dataSet), (std::vector<int64_t>{7}));
  dataSet->Delete();
  EXPECT_TRUE(dataSet->IsEmpty());
  EXPECT_TRUE(dataSet->Bof() && dataSet->Eof());
}

TEST(TDataSetBookmarkTest, BookmarksFollowTheirRecordsAcrossInsertsAndDeletes) {
  auto dataSet = MakeNumbered({1, 2, 3, 4});
  std::vector<TBookmark> marks;
  for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) marks.push_back(dataSet->GetBookmark());
  dataSet->First();
  dataSet->Insert();  // a new record before 1 does not disturb the bookmarks
  dataSet->FieldByName("ID").SetAsInteger(0);
  dataSet->Post();

  // Inserting 0 at the front shifts record 3 to RecNo 4. Its bookmark still finds it.
  dataSet->GotoBookmark(marks[2]);
  EXPECT_EQ(Id(*dataSet), 3);
  EXPECT_EQ(dataSet->RecNo(), 4);
  EXPECT_FALSE(dataSet->Bof() || dataSet->Eof());

  struct Row {
    int a, b;  // indexes into marks; -1 for an empty bookmark
    int expected;
  };
  // CompareBookmarks gives -1, 0 or 1 in record order. An empty bookmark sorts before any real
  // one, and two empty ones compare equal.
  const Row rows[] = {{0, 2, -1}, {2, 0, 1}, {1, 1, 0}, {-1, 0, -1}, {0, -1, 1}, {-1, -1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.a) + " vs " + std::to_string(row.b));
    const TBookmark a = row.a < 0 ? TBookmark() : marks[row.a];
    const TBookmark b = row.b < 0 ? TBookmark() : marks[row.b];
    EXPECT_EQ(dataSet->CompareBookmarks(a, b), row.expected);
  }

  dataSet->Delete();  // record 3
  // Only the deleted record's bookmark becomes invalid, and so does any arbitrary string. After
  // the delete the cursor is on the following record, ID 4.
  EXPECT_FALSE(dataSet->BookmarkValid(marks[2]));
  EXPECT_TRUE(dataSet->BookmarkValid(marks[3]));
  EXPECT_FALSE(dataSet->BookmarkValid("junk"));
  EXPECT_EQ(Id(*dataSet), 4);
  EXPECT_EQ(ErrorOf([&] { dataSet->GotoBookmark(marks[2]); }), "Record not found");
  dataSet->GotoBookmark(TBookmark());  // nothing happens
  EXPECT_EQ(Id(*dataSet), 4);
}

TEST(TBookmarkListTest, SelectionKeepsRecordOrderAndDeletesWhatIsSelected) {
  auto dataSet = MakeNumbered({1, 2, 3, 4, 5});
  TDataSource source(dataSet.get());
  TBookmarkList selection(source);
  // Selecting record 1 twice keeps one entry. The list holds bookmarks in record order (1, 3, 4),
  // not in the order they were selected.
  for (int recNo : {4, 1, 3, 1}) {
    dataSet->SetRecNo(recNo);
    selection.SetCurrentRowSelected(true);
  }
  ASSERT_EQ(selection.Count(), 3);
  std::vector<int64_t> selected;
  for (int i = 0; i < selection.Count(); ++i) {
    dataSet->GotoBookmark(selection[i]);
    selected.push_back(Id(*dataSet));
  }
  EXPECT_EQ(selected, (std::vector<int64_t>{1, 3, 4}));
  EXPECT_TRUE(selection.CurrentRowSelected());  // on 4
  dataSet->SetRecNo(2);
  EXPECT_FALSE(selection.CurrentRowSelected());
  dataSet->SetRecNo(3);
  // Deselecting removes the bookmark, so IndexOf no longer finds it. The next line selects record
  // 3 again.
  selection.SetCurrentRowSelected(false);
  EXPECT_EQ(selection.Count(), 2);
  EXPECT_EQ(selection.IndexOf(dataSet->GetBookmark()), -1);
  selection.SetCurrentRowSelected(true);

  dataSet->SetRecNo(3);
  // The record is deleted directly, not through the list. The selection still holds its bookmark
  // until Refresh.
  dataSet->Delete();  // deleted behind the selection's back
  // The first Refresh drops the dead bookmark and returns true. A second finds nothing to drop and
  // returns false.
  EXPECT_TRUE(selection.Refresh());
  EXPECT_FALSE(selection.Refresh());
  EXPECT_EQ(selection.Count(), 2);

  // Delete removes every selected record from the dataset (IDs 1 and 4) and empties the selection.
  selection.Delete();
  EXPECT_EQ(selection.Count(), 0);
  EXPECT_EQ(AllIds(*dataSet), (std::vector<int64_t>{2, 5}));

  dataSet->First();
  selection.SetCurrentRowSelected(true);
  dataSet->Close();
  // Closing the dataset empties the selection. Asking about the current row then raises the
  // closed-dataset error.
  EXPECT_EQ(selection.Count(), 0);
  EXPECT_EQ(ErrorOf([&] { selection.CurrentRowSelected(); }),
            "Cannot perform this operation on a closed dataset");
}

}  // namespace
}  // namespace orvane
