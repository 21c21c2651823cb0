/*
 * Moves a tag's cursor over an index B-tree, held as one path of pages from the root to the
 * current leaf, and keeps the page caches and held writes that feed that path. LoadPage builds
 * each level from the decoded-page cache, the interior cache, the object pool or a fresh read;
 * ChildFor replaces a level's subtree, and RecycleTree sorts a released path back into those
 * stores. Find descends by comparing a search key with each page's entries, GoNext and GoPrior
 * step the leaf position and climb or descend as needed, and Fetch copies the leaf entry into
 * FCurrent. Move turns position codes into these steps and applies the range bounds, and the Seek
 * functions reload the tree, search and check the result against the range. Operations that start
 * over call ReleaseTree first, which stores the path's pages and a dirty header before any fresh
 * root is loaded.
 */
#include "engine/index/index_tag.h"

#include <algorithm>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/expr/exp_handler.h"
#include "engine/index/cdx_page.h"
#include "engine/index/index_file.h"
#include "engine/table/fox_file.h"

namespace orvane {

namespace {

// Direction arguments for RangeKeepsMoving; kMoveNone only checks the bounds and sets an end flag,
// as kPosCurrent needs.
constexpr int kMoveNext = 1;
constexpr int kMovePrior = -1;
constexpr int kMoveNone = 0;

// Takes the sign of a 64-bit difference, so subtracting two 32-bit record numbers cannot overflow
// before the sign is read.
int Sign(int64_t v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

TxbIndexTag::TxbIndexTag(TxbIndexFile& file) : FIndexFile(file) {}

TxbIndexTag::~TxbIndexTag() {
  // Formats write their held pages in their own destructors; what is left cannot be written.
  for (const auto& held : FDeferred) FIndexFile.ReleaseBlock(held.first);
}

// ---------------------------------------------------------------------------------------------
// Format operations of the base: a tag without a format reads and writes nothing.

void TxbIndexTag::NormalizeKey(TxbIndexKeyData& cell, bool trimTrailing) {
  // The base's only normalization is trimming trailing spaces, and only when trimTrailing is set.
  if (trimTrailing) cell.TrimSpaces();
}

void TxbIndexTag::ReadPage(uint32_t, TxbIndexKey& page) {
  // Every page reads as empty, so DescendFirst fails at once and Move reports both ends for a tag
  // without a format.
  page.Entries.clear();
}

void TxbIndexTag::WritePage(TxbIndexKey&) {}

void TxbIndexTag::ReadHeader() {}

void TxbIndexTag::WriteHeader() {
  // Only clears the flag, so ReleaseTree does not call WriteHeader again until the header is
  // marked dirty.
  FHeaderDirty = false;
}

void TxbIndexTag::UnlinkPage(TxbIndexKey&) {}

bool TxbIndexTag::DeferWrite(TxbIndexKey&) {
  // The base never holds a page's write back.
  return false;
}

// FDeferred maps each held offset to the one page object whose content is to be written for it.
void TxbIndexTag::HoldPage(TxbIndexKey& page) {
  page.Deferred = true;
  TxbIndexKey*& held = FDeferred[page.PageOffset];
  // An older object of the same page was written before this one was read from the block:
  // this one holds everything.
  if (held != nullptr && held != &page) held->Deferred = false;
  held = &page;
  // Marks the block as held by this tag in the file; ForgetHeldPage, WriteDeferred and the
  // destructor release it.
  FIndexFile.HoldBlock(page.PageOffset, this);
}

void TxbIndexTag::ForgetHeldPage(TxbIndexKey& page) {
  // A page that is not Deferred is skipped, so a second call for the same page does nothing.
  if (!page.Deferred) return;
  page.Deferred = false;
  // Another object may have taken the offset over since (a second path over the same page).
  auto held = FDeferred.find(page.PageOffset);
  if (held == FDeferred.end() || held->second != &page) return;
  FDeferred.erase(held);
  FIndexFile.ReleaseBlock(page.PageOffset);
}

// With no object held for offset, only the file's hold on the block is released.
void TxbIndexTag::WriteDeferred(uint32_t offset) {
  auto held = FDeferred.find(offset);
  if (held == FDeferred.end()) {
    FIndexFile.ReleaseBlock(offset);
    return;
  }
  TxbIndexKey& page = *held->second;
  // The hold is dropped before writing, so WritePage sees a page that is no longer Deferred and no
  // longer listed in FDeferred.
  ForgetHeldPage(page);
  // FWritingDeferred names the page only while WritePage runs; it is cleared on both the normal
  // and the exception path.
  FWritingDeferred = &page;
  try {
    WritePage(page);
  } catch (...) {
    FWritingDeferred = nullptr;
    throw;
  }
  FWritingDeferred = nullptr;
  // The snapshot now equals the written block, so TakeDecodedPage can hand the decoded page back
  // without decoding it again.
  SnapshotPage(page);
}

void TxbIndexTag::WriteAllDeferred() {
  while (!FDeferred.empty()) WriteDeferred(FDeferred.begin()->first);
}

bool TxbIndexTag::ValidPageOffset(uint32_t offset) const {
  // Offset 0 marks a page not yet allocated, so it is never accepted as a page to read.
  return offset != 0;
}

// The base check adds nothing to the list of findings.
void TxbIndexTag::CheckPageFormat(uint32_t, const TxbIndexKey&, bool, std::vector<std::string>&) {}

// ---------------------------------------------------------------------------------------------
// The path

TxbIndexKey* TxbIndexTag::Leaf() const {
  // Follows Child links from the root to the current leaf; null when no tree is loaded.
  TxbIndexKey* page = FRoot.get();
  while (page != nullptr && page->Child != nullptr) page = page->Child.get();
  return page;
}

int TxbIndexTag::Depth(const TxbIndexKey* page) const {
  // Counts Parent links up to the root, so the root has depth 0 and its child depth 1.
  int depth = 0;
  while (page != nullptr && page->Parent != nullptr) {
    page = page->Parent;
    ++depth;
  }
  return depth;
}

std::unique_ptr<TxbIndexKey> TxbIndexTag::LoadPage(uint32_t offset, TxbIndexKey* parent,
                                                   int depth) {
  // Stops a descent that reaches kMaxTreeDepth, reported as a loop of child pages, before it can
  // go on without end.
  if (depth >= kMaxTreeDepth)
    RaiseIndexDamaged(FIndexFile.FileName(), offset,
                      "tag " + FTagName + " is deeper than " + std::to_string(kMaxTreeDepth) +
                          " levels (a loop of child pages)");
  if (!ValidPageOffset(offset))
    RaiseIndexDamaged(FIndexFile.FileName(), kCdxNoPage,
                      "tag " + FTagName + " refers to page " + std::to_string(offset) +
                          ", which is not a page of the file");
  // Either cache is used only while the file reports its pages stable; otherwise every load
  // decodes the block again.
  const bool keepsDecoded = KeepsDecodedPages() && FIndexFile.PagesStable();
  if (keepsDecoded) {
    if (std::unique_ptr<TxbIndexKey> page = TakeDecodedPage(offset, parent)) return page;
  } else if (ReusesInteriorPages() && FIndexFile.PagesStable()) {
    auto kept = FInteriorPages.find(offset);
    if (kept != FInteriorPages.end()) {
      std::unique_ptr<TxbIndexKey> page = std::move(kept->second);
      FInteriorPages.erase(kept);
      // A kept interior page is used only if the file has not been written since it was read; an
      // outdated one goes to the pool and is read again below.
      if (page->ReadAtWrite == FIndexFile.WriteCount()) {
        page->Parent = parent;
        return page;
      }
      FPagePool.push_back(std::move(page));
    }
  }
  std::unique_ptr<TxbIndexKey> page;
  // A pooled object keeps its entry buffers, so ReadPage can fill them without allocating anew.
  if (FPagePool.empty()) {
    page = std::make_unique<TxbIndexKey>(*this, offset, parent);
  } else {
    page = std::move(FPagePool.back());
    FPagePool.pop_back();
    page->PageOffset = offset;
    page->Parent = parent;
  }
  ReadPage(offset, *page);
  // The write count stamped here lets a later reuse from FInteriorPages tell whether the file
  // changed since this read.
  page->ReadAtWrite = FIndexFile.WriteCount();
  if (keepsDecoded) SnapshotPage(*page);
  return page;
}

std::unique_ptr<TxbIndexKey> TxbIndexTag::TakeDecodedPage(uint32_t offset, TxbIndexKey* parent) {
  auto kept = FDecodedPages.find(offset);
  if (kept == FDecodedPages.end()) return nullptr;
  std::unique_ptr<TxbIndexKey> page = std::move(kept->second);
  FDecodedPages.erase(kept);
  // Returns the cached page when its block still matches its snapshot; a stale one goes to the
  // pool and null is returned.
  if (page->Deferred) {
    // Its changes are not in the block yet: the page is the truth.
    page->Parent = parent;
    return page;
  }
  uint8_t buffer[kIndexBlockBytes];
  const uint8_t* bytes = FIndexFile.ReadBlockView(offset, buffer);
  // A null view, a snapshot of any size other than kIndexBlockBytes, or any differing byte all
  // count as a changed block.
  if (bytes == nullptr || page->Snapshot.size() != kIndexBlockBytes ||
      std::memcmp(bytes, page->Snapshot.data(), kIndexBlockBytes) != 0) {
    // Written since (a sibling link, a rebuild): decode it again.
    page->Snapshot.clear();
    FPagePool.push_back(std::move(page));
    return nullptr;
  }
  page->Parent = parent;
  return page;
}

void TxbIndexTag::SnapshotPage(TxbIndexKey& page) {
  uint8_t buffer[kIndexBlockBytes];
  // An unallocated page or an unreadable block leaves Snapshot empty, which keeps the page out of
  // FDecodedPages in RecycleTree unless it is Deferred.
  const uint8_t* bytes =
      page.PageOffset == 0 ? nullptr : FIndexFile.ReadBlockView(page.PageOffset, buffer);
  if (bytes == nullptr) {
    page.Snapshot.clear();
    return;
  }
  page.Snapshot.assign(bytes, bytes + kIndexBlockBytes);
}

void TxbIndexTag::RecycleTree(std::unique_ptr<TxbIndexKey> page) {
  // The pool holds at most two paths' worth of page objects; any further object is dropped.
  constexpr size_t kPoolSize = 2 * kMaxTreeDepth;
  // The deepest page goes in first, so that the next path takes each level's object back and
  // its entries find buffers of the sizes they had.
  std::vector<std::unique_ptr<TxbIndexKey>> chain;
  while (page != nullptr) {
    std::unique_ptr<TxbIndexKey> child = std::move(page->Child);
    chain.push_back(std::move(page));
    page = std::move(child);
  }
  // The decoded cache evicts one page at a time when full, while the interior cache is emptied
  // whole.
  constexpr size_t kInteriorPages = 1024;
  constexpr size_t kDecodedPages = 4096;
  const bool keepsDecoded = KeepsDecodedPages() && FIndexFile.PagesStable();
  const bool stable = !keepsDecoded && ReusesInteriorPages() && FIndexFile.PagesStable();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    TxbIndexKey& p = **it;
    p.Parent = nullptr;
    p.Position = -1;
    p.AtFirst = p.AtLast = false;
    // Only clean, allocated pages whose block is known, or whose write is held here, go into the
    // decoded cache.
    if (keepsDecoded && !p.Dirty && p.PageOffset != 0 && (p.Deferred || !p.Snapshot.empty())) {
      if (FDecodedPages.size() >= kDecodedPages) {
        auto oldest = FDecodedPages.begin();
        // A page whose write is held must be written before eviction, or its changes would vanish
        // with the object.
        if (oldest->second->Deferred) WriteDeferred(oldest->first);
        FDecodedPages.erase(oldest);
      }
      FDecodedPages[p.PageOffset] = std::move(*it);
      continue;
    }
    p.Snapshot.clear();
    // Only clean interior pages unchanged in the file since they were read are kept here; leaves
    // never are.
    if (stable && !p.Dirty && !p.IsLeaf() && p.PageOffset != 0 &&
        p.ReadAtWrite == FIndexFile.WriteCount()) {
      if (FInteriorPages.size() >= kInteriorPages) FInteriorPages.clear();
      FInteriorPages[p.PageOffset] = std::move(*it);
      continue;
    }
    // Pooled objects are reset to a clean leaf without siblings, as a fresh TxbIndexKey starts.
    p.NodeType = kLeafNode;
    p.Dirty = false;
    p.Left = p.Right = kNoSibling;
    if (FPagePool.size() < kPoolSize) FPagePool.push_back(std::move(*it));
  }
}

TxbIndexKey* TxbIndexTag::ChildFor(TxbIndexKey& page, uint32_t offset) {
  // The current child is reused when it already is the page at offset; otherwise the whole subtree
  // below page is stored and recycled.
  if (page.Child != nullptr && page.Child->PageOffset == offset) return page.Child.get();
  if (page.Child != nullptr) {
    // A path that is navigated holds no unwritten pages (every change releases the tree), but
    // a page left dirty must not be lost.
    StoreChain(Leaf());
    RecycleTree(std::move(page.Child));
  }
  // Passing the child's depth lets LoadPage catch a loop of child links.
  page.Child = LoadPage(offset, &page, Depth(&page) + 1);
  return page.Child.get();
}

void TxbIndexTag::ReleaseTree() {
  // The next move starts from a fresh tree, not from the walk's place.
  FWalk.Abandon();
  if (FRoot != nullptr) {
    StoreChain(Leaf());
    RecycleTree(std::move(FRoot));
  }
  if (FHeaderDirty) WriteHeader();
  // Clearing the current record makes Sync reload on its next call.
  FCurrent.RecNo = 0;
  FCurrent.Link = 0;
}

void TxbIndexTag::Reload(int mode) {
  // Mode 2 stops once the root is loaded; mode 1 tries to place the cursor on the table's current
  // record; any other mode, or a failed search, goes to the first entry.
  ReleaseTree();
  FRoot = LoadPage(RootPageOffset(), nullptr, 0);
  if (mode == 2) return;
  TxbFoxFile* table = FIndexFile.Table();
  // The table's record must lie in 1..RecordCount and the tree must be non-empty before a search
  // by key and record is tried.
  if (mode == 1 && FKeyHandler != nullptr && table != nullptr && table->RecNo() >= 1 &&
      table->RecNo() <= table->RecordCount() && FRoot->Count() > 0) {
    TxbIndexKeyData key;
    if (EvaluateKey(key)) {
      NormalizeKey(key, true);
      // Find returns 0 only for an entry with this key and this record, so the cursor lands on the
      // table's own record.
      if (Find(table->RecNo(), key, -1) == 0) {
        Position(kPosCurrent);
        return;
      }
    }
  }
  Position(kPosFirst);
}

int32_t TxbIndexTag::Sync(int32_t recNo) {
  // Reload searches for the table's current record, not for recNo, and may fall back to the first
  // entry, so the result can differ from recNo.
  if (static_cast<int32_t>(FCurrent.Link) != recNo || FRoot == nullptr) Reload(1);
  return static_cast<int32_t>(FCurrent.Link);
}

// ---------------------------------------------------------------------------------------------
// Search

int TxbIndexTag::CompareEntry(const TxbIndexKeyData& key, const TxbIndexKeyData& entry,
                              int32_t recNo, int prefixResult, bool leaf) const {
  // Orders key against entry by value, reversed for descending tags, and breaks ties by the record
  // the search asks for.
  int matched = 0;
  int r = key.Compare(&entry, matched, nullptr, prefixResult);
  if (FDescending) r = -r;
  if (r != 0) return r;
  // kSearchPastEqual makes an equal key pass, so the search lands after all equal keys;
  // kSearchAnyRecord stops at the first; in record-ordered files recNo 5 against RecNo 7 gives -1;
  // otherwise a leaf entry with another Link is passed.
  if (recNo == kSearchPastEqual) return 1;
  if (recNo == kSearchAnyRecord) return 0;
  if (FIndexFile.RecnoOrdered()) return Sign(static_cast<int64_t>(recNo) - entry.RecNo);
  if (leaf && static_cast<uint32_t>(recNo) != entry.Link) return 1;
  return 0;
}

int TxbIndexTag::Find(int32_t recNo, const TxbIndexKeyData& key, int prefixResult) {
  // Returns 0 on a match, -1 when stopped at a greater entry, and 1 when past every entry or no
  // tree is loaded.
  TxbIndexKey* page = FRoot.get();
  if (page == nullptr) return 1;
  // Without record order among equal keys, a search for one record's entry must look at every
  // equal key in turn; otherwise the comparison rises monotonically along a page.
  const bool ordered =
      FIndexFile.RecnoOrdered() || recNo == kSearchAnyRecord || recNo == kSearchPastEqual;
  while (true) {
    int count = page->Count();
    int r = 1;
    int i = 0;
    if (ordered) {
      // The first entry the key does not pass, found by halving: the order is monotonic.
      int high = count;
      // With count 4 and entries 0 and 1 passed, middle goes 2 then 1, and the halving ends with i
      // = 2.
      while (i < high) {
        const int middle = i + (high - i) / 2;
        if (CompareEntry(key, page->Entry(middle), recNo, prefixResult, page->IsLeaf()) > 0)
          i = middle + 1;
        else
          high = middle;
      }
      // r stays 1 when every entry is passed and i equals count.
      if (i < count) r = CompareEntry(key, page->Entry(i), recNo, prefixResult, page->IsLeaf());
    } else {
      for (; i < count; ++i) {
        r = CompareEntry(key, page->Entry(i), recNo, prefixResult, page->IsLeaf());
        if (r <= 0) break;
      }
    }
    // Interior entries carry their child's highest key, so the first entry not passed leads to the
    // child where the key belongs; past every entry, the last child is taken.
    if (!page->IsLeaf() && count > 0) {
      page->Position = std::min(i, count - 1);
      page = ChildFor(*page, page->Entry(page->Position).Link);
      continue;
    }
    while (true) {
      // Position is set even past the end, so GoNext climbs from the right place.
      page->Position = i;
      if (i < count) return r;
      // Past the end of this leaf: the next entry, if any, lies in the next subtree.
      if (!GoNext()) return 1;
      // Every key in the left leaf was passed and the order is monotonic, so the entry GoNext
      // reached is greater than the key.
      if (ordered) return -1;
      // Equal keys that are not in record order may go on in the following leaves, with the
      // entry of the record sought among them: the walk goes on to the first greater key.
      page = Leaf();
      count = page->Count();
      // GoNext left the new leaf on its first entry, so the scan starts there.
      for (i = page->Position, r = 1; i < count; ++i) {
        r = CompareEntry(key, page->Entry(i), recNo, prefixResult, true);
        if (r <= 0) break;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Moving

int TxbIndexTag::Fetch() {
  TxbIndexKey* leaf = Leaf();
  // Returns 0 when the leaf position lies outside its entries, leaving FCurrent unchanged.
  if (leaf == nullptr || leaf->Position < 0 || leaf->Position >= leaf->Count()) return 0;
  FCurrent.AssignKey(leaf->Entry(leaf->Position));
  bool first = true;
  bool last = true;
  // Bit 1 means the first entry of the whole tree and bit 2 the last: positions 0 at every level
  // give 1, and a tree of one entry gives 3.
  for (TxbIndexKey* page = leaf; page != nullptr; page = page->Parent) {
    page->AtFirst = page->Position == 0;
    page->AtLast = page->Position == page->Count() - 1;
    first = first && page->AtFirst;
    last = last && page->AtLast;
  }
  return (first ? 1 : 0) | (last ? 2 : 0);
}

bool TxbIndexTag::DescendFirst(TxbIndexKey* page) {
  while (page != nullptr) {
    page->Position = 0;
    // An empty page ends the descent with false, leaving Position 0.
    if (page->Count() == 0) return false;
    if (page->IsLeaf()) {
      Fetch();
      return true;
    }
    page = ChildFor(*page, page->Entry(0).Link);
  }
  return false;
}

bool TxbIndexTag::DescendLast(TxbIndexKey* page) {
  while (page != nullptr) {
    page->Position = page->Count() - 1;
    // An empty page is left at Position 0, not -1, before returning false.
    if (page->Count() == 0) {
      page->Position = 0;
      return false;
    }
    if (page->IsLeaf()) {
      Fetch();
      return true;
    }
    page = ChildFor(*page, page->Entry(page->Position).Link);
  }
  return false;
}

bool TxbIndexTag::GoNext() {
  TxbIndexKey* page = Leaf();
  while (page != nullptr) {
    // Climbs to the nearest level that has a following entry, then goes down the leftmost path of
    // that entry's subtree.
    if (page->Position + 1 < page->Count()) {
      ++page->Position;
      if (page->IsLeaf()) {
        Fetch();
        return true;
      }
      TxbIndexKey* child = ChildFor(*page, page->Entry(page->Position).Link);
      // Position -1 makes the next pass advance the child to its entry 0.
      child->Position = -1;
      page = child;
      continue;
    }
    page = page->Parent;
  }
  // With no following entry, the leaf is left past its end, the place Find uses after the last
  // key.
  if (TxbIndexKey* leaf = Leaf()) leaf->Position = leaf->Count();
  return false;
}

bool TxbIndexTag::GoPrior() {
  TxbIndexKey* page = Leaf();
  while (page != nullptr) {
    if (page->Position > 0) {
      // Clamping to Count lets a step back from past the end land on the last entry.
      page->Position = std::min(page->Position, page->Count()) - 1;
      if (page->IsLeaf()) {
        Fetch();
        return true;
      }
      TxbIndexKey* child = ChildFor(*page, page->Entry(page->Position).Link);
      // A child set to Count steps back onto its last entry on the next pass.
      child->Position = child->Count();
      page = child;
      continue;
    }
    page = page->Parent;
  }
  if (TxbIndexKey* leaf = Leaf()) leaf->Position = -1;
  return false;
}

bool TxbIndexTag::GoCurrent() {
  TxbIndexKey* leaf = Leaf();
  // Refreshes FCurrent without moving; false when the leaf sits before its first entry or after
  // its last.
  if (leaf == nullptr || leaf->Position < 0 || leaf->Position >= leaf->Count()) return false;
  Fetch();
  return true;
}

// After a move: whether the current entry lies outside the range in a way that moving on in
// `direction` can mend (below the low bound going forward, above the high bound going back).
// Otherwise an entry beyond the range ends the walk with AtEof (above) or AtBof (below).
bool TxbIndexTag::RangeKeepsMoving(int direction) {
  // While FBusy the range is ignored, and a move that already reached an end has nothing to mend.
  if (FBusy || FAtBof || FAtEof) return false;
  int matched = 0;
  if (!FRangeHigh.IsEmpty()) {
    // The high bound uses the range's prefix mode; the low bound always passes 0, the value
    // SetRange stores for a prefix range.
    int c = FRangeHigh.Compare(&FCurrent, matched, nullptr, FRangePrefix);
    if (FDescending) c = -c;
    if (c < 0) {
      if (direction == kMovePrior) return true;
      FAtEof = true;
      return false;
    }
  }
  if (!FRangeLow.IsEmpty()) {
    int c = FRangeLow.Compare(&FCurrent, matched, nullptr, 0);
    if (FDescending) c = -c;
    if (c > 0) {
      if (direction == kMoveNext) return true;
      FAtBof = true;
      return false;
    }
  }
  return false;
}

int32_t TxbIndexTag::Position(int code) {
  // Every positioning goes through here, so FWalk sees each move with the record it reached;
  // ReleaseTree abandons the walk.
  const int32_t recNo = Move(code);
  FWalk.Step(*this, code, recNo);
  return recNo;
}

int32_t TxbIndexTag::Move(int code) {
  // A reversed tag swaps the codes here and swaps the end flags back at the end, so the caller's
  // direction holds throughout.
  if (FReversed) {
    if (code == kPosFirst)
      code = kPosLast;
    else if (code == kPosLast)
      code = kPosFirst;
    else if (code == kPosNext)
      code = kPosPrior;
    else if (code == kPosPrior)
      code = kPosNext;
  }
  FAtBof = FAtEof = false;
  // Relative moves need a loaded path; First and Last reload below anyway.
  if (FRoot == nullptr && code != kPosFirst && code != kPosLast) Reload(2);
  switch (code) {
    case kPosFirst:
      Reload(2);
      // Without a low bound, or while busy, the first entry is taken; otherwise the search stops
      // at the first key not below the low bound.
      if (FRangeLow.IsEmpty() || FBusy) {
        if (!DescendFirst(FRoot.get())) FAtBof = true;
      } else if (Find(kSearchAnyRecord, FRangeLow, 0) == 1) {
        FAtEof = true;
      } else {
        Fetch();
      }
      // Entries still below the low bound are skipped forward; an entry above the high bound sets
      // FAtEof and ends the loop.
      while (RangeKeepsMoving(kMoveNext))
        if (!GoNext()) FAtEof = true;
      // An empty result marks both ends, so no record is reported in either direction.
      if (FAtBof || FAtEof) FAtBof = FAtEof = true;
      break;
    case kPosLast: {
      Reload(2);
      if (FRangeHigh.IsEmpty() || FBusy) {
        if (!DescendLast(FRoot.get())) FAtEof = true;
      } else {
        // Keys A, B, B, C with high bound B stop the search at C (r -1), and one step back reaches
        // the second B; r 1 means every key is within the bound, so the last entry is taken.
        const int r = Find(kSearchPastEqual, FRangeHigh, FRangePrefix);
        if (r == 0)
          Fetch();
        else if (r == -1 ? !GoPrior() : !DescendLast(FRoot.get()))
          FAtBof = true;
      }
      // Mirrors First: entries above the high bound are skipped backward, and one below the low
      // bound sets FAtBof.
      while (RangeKeepsMoving(kMovePrior))
        if (!GoPrior()) FAtBof = true;
      if (FAtBof || FAtEof) FAtBof = FAtEof = true;
      break;
    }
    case kPosNext:
      // After a plain step, out-of-range entries are skipped in the step's own direction.
      if (!GoNext())
        FAtEof = true;
      else
        while (RangeKeepsMoving(kMoveNext))
          if (!GoNext()) FAtEof = true;
      break;
    case kPosPrior:
      if (!GoPrior())
        FAtBof = true;
      else
        while (RangeKeepsMoving(kMovePrior))
          if (!GoPrior()) FAtBof = true;
      break;
    case kPosCurrent:
      // A current entry outside the range sets an end flag without moving.
      if (!GoCurrent())
        FAtBof = FAtEof = true;
      else
        RangeKeepsMoving(kMoveNone);
      break;
    default:
      break;
  }
  if (FReversed) std::swap(FAtBof, FAtEof);
  return FAtBof || FAtEof ? 0 : static_cast<int32_t>(FCurrent.Link);
}

// ---------------------------------------------------------------------------------------------
// Seek and range

bool TxbIndexTag::SeekInRange(bool useRange) {
  // Tells whether the entry a seek found lies within the range; with no range, no range requested,
  // or FBusy, any entry counts.
  if (!useRange || !HasRange() || FBusy) return true;
  int matched = 0;
  int c = 1;
  if (!FRangeHigh.IsEmpty()) {
    c = FRangeHigh.Compare(&FCurrent, matched, nullptr, FRangePrefix);
    if (FDescending) c = -c;
    // An entry equal to the high bound is accepted at once unless FRangeHighFlag is set; then it
    // still has to pass the low-bound test.
    if (c == 0 && FRangeHighFlag) c = 1;
  }
  if (c < 0) return false;
  if (c == 0 || FRangeLow.IsEmpty()) return true;
  int d = FRangeLow.Compare(&FCurrent, matched, nullptr, 0);
  if (FDescending) d = -d;
  // Above the low bound is inside; equal to it counts only when FRangeLowInclusive is set.
  return d < 0 || (d == 0 && FRangeLowInclusive);
}

int32_t TxbIndexTag::Seek(const TxbIndexKeyData& entry) {
  // The table's exact-seek setting is copied into the file first; an exact seek, or FBusy, passes
  // -1 as SeekExact does, otherwise 0.
  if (TxbFoxFile* table = FIndexFile.Table()) FIndexFile.SetExactSeek(table->ExactSeek());
  return SeekWith(entry, FIndexFile.ExactSeek() || FBusy ? -1 : 0, true);
}

int32_t TxbIndexTag::SeekExact(const TxbIndexKeyData& entry) {
  return SeekWith(entry, -1, false);
}

int32_t TxbIndexTag::SeekWith(const TxbIndexKeyData& entry, int prefixResult, bool useRange) {
  // FCurrent is cleared first, so a seek that finds nothing leaves no stale record behind it.
  FCurrent.SetLength(0);
  FCurrent.RecNo = 0;
  FCurrent.Link = 0;
  Reload(2);
  FSearch.AssignKey(entry);
  NormalizeKey(FSearch, true);
  FAtBof = FAtEof = false;
  // entry.RecNo picks the search mode: kSearchAnyRecord finds the first equal key, and a record
  // number looks for that record's entry.
  const int r = Find(entry.RecNo, FSearch, prefixResult);
  if (r == 1) {
    FAtEof = true;
    return 0;
  }
  // On a near miss (r -1) the cursor stays on the next greater entry and 0 is returned; FAtEof is
  // set only when that entry lies beyond the high bound.
  Fetch();
  if (r == 0) {
    if (SeekInRange(useRange)) return static_cast<int32_t>(FCurrent.Link);
    FAtEof = true;
    return 0;
  }
  if (useRange && !FRangeHigh.IsEmpty() && !FBusy) {
    int matched = 0;
    int c = FRangeHigh.Compare(&FCurrent, matched, nullptr, FRangePrefix);
    if (FDescending) c = -c;
    if (c < 0) FAtEof = true;
  }
  return 0;
}

int32_t TxbIndexTag::SeekTag(const TxbIndexKeyData& entry) {
  // Runs the seek on a fresh tree while the caller's root, FCurrent and end flags are set aside,
  // then puts them back; only the record found is returned.
  std::unique_ptr<TxbIndexKey> savedRoot = std::move(FRoot);
  TxbIndexKeyData savedCurrent;
  savedCurrent.AssignKey(FCurrent);
  const bool savedBof = FAtBof;
  const bool savedEof = FAtEof;
  int32_t result = 0;
  try {
    result = Seek(entry);
    // The seek's tree is released before the restore, so its pages go through StoreChain and
    // RecycleTree instead of being destroyed by the assignment.
    ReleaseTree();
  } catch (...) {
    // Put the caller's path back before the error goes on; the fresh tree holds no changes.
    FRoot = std::move(savedRoot);
    FCurrent.AssignKey(savedCurrent);
    throw;
  }
  FRoot = std::move(savedRoot);
  FCurrent.AssignKey(savedCurrent);
  FAtBof = savedBof;
  FAtEof = savedEof;
  return result;
}

void TxbIndexTag::NormalizeBound(const TxbVariant* bound, TxbIndexKeyData& out) {
  // A null, empty or all-space bound leaves out cleared, which means no bound on that side.
  out.Clear();
  if (bound == nullptr || bound->IsEmpty()) return;
  std::string text = bound->AsText();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return;
  out.SetText(text);
  NormalizeKey(out, true);
}

bool TxbIndexTag::SetRange(const TxbVariant* low, const TxbVariant* high, bool lowInclusive,
                           bool prefix, bool highFlag) {
  // Returns false without moving when both normalized bounds equal the current ones; otherwise
  // stores the bounds and flags and moves to the first entry in range.
  TxbIndexKeyData newLow;
  TxbIndexKeyData newHigh;
  NormalizeBound(low, newLow);
  NormalizeBound(high, newHigh);
  auto same = [](const TxbIndexKeyData& a, const TxbIndexKeyData& b) {
    // Two empty bounds are equal, an empty one never equals a set one, and set bounds compare by
    // length and bytes.
    if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty();
    return a.Length() == b.Length() && std::equal(a.Data(), a.Data() + a.Length(), b.Data());
  };
  if (same(newLow, FRangeLow) && same(newHigh, FRangeHigh)) return false;
  FRangeLow.AssignKey(newLow);
  FRangeHigh.AssignKey(newHigh);
  // A prefix range compares with prefixResult 0, any other with -1.
  FRangePrefix = prefix ? 0 : -1;
  FRangeLowInclusive = lowInclusive;
  FRangeHighFlag = highFlag;
  Position(kPosFirst);
  return true;
}

}  // namespace orvane
