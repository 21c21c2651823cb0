#pragma once
// What the table handler's source files share: guards that change one piece of the handler's
// state for the length of a scope and put it back on every path, and a few helpers.

#include "engine/core/errors.h"
#include "engine/cursor/handler.h"

namespace orvane {

// Makes `order` the handler's order for a while (nullptr: natural order) without releasing or
// reloading either tag; the old order comes back as it was.
class TxbOrderSwap {
 public:
  TxbOrderSwap(TxbHandler& handler, TxbIndexTag* order)
      : FHandler(handler), FSaved(handler.FOrder) {
    handler.FOrder = order;
  }
  ~TxbOrderSwap() { FHandler.FOrder = FSaved; }
  TxbOrderSwap(const TxbOrderSwap&) = delete;
  TxbOrderSwap& operator=(const TxbOrderSwap&) = delete;

 private:
  TxbHandler& FHandler;
  TxbIndexTag* FSaved;
};

// Turns the read cache on or off for a while.
class TxbReadCacheSwap {
 public:
  TxbReadCacheSwap(TxbDbfFile& table, bool on) : FTable(table), FSaved(table.ReadCacheOn()) {
    table.SetReadCache(on);
  }
  ~TxbReadCacheSwap() { FTable.SetReadCache(FSaved); }
  TxbReadCacheSwap(const TxbReadCacheSwap&) = delete;
  TxbReadCacheSwap& operator=(const TxbReadCacheSwap&) = delete;

 private:
  TxbDbfFile& FTable;
  bool FSaved;
};

// Puts the table into a state for a while (Indexing, Reencrypting) and back into the old one.
class TxbTableStateSwap {
 public:
  TxbTableStateSwap(TxbDbfFile& table, TxbTableState state) : FTable(table), FSaved(table.State()) {
    table.SetState(state);
  }
  ~TxbTableStateSwap() { FTable.SetState(FSaved); }
  TxbTableStateSwap(const TxbTableStateSwap&) = delete;
  TxbTableStateSwap& operator=(const TxbTableStateSwap&) = delete;

 private:
  TxbDbfFile& FTable;
  TxbTableState FSaved;
};

// Holds the index locks of a handler under the Clipper lock scheme, which locks the index files
// around seeks and moves as well as around writes.
class TxbClipperIndexLock {
 public:
  explicit TxbClipperIndexLock(TxbHandler& handler)
      : FHandler(handler),
        FLocked(handler.LockScheme() == static_cast<uint8_t>(TxbLockProtocol::ClipLock) &&
                handler.LockIndexes()) {}
  ~TxbClipperIndexLock() {
    if (FLocked) FHandler.UnlockIndexes();
  }
  TxbClipperIndexLock(const TxbClipperIndexLock&) = delete;
  TxbClipperIndexLock& operator=(const TxbClipperIndexLock&) = delete;
  bool Failed() const {
    return FHandler.LockScheme() == static_cast<uint8_t>(TxbLockProtocol::ClipLock) && !FLocked;
  }

 private:
  TxbHandler& FHandler;
  bool FLocked;
};

// Closes the index files for a rewrite and opens them again afterwards: explicitly through
// Reopen on success, or when it goes out of scope after a failure (then silently: the files on
// disk are the old ones, and an error about them must not hide the failure that ended the
// rewrite).
class TxbIndexReopen {
 public:
  explicit TxbIndexReopen(TxbHandler& handler)
      : FHandler(handler),
        FPaths(handler.IndexPaths()),
        FOrderName(handler.OrderName()),
        FOrderFile(handler.OrderFileName()) {}
  ~TxbIndexReopen() {
    if (!FClosed || FDone) return;
    try {
      Reopen();
    } catch (const ExbEngineError&) {
      // See the class comment.
    }
  }
  TxbIndexReopen(const TxbIndexReopen&) = delete;
  TxbIndexReopen& operator=(const TxbIndexReopen&) = delete;

  void Close() {
    FHandler.CloseIndexes();
    FClosed = true;
  }
  void Reopen() {
    FDone = true;
    for (const std::string& path : FPaths) FHandler.OpenIndex(path);
    FHandler.RestoreOrder(FOrderName, FOrderFile);
  }

 private:
  TxbHandler& FHandler;
  std::vector<std::string> FPaths;
  std::string FOrderName;
  std::string FOrderFile;
  bool FClosed = false;
  bool FDone = false;
};

// Sets ExactSeek for a while.
class TxbExactSeekSwap {
 public:
  TxbExactSeekSwap(TxbDbfFile& table, bool exact) : FTable(table), FSaved(table.ExactSeek()) {
    table.SetExactSeek(exact);
  }
  ~TxbExactSeekSwap() { FTable.SetExactSeek(FSaved); }
  TxbExactSeekSwap(const TxbExactSeekSwap&) = delete;
  TxbExactSeekSwap& operator=(const TxbExactSeekSwap&) = delete;

 private:
  TxbDbfFile& FTable;
  bool FSaved;
};

// ".CDX" for "/data/people.cdx"; "" without an extension.
std::string UpperExtension(const std::string& name);

}  // namespace orvane
