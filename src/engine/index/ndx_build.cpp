// Defining and building a dBase III index tag: the keys of every record go through a
// TxbSortNDX, whose pages are written bottom-up by TxbLevelWriter (level_writer.h).

#include <algorithm>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/index/build_sort.h"
#include "engine/index/level_writer.h"
#include "engine/index/ndx_index.h"
#include "engine/table/fox_file.h"

namespace orvane {

namespace {

constexpr int kItemsAt = 4;

int RoundUp4(int n) {
  return (n + 3) / 4 * 4;
}

}  // namespace

// Writes the pages of a dBase III tag.
class TxbNdxPageWriter : public TxbLevelWriter {
 public:
  explicit TxbNdxPageWriter(TxbNDXTag& tag)
      : TxbLevelWriter(tag.KeyLength(), tag.Capacity()), FTag(tag), FFile(tag.NdxFile()) {}

 private:
  uint32_t WriteLevelPage(const uint32_t* pointers, const uint8_t* keys, int count,
                          bool interior) override {
    uint8_t page[kNdxPageSize] = {};
    const int length = FTag.KeyLength();
    const int itemSize = FTag.ItemSize();
    PutLE32(page, static_cast<uint32_t>(interior ? count - 1 : count));
    for (int k = 0; k < count; ++k) {
      uint8_t* it = page + kItemsAt + k * itemSize;
      PutLE32(it, interior ? pointers[k] / kNdxPageSize : 0);
      PutLE32(it + 4, interior ? 0 : pointers[k]);
      std::copy(keys + k * length, keys + (k + 1) * length, it + 8);
    }
    const uint32_t offset = FFile.AllocatePage();
    FFile.WriteBytes(offset, page, kNdxPageSize);
    return offset;
  }

  TxbNDXTag& FTag;
  TxbNDXFile& FFile;
};

// The sort of a dBase III tag (always ascending) and its bottom-up page writer.
class TxbSortNDX : public TxbSort {
 public:
  explicit TxbSortNDX(TxbNDXTag& tag)
      : TxbSort(tag.KeyType() == 'C' ? tag.KeyLength() + 1 : 9, nullptr, true, tag.Unique()),
        FTag(tag) {}

  // Writes every key taken from the sort; answers the root page offset. Requires a key.
  uint32_t WriteTree() {
    TxbNdxPageWriter writer(FTag);
    TxbIndexKeyData cell;
    uint32_t recNo = 0;
    std::vector<uint8_t> key(static_cast<size_t>(FTag.KeyLength()));
    TxbFoxFile* table = FTag.NdxFile().Table();
    while (NextKey(cell, recNo)) {
      FTag.StoredKey(cell, key.data());
      writer.AddKey(key.data(), recNo);
      if (table != nullptr) table->Progress(2, recNo, 0);
    }
    return writer.Finish();
  }

 private:
  TxbNDXTag& FTag;
};

void TxbNDXTag::Define(const std::string& tagName, const std::string& keyExpr, bool unique, bool,
                       const std::string&) {
  TxbIndexTag::Define(tagName, keyExpr, unique, true, std::string());
  TxbIndexKeyData probe;
  FKeyType = ProbeKeyType(probe);
  switch (FKeyType) {
    case 'N':
      // Numeric keys take 12 bytes of their items, of which the header names 8.
      FKeyLength = 8;
      FItemSize = 20;
      break;
    case 'D':
      FKeyLength = 8;
      FItemSize = 16;
      break;
    default:
      FKeyLength = std::max(1, probe.Length());
      FItemSize = RoundUp4(FKeyLength + 8);
      break;
  }
  FCapacity = (kNdxPageSize - 8) / FItemSize;
  if (FKeyLength + 1 > kMaxSortKeyLength || FCapacity < 2) RaiseTableMsg(TxbMsg::SortKeyTooLong);
  const uint8_t zeros[kNdxPageSize] = {};
  FNdxFile.WriteBytes(FHeaderOffset, zeros, kNdxPageSize);
  Build();
  WriteHeader();
}

void TxbNDXTag::Build() {
  ReleaseTree();
  TxbSortNDX sort(*this);
  FeedSort(sort);
  TxbBuildWrites writes(FNdxFile);
  if (sort.KeyCount() == 0) {
    WriteEmptyRoot();
  } else {
    FRootPage = sort.WriteTree();
    FHeaderDirty = true;
  }
  writes.Finish();
}

}  // namespace orvane
