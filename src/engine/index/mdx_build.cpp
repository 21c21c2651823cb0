// Defining and building a tag of a dBase IV multiple index: the keys of every record go
// through a TxbSortMDX, whose pages are written bottom-up by TxbLevelWriter (level_writer.h),
// each as a page new to the tag (its second field the tag's last page).

#include <algorithm>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/index/build_sort.h"
#include "engine/index/level_writer.h"
#include "engine/index/mdx_index.h"
#include "engine/table/fox_file.h"

namespace orvane {

namespace {

constexpr int kItemsAt = 8;

int RoundUp4(int n) {
  return (n + 3) / 4 * 4;
}

// Writes the pages of a dBase IV tag.
class TxbMdxPageWriter : public TxbLevelWriter {
 public:
  explicit TxbMdxPageWriter(TxbMDXTag& tag)
      : TxbLevelWriter(tag.KeyLength(), tag.Capacity()),
        FTag(tag),
        FPage(static_cast<size_t>(tag.PageSize())) {}

 private:
  uint32_t WriteLevelPage(const uint32_t* pointers, const uint8_t* keys, int count,
                          bool interior) override {
    std::fill(FPage.begin(), FPage.end(), 0);
    const int length = FTag.KeyLength();
    const int itemSize = FTag.ItemSize();
    PutLE32(FPage.data(), static_cast<uint32_t>(interior ? count - 1 : count));
    for (int k = 0; k < count; ++k) {
      uint8_t* it = &FPage[static_cast<size_t>(kItemsAt + k * itemSize)];
      PutLE32(it, interior ? pointers[k] / kIndexBlockSize : pointers[k]);
      std::copy(keys + k * length, keys + (k + 1) * length, it + 4);
    }
    const uint32_t offset = FTag.MdxFile().AllocateTagPage();
    FTag.WriteNewPage(offset, FPage.data());
    return offset;
  }

  TxbMDXTag& FTag;
  std::vector<uint8_t> FPage;
};

}  // namespace

// The sort of a dBase IV tag (ascending or descending as the tag) and its page writer.
class TxbSortMDX : public TxbSort {
 public:
  explicit TxbSortMDX(TxbMDXTag& tag)
      : TxbSort(tag.KeyType() == 'C' ? tag.KeyLength() + 1 : 9, nullptr, !tag.Descending(),
                tag.Unique()),
        FTag(tag) {}

  // Writes every key taken from the sort; answers the root page offset. Requires a key.
  uint32_t WriteTree() {
    TxbMdxPageWriter writer(FTag);
    TxbIndexKeyData cell;
    uint32_t recNo = 0;
    std::vector<uint8_t> key(static_cast<size_t>(FTag.KeyLength()));
    TxbFoxFile* table = FTag.MdxFile().Table();
    while (NextKey(cell, recNo)) {
      FTag.StoredKey(cell, key.data());
      writer.AddKey(key.data(), recNo);
      if (table != nullptr) table->Progress(2, recNo, 0);
    }
    return writer.Finish();
  }

 private:
  TxbMDXTag& FTag;
};

void TxbMDXTag::Define(const std::string& tagName, const std::string& keyExpr, bool unique,
                       bool ascending, const std::string& forExpr) {
  TxbIndexTag::Define(tagName, keyExpr, unique, ascending, forExpr);
  FDescending = !ascending;
  FReversed = false;
  TxbIndexKeyData probe;
  FKeyType = ProbeKeyType(probe);
  switch (FKeyType) {
    case 'N':
      FKeyLength = kMdxNumberLength;
      break;
    case 'D':
      FKeyLength = 8;
      break;
    default:
      FKeyLength = std::max(1, probe.Length());
      break;
  }
  FItemSize = RoundUp4(FKeyLength + 4);
  FCapacity = (FPageSize - kItemsAt) / FItemSize - 1;
  if (FKeyLength + 1 > kMaxSortKeyLength || FCapacity < 2) RaiseTableMsg(TxbMsg::SortKeyTooLong);
  const std::vector<uint8_t> zeros(static_cast<size_t>(FPageSize), 0);
  FMdxFile.WriteBytes(FHeaderOffset, zeros.data(), FPageSize);
  FFirstPageBlock = FLastPageBlock = 0;
  Build();
  WriteHeader();
}

void TxbMDXTag::Build() {
  ReleaseTree();
  FFirstPageBlock = FLastPageBlock = 0;
  TxbSortMDX sort(*this);
  FeedSort(sort);
  TxbBuildWrites writes(FMdxFile);
  if (sort.KeyCount() == 0) {
    WriteEmptyRoot();
  } else {
    FRootPage = sort.WriteTree();
    FHeaderDirty = true;
  }
  writes.Finish();
}

}  // namespace orvane
