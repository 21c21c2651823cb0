#include "engine/index/order_walk.h"

#include "engine/core/file.h"
#include "engine/index/cdx_page.h"
#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"
#include "engine/table/fox_file.h"

namespace orvane {

void TxbOrderWalk::Step(TxbIndexTag& tag, int code, int32_t recNo) {
  if (code == kPosFirst || code == kPosLast) {
    Start(tag, code == kPosFirst ? 1 : -1);
  } else if (code == kPosNext || code == kPosPrior) {
    if (!FActive) return;
    if (FDirection != (code == kPosNext ? 1 : -1)) {
      FActive = false;
      return;
    }
  } else {
    return;
  }
  if (!FActive) return;
  if (tag.AtBof() || tag.AtEof())
    Finish(tag);
  else
    Visit(tag, recNo);
}

void TxbOrderWalk::Start(TxbIndexTag& tag, int direction) {
  TxbIndexFile& file = tag.IndexFile();
  FActive = file.Table() != nullptr && !tag.Busy() && tag.ListsRecords();
  if (!FActive) return;
  FDirection = direction;
  FEntries = 0;
  // A tag whose key does not compile against the table (an index of another table) has no
  // count to keep.
  FCountable =
      !tag.HasFor() && !tag.HasRange() && !tag.Unique() && !tag.ForFallback() && !tag.KeyFallback();
  FShared = !file.PagesStable();
  if (FShared) {
    // Another program may write both files while the walk runs: a broken rule counts only
    // when neither changed since here.
    file.Table()->RefreshHeader();
    FRecords = file.Table()->RecordCount();
    FStamp = file.File() != nullptr ? file.File()->ChangeStamp() : std::pair<int64_t, int64_t>();
  }
  // Keeps the capacity: a walk started again and again (the first screen of a grid) costs
  // nothing more than the records it meets.
  FSeen.clear();
}

void TxbOrderWalk::Visit(TxbIndexTag& tag, int32_t recNo) {
  TxbFoxFile& table = *tag.IndexFile().Table();
  if (recNo < 1)
    Damaged(tag, "lists record " + std::to_string(recNo) + ", which is no record number");
  if (recNo > table.RecordCount() && FShared) table.RefreshHeader();
  if (recNo > table.RecordCount()) {
    if (Unsettled(tag)) return;
    Damaged(tag, "lists record " + std::to_string(recNo) +
                     ", which is not a record of the table (" +
                     std::to_string(table.RecordCount()) + " records)");
  }
  const size_t word = static_cast<size_t>(recNo) / 64;
  const uint64_t bit = uint64_t{1} << (static_cast<uint32_t>(recNo) % 64);
  if (word >= FSeen.size()) FSeen.resize(word + 1, 0);
  if ((FSeen[word] & bit) != 0) {
    if (Unsettled(tag)) return;
    Damaged(tag, "lists record " + std::to_string(recNo) + " twice");
  }
  FSeen[word] |= bit;
  ++FEntries;
}

void TxbOrderWalk::Finish(TxbIndexTag& tag) {
  FActive = false;
  if (!FCountable) return;
  const int records = tag.IndexFile().Table()->RecordCount();
  if (FEntries != records && !Unsettled(tag))
    Damaged(tag, "ends after " + std::to_string(FEntries) + " entries, but the table has " +
                     std::to_string(records) + " records");
}

bool TxbOrderWalk::Unsettled(TxbIndexTag& tag) {
  if (!FShared) return false;
  TxbIndexFile& file = tag.IndexFile();
  file.Table()->RefreshHeader();
  const bool changed = file.Table()->RecordCount() != FRecords ||
                       (file.File() != nullptr ? file.File()->ChangeStamp()
                                               : std::pair<int64_t, int64_t>()) != FStamp;
  if (changed) FActive = false;
  return changed;
}

void TxbOrderWalk::Damaged(TxbIndexTag& tag, const std::string& what) {
  FActive = false;
  RaiseIndexDamaged(tag.IndexFile().FileName(), kCdxNoPage, "tag " + tag.TagName() + " " + what);
}

}  // namespace orvane
