#pragma once
// TxbOrderWalk: the checks a walk through a tag in index order can afford, key by key.
//
// A walk starts when the tag is positioned on its first entry (or its last, for a walk
// backwards) and goes on while every move is one step the same way; any other move of the tag
// (a seek, a sync, a release of its tree, a change of the tree) ends it unchecked (Abandon).
// While it runs, every record number met must be a record of the table and must be met once;
// when it runs off the end having started at the very first entry of a tag without a FOR
// condition, a range or a unique flag, it must have met as many entries as the table has
// records. On a shared open other programs may write the table and the index while the walk
// runs (entries move when keys change): there a broken rule other than an impossible record
// number is raised only when neither the table's record count nor the index file's size and
// change time moved since the walk started; otherwise the walk ends unchecked.
//
// Costs one bit per record (grown as records are met, kept between walks) and a few compares
// per step. A broken rule raises ExbTableError (code 2112) through RaiseIndexDamaged, naming
// the index file and the tag; the walk then ends.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

class TxbIndexTag;

class TxbOrderWalk {
 public:
  // The tag moved by code (kPosFirst, kPosLast, kPosNext, kPosPrior, kPosCurrent, as the caller
  // asked it, before a descending tag exchanges the ends) and reached recNo (the entry's record
  // number; AtBof or AtEof at either end).
  void Step(TxbIndexTag& tag, int code, int32_t recNo);
  void Abandon() { FActive = false; }

 private:
  void Start(TxbIndexTag& tag, int direction);
  void Visit(TxbIndexTag& tag, int32_t recNo);
  void Finish(TxbIndexTag& tag);
  [[noreturn]] void Damaged(TxbIndexTag& tag, const std::string& what);
  // On a shared open: whether the table or the index file changed since Start (the walk then
  // ends unchecked).
  bool Unsettled(TxbIndexTag& tag);

  bool FActive = false;
  bool FCountable = false;  // started at an end of the whole tag, whose entries match records
  bool FShared = false;
  int FDirection = 0;
  int FRecords = 0;                    // shared: the record count at Start
  std::pair<int64_t, int64_t> FStamp;  // shared: the index file's ChangeStamp at Start
  int64_t FEntries = 0;
  std::vector<uint64_t> FSeen;  // one bit per record number met
};

}  // namespace orvane
