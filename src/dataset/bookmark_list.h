#pragma once
// TBookmarkList: the set of selected records of a view (a grid's multi-selection), kept as
// bookmarks in record order (TDataSet::CompareBookmarks), for walks over the selection and for
// deleting it.
//
// The list follows the dataset of a data source through its own data link (not owned: the
// source must outlive the list or be destroyed first, which detaches the link); it empties
// itself when that dataset closes or the source changes dataset.
//
// Raises EDatabaseError "Cannot perform this operation on a closed dataset" from the
// operations that need the current record or the dataset while it is not open.

#include <string>
#include <vector>

#include "dataset/data_source.h"
#include "dataset/db_types.h"

namespace orvane {

class TBookmarkList {
 public:
  explicit TBookmarkList(TDataSource& source);
  TBookmarkList(const TBookmarkList&) = delete;
  TBookmarkList& operator=(const TBookmarkList&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  // Requires: 0 <= index < Count().
  const TBookmark& operator[](int index) const { return FItems[index]; }
  void Clear() { FItems.clear(); }

  // Whether the dataset's active record is selected; selecting a dataset without an active
  // record (empty, or on a new record) does nothing.
  bool CurrentRowSelected();
  void SetCurrentRowSelected(bool selected);

  // Binary search in record order: true when found; index receives its position, or where it
  // would be inserted.
  bool Find(const TBookmark& bookmark, int& index);
  // Position of bookmark, -1 when it is not selected.
  int IndexOf(const TBookmark& bookmark);
  // Drops the bookmarks of records that are no longer there; true when it dropped any.
  bool Refresh();
  // Deletes every selected record (last first, controls disabled), emptying the list.
  void Delete();

 private:
  class TListLink : public TDataLink {
   public:
    explicit TListLink(TBookmarkList& list) : FList(list) {}

   protected:
    void ActiveChanged() override { FList.Clear(); }

   private:
    TBookmarkList& FList;
  };

  TDataSet& CheckedDataSet() const;

  std::vector<TBookmark> FItems;
  TListLink FLink;
};

}  // namespace orvane
