// TxbIndexTag: definition, expressions and the changes of the tree (insert, delete, page
// splits, new roots, separators).

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/expr/exp_handler.h"
#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"
#include "engine/table/fox_file.h"

namespace orvane {

namespace {

// The location code passed with every compile failure reported here, whether of the key or of the
// FOR expression.
constexpr int kLocCompileKey = 10000;

// Versions whose tags must not fall back to a constant key (their index files are dBase's).
bool ReportsKeyErrors(uint8_t version) {
  // Only the version bytes listed report a compile failure; every other version falls back
  // silently.
  switch (version) {
    case 0x04:
    case 0x05:
    case 0x43:
    case 0x63:
    case 0x8C:
    case 0x8E:
    case 0xCB:
      return true;
    default:
      return false;
  }
}

// Restores the table's record buffer when the old record was lent to an evaluation.
class TxbRecordSwap {
 public:
  // Copies the current record aside, then overwrites the record buffer with OldRecord, so any
  // evaluation made while the swap lives reads the old record; the destructor puts the saved bytes
  // back, also when the evaluation throws.
  explicit TxbRecordSwap(TxbFoxFile& table) : FTable(table) {
    const size_t length = static_cast<size_t>(table.RecordLength());
    FSaved.assign(table.Record(), table.Record() + length);
    std::memcpy(table.Record(), table.OldRecord(), length);
  }
  ~TxbRecordSwap() { std::memcpy(FTable.Record(), FSaved.data(), FSaved.size()); }
  TxbRecordSwap(const TxbRecordSwap&) = delete;
  TxbRecordSwap& operator=(const TxbRecordSwap&) = delete;

 private:
  TxbFoxFile& FTable;
  std::vector<uint8_t> FSaved;
};

// Sets the flag for its scope and clears it on every exit, including an exception; while it is set
// AddKey skips its own Reload and the release and repositioning after its insert.
class TxbBusyGuard {
 public:
  explicit TxbBusyGuard(bool& busy) : FBusy(busy) { FBusy = true; }
  ~TxbBusyGuard() { FBusy = false; }
  TxbBusyGuard(const TxbBusyGuard&) = delete;
  TxbBusyGuard& operator=(const TxbBusyGuard&) = delete;

 private:
  bool& FBusy;
};

// Two empty values are equal, and an empty one never equals a non-empty one; otherwise the length
// and every byte must match, so "AB" and "AB " differ.
bool SameBytes(const TxbVariant& a, const TxbVariant& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty();
  return a.Length() == b.Length() &&
         std::memcmp(a.Data(), b.Data(), static_cast<size_t>(a.Length())) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Definition and expressions

void TxbIndexTag::Define(const std::string& tagName, const std::string& keyExpr, bool unique,
                         bool ascending, const std::string& forExpr) {
  // Only the tag name is upper-cased; both expressions keep their case after control characters
  // are trimmed.
  FTagName = UpperText(TrimControls(tagName));
  FKeyExpr = std::string(TrimControls(keyExpr));
  FForExpr = std::string(TrimControls(forExpr));
  // FHasFor must be set before CompileFor, which returns early without it.
  FHasFor = !FForExpr.empty();
  FUnique = unique;
  FAscending = ascending;
  CompileKey();
  CompileFor();
}

void TxbIndexTag::CompileKey() {
  // The old handler and flag are dropped first, so a missing scope or a blank key leaves no
  // handler at all and KeysEvaluable answers false.
  FKeyHandler.reset();
  FKeyFallback = false;
  TxbExpUserLink* scope = FIndexFile.Scope();
  if (scope == nullptr || TrimControls(FKeyExpr).empty()) return;
  try {
    FKeyHandler = std::make_unique<TxbExpHandler>(scope, FIndexFile.OemText(), false, FKeyExpr);
  } catch (const ExbTableExpression&) {
    // A key that no longer compiles (a field was removed) leaves the tag readable in its stored
    // order; dBase tables report it instead.
    TxbFoxFile* table = FIndexFile.Table();
    if (table != nullptr && ReportsKeyErrors(table->Version()))
      FIndexFile.ReportError(kErrUnknownIndex, kLocCompileKey, std::string());
    // The constant key gives every record the same value, so the stored order is all the tag can
    // offer.
    FKeyHandler = std::make_unique<TxbExpHandler>(scope, FIndexFile.OemText(), false, "-777");
    FKeyFallback = true;
  }
}

void TxbIndexTag::CompileFor() {
  FForHandler.reset();
  FForFallback = false;
  TxbExpUserLink* scope = FIndexFile.Scope();
  if (scope == nullptr || !FHasFor) return;
  try {
    FForHandler = std::make_unique<TxbExpHandler>(scope, FIndexFile.OemText(), false, FForExpr);
  } catch (const ExbTableExpression&) {
    TxbFoxFile* table = FIndexFile.Table();
    if (table != nullptr && ReportsKeyErrors(table->Version()))
      FIndexFile.ReportError(kErrUnknownIndex, kLocCompileKey, std::string());
    // FForHandler stays null here, so EvaluateFor answers false for every record and KeysEvaluable
    // answers false.
    FForFallback = true;
  }
}

bool TxbIndexTag::EvaluateKey(TxbIndexKeyData& cell) {
  if (FKeyHandler == nullptr) return false;
  cell.Clear();
  FKeyHandler->EvaluateToCell(cell);
  return true;
}

bool TxbIndexTag::EvaluateFor() {
  // A tag without a FOR condition keeps every record.
  if (!FHasFor) return true;
  if (FForHandler == nullptr) return false;
  TxbExpValue value;
  FForHandler->Evaluate(value);
  // A result that is not Boolean counts as false.
  return FForHandler->ResultType() == TxbExpType::Boolean && value.AsLogical();
}

bool TxbIndexTag::EvaluateOldKey(TxbIndexKeyData& cell) {
  TxbFoxFile* table = FIndexFile.Table();
  if (table == nullptr) return false;
  // The swap lasts until the return, so the key is evaluated on the old record and the buffer is
  // restored afterwards.
  TxbRecordSwap swap(*table);
  return EvaluateKey(cell);
}

// ---------------------------------------------------------------------------------------------
// Changes of the tree

void TxbIndexTag::Store(TxbIndexKey& page) {
  // A page gets its offset when it is first stored.
  if (page.PageOffset == 0) page.PageOffset = FIndexFile.AllocatePage();
  const bool keeps = KeepsDecodedPages() && FIndexFile.PagesStable();
  // A deferred page counts as clean so later stores skip it; a page already marked Deferred is
  // already held and is not added again.
  if (keeps && DeferWrite(page)) {
    page.Dirty = false;
    if (!page.Deferred) HoldPage(page);
    return;
  }
  // A page written now leaves the held set, so it is not written a second time from there.
  ForgetHeldPage(page);
  WritePage(page);
  page.Dirty = false;
  // The snapshot lets a later path reuse the decoded page only while its block still holds these
  // bytes.
  if (keeps) SnapshotPage(page);
}

void TxbIndexTag::StoreChain(TxbIndexKey* deepest) {
  // Bottom-up: a page that splits adds separators to its parent (or makes a new root) before
  // the parent is written.
  for (TxbIndexKey* page = deepest; page != nullptr; page = page->Parent)
    if (page->Dirty) Store(*page);
}

void TxbIndexTag::NewRootAbove(TxbIndexKey& page) {
  // The root keeps page's old offset, so the tree stays reachable from that offset; page moves to
  // a fresh page and the root's single entry links to it with page's highest key.
  auto root = std::make_unique<TxbIndexKey>(*this, page.PageOffset, nullptr);
  root->NodeType = kInteriorNode;
  page.PageOffset = FIndexFile.AllocatePage();
  TxbIndexKeyData separator;
  // An empty page gives a separator with no key.
  if (page.Count() > 0) separator.AssignKey(page.Entry(page.Count() - 1));
  separator.Link = page.PageOffset;
  root->Entries.push_back(std::move(separator));
  root->Position = 0;
  root->Dirty = true;
  page.Parent = root.get();
  // Ownership moves only when page is the tag's root; the new root then owns page as its Child.
  if (FRoot.get() == &page) {
    root->Child = std::move(FRoot);
    FRoot = std::move(root);
  }
  FHeaderDirty = true;
}

void TxbIndexTag::AddSeparator(TxbIndexKey& page, const TxbIndexKeyData& last, uint32_t newOffset) {
  if (page.Parent == nullptr) NewRootAbove(page);
  TxbIndexKey& parent = *page.Parent;
  // The separator goes in front of page's own entry, because the new page holds the lower keys:
  // parent [k1→A, k2→P] with new page N ending in kN becomes [k1→A, kN→N, k2→P]. When page is not
  // listed, it is appended.
  int index = parent.IndexOfLink(page.PageOffset);
  if (index < 0) index = parent.Count();
  TxbIndexKeyData separator;
  separator.AssignKey(last);
  separator.Link = newOffset;
  parent.Entries.insert(parent.Entries.begin() + index, std::move(separator));
  // Keeps parent.Position on the same entry it pointed at before the insert.
  if (index <= parent.Position) ++parent.Position;
  parent.Dirty = true;
}

void TxbIndexTag::SetSeparator(TxbIndexKey& page) {
  TxbIndexKey* child = &page;
  // Copies the child's highest key into its parent's entry, climbing only while that entry is the
  // parent's last, since only then does the parent's highest key change too.
  while (child->Parent != nullptr && child->Count() > 0) {
    TxbIndexKey& parent = *child->Parent;
    const TxbIndexKeyData& last = child->Entry(child->Count() - 1);
    int index = parent.IndexOfLink(child->PageOffset);
    parent.Dirty = true;
    // A parent that does not list the child gets a new entry for it at its end, and the climb
    // stops.
    if (index < 0) {
      TxbIndexKeyData separator;
      separator.AssignKey(last);
      separator.Link = child->PageOffset;
      parent.Entries.push_back(std::move(separator));
      return;
    }
    TxbIndexKeyData& entry = parent.Entry(index);
    static_cast<TxbVariant&>(entry) = last;
    entry.RecNo = last.RecNo;
    if (index != parent.Count() - 1) return;
    child = &parent;
  }
}

void TxbIndexTag::Insert(const TxbIndexKeyData& entry) {
  TxbIndexKey* leaf = Leaf();
  // Position, as Find left it, is the insertion point; it is clamped to 0..Count.
  const int index = std::clamp(leaf->Position, 0, leaf->Count());
  const bool atEnd = index == leaf->Count();
  TxbIndexKeyData copy;
  copy.AssignKey(entry);
  leaf->Entries.insert(leaf->Entries.begin() + index, std::move(copy));
  leaf->Position = index;
  leaf->Dirty = true;
  ++leaf->InsertsSinceMeasure;
  // An entry added at the end becomes the leaf's highest key, so the separators above must follow
  // it.
  if (atEnd && leaf->Parent != nullptr) SetSeparator(*leaf);
}

void TxbIndexTag::DeleteCurrent() {
  TxbIndexKey* leaf = Leaf();
  // With no leaf or no current entry nothing is removed.
  if (leaf == nullptr || leaf->Position < 0 || leaf->Position >= leaf->Count()) return;
  const bool wasLast = leaf->Position == leaf->Count() - 1;
  leaf->Entries.erase(leaf->Entries.begin() + leaf->Position);
  leaf->Dirty = true;
  // Removing the last entry leaves Position equal to Count.
  leaf->Position = std::min(leaf->Position, leaf->Count());
  if (leaf->Count() == 0) {
    // An emptied root leaf stays as the empty tree.
    if (leaf->Parent != nullptr) RemoveFromParent(*leaf);
  } else if (wasLast && leaf->Parent != nullptr) {
    SetSeparator(*leaf);
  }
}

void TxbIndexTag::RemoveFromParent(TxbIndexKey& page) {
  // The emptied page leaves the tree: no entry refers to it any more and it is not written
  // (freed pages are not reused; a reindex compacts the file).
  UnlinkPage(page);
  // Clearing Dirty keeps StoreChain from writing the dropped page.
  page.Dirty = false;
  ForgetHeldPage(page);
  page.Snapshot.clear();
  TxbIndexKey& parent = *page.Parent;
  const int index = parent.IndexOfLink(page.PageOffset);
  if (index < 0) return;
  const bool wasLast = index == parent.Count() - 1;
  parent.Entries.erase(parent.Entries.begin() + index);
  parent.Dirty = true;
  // Position is clamped to 0..Count-1, or 0 for an emptied parent.
  parent.Position = std::clamp(parent.Position, 0, std::max(parent.Count() - 1, 0));
  if (parent.Count() == 0) {
    if (parent.Parent != nullptr)
      RemoveFromParent(parent);
    else
      parent.NodeType = kLeafNode;  // an empty tree is one empty root leaf
  } else if (wasLast && parent.Parent != nullptr) {
    SetSeparator(parent);
  }
}

void TxbIndexTag::DeleteCurrentKey() {
  DeleteCurrent();
  ReleaseTree();
}

bool TxbIndexTag::AddKey(const TxbIndexKeyData& entry) {
  // Inside UpdateKey (FBusy) the caller has already reloaded the tree.
  if (!FBusy) Reload(2);
  if (FRoot == nullptr) return false;
  TxbIndexKeyData key;
  key.AssignKey(entry);
  NormalizeKey(key, true);
  FAtBof = FAtEof = false;
  const bool ordered = FIndexFile.RecnoOrdered();
  // Only files ordered by record number search with the entry's own record; the others pass
  // kSearchPastEqual, or 0 for a descending tag.
  const int32_t recNo = ordered ? entry.RecNo : (FDescending ? 0 : kSearchPastEqual);
  // A unique tag rejects the key when any record already holds it, before any placement.
  if (FUnique && Find(kSearchAnyRecord, key, -1) == 0) return false;
  const int r = Find(recNo, key, -1);
  // In an ordered file an exact match of key and record means the entry exists; nothing is
  // inserted and the answer is still true.
  if (r == 0 && ordered) return true;  // this record's entry is there already
  Insert(key);
  if (!FBusy) {
    // Stand on the new entry; AtBof/AtEof tell whether it is the first or last of the tag.
    ReleaseTree();
    Reload(2);
    int bits = 0;
    // Fetch's bit 1 marks the first entry and bit 2 the last; in an unordered file the entry
    // before the search's stop is taken instead.
    if (Find(recNo, key, -1) == 0)
      bits = Fetch();
    else if (!ordered && GoPrior())
      bits = Fetch();
    FAtBof = (bits & 1) != 0;
    FAtEof = (bits & 2) != 0;
    if (FReversed) std::swap(FAtBof, FAtEof);
  }
  return true;
}

bool TxbIndexTag::UpdateKey(int32_t recNo, bool isNew) {
  // Each early return leaves FChanged false.
  FChanged = false;
  TxbFoxFile* table = FIndexFile.Table();
  // Tags whose keys cannot be made here are not maintained.
  if (table == nullptr || !KeysEvaluable()) return false;
  // Without a FOR condition an unchanged record needs nothing; with one, the condition is checked
  // anyway.
  if (!FHasFor && !table->RecordChanged()) return false;
  // A tag that held a path before gets one again at the end.
  const bool hadTree = FRoot != nullptr;
  {
    TxbBusyGuard busy(FBusy);
    bool keep = EvaluateFor();
    TxbIndexKeyData newKey;
    EvaluateKey(newKey);
    newKey.RecNo = recNo;
    // Link carries the record number too; the lookup below also compares Current's Link with it.
    newKey.Link = static_cast<uint32_t>(recNo);
    if (isNew) {
      if (keep) {
        Reload(2);
        AddKey(newKey);
      }
    } else {
      TxbIndexKeyData oldKey;
      EvaluateOldKey(oldKey);
      oldKey.RecNo = recNo;
      // The old entry counts as found only when the seek lands on this record's own entry.
      const bool found = Seek(oldKey) == recNo && static_cast<int32_t>(FCurrent.Link) == recNo;
      TxbIndexKeyData oldNormal;
      oldNormal.AssignKey(oldKey);
      NormalizeKey(oldNormal, true);
      TxbIndexKeyData newNormal;
      newNormal.AssignKey(newKey);
      NormalizeKey(newNormal, true);
      // An unchanged key that is still kept is added only when its entry was missing; a changed
      // key has its old entry removed, and the new one is added when FOR holds.
      if (SameBytes(oldNormal, newNormal) && keep) {
        keep = !found;
      } else if (found) {
        DeleteCurrent();
        ReleaseTree();
      }
      if (keep) {
        Reload(2);
        AddKey(newKey);
      }
    }
    // Set whenever the evaluation ran, whether or not an entry moved.
    FChanged = true;
    ReleaseTree();
  }
  if (hadTree) Reload(2);
  return FChanged;
}

}  // namespace orvane
