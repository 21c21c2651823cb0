/*
 * Keeps the selected records as bookmarks sorted by the dataset's CompareBookmarks. Find does a
 * binary search that both tests membership and gives the insertion point, so inserts keep the
 * vector in record order. Every operation first goes through CheckedDataSet, which raises an error
 * when the link has no open dataset.
 */
#include "dataset/bookmark_list.h"

#include "dataset/dataset.h"

namespace orvane {

TBookmarkList::TBookmarkList(TDataSource& source) : FLink(*this) {
  FLink.SetDataSource(&source);
}

TDataSet& TBookmarkList::CheckedDataSet() const {
  TDataSet* dataSet = FLink.DataSet();
  if (dataSet == nullptr || !FLink.Active()) DatabaseError(kMsgDataSetClosed);
  return *dataSet;
}

bool TBookmarkList::CurrentRowSelected() {
  const TBookmark current = CheckedDataSet().GetBookmark();
  int index = 0;
  return !current.empty() && Find(current, index);
}

void TBookmarkList::SetCurrentRowSelected(bool selected) {
  const TBookmark current = CheckedDataSet().GetBookmark();
  int index = 0;
  // An empty bookmark means there is no active record. Returning when Find already agrees with
  // selected keeps duplicates out of the list.
  if (current.empty() || Find(current, index) == selected) return;
  if (selected) {
    // Find left index at the insertion point, so record order is kept.
    FItems.insert(FItems.begin() + index, current);
  } else {
    FItems.erase(FItems.begin() + index);
  }
}

bool TBookmarkList::Find(const TBookmark& bookmark, int& index) {
  TDataSet& dataSet = CheckedDataSet();
  int low = 0;
  int high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const int middle = (low + high) / 2;
    // On a match the loop ends at once, because low becomes middle and so exceeds high, which
    // leaves index on that match.
    const int order = dataSet.CompareBookmarks(FItems[middle], bookmark);
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (order == 0) {
        found = true;
        low = middle;
      }
    }
  }
  index = low;
  return found;
}

int TBookmarkList::IndexOf(const TBookmark& bookmark) {
  int index = 0;
  return Find(bookmark, index) ? index : -1;
}

bool TBookmarkList::Refresh() {
  TDataSet& dataSet = CheckedDataSet();
  const size_t before = FItems.size();
  std::erase_if(FItems, [&](const TBookmark& item) { return !dataSet.BookmarkValid(item); });
  return FItems.size() != before;
}

void TBookmarkList::Delete() {
  TDataSet& dataSet = CheckedDataSet();
  TControlsDisabler disabled(dataSet);
  while (!FItems.empty()) {
    // Works from the end of the list, and pops a bookmark only after Delete returns.
    dataSet.GotoBookmark(FItems.back());
    dataSet.Delete();
    FItems.pop_back();
  }
}

}  // namespace orvane
