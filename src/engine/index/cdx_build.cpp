// Defining and building a compact index tag: the key is evaluated for every record of the
// table (read in physical order, deleted records included), the keys are sorted (TxbSortCDX)
// and written bottom-up: leaves left to right with their sibling links, then each interior
// level, the last level written being the root.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/errors.h"
#include "engine/index/build_sort.h"
#include "engine/index/cdx_index.h"
#include "engine/index/table_state_guard.h"
#include "engine/table/fox_file.h"

namespace orvane {

// The sort of a compact index tag and its bottom-up page writer.
class TxbSortCDX : public TxbSort {
 public:
  // Sorts ascending with no weight table. The leaf sizing comes from the key length and the
  // table's highest record number, and the same sizing both counts leaf bytes here and encodes the
  // leaves.
  explicit TxbSortCDX(TxbCDXTag& tag)
      : TxbSort(tag.KeyLength(), nullptr, true, tag.Unique()),
        FTag(tag),
        FFile(tag.CdxFile()),
        FForm(tag.KeyForm()),
        FSizing(CdxLeafSizing(tag.KeyLength(), tag.HighestRecNo())) {}

  // Writes every key taken from the sort; answers the root page offset.
  uint32_t WriteTree() {
    TxbVariant cell;
    uint32_t recNo = 0;
    // Room that a worst-case entry needs: the fixed part plus a full key, counted twice under
    // GENERAL. Before a key is added, a leaf that already holds entries and has less free area
    // than this is written out, so an entry always fits its leaf.
    const int reserve = FSizing.Bytes + FForm.KeyLength * (FForm.General ? 2 : 1);
    FLevels.emplace_back();
    // Each level's page is allocated before it is filled. Flush can then allocate the next page
    // first and write the current one with its right link already known.
    FLevels[0].Offset = FFile.AllocatePage();
    while (NextKey(cell, recNo)) {
      TxbCdxEntry entry;
      // An empty key is stored with length 0; longer values are cut to the form's key length.
      entry.Length = cell.IsEmpty() ? 0 : std::min(cell.Length(), FForm.KeyLength);
      if (entry.Length > 0) std::memcpy(entry.Key, cell.Data(), static_cast<size_t>(entry.Length));
      entry.RecNo = recNo;
      entry.Child = recNo;
      TxbLevel& leaves = FLevels[0];
      if (!leaves.Entries.empty() && kCdxLeafArea - leaves.Used < reserve)
        Flush(0, FFile.AllocatePage());
      // Indexes FLevels anew because Flush may grow FLevels, which can leave the reference leaves
      // dangling. After a flush the leaf is empty, so a page's first key shares nothing and is
      // stored whole.
      const int dup = FLevels[0].Entries.empty() ? 0 : Shared(FLevels[0].Entries.back(), entry);
      // Used counts stored bytes. For example, previous ABCD and new ABXY share 2 bytes, so Used
      // grows by Bytes + 4 - 2.
      FLevels[0].Used += FSizing.Bytes + entry.Length - dup;
      FLevels[0].Entries.push_back(entry);
      FTag.CdxFile().Table()->Progress(2, static_cast<int64_t>(recNo), 0);
    }
    // Each level below the top is written with no right link, which pushes its last key up. The
    // top level becomes the root only while none of its pages has been written; otherwise flushing
    // it creates a level above. When every key fit one leaf, level 0 is both leaf and root.
    for (size_t level = 0;; ++level) {
      if (level + 1 == FLevels.size() && !FLevels[level].Written) {
        WritePage(level, kCdxNoPage, true);
        return FLevels[level].Offset;
      }
      Flush(level, kCdxNoPage);
    }
  }

 private:
  // Page being filled at one level: its entries, its preallocated offset, the page written before
  // it for the left link, leaf bytes used, and whether any page of the level was written.
  struct TxbLevel {
    std::vector<TxbCdxEntry> Entries;
    uint32_t Offset = 0;
    uint32_t Left = kCdxNoPage;
    int Used = 0;
    bool Written = false;
  };

  static int Shared(const TxbCdxEntry& a, const TxbCdxEntry& b) {
    const int limit = std::min(a.Length, b.Length);
    int n = 0;
    while (n < limit && a.Key[n] == b.Key[n]) ++n;
    return n;
  }

  void WritePage(size_t level, uint32_t right, bool root) {
    TxbLevel& l = FLevels[level];
    std::vector<const TxbCdxEntry*> views;
    views.reserve(l.Entries.size());
    for (const TxbCdxEntry& e : l.Entries) views.push_back(&e);
    TxbCdxPageHeader header;
    // Leaf pages get 2 and the root adds 1, so a tree that is a single leaf writes 3.
    header.Attributes = static_cast<uint16_t>((level == 0 ? 2 : 0) + (root ? 1 : 0));
    header.Left = l.Left;
    header.Right = right;
    uint8_t buffer[kCdxPageSize];
    if (level == 0)
      CdxEncodeLeaf(views, 0, views.size(), FForm, FSizing, header, buffer);
    else
      CdxEncodeInterior(views, 0, views.size(), FForm, header, buffer);
    FFile.WriteBlock(l.Offset, buffer, kCdxPageSize);
  }

  // Writes the level's page with the given right link and passes its last key upward.
  void Flush(size_t level, uint32_t right) {
    WritePage(level, right, false);
    // Copies the highest key before Entries is cleared; as a parent entry it points at the page
    // just written.
    TxbCdxEntry separator = FLevels[level].Entries.back();
    separator.Child = FLevels[level].Offset;
    FLevels[level].Written = true;
    FLevels[level].Left = FLevels[level].Offset;
    FLevels[level].Offset = right;
    FLevels[level].Entries.clear();
    FLevels[level].Used = 0;
    if (level + 1 == FLevels.size()) {
      FLevels.emplace_back();
      FLevels.back().Offset = FFile.AllocatePage();
    }
    // up is taken after the possible emplace_back. The recursive Flush can grow FLevels again, so
    // the push below indexes anew.
    TxbLevel& up = FLevels[level + 1];
    // Interior pages are limited by entry count. A full parent is written with a freshly allocated
    // right sibling, and the separator goes into that sibling.
    if (up.Entries.size() >= static_cast<size_t>(FTag.Capacity()))
      Flush(level + 1, FFile.AllocatePage());
    FLevels[level + 1].Entries.push_back(separator);
  }

  TxbCDXTag& FTag;
  TxbCDXFile& FFile;
  TxbCdxKeyForm FForm;
  TxbCdxLeafSizing FSizing;
  std::vector<TxbLevel> FLevels;
};

void TxbCDXTag::Define(const std::string& tagName, const std::string& keyExpr, bool unique,
                       bool ascending, const std::string& forExpr) {
  TxbIndexTag::Define(tagName, keyExpr, unique, ascending, forExpr);
  if (FTagName.size() > static_cast<size_t>(kCdxTagNameLength)) FTagName.resize(kCdxTagNameLength);
  FReversed = !ascending;
  FKeyFallback = false;
  if (FKeyExpr.empty() || FKeyHandler == nullptr) {
    FKeyType = 'C';
    FKeyLength = 10;
  } else {
    // Kind and length come from evaluating the expression once before the build. A 5-byte text
    // result gives length 5, or 10 under GENERAL; an empty text result still gives at least 1.
    TxbIndexKeyData probe;
    EvaluateKey(probe);
    SetTypeFromKey(probe);
    switch (FKeyType) {
      case 'C':
        FKeyLength = std::max(1, probe.Length()) * (FCollation == TxbCollation::General ? 2 : 1);
        break;
      case 'I':
        FKeyLength = 4;  // Visual FoxPro's integer keys
        break;
      default:
        FKeyLength = 8;
        break;
    }
  }
  // Same 240-byte limit that TxbSort raises on, checked before any page is written.
  if (FKeyLength > kMaxSortKeyLength) RaiseTableMsg(TxbMsg::SortKeyTooLong);
  FOptions = kCdxOptionCompact | (FTagKind == 1 ? kCdxOptionCompound : 0);
  // The header block is zeroed, then the tree is built (setting FRootPage), and only then is the
  // header written.
  const uint8_t zeros[kCdxHeaderSize] = {};
  FCdxFile.WriteBlock(FHeaderOffset, zeros, kCdxHeaderSize);
  Build();
  WriteHeader();
}

void TxbCDXTag::Build() {
  ReleaseTree();
  TxbFoxFile* table = FCdxFile.Table();
  // A directory tag, a missing table or key handler, or an empty table gets an empty root instead
  // of a sort.
  if (FDirectory || table == nullptr || FKeyHandler == nullptr || table->RecordCount() == 0) {
    WriteEmptyRoot();
    return;
  }
  TxbSortCDX sort(*this);
  {
    TxbTableStateGuard guard(*table);
    TxbIndexKeyData key;
    const int count = table->RecordCount();
    for (int recNo = 1; recNo <= count; ++recNo) {
      table->GoTo(recNo);
      table->Progress(1, recNo, count);
      if (FHasFor && !EvaluateFor()) continue;
      // Clears the previous record's key so EvaluateKey starts from empty.
      key.SetLength(0);
      EvaluateKey(key);
      NormalizeKey(key, true);
      // An empty result becomes empty text, a kind AddKey accepts.
      if (key.Kind() == TxbVariantKind::Empty) key.SetText(std::string_view());
      sort.AddKey(key, static_cast<uint32_t>(recNo));
    }
  }
  // Every record may fail the FOR condition, leaving no key to write.
  if (sort.KeyCount() == 0) {
    WriteEmptyRoot();
    return;
  }
  FRootPage = sort.WriteTree();
  FHeaderDirty = true;
}

}  // namespace orvane
