// Defining and building a Clipper index tag: the keys of every record go through a TxbSortNTX,
// which writes the classic B-tree bottom-up. With k keys and capacity c each leaf takes
// p = ceiling(k / (k div c + 1)) keys (at most c - 1) and the key after a full leaf goes up to
// the level above as a key whose left child is that leaf. An interior page that holds p items
// when another arrives passes its last key up (its child becoming the page's rightmost child)
// and starts again with the new item. The last key of all stays in the last leaf, so no leaf
// is written empty. At the end each level's page is written, interior ones with their last
// item as the rightmost child, and hangs below the level above as its rightmost child; the
// highest level's page is the root.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/index/build_sort.h"
#include "engine/index/ntx_index.h"
#include "engine/table/fox_file.h"

namespace orvane {

class TxbSortNTX : public TxbSort {
 public:
  explicit TxbSortNTX(TxbNTXTag& tag)
      : TxbSort(tag.KeyLength() + 1, nullptr, !tag.Descending(), tag.Unique()),
        FFile(tag.NtxFile()),
        FKeyLength(tag.KeyLength()),
        FItemSize(tag.ItemSize()),
        FCapacity(tag.Capacity()),
        FItemsAt(2 * tag.Capacity() + 4) {}

  // Writes every key taken from the sort; answers the root page offset.
  uint32_t WriteTree() {
    const int64_t k = KeyCount();
    FPerPage = static_cast<int>((k + k / FCapacity) / (k / FCapacity + 1));
    FPerPage = std::clamp(FPerPage, 1, FCapacity - 1);
    std::vector<uint8_t> key(static_cast<size_t>(FKeyLength));
    TxbVariant cell;
    uint32_t recNo = 0;
    bool have = NextKey(cell, recNo);
    while (have) {
      Pad(cell, key.data());
      const uint32_t thisRecNo = recNo;
      have = NextKey(cell, recNo);
      AddLeafKey(key.data(), thisRecNo, !have);
      if (TxbFoxFile* table = FFile.Table()) table->Progress(2, thisRecNo, 0);
    }
    if (FLevels.empty()) Level(0);
    for (size_t level = 0;; ++level) {
      const bool interior = level > 0;
      // The last item of an interior level is the pointer its level below just hung there.
      const int keys = FLevels[level].Count - (interior ? 1 : 0);
      if (interior) ClearKey(level, keys);
      const uint32_t offset = WriteLevel(level, keys);
      if (level + 1 == FLevels.size()) return offset;
      PutItem(level + 1, offset, 0, nullptr);
    }
  }

 private:
  struct TxbLevel {
    std::vector<uint8_t> Page;
    int Count = 0;  // items in the page
  };

  void Pad(const TxbVariant& cell, uint8_t* key) const {
    const int length = cell.IsEmpty() ? 0 : std::min(cell.Length(), FKeyLength);
    if (length > 0) std::memcpy(key, cell.Data(), static_cast<size_t>(length));
    std::memset(key + length, ' ', static_cast<size_t>(FKeyLength - length));
  }

  TxbLevel& Level(size_t level) {
    while (FLevels.size() <= level) {
      TxbLevel& added = FLevels.emplace_back();
      added.Page.assign(kNtxPageSize, 0);
      for (int k = 0; k <= FCapacity; ++k)
        PutLE16(&added.Page[static_cast<size_t>(2 + 2 * k)],
                static_cast<uint16_t>(k * FItemSize + FItemsAt));
    }
    return FLevels[level];
  }

  uint8_t* Item(size_t level, int k) {
    return &FLevels[level].Page[static_cast<size_t>(FItemsAt + k * FItemSize)];
  }

  // key nullptr: an item that holds only a child (blank key).
  void PutItem(size_t level, uint32_t child, uint32_t recNo, const uint8_t* key) {
    TxbLevel& l = Level(level);
    uint8_t* it = Item(level, l.Count++);
    PutLE32(it, child);
    PutLE32(it + 4, recNo);
    if (key != nullptr)
      std::memcpy(it + 8, key, static_cast<size_t>(FKeyLength));
    else
      std::memset(it + 8, ' ', static_cast<size_t>(FKeyLength));
  }

  void ClearKey(size_t level, int k) {
    uint8_t* it = Item(level, k);
    PutLE32(it + 4, 0);
    std::memset(it + 8, ' ', static_cast<size_t>(FKeyLength));
  }

  // Writes the level's page with `keys` keys at a new offset and empties it.
  uint32_t WriteLevel(size_t level, int keys) {
    TxbLevel& l = FLevels[level];
    PutLE16(l.Page.data(), static_cast<uint16_t>(keys));
    const uint32_t offset = FFile.AllocatePage();
    FFile.WriteBytes(offset, l.Page.data(), kNtxPageSize);
    std::fill(l.Page.begin() + FItemsAt, l.Page.end(), 0);
    l.Count = 0;
    return offset;
  }

  void AddLeafKey(const uint8_t* key, uint32_t recNo, bool lastKey) {
    if (Level(0).Count == FPerPage && !lastKey) {
      const uint32_t leaf = WriteLevel(0, FPerPage);
      AddInterior(1, leaf, recNo, key);
      return;
    }
    PutItem(0, 0, recNo, key);
  }

  void AddInterior(size_t level, uint32_t child, uint32_t recNo, const uint8_t* key) {
    if (Level(level).Count == FPerPage) {
      // The page's last key goes up; its child stays as the page's rightmost child.
      std::vector<uint8_t> upKey(Item(level, FPerPage - 1) + 8,
                                 Item(level, FPerPage - 1) + 8 + FKeyLength);
      const uint32_t upRecNo = GetLE32(Item(level, FPerPage - 1) + 4);
      ClearKey(level, FPerPage - 1);
      const uint32_t page = WriteLevel(level, FPerPage - 1);
      AddInterior(level + 1, page, upRecNo, upKey.data());
    }
    PutItem(level, child, recNo, key);
  }

  TxbNTXFile& FFile;
  int FKeyLength;
  int FItemSize;
  int FCapacity;
  int FItemsAt;
  int FPerPage = 1;
  std::vector<TxbLevel> FLevels;
};

void TxbNTXTag::Define(const std::string& tagName, const std::string& keyExpr, bool unique,
                       bool ascending, const std::string& forExpr) {
  TxbIndexTag::Define(tagName, keyExpr, unique, ascending, forExpr);
  FDescending = !ascending;
  FReversed = false;
  FSignatureFlags = 0;
  TxbIndexKeyData probe;
  FKeyType = ProbeKeyType(probe);
  SetKeyForm(probe);
  FCapacity = NtxCapacity(FKeyLength);
  if (FKeyLength + 1 > kMaxSortKeyLength || FCapacity < 2) RaiseTableMsg(TxbMsg::SortKeyTooLong);
  FItemSize = FKeyLength + 8;
  const uint8_t zeros[kNtxPageSize] = {};
  FNtxFile.WriteBytes(FHeaderOffset, zeros, kNtxPageSize);
  Build();
  WriteHeader();
}

void TxbNTXTag::Build() {
  ReleaseTree();
  TxbSortNTX sort(*this);
  FeedSort(sort);
  TxbBuildWrites writes(FNtxFile);
  if (sort.KeyCount() == 0) {
    WriteEmptyRoot();
  } else {
    FRootPage = sort.WriteTree();
    FHeaderDirty = true;
  }
  writes.Finish();
}

}  // namespace orvane
